#pragma once
// What the score model asks of the symbol classes: the duration chunks (stems and rests), their
// note heads, the vertical slices that hold them, long symbols, clefs and key signatures. The
// symbol classes implement these interfaces beside their chunk bases; the measure, the voice
// order and the slice columns see the symbols only through them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"

class CChunk;
class CDC;
class CEditTransaction;
class CMeasure;
class CMeasureChunk;
class CPasteAssociationsMap;
class CScoreDrawContext;
class CScoreObject;
class HitRect;
class HitRectPool;
class LayoutRecordPool;
class CStaff;
class CSystem;
class RecordWriter;

namespace ly {

class INoteChunk;

// The alterations in force on a staff, one per diatonic step: index octave x 7 + degree (C = 0 to
// B = 6, octaves 0 to 10); 0 natural, 1 sharp, 2 double sharp, -1 flat, -2 double flat.
using AccidentalState = std::array<std::int32_t, 77>;

// Data object of a long symbol (beam, measured tremolo, ...).
class ILongChunkData {
public:
    virtual ~ILongChunkData() = default;
    // Voice of a beam or tremolo, -1 when none.
    virtual int GetVoice() const = 0;
    // Start and end adjustment of a drawn piece at X (0 by default).
    virtual std::int32_t GetStartAdjustment(std::int32_t x) const { return 0; }
    virtual std::int32_t GetEndAdjustment(std::int32_t x) const { return 0; }
    // The chunks the symbol is anchored to, or null.
    virtual CMeasureChunk* GetStartAnchor() const { return nullptr; }
    virtual CMeasureChunk* GetEndAnchor() const { return nullptr; }
    // Records the undoable change of the symbol's base pitch.
    virtual void ChangeBasePitch(CEditTransaction& transaction, std::int32_t basePitch) {}
    // Hides (or shows again) the symbol's members while one of its handles is dragged.
    virtual void HideMembers(bool hide) {}
    // An ossia's value, which its row's ranges carry.
    virtual std::int32_t GetOssiaValue() const { return 0; }
    // The symbol's hidden flag, which its pieces report as their own.
    virtual bool IsFlagged() const { return false; }
    virtual void SetFlagged(std::uint8_t flag) {}
    // Records hiding or showing the symbol, in a step of its own.
    virtual void HideSymbol(CEditTransaction& transaction, bool hide) {}

    // The staff whose list holds the symbol (the staff sets it when it takes the symbol).
    virtual void SetStaffLink(CStaff* staff) = 0;
    // Writes the symbol's record (the staff writes them after its own).
    virtual void SaveRecord(RecordWriter& writer, bool selection) = 0;
    // Pastes a copy of the symbol into TARGET from bar BARINDEX on.
    virtual void PasteInto(CStaff& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                           int barIndex, std::int32_t argument) {}
    // Rebuilds the drawn pieces from the anchors, and lays them out.
    virtual void RebuildPieces() {}
    virtual void LayoutPieces() {}
    // Refreshes the symbol's MIDI performance.
    virtual void RefreshMidi() {}

