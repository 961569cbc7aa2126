#pragma once
// Undoable edits: the operation base classes, operations on score and MIDI objects addressed by
// id paths, and ordered groups of operations.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "operations/document_seams.h"

// Base of every undoable edit.
class COperation {
public:
    COperation() = default;
    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;
    virtual ~COperation();

    // A new operation that takes this one back.
    virtual std::unique_ptr<COperation> CreateInverse() = 0;
    // Performs the edit; true on success.
    virtual bool Execute() = 0;
    // Asked of an operation already in a group about a newer operation of the same merge key
    // (0: never merged).
    virtual bool CanMerge(const COperation& other) const;
    // Takes over the newer operation's new value and destroys it.
    virtual bool Merge(std::unique_ptr<COperation> other);
    // Makes the next Execute look its objects up again.
    virtual void ClearResolved();

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::int32_t GetNameId() const { return m_nameId; }
    std::int32_t GetMergeKey() const { return m_mergeKey; }

    // The base classes an operation has, asked on every edit (see OperationAs below).
    enum Kind : std::uint8_t { kAtomKind = 1, kScoreAtomKind = 2, kMidiAtomKind = 4, kGroupKind = 8 };
    bool IsKind(Kind kind) const { return (m_kinds & kind) != 0; }

protected:
    std::string m_name;           // display name; empty for atoms and transaction groups
    std::int32_t m_nameId = 0;    // string-table id of a group's undo name
    std::int32_t m_mergeKey = 0;  // kind of mergeable change; 0 = never merges
    std::uint8_t m_kinds = 0;     // Kind bits, set by the base classes' constructors
};

// An operation on one object.
class CAtomOperation : public COperation {
public:
    CAtomOperation() { m_kinds |= kAtomKind; }
    // Binds the operation to the document's data.
    virtual void SetContext(ly::IEditDocument* document) = 0;
    // Same merge kind (not 0) and, in the subclasses, the same object.
    virtual bool IsSameTarget(const COperation& other) const;
};

// What the operations on an object addressed by a path of LEVELS object ids share: the ids, the
// objects they were found as, and how deep the path goes.
template <int Levels>
class CPathAtomOperation : public CAtomOperation {
public:
    using PathIds = std::array<ly::ObjectId, Levels>;
    using PathObjects = std::array<ly::IPathObject*, Levels>;

    // Same merge kind (not 0) and the same path.
    bool IsSameTarget(const COperation& other) const override {
        if (m_mergeKey == 0 || m_mergeKey != other.GetMergeKey()) return false;
        // (an operation of this one's own class needs no search of its bases)
        auto* atom = typeid(other) == typeid(*this) ? static_cast<const CPathAtomOperation*>(&other)
                                                    : dynamic_cast<const CPathAtomOperation*>(&other);
        return atom && atom->m_ids == m_ids;
    }

    const PathIds& GetPathIds() const { return m_ids; }
    int GetDepth() const { return m_depth; }

    // Level LEVEL of a path: OBJECT and its id (0 without an object).
    static void SetLevel(PathIds& ids, PathObjects& objects, int level, ly::IPathObject* object) {
        ids[level] = object ? object->GetPathId() : 0;
        objects[level] = object;
    }

protected:
    explicit CPathAtomOperation(int depth) : m_depth(depth) {}
    // Takes the path ids (not the objects) of the operation being inverted.
    void CopyIdsFrom(const CPathAtomOperation& other) {
        m_ids = other.m_ids;
        m_objects.fill(nullptr);
    }
    // The object of a path level, once the path is looked up.
    ly::IPathObject* Object(int level) const { return m_objects[level]; }

    PathIds m_ids{};
    PathObjects m_objects{};
    int m_depth;
};

// An operation on a score object addressed by a path of seven object ids.
class CScoreAtomOperation : public CPathAtomOperation<ly::kScorePathLevels> {
public:
    void ClearResolved() override;
    void SetContext(ly::IEditDocument* document) override;

    // The score in which the path is looked up.
    ly::IPathObject* GetScore() const { return m_score; }
    void SetScore(ly::IPathObject* score) { m_score = score; }

    // Looks IDS up in SCORE level by level into OBJECTS, down to this operation's depth; true
    // when every level that the path uses was found.
    bool ResolvePath(ly::IPathObject* score, const PathIds& ids, PathObjects& objects) const;

