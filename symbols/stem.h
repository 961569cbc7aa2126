#pragma once
// A chord: a duration with note heads on a stem of a given length and direction, its marks, and
// the links to the spanning symbols that start or end on it.
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "symbols/duration.h"

class CBeamChunk;
class CNoteChunk;

namespace ly {
class IChordGroup;
class IOctaveSpan;
class ISpanMembers;
}  // namespace ly

// The marks of a chord: bytes 0 to 6 placements (0 none, negative above, positive below) of
// staccato, accent, soft accent, turn, tenuto, mordent and inverted mordent; 7 tremolo strokes;
// 8 bowing (255 down bow, 254 up bow); 9 sforzato (1) or sforzando (2); 10 to 12 the staccato,
// tenuto and accent percentages (bit 7: rule off); 13 and 14 the ornament's accidentals.
struct StemArticulations {
    enum : int {
        kStaccato = 0,
        kAccent = 1,
        kSoftAccent = 2,
        kTurn = 3,
        kTenuto = 4,
        kMordent = 5,
        kInvertedMordent = 6,
        kTremolo = 7,
        kBowing = 8,
        kSforzato = 9,
        kStaccatoPercent = 10,
        kTenutoPercent = 11,
        kAccentPercent = 12,
        kOrnamentAccidental1 = 13,
        kOrnamentAccidental2 = 14,
        kSize = 15,
    };
    // Program settings of the percentages and their registered defaults.
    static constexpr std::int32_t kStaccatoSetting = 1068;
    static constexpr std::int32_t kTenutoSetting = 1064;
    static constexpr std::int32_t kAccentSetting = 1065;

    std::array<std::uint8_t, kSize> bytes{};

    // Clears the marks and loads the percentages from the settings.
    void SetDefaults();
    // The byte that deleting the mark of palette tool TOOL clears; -1 for a tool without one.
    static int FieldOfTool(int tool);
    std::int8_t Placement(int index) const { return std::int8_t(bytes[std::size_t(index)]); }
    // A mark (or the bowing, or the sforzato) above the chord; a mark below it.
    bool HasMarkAbove() const;
    bool HasMarkBelow() const;
    bool operator==(const StemArticulations& other) const { return bytes == other.bytes; }
};

class CStemChunk : public CDurationChunk {
public:
    // Parameters on top of the duration's.
    enum StemParam : int { kParamBeamletRight = 5, kParamStaccato = 6, kParamTenuto = 7, kParamAccent = 8 };
    // Reference rows: 1 the beam and tremolo ids, 2 the note heads.
    static constexpr std::size_t kRowGroups = 1;
    static constexpr std::size_t kRowHeads = 2;
    static constexpr std::int32_t kDefaultStemLength = 1792;
    static constexpr std::int32_t kNoBeamLength = INT32_MAX;
    // Undo names.
    static constexpr std::int32_t kChangeArticulationName = 44041;  // "Change articulation"
    static constexpr std::int32_t kDeleteArticulationName = 44042;  // "Delete articulation"
    static constexpr std::int32_t kDeleteNoteName = 44048;          // "Delete note"
    static constexpr std::int32_t kInsertMultipleTieName = 44051;   // "Insert multiple tie"
    static constexpr std::int32_t kDeleteMultipleTieName = 44053;   // "Delete multiple tie"
    // Palette tools of the beam, grace and tie modifiers.
    static constexpr int kRightBeamTool = 16410;
    static constexpr int kMiddleBeamTool = 16411;
    static constexpr int kLeftBeamTool = 16412;
    static constexpr int kGraceNoteTool = 16413;
    static constexpr int kMultipleTieTool = 16415;
    // Version gates of the record.
    static constexpr std::uint16_t kLastVersionWithoutSforzato = 512;
    static constexpr std::uint16_t kFirstVersionWithOrnamentAccidentals = 517;
    static constexpr std::uint16_t kLastVersionWithoutBeamletSide = 518;

