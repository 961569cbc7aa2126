#pragma once
// The duration symbols: what a chord and a rest share. A duration chunk sits in one of the four
// voice slots of a vertical slice, which gives it its measure, its place and its start time; it
// holds its written value (type and dots), its voice, its tuplets and its fermata.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "records/recordstream.h"
#include "score/chunk.h"
#include "score/performance_seams.h"
#include "score/symbol_seams.h"

class CEditTransaction;
class CRestChunk;
class CStemChunk;
class CVerticalEventChunk;

namespace ly {
class ITupletSpan;

// STEP in 1/256 steps plus ADD; a step read from a damaged file may lie beyond what 32 bits hold.
inline std::int32_t StepY(std::int32_t step, std::int64_t add = 0) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(step) * 256 + add, INT32_MIN, INT32_MAX));
}
}  // namespace ly

class CDurationChunk : public CChunk, public ly::IDurationChunk {
public:
    // Parameters by index (the chord adds 5 to 8).
    enum Param : int {
        kParamDots = 0,
        kParamVoice = 1,
        kParamType = 2,
        kParamFermata = 3,
        kParamFermataTempo = 4
    };
    static constexpr int kMaxDots = 6;
    // Duration types: 1 breve to 9 a 128th.
    static constexpr int kBreve = 1;
    static constexpr int kWhole = 2;
    static constexpr int kHalf = 3;
    static constexpr int kQuarter = 4;
    static constexpr int kEighth = 5;
    static constexpr int kLastType = 9;
    // Program setting "fermata tempo" and its registered default.
    static constexpr std::int32_t kFermataTempoSetting = 1066;
    static constexpr int kDefaultFermataTempo = 50;
    // Undo names.
    static constexpr std::int32_t kChangeDotsName = 44085;        // "Change number of dots"
    static constexpr std::int32_t kChangeVisibilityName = 44115;  // "Change chunk visibility"
    static constexpr std::int32_t kChangeNoteName = 44158;        // "Change note"
    static constexpr std::int32_t kChangeRestName = 44159;        // "Change rest"

    CDurationChunk(TypeTag tag, std::uint32_t id, int durationType, int dots);
    // Leaves its tuplets and withdraws its MIDI fermata.
    ~CDurationChunk() override;

    // ---------------------------------------------------------------- value and length
    static bool IsValidType(int type) { return type >= kBreve && type <= kLastType; }
    // The written length of a type without dots: 0x54000 >> (type - 1); 0 for a type outside 1 to 9.
    static std::int32_t TypeLength(int type);
    // BASE plus the dots, each adding half of the amount added before it (rounded down).
    static std::int32_t WithDots(std::int32_t base, int dots);
    int GetDots() const { return dots_; }
    // Length in score units: dots, tuplets, a measured tremolo and grace; unless WRITTEN the time
    // that grace notes in front of the slice take from it is subtracted.
    std::int32_t GetDuration(bool written) const override;
    // Parts a quarter must be divided into to express the chunk exactly.
    std::int32_t GetDivisionCount() const override;
    // The written length in DIVISIONS per quarter.
    std::int32_t GetLengthInDivisions(std::int32_t divisions) const;
    // False without tuplets; else the products of their actual and of their normal counts.
    bool GetTupletRatio(std::int32_t& actual, std::int32_t& normal) const;
    ly::ITupletSpan* GetTuplet(int n) const;
    int GetTupletCount() const { return int(tuplets_.size()); }
    void AddTuplet(ly::ITupletSpan* tuplet);
    void RemoveTuplet(ly::ITupletSpan* tuplet);

    // ---------------------------------------------------------------- place in the slice
    CVerticalEventChunk* GetSlice() const { return slice_; }
    // The slice's position in the bar, 0 when unattached.
    std::int32_t GetSlicePosition() const;
    CMeasure* GetMeasure() const;
    // Joins the slice in slot slotIndex (its lowest free slot when -1); false when refused.
    bool AttachToSlice(CVerticalEventChunk* slice);
    // Leaves the slice (and is destroyed when asked).
    void DetachFromSlice(bool deleteAfter);
    // Stores the slot; an unset voice becomes slot + 1.
    virtual void SetSlotIndex(int index);
    int GetSlotIndex() const { return slotIndex_; }
    // Used by the slice only.
    void SetSliceLink(CVerticalEventChunk* slice) { slice_ = slice; }
    void SetLoadedSlot(int slot) { slotIndex_ = slot; }
    std::int32_t GetWrittenStartTime() const;
    std::int32_t GetXOffset() const { return xOffset_; }
    std::uint8_t GetVoiceNumber() const { return voice_; }
    void SetVoiceNumber(std::uint8_t voice) { voice_ = voice; }

