#pragma once
// Vertical slices: everything of one staff's measure that starts at one moment. A slice ("vert")
// holds up to four voices (chords or rests), the lyric syllables sung there and the accidental
// state of the staff around it; a visiting slice ("vis~") stands for it in the staff above or
// below, where some of its notes are drawn.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "score/chunk.h"
#include "score/lyric_syllable.h"
#include "score/symbol_seams.h"

namespace ly {
class ISpanMembers;
}

class CArpeggioChunk;
class CClefChunk;
class CDC;
class CDurationChunk;
class CEditTransaction;
class CMidiLyricText;
class CNoteChunk;
class CStemChunk;
class CVerticalEventChunk;
class CVisitingVe;

// What a slice and a visiting slice share: the clef in force and the accidental state of the
// staff before and after the slice.
class CVeBaseChunk : public CMeasureChunk, public ly::ISliceBase {
public:
    CVeBaseChunk(TypeTag tag, std::uint32_t id);
    // Leaves its clef's list.
    ~CVeBaseChunk() override;

    // The clef link; without one the measure's clef in force; null when there is none (kind 1).
    CClefChunk* GetClef() const;
    // The kind of GetClef, 1 without a clef.
    int GetClefKind() const;
    CClefChunk* GetClefLink() const { return clef_; }
    // Moves the slice from the old clef's list to the new one's.
    void SetClef(CMeasureChunk* clef) override;
    // Used by the clef when it goes away.
    void ForgetClef() { clef_ = nullptr; }
    const ly::AccidentalState& GetStateBefore() const { return before_; }
    const ly::AccidentalState& GetStateAfter() const { return after_; }
    // The slice whose voices this one shows (itself for a slice).
    virtual CVerticalEventChunk* GetHostSlice() = 0;
    ly::IVerticalEventChunk* GetVoiceSlice() override;
    ly::ISliceBase* AsSliceBase() override { return this; }
    // Draws on the context's current staff row what the host's voices have in the staff
    // STAFFOFFSET from the host's own (-1 above, 0 its own, 1 below): their ledger lines. A
    // visiting slice draws what the host has in the visiting slice's staff.
    void DrawInStaff(CScoreDrawContext& context, int staffOffset) override = 0;
    bool IsDrawnSliceHidden() override;

protected:
    // Runs the host's stem voices over the notes with the staff bits STAFFBIT.
    void ApplyAccidentalsOf(CVerticalEventChunk& host, std::int32_t staffBit, ly::AccidentalState& state);

private:
    CClefChunk* clef_ = nullptr;
    ly::AccidentalState before_{};
    ly::AccidentalState after_{};
};

class CVerticalEventChunk : public CVeBaseChunk, public ly::IVerticalEventChunk, public ly::ISliceLyrics {
public:
    static constexpr int kSlots = 4;
    // Reference row of the four voice ids and the arpeggio id.
    static constexpr std::size_t kRowMembers = 1;
    static constexpr int kMaxVerses = 255;
    // Undo names.
    static constexpr std::int32_t kDeleteName = 44044;    // "Delete vertical event"
    static constexpr std::int32_t kSetLyricName = 44129;  // "Set lyric"

    explicit CVerticalEventChunk(std::uint32_t id);
    // Leaves its tempo lines, forgets its visiting slices and destroys its voices.
    ~CVerticalEventChunk() override;

    // ---------------------------------------------------------------- voices
    CDurationChunk* GetVoiceChunk(int slot) const {
        return slot >= 0 && slot < kSlots ? voices_[std::size_t(slot)] : nullptr;
    }
    // Stores CHUNK in SLOT (the lowest free slot for -1; SLOT receives it); false for an
    // occupied slot or a full slice.
    bool AddVoiceChunk(CDurationChunk* chunk, int& slot);
    void RemoveVoiceChunk(CDurationChunk* chunk);
    // The chunk goes into slot A; what occupied A moves to B.
    void PlaceVoice(CDurationChunk* chunk, int a, int b);
    // New slot i receives old slot ORDER[i].
    void PermuteVoices(const std::array<int, 4>& order);
    bool HasVoices() const;
    int FirstFreeVoiceSlot() const;
    // The occupied slots ordered by their chunks' voice numbers; returns the count.
    int OrderedVoiceSlots(std::array<int, 4>& slots) const;
    std::int32_t GetVoiceDuration(int slot, bool written) const;
    std::int32_t GetLongestDuration(bool written) const;
    std::int32_t GetShortestDuration(bool written) const;
    std::int32_t GetMaxVoiceExtent() const;
    std::int32_t GetMinVoiceExtent() const;
    // The largest left (accidental) and right (width) extents of the voices, 0 when none.
    std::int32_t GetMaxLeftExtent() const;
    std::int32_t GetMaxRightExtent() const;
    std::int32_t GetImageLeft() const;
    std::int32_t GetImageRight() const;
    std::int32_t GetImageTop() const;
    std::int32_t GetImageBottom() const;
    // Voice numbers 10 to 13 in the left-to-right order of the voices' image regions.
    void NumberVoicesByImage();