    // Filling a path from live objects. The forms without arrays fill this operation's own path;
    // those taking a part, a staff, a bar or a measure then also set the resolved flag.
    using CPathAtomOperation::SetLevel;
    static void SetFromPart(PathIds& ids, PathObjects& objects, ly::IPathObject* part);
    static void SetFromStaff(PathIds& ids, PathObjects& objects, ly::IPathObject* staff);
    static void SetFromBar(PathIds& ids, PathObjects& objects, ly::IPathObject* bar, bool withPart);
    static void SetFromMeasure(PathIds& ids, PathObjects& objects, ly::IPathObject* measure);
    void SetLevel(int level, ly::IPathObject* object);
    void SetFromPart(ly::IPathObject* part);
    void SetFromStaff(ly::IPathObject* staff);
    void SetFromBar(ly::IPathObject* bar, bool withPart);
    void SetFromMeasure(ly::IPathObject* measure);

protected:
    // DEPTH: levels below the measure: 0 none, 1 chunk, 2 child, 3 child's child.
    explicit CScoreAtomOperation(int depth = 0) : CPathAtomOperation(depth) { m_kinds |= kScoreAtomKind; }
    // Copies score and path ids (not the objects) from the operation being inverted.
    void CopyPathFrom(const CScoreAtomOperation& other);
    // The first step of every Execute: looks the path up when it is not resolved.
    bool EnsureResolved();

    bool m_resolved = false;
    ly::IPathObject* m_score = nullptr;
};

// An operation on a MIDI object addressed by a path of five object ids.
class CMidiAtomOperation : public CPathAtomOperation<ly::kMidiPathLevels> {
public:
    void SetContext(ly::IEditDocument* document) override;

    ly::IPathObject* GetMidi() const { return m_midi; }
    void SetMidi(ly::IPathObject* midi) { m_midi = midi; }

    // Looks IDS up in MIDI down to this operation's depth; true when found.
    bool ResolvePath(ly::IPathObject* midi, const PathIds& ids, PathObjects& objects) const;

    using CPathAtomOperation::SetLevel;
    static void SetFromPart(PathIds& ids, PathObjects& objects, ly::IPathObject* part);
    static void SetFromTrack(PathIds& ids, PathObjects& objects, ly::IPathObject* track);
    static void SetFromColumn(PathIds& ids, PathObjects& objects, ly::IPathObject* column, bool withPart);
    static void SetFromMeasure(PathIds& ids, PathObjects& objects, ly::IPathObject* measure);
    void SetLevel(int level, ly::IPathObject* object) { SetLevel(m_ids, m_objects, level, object); }
    void SetFromPart(ly::IPathObject* part) { SetFromPart(m_ids, m_objects, part); }
    void SetFromTrack(ly::IPathObject* track) { SetFromTrack(m_ids, m_objects, track); }
    void SetFromColumn(ly::IPathObject* column, bool withPart) {
        SetFromColumn(m_ids, m_objects, column, withPart);
    }
    void SetFromMeasure(ly::IPathObject* measure) { SetFromMeasure(m_ids, m_objects, measure); }

protected:
    explicit CMidiAtomOperation(int depth = 4) : CPathAtomOperation(depth) { m_kinds |= kMidiAtomKind; }
    void CopyPathFrom(const CMidiAtomOperation& other);
    // The first step of every Execute: MIDI atoms look their path up every time.
    bool Resolve() { return ResolvePath(m_midi, m_ids, m_objects); }

    ly::IPathObject* m_midi = nullptr;
};

// An ordered group of operations; it owns its members.
class CMultiOperation : public COperation {
public:
    using Members = std::list<std::unique_ptr<COperation>>;

    explicit CMultiOperation(std::int32_t nameId);
    explicit CMultiOperation(std::string name);
    ~CMultiOperation() override;

    // Takes ownership: merges the operation into an earlier member, or appends it.
    void Add(std::unique_ptr<COperation> operation);
    void ReverseList();

    std::unique_ptr<COperation> CreateInverse() override;
    // Runs every member in order; a member that fails is passed over.
    bool Execute() override;

    const Members& GetMembers() const { return m_members; }
    std::size_t GetCount() const { return m_members.size(); }

private:
    Members m_members;
};

// OPERATION as one of the base classes above, or null: a cast by the kind bits, as a failed
// dynamic_cast walks the whole class tree.
template <class T>
T* OperationAs(COperation* operation) {
    constexpr COperation::Kind kind = std::is_same_v<T, CAtomOperation>        ? COperation::kAtomKind
                                      : std::is_same_v<T, CScoreAtomOperation> ? COperation::kScoreAtomKind
                                      : std::is_same_v<T, CMidiAtomOperation>  ? COperation::kMidiAtomKind
                                                                               : COperation::kGroupKind;
    static_assert(kind != COperation::kGroupKind || std::is_same_v<T, CMultiOperation>);
    return operation && operation->IsKind(kind) ? static_cast<T*>(operation) : nullptr;
}
template <class T>
const T* OperationAs(const COperation* operation) {
    return OperationAs<T>(const_cast<COperation*>(operation));
}
