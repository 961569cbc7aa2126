/*
 * Gives operations a tree and a document to act on. Nodes answer lookups downwards by level and id
 * and upwards by owner, and operations keep an id path which they resolve to nodes when they run,
 * so they can still reach an object that was destroyed and re-created under its old id. COpValue
 * forms its inverse by swapping its two values, while COpChunkIns and COpChunkDel build each other
 * from the path, chunk id and value. The document ties the score, id counter, undo list and
 * transaction together.
 */
#pragma once
// A small tree of addressable objects and a document for operation tests.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operations/document_seams.h"
#include "operations/edit_transaction.h"
#include "operations/operation.h"
#include "operations/undo_list.h"

namespace optest {

using ly::IPathObject;
using ly::ObjectId;

// One object of the tree: it holds children per path level and knows its owners.
struct Node : IPathObject {
    explicit Node(ObjectId id_) : id(id_) {}
    ObjectId id;
    int value = 0;
    std::map<int, std::vector<std::unique_ptr<Node>>> children;
    // Plain links that own nothing. Add does not set them, so the builder of a tree fills in each
    // upward link by hand.
    std::map<int, Node*> owners;

    ObjectId GetPathId() const override { return id; }
    IPathObject* FindPathChild(int level, ObjectId childId) override {
        // Counts failed lookups too, so a test can tell whether a path was looked up at all.
        ++lookups;
        auto it = children.find(level);
        if (it == children.end()) return nullptr;
        for (auto& c : it->second)
            if (c->id == childId) return c.get();
        return nullptr;
    }
    IPathObject* GetPathOwner(int level) override {
        auto it = owners.find(level);
        return it == owners.end() ? nullptr : it->second;
    }
    // The returned pointer stays good while the list grows, because the list holds owning pointers
    // and the nodes do not move. It ends with Remove.
    Node* Add(int level, ObjectId childId) {
        children[level].push_back(std::make_unique<Node>(childId));
        return children[level].back().get();
    }
    // Takes the child out of its list (and destroys it).
    bool Remove(int level, ObjectId childId) {
        auto& list = children[level];
        auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c->id == childId; });
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }
    int lookups = 0;
};

// score → part 1 → bar 2, staff 3 → measure 4 (in bar and staff) → chunks.
struct Score {
    Node root{0};
    Node* part;
    Node* bar;
    Node* staff;
    Node* measure;
    Score() {
        part = root.Add(ly::kScoreLevelPart, 1);
        bar = part->Add(ly::kScoreLevelBar, 2);
        bar->owners[ly::kScoreLevelPart] = part;
        staff = part->Add(ly::kScoreLevelStaff, 3);
        staff->owners[ly::kScoreLevelPart] = part;
        // Only the bar's list holds the measure. The staff is linked upwards alone, so a search of
        // the staff's children does not find measure 4.
        measure = bar->Add(ly::kScoreLevelMeasure, 4);
        measure->owners[ly::kScoreLevelBar] = bar;
        measure->owners[ly::kScoreLevelStaff] = staff;
        // The staff reaches the same measure through a second list holding no ownership.
        staffMeasure = measure;
    }
    Node* staffMeasure;
    Node* Chunk(ObjectId id) { return static_cast<Node*>(measure->FindPathChild(ly::kScoreLevelChunk, id)); }
};

// A document with its counter, undo list and transaction.
struct Document : ly::IEditDocument {
    // Members are built in declaration order, so the counter and the undo list exist before the
    // transaction receives their addresses, and they outlive it.
    Document() : transaction(this, &undo, &counter) { undo.SetOwner(this); }
    Score score;
    Node midi{0};
    bool hasScore = true;
    bool modified = false;
    int autosaveActions = 0;
    std::uint32_t counter = 0;
    CUndoList undo;
    CEditTransaction transaction;

    IPathObject* GetEditScore() override { return hasScore ? &score.root : nullptr; }
    IPathObject* GetEditMidi() override { return &midi; }
    void MarkModified() override { modified = true; }
    void OnUndoableAction() override { ++autosaveActions; }
    std::uint32_t* GetIdCounter() override { return &counter; }
    CUndoList* GetUndoList() override { return &undo; }
    CEditTransaction* GetEditTransaction() override { return &transaction; }
};

