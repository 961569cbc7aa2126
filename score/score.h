#pragma once
// The score: the root of the score model, holding the parts, and its native file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/change_recorder.h"
#include "platform/services.h"
#include "score/drum_set.h"
#include "score/drum_track_list.h"
#include "score/layout_changes.h"
#include "score/score_table_ops.h"
#include "score/scoreobject.h"
#include "score/textstyle.h"
#include "score/voicetable.h"

class CDC;
class CEditTransaction;
class IPropertiesOwner;
class CPart;
class CScore;
class CProgressJob;
class RecordReader;
class RecordWriter;

namespace ly {
class IScoreDocument;
}

// Why the last CScore::Load failed.
enum class ScoreLoadError {
    kNone,
    kNotScoreFile,  // the magic is neither "ENF " nor "EMNF"
    kNewerVersion,  // written by a newer version of the program
    kOldVersion,    // a version below 512, which this build does not read
    kDamaged,       // cut short or inconsistent records
};

// Reader of the score files older than version 512.
class IOldScoreReader {
public:
    virtual ~IOldScoreReader() = default;
    // Reads the file from just after its header: every object it makes goes into LIST, the ids
    // of the score's parts in order into PARTIDS. False when the file cannot be read.
    virtual bool Read(RecordReader& reader, CScore& score, ObjectList& list,
                      std::vector<std::uint32_t>& partIds) = 0;
    // Fix-ups over the linked objects, before they take fresh ids.
    virtual void FixUp(ObjectList& list) {}
};

// Makes the reader for one old file (null when old files cannot be read).
using OldScoreReaderFactory = std::unique_ptr<IOldScoreReader> (*)();

namespace ly {
// The application service of the old-file reader; without one, old files are refused as of an
// incorrect version.
struct OldScoreReaderService {
    using Value = OldScoreReaderFactory;
};
}  // namespace ly

class PageTemplateList;
class ScorePage;
struct NewPartDescription;
struct PageImageEntry;
namespace ly {
class ScoreLayoutState;
}

namespace ly {
// Lays out the pages of a part (LONGVIEW: the long view's flow); installed by the page layout.
struct PartLayoutService {
    using Value = void (*)(CPart& part, bool longView);
};
}  // namespace ly

// What a new score is made of: a template file, or (template 7) the custom part described.
struct NewScoreSettings {
    static constexpr int kCustomTemplate = 7;
    int templateIndex = kCustomTemplate;
    // The template's file in the "Templates" data folder.
    std::string templateFile;
    std::string title;
    std::string composer;
    std::int32_t beatUnit = 4;
    std::int32_t dots = 0;
    std::int32_t tempo = 120;
    const NewPartDescription* part = nullptr;
};

class CScore : public CScoreObject, public ly::IScoreTables, public ly::IChangeRecorder {
public:
    static constexpr int kPorts = 32;
    static constexpr std::uint16_t kDefaultPortLevel = 0xCCCC;
    static constexpr std::int32_t kDefaultDrumPan = 64;
    static constexpr std::int32_t kDefaultDrumVolume = 100;
    // Version gates of the "scor" body.
    static constexpr std::uint16_t kFirstVersionWithCurrentPart = 513;
    static constexpr std::uint16_t kFirstVersionWithFlag = 516;
    static constexpr std::uint16_t kFirstVersionWithDrumLevels = 525;
    static constexpr std::uint16_t kFirstVersionWithPortLevels = 528;
    // Undo names.
    static constexpr std::int32_t kRemoveUselessClefsName = 44094;  // "Remove useless clefs"
    static constexpr std::int32_t kInsertPartName = 44121;          // "Insert part"
    static constexpr std::int32_t kDeletePartName = 44124;          // "Delete part"

    explicit CScore(std::uint32_t id = 0);
    ~CScore() override;

    void SetDocument(ly::IScoreDocument* document) { document_ = document; }
    ly::IScoreDocument* GetDocument() const { return document_; }
    // The document's object-id counter, or null without a document.
    std::uint32_t* GetIdCounter() const;
    // The document settings, or null.
    const IPropertiesOwner* GetSettings() const;
    // A document preference, FALLBACK when it cannot be read.
    std::int32_t GetPreferenceInt(std::int32_t id, std::int32_t fallback) const;