    // Whether the symbol has what it needs to exist (a slur both markers, a tie both notes).
    virtual bool IsComplete() const { return true; }
    // Whether the symbol goes into the file (a tie only with both of its notes).
    virtual bool IsSaved() const { return true; }
    // Deletes the symbol with its markers in TRANSACTION (recorded when it keeps undo, else at
    // once); true when done.
    virtual bool Delete(CEditTransaction& transaction) { return false; }
    // Marks the symbol when its voice is -1 or one of the COUNT VOICES.
    virtual void SelectByVoices(const int* voices, int count) {}
    // After its anchors moved: follows them to their staff, or deletes itself when they now lie in
    // different staves.
    virtual void MoveToAnchorStaff(CEditTransaction& transaction) {}
    // The kind of a tempo line, dynamics line or hairpin (0 for the others).
    virtual int GetLineKind() const { return 0; }
    // Records new begin and end values of a tempo line or new velocities of a dynamics line or
    // hairpin, in a step of its own (nothing for the others).
    virtual void ChangeLineRange(CEditTransaction& transaction, std::int32_t begin, std::int32_t end) {}
    // A tempo line's begin and end percentages, or a dynamics line's or hairpin's begin and end
    // velocities; false for the others.
    virtual bool GetLineRange(std::int32_t& begin, std::int32_t& end) const { return false; }
    // The slices the symbol covers, in order, each once (a dynamics line: its chords' slices).
    virtual void CollectSpannedSlices(std::vector<CMeasureChunk*>& slices) const {}
};

// A tuplet as the staff and score passes see it: NUMBER notes in the time of RATIO.
class ITupletSymbol {
public:
    virtual ~ITupletSymbol() = default;
    virtual int GetTupletNumber() const = 0;
    virtual int GetTupletRatio() const = 0;
    // Records the change of the text shown at the bracket.
    virtual void ChangeTupletText(CEditTransaction& transaction, const std::string& text) = 0;
    // Takes the voice of the members on the side of the staff its bracket lies on.
    virtual void ChooseVoice() = 0;
};

// A trill as the staff and score passes see it.
class ITrillSymbol {
public:
    virtual ~ITrillSymbol() = default;
    // Records a new permutation level, in a step of its own.
    virtual void ChangeTrillValue(CEditTransaction& transaction, std::int32_t value) = 0;
};

// A slur as the staff and score passes see it.
class ISlurSymbol {
public:
    virtual ~ISlurSymbol() = default;
    // Records the extension VALUE and whether it is used (ON).
    virtual void ChangeExtendDuration(CEditTransaction& transaction, std::uint8_t value, bool on) = 0;
};

// A start or end marker of a long symbol ("xxx[", "xxx]"), as the measure sees it.
class ILongChunkEnd {
public:
    virtual ~ILongChunkEnd() = default;
    // The symbol the marker belongs to, or null when it has none.
    virtual ILongChunkData* GetLongData() const = 0;
    // Whether the marker is its symbol's start (end) anchor; false without a symbol.
    virtual bool IsStartMarker() const = 0;
    virtual bool IsEndMarker() const = 0;
};

// A stem (chord) or a rest. Vertical values are in 1/256 steps; a step is value >> 8.
class IDurationChunk {
public:
    virtual ~IDurationChunk() = default;

    virtual bool IsStem() const = 0;
    // Voice index 0 to 3 (the chunk's voice query).
    virtual int GetVoice() const = 0;
    // Value code 1 (breve) to 9 (128th).
    virtual int GetDurationType() const = 0;
    virtual bool IsGrace() const = 0;

    // Upper and lower ends of the chunk (argument 0: a beamed stem's beam length when set,
    // argument 1: the stem's own length).
    virtual std::int32_t GetUpperPos(int argument) const = 0;
    virtual std::int32_t GetLowerPos(int argument) const = 0;
    // Positions of the last and first note head of the ordered list (a rest: its position).
    virtual std::int32_t GetLastHeadPos() const = 0;
    virtual std::int32_t GetFirstHeadPos() const = 0;

    // Start time of the slice holding the chunk.
    virtual std::int32_t GetStartTime() const = 0;
    // The notated duration (full) or the reduced one (not full).
    virtual std::int32_t GetDuration(bool full) const = 0;
    // Fixed voice slot, -1 when none.
    virtual int GetFixedSlot() const = 0;
    // Time taken from the end of the chunk by grace notes placed before the following beat.
    virtual std::int32_t GetGraceReduction() const = 0;
    virtual void SetGraceReduction(std::int32_t reduction) = 0;

    virtual const ILongChunkData* GetBeamData() const = 0;
    virtual bool IsBeamStart() const = 0;
    virtual const ILongChunkData* GetTremoloData() const = 0;
    virtual bool IsTremoloStart() const = 0;
    // 0: the one chord all the notes are tied from; 1: the one chord they are tied on to.
    virtual const IDurationChunk* GetTiedChord(int direction) const = 0;

    // Horizontal column offset of the chunk in its slice.
    virtual std::int32_t GetColumn() const = 0;
    virtual void SetColumn(std::int32_t column) = 0;

    // Stems only (a rest answers 0, null and false).
    virtual std::int32_t GetStemLength() const { return 0; }
    virtual int GetNoteCount() const { return 0; }
    virtual INoteChunk* GetNote(int index) const { return nullptr; }
    // Any of the stem's three side words is non-zero.
    virtual bool HasSideValues() const { return false; }