    // Side ranges: for each side (0 left, 1 right) the highest then the lowest step on the staff
    // above, the own staff and the staff below.
    struct SideRanges {
        std::array<std::array<std::int32_t, 3>, 2> highest{};
        std::array<std::array<std::int32_t, 3>, 2> lowest{};
    };

    CStemChunk(std::uint32_t id, int durationType, int dots);
    // Removes its groups, leaves its beam, tremolo and spanning symbols and destroys its heads.
    ~CStemChunk() override;

    // ---------------------------------------------------------------- heads
    const std::vector<CNoteChunk*>& GetNotes() const { return notes_; }
    // Takes HEAD (its stem link becomes this chord), sorted by step.
    void AddNote(CNoteChunk* head);
    void RemoveNote(CNoteChunk* head);
    // Makes a head directly (no operation) and builds its MIDI note.
    CNoteChunk* CreateNote(std::uint32_t id, std::int32_t step);
    CNoteChunk* FindNoteByStep(std::int32_t step) const;
    CNoteChunk* FindNoteByPitch(int pitch) const;
    CNoteChunk* GetNextNote(const CNoteChunk* head) const;
    // The first and the last head under the arpeggio of the chord's slice (null when none).
    CNoteChunk* GetFirstNoteUnderArpeggio() const;
    CNoteChunk* GetLastNoteUnderArpeggio() const;
    // Places the heads on the two sides of the stem.
    void PlaceNoteHeads();
    // Sorts the heads into step order again, takes the extreme steps and places the heads.
    void RefreshNoteOrder();
    bool HasSecondHeads() const { return hasSecondHeads_ != 0; }
    bool HasHeadsLeft() const;
    bool HasHeadsRight() const;
    const SideRanges& GetSideRanges() const { return sides_; }
    std::int32_t GetMiddleStep() const { return (lowestStep_ + highestStep_) / 2; }
    // Whether two chords of two voices can print their common heads once.
    bool CanShareHeadsWith(const CStemChunk& other) const;
    // Appends each head with the pitch it sounds now.
    void CollectNoteData(std::vector<std::pair<CNoteChunk*, int>>& list) const;
    // Writes the accidentals of the heads on the staff STAFFBIT into STATE (none under the
    // percussion clef).
    void ApplyAccidentals(ly::AccidentalState& state, std::int32_t staffBit, int clefKind) const;
    // The heads on the staff STAFFBIT take their MIDI keys from the slice's state.
    void RefreshPitches(std::int32_t staffBit) const;
    void RefreshDiatonicIndexes(std::int32_t staffBit) const;
    // The slice has a visiting slice on every other staff that holds one of the heads.
    void EnsureVisitingSlices();
    // Octave lines of kind 5 covering the chord less the others.
    int GetOctaveShift() const;

    // ---------------------------------------------------------------- recognised heads
    // The head whose recognised region lies nearest POINT (image coordinates, y downward) within
    // reach of a symbol on the given sides, nearer than BEST (which it then lowers); null when none.
    CNoteChunk* FindNearestRecognisedHead(POINT point, bool leftOfHead, bool belowSide,
                                          std::int64_t& best) const;
    // Adds the region width of every head that has a recognised region to SUM and counts them.
    void SumRecognisedHeadWidths(std::int64_t& sum, int& count) const;