    VoiceTable& GetVoiceTable() { return voices_; }
    const VoiceTable& GetVoiceTable() const override { return voices_; }
    CETextStyleMgr& GetTextStyles() { return styles_; }
    const CETextStyleMgr& GetTextStyles() const override { return styles_; }
    ScoreDrumSet& GetDrumSet() { return drumSet_; }
    CDrumTrackList& GetDrumTrack() { return drumTrack_; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    const std::string& GetComposer() const { return composer_; }
    void SetComposer(std::string composer) { composer_ = std::move(composer); }
    // Default tempo: beat unit (4 a quarter note), dots, beats per minute.
    void GetDefaultTempo(std::int32_t& beatUnit, std::int32_t& dots, std::int32_t& bpm) const;
    void StoreDefaultTempo(std::int32_t beatUnit, std::int32_t dots, std::int32_t bpm);
    // The default tempo in quarter notes per minute.
    std::int32_t GetDefaultQuarterBpm() const;
    // Undoable form, as its own group "Set default tempo".
    void SetDefaultTempo(CEditTransaction& transaction, std::int32_t beatUnit, std::int32_t dots,
                         std::int32_t bpm);
    // Quarter = 60 when the first bar of the first part is in 2/4; a score without a part or a
    // bar is left alone.
    void SetMetronomeDefault(CEditTransaction& transaction);
    // The flag parameter for index 0; false for any other.
    bool GetParamFlag(int index) const { return index == 0 && flag_; }
    // Stores the flag for index 0; another index is answered back and nothing stored.
    int SetParamFlag(int index, bool value);
    // Undoable form.
    void SetParam(CEditTransaction& transaction, int index, bool value);
    // Output-port volume levels (WHICH 0 or 1) of port 0 to 31; 0 outside.
    std::uint16_t GetPortLevel(int which, int port) const;
    void SetPortLevel(int which, int port, std::uint16_t level);
    // Changes with every pagination; never 0.
    std::int32_t GetLayoutSerial() const { return layoutSerial_; }
    void AdvanceLayoutSerial();
    std::int32_t GetLayoutMode() const { return layoutMode_; }
    void SetLayoutMode(std::int32_t mode);
    // How instrument numbers are named: 0 General MIDI, 1 MT-32, 2 numeric.
    std::int16_t GetInstrumentSystem() const { return instrumentSystem_; }
    void SetInstrumentSystem(std::int16_t system) { instrumentSystem_ = system; }

    int GetPartCount() const { return int(parts_.size()); }
    // The part at INDEX, or null outside the list.
    CPart* GetPart(int index) const;
    // Appends the part, renumbers the part indexes and sets the part's score.
    void AddPart(CPart* part);
    CPart* FindPartById(std::uint32_t id) const;
    int IndexOfPart(const CPart* part) const;
    // The first marked part, or null.
    CPart* FindPartWithMarkedFlag() const;
    // Every part remembers its selection; answers how many have one.
    int CountPartsWithMarkState();
    // Some part has a page image.
    bool HasPageBitmaps() const;
    CPart* GetCurrentPart() const { return currentPart_; }
    void SetCurrentPart(CPart* part) { currentPart_ = part; }
    std::uint32_t GetStoredCurrentPartId() const { return storedCurrentPartId_; }
    // A new part with the given id and the ids of its first staff, bar, measure and barlines at
    // INDEX (clamped).
    CPart* CreatePart(int index, std::uint32_t id, std::uint32_t staffId, std::uint32_t barId,
                      std::uint32_t measureId, std::uint32_t startBarlineId, std::uint32_t endBarlineId);
    // Undoable: a new part at INDEX with fresh ids; null when none was made.
    CPart* InsertPart(CEditTransaction& transaction, int index);
    // The same, then the part is built from DESCRIPTION and every part is laid out.
    CPart* InsertPartFromTemplate(CEditTransaction& transaction, int index,
                                  const NewPartDescription& description);
    // Every part takes the page layout, the paper and the four templates of TEMPLATES; its own
    // templates of single pages stay. JOB, when given, takes a step per part.
    void ApplyPageTemplates(CEditTransaction& transaction, const PageTemplateList& templates,
                            CProgressJob* job = nullptr);
    // A new score for DOCUMENT from the New Score settings; false when a template file cannot be
    // loaded.
    bool CreateFromTemplate(ly::IScoreDocument* document, const NewScoreSettings& settings);
    // Takes the part at INDEX out and destroys it, with its MIDI part.
    void RemovePartAt(int index);
    // Undoable: deletes PART (which is destroyed) and lays out every part.
    void RemovePart(CPart* part, CEditTransaction& transaction);
    // Renumbers the bars of every part.
    void RenumberAllParts();
    // A copy of this score for DOCUMENT: every part (or only PART) with new ids, and the score's
    // own data.
    std::unique_ptr<CScore> Clone(ly::IScoreDocument* document, CPart* part = nullptr);
    // Copies the voice table and the text styles of SOURCE.
    void CopyVoicesAndStyles(const CScore& source);

    // The score is the root of id paths: its id is not part of them; it holds the parts.
    ly::ObjectId GetPathId() const override { return 0; }
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;

    // Collects what each part collects, in part order (not the score itself).
    void CollectObjects(ObjectList& list) override;

    // Writes the file header and every record of the score.
    void Save(RecordWriter& writer);
    // Reads a score from a reader that holds the whole file. The score must be empty. On failure
    // the score stays empty and the reason is reported to the user (except for a file that is
    // not a score file) and kept in GetLoadError().
    bool Load(ly::IScoreDocument* document, RecordReader& reader);
    // The record loop and linking, run on the loading thread by Load.
    bool LoadRecords(CProgressJob* job);
    ScoreLoadError GetLoadError() const { return loadError_; }
    // The transaction of a running load (no undo history, ids from the document), or null.
    CEditTransaction* GetLoadTransaction() const { return loadTransaction_; }

    // The score's own data in the "scor" record, after the part ids.
    void LoadBody(RecordReader& reader) override;
    virtual void SaveBody(RecordWriter& writer);

    // Lets every staff re-measure its texts with the document's screen context.
    void MeasureTextsWithScreenDC();
    // Every part lets its staves re-measure their texts.
    void UpdateStaffMetrics(CDC* dc);
    // Re-measures the texts, then lays out every part twice.
    void MeasureTextsAndPaginate(CDC* dc);
    // Lays out the given part, or every part.
    void Paginate(CPart* part);
    // What the last pagination changed on the pages (the page flow fills it in).
    ly::LayoutDamage& GetLayoutDamage() { return damage_; }
    const ly::LayoutDamage& GetLayoutDamage() const { return damage_; }
    // ly::IChangeRecorder: the parts note the bars an operation changes (or that the whole part
    // changed) for their next layout.
    void BeforeApply(const COperation& operation) override;
    void AfterApply(const COperation& operation) override;
    // The pages of every part in part order; each page learns its place in the list.
    void RebuildPageList();
    const std::vector<ScorePage*>& GetPages() const { return pages_; }
    // Index in the list of all pages, -1 when absent.
    int IndexOfPage(const ScorePage* page) const;
    // What the page model keeps for the score (made by the page model on first use).
    ly::ScoreLayoutState* GetLayoutState() const { return layoutState_.get(); }
    void SetLayoutState(std::unique_ptr<ly::ScoreLayoutState> state);
    // Removes the clefs that change nothing, in every part (after an old file is read).
    void RemoveUselessClefs(CEditTransaction& transaction, CProgressJob* job);
    // Every part's staves relink their clef chains; every bar recomputes its times.
    void RelinkAllStaves();
    void RecomputeAllTimes();
    // "Apply auto spacing": every bar holding a wholly selected measure in every part is spaced
    // again; true when any was.
    bool AnySelectedBarRespaced(CEditTransaction& transaction);
    // Every part deletes what is selected in it and updates its bars, in the caller's group.
    void ForEachPartApply(CEditTransaction& transaction);
    // Every part's grid runs its after-edit pass over the bars.
    void ForEachPartManagerPass();
    // "Apply auto beaming": every wholly selected measure not on an ossia staff in every part
    // re-beams; true when any did.
    bool AnySystemFlag(CEditTransaction& transaction);

    // ---------------------------------------------------------------- MIDI, page images, spacing (score_links.cpp)
    // Links MIDI as the score's MIDI peer and lets it build its whole tree from the score; nothing
    // when it already is the peer. With SETPEER the score takes the link itself first (without a
    // MIDI model installed that is all). A null MIDI with SETPEER drops the score's side only.
    void LinkMidi(CMidiSyncObject* midi, bool setPeer);
    // MIDI takes the score's two volume levels of every output port.
    void CopyPortVolumesTo(CMidiSyncObject* midi) const;
    // Every bar of every part hands its MIDI flag to its MIDI column.
    void UpdateMidiSystems();
    // False at the first part with a page image that could not be loaded.
    bool CheckAllPageImages() const;
    // Every part appends its page-image entries (and empty ones for its pages without) to LIST.
    void RefreshPageBitmaps(std::vector<PageImageEntry>& list) const;
    // The part at PARTINDEX takes the image of page PAGENUMBER (from 1) of PATH for its page
    // PAGEINDEX (an empty path empties the slot); moved files are looked for in FOLDER. False
    // for an index outside the parts or an image that could not be loaded.
    bool SetPartPageImage(int partIndex, int pageIndex, const std::string& path, std::int32_t pageNumber,
                          const std::string& folder = std::string());
    // Every measure of every part takes VALUE as its top distance (its bottom distance), directly.
    void ApplySpacingValue(std::int32_t value);
    void ApplySecondSpacingValue(std::int32_t value);
    // Every staff of every part sets duration parameter INDEX := VALUE on its chords (STEMS) and
    // rests (RESTS), each change an operation of TRANSACTION (the caller's group).
    void ApplyStaffOperationFourValues(CEditTransaction& transaction, int index, std::int32_t value,
                                       bool stems, bool rests);
    // Every arpeggio of every part takes the playback style VALUE, each change an operation of
    // TRANSACTION (the caller's group).
    void ApplyToPartStaves(CEditTransaction& transaction, std::int32_t value);
    // Fills the score of DOCUMENT from the file at PATH through the installed importer (no undo
    // history); on success the texts are measured and every part is laid out twice. False when
    // the import fails or no importer is installed.
    bool ImportFile(ly::IScoreDocument* document, const std::string& path);

    // ---------------------------------------------------------------- recognition clean-up
    // Completes a score built by recognition: every part's clean-up, times, layout; then, in a
    // transaction that records nothing, the useless clefs go, the leading measures take the
    // spacing of the first shown one, and a first bar in 2/4 sets quarter = 60.
    void AfterRecognition();
    // Every part's clean-up after recognition.
    void FinishRecognizedParts(CEditTransaction& transaction);
    // Takes the first part of PAGE (a recognised page): as a new part (ASNEWPART, or when this
    // score has none) or appended to the last part; PAGE's own text styles join this score's.
    // PAGE is left without parts.
    void AppendPageScore(CScore& page, bool asNewPart, bool matchFromEnd);

    // ---------------------------------------------------------------- tempo, dynamics, velocities, tables (tempo_passes.cpp, text_passes.cpp)
    // Undo titles of the score-wide edits.
    static constexpr std::int32_t kChangeVelocityName = 44130;           // "Change velocity"
    static constexpr std::int32_t kEditTempoName = 63503;                // "Edit tempo"
    static constexpr std::int32_t kDynamicSymbolPropertiesName = 44109;  // "Dynamic symbol properties"
    static constexpr std::int32_t kTempoPropertiesName = 44111;          // "Tempo properties"
    static constexpr std::int32_t kDynamicsPropertiesName = 44104;       // "Dynamics properties"
    // "Accelerando/descelerando properties"
    static constexpr std::int32_t kAccelerandoPropertiesName = 44108;
    // One titled undo step applying the part pass of every part; the first four answer whether
    // some part changed something.
    bool ScaleVelocities(CEditTransaction& transaction, double factor);
    bool ResetVelocities(CEditTransaction& transaction);
    bool ResetTempoChanges(CEditTransaction& transaction);
    bool ScaleTempo(CEditTransaction& transaction, double factor);
    // Every dynamics mark of KIND takes the volume VALUE; every tempo word of KIND the tempo VALUE.
    void SetDynamicSymbolProperties(CEditTransaction& transaction, std::int32_t value, int kind);
    void SetTempoProperties(CEditTransaction& transaction, std::int32_t value, int kind);
    // Every tuplet of NUMBER in the time of RATIO in every part takes TEXT, in one step.
    void SetTupletText(CEditTransaction& transaction, int number, int ratio, const std::string& text);
    // Every trill of every part takes the permutation level VALUE, in one step.
    void SetTrillProperties(CEditTransaction& transaction, std::int32_t value);
    // Every slur of every part takes the extension VALUE (ON: the extension is used), in one
    // step "Slur properties".
    void SetSlurProperties(CEditTransaction& transaction, std::uint8_t value, bool on);
    // One titled undo step: every hairpin ("Alt": crescendo text line) of KIND takes the
    // velocities BEGIN and END; every tempo line of KIND the tempo values BEGIN and END.
    void SetDynamicsProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end, int kind);
    void SetDynamicsPropertiesAlt(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  int kind);
    void SetAccelerandoProperties(CEditTransaction& transaction, std::int32_t begin, std::int32_t end,
                                  int kind);
    // ly::IScoreTables: the tables are copied in whole.
    void SetTextStyles(const CETextStyleMgr& table) override { styles_ = table; }
    void SetVoiceTable(const VoiceTable& table) override { voices_ = table; }
    // TARGET's styles (voice table) with this score's merged in, as an undoable change of TARGET;
    // MAP gets, for each style (template) of this score, its index in TARGET's new table.
    void ChangeTextStyles(CScore& target, CEditTransaction& transaction, std::vector<int>& map);
    void ChangeVoiceTable(CScore& target, CEditTransaction& transaction, std::vector<int>& map);
    // Every text of every part takes the style MAP gives its style (a negative entry keeps it);
    // every selected text takes STYLE.
    void RemapTextStyles(CEditTransaction& transaction, const std::vector<int>& map);
    void ApplyTextStyleToSelection(CEditTransaction& transaction, std::int32_t style);

