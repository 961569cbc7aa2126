#pragma once
// A part of a score: one independent piece of notation with its own grid of staves and bars.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "score/layout_changes.h"
#include "score/layout_seams.h"
#include "score/page_template.h"
#include "score/part_images.h"
#include "score/scoreobject.h"

class CBarlineChunk;
class CDC;
class CEditTransaction;
class CPasteAssociationsMap;
class CProgressJob;
struct PasteOptions;
namespace ly {
class IScoreSelection;
}
class CScore;
class CStaff;
class CSystem;
class CSystemManager;
class RecordReader;
class RecordWriter;

// What a new part is built from (the New Score dialog's choices, as its document hands them on).
struct NewPartDescription {
    struct Staff {
        int templateNumber = 0;       // entry of the score's voice table
        std::uint16_t groupWord = 7;  // staff-group flags
        int clefKind = 1;
        int key = 0;  // signed: sharps above 0, flats below
    };
    bool titleShown = true;
    bool creditsShown = true;
    std::string partName;
    int lines = 1;
    int barsPerLine = 4;
    // The space between systems is (second - first) x 127 / 2: the two distances in points.
    std::int32_t firstDistance = 0;
    std::int32_t secondDistance = 0;
    std::vector<Staff> staves{Staff{}};
    bool stereo = false;  // pan a two-staff part like a piano
    bool setClefs = true;
    // 7: every staff takes the clef of staff 1 and no key signature.
    int instrumentKind = 0;
    // Staff distance and note space in tenths of a point.
    std::int32_t staffDistance = 0;
    std::int32_t noteSpace = 0;
    PageTemplateList pageTemplates;
};

class CPart : public CScoreObject, public ly::ILayoutPart {
public:
    // Reference rows of a loaded part.
    enum : std::size_t { kRowStaves = 0, kRowBars = 1, kRowCount = 2 };
    // Undo names and texts.
    static constexpr const char* kPartNameFormat = "Part %i";
    static constexpr std::int32_t kFirstBarIndent = 6705;
    static constexpr std::int32_t kLabelOffset = -3048;
    static constexpr int kOneClefKind = 7;
    static constexpr int kSharps = 128;
    static constexpr int kFlats = 32;
    static constexpr const char* kPartAbbreviationFormat = "Prt%i";
    // Parameters by index.
    enum Param : int {
        kParamTitleShown = 0,
        kParamCreditsShown = 1,
        kParamTitleOffset = 2,
        kParamCreditsOffset = 3
    };
    // Files from this version on store the header offsets.
    static constexpr std::uint16_t kFirstVersionWithOffsets = 523;
    // A bar appended by AppendBars first gets this width, so that it fills a line of its own.
    static constexpr std::int32_t kAppendedBarWidth = 429496729;
    static constexpr std::int32_t kCreateStaffName = 44112;  // "Create staff"

    explicit CPart(std::uint32_t id);
    // Destroys the grid with everything in it.
    ~CPart() override;

