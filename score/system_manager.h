#pragma once
// The grid of a part: its bars (CSystem) and its staves (CStaff). The cell where a staff meets a
// bar is a measure, held by both; neighbouring bars share the barline between them. The grid keeps
// this consistent as bars and staves come and go, numbers the bars, and saves them.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "score/scoreobject.h"

class CBarlineChunk;
class CDC;
class CEditTransaction;
class CMeasure;
class CMeasureChunk;
class CPart;
class CPasteAssociationsMap;
class CProgressJob;
class CScore;
class CStaff;
class CSystem;
class RecordWriter;
struct PasteOptions;
namespace ly {
class IScoreSelection;
}

class CSystemManager {
public:
    static constexpr int kNotFound = INT_MAX;
    // Document setting: the number of the first bar.
    static constexpr std::int32_t kFirstBarNumberSetting = 8242;

    explicit CSystemManager(std::uint32_t* idCounter = nullptr);
    CSystemManager(const CSystemManager&) = delete;
    CSystemManager& operator=(const CSystemManager&) = delete;
    // Deletes every staff, then every bar (and with them measures and barlines).
    virtual ~CSystemManager();

    virtual void SetMarkedAll(bool marked);
    // True when any bar or staff has a selection (all are asked).
    virtual bool RememberSelectionAll();
    // Each bar, then its end barline; then every staff; then the first bar's start barline.
    virtual void CollectObjects(ObjectList& list);

    CPart* GetPart() const { return part_; }
    void SetPart(CPart* part) { part_ = part; }
    // The score of the part, or null.
    CScore* GetScore() const;
    std::uint32_t* GetIdCounter() const { return idCounter_; }
    void SetIdCounter(std::uint32_t* counter) { idCounter_ = counter; }
    // The next id of the counter (0 without a counter).
    std::uint32_t NextId();

    // ---------------------------------------------------------------- lookups
    int GetSystemCount() const { return int(bars_.size()); }
    int GetStaffCount() const { return int(staves_.size()); }
    CSystem* GetSystem(int index) const;
    CStaff* GetStaff(int index) const;
    CSystem* GetFirstSystem() const { return GetSystem(0); }
    CSystem* GetLastSystem() const { return GetSystem(GetSystemCount() - 1); }
    // The first staff; with SHOWNONLY the first one with a measure its line shows.
    CStaff* GetFirstStaff(bool shownOnly) const;
    // The first staff's first measure; with SHOWNONLY the first one down the first bar that its
    // line shows (null when none is).
    CMeasure* GetFirstMeasure(bool shownOnly) const;
    const std::vector<CSystem*>& GetSystems() const { return bars_; }
    const std::vector<CStaff*>& GetStaves() const { return staves_; }
    int IndexOfSystem(const CSystem* bar) const;
    int IndexOfStaff(const CStaff* staff) const;
    int CountNormalStaves() const;
    int IndexAmongNormalStaves(const CStaff* staff) const;
    // The n-th staff of ossia kind 0 and its index (null and the staff count when fewer).
    CStaff* GetNormalStaff(int n, int* index = nullptr) const;
    CSystem* FindSystemById(std::uint32_t id, int* index = nullptr) const;
    CStaff* FindStaffById(std::uint32_t id, int* index = nullptr) const;
    CMeasure* FindMeasureById(std::uint32_t id) const;
    CBarlineChunk* FindBarline(std::uint32_t id) const;
    CScoreObject* FindLongChunkById(std::uint32_t id) const;
    // Sum of the nominal widths plus the first bar's parameters 1 and 2.
    std::int32_t GetBarsTotalWidth() const;
    bool HasFewerThanThreeStaves() const { return staves_.size() < 3; }
    bool HasSeveralStaves() const { return staves_.size() > 1; }
    // TABLE (400 entries) gets at 4i + v whether staff i (the first 100) uses voice v.
    void GetVoiceUsageTable(int* table) const;
    // Bits 0 to 3 of MASKS[n] (n < COUNT) say which voices the n-th non-ossia staff uses; a
    // staff that does not exist uses none. The other bits stay.
    void GetVoiceUsage(std::uint16_t* masks, int count) const;