    // ---------------------------------------------------------------- parts kept by their deletion (score_parts.cpp)
    // Takes the part at INDEX out without destroying it: it leaves the current part, its MIDI part
    // is destroyed and its pages go; null outside the list.
    std::unique_ptr<CPart> DetachPartAt(int index);
    // Puts a detached part back at INDEX (clamped) and lays every part out; CURRENT makes it the
    // current part again.
    CPart* ReattachPart(int index, std::unique_ptr<CPart> part, bool current);

    // ---------------------------------------------------------------- automatic drum track (score_drum_track.cpp)
    static constexpr std::int32_t kChangeDrumTrackName = 44156;  // "Change automatic drum track pattern"
    // The drum track takes DRUMS (none: it is emptied) and PART becomes the current part; the MIDI
    // peer plays the drum track in PART's MIDI part when PART is given and a style of the track
    // loads, else in none.
    void SetDrumTrack(const CDrumTrackList* drums, CPart* part);
    // Undoable form, as its own group "Change automatic drum track pattern".
    void ChangeDrumTrack(CEditTransaction& transaction, const CDrumTrackList& drums, CPart* part);
    static constexpr std::int32_t kChangeDrumSetName = 44160;  // "Change Drum Set"
    // Undoable: the score takes DRUMS as its drum set, as its own group "Change Drum Set".
    void ChangeDrumSet(CEditTransaction& transaction, const ScoreDrumSet& drums);

private:
    void DeleteParts();
    // The change OPERATION makes, as far as its path tells before (AFTER false) or after it runs.
    void RecordChange(const COperation& operation, bool after);
    bool changeChunkSeen_ = false;
    ly::LayoutDamage damage_;
    void RenumberPartIndexes();
    bool ReadCurrentFile(RecordReader& reader, ObjectList& list, std::vector<std::uint32_t>& partIds);