    // ---- stems, voices and durations: what the selection passes ask of a chunk
    // Parts a quarter must be divided into to express the chunk exactly (1 by default).
    virtual std::int32_t GetDivisionCount() const { return 1; }
    // Records the change of a duration parameter.
    virtual void ChangeParam(CEditTransaction& transaction, int index, std::int32_t value) {}
    // Records "no permanent voice"; false when there was none.
    virtual bool ClearPermanentVoice(CEditTransaction& transaction) { return false; }
    // Records a new permanent voice (nothing when unchanged).
    virtual void ChangePermanentVoice(CEditTransaction& transaction, int voice) {}
    // A stem reverses its direction (when forced or unbeamed); false when nothing flipped.
    virtual bool FlipStemDirection(CEditTransaction& transaction, bool force) { return false; }
    // A stem gives the lower half of its heads to a new chord of its slice.
    virtual void SplitChord(CEditTransaction& transaction) {}
    // A stem's tip moves to TIP (staff positions x 256), its direction kept; false when nothing
    // changed. The second gives it the default length in its direction.
    virtual bool MoveStemTip(CEditTransaction& transaction, std::int32_t tip) { return false; }
    virtual bool ResetStemLength(CEditTransaction& transaction) { return false; }
};

// A note head of a stem.
class INoteChunk {
public:
    virtual ~INoteChunk() = default;

    virtual IDurationChunk* GetStemChunk() const = 0;
    // Staff step of the head, in the units of the chunk ends >> 8.
    virtual std::int32_t GetStep() const = 0;
    virtual std::uint8_t GetSideByte() const = 0;
    // 0 when the head shows no accidental, else its kind.
    virtual std::uint8_t GetAccidentalByte() const = 0;
    virtual std::int32_t GetAccidentalColumn() const = 0;
    virtual void SetAccidentalColumn(std::int32_t column) = 0;
    // The notes' equality test (a unison that may share one head).
    virtual bool IsEqualHead(const INoteChunk& other) const = 0;
    // Records the head's move to voice VOICE (0 to 3) of its slice: onto the chord there, onto a
    // new chord of its own chord's value there, or, alone in its chord, with the chord; a chord
    // left without heads goes. False when nothing was recorded.
    virtual bool MoveToVoice(CEditTransaction& transaction, int voice) { return false; }
};

// A vertical slice ("vert"): four voice slots holding duration chunks.
class IVerticalEventChunk {
public:
    virtual ~IVerticalEventChunk() = default;