    // ---------------------------------------------------------------- stem
    std::int32_t GetStemLength() const override;
    std::int32_t GetOwnStemLength() const { return stemLength_; }
    void SetStemLength(std::int32_t length);
    std::int32_t GetBeamStemLength() const { return beamStemLength_; }
    bool IsStemDown() const { return GetStemLength() <= 0; }
    // X of the stem line for a staff space (the measure's line distance for -1).
    std::int32_t GetStemX(std::int32_t staffSpace = -1) const;
    // Head width: 9/8 of a staff space (9/16 for a grace chord).
    std::int32_t HeadWidth(std::int32_t staffSpace) const;
    void SetBeamStemLength(std::int32_t beamY);
    std::int32_t GetStemTipY() const;
    void GetBeamletCounts(int& left, int& right, bool noBeamlets) const;
    // The beam lines shared with the previous (FIRST) and the next (SECOND) chord of the beam;
    // unless JOINING, a chord with more lines than both neighbours counts its hook where the beam
    // draws it. Both 0 without a beam; FIRST 0 without a previous chord, SECOND without a next.
    void GetBeamLinks(int& first, int& second, bool joining) const {
        GetBeamletCounts(first, second, joining);
    }
    std::int32_t GetFlagTop() const;
    std::int32_t GetFlagBottom() const;
    bool HasFlag() const;

    // ---------------------------------------------------------------- marks and groups
    const StemArticulations& GetArticulations() const { return articulations_; }
    // Stores the block and remakes the MIDI groups of the marks.
    void SetArticulations(const StemArticulations& block);
    // Undoable: the block; the stem height.
    void ChangeArticulations(CEditTransaction& transaction, const StemArticulations& block);
    void ChangeStemHeight(CEditTransaction& transaction, std::int32_t height);
    // One undo step: marks, height and parameters to their defaults, the heads, then the chord.
    bool Delete(CEditTransaction& transaction) override;
    // The chord joins BEAM (null: leaves its beam); the beam lists it once.
    void SetBeam(ly::ILongChunkData* beam);
    // The link alone, as a loaded file names it.
    void SetBeamLink(ly::ILongChunkData* beam) { LinkBeam(beam); }
    ly::ILongChunkData* GetBeam() const { return beam_; }
    bool IsBeamed() const { return beam_ != nullptr; }
    // The first chord of its beam.
    bool IsBeamReferenceStem() const { return IsBeamStart(); }
    // The drawn beam piece that lists the chord (set by the piece).
    CBeamChunk* GetBeamPiece() const { return beamPiece_; }
    void SetBeamPiece(CBeamChunk* piece) { beamPiece_ = piece; }
    void SetTremolo(ly::ILongChunkData* tremolo) { tremolo_ = tremolo; }
    void AddSlur(ly::ISpanMembers* slur);
    void RemoveSlur(ly::ISpanMembers* slur);
    void AddDynamicsLine(ly::ISpanMembers* line);
    void RemoveDynamicsLine(ly::ISpanMembers* line);
    void AddOctaveLine(ly::IOctaveSpan* line);
    void RemoveOctaveLine(ly::IOctaveSpan* line);
    void AddTrill(ly::ISpanMembers* trill);
    void RemoveTrill(ly::ISpanMembers* trill);
    ly::ISpanMembers* GetSlur(int n) const;
    ly::ISpanMembers* GetTrill(int n) const;
    // The heads' ties that lost an end are moved to a new source or target, or deleted; true
    // when a tie changed.
    bool RepairTies(CEditTransaction& transaction);