    // ---------------------------------------------------------------- score object
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    // The part record body; the rows take the staff and bar ids.
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    // Renumbers the bars and carries the time signatures.
    void AfterLoad() override;
    // The grid's objects, then the part.
    void CollectObjects(ObjectList& list) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowStaves || row == kRowBars; }
    // The staves and bars the rows name make a whole grid: every cell has its measure (the same in
    // the bar and in the staff), neighbouring bars share their barline and every barline names the
    // bars on its sides.
    bool CheckLinks(const IdMap& map) const override;
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;

    // Writes the part record and every record below it; with MARKEDONLY only marked objects.
    virtual void SaveRecord(RecordWriter& writer, bool markedOnly);
    // Every measure re-measures its texts and lyrics with DC.
    virtual void UpdateTextMetrics(CDC* dc);

    // ---------------------------------------------------------------- attachment
    // After loading, before the references are resolved: the score, and a grid sized from the
    // reference rows (when the part has none yet).
    void AttachToScore(CScore* score);
    // A new part: an empty grid.
    void InitEmpty(CScore* score);
    // A new part: one staff and one bar with fresh ids.
    void SetScoreAndCreateGrid(CScore* score);
    // A new part: one staff and one bar with the given ids.
    void InitFromTemplate(CScore* score, std::uint32_t staffId, std::uint32_t barId, std::uint32_t measureId,
                          std::uint32_t startBarlineId, std::uint32_t endBarlineId);
    // A copy read back for TARGET: a grid with TARGET's id counter sized from the rows; detached.
    void CreateGridForCopy(CScore* target);
    // A detached copy of the part for TARGET with new ids from TARGET's document counter. A
    // score without parts numbers its first copy from 1; later copies go on from the counter.
    // Null when the copy does not read back.
    CPart* Clone(CScore* target);

    CScore* GetScore() const { return score_; }
    void SetScore(CScore* score) { score_ = score; }
    int GetPartIndex() const { return partIndex_; }
    void SetPartIndex(int index) { partIndex_ = index; }
    CSystemManager* GetGrid() const { return grid_.get(); }

    // ---------------------------------------------------------------- values
    const std::string& GetName() const { return name_; }
    void StoreName(std::string name) { name_ = std::move(name); }
    // 0 and 1 the header flags (0 or 1), 2 and 3 the offsets; 0 for any other index.
    std::int32_t GetParam(int index) const;
    // Stores a parameter (the flags as 0 or 1); other indexes are ignored.
    void SetParamValue(int index, std::int32_t value);
    // Undoable forms.
    void SetParam(CEditTransaction& transaction, int index, std::int32_t value);
    void SetName(CEditTransaction& transaction, const std::string& name);
    // Undoable: empties the grid and takes the part out of its score (the part is destroyed),
    // then closes the transaction level the caller opened.
    void Delete(CEditTransaction& transaction);
    PageTemplateList& GetPageTemplates() { return templates_; }
    const PageTemplateList& GetPageTemplates() const { return templates_; }
    // The scanned pages the part was recognised from, one slot per page of the part.
    PageImageList& GetPageImages() { return pageImages_; }
    const PageImageList& GetPageImages() const { return pageImages_; }
    // The path and page index of the image of page INDEX; false when it has none.
    bool GetPageImage(int index, std::string* path, std::int32_t* pageIndex) const {
        return pageImages_.GetPageImage(index, path, pageIndex);
    }
    bool HasPageImages() const { return pageImages_.HasPageImages(); }

    // ---------------------------------------------------------------- grid
    int GetSystemCount() const;
    CSystem* FindSystemById(std::uint32_t id, int* index = nullptr) const;
    CStaff* FindStaff(std::uint32_t id, int* index = nullptr) const;
    CBarlineChunk* FindBarline(std::uint32_t id) const;
    CScoreObject* FindLongChunkById(std::uint32_t id) const;
    // Bits 0 to 3 of MASKS[n] (n < COUNT): the voices the n-th non-ossia staff uses.
    void GetVoiceUsage(std::uint16_t* masks, int count) const;
    CStaff* AddStaff(int index, int ossiaKind, std::uint32_t id);
    std::int32_t RenumberBars();
    // Every staff drops the clefs that repeat the clef in force.
    void RemoveRedundantClefs(CEditTransaction& transaction, CProgressJob* job = nullptr);

    // ---------------------------------------------------------------- stems, voices and articulations of the selection (stem_passes.cpp)
    // The grid's selection passes of the same names.
    void BeamSelectedNotes(CEditTransaction& transaction);
    bool FlipSelectedStems(CEditTransaction& transaction);
    void SplitSelectedVoices(CEditTransaction& transaction);
    void SwapSelectedStems(CEditTransaction& transaction);
    void FlipHalfBeams(CEditTransaction& transaction);
    void SetDefaultVoices(CEditTransaction& transaction);
    void AlignSelectedStems(CEditTransaction& transaction);
    int DeleteSelectedArticulations(CEditTransaction& transaction);
    int ChangeSelectedArticulations(CEditTransaction& transaction, int kind, bool above);
    // The divisions of a quarter that every note of the part needs.
    std::int32_t GetDurationLcm() const;
    // The grid's voice usage (400 entries), then the part is laid out again.
    int ApplyVoiceUsage(CEditTransaction& transaction, const int* table);

    // ---------------------------------------------------------------- pages
    // The pages the last layout made (owned by the part).
    int GetPageCount() const;
    ScorePage* GetPage(int index) const;
    ScorePage* GetFirstPage() const { return GetPage(0); }
    ScorePage* GetLastPage() const { return GetPage(GetPageCount() - 1); }
    int IndexOfPage(const ScorePage* page) const;
    void AppendPagesTo(std::vector<ScorePage*>& pages) const;
    ly::PartPages* GetPages() const { return pages_.get(); }
    // Replaces the pages (the old ones are deleted first).
    void SetPages(std::unique_ptr<ly::PartPages> pages);
    // Takes the pages away from the part (the page flow keeps lines of the last layout).
    std::unique_ptr<ly::PartPages> ReleasePages() { return std::move(pages_); }
    // The page flow of the installed page layout; nothing without one.
    void LayoutPages(bool longView);
    // Every bar is spaced again.
    void RespaceAllBars(CEditTransaction& transaction);
    // Asks the score to lay the part out again.
    void Reformat();
    // The same after an edit: lines whose bars the recorded operations did not touch are kept.
    void ReformatAfterEdit();
    // What the operations applied since the last layout changed (the page flow takes it).
    ly::LayoutChanges& GetLayoutChanges() { return changes_; }

    // ly::ILayoutPart
    ScorePage* GetPrevPage(const ScorePage* page) const override;
    ScorePage* GetNextPage(const ScorePage* page) const override;
    bool IsFirstPage(const ScorePage* page) const override;
    bool GetPageImage(int pageIndex, std::string& path) const override;
    int GetStaffCount() const override;
    ly::ILayoutStaff* GetLayoutStaff(int index) const override;
    int GetNormalStaffIndex(int n) const override;

    // ---------------------------------------------------------------- layout edits
    // Resizes the bars from FIRST to LAST so that COUNT of them share each line, laying the part
    // out again after every line.
    void SetBarsPerLine(CEditTransaction& transaction, int first, int last, int count);
    // Appends COUNT times a bar followed by PIECES - 1 more, the PIECES bars sharing one line.
    void AppendBars(CEditTransaction& transaction, int count, int pieces);
    // A new staff of OSSIAKIND at INDEX next to NEIGHBOUR (or null), its measures hidden, joining
    // the neighbour's groups; null when none was made.
    CStaff* InsertStaff(CEditTransaction& transaction, int index, int ossiaKind, CStaff* neighbour);

    // ---------------------------------------------------------------- passes over the laid-out lines (part_line_passes.cpp)
    // Each is one undo level; nothing happens before the first layout.
    // Every line's other bars take its first bar's parameters and measure spacing.
    void UnifyLineBarParams(CEditTransaction& transaction);
    // Every line whose first bar's index is at least BARINDEX deletes its row of STAFF.
    void DeleteStaffRowsFrom(CEditTransaction& transaction, const CStaff* staff, int barIndex);
    // The first line, in page order, that holds BAR; null when none does.
    ScoreLine* FindLineOfObject(const CSystem* bar) const;

    // ---------------------------------------------------------------- new parts
    // Builds a new part (holding its one staff and bar) from DESCRIPTION, every change an
    // operation in TRANSACTION.
    void BuildFromScoreInfo(CEditTransaction& transaction, const NewPartDescription& description);
    // Spacing, clefs and key signatures of the staves from DESCRIPTION.
    void ApplyClefsAndKeys(CEditTransaction& transaction, const NewPartDescription& description);
    // Undoable: the page layout and templates of the part become those of TEMPLATES.
    void SetPageTemplatesValue(CEditTransaction& transaction, const PageTemplateList& templates);
    // After recognition, in a transaction of its own that records nothing: the grid's clean-up;
    // templates, bracketing and pan by the number of staves, or the staves named "Part 1",
    // "Part 2"...; adjacent ossia staves joined; the slices refreshed.
    void FinishRecognition();
    void FinishRecognition(CEditTransaction& transaction);
    // Reference rows for the old-version reader.
    void AddStaffReference(std::uint32_t id);
    void AddSystemReference(std::uint32_t id);

    // ---------------------------------------------------------------- recognition clean-up, structure, selection and copy
    // The pages of OTHER (a recognised page's part) are appended: its image regions and page
    // images follow this part's, its per-page templates and its grid are appended.
    void AppendPart(CPart& other, bool matchFromEnd);
    // The selection deleted (a bar left without a shown measure goes), then the bars refreshed.
    void DeleteSelection(CEditTransaction& transaction);
    // Every bar's refresh after an edit.
    void UpdateAllBars();
    void SelectAll(ly::IScoreSelection& selection);
    void SelectBars(ly::IScoreSelection& selection, int first, int last, int staffIndex);
    void SelectBarRange(ly::IScoreSelection& selection, int first, int last, int staffIndex);
    // Only the measures, or only the objects, of bars FIRST..LAST (-1: no limit) on staff
    // STAFFINDEX (-1: every staff).
    void SelectBarMeasures(ly::IScoreSelection& selection, int first, int last, int staffIndex);
    void SelectBarObjects(ly::IScoreSelection& selection, int first, int last, int staffIndex);
    void ExpandMultiRests(CEditTransaction& transaction);
    void RemoveRedundantKeySignatures(CEditTransaction& transaction, CProgressJob* job = nullptr);
    void UnifyKeySignaturesAcrossStaves(CEditTransaction& transaction);
    void ResetKeySignaturesToFirst(CEditTransaction& transaction);
    void ResetTimeSignaturesToFirst(CEditTransaction& transaction);
    void RemoveRedundantTimeSignatures(CEditTransaction& transaction);
    void ResetClefsToFirst(CEditTransaction& transaction, bool flag = false);
    // Bar parameter 1 := VALUE on the first bar and 0 on the others, parameter 2 := 0 on every
    // bar; returns the bar count.
    int ResetBarParams(CEditTransaction& transaction, std::int32_t value);
    // Every bar's parameter 0 := VALUE.
    void SetBarParam0(CEditTransaction& transaction, std::int32_t value);
    // Every staff moves its selected voices by STEPS (and STAFFSHIFT staves); returns the staff
    // count.
    int EditSelectedShapes(CEditTransaction& transaction, std::int32_t steps, int staffShift);
    void RemoveEmptyOssiaStaves(CEditTransaction& transaction);
    // Every staff's long symbols follow their anchors to their staves.
    void UpdateLongChunkAnchors(CEditTransaction& transaction);
    // The staff groups re-derived from the staves' flags and applied.
    void RebuildBracketing(CEditTransaction& transaction);
    // Every measure's line distance := VALUE (top and bottom distances kept).
    void SetLineDistance(CEditTransaction& transaction, std::int32_t value);
    // Every bar's parameter 0 := VALUE; every measure takes TOP and BOTTOM (its line distance kept).
    void SetStaffDistances(CEditTransaction& transaction, std::int32_t value, std::int32_t top,
                           std::int32_t bottom);
    // The long symbols' geometry of every staff.
    void RelinkStaves();
    // Pastes the part's bars and staves into TARGET from BARINDEX on.
    virtual void CopyInto(CSystemManager& target, int barIndex, CEditTransaction& transaction,
                          CPasteAssociationsMap& map, PasteOptions* options);

    // ---------------------------------------------------------------- velocity, tempo and dynamics passes (tempo_passes.cpp)
    // The grid's passes over every staff; the first four answer whether something changed.
    bool ScaleVelocities(CEditTransaction& transaction, double factor);
    bool ResetVelocities(CEditTransaction& transaction);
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

private:
    void EnsureReferenceRows();
    void CreateGrid();

    CScore* score_ = nullptr;
    // Declared after the grid: deleted before it (rows hand records back through its chunks).
    std::unique_ptr<CSystemManager> grid_;
    std::unique_ptr<ly::PartPages> pages_;
    int partIndex_ = 0;
    std::string name_;
    bool titleShown_ = false;
    bool creditsShown_ = false;
    std::int32_t titleOffset_ = 0;
    std::int32_t creditsOffset_ = 0;
    PageTemplateList templates_;
    PageImageList pageImages_;
    ly::LayoutChanges changes_;
};