    // The chunk in slot 0 to 3, or null.
    virtual IDurationChunk* GetSlotChunk(int slot) const = 0;
    virtual bool IsGraceSlice() const = 0;
    virtual std::int32_t GetStartTime() const = 0;
    virtual void SetStartTime(std::int32_t time) = 0;
    // The time that on-beat grace slices took from the slice's start.
    virtual std::int32_t GetGraceTimeTaken() const = 0;
    virtual void SetGraceTimeTaken(std::int32_t time) = 0;
    // Number of occupied slots (only stems when asked).
    virtual int CountVoices(bool stemsOnly) const = 0;
    // The nearest preceding ordinary (non-grace) slice of the same measure, or null.
    virtual IVerticalEventChunk* FindPrevOrdinarySlice() const = 0;
    // The next slice of the staff, searching on through the following measures, or null.
    virtual IVerticalEventChunk* FindNextSliceInStaff() const = 0;
    // The voice chunk after CHUNK in the slice (the first one for null), or null.
    virtual IDurationChunk* GetNextVoiceChunk(const IDurationChunk* chunk) const {
        int slot = 0;
        if (chunk) {
            while (slot < 4 && GetSlotChunk(slot) != chunk) ++slot;
            ++slot;
        }
        for (; slot < 4; ++slot)
            if (IDurationChunk* c = GetSlotChunk(slot)) return c;
        return nullptr;
    }
    // The average velocity of the slice's note heads (0 without heads), and the undoable change
    // of every head's velocity.
    virtual std::int32_t GetAverageVelocity() const { return 0; }
    virtual int CountNoteHeads() const { return 0; }
    virtual void SetVelocity(CEditTransaction& transaction, int velocity) {}
    // Number of lyric lines of the slice.
    virtual int GetLyricCount() const { return 0; }
    // Line edits: every selected voice chunk moves by STEPS and, by STAFFSHIFT, towards the staff
    // below (+1) or above (-1).
    virtual void ShiftSelectedVoices(CEditTransaction& transaction, std::int32_t steps, int staffShift) {}
    // Keeps the markers of the voices' spanning symbols in order around the slice's position.
    virtual void UpdateNeighbourSlices(CEditTransaction& transaction) {}
    // Re-evaluates the order of the slice's voices, recording a reorder when it changes.
    virtual void ReassignVoices(CEditTransaction& transaction) {}
    // Every chord of the slice repairs the ties of its heads; the last chord's answer.
    virtual bool RunStemNotePass(CEditTransaction& transaction) { return false; }
    // Deletes the selected voice chunks; a slice left without one deletes itself (-1), else the
    // first occupied slot.
    virtual int DeleteSelectedVoices(CEditTransaction& transaction) { return -1; }
    // True when selected parts of the slice carry TAG (0: any).
    virtual bool HasSelectedParts(std::uint32_t tag) const { return false; }
    // The hit rectangles of the slice's lyrics at X on a row of line distance UNIT.
    virtual void BuildLyricHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                    std::vector<std::int32_t>& list) {}
    // The drag handles of the lyrics of a row (RECTS: the row's lyric rectangles).
    virtual void AddLyricLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list,
                                const std::vector<std::int32_t>& rects) {}
    // Draws the connections between the lyrics of OWN and those of its neighbours on the row.
    virtual void DrawLyricLinks(CScoreDrawContext& context, HitRect* previous, HitRect& own, HitRect* next) {}

    // ---------------------------------------------------------------- recognition clean-up
    // Over the heads of the stem voices that have a recognised region: their widths and count.
    virtual void SumHeadImageWidths(std::int64_t& total, int& count) const {}
    // The left and right image edges of the voices that have a recognised region; false when
    // none has one.
    virtual bool GetRecognisedSpan(std::int32_t& left, std::int32_t& right) const { return false; }
    // The head of the stem voices whose recognised region's centre lies nearest (X, Y) (page
    // pixels) at a squared distance below BEST, which it then lowers; null when none does.
    virtual INoteChunk* FindNearestRecognisedHead(std::int32_t x, std::int32_t y, std::int64_t& best) const {
        return nullptr;
    }
    // The voices of this slice fit beside OTHER's (at most four together, no beam shared).
    virtual bool CanMergeInto(const IVerticalEventChunk& other) const { return false; }
    // The voices and the lyrics (on lines OTHER leaves empty) go to OTHER.
    virtual void MergeInto(CEditTransaction& transaction, IVerticalEventChunk& other) {}

    // ---- stems, voices and articulations of the selection
    // The columns of the voices and of their accidentals.
    virtual void RecomputeStemExtents() {}
    // The first two selected voices exchange their voice numbers.
    virtual void SwapSelectedVoices(CEditTransaction& transaction) {}
    // Every selected voice goes into a new slice of its own.
    virtual void SplitSelectedVoices(CEditTransaction& transaction) {}
    // Per selected stem: stem parameter 5 toggled; the articulation KIND set above or below;
    // the articulations reset to the defaults.
    virtual void ToggleSelectedStemsFlag(CEditTransaction& transaction) {}
    virtual void ChangeSelectedStemsArticulation(CEditTransaction& transaction, int kind, bool above) {}
    virtual void ResetSelectedStems(CEditTransaction& transaction) {}
    // The slice's arpeggio takes the playback STYLE (recorded).
    virtual void SetArpeggioStyle(CEditTransaction& transaction, int style) {}
};