    // ---------------------------------------------------------------- building without undo
    // Sets the part; both vectors get empty slots.
    void Init(CPart* part, int staffCount, int barCount);
    // Grows the vector when needed and stores the object (and its grid and index).
    void SetStaffAt(int index, CStaff* staff);
    void SetSystemAt(int index, CSystem* bar);
    // One staff and one bar of width 100 with plain barlines, all with fresh ids.
    void InitWithOneStaffAndBar(CPart* part);
    // One staff and one bar with the given ids.
    void InitFromTemplate(CPart* part, std::uint32_t staffId, std::uint32_t barId, std::uint32_t measureId,
                          std::uint32_t startBarlineId, std::uint32_t endBarlineId);
    // A staff (ID 0: a fresh id) at INDEX (beyond the end: appended), without measures yet.
    CStaff* AddStaff(std::uint32_t id, int ossiaKind, int index);
    void RemoveStaff(CStaff* staff);
    // The first bar of a grid with one staff and no bars.
    CSystem* AppendSystem(std::uint32_t barId, std::uint32_t measureId, std::uint32_t startBarlineId,
                          std::uint32_t endBarlineId);
    // A bar with fresh ids and one new measure per staff at INDEX (beyond the end: appended).
    CSystem* InsertSystemAt(int index, std::int32_t width, int barlineKind);
    // A bar with the given id and empty measure slots at INDEX, sharing one barline with a
    // neighbour and getting one new barline (BARLINEID); the grid must hold a bar already.
    CSystem* AddSystem(std::uint32_t barId, std::uint32_t barlineId, int index, bool newBarlineBefore);
    // Takes a bar out of the grid (the bar object stays, without its measures' slots in the
    // staves); a barline no bar uses any more goes into RELEASED or is deleted.
    void DetachSystem(CSystem* bar, bool keepEndBarline, ObjectList* released);
    // Exchanges two measures between the staves' and the bars' slots (and their MIDI measures).
    void SwapStaffMeasures(CStaff* staffA, int barIndexA, CStaff* staffB, int barIndexB);
    // Appends the bars of OTHER, pairing the two staff lists (from the end when asked).
    void AppendGrid(CSystemManager& other, bool matchFromEnd);

    // ---------------------------------------------------------------- undoable grid changes
    // A new bar with fresh ids (COpSystemIns) and its measures (COpMeasureCreate).
    CSystem* InsertSystem(CEditTransaction& transaction, int index, bool newBarlineBefore);
    // A new staff (COpStaffIns) at INDEX (clamped) with its measures.
    CStaff* InsertStaffAt(CEditTransaction& transaction, int ossiaKind, int index);
    void CreateMissingMeasuresForStaff(int staffIndex, CEditTransaction& transaction);
    CMeasure* CreateMeasure(int barIndex, int staffIndex, CEditTransaction& transaction);
    // The measures of the new staff STAFFID in every bar; with NEIGHBOUR each takes the spacing,
    // visibility and repeat-last sign of the neighbour's measure, and the first the clef that
    // begins the neighbour's first measure.
    void CreateMeasuresForNewStaff(CEditTransaction& transaction, std::uint32_t staffId,
                                   const CStaff* neighbour);

    // Pan 14 on the lower staff, 114 on the upper one (every voice).
    void SetPianoPan(CEditTransaction& transaction, CStaff* lower, CStaff* upper);
    // With exactly two non-ossia staves: a grand-staff group of the two (their ossia staves
    // below the first join it).
    void SetTwoStaffBracketing(CEditTransaction& transaction);

    // ---------------------------------------------------------------- whole-grid edits
    // Leaves one staff and one empty bar.
    void ClearGrid(CEditTransaction& transaction);
    // Every measure deletes its selection; a bar left without a shown measure goes (the last one
    // clears the grid instead).
    void DeleteSelection(CEditTransaction& transaction);
    // A bar standing for N bars becomes N bars, each with a whole-bar rest in every measure.
    void ExpandMultiRests(CEditTransaction& transaction);
    // After recognition: a bar holding only a clef before a start repeat takes in the next bar;
    // a bar holding only signatures (or only what comes before the next bar's key) joins the
    // bar before it.
    void MergeCourtesyBars(CEditTransaction& transaction);
    // Ossia staves keep only their ossia sections; an ossia staff without one goes.
    void RemoveEmptyOssiaStaves(CEditTransaction& transaction);

    // ---------------------------------------------------------------- passes over staves and bars
    // With JOB, one progress stage of one step per staff.
    void RemoveRedundantClefs(CEditTransaction& transaction, CProgressJob* job = nullptr);
    void RemoveRedundantKeySignatures(CEditTransaction& transaction, CProgressJob* job = nullptr);
    void ResetKeySignaturesToFirst(CEditTransaction& transaction);
    // FLAG as for CStaff::ResetClefsToFirst.
    void ResetClefsToFirst(CEditTransaction& transaction, bool flag = false);
    // True when a velocity changed.
    bool ScaleVelocities(CEditTransaction& transaction, double factor);
    bool ResetVelocities(CEditTransaction& transaction);
    void RelinkMeasureChains();
    void RelinkLongChunkGeometry();
    // Every staff's long symbols follow their anchors to their staves.
    void UpdateLongChunkAnchors(CEditTransaction& transaction);
    void RemoveLeadingItemsAllStaves(CEditTransaction& transaction);
    void ApplySpacingToShownMeasures(CEditTransaction& transaction);
    void SetBarParam0(CEditTransaction& transaction, std::int32_t value);
    // Every measure's image region (with a page) moves to page index + OFFSET.
    void ShiftImagePages(std::int32_t offset);
    // The slices of the first shown measure of the first bar, and of every measure below it, are
    // refreshed with those of the following measures of their staves.
    void RefreshVerticalsDown(CEditTransaction& transaction);

