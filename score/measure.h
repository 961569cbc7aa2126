#pragma once
// The measure: the content of one staff in one bar. It owns the chunks placed in that cell, in
// position order, and converts between musical time and position in the bar.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "records/recordstream.h"
#include "score/chunk.h"
#include "score/grid_seams.h"
#include "score/selection_seams.h"
#include "score/symbol_seams.h"

class CDC;
namespace ly {
class IMidiPerformanceGroup;
}

using ChunkList = std::vector<CMeasureChunk*>;

// Destroys every chunk of an owning list and empties it.
void DeleteChunkList(ChunkList& list);
// Order of the chunk list: by position only.
bool ChunkPositionLess(const CMeasureChunk* a, const CMeasureChunk* b);
// Stable sort of a chunk list by position (an insertion sort: equal positions keep their order).
void SortChunksByPosition(ChunkList& list);
// The chunks of TAG in LIST that are a T, in list order.
template <class T>
std::vector<T*> ChunksOfTag(const ChunkList& list, TypeTag tag) {
    std::vector<T*> found;
    for (CMeasureChunk* chunk : list)
        if (chunk->GetTypeTag() == tag)
            if (auto* t = dynamic_cast<T*>(chunk)) found.push_back(t);
    return found;
}

class CMeasure : public CScoreObject {
public:
    static constexpr std::int32_t kDefaultTopDistance = 2286;
    static constexpr std::int32_t kDefaultBottomDistance = 2286;
    static constexpr std::int32_t kDefaultLineDistance = 609;
    static constexpr std::int32_t kDefaultPlacementFlags = 0x87FF900;
    static constexpr std::int32_t kWholeNote = 0x2A000;
    static constexpr std::uint16_t kFirstVersionWithFlags = 518;

    // Reference rows while loading.
    enum : std::size_t { kRowBar = 0, kRowStaff = 1, kRowChunks = 2, kRowKey = 3, kRowCount = 4 };

    explicit CMeasure(std::uint32_t id);
    ~CMeasure() override;