    void ReadSettingsBlock(RecordReader& reader);
    void WriteSettingsBlock(RecordWriter& writer) const;

    ly::IScoreDocument* document_ = nullptr;
    VoiceTable voices_;
    ScoreDrumSet drumSet_;
    CETextStyleMgr styles_;
    std::uint16_t portLevels_[2][kPorts];
    CDrumTrackList drumTrack_;
    std::int32_t layoutSerial_ = 1;
    std::int32_t layoutMode_ = 1;
    std::int16_t instrumentSystem_ = 0;
    std::int32_t beatUnit_ = 4;
    std::int32_t dots_ = 0;
    std::int32_t bpm_ = 120;
    std::string title_;
    std::string composer_;
    bool flag_ = false;
    std::vector<CPart*> parts_;
    std::vector<ScorePage*> pages_;
    // Deleted after the parts (their chunks hand records back to its pools).
    std::unique_ptr<ly::ScoreLayoutState> layoutState_;
    CPart* currentPart_ = nullptr;
    std::uint32_t storedCurrentPartId_ = 0;
    std::uint32_t ownIdCounter_ = 0;
    RecordReader* loadReader_ = nullptr;
    CEditTransaction* loadTransaction_ = nullptr;
    ScoreLoadError loadError_ = ScoreLoadError::kNone;
};
