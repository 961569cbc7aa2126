#pragma once
// Undoable edits of spanning symbols: creating and deleting the logical object and its markers,
// associating anchors, moving the symbol to another staff, and its base pitch, numbered
// properties, voice and hidden flag. An operation on the logical object addresses its staff
// (part and staff levels) and holds the object's id at the chunk level; the object is looked up
// in the staff on every execution.
#include <cstdint>
#include <memory>

#include "operations/operation.h"
#include "records/typetags.h"

class CLongChunkData;
class CLongChunkEnd;
class CMeasure;
class CScoreObject;
class CStaff;

// Creates the logical object of TYPE with ID and KIND and adds it to STAFF; false for a type that
// is not created (nothing made).
bool CreateLongChunkDataByType(CStaff* staff, TypeTag type, std::uint32_t id, std::int32_t kind);
// Destroys DATA (nothing for null); true.
bool DestroyLongChunkData(CLongChunkData* data);
// Associates ANCHOR (a stem, note head or pedal step) with DATA by DATA's type; false for a type
// without anchors.
bool AssociateLongChunkAnchor(CLongChunkData* data, CScoreObject* anchor);
bool DeassociateLongChunkAnchor(CLongChunkData* data, CScoreObject* anchor);

// Base of the operations on a logical object: staff path, object id at the chunk level.
class COpLongChunkBase : public CScoreAtomOperation {
protected:
    COpLongChunkBase() : CScoreAtomOperation(0) {}
    // Levels 0 and 2 from the object's staff, level 4 its id.
    void SetDataPath(CLongChunkData* data);
    // Looks the path up and finds the object in the staff; null when missing.
    CLongChunkData* FindData();
    CStaff* FindStaff();
};

class COpLongChunkCreate : public COpLongChunkBase {
public:
    COpLongChunkCreate(CStaff* staff, TypeTag type, std::uint32_t id, std::int32_t kind);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpLongChunkDel;
    COpLongChunkCreate() = default;
    TypeTag type_ = 0;
    std::int32_t kind_ = 0;
    // Where an undone deletion puts the symbol back in its staff's list (-1: at the end).
    std::int32_t index_ = -1;
    // The hidden flag an undone deletion gives back.
    bool hidden_ = false;
};

class COpLongChunkDel : public COpLongChunkBase {
public:
    explicit COpLongChunkDel(CLongChunkData* data);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpLongChunkCreate;
    COpLongChunkDel() = default;
    TypeTag type_ = 0;
    std::int32_t kind_ = 0;
    std::int32_t index_ = -1;
    bool hidden_ = false;
};

// Creates a marker in a measure (levels 0 to 3), with its id at level 4 and its symbol's at 5.
class COpLongChunkEndCreate : public CScoreAtomOperation {
public:
    COpLongChunkEndCreate(CLongChunkData* data, CMeasure* measure, TypeTag type, std::uint32_t id,
                          std::int32_t position);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpLongChunkEndDel;
    COpLongChunkEndCreate() : CScoreAtomOperation(0) {}
    TypeTag type_ = 0;
    std::int32_t position_ = 0;
    // Where an undone deletion puts the marker back among its measure's saved chunks (-1: by
    // position).
    std::int32_t index_ = -1;
};

class COpLongChunkEndDel : public CScoreAtomOperation {
public:
    explicit COpLongChunkEndDel(CLongChunkEnd* marker);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpLongChunkEndCreate;
    COpLongChunkEndDel() : CScoreAtomOperation(1) {}
    TypeTag type_ = 0;
    std::int32_t position_ = 0;
    std::int32_t index_ = -1;
};

// Links an anchor (note head, stem, slice or pedal step; path to it) to a symbol, and back.
class COpLongChunkAssociate : public CScoreAtomOperation {
public:
    COpLongChunkAssociate(CLongChunkData* data, CScoreObject* anchor);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

protected:
    friend class COpLongChunkDeassociate;
    explicit COpLongChunkAssociate(int depth) : CScoreAtomOperation(depth) {}
    // Fills the path from ANCHOR up to its measure.
    void SetAnchorPath(CScoreObject* anchor);
    // The anchor the symbol's type takes from the resolved path; null when none.
    CScoreObject* PickAnchor(TypeTag type) const;
    CLongChunkData* FindDataInStaff() const;
    // The same path and symbol in an operation of class OTHER (the inverse).
    template <class Other>
    std::unique_ptr<COperation> MakeCounterpart() const {
        std::unique_ptr<Other> other(new Other(m_depth));
        other->CopyPathFrom(*this);
        other->dataId_ = dataId_;
        other->end_ = end_;
        return other;
    }
    // Resolves the path and hands the symbol and its anchor to LINK.
    bool LinkAnchor(bool (*link)(CLongChunkData*, CScoreObject*));
    std::uint32_t dataId_ = 0;
    // The end of a tie that the note left (0 first, 1 second), so that undo puts it back there;
    // -1 for the other kinds.
    std::int32_t end_ = -1;
};

class COpLongChunkDeassociate : public COpLongChunkAssociate {
public:
    COpLongChunkDeassociate(CLongChunkData* data, CScoreObject* anchor);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpLongChunkAssociate;
    explicit COpLongChunkDeassociate(int depth) : COpLongChunkAssociate(depth) {}
};

// Moves the symbol into another staff's list.
class COpLongChunkChangeStaff : public COpLongChunkBase {
public:
    COpLongChunkChangeStaff(CLongChunkData* data, CStaff* staff);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    void ClearResolved() override;

private:
    COpLongChunkChangeStaff() = default;
    PathIds destIds_{};
    PathObjects destObjects_{};
    // Where the symbol stood in the staff it left; the place it takes in the destination (-1:
    // the end), so that undo puts it back in its place.
    std::int32_t index_ = -1;
    std::int32_t place_ = -1;
};

// The base pitch; successive changes of one symbol merge.
class COpLongChunkBasePitchEx : public COpLongChunkBase {
public:
    static constexpr std::int32_t kMergeKey = 5;
    COpLongChunkBasePitchEx(CLongChunkData* data, std::int32_t basePitch);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpLongChunkBasePitchEx() = default;
    std::int32_t new_ = 0;
    std::int32_t old_ = 0;
};

// One numbered property; successive changes of one property merge.
class COpLongChunkProperty : public COpLongChunkBase {
public:
    static constexpr std::int32_t kMergeKey = 7;
    COpLongChunkProperty(CLongChunkData* data, int index, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpLongChunkProperty() = default;
    std::int32_t index_ = 0;
    std::int32_t old_ = 0;
    std::int32_t new_ = 0;
};

// The voice (-1 all voices); the symbol collects its members again.
class COpLongChunkVoice : public COpLongChunkBase {
public:
    COpLongChunkVoice(CLongChunkData* data, int voice);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpLongChunkVoice() = default;
    std::int32_t old_ = -1;
    std::int32_t new_ = -1;
};

// The hidden flag of the symbol (its pieces draw hidden).
class COpHideLongChunk : public COpLongChunkBase {
public:
    COpHideLongChunk(CLongChunkData* data, bool hide);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpHideLongChunk() = default;
    std::uint8_t old_ = 0;
    std::uint8_t new_ = 0;
};