// What a measure's clef-and-key pass asks of its slices ("vert" and "vis~").
class ISliceBase {
public:
    virtual ~ISliceBase() = default;
    // The clef in force at the slice (null: the measure's start clef).
    virtual void SetClef(CMeasureChunk* clef) = 0;
    // Applies the slice's accidentals to the staff's running STATE and lets its notes take their
    // pitches from it.
    virtual void ApplyAccidentalState(AccidentalState& state) = 0;
    // The staff a visiting slice stands for (0x200000 above, 0x10000 below); 0 for a slice.
    virtual std::int32_t GetVisitingDirection() const { return 0; }
    // The slice whose voices stand here: the slice itself, or a visiting slice's host.
    virtual IVerticalEventChunk* GetVoiceSlice() { return nullptr; }
    // Draws on the context's current staff row what the slice's voices have in the staff
    // STAFFOFFSET from their own (-1 above, 0 own, 1 below): their ledger lines.
    virtual void DrawInStaff(CScoreDrawContext& context, int staffOffset) {}
    // Whether the slice whose voices are drawn (a visiting slice's host) is hidden.
    virtual bool IsDrawnSliceHidden() { return false; }
};

// A clef: it keeps the measures whose start clef (list 0) or end clef (list 1) it is.
class IClefChunk {
public:
    static constexpr int kPercussionClef = 10;

    virtual ~IClefChunk() = default;
    // Clef kind 1 to 10 (10: percussion clef).
    virtual int GetClefKind() const = 0;
    virtual void AddMeasure(CMeasure* measure, int list) = 0;
    virtual void RemoveMeasure(CMeasure* measure, int list) = 0;
    // Records the change of kind, and stores a kind directly.
    virtual void ChangeKind(CEditTransaction& transaction, int kind) {}
    virtual void SetKind(int kind) {}
    // The clef's rectangle for a part of a staff row (kSymbolPartLineStart: the clef in force at
    // the row's start, at X), appended to LIST.
    virtual void BuildPartHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                   std::vector<std::int32_t>& list, std::uint32_t part) {}
};

// A key signature shared by the run of measures it governs; the first of them owns it.
class IKeySignatureChunk {
public:
    virtual ~IKeySignatureChunk() = default;
    // Governs the measure (the measure's key becomes this one).
    virtual void AddMeasure(CMeasure* measure) = 0;
    // Stops governing the measure; with DISCARD, a key left without measures goes to REMOVED
    // (when given) and is destroyed.
    virtual void RemoveMeasure(CMeasure* measure, bool discard, std::vector<CScoreObject*>* removed) = 0;
    // Appends the measure to the list as loaded (no sorting).
    virtual void AppendLoadedMeasure(CMeasure* measure) = 0;
    // True when MEASURE is the first measure of the list (the owner).
    virtual bool IsFirstMeasure(const CMeasure* measure) const = 0;
    // Room for the signature at UNIT (the staff-line distance), with the naturals that cancel
    // the previous key when asked.
    virtual std::int32_t GetWidth(std::int32_t unit, bool withNaturals) const { return 0; }
    // Number and kind (accidental code) of the accidentals.
    virtual int GetKeyCount() const { return 0; }
    virtual int GetKeyKind() const { return 0; }
    // A change to this key is also shown at the end of the preceding staff row.
    virtual bool ShowsCourtesy() const { return false; }
    // Records the change of count, kind and courtesy flag.
    virtual void Change(CEditTransaction& transaction, int count, int kind, bool showCourtesy) {}
    // Pastes the key into TARGET (its own key there takes the values, else a new one does).
    virtual CChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map) {
        return nullptr;
    }
    // Fills STATE with the key's alterations in every octave.
    virtual void FillAlterations(AccidentalState& state) const {}
    // The links to the previous and the next explicit key signature of the staff.
    virtual void SetPreviousKey(IKeySignatureChunk* key) = 0;
    virtual void SetNextKey(IKeySignatureChunk* key) = 0;
    // The signature's rectangle at X (at a row's start without cancelling naturals), drawn with
    // the clef kind CLEFKIND, appended to LIST.
    virtual void BuildPartHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                   std::vector<std::int32_t>& list, std::uint32_t part, int clefKind) {}
};

// Parts of a clef's or signature's hit rectangle that a staff row asks for.
inline constexpr std::uint32_t kSymbolPartLineStart = 0x1;  // in force at the start of the row