    // ---------------------------------------------------------------- parameters
    virtual std::int32_t GetParam(int index) const;
    virtual void SetParam(int index, std::int32_t value);
    int GetPermanentVoice() const { return permanentVoice_; }
    void SetPermanentVoice(int voice) { permanentVoice_ = voice; }
    int GetFermata() const { return fermata_; }
    int GetFermataTempo() const { return fermataTempo_; }
    const ImageRegion& GetImageRegion() const { return imageRegion_; }
    void SetImageRegion(const ImageRegion& region) { imageRegion_ = region; }
    // Whether recognition found the symbol on a page (a chord: any of its heads).
    virtual bool HasRecognisedRegion() const { return imageRegion_.pageIndex >= 0; }
    virtual std::int32_t GetImageLeft() const { return imageRegion_.left; }
    virtual std::int32_t GetImageRight() const { return imageRegion_.right; }
    virtual std::int32_t GetImageTop() const { return imageRegion_.top; }
    virtual std::int32_t GetImageBottom() const { return imageRegion_.bottom; }
    ly::IMidiPerformanceGroup* GetMidiFermata() const { return midiFermata_.get(); }

    // ---------------------------------------------------------------- undoable changes
    // Through the transaction's operations, or directly when it does not record.
    void ChangeParam(CEditTransaction& transaction, int index, std::int32_t value) override;
    void ChangeFermata(CEditTransaction& transaction, int value) {
        ChangeParam(transaction, kParamFermata, value);
    }
    void ChangeType(CEditTransaction& transaction, int type) { ChangeParam(transaction, kParamType, type); }
    // COUNT (added to the dots when RELATIVE), clamped to 0 to 6.
    void ChangeDots(CEditTransaction& transaction, int count, bool relative);
    void ChangeVoice(CEditTransaction& transaction, int voice);
    // The chunk's flag (drawn as hidden), one undo step.
    void ChangeVisibility(CEditTransaction& transaction, bool hidden);
    // Into the first free slot of SLICE; false (nothing recorded) when all four are taken.
    bool MoveToSlice(CEditTransaction& transaction, CVerticalEventChunk* slice);
    // The voice tools: the chunk takes slot VOICEINDEX of its slice (exchanging places with the
    // chunk there) and keeps it as its permanent voice; the chords of its beam and the chords
    // tied to it follow.
    using CChunk::SetVoice;
    void SetVoice(CEditTransaction& transaction, int voiceIndex);
    // Voice mode: the chunk goes to slot SLOT (0 to 3) of its slice, exchanging places with the
    // chunk there, and keeps it as its permanent voice; the chords of its beam and the chords
    // tied to it follow.
    void MoveToVoice(CEditTransaction& transaction, int slot);
    // Records a new permanent voice (nothing when unchanged); the chords of the beam follow.
    void ChangePermanentVoice(CEditTransaction& transaction, int voice) override;
    // Records "no permanent voice"; false when there was none.
    bool ClearPermanentVoice(CEditTransaction& transaction) override;

