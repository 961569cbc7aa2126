#pragma once
// A staff: one staff of a part across all bars. It refers to its measure in every bar (the bars
// own them), owns the long symbols that lie on it, and holds its name, its instrument template,
// its bracketing, its ossia role and the instruments of its four voices.
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "score/grid_seams.h"
#include "score/layout_seams.h"
#include "score/scoreobject.h"

class CEditTransaction;
class CMeasure;
class CMeasureChunk;
class CMetaEvChunk;
class CMidiInstrument;
class CPasteAssociationsMap;
class CProgressJob;
struct PasteOptions;
class CPart;
class CScore;
class CSystemManager;
class RecordReader;
class RecordWriter;
class VoiceTable;
struct VoiceTemplate;

namespace ly {
class IDurationChunk;
class ILongChunkData;
class IScoreDocument;
}  // namespace ly

class CStaff : public CScoreObject, public ly::IMeasureStaff, public ly::ILayoutStaff {
public:
    static constexpr int kVoices = 4;
    static constexpr std::int32_t kDefaultBracketing = 7;
    static constexpr std::int32_t kDefaultLineCount = 5;
    // Ossia kinds.
    enum Ossia : int { kNormal = 0, kOssiaAbove = 1, kOssiaBelow = 2 };
    // Reference rows of a loaded staff.
    enum : std::size_t { kRowPart = 0, kRowMeasures = 1, kRowLongChunks = 2, kRowCount = 3 };
    // Version gates of the record's voice blocks.
    static constexpr std::uint16_t kFirstVersionWithVoices = 521;
    static constexpr std::uint16_t kFirstVersionWithLevels = 527;
    static constexpr std::uint16_t kFirstVersionWithLevelFlags = 530;
    static constexpr std::int32_t kChangeControllerName = 44147;  // "Change controller value"
    static constexpr int kPanController = 10;

    explicit CStaff(std::uint32_t id);
    // Destroys the long symbols; lets go of the measures and of the voice instruments (deleting
    // those that belong to no list).
    ~CStaff() override;

