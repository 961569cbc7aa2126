#pragma once
// Base of every score object: type tag, object id, state flags, the reference table that links
// objects after a load or copy, and the two-way link to the object's MIDI peer.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "operations/document_seams.h"
#include "records/typetags.h"

class CMidiSyncObject;
class CScoreObject;
class RecordReader;

// Score end of the link between a score object and its MIDI peer. The peer is not owned.
class CScoreSyncObject {
public:
    CScoreSyncObject() = default;
    CScoreSyncObject(const CScoreSyncObject&) = delete;
    CScoreSyncObject& operator=(const CScoreSyncObject&) = delete;
    virtual ~CScoreSyncObject();

    // Drops the link; the former peer's pointer is cleared. Returns the former peer.
    virtual CMidiSyncObject* UnlinkMidiPeer();

    // Links to P (dropping a former peer), or with null clears this side only.
    void SetPeer(CMidiSyncObject* p);
    CMidiSyncObject* GetPeer() const { return peer_; }

private:
    friend class CMidiSyncObject;
    CMidiSyncObject* peer_ = nullptr;
};

// MIDI end of the link. The peer is not owned.
class CMidiSyncObject {
public:
    CMidiSyncObject() = default;
    CMidiSyncObject(const CMidiSyncObject&) = delete;
    CMidiSyncObject& operator=(const CMidiSyncObject&) = delete;
    virtual ~CMidiSyncObject();

    // Drops the link; the former peer's pointer is cleared. Returns the former peer.
    virtual CScoreSyncObject* UnlinkScorePeer();

    // Links to S; the score object's former MIDI peer is unlinked.
    void SetPeer(CScoreSyncObject* s);
    CScoreSyncObject* GetPeer() const { return peer_; }

private:
    friend class CScoreSyncObject;
    CScoreSyncObject* peer_ = nullptr;
};

// Objects in the order a load or copy produced them (not owning).
using ObjectList = std::vector<CScoreObject*>;
// Object id to object, for linking.
using IdMap = std::unordered_map<std::uint32_t, CScoreObject*>;
// Rows of object ids; each class fixes what its rows mean.
using ReferenceTable = std::vector<std::vector<std::uint32_t>>;

class CScoreObject : public CScoreSyncObject, public ly::IPathObject {
public:
    CScoreObject(TypeTag tag, std::uint32_t id);
    ~CScoreObject() override;

    virtual std::uint32_t GetMidiValue() const { return 0; }
    virtual bool IsSelected() const { return selected_; }
    virtual void Select() { selected_ = true; }
    virtual void Deselect() { selected_ = false; }
    virtual bool IsHidden() const { return hidden_; }
    virtual void Hide() { hidden_ = true; }
    virtual void Show() { hidden_ = false; }
    virtual bool IsMarked() const { return marked_; }
    virtual void SetMarked(bool marked) { marked_ = marked; }
    virtual void RememberSelection() { marked_ = selected_; }
    // Reads the record body; the reader stands just after the record header.
    virtual void LoadBody(RecordReader& reader) {}
    // Takes an object found through the reference table.
    virtual void LinkObject(CScoreObject* object) {}
    // Detaches and destroys an object left incomplete by a load; true when it did.
    virtual bool DiscardIfEmpty(ObjectList* removed) { return false; }
    virtual void AfterLoad() {}
    // Appends the object (and, for containers, its children) to the list.
    virtual void CollectObjects(ObjectList& list) { list.push_back(this); }

    // Checked for every reference before any object is linked: false when OBJECT, named in
    // ROW of the reference table, is not of a kind the row may hold (the load then fails).
    virtual bool AcceptsReference(std::size_t row, const CScoreObject& object) const { return true; }
    // True when the objects named in ROW become owned by this object: an object may be owned
    // through one reference only.
    virtual bool OwnsReferenceRow(std::size_t row) const { return false; }
    // Checked after every reference was accepted, before any object is linked: false when the
    // objects that the reference tables name would not fit together (the load then fails).
    virtual bool CheckLinks(const IdMap& map) const { return true; }
    // True when the objects named in ROW hold this object without owning it through a row (a
    // barline is held by the bars beside it): an object held so is not the root of its group.
    virtual bool IsHeldThroughRow(std::size_t row) const { return false; }

    // Addressing by id path (edit operations): the object's id, no children, no owners; the
    // containers answer for their levels.
    ly::ObjectId GetPathId() const override { return id_; }
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override { return nullptr; }
    ly::IPathObject* GetPathOwner(int level) override { return nullptr; }

    TypeTag GetTypeTag() const { return tag_; }
    std::uint32_t GetObjectId() const { return id_; }
    void SetObjectId(std::uint32_t id) { id_ = id; }

    ReferenceTable& GetReferences() { return references_; }
    const ReferenceTable& GetReferences() const { return references_; }
    void ClearReferences() { references_.clear(); }
    // True when ID stands in ROW (the row must exist).
    bool FindInReferenceRow(std::size_t row, std::uint32_t id) const;
    // Calls LinkObject for every id of the reference table found in the map, in table order.
    void ResolveReferences(const IdMap& map);

protected:
    TypeTag tag_;
    std::uint32_t id_;
    bool selected_ = false;
    bool hidden_ = false;
    bool marked_ = false;
    ReferenceTable references_;
};

// Sorts by ascending type rank; objects of equal rank keep their order.
void SortObjectsByTypeOrder(ObjectList& list);
// map[id] := object for every object, later ones replacing earlier ones. Id 0 stands for "no
// object" in every reference: an object stored with id 0 is not entered, so nothing links to it.
void BuildIdMap(const ObjectList& list, IdMap& map);
// Gives every object the next id of the counter, in list order.
void AssignFreshIds(const ObjectList& list, std::uint32_t& counter);