// A barline between two bars.
class IBarlineChunk {
public:
    virtual ~IBarlineChunk() = default;
    // 1 single, 2 double, 3 final, 4 start repeat, 5 end repeat, 6 double repeat, 7 and 8 a
    // double or final barline at a line end and a start repeat on the next line.
    virtual int GetKind() const = 0;
    // 1: a page starts at this barline; 2: the bar after it stays on the line.
    virtual int GetLayoutMark() const = 0;
    virtual bool IsInvisible() const = 0;
    // The hit rectangles of the jump marks attached to the barline, at X on a row of line
    // distance UNIT, appended to LIST; ATLINESTART and ATLINEEND tell where the barline stands.
    virtual void AddJumpHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                 std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd) {}
};

// A metronome mark.
class ITempoMarkChunk {
public:
    virtual ~ITempoMarkChunk() = default;
    // A mark that is not shown is neither drawn nor hit, but still sets the tempo.
    virtual bool IsShown() const = 0;
};

// A time signature: shared by the run of bars it governs; the first of them owns it.
class ITimeSignatureChunk {
public:
    virtual ~ITimeSignatureChunk() = default;
    // The bar length in score units: numerator x 0x2A000 / denominator (0x2A000 for 0).
    virtual std::int32_t GetMeasureLength() const = 0;
    // Numerator and denominator as stored (denominator 0: a symbol form such as common time).
    virtual int GetNumerator() const = 0;
    virtual int GetDenominator() const = 0;
    // A change to this signature is also shown at the end of the preceding staff row.
    virtual bool ShowsCourtesy() const { return false; }
    // Starts governing BAR (the bar's pointer is set through CSystem::SetTimeSignatureChunk).
    virtual void AddMeasure(CSystem* bar, bool flag) = 0;
    // Stops governing BAR; with DISCARD a time signature left without bars goes to REMOVED
    // (when given) and is destroyed.
    virtual void RemoveMeasure(CSystem* bar, bool discard, std::vector<CScoreObject*>* removed) = 0;
    // The undoable change of the values and the courtesy display.
    virtual void Change(CEditTransaction& transaction, int numerator, int denominator, bool showCourtesy) {}
    // The first bar it governs, which owns it; null when none.
    virtual CSystem* GetFirstBar() const = 0;
    // Pasting: the time signature beginning in BAR (a new one when none begins there) takes this
    // one's values; answers it.
    virtual CChunk* PasteInto(CSystem& bar, CEditTransaction& transaction, CPasteAssociationsMap& map) {
        return nullptr;
    }
    // The signature's rectangle at X, appended to LIST.
    virtual void BuildPartHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                   std::vector<std::int32_t>& list, std::uint32_t part) {}
};

// Makes the symbols a new part starts with and the controllers a staff's voices are panned with:
// installed by the symbol classes and the MIDI chunks of the score. Each records its operations
// in the open group of TRANSACTION, with ID for the new object.
class INewSymbolFactory {
public:
    virtual ~INewSymbolFactory() = default;
    // A time signature that begins in BAR.
    virtual void InsertTimeSignature(CEditTransaction& transaction, CSystem* bar, std::uint32_t id,
                                     int numerator, int denominator) = 0;
    // A clef of KIND at position 0 of MEASURE.
    virtual void InsertClef(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id, int kind) = 0;
    // A key signature of COUNT accidentals of KIND (128 sharps, 32 flats) in MEASURE.
    virtual void InsertKeySignature(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                    int count, int kind) = 0;
    // A bare clef (the default kind) at POSITION of MEASURE, and a bare key signature (no
    // accidentals) governing MEASURE from there on; each answers the new chunk, null when none.
    virtual CMeasureChunk* NewClef(CEditTransaction& transaction, CMeasure* measure, std::int32_t position,
                                   std::uint32_t id) {
        return nullptr;
    }
    virtual CChunk* NewKeySignature(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id) {
        return nullptr;
    }
    // A controller event for VOICE at time 0 of MEASURE.
    virtual void InsertControlChange(CEditTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                     int voice, int controller, int value) = 0;
    // A slice at POSITION of MEASURE, given the start time TIME; null when none can be made.
    virtual CMeasureChunk* InsertSlice(CEditTransaction& transaction, CMeasure* measure,
                                       std::int32_t position, std::int32_t time) {
        return nullptr;
    }
    // A rest of value code TYPE with DOTS in VOICE of SLICE; null when none can be made.
    virtual CScoreObject* InsertRest(CEditTransaction& transaction, CMeasureChunk* slice, int voice, int type,
                                     int dots) {
        return nullptr;
    }
    // A note head of PITCH on the chord of value code TYPE with DOTS in VOICE of SLICE (the chord
    // made when the voice is free); null when the voice holds something else.
    virtual CScoreObject* InsertNote(CEditTransaction& transaction, CMeasureChunk* slice, int voice, int type,
                                     int dots, int pitch) {
        return nullptr;
    }
    // A hidden metronome mark of QUARTERBPM quarters a minute at POSITION of MEASURE; null when
    // none can be made.
    virtual CMeasureChunk* InsertHiddenTempoMark(CEditTransaction& transaction, CMeasure* measure,
                                                 std::int32_t position, std::uint32_t id,
                                                 std::int32_t quarterBpm) {
        return nullptr;
    }
};