    // ---------------------------------------------------------------- score object
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    void AfterLoad() override;
    void CollectObjects(ObjectList& list) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowLongChunks; }
    // The part the staff names lists it.
    bool CheckLinks(const IdMap& map) const override;
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;
    ly::IPathObject* GetPathOwner(int level) override;

    // ---------------------------------------------------------------- grid
    CSystemManager* GetGrid() const { return grid_; }
    void SetGrid(CSystemManager* grid) { grid_ = grid; }
    CPart* GetPart() const;
    CScore* GetScore() const;
    ly::IScoreDocument* GetDocument() const;
    // The score's voice table, or null.
    const VoiceTable* GetScoreVoices() const;
    // The document's object-id counter, or null.
    std::uint32_t* GetIdCounter() const;
    // Index in the grid: INT_MAX when the grid does not hold the staff.
    int GetIndex() const;
    void SetIndex(int index) { index_ = index; }
    // Index among the grid's non-ossia staves; -1 for an ossia staff.
    int GetShownIndex() const override;
    CStaff* GetNext() const;
    CStaff* GetPrev() const;
    ly::ILayoutStaff* GetPrevLayoutStaff() const override { return GetPrev(); }
    ly::ILayoutStaff* GetNextLayoutStaff() const override { return GetNext(); }
    // Sets grid and index, gives the measure list COUNT empty entries and creates the voice
    // instruments.
    void AttachToGrid(CSystemManager* grid, int index, int count);

    // ---------------------------------------------------------------- measures
    int GetMeasureCount() const { return int(measures_.size()); }
    const std::vector<CMeasure*>& GetMeasures() const { return measures_; }
    int IndexOfMeasure(const CMeasure* measure) const;
    // The first measure for null, else the measure of the next bar (null after the last).
    CMeasure* GetNextMeasure(const CMeasure* measure) const;
    CMeasure* GetFirstMeasure() const { return measures_.empty() ? nullptr : measures_.front(); }
    CMeasure* FindMeasureById(std::uint32_t id) const;
    // Inserts at INDEX (clamped to the list) and makes the staff the measure's owner.
    void InsertMeasureAt(int index, CMeasure* measure);
    // Empties slot INDEX and returns its measure; unless COMPACT is false, the empty slots go.
    CMeasure* RemoveMeasureAt(int index, bool compact);
    void ResizeMeasures(int count) { measures_.resize(std::size_t(count > 0 ? count : 0), nullptr); }
    void SwapMeasureSlots(int a, int b);
    // Removes slot INDEX from the list (the measure, if any, is not touched).
    void EraseMeasureSlot(int index);

    // ---------------------------------------------------------------- measure interface
    int GetStaffIndex() const override { return index_; }
    void SetMeasureAt(int barIndex, CMeasure* measure) override;
    CMeasure* GetMeasureAt(int barIndex) const override;
    void RemoveMeasure(CMeasure* measure) override;
    int GetOssiaKind() const override { return ossiaKind_; }
    int GetStaffNumber() const override { return index_; }
    bool IsStaffHidden() const override { return IsHidden(); }
    void SetOssiaKind(int kind) { ossiaKind_ = kind; }
    // Consecutive ossia staves directly above (below); -1 for an ossia staff.
    int CountOssiaAbove() const override;
    int CountOssiaBelow() const override;
    CMidiSyncObject* GetMidiTrack() const override { return GetPeer(); }
    void RelinkClefs() override;

    // ---------------------------------------------------------------- ossia staves
    // The n-th ossia above (from the topmost) or below (from the nearest), or null.
    CStaff* GetOssiaAbove(int n) const;
    CStaff* GetOssiaBelow(int n) const;
    // The n-th ossia above (below); with N equal to the count a new one, directly above the staff
    // (below its last ossia below), whose measures take the spacing of SOURCE's first measure.
    // Null for an ossia staff and for N above the count.
    CStaff* InsertOssiaAbove(CEditTransaction& transaction, int n, const CStaff* source);
    CStaff* InsertOssiaBelow(CEditTransaction& transaction, int n, const CStaff* source);

    // ---------------------------------------------------------------- names and template
    // "Ossia (top)" / "Ossia (bottom)" for ossia staves; else the own name, else the template's.
    std::string GetName() const;
    // Empty for an ossia staff; else the own abbreviation, else the template's.
    std::string GetAbbreviation() const;
    const std::string& GetOwnName() const { return name_; }
    const std::string& GetOwnAbbreviation() const { return abbreviation_; }
    void StoreName(const std::string& name) { name_ = name; }
    // Searches along the staff: inside the measure of the given chunk (the first measure when
    // none is given), then measure by measure, stopping at the staff's end or an empty slot.
    CMeasureChunk* FindNextChunk(const CMeasureChunk* after, std::uint32_t tag) const;
    CMeasureChunk* FindNextVertical(const CMeasureChunk* after) const;
    CMeasureChunk* FindNextNormalVertical(const CMeasureChunk* after) const;
    ly::IDurationChunk* FindNextInVoice(const ly::IDurationChunk* chunk, int voice) const;
    ly::IDurationChunk* FindNextInSlices(const ly::IDurationChunk* after) const;
    CMeasureChunk* FindPrevVertical(const CMeasureChunk* before) const;
    CMeasureChunk* FindPrevNormalVertical(const CMeasureChunk* before) const;
    ly::IDurationChunk* FindPrevInVoice(const ly::IDurationChunk* chunk, int voice) const;
    // The first meta chunk of the track-name type in the measures, in bar order; null when none.
    CMetaEvChunk* FindTrackNameEvent() const;
    // Mirrors the shown name in a track-name meta chunk at time 0 of the first measure (an ossia
    // staff has none). With a null TRANSACTION the change is made directly.
    void SyncTrackNameEvent(CEditTransaction* transaction);
    void StoreAbbreviation(const std::string& abbreviation) { abbreviation_ = abbreviation; }
    std::int32_t GetTemplateIndex() const { return templateIndex_; }
    void SetTemplateIndex(std::int32_t index) { templateIndex_ = index; }
    // The staff's entry of the score's voice table, or null.
    const VoiceTemplate* GetTemplate() const;
    std::uint32_t GetBracketing() const override { return std::uint32_t(bracketing_); }
    void SetBracketingValue(std::int32_t flags) { bracketing_ = flags; }
    int GetLineCount() const override { return lineCount_; }
    bool IsClefChaining() const { return clefChaining_; }
    void SetClefChaining(bool on) { clefChaining_ = on; }

    // ---------------------------------------------------------------- voices
    // The instrument of VOICE: the document's percussion instrument when the staff starts with
    // the percussion clef (null when it cannot be reached), else the voice's own one, created on
    // first use.
    CMidiInstrument* GetVoiceInstrument(int voice, ly::IScoreDocument* document = nullptr);
    // The voice's own instrument as it stands (null when none yet).
    CMidiInstrument* GetVoiceSlot(int voice) const;
    // Stores the instrument in the voice slot (unless there already) and links it back.
    void SetVoiceInstrumentObject(int voice, CMidiInstrument* instrument);
    // An instrument in the document's list when it can be reached, else a free one.
    CMidiInstrument* CreateVoiceInstrument(ly::IScoreDocument* document);
    // The voice's assigned program: its override, else the template's program byte.
    int GetVoiceProgram(int voice);
    // The instrument name of the voice's program in the voice table's name list.
    std::string GetVoiceProgramName(int voice);
    // True when the voice's instrument has no program override.
    bool IsVoiceInstrumentOwn(int voice);
    // Stores the override byte (255: none).
    void SetVoiceProgramOverride(int voice, int program);
    // Undoable: a program equal to the template's is stored as 255.
    void SetVoiceInstrument(CEditTransaction& transaction, int voice, int program);
    // The voice instrument's channel.
    int GetVoiceChannel(int voice);
    // The first measure starts with the percussion clef.
    bool HasPercussionClef() const;
    // Adds the voice instruments to the document's instrument list.
    void RegisterVoiceInstruments();

    // ---------------------------------------------------------------- long symbols
    const std::vector<CScoreObject*>& GetLongChunks() const { return longChunks_; }
    CScoreObject* FindLongChunkById(std::uint32_t id) const;
    // Takes a long symbol (once) and tells it its staff.
    void AddLongChunk(CScoreObject* data);
    // Lets a long symbol go without destroying it.
    void RemoveLongChunk(CScoreObject* data);
    // Whether the list holds DATA (compared by address only).
    bool ListsLongChunk(const CScoreObject* data) const;
    void RefreshLongChunks();
    // While held, RefreshLongChunks only notes that it is due; the last release refreshes once.
    void HoldLongChunkRefresh(bool hold);
    void RefreshLongChunksGeometry();
    // Every long symbol rebuilds its pieces and deletes itself when it is no longer complete;
    // then the MIDI side processes its pending changes.
    void DeleteLongChunks(CEditTransaction& transaction);
    // Every long symbol follows its anchors to their staff.
    void RehomeLongChunks(CEditTransaction& transaction);
    // The long-symbol markers outside the music are moved next to it: from the first measure
    // forwards and from the last one backwards, each up to the first measure with slices.
    void ReanchorLongEnds(CEditTransaction& transaction);

    // ---------------------------------------------------------------- upkeep when staves are combined
    // Every long symbol refreshes its MIDI performance.
    void NotifyLongChunks();
    // Every long symbol is shown again.
    void ShowLongChunks();
    // Switches clef chaining on, then clears and links the clef chain.
    void EnableMeasureChain();

    // ---------------------------------------------------------------- clef and key chains
    void ClearClefChain();
    void LinkClefChain();
    void RelinkMeasureChain();
    void RelinkKeySignatures();
    // Every measure deletes its clefs that repeat the clef in force; then the chain is relinked.
    void RemoveRedundantClefs(CEditTransaction& transaction);

    // ---------------------------------------------------------------- tests
    bool HasMeasureShownInLine() const;
    bool HasVisibleMeasure() const;
    // Some measure holds a chunk of VOICE (0 to 3).
    bool UsesVoice(int voice) const;
    // Some measure holds a selected chunk of TAG (0: any), its slices' selected parts included.
    bool HasSelectedChunk(std::uint32_t tag) const;

    // ---------------------------------------------------------------- undoable edits
    void SetNameAndAbbreviation(CEditTransaction& transaction, const std::string& name,
                                const std::string& abbreviation);
    void SetTemplate(CEditTransaction& transaction, std::int32_t index);
    void SetBracketing(CEditTransaction& transaction, std::int32_t flags);
    // A controller-10 event of PAN for each voice at the start of the first measure.
    void SetPanAllVoices(CEditTransaction& transaction, int pan);
    // Copies the measures from the first on into TARGET's bars from BARINDEX on (bars made where
    // missing), then the long symbols, the voice settings, the bracketing, template and names.
    // With EXTRASONLY only the long symbols and the voice settings are copied.
    void CopyInto(CStaff* target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                  PasteOptions* options, CProgressJob* job, int barIndex, std::int32_t longArgument,
                  bool extrasOnly);
    // Creates the measures missing in any bar, and shows every measure (both undoable).
    void CreateMissingMeasures(CEditTransaction& transaction);
    void ShowAllMeasures(CEditTransaction& transaction);
    void HideAllMeasures(CEditTransaction& transaction);
    // The measures before the first shown one take its spacing values.
    void ApplyToShownMeasures(CEditTransaction& transaction);

    // ---------------------------------------------------------------- whole-staff edits
    // One undo step "Delete staff": a normal staff takes the ossia staves directly above and
    // below it along; undo gives every staff back with its measures, values and voice settings.
    void Delete(CEditTransaction& transaction);
    // Clears every measure (hidden) of the staff and, for a normal staff, of its ossia staves.
    void ClearStaff(CEditTransaction& transaction);
    // An ossia staff shows the measures that hold an ossia piece and empties (clefs stay) and
    // hides its other shown measures; true when none held a piece (the staff may go). True at
    // once for a normal staff.
    bool RemoveOssiaContent(CEditTransaction& transaction);
    // Every long symbol deletes itself; then the part is laid out again.
    void DeleteAllLongChunks(CEditTransaction& transaction);
    // Detaches every measure with its chunks and destroys every long symbol, each into REMOVED,
    // then leaves the grid (which deletes the staff) and is added to REMOVED itself.
    void DetachAll(ObjectList* removed);
    // DetachAll when the staff is empty; true when it did.
    bool DetachAllIfEmpty(ObjectList* removed);
    // Every measure holds nothing but clefs, meta chunks and ends of long symbols.
    bool IsEmpty() const;
    // Every measure, from the last bar to the first, handing keys and clefs on.
    void DeleteAllMeasures(CEditTransaction& transaction);
    // A key signature equal in kind and count to the previous one goes; the keys are relinked.
    void RemoveRedundantKeySignatures(CEditTransaction& transaction);
    void DeleteAllKeySignatures(CEditTransaction& transaction);
    void DeleteAllClefs(CEditTransaction& transaction);
    // Every measure deletes its clefs through its delete-by-tag edit with WITHLONGENDS.
    void DeleteAllClefs(CEditTransaction& transaction, bool withLongEnds);
    // The key (the clef) in force in the first shown measure becomes the staff's only one.
    void ResetKeySignaturesToFirst(CEditTransaction& transaction);
    // With FLAG the clefs go through the measures' delete-by-tag edit (DeleteAllClefs with true).
    void ResetClefsToFirst(CEditTransaction& transaction, bool flag = false);

    // ---------------------------------------------------------------- passes over the measures
    // Bars FROM..TO: a hidden measure is shown and, with ADDREST, gets a whole rest.
    void ShowMeasureRange(CEditTransaction& transaction, int from, int to, bool addRest);
    void SetSpacingAll(CEditTransaction& transaction, std::int32_t top, std::int32_t bottom,
                       std::int32_t line);
    // Measure parameter 2 := VALUE in bars FROM..TO.
    void SetMinSpaceRange(CEditTransaction& transaction, std::int32_t value, int from, int to);
    // Each measure compresses (resets) its velocities; true when one changed.
    bool ScaleVelocities(CEditTransaction& transaction, double factor);
    bool ResetVelocities(CEditTransaction& transaction);
    // A hidden first measure takes the clef and the key signatures of the measures up to the
    // first shown one, in one undo step.
    void RemoveLeadingCourtesyItems(CEditTransaction& transaction);

    // ---------------------------------------------------------------- line edits (line_edit_services.cpp)
    // The measures from FIRST (the first bar's when null) to LAST (the last bar's when null)
    // delete their chunks of VOICE; nothing when FIRST or LAST is not on the staff.
    void SetVoiceOnRange(CEditTransaction& transaction, const CMeasure* first, const CMeasure* last,
                         int voice);

    // ---------------------------------------------------------------- tempo and dynamics passes (tempo_passes.cpp)
    // Each measure deletes its metronome marks without their flag (compresses their tempos);
    // true when one did.
    bool ResetTempoChanges(CEditTransaction& transaction);
    bool ScaleTempo(CEditTransaction& transaction, double factor);
    // Every dynamics mark of KIND takes the volume VALUE; every tempo word of KIND the tempo VALUE.
    void SetDynamicSymbolProperties(CEditTransaction& transaction, std::int32_t value, int kind);
    void SetTempoProperties(CEditTransaction& transaction, std::int32_t value, int kind);
    // Every hairpin ("Alt": crescendo text line) of KIND takes the velocities BEGIN and END; every
    // tempo line of KIND the tempo values BEGIN and END.
    void SetDynamicsProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end, int kind);
    void SetDynamicsPropertiesAlt(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  int kind);
    void SetAccelerandoProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  int kind);

    // ---------------------------------------------------------------- tuplet passes (tuplet_passes.cpp)
    // Every tuplet of NUMBER in the time of RATIO takes TEXT.
    void SetTupletText(CEditTransaction& transaction, int number, int ratio, const std::string& text);
    // From TUPLET's start marker on, each tuplet of NUMBER in the time of RATIO starting there is
    // hidden (shown); the walk ends at the first later measure where none starts.
    void ApplyToTupletRun(CEditTransaction& transaction, int number, int ratio, ly::ILongChunkData* tuplet,
                          bool hide);
    // Every tuplet takes the voice of the members on its bracket's side.
    void ChooseTupletVoices();
    // Every trill takes the permutation level VALUE (trill_passes.cpp).
    void SetTrillProperties(CEditTransaction& transaction, std::int32_t value);
    // Every slur takes the extension VALUE, used or not (ON) (trill_passes.cpp).
    void SetSlurProperties(CEditTransaction& transaction, std::uint8_t value, bool on);

    // ---------------------------------------------------------------- stems, voices and articulations (stem_passes.cpp)
    // Marks the chunks of the listed voices (-1: every voice) in every measure (with FLAG the
    // other voices of the slices are unmarked), the time signatures of the bars and the long
    // symbols of those voices or of none (-1).
    void MarkVoices(const int* voices, int count, bool flag);
    // Every selected chord flips its stem; when one did, the first measure refreshes its slices.
    bool FlipSelectedStems(CEditTransaction& transaction);
    // Every selected chord splits into two voices; every selected voice loses its permanent voice.
    void SplitSelectedStems(CEditTransaction& transaction);
    void SetDefaultVoiceOfSelection(CEditTransaction& transaction);
    // Selected chords with a stem (half notes and shorter), and how many there are.
    std::vector<ly::IDurationChunk*> SelectedStemmedChords() const;
    int CountSelectedStems() const { return int(SelectedStemmedChords().size()); }
    // GROUP: the selected up stems reach the highest tip among them, the down stems the lowest;
    // otherwise every selected stem takes the default length in its direction.
    void AlignSelectedStems(CEditTransaction& transaction, bool group);
    // The slice passes over every measure: the first two selected voices swap; the selected
    // chords toggle their half-beam side, lose their articulations, take articulation KIND.
    void SwapSelectedStems(CEditTransaction& transaction);
    void FlipHalfBeams(CEditTransaction& transaction);
    void DeleteSelectedArticulations(CEditTransaction& transaction);
    void ChangeSelectedArticulations(CEditTransaction& transaction, int kind, bool above);
    // Duration parameter INDEX := VALUE on every chord (STEMS) and rest (RESTS) of the staff.
    void SetDurationParamAll(CEditTransaction& transaction, int index, std::int32_t value, bool stems,
                             bool rests);
    // Every arpeggio of the staff takes the playback STYLE.
    void SetArpeggioStyleAll(CEditTransaction& transaction, int style);
    // Every selected voice moves by STEPS (and STAFFSHIFT staves).
    void ShiftSelectedPitches(CEditTransaction& transaction, std::int32_t steps, int staffShift);
    // Least common multiple of the measures' subdivisions (1 for an empty staff).
    std::int32_t GetDurationLcm() const;

    // ---------------------------------------------------------------- beams (beaming.cpp)
    // The selected stems shorter than a quarter of VOICE, grace or not, join one new beam.
    void BeamSelectedStems(CEditTransaction& transaction, int voice, bool grace);
    // Every selected stem leaves its beam; true when all of them were beamed in one beam (also
    // when none is selected).
    bool DetachSelectedStemsFromBeams(CEditTransaction& transaction);
    // The stem of every beam left with a single stem leaves it.
    void DetachSingleNoteBeams(CEditTransaction& transaction);
    // Every measure re-beams; the tuplets and trills rebuild their pieces.
    void RebeamMeasures(CEditTransaction& transaction);

    // ---------------------------------------------------------------- building without operations
    // The measure list takes the grid's bar count; every empty slot gets a new measure (fresh id
    // from the document's counter) in its bar.
    void FillMissingMeasures();
    // The long symbols and every measure's chunks go to OTHER's measure of the same bar.
    void MoveContentTo(CStaff& other);
    // OTHER's measures are appended to this staff's, which owns them now; its long symbols too.
    void AppendMeasuresOf(CStaff& other);

    // ---------------------------------------------------------------- spacing values (spacing_passes.cpp)
    // The spacing values of a measure, by parameter index.
    enum SpacingValue : int { kSpacingTop = 0, kSpacingBottom = 1, kSpacingLine = 2 };
    // Spacing value WHICH := VALUE in every measure, stored directly (no operation); another
    // index changes nothing.
    void SetSpacingValueAll(int which, std::int32_t value);

    // ---------------------------------------------------------------- file
    // The "staf" record, then the records of the long symbols (in selection mode the marked ones).
    void SaveRecord(RecordWriter& writer, bool selection);
    // Reference rows for the old-version reader.
    void SetPartRef(std::uint32_t id);
    void AddMeasureRef(std::uint32_t id);
    void AddLongChunkRef(std::uint32_t id);

private:
    // The MIDI side processes the pending changes of the staff's part.
    void FlushMidiUpdates();
    void EnsureReferenceRows();
    CStaff* InsertOssia(CEditTransaction& transaction, int kind, int index, const CStaff* source);
    void ReadVoiceBlock(RecordReader& reader, int voice);
    void WriteVoiceBlock(RecordWriter& writer, int voice) const;

    bool clefChaining_ = true;
    // While set, relinking the keys leaves the measures' notes to one pass at the end.
    bool keyApplyHeld_ = false;
    CSystemManager* grid_ = nullptr;
    int index_ = 0;
    std::vector<CMeasure*> measures_;
    std::vector<CScoreObject*> longChunks_;
    int refreshHolds_ = 0;
    bool refreshDue_ = false;
    std::int32_t lineCount_ = kDefaultLineCount;
    int ossiaKind_ = kNormal;
    std::int32_t templateIndex_ = 0;
    std::string name_;
    std::string abbreviation_;
    std::int32_t bracketing_ = kDefaultBracketing;
    std::array<CMidiInstrument*, kVoices> voices_{};
    // Solo flags read with the voice blocks, restored once the instruments join the list.
    std::array<bool, kVoices> loadedSolo_{};
};