// Changes the value of a chunk (level 4); mergeable like a stem-height change (key 4).
class COpValue : public CScoreAtomOperation {
public:
    COpValue(Node* measure, Node* chunk, int newValue, std::vector<std::string>* log = nullptr,
             std::string tag = {})
        : CScoreAtomOperation(1), m_new(newValue), m_log(log), m_tag(std::move(tag)) {
        m_mergeKey = 4;
        SetFromMeasure(measure);
        SetLevel(ly::kScoreLevelChunk, chunk);
        // The old value is read when the operation is built, not when it runs, so a follow-on
        // change must be built after the earlier one has run.
        m_old = chunk->value;
    }
    bool Execute() override {
        if (!EnsureResolved()) return false;
        static_cast<Node*>(Object(ly::kScoreLevelChunk))->value = m_new;
        if (m_log) m_log->push_back(m_tag);
        return true;
    }
    std::unique_ptr<COperation> CreateInverse() override {
        // The copy constructor is private, so make_unique cannot reach it. A 3 -> 5 change tagged
        // "a" gives 5 -> 3 tagged "a'".
        auto inv = std::unique_ptr<COpValue>(new COpValue(*this));
        std::swap(inv->m_old, inv->m_new);
        inv->m_tag = m_tag + "'";
        return inv;
    }
    bool CanMerge(const COperation& other) const override {
        auto* o = dynamic_cast<const COpValue*>(&other);
        // This operation is the earlier one: 3 -> 5 takes in 5 -> 8 and becomes 3 -> 8, but it
        // refuses 4 -> 8.
        return o && IsSameTarget(other) && m_new == o->m_old;
    }
    bool Merge(std::unique_ptr<COperation> other) override {
        m_new = static_cast<COpValue&>(*other).m_new;
        return true;
    }
    int OldValue() const { return m_old; }
    int NewValue() const { return m_new; }

private:
    COpValue(const COpValue& o)
        : CScoreAtomOperation(o.m_depth), m_old(o.m_old), m_new(o.m_new), m_log(o.m_log), m_tag(o.m_tag) {
        m_mergeKey = o.m_mergeKey;
        CopyPathFrom(o);
    }
    int m_old = 0;
    int m_new = 0;
    std::vector<std::string>* m_log;
    std::string m_tag;
};

// Inserts a chunk with a given id and value into a measure; its inverse deletes it.
class COpChunkIns : public CScoreAtomOperation {
public:
    // Depth 0 ends the lookup at the measure, since the chunk does not exist until Execute has
    // run.
    COpChunkIns(const PathIds& measurePath, IPathObject* score, ObjectId id, int value)
        : CScoreAtomOperation(0), m_id(id), m_value(value) {
        m_ids = measurePath;
        m_score = score;
    }
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() override;

private:
    ObjectId m_id;
    int m_value;
};

// Deletes a chunk, keeping only its id path and value; its inverse re-creates it.
class COpChunkDel : public CScoreAtomOperation {
public:
    COpChunkDel(Node* measure, Node* chunk) : CScoreAtomOperation(1), m_value(chunk->value) {
        SetFromMeasure(measure);
        SetLevel(ly::kScoreLevelChunk, chunk);
    }
    COpChunkDel(const PathIds& ids, IPathObject* score, int value) : CScoreAtomOperation(1), m_value(value) {
        m_ids = ids;
        m_score = score;
    }
    bool Execute() override {
        if (!EnsureResolved()) return false;
        return static_cast<Node*>(Object(ly::kScoreLevelMeasure))
            ->Remove(ly::kScoreLevelChunk, m_ids[ly::kScoreLevelChunk]);
    }
    std::unique_ptr<COperation> CreateInverse() override {
        PathIds measurePath = m_ids;
        // The path {1, 2, 3, 4, 10} becomes {1, 2, 3, 4, 0}, and id 10 travels separately as the
        // id to create.
        measurePath[ly::kScoreLevelChunk] = 0;
        return std::make_unique<COpChunkIns>(measurePath, m_score, m_ids[ly::kScoreLevelChunk], m_value);
    }

private:
    int m_value;
};

inline bool COpChunkIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = static_cast<Node*>(Object(ly::kScoreLevelMeasure));
    measure->Add(ly::kScoreLevelChunk, m_id)->value = m_value;
    return true;
}

// Stands below both classes because it needs the complete COpChunkDel, which itself creates a
// COpChunkIns.
inline std::unique_ptr<COperation> COpChunkIns::CreateInverse() {
    PathIds ids = m_ids;
    ids[ly::kScoreLevelChunk] = m_id;
    return std::make_unique<COpChunkDel>(ids, m_score, m_value);
}

}  // namespace optest