    // ---------------------------------------------------------------- layout and timing
    // The columns of the voices and of their accidentals.
    void RecomputeStemExtents() override;
    // The measure re-applies clef and key (also the measures of the visiting slices).
    void RelayoutSlice();
    // Every chord of the slice repairs its ties; the last chord's answer.
    bool RunStemNotePass(CEditTransaction& transaction) override;
    // The arpeggio takes the slice's notes again and the MIDI measure renders.
    void RefreshArpeggio();
    CArpeggioChunk* GetArpeggio() const { return arpeggio_; }
    // Stores the arpeggio (null: none) and renders the MIDI measure.
    void SetArpeggio(CArpeggioChunk* arpeggio);
    // Used by the arpeggio when it goes away.
    void ForgetArpeggio(const CArpeggioChunk* arpeggio) {
        if (arpeggio_ == arpeggio) arpeggio_ = nullptr;
    }
    // The arpeggio takes the playback STYLE (recorded).
    void SetArpeggioStyle(CEditTransaction& transaction, int style) override;
    std::int32_t GetTimeShift() const { return timeShift_; }
    void ClearTimeShift();
    CVerticalEventChunk* GetNext(bool withinMeasure, bool normalOnly) const;
    CVerticalEventChunk* GetPrevious(bool withinMeasure, bool normalOnly) const;
    bool IsGrace() const { return grace_; }
    void SetGrace(bool grace) { grace_ = grace; }

    // ---------------------------------------------------------------- staves above and below
    // 0x200000 or 0x10000: that staff's clef (through its visiting slice, made when missing).
    CClefChunk* GetClefForStaff(std::int32_t direction);
    int GetClefKindForStaff(std::int32_t direction);
    // The "after" (or "before") state for the staff (own staff for 0x80000).
    const ly::AccidentalState& GetAccidentalStateForStaff(std::int32_t direction, bool before = false);
    // Null for the own staff; else the existing visiting slice, or a new one when asked.
    CVisitingVe* GetVisitingSlice(std::int32_t direction, bool create);
    void ForgetVisitingSlice(const CVisitingVe* visiting);
    // A visiting slice that no note head of the slice's chords stands on any more goes (its id
    // is kept for the next visiting slice in that direction).
    void DropUnusedVisitingSlices();