    // ---------------------------------------------------------------- score object
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    bool DiscardIfEmpty(ObjectList* removed) override { return false; }
    void AfterLoad() override;
    void CollectObjects(ObjectList& list) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowChunks; }
    // A bar or staff of the grid that the measure names (when there) lists the measure.
    bool CheckLinks(const IdMap& map) const override;
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;
    ly::IPathObject* GetPathOwner(int level) override;

    bool IsWholeSelected() const { return wholeSelected_; }
    void SetWholeSelected() { wholeSelected_ = true; }
    void ClearWholeSelected() { wholeSelected_ = false; }
    bool IsHighlighted() const { return highlighted_; }
    void SetHighlighted() { highlighted_ = true; }
    void ClearHighlighted() { highlighted_ = false; }

    // True for the tags a measure takes into its chunk list when it links after loading.
    static bool IsLinkedChunkTag(TypeTag tag);

    // ---------------------------------------------------------------- place in the grid
    void AttachToSystem(ly::IMeasureBar* bar, ly::IMeasureStaff* staff);
    void SetBarAndShown(ly::IMeasureBar* bar, bool shown) {
        bar_ = bar;
        shown_ = shown;
    }
    // Sets the owning staff only (the staff keeps its own list).
    void SetStaff(ly::IMeasureStaff* staff) { staff_ = staff; }
    void Detach(ObjectList* removed);
    void DetachAndDestroy(ObjectList* removed);
    void CollectForRemoval(ObjectList& list);
    ly::IMeasureBar* GetBar() const { return bar_; }
    ly::IMeasureStaff* GetStaff() const { return staff_; }

    // ---------------------------------------------------------------- chunks
    void InsertChunk(CMeasureChunk* chunk);
    bool RemoveChunk(CMeasureChunk* chunk, bool destroy, ObjectList* removed);
    void SortChunks() { SortChunksByPosition(chunks_); }
    // Moves CHUNK to place INDEX among the saved chunks (see PlaceOf) when every chunk on the way
    // stands at its position (the list stays in position order); true when it moved.
    bool PlaceChunkAt(CMeasureChunk* chunk, int index);
    // The chunk's index in the list, -1 when it is not there.
    int IndexOf(const CMeasureChunk* chunk) const;
    // The chunk's place among the chunks the file keeps: the pieces of spanning symbols, rebuilt
    // at will, are not counted. -1 for a piece or a chunk not in the list.
    int PlaceOf(const CMeasureChunk* chunk) const;
    const ChunkList& GetChunks() const { return chunks_; }

    void SetStartClef(CMeasureChunk* clef);
    // Start clef := CARRIED, unless a clef stands at position 0; end clef := the last clef chunk,
    // else CARRIED. Returns the end clef.
    CMeasureChunk* RelinkClefs(CMeasureChunk* carried);
    // Deletes the clefs at position 0 that repeat the kind of the clef in force (from the
    // previous measure's end clef); the end clef becomes the clef in force.
    void RemoveRedundantClefs(CEditTransaction& transaction);
    void SetEndClef(CMeasureChunk* clef);
    // Gives every slice the clef in force and the staff's accidental state (the key's alterations,
    // then the accidentals met so far in the measure), and marks the MIDI measure changed.
    void ApplyClefAndKey();
    void SetKeySignatureChunk(CChunk* key);
    CMeasureChunk* GetStartClef() const { return startClef_; }
    CMeasureChunk* GetEndClef() const { return endClef_; }
    CChunk* GetKeySignatureChunk() const { return key_; }
    // The key signature in force, as one; null without one.
    ly::IKeySignatureChunk* GetKeySignature() const { return ly::AsKeySignatureOf(key_); }
    bool OwnsKeySignature() const;

    // ---------------------------------------------------------------- navigation
    int GetIndexInStaff() const;
    CMeasure* GetNextInStaff() const;
    CMeasure* GetPrevInStaff() const;
    CMeasure* GetMeasureBelow(bool onlyShown) const {
        return bar_ ? bar_->GetMeasureBelow(this, onlyShown) : nullptr;
    }
    CMeasure* GetMeasureAbove(bool onlyShown) const {
        return bar_ ? bar_->GetMeasureAbove(this, onlyShown) : nullptr;
    }
    bool IsOnOssiaStaff() const { return staff_ && staff_->GetOssiaKind() != 0; }
    int CountOssiaAbove() const { return staff_ ? staff_->CountOssiaAbove() : 0; }
    int CountOssiaBelow() const { return staff_ ? staff_->CountOssiaBelow() : 0; }
    // The bar's start barline (START) or end barline, and its time signature; null when none.
    CChunk* GetBarline(bool start) const { return bar_ ? bar_->GetBarline(start) : nullptr; }
    CChunk* GetBarTimeSignature() const { return bar_ ? bar_->GetTimeSignatureChunk() : nullptr; }
    // The MIDI peer, or null.
    CMidiSyncObject* GetMidiMeasure() const { return GetPeer(); }
    // Length of the bar from its time signature; a whole note without bar or time signature.
    std::int32_t GetBarLength() const;

    // ---------------------------------------------------------------- lookups (tag 0: any)
    CScoreObject* FindChunkById(std::uint32_t id) const;
    CMeasureChunk* FindFirstChunk(TypeTag tag) const;
    CMeasureChunk* FindLastChunk(TypeTag tag) const;
    CMeasureChunk* FindNextChunk(const CMeasureChunk* after, TypeTag tag) const;
    CMeasureChunk* FindPrevChunk(const CMeasureChunk* before, TypeTag tag) const;
    CMeasureChunk* FindFirstSelected(TypeTag tag) const;
    CMeasureChunk* FindFirstNonClef(TypeTag tag) const;
    CMeasureChunk* FindNextVertical(const CMeasureChunk* after) const;
    CMeasureChunk* FindPrevVertical(const CMeasureChunk* before) const;
    ly::IDurationChunk* FindNextInVoice(const ly::IDurationChunk* chunk, int voice) const;
    ly::IDurationChunk* FindPrevInVoice(const ly::IDurationChunk* chunk, int voice) const;
    void FindVoiceNeighbours(const ly::IDurationChunk* stem, int voice, ly::IDurationChunk*& previous,
                             ly::IDurationChunk*& next) const;
    void CollectVerticals(ChunkList& list) const;
    // Whether one of the measure's slices holds CHUNK.
    bool HoldsInSlices(const ly::IDurationChunk* chunk) const { return IndexOfSliceHolding(chunk) >= 0; }
    // The next voice chunk of the measure's slices in slice order (null: the first one).
    ly::IDurationChunk* FindNextInSlices(const ly::IDurationChunk* chunk) const;
    // Keeps the largest number of lyric lines among the slices, and returns it.
    std::int32_t CountLyricVerses();
    bool HasSelection(TypeTag tag) const;
    CMeasureChunk* FindSliceAtTime(std::int32_t time, bool backwards) const;
    CMeasureChunk* FindSliceAtFraction(double fraction, bool backwards) const;
    CMeasureChunk* FindNearestVertical(std::int32_t position, int direction) const;
    // The recognised note head nearest (X, Y) (page pixels) in this measure and, while a nearer
    // one may still come, in the following measures of the staff; null when there is none.
    ly::INoteChunk* FindNearestInNextBar(std::int32_t x, std::int32_t y) const;
    ly::IDurationChunk* GetWholeBarRest() const;
    CMeasureChunk* FindStartClef() const;
    CMeasureChunk* GetClefAt(std::int32_t position) const;
    bool HasChunkOfTag(TypeTag tag) const;
    bool HasVoice(int voice) const;
    void GetUsedVoices(std::array<bool, 4>& used) const;
    int CountUsedVoices() const;
    bool IsEmpty() const;
    int CountSelectedVerticals() const;
    void CountTags(std::map<TypeTag, int>& counts) const;

    // ---------------------------------------------------------------- time and position
    std::int32_t TimeToPosition(std::int32_t time) const;
    std::int32_t InterpolatePosition(std::int32_t time) const;
    std::int32_t TimeToFraction(std::int32_t time) const;
    std::int32_t FractionToTime(std::int32_t position) const;

    // ---------------------------------------------------------------- timing
    // Document preference "Grace notes": 0 on the beat, 1 before the beat.
    static constexpr std::int32_t kGraceNotesSetting = 8320;
    // Start times of the slices and the measure's length from the durations, then (unless
    // WITHOUTGRACE) the grace slices; with CHECK the rhythm check's answer, else false.
    bool RecomputeTimes(bool withoutGrace = false, bool check = true);
    // Times every grace slice (both passes, in the order the preference chooses).
    void TimeGraceSlices();
    void TimeGraceOnBeat();
    void TimeGraceBeforeBeat();
    // Recomputes and returns the rhythm-error flag.
    bool CheckLength();

    // ---------------------------------------------------------------- geometry
    std::int32_t GetBarWidth() const;
    std::int32_t GetContentLeft() const;
    std::int32_t GetContentWidth() const;
    // The position in the bar (0 to 0x8000) of OFFSET, an x from the bar's left edge.
    std::int32_t PositionFromX(std::int32_t offset) const;
    std::int32_t GetBarNominalWidth() const;
    // The position in the bar of X, a length from the bar's start: 0 at the content's left edge,
    // 32768 at the bar's nominal end, truncated toward zero (outside that range as it comes); 0
    // when the bar leaves no room right of its content's left edge.
    std::int32_t XToFraction(std::int32_t x) const;
    std::int32_t GetMinSliceGapPos() const;
    std::int32_t GetMinSpacePos() const;

    // ---------------------------------------------------------------- values
    // Parameters 0 top distance, 1 bottom distance, 2 line distance, 3 placement flags.
    std::int32_t GetParamValue(int index) const;
    std::int32_t GetParam(int index) const { return GetParamValue(index); }
    // Stores a parameter directly (other indexes are ignored).
    void SetParamValue(int index, std::int32_t value);
    // Undoable parameter changes.
    void SetParam(CEditTransaction& transaction, int index, std::int32_t value);
    void SetSpacing(CEditTransaction& transaction, std::int32_t top, std::int32_t bottom, std::int32_t line);
    // Shows or hides the measure, in an undo step of its own.
    void SetVisible(CEditTransaction& transaction, bool visible);
    // Deletes every chunk, turns the repeat-last sign off and, with HIDE, hides the measure.
    void Clear(CEditTransaction& transaction, bool hide);
    // Moves the metronome marks, tempo words and texts into TARGET (keeping their positions).
    void MoveTextsTo(CEditTransaction& transaction, CMeasure* target);
    std::int32_t GetUnitSpace() const { return unitSpace_; }
    void SetUnitSpace(std::int32_t value) { unitSpace_ = value; }
    bool IsShown() const { return shown_; }
    void SetShown(bool shown) { shown_ = shown; }
    bool IsShownInLine() const { return shownInLine_; }
    void SetShownInLine(bool shown) { shownInLine_ = shown; }
    bool IsRepeatLast() const { return repeatLast_; }
    // Stores the repeat-last sign and hands it to the MIDI peer (the operation's apply step).
    void SetRepeatLast(bool on);
    const ImageRegion& GetImageRegion() const { return region_; }
    void SetImageRegion(const ImageRegion& region) { region_ = region; }
    void SetImageRegion(CEditTransaction& transaction, const ImageRegion& region);
    std::int32_t GetLyricVerseCount() const { return lyricVerses_; }
    std::int32_t GetDrawX() const { return drawX_; }
    std::int32_t GetLength() const { return length_; }
    void SetLength(std::int32_t length) { length_ = length; }
    bool HasRhythmError() const { return rhythmError_; }
    void SetRhythmError(bool error) { rhythmError_ = error; }

    // ---------------------------------------------------------------- edits (measure_edits.cpp)
    // Undo titles.
    static constexpr std::int32_t kShowHideName = 44000;
    static constexpr std::int32_t kEmptyRepeatName = 44086;
    // Clef kind that range edits assume where no clef is in force.
    static constexpr int kDefaultClefKind = 1;

    // Parameters (scaled between normal and ossia staves) and, when asked, the shown state and
    // the repeat sign go to TARGET.
    void CopyParamsTo(CMeasure* target, CEditTransaction& transaction, bool withShown);
    // The top, bottom and line distances as TARGET takes them: a quarter (lines three quarters)
    // on an ossia staff from a normal one, four times (four thirds) the other way.
    std::array<std::int32_t, 3> GetSpacingFor(const CMeasure& target) const;
    void MakeRepeatLast(CEditTransaction& transaction, bool on);
    // An empty, shown measure with the repeat-last sign, in an undo step of its own.
    void MakeEmptyRepeat(CEditTransaction& transaction);
    // The bar stops standing for a multi-measure rest.
    void RemoveMultiRest(CEditTransaction& transaction);
    // Gives the measure a key signature of COUNT accidentals of KIND (when the key in force
    // differs); with CARRYON the next measure keeps the key it had. Answers the key in force.
    CChunk* SetKeySignature(CEditTransaction& transaction, int count, int kind, bool carryOn);
    std::int32_t GetKeySignatureWidth(std::int32_t unit, bool shownAnyway) const;
    // Before this measure goes away: its own key signature and clef at position 0 move to TARGET
    // unless TARGET has its own; into the next measure the clef at 0 moves only when no later
    // clef of this measure follows it.
    void CarryKeyAndClefTo(CEditTransaction& transaction, CMeasure* target);
    // Without operations: a clef of the kind of CLEFTOCOPY with ID at position 0, which becomes
    // the start clef; answers it (null without the clef class).
    CMeasureChunk* AddCarriedClef(CMeasureChunk* clefToCopy, std::uint32_t id);
    // Marks the voice chunks of the listed voices in the slices (unmarking the others when asked)
    // and, unless SLICESONLY, every other chunk; the key signature is marked. Unless SLICESONLY,
    // the markers of the octave lines, crescendos, hairpins, slurs and tuplets of a listed voice
    // mark themselves and their symbol instead.
    void MarkVoices(const int* voices, int count, bool unmarkOthers, bool slicesOnly);
    // The measure's clef at position 0 takes KIND (a new clef there when it has none of its own);
    // answers the start clef.
    CMeasureChunk* SetStartClefKind(CEditTransaction& transaction, int kind);
    // Clef KIND from FROM (-1: the start) to TO (-1 or 0x8000: the end); the clef in force at TO
    // stays what it was. Answers the new clef, null when none was needed.
    CMeasureChunk* SetClefInRange(CEditTransaction& transaction, int kind, std::int32_t from,
                                  std::int32_t to);
    // Re-evaluates the voices of the slices (and, unless told otherwise, those of the following
    // measures and the grace slices of the measures before them), then the times. With
    // KEEPOWNVOICES the measure's own slices, and the grace slices before them that lead into
    // them, keep their voices.
    void RefreshVerticals(CEditTransaction& transaction, bool graceOnly, bool noNeighbours,
                          bool keepOwnVoices = false);
    void RefreshOwnVerticals(CEditTransaction& transaction) { RefreshVerticals(transaction, false, true); }
    // Removes the measure from the score; its key signature and its clef change go on in the next
    // measure.
    void Delete(CEditTransaction& transaction);
    // Detaches and destroys every chunk without operations.
    void DetachAllChunks(ObjectList* removed, bool hide);
    // Every chunk goes over to OTHER, without operations; this measure is left empty.
    void MoveAllChunksTo(CMeasure& other);
    void DeleteSelection(CEditTransaction& transaction);
    // Deletes the chunks of TAG (0: any) at positions FROM..TO, both included; long-symbol ends
    // and pieces only WITHLONGENDS.
    void DeleteChunksInRange(CEditTransaction& transaction, TypeTag tag, std::int32_t from, std::int32_t to,
                             bool withLongEnds);
    void DeleteChunksOfTag(CEditTransaction& transaction, TypeTag tag, bool withLongEnds) {
        DeleteChunksInRange(transaction, tag, 0, CMeasureChunk::kBarEnd, withLongEnds);
    }
    // Keeps END (a long-symbol marker of this measure) next to the music: a start marker goes
    // just before the first slice, a finish marker just after the last one; without slices it
    // goes to the next (previous) measure beside its first (last) ordinary chunk. A symbol that
    // would be left without music between its markers is deleted; its data object and both
    // markers go to REMOVED first (addresses only: they may be freed by then).
    void ReanchorLongEnd(CEditTransaction& transaction, CMeasureChunk* end, ObjectList* removed);
    // Every long-symbol marker before the first slice (after the last slice, walking back) that
    // EXCLUDED does not hold is kept next to the music; deleted objects are added to EXCLUDED.
    void ReanchorLongEndsForward(CEditTransaction& transaction, ObjectList* excluded);
    void ReanchorLongEndsBackward(CEditTransaction& transaction, ObjectList* excluded);
    // The chunks right of X (length units from the bar's left edge) go to NEWMEASURE; both halves
    // are stretched over the whole width.
    void SplitAt(std::int32_t x, CMeasure* newMeasure, CEditTransaction& transaction);
    // Positions 0..0x8000 are mapped onto FROM..TO.
    void ScalePositions(std::int32_t from, std::int32_t to, CEditTransaction& transaction);
    // OTHER (the same staff's measure of the following bar) is merged into this measure.
    void MergeWith(CMeasure* other, CEditTransaction& transaction, bool keepPositions);
    // Each slice moves to the position its start time has in OTHER.
    void MapSliceTimes(CEditTransaction& transaction, const CMeasure* other);
    // Pastes the measure into TARGET with its start at OFFSET (0..0x8000 per bar).
    void CopyInto(CMeasure* target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                  PasteOptions* options, std::int32_t offset);

    // ---------------------------------------------------------------- notes, rests and velocities (measure_restructuring.cpp)
    // A rest (a note head of PITCH) of the duration MASK in VOICE at FRACTION of the bar, in the
    // slice starting there (made when missing); null when the voice is taken there.
    CScoreObject* InsertRestAtTime(CEditTransaction& transaction, double fraction, int mask, int voice);
    CScoreObject* InsertNoteAtTime(CEditTransaction& transaction, int pitch, double fraction, int mask,
                                   int voice);
    // The slice starting at FRACTION of the bar (searched from the last one when BACKWARDS), else a
    // new one there.
    CMeasureChunk* FindOrInsertSliceAt(CEditTransaction& transaction, double fraction, bool backwards);
    // A whole rest in voice 0 at the middle of the bar.
    CScoreObject* InsertMidBarRest(CEditTransaction& transaction);
    // Moves the slices' average velocities towards their middle by FACTOR (0 < FACTOR < 1);
    // true when a velocity changed. Slices without a chord (rests only) have no velocity and are
    // left out, also in the velocity passes below.
    bool CompressVelocities(CEditTransaction& transaction, double factor);
    // Every slice with a chord whose average velocity is not 85 gets 85; true when one changed.
    bool SetDefaultVelocity(CEditTransaction& transaction);
    void DeleteAllVerticals(CEditTransaction& transaction);
    // Every slice deletes its chunk of VOICE and goes when none is left.
    void DeleteVoice(CEditTransaction& transaction, int voice);
    // Every chunk whose tag is not in KEPT goes; the repeat sign too.
    void DeleteChunksExcept(CEditTransaction& transaction, const std::vector<TypeTag>& kept);
    // Every chunk with its dependents and the key signature shown; the highlight cleared.
    void ShowAll();
    // Every chord of every slice repairs the ties of its heads.
    void RelinkTies(CEditTransaction& transaction);
    // Every chunk and the key signature deselected; the whole-selected flag cleared.
    void DeselectAll();
    // Value code and dots of a duration mask (bit 11 - code, the dots in the bits below it).
    static void DecodeDurationMask(int mask, int& type, int& dots);

    // ---------------------------------------------------------------- line edits (line_edit_services.cpp)
    // Every selected chord or rest of the measure's slices moves by STEPS and, by STAFFDIRECTION,
    // towards the staff below (+1) or above (-1).
    void ShiftVerticals(CEditTransaction& transaction, std::int32_t steps, int staffDirection);

    // ---------------------------------------------------------------- recognition clean-up and selection (recognition_cleanup.cpp)
    // Document setting: how close recognised slices must be to be merged (0 to 4).
    static constexpr std::int32_t kSliceMergeSetting = 525;
    // The bar's time signature, the slices, every other chunk, then the measure as a whole.
    void AddToSelection(ly::IScoreSelection& selection);
    // The average recognised width of the note heads of the normal slices; the line distance
    // when none has one.
    std::int32_t GetAverageNoteWidth() const;
    // A normal slice starting (in the image) at most GAP after the previous slice ends, whose
    // voices fit with that slice's, is merged into it; slices left empty go.
    void MergeCloseSlices(std::int32_t gap, CEditTransaction& transaction);
    // After recognition: close slices merged, empty lyric lines closed up, then the times.
    void TidySlices(CEditTransaction& transaction);

    // ---------------------------------------------------------------- tempo, dynamics, texts and lyrics (tempo_passes.cpp, text_passes.cpp)
    // Metronome marks' tempos in quarters per minute, held to 30..200.
    static constexpr std::int32_t kMinTempo = 30;
    static constexpr std::int32_t kMaxTempo = 200;
    // Moves the quarter tempos of the metronome marks towards their middle by FACTOR
    // (0 < FACTOR < 1); true when a tempo changed.
    bool CompressTempos(CEditTransaction& transaction, double factor);
    // Every dynamics mark of KIND takes VOLUME; every tempo word of KIND takes the tempo VALUE.
    void SetDynamicsVolume(CEditTransaction& transaction, std::int32_t volume, int kind);
    void SetTempoWordValue(CEditTransaction& transaction, std::int32_t value, int kind);
    // Deletes the metronome marks without their flag; true when one went.
    bool DeleteUnsetTempoMarks(CEditTransaction& transaction);
    // Texts in STYLE fall back to style 0 (the style goes away).
    void ResetTextStyle(CEditTransaction& transaction, std::int32_t style);
    // Every selected text of another style takes STYLE.
    void SetSelectedTextStyle(CEditTransaction& transaction, std::int32_t style);
    // A text in style i takes style MAP[i] (a negative entry, or none, keeps its style).
    void RemapTextStyles(CEditTransaction& transaction, const std::vector<int>& map);
    // Counts the lyric lines, then measures the texts and the slices' lyrics with DC.
    void MeasureTexts(CDC* dc);
    // Lyric lines empty in every slice go; the lines below move up.
    void CompactLyricLines();

    // ---------------------------------------------------------------- stems, voices and articulations (stem_passes.cpp)
    // Every selected voice of the slices moves by STEPS (and STAFFSHIFT staves).
    void ShiftSelectedPitches(CEditTransaction& transaction, std::int32_t steps, int staffShift) {
        ShiftVerticals(transaction, steps, staffShift);
    }
    void RecomputeStemExtents();
    // Every slice, visiting ones too, hands each of its chords to GROUP.
    void ApplyToVerticals(ly::IMidiPerformanceGroup& group);
    // Parameter INDEX := VALUE on every chord (with STEMS) and every rest (with RESTS).
    void SetDurationParam(CEditTransaction& transaction, int index, std::int32_t value, bool stems,
                          bool rests);
    // Every slice's arpeggio takes the playback STYLE.
    void SetArpeggioStyle(CEditTransaction& transaction, int style);
    // Every slice with selected parts exchanges the voice numbers of its first two selected voices.
    void SwapSelectedVoices(CEditTransaction& transaction);
    // Every selected chord: the half-beam side toggled; the articulations back to the defaults;
    // articulation KIND set (above when ON).
    void ToggleSelectedStemParam(CEditTransaction& transaction);
    void ClearSelectedArticulations(CEditTransaction& transaction);
    void SetSelectedArticulation(CEditTransaction& transaction, int kind, bool on);
    // Every selected chord flips its stem; true when one did.
    bool FlipSelectedStems(CEditTransaction& transaction);
    // Every selected chord splits into two voices.
    void SplitSelectedStems(CEditTransaction& transaction);
    // Every selected voice loses its permanent voice.
    void SetDefaultVoiceOfSelection(CEditTransaction& transaction);
    // Runs of selected slices that fit into one slice become one; selected slices with several
    // voices give each selected voice a slice of its own; slices left empty are deleted.
    void JoinSelectedSlices(CEditTransaction& transaction);
    void SplitSelectedSlices(CEditTransaction& transaction);
    // Every slice without voices detaches and destroys itself, without operations.
    void DeleteEmptyVerticals();
    // Least common multiple of the parts of a quarter that the voices need (1 without voices).
    std::int32_t GetSubdivisionLcm() const;

    // ---------------------------------------------------------------- beams (beaming.cpp)
    // With two stems or more: a new beam of the staff joins STEMS and places itself.
    void GroupIntoBeam(CEditTransaction& transaction, const std::vector<ly::IDurationChunk*>& stems);
    // STEMS (one voice, in time order) split into beams at every quarter or longer; a stem that
    // has a beam already is passed over.
    void BeamGroupsFromList(CEditTransaction& transaction, const std::vector<ly::IDurationChunk*>& stems);
    // The length of a beat group of the bar's time signature (a quarter without one).
    std::int32_t GetBeatLength() const;
    // STEMS split into the beat groups of the time signature, each beamed from the list.
    void BeamByBeat(CEditTransaction& transaction, const std::vector<ly::IDurationChunk*>& stems);
    // Each voice's stems of the normal slices are beamed by beat.
    void RebuildStemGroups(CEditTransaction& transaction);
    // Every beam with a piece here that holds at most one stem is deleted, unless protected.
    void RemoveSingleNoteBeams(CEditTransaction& transaction);
    void Rebeam(CEditTransaction& transaction);
    // The stems of each voice that lie within the time span of a beam of OTHER's same voice are
    // beamed together.
    void CopyVoicesFrom(CEditTransaction& transaction, const CMeasure* other);

    // ---------------------------------------------------------------- records
    // The "meas" record, then the chunks' records (and the owned key signature's).
    void SaveRecord(RecordWriter& writer, bool selectionOnly);
    // Reference rows for the old-version reader.
    void SetBarAndStaffIds(std::uint32_t staffId, std::uint32_t barId);
    void AddChunkId(std::uint32_t id);
    void RemoveChunkId(std::uint32_t id);
    void SetKeySignatureId(std::uint32_t id);