    // ---------------------------------------------------------------- chord edits (stem_edits.cpp)
    // Reverses the stem when forced or not beamed (a beamed chord leaves it to its beam); false
    // when nothing flipped (also a chord without a stem).
    bool FlipStemDirection(CEditTransaction& transaction, bool force) override;
    // Sets articulation KIND (1 to 15) above or below, one undo step "Change articulation".
    void ChangeArticulation(CEditTransaction& transaction, int kind, bool above);
    // The half-beam hook goes to the other side of the stem.
    void ToggleBeamletSide(CEditTransaction& transaction);
    // With an even number of heads and a free slot: the stem goes up and the lower half of the
    // heads go to a new stem-down chord of the same value in the slice.
    void SplitChord(CEditTransaction& transaction) override;
    // Vertical alignment: the stem's own length changes so that its tip reaches TIP, or to the
    // default length; a chord without a stem, or a tip across its heads, changes nothing.
    bool MoveStemTip(CEditTransaction& transaction, std::int32_t tip) override;
    bool ResetStemLength(CEditTransaction& transaction) override;
    // The beam tools: the chord starts the next chord's beam (Left Beam), ends the previous
    // chord's beam (Right Beam) or joins both (Middle Beam); a new beam when there is none.
    void BeamWithNext(CEditTransaction& transaction);
    void BeamWithPrevious(CEditTransaction& transaction);
    void BeamWithBoth(CEditTransaction& transaction);
    // Ties every head that has a tie candidate, turned over when FLIP; one undo step.
    void InsertMultipleTie(CEditTransaction& transaction, bool flip);
    // Deletes the outgoing tie of every head; one undo step.
    void DeleteMultipleTie(CEditTransaction& transaction);
    // The next chord of the voice in the measure when the two can form a measured tremolo.
    CStemChunk* FindTremoloPartnerCandidate() const;
    bool HasTieCandidate() const;
    bool HasOutgoingTie() const;
    // The delete of a hit of part PART: a mark zone (above 0x200, below 0x400) loses the marks
    // on its side; any other part deletes the chord.
    bool DeleteAt(CEditTransaction& transaction, std::uint32_t part);
    // The tool of a hit of part PART (a mark zone gives its first mark) and the modifier tools
    // N = 1 to 3 (beam, grace note, dots; none on the zone above).
    int GetToolIdAt(std::uint32_t part) const;
    int GetModifierToolIdAt(int n, std::uint32_t part) const;

    // ---------------------------------------------------------------- duration
    std::int32_t GetParam(int index) const override;
    void SetParam(int index, std::int32_t value) override;
    bool IsStem() const override { return true; }
    bool IsGrace() const override;
    bool IsInTremolo() const override { return tremolo_ != nullptr; }
    // The other chord of its measured tremolo, or null.
    CDurationChunk* GetTremoloPartner() const override;
    void ShowWithDependents() override;
    std::int32_t GetAccidentalExtent() const override;
    std::int32_t GetWidth() const override;
    std::int32_t GetTopY(int argument = 0) const override;
    std::int32_t GetBottomY(int argument = 0) const override;
    std::int32_t GetHighestStep() const override { return highestStep_; }
    std::int32_t GetLowestStep() const override { return lowestStep_; }
    bool IsOnStaffAbove() const override;
    bool IsOnStaffBelow() const override;
    bool IsOnOwnStaff() const override;
    void ResortNoteHeads() override;
    // Every head whose tie predecessors are all unselected moves, with its tie chain, by STEPS
    // and STAFFSHIFT staves (clamped to the staves above and below).
    void MoveVertically(CEditTransaction& transaction, std::int32_t steps, int staffShift) override;
    void RelayoutBeamAndSlice() override;
    bool HasRecognisedRegion() const override;
    std::int32_t GetImageLeft() const override;
    std::int32_t GetImageRight() const override;
    std::int32_t GetImageTop() const override;
    std::int32_t GetImageBottom() const override;
    void BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t x,
                       std::vector<std::int32_t>& list) override;
    void DrawLedgerLines(CScoreDrawContext& context, int staffIndex) override;
    void MoveEndAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                        bool keepLater) override;
    void MoveStartAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                          bool keepLater) override;

    // ---------------------------------------------------------------- seams of the score
    std::int32_t GetLastHeadPos() const override;
    std::int32_t GetFirstHeadPos() const override;
    int GetNoteCount() const override { return int(notes_.size()); }
    ly::INoteChunk* GetNote(int index) const override;
    bool HasSideValues() const override { return hasSecondHeads_ != 0; }
    const ly::ILongChunkData* GetBeamData() const override { return beam_; }
    bool IsBeamStart() const override;
    const ly::ILongChunkData* GetTremoloData() const override { return tremolo_; }
    bool IsTremoloStart() const override;
    const ly::IDurationChunk* GetTiedChord(int direction) const override { return TiedStem(direction); }
    // The chord the heads' incoming (0) or outgoing (1) ties lead to; null when none or several.
    CStemChunk* TiedStem(int direction) const;
    std::vector<CDurationChunk*> GetBeamMates() const override;
    std::vector<CDurationChunk*> GetTiedChords() const override;

    // ---------------------------------------------------------------- chunk
    void Select() override;
    void Deselect() override;
    void SetMarked(bool marked) override;
    // The heads too take their selected state as their mark, so that no mark of an earlier copy
    // stays on them.
    void RememberSelection() override;
    void AfterLoad() override;
    void CollectObjects(ObjectList& list) override;
    CScoreObject* FindChild(std::uint32_t id) override;
    int GetToolId() const override { return GetToolIdAt(0); }
    int GetModifierToolId1() const override { return GetModifierToolIdAt(1, 0); }
    int GetModifierToolId2() const override { return GetModifierToolIdAt(2, 0); }
    int GetModifierToolId3() const override { return GetModifierToolIdAt(3, 0); }
    // Insert mode: the note, cluster, articulation, group and line tools, Multiple Tie when a
    // head can be tied, a dot below six dots, a tremolo tool on a tremolo. Delete by group: no
    // tool, the note tools, Multiple Tie on tied heads, a dot on a dotted chord, the fermata and
    // tremolo tools on their marks. Select and voice modes take any tool.
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    // The stem-tip handle (kind 5): a tip dragged beyond the heads sets the stem length.
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    // A chord of the same value in SLOT of SLICE with this chord's stem, voice, fermata, dots and
    // marks, then a copy of every head.
    CDurationChunk* PasteCopy(CVerticalEventChunk& slice, int slot, CEditTransaction& transaction,
                              CPasteAssociationsMap& map, const PasteOptions* options) override;

    // ---------------------------------------------------------------- records
    void PrepareReferenceRows() override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowHeads; }
    void SaveBody(RecordWriter& writer, bool selection) override;
    void SaveChildren(RecordWriter& writer, bool selection) override;
    // Reference rows for the old-version reader.
    void AddHeadReference(std::uint32_t id);
    void AddLongReference(std::uint32_t id);