    // ---------------------------------------------------------------- voice edits
    // SLOT's voice gets the permanent voice SLOT; the others lose a permanent voice they hold
    // in another slot.
    void SetPermanentVoice(CEditTransaction& transaction, int slot);
    // The voice order that the voice assignment computes, recorded when it is not the identity.
    void ReassignVoices(CEditTransaction& transaction) override;
    // At most four voices together and no beam shared.
    bool CanMergeWith(const CVerticalEventChunk& other) const;
    void MergeSelectedVoicesInto(CEditTransaction& transaction, CVerticalEventChunk& other);
    void MergeAllVoicesInto(CEditTransaction& transaction, CVerticalEventChunk& other);
    // The first two selected voices exchange their voice numbers (equal numbers: one of them gets
    // the number plus 4).
    void SwapSelectedVoices(CEditTransaction& transaction) override;
    // Every selected voice goes into a new slice of its own between the neighbouring slices.
    void SplitSelectedVoices(CEditTransaction& transaction) override;
    // Deletes the selected voices (the slice too when none is left); the first remaining slot, -1.
    int DeleteSelectedVoices(CEditTransaction& transaction) override;
    // Marks the voices of SLOTS (the others unmarked when EXCLUSIVE).
    void SelectVoices(const int* slots, int count, bool exclusive);
    void ChangeGrace(CEditTransaction& transaction, bool grace);
    std::int32_t GetAverageVelocity() const override;
    int CountNoteHeads() const override;
    // Over the heads of the stem voices that have a recognised region: their widths and count.
    void SumHeadImageWidths(std::int64_t& total, int& count) const override;
    bool GetRecognisedSpan(std::int32_t& left, std::int32_t& right) const override;
    ly::INoteChunk* FindNearestRecognisedHead(std::int32_t x, std::int32_t y,
                                              std::int64_t& best) const override;
    bool CanMergeInto(const ly::IVerticalEventChunk& other) const override;
    void MergeInto(CEditTransaction& transaction, ly::IVerticalEventChunk& other) override;
    // The head of the stem voices nearest POINT (as the chord looks for one) with its distance
    // in DISTANCE (INT64_MAX when none).
    CNoteChunk* FindNearestStemHit(POINT point, bool leftOfHead, bool belowSide,
                                   std::int64_t& distance) const;
    void SetVelocity(CEditTransaction& transaction, int velocity) override;
    // Every selected voice moves by STEPS (and STAFFSHIFT staves).
    void ShiftSelectedVoices(CEditTransaction& transaction, std::int32_t steps, int staffShift) override;
    // The markers of the tempo lines and of the voices' spanning symbols stay in order around the
    // slice's position.
    void UpdateNeighbourSlices(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;

    // ---------------------------------------------------------------- tempo lines
    // The tempo lines covering the slice; the line's list of slices follows.
    void AddTempoLine(ly::ISpanMembers* line);
    void RemoveTempoLine(ly::ISpanMembers* line);
    const std::vector<ly::ISpanMembers*>& GetTempoLines() const { return tempoLines_; }

    // ---------------------------------------------------------------- selected stems (slice_stem_edits.cpp)
    // Per selected chord: the half-beam side toggled; the articulation KIND set; the articulations
    // back to their defaults.
    void ToggleSelectedStemsFlag(CEditTransaction& transaction) override;
    void ChangeSelectedStemsArticulation(CEditTransaction& transaction, int kind, bool above) override;
    void ResetSelectedStems(CEditTransaction& transaction) override;

    // ---------------------------------------------------------------- lyrics
    // One undo step "Set lyric".
    void ChangeLyric(CEditTransaction& transaction, int verse, const LyricSyllable& syllable);
    void ChangeLyricText(CEditTransaction& transaction, int verse, const std::string& text,
                         char separator) override;
    LyricSyllable GetLyric(int verse) const;
    // False when the verse cannot be held (a count above 255).
    bool SetLyric(const LyricSyllable& syllable, int verse);
    void TrimLyrics();
    int CountNonEmptyLyrics() const;
    const std::vector<LyricSyllable>& GetLyrics() const { return lyrics_; }
    // The MIDI event that sings the first lyric line, or null.
    CMidiLyricText* GetMidiLyricPeer() const;
    std::int32_t GetLyricWidth(int verse) const;
    // Measures every syllable with DC (in the lyric style when STYLES is given).
    void MeasureLyricWidths(CDC* dc);
    // ly::ISliceLyrics
    bool HasLyricOn(int line) const override {
        return line >= 0 && line < int(lyrics_.size()) && !lyrics_[std::size_t(line)].empty;
    }
    // The syllables below take the verse numbers of their new lines.
    void RemoveLyricLine(int line) override;
    void MeasureLyrics(CDC* dc) override { MeasureLyricWidths(dc); }
    int GetEditedVerse() const { return editedVerse_; }
    void SetEditedVerse(int verse) { editedVerse_ = verse; }

    // ---------------------------------------------------------------- positions
    // True when the slice may stand at POSITION; else LIMIT holds the nearest allowed one.
    bool ValidatePosition(std::int32_t position, std::int32_t& limit) const override;
    // The same test without asking the arpeggio.
    bool ValidateOwnPosition(std::int32_t position, std::int32_t& limit) const;
    void SetPosition(std::int32_t position) override;
    void UpdateDependents() override;

    // ---------------------------------------------------------------- seams of the score
    ly::IDurationChunk* GetSlotChunk(int slot) const override;
    bool IsGraceSlice() const override { return grace_; }
    std::int32_t GetStartTime() const override { return startTime_; }
    void SetStartTime(std::int32_t time) override { startTime_ = time; }
    std::int32_t GetGraceTimeTaken() const override { return timeShift_; }
    void SetGraceTimeTaken(std::int32_t time) override { timeShift_ = time; }
    int CountVoices(bool stemsOnly) const override;
    ly::IVerticalEventChunk* FindPrevOrdinarySlice() const override;
    ly::IVerticalEventChunk* FindNextSliceInStaff() const override;
    int GetLyricCount() const override { return int(lyrics_.size()); }
    bool HasSelectedParts(std::uint32_t tag) const override { return IsSelectedWith(int(tag)); }
    void ApplyAccidentalState(ly::AccidentalState& state) override;
    CVerticalEventChunk* GetHostSlice() override { return this; }
    ly::IVerticalEventChunk* AsVerticalEvent() override { return this; }
    const ly::IVerticalEventChunk* AsVerticalEvent() const override { return this; }
    void DrawInStaff(CScoreDrawContext& context, int staffOffset) override;
    // The slice's lyric handle: a rectangle under the staff where its syllables stand.
    void BuildLyricHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                            std::vector<std::int32_t>& list) override;
    // The syllables of every verse with their hyphens and extenders towards the neighbours.
    void DrawLyricLinks(CScoreDrawContext& context, HitRect* previous, HitRect& own, HitRect* next) override;
    // Staff position of the first verse's line.
    static constexpr std::int32_t kLyricPosition = 0x87FF800;