    // ---------------------------------------------------------------- what the subclasses give
    virtual void ShowWithDependents() = 0;
    virtual std::int32_t GetAccidentalExtent() const = 0;
    // Room of the chunk in quarters of a note-head width.
    virtual std::int32_t GetWidth() const = 0;
    // Vertical extent in staff positions x 256 (ARGUMENT 0: a beamed stem's beam length).
    virtual std::int32_t GetTopY(int argument = 0) const = 0;
    virtual std::int32_t GetBottomY(int argument = 0) const = 0;
    virtual std::int32_t GetHighestStep() const = 0;
    virtual std::int32_t GetLowestStep() const = 0;
    virtual bool IsOnStaffAbove() const = 0;
    virtual bool IsOnStaffBelow() const = 0;
    virtual bool IsOnOwnStaff() const = 0;
    virtual void ResortNoteHeads() {}
    // Records a move of the chunk by STEPS (and towards the staff below, +1, or above, -1).
    virtual void MoveVertically(CEditTransaction& transaction, std::int32_t steps, int staffShift) {}
    virtual bool IsInTremolo() const { return false; }
    // The other chord of a measured tremolo, or null.
    virtual CDurationChunk* GetTremoloPartner() const { return nullptr; }
    // The other chords of the chunk's beam; the chords its ties come from and lead to.
    virtual std::vector<CDurationChunk*> GetBeamMates() const { return {}; }
    virtual std::vector<CDurationChunk*> GetTiedChords() const { return {}; }
    virtual void RelayoutBeamAndSlice() {}
    // Records the copy of the chunk in SLOT of SLICE and enters it in MAP; null when the chunk
    // pastes nothing of its own.
    virtual CDurationChunk* PasteCopy(CVerticalEventChunk& slice, int slot, CEditTransaction& transaction,
                                      CPasteAssociationsMap& map, const PasteOptions* options) {
        return nullptr;
    }
    // Hit rectangles for the chunk drawn in its slice at X (the measure's x on its row plus the
    // slice's) on a row of staff-line distance UNIT.
    virtual void BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t x,
                               std::vector<std::int32_t>& list) = 0;
    // Draws the ledger lines of the chunk for one staff (-1 above, 0 own, 1 below).
    virtual void DrawLedgerLines(CScoreDrawContext& context, int staffIndex) {}
    // The two layout passes that keep the markers of the symbols starting or ending on the chunk
    // beside it.
    virtual void MoveEndAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                                bool keepLater);
    virtual void MoveStartAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                                  bool keepLater);

    // ---------------------------------------------------------------- seams of the score
    bool IsStem() const override { return false; }
    int GetVoice() const override { return slotIndex_; }
    int GetDurationType() const override { return durationType_; }
    bool IsGrace() const override { return false; }
    std::int32_t GetStartTime() const override;
    int GetFixedSlot() const override { return permanentVoice_; }
    std::int32_t GetGraceReduction() const override { return graceDeduction_; }
    void SetGraceReduction(std::int32_t reduction) override { graceDeduction_ = reduction; }
    const ly::ILongChunkData* GetBeamData() const override { return nullptr; }
    bool IsBeamStart() const override { return false; }
    const ly::ILongChunkData* GetTremoloData() const override { return nullptr; }
    bool IsTremoloStart() const override { return false; }
    const ly::IDurationChunk* GetTiedChord(int direction) const override { return nullptr; }
    std::int32_t GetColumn() const override { return xOffset_; }
    void SetColumn(std::int32_t column) override { xOffset_ = column; }
    std::int32_t GetUpperPos(int argument) const override { return GetTopY(argument); }
    std::int32_t GetLowerPos(int argument) const override { return GetBottomY(argument); }

    // ---------------------------------------------------------------- score object
    bool IsHidden() const override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    // A loaded chord or rest that no slice holds goes (a chord with its heads).
    bool DiscardIfEmpty(ObjectList* removed) override;
    void PrepareReferenceRows() override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    // Reference row for the old-version reader: the slice that holds the chunk.
    void SetSliceRef(std::uint32_t id);

protected:
    // A tuplet, slur, line or trill's marker in this chunk's measure is moved to POSITION unless
    // it is kept (see MoveEndAnchors).
    void MoveSpanMarker(CEditTransaction& transaction, CMeasureChunk* marker, std::int32_t position, bool end,
                        bool allMeasures, bool keep);
    // Every SetParam of a chord ends with its MIDI measure changed and flushed.
    void RefreshMidiMeasure(bool flush) const;
    // Creates or removes the MIDI fermata for the stored fermata value.
    void UpdateMidiFermata();
    // A pasted COPY keeps the voice this chunk is pinned to and its hidden state.
    void CopyVoiceStateTo(CDurationChunk& copy, CEditTransaction& transaction) const;

    std::int32_t durationType_;
    std::int32_t dots_;

private:
    CVerticalEventChunk* slice_ = nullptr;
    std::int32_t slotIndex_ = -1;
    std::int32_t permanentVoice_ = -1;
    std::int32_t graceDeduction_ = 0;
    std::int32_t xOffset_ = 0;
    std::uint8_t voice_ = 0;
    std::vector<ly::ITupletSpan*> tuplets_;
    std::unique_ptr<ly::IMidiPerformanceGroup> midiFermata_;
    std::int8_t fermata_ = 0;
    std::int8_t fermataTempo_ = kDefaultFermataTempo;
    ImageRegion imageRegion_;
};

// Clamps a dot count to 0 to 6.
constexpr int ClampDots(int dots) {
    return dots < 0 ? 0 : dots > CDurationChunk::kMaxDots ? CDurationChunk::kMaxDots : dots;
}

// Records a new rest of TYPE in SLOT of SLICE (its lowest free slot for -1); the rest, or null.
CRestChunk* InsertRestChunk(CEditTransaction& transaction, CVerticalEventChunk* slice, int slot, int type);
// Records a new chord of TYPE in SLOT of SLICE, replacing a rest there; an existing chord there
// is returned as it is.
CStemChunk* InsertStemChunk(CEditTransaction& transaction, CVerticalEventChunk* slice, int slot, int type);