// The application service of the factory (none: new parts start without these symbols).
struct NewSymbolFactoryService {
    using Value = INewSymbolFactory*;
};

// ---------------------------------------------------------------- beams
// What the measure's and the staff's beaming passes ask of the beams: installed by the symbol
// classes. Each records its operations in TRANSACTION.
class IBeamEditor {
public:
    virtual ~IBeamEditor() = default;
    // A new empty beam in STAFF; null when none can be made.
    virtual ILongChunkData* CreateBeam(CEditTransaction& transaction, CStaff* staff) = 0;
    // STEM joins BEAM; STEM leaves BEAM.
    virtual void AddStem(CEditTransaction& transaction, ILongChunkData* beam, IDurationChunk* stem) = 0;
    virtual void RemoveStem(CEditTransaction& transaction, ILongChunkData* beam, IDurationChunk* stem) = 0;
    // The beam takes its heights from its first and last stems.
    virtual void AutoPosition(CEditTransaction& transaction, ILongChunkData* beam) = 0;
    // The beam's stems in bar order (none for a symbol that is no beam).
    virtual std::vector<IDurationChunk*> GetStems(const ILongChunkData* beam) const = 0;
    // A protected beam is kept even with a single stem.
    virtual bool IsProtected(const ILongChunkData* beam) const = 0;
    // The beam a drawn piece ("bea~") belongs to; null for any other chunk.
    virtual ILongChunkData* GetPieceBeam(const CMeasureChunk* piece) const = 0;
};

// The application service of the beams (none: the beaming passes change nothing).
struct BeamEditorService {
    using Value = IBeamEditor*;
};

// ---------------------------------------------------------------- tempo, dynamics and texts
// What the measure's tempo, dynamics, text and lyric passes ask of the marks and slices.

// A tempo word ("temp") or a dynamics mark ("dyns"): its kind and the value it keeps beside it
// (the word's tempo, the dynamic's volume).
class IKindValueMark {
public:
    virtual ~IKindValueMark() = default;
    virtual int GetMarkKind() const = 0;
    virtual std::int32_t GetMarkValue() const = 0;
    // Records the change of the value.
    virtual void ChangeMarkValue(CEditTransaction& transaction, std::int32_t value) = 0;
};

// A free text ("text") in one of the score's text styles.
class ITextMark {
public:
    virtual ~ITextMark() = default;
    virtual std::int32_t GetStyleIndex() const = 0;
    // Records the change to STYLE (nothing when the text has it already).
    virtual void ChangeStyle(CEditTransaction& transaction, std::int32_t style) = 0;
    // Measures the block at 100 % with DC.
    virtual void MeasureBlock(CDC* dc) = 0;
};

// The lyric lines of a slice.
class ISliceLyrics {
public:
    virtual ~ISliceLyrics() = default;
    // Line LINE holds a syllable.
    virtual bool HasLyricOn(int line) const = 0;
    // Removes line LINE; the lines below move up one.
    virtual void RemoveLyricLine(int line) = 0;
    // Measures every syllable with DC.
    virtual void MeasureLyrics(CDC* dc) = 0;
    // Records TEXT with SEPARATOR as the syllable of line LINE.
    virtual void ChangeLyricText(CEditTransaction& transaction, int line, const std::string& text,
                                 char separator) = 0;
};

}  // namespace ly