private:
    friend class CMeasureChunk;
    // RefreshVerticals; KEEPPREVIOUSGRACES leaves the grace slices of the measure before alone.
    void RefreshVoices(CEditTransaction& transaction, bool graceOnly, bool noNeighbours, bool keepOwn,
                       bool keepPreviousGraces);
    void EnsureReferenceRows();
    bool Contains(const CMeasureChunk* chunk) const;
    ly::IVerticalEventChunk* SliceAt(std::size_t index, bool ordinaryOnly) const {
        const CMeasureChunk* chunk = chunks_[index];
        auto* slice = chunk ? const_cast<ly::IVerticalEventChunk*>(chunk->AsVerticalEvent()) : nullptr;
        return slice && !(ordinaryOnly && slice->IsGraceSlice()) ? slice : nullptr;
    }
    int IndexOfSliceHolding(const ly::IDurationChunk* chunk) const;
    void UnregisterClefsAndKey(ObjectList* removed);
    CMeasure* NeighbourInStaff(int direction) const;

    ly::IMeasureBar* bar_ = nullptr;
    ly::IMeasureStaff* staff_ = nullptr;
    CMeasureChunk* startClef_ = nullptr;
    CMeasureChunk* endClef_ = nullptr;
    CChunk* key_ = nullptr;
    std::int32_t topDistance_ = kDefaultTopDistance;
    std::int32_t bottomDistance_ = kDefaultBottomDistance;
    std::int32_t lineDistance_ = kDefaultLineDistance;
    std::int32_t unitSpace_ = 0;
    std::int32_t placementFlags_ = kDefaultPlacementFlags;
    std::int32_t lyricVerses_ = 0;
    bool shown_ = true;
    bool shownInLine_ = true;
    bool repeatLast_ = false;
    bool wholeSelected_ = false;
    bool highlighted_ = false;
    ChunkList chunks_;
    std::int32_t drawX_ = 0;
    std::int32_t length_ = 0;
    bool rhythmError_ = false;
    ImageRegion region_;
};