    // ---------------------------------------------------------------- chunk
    void Deselect() override;
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    bool IsSelectedWith(int tag) const override;
    bool IsSelectedDeep() const override { return IsSelectedWith(0); }
    CScoreObject* FindChild(std::uint32_t id) override;
    void CollectObjects(ObjectList& list) override;
    void ShowWithDependents() override;
    bool AttachToMeasure(CMeasure* measure) override;
    bool DetachFromMeasure(CMeasure* measure, bool destroy, ObjectList* removed) override;
    bool DiscardIfEmpty(ObjectList* removed) override;
    bool Delete(CEditTransaction& transaction) override;
    // Keeps the voices' spanning-symbol markers beside the slice, moves it and its visiting slices.
    void MoveTo(CEditTransaction& transaction, std::int32_t position) override;
    // The move of the slice alone (an arpeggio moves the slices of its chain through this).
    void MoveWithoutArpeggio(CEditTransaction& transaction, std::int32_t position);
    // A new slice with the grace flag, voices and lyrics of this one; pasted closer than the
    // minimum gap to a slice of the same kind, its voices join that slice instead.
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;

    // ---------------------------------------------------------------- records
    void PrepareReferenceRows() override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    void AfterLoad() override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowMembers; }
    void SaveBody(RecordWriter& writer, bool selection) override;
    void SaveChildren(RecordWriter& writer, bool selection) override;
    // Reference rows for the old-version reader. AddVoiceRef enters ID in SLOT, or in the lowest
    // free slot when SLOT is taken or outside 0 to 3; answers the slot, -1 when all are taken.
    int AddVoiceRef(int slot, std::uint32_t id);
    void SetArpeggioRef(std::uint32_t id);

private:
    friend class CVisitingVe;
    // Recomputes the bar's times, the columns and the arpeggio after the voices changed.
    void AfterVoicesChanged();
    void LyricsResized();
    ly::IVerticalEventChunk* FindSliceInMeasures(bool forward, bool normalOnly, bool withinMeasure) const;
    // The voices keep the markers of their spanning symbols beside POSITION.
    void KeepMarkersBeside(CEditTransaction& transaction, std::int32_t position);

    std::array<CDurationChunk*, kSlots> voices_{};
    CArpeggioChunk* arpeggio_ = nullptr;
    std::int32_t startTime_ = 0;
    std::int32_t timeShift_ = 0;
    bool grace_ = false;
    int editedVerse_ = -1;
    CVisitingVe* visitingAbove_ = nullptr;
    CVisitingVe* visitingBelow_ = nullptr;
    // Ids of dropped visiting slices (above, below), taken again when one is needed there, so
    // that moving a head away and back gives the same records.
    std::array<std::uint32_t, 2> droppedVisitingIds_{};
    std::vector<LyricSyllable> lyrics_;
    std::vector<ly::ISpanMembers*> tempoLines_;
};

// Records a new slice at POSITION of MEASURE; the slice, or null.
CVerticalEventChunk* InsertVerticalEventChunk(CEditTransaction& transaction, CMeasure* measure,
                                              std::int32_t position);

// A slice's stand-in in the staff above or below, anchoring the notes drawn there. It writes no
// record, draws nothing itself and builds no hit rectangles.
class CVisitingVe : public CVeBaseChunk {
public:
    CVisitingVe(std::uint32_t id, CVerticalEventChunk* host, std::int32_t direction);
    // Clears the host's pointer to it.
    ~CVisitingVe() override;

    CVerticalEventChunk* GetHost() const { return host_; }
    void ForgetHost() { host_ = nullptr; }
    std::int32_t GetVisitingDirection() const override { return direction_; }
    CVerticalEventChunk* GetHostSlice() override { return host_; }
    void ApplyAccidentalState(ly::AccidentalState& state) override;
    // The host draws what it has in this slice's staff (STAFFOFFSET is not used).
    void DrawInStaff(CScoreDrawContext& context, int staffOffset) override;

    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override {}
    void SaveRecord(RecordWriter& writer, bool selection) override {}
    bool Delete(CEditTransaction& transaction) override;
    void MoveTo(CEditTransaction& transaction, std::int32_t position) override;

private:
    CVerticalEventChunk* host_;
    std::int32_t direction_;
};