private:
    friend class CNoteChunk;
    // Inserts HEAD in step order (stable) without the refreshes.
    void InsertSorted(CNoteChunk* head);
    void RefreshExtremes();
    // The chord's MIDI groups take its notes again.
    void RefreshMidiGroups();
    void RemakeMidiGroups();
    ly::IChordGroup* BeamGroup() const;
    // The beam follows a change of the chord's heads or place.
    void RelayoutBeam();

    std::int32_t beamletRight_ = 1;
    std::vector<CNoteChunk*> notes_;
    std::int32_t highestStep_ = 0;
    std::int32_t lowestStep_ = 0;
    SideRanges sides_{};
    StemArticulations articulations_;
    std::uint8_t hasSecondHeads_ = 0;
    std::int32_t stemLength_ = kDefaultStemLength;
    std::int32_t beamStemLength_ = kNoBeamLength;
    // Set only through LinkBeam, which keeps the beam's chord-group side beside it.
    ly::ILongChunkData* beam_ = nullptr;
    ly::IChordGroup* beamGroup_ = nullptr;
    void LinkBeam(ly::ILongChunkData* beam);
    CBeamChunk* beamPiece_ = nullptr;
    ly::ILongChunkData* tremolo_ = nullptr;
    std::vector<ly::ISpanMembers*> slurs_;
    std::vector<ly::ISpanMembers*> dynamicsLines_;
    std::vector<ly::IOctaveSpan*> octaveLines_;
    std::vector<ly::ISpanMembers*> trills_;
    std::vector<std::unique_ptr<ly::IMidiPerformanceGroup>> midiGroups_;
};