    // ---------------------------------------------------------------- tempo, dynamics and text passes (tempo_passes.cpp, text_passes.cpp)
    // Every staff's pass; true when a staff changed something.
    bool ResetTempoChanges(CEditTransaction& transaction);
    bool ScaleTempo(CEditTransaction& transaction, double factor);
    void SetDynamicSymbolProperties(CEditTransaction& transaction, std::int32_t value, int kind);
    void SetTempoProperties(CEditTransaction& transaction, std::int32_t value, int kind);
    void SetTupletText(CEditTransaction& transaction, int number, int ratio, const std::string& text);
    void SetTrillProperties(CEditTransaction& transaction, std::int32_t value);
    void SetSlurProperties(CEditTransaction& transaction, std::uint8_t value, bool on);
    // Every hairpin ("Alt": crescendo text line) of KIND takes the velocities BEGIN and END; every
    // tempo line of KIND the tempo values BEGIN and END.
    void SetDynamicsProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end, int kind);
    void SetDynamicsPropertiesAlt(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  int kind);
    void SetAccelerandoProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  int kind);
    // The metronome mark or tempo word with the fastest tempo (quarter notes per minute) of all
    // bars and staves, the first of equal ones; VALUE gets its tempo. Null and 0 when there is none.
    CMeasureChunk* FindFastestTempo(std::int32_t& value) const;
    // Every measure of every bar measures its texts and lyrics with DC.
    void UpdateTextMetrics(CDC* dc);
    // Every bar's texts take the styles of MAP (CMeasure::RemapTextStyles).
    void ForEachSystemWithContext(CEditTransaction& transaction, const std::vector<int>& map);

    // ---------------------------------------------------------------- stems, voices and articulations (stem_passes.cpp)
    // Every staff flips its selected stems; true when one did.
    bool FlipSelectedStems(CEditTransaction& transaction);
    // Every staff: the selected chords split into two voices; the first two selected voices of
    // each slice swap; the half-beam sides toggle; the selected voices lose their permanent voice.
    void SplitSelectedVoices(CEditTransaction& transaction);
    void SwapSelectedStems(CEditTransaction& transaction);
    void FlipHalfBeams(CEditTransaction& transaction);
    void SetDefaultVoices(CEditTransaction& transaction);
    // The selected stems of every staff aligned: one stem alone takes its default length, more
    // reach a common tip per staff and direction.
    void AlignSelectedStems(CEditTransaction& transaction);
    // Every staff's selected chords lose their articulations or take articulation KIND; both
    // answer the staff count.
    int DeleteSelectedArticulations(CEditTransaction& transaction);
    int ChangeSelectedArticulations(CEditTransaction& transaction, int kind, bool above);
    // Least common multiple of the staves' subdivisions (1 for an empty grid).
    std::int32_t GetDurationLcm() const;
    // TABLE holds 4 entries per staff (the first 100 staves): where entry 4 x staff + voice is 0,
    // that staff deletes the voice in all its measures. Answers the staff count.
    int ApplyVoiceUsage(CEditTransaction& transaction, const int* table);

    // ---------------------------------------------------------------- passes
    // Numbers the barlines from the first bar number; answers the last number.
    std::int32_t RenumberBars();
    // A bar without a time signature joins the one of the bar before it.
    void CarryTimeSignatures();
    // Each bar after the first takes, directly, the tempo of the latest tempo change of the bar
    // before it, or that bar's own tempo when it has none.
    void PropagateTempo();
    // Mends the clefs at the edges of the bars FIRSTBAR to LASTBAR just pasted, on every staff:
    // the first pasted measure drops its own start clef when it repeats the kind of the clef in
    // force before it; the measure after the last pasted one that takes its clef from the paste
    // gets back the kind that was in force before the paste.
    void FixClefsAroundPaste(CEditTransaction& transaction, int firstBar, int lastBar);
    // Every staff relinks its chain of measures (clefs).
    void RelinkAllStaves();
    void RecomputeAllTimes();
    // Every bar, or every bar holding a selected measure, is spaced again; the second answers
    // whether any bar was.
    void RespaceAllBars(CEditTransaction& transaction);
    bool RespaceSelectedBars(CEditTransaction& transaction);

    // ---------------------------------------------------------------- beams (beaming.cpp)
    // Each staff holding a selected stem: a selection that made up one beam is un-beamed, any
    // other is beamed voice by voice (normal stems, then grace stems); beams left with one stem
    // and symbols left without anchors go.
    void BeamSelectedNotes(CEditTransaction& transaction);
    // Every wholly selected measure not on an ossia staff re-beams; true when any did.
    bool RebeamSelectedMeasures(CEditTransaction& transaction);

    // ---------------------------------------------------------------- spacing and MIDI columns (spacing_passes.cpp)
    // Every measure of every bar takes VALUE as its top distance (its bottom distance), directly.
    void ApplySpacingValue(std::int32_t value);
    void ApplySecondSpacingValue(std::int32_t value);
    // Every bar hands its MIDI flag (as the document settings make it) to its MIDI column.
    void UpdateMidiSystems();
    // Every staff sets duration parameter INDEX := VALUE on its chords (STEMS) and rests (RESTS).
    void ApplyStaffOperationFourValues(CEditTransaction& transaction, int index, std::int32_t value,
                                       bool stems, bool rests);
    // Every staff's arpeggios take the playback style VALUE.
    void ApplyToStaves(CEditTransaction& transaction, std::int32_t value);

    // ---------------------------------------------------------------- recognition clean-up, structure, selection and copy
    // The clean-up after recognition: refreshes, tidied slices, merged courtesy bars, renumbered
    // endings, no redundant keys, carried time signatures, relinked chains, refreshed slices.
    void FinishRecognition(CEditTransaction& transaction);
    // An ending that starts where the previous one closes takes the next pass bit (1, 2, 4...).
    void RenumberEndings(CEditTransaction& transaction);
    // An ossia staff directly followed by another ossia staff hands it its long symbols and the
    // content of its measures (without operations).
    void MergeAdjacentOssiaStaves();
    // Every staff takes the template TEMPLATES maps its own template to, where that differs
    // (a staff whose template lies beyond the table keeps it).
    void ApplyStaffTemplates(CEditTransaction& transaction, const std::vector<std::int32_t>& templates);
    // Every bar gives all its measures the key signature of its first shown measure.
    void UnifyKeySignaturesAcrossStaves(CEditTransaction& transaction);
    // Only the first bar keeps a time signature (a common time one when none is in force).
    void ResetTimeSignaturesToFirst(CEditTransaction& transaction);
    // A time signature that repeats the one in force before it goes.
    void RemoveRedundantTimeSignatures(CEditTransaction& transaction);
    // TABLE (100 staves x 4): per staff below 100 its first measure's space above and below, its
    // line distance and its staff height; the other rows 0.
    void GetStaffHeights(std::int32_t (*table)[4]) const;
    // Every bar's refresh after an edit.
    void UpdateAllBars();
    // Every staff's measures recompute the columns and extents of their slices' stems.
    void RefreshSlices();
    // Every measure of every bar (of the bars FIRST to LAST, -1 for the first or the last bar;
    // only the staff STAFFINDEX unless -1) adds its objects to SELECTION.
    void SelectAll(ly::IScoreSelection& selection);
    void SelectBars(ly::IScoreSelection& selection, int first, int last, int staffIndex);
    void SelectBarRange(ly::IScoreSelection& selection, int first, int last, int staffIndex);
    // Pastes copies of the bars into TARGET from BARINDEX on, then the staves' long symbols and
    // voice settings onto the staves they went to; the target part rebuilds its bracketing.
    virtual void CopyInto(CSystemManager& target, int barIndex, CEditTransaction& transaction,
                          CPasteAssociationsMap& map, PasteOptions* options);

    // ---------------------------------------------------------------- saving
    void WriteStaffIds(RecordWriter& writer) const;
    void WriteSystemIds(RecordWriter& writer) const;
    void SaveStaves(RecordWriter& writer, bool markedOnly);
    void SaveSystems(RecordWriter& writer, bool markedOnly);

private:
    void RenumberStaves();
    void RenumberBarIndexes();
    // Every bar puts its measures into the slots of the current staff order.
    void ResyncMeasureSlots();
    CBarlineChunk* NewBarline(std::uint32_t id, int kind);
    void CarryTimeSignatureInto(CSystem* bar);
    // A new bar of a part with a MIDI peer gets its MIDI column.
    void MakeMidiColumn(CSystem* bar);

    CPart* part_ = nullptr;
    std::vector<CSystem*> bars_;
    std::vector<CStaff*> staves_;
    std::uint32_t* idCounter_ = nullptr;
};
