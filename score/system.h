#pragma once
// A bar (CSystem): one bar of a part across all its staves. It owns one measure per staff and
// carries what its measures share: its width, its start and end barlines (shared with the
// neighbouring bars), the time signature in force, the multi-measure-rest count, the layout
// parameters of the line it may begin and the tempo in force at its start.
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "score/grid_seams.h"
#include "score/layout_seams.h"
#include "score/scoreobject.h"

class CBarlineChunk;
namespace ly {
class ITimeSignatureChunk;
}
class CChunk;
class CEditTransaction;
class CPasteAssociationsMap;
struct PasteOptions;
class CMeasure;
class CPart;
class CScore;
class CStaff;
class CSystemManager;
class IPropertiesOwner;
class RecordReader;
class RecordWriter;
namespace ly {
class IScoreSelection;
}

// OBJECT's part PARTID exists and lists it in its reference row PARTROW.
bool GridObjectListedByPart(const CScoreObject& object, std::uint32_t partId, const IdMap& map,
                            std::size_t partRow);

class CSystem;

namespace ly {
// Places the slices of a bar across its width; installed by the layout. True when it placed them.
struct BarSpacingService {
    using Value = bool (*)(CSystem& bar, CEditTransaction& transaction);
};
}  // namespace ly

class CSystem : public CScoreObject, public ly::ILayoutBar {
public:
    static constexpr std::int32_t kDefaultWidth = 21336;
    static constexpr std::int32_t kDefaultTempo = 120;
    static constexpr std::int32_t kWholeNote = 0x2A000;
    // Parameter indexes; 5 is the MIDI flag.
    static constexpr int kParamCount = 6;
    static constexpr int kParamMidiFlag = 5;
    // Undo name of a multi-measure rest.
    static constexpr std::int32_t kMultiRestName = 44088;  // "Insert multi-measure rest symbol"
    // Document preference "Time Signature": 1 plays all measures as written.
    static constexpr std::int32_t kTimeSignatureModeSetting = 8321;

    // The bar MEASURE belongs to, or null.
    static CSystem* OfMeasure(const CMeasure* measure);
    // Reference rows of a loaded bar.
    enum : std::size_t {
        kRowMeasures = 0,
        kRowPart = 1,
        kRowBarlines = 2,
        kRowTimeSignature = 3,
        kRowCount = 4
    };

    explicit CSystem(std::uint32_t id, int staffCount = 0, CSystemManager* grid = nullptr, int index = -1);
    // Leaves its time signature, releases both barlines and destroys its measures.
    ~CSystem() override;

    // ---------------------------------------------------------------- score object
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    void CollectObjects(ObjectList& list) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowMeasures; }
    // The part the bar names lists it.
    bool CheckLinks(const IdMap& map) const override;
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;
    ly::IPathObject* GetPathOwner(int level) override;

    // ---------------------------------------------------------------- grid
    CSystemManager* GetGrid() const { return grid_; }
    void SetGrid(CSystemManager* grid) { grid_ = grid; }
    CPart* GetPart() const;
    CScore* GetScore() const;
    // The document settings, or null.
    const IPropertiesOwner* GetSettings() const override;
    // Index in the grid: INT_MAX when the grid does not hold the bar.
    int GetIndex() const;
    int GetStoredIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool IsFirst() const { return GetIndex() == 0; }
    // Through the end (start) barline's other bar; without a barline the grid's neighbour.
    CSystem* GetNext() const;
    CSystem* GetPrev() const;

    // ---------------------------------------------------------------- measures
    int GetMeasureCount() const override { return int(measures_.size()); }
    const std::vector<CMeasure*>& GetMeasures() const { return measures_; }
    // The measure of a staff, null outside the bar.
    CMeasure* GetMeasure(int staffIndex) const override;
    // The n-th measure on a non-ossia staff and its staff index (null and the count when none).
    CMeasure* GetNormalMeasure(int n, int* staffIndex = nullptr) const;
    CStaff* GetStaffAt(int staffIndex) const;
    CMeasure* FindMeasureById(std::uint32_t id) const;
    CMeasure* FindFirstVisibleMeasure() const;
    CMeasure* FindLastVisibleMeasure() const;
    // Empties a slot and returns its measure.
    CMeasure* TakeMeasureAt(int staffIndex);
    // Puts every measure into the slot of its staff in the order of STAVES (a staff without a
    // measure here gets an empty slot).
    void ReorderMeasures(const std::vector<CStaff*>& staves);
    void ResizeMeasures(int count) { measures_.resize(std::size_t(count > 0 ? count : 0), nullptr); }

    // ---------------------------------------------------------------- measure interface
    int GetBarIndex() const override { return index_; }
    std::int32_t GetTimeSignatureLength() const override;
    std::int32_t GetBarWidth() const override { return actualWidth_; }
    std::int32_t GetLeftInset() const override { return leftInset_; }
    std::int32_t GetRightInset() const override { return rightInset_; }
    std::int32_t GetNominalWidth() const override { return nominalWidth_; }
    void RecomputeTimes() override;
    // While MEASURE is set, RecomputeTimes retimes only that measure (for a build that touches
    // nothing else of the bar); setting null again retimes the whole bar once, when it is due.
    void FocusRetiming(CMeasure* measure);
    // Recomputes the bar's times, then spaces its slices; true when they were placed.
    bool Respace(CEditTransaction& transaction);
    // Every measure not on an ossia staff re-beams (only the wholly selected ones; true when
    // any did).
    void RebeamAll(CEditTransaction& transaction);
    bool RebeamWholeSelected(CEditTransaction& transaction);
    void SetMeasureAt(int staffIndex, CMeasure* measure) override;
    void RemoveMeasure(CMeasure* measure) override;
    int IndexOfMeasure(const CMeasure* measure) const override;
    CMeasure* GetNeighbourBarMeasure(int direction, int staffIndex) const override;
    CMidiSyncObject* GetMidiSystem() const override { return GetPeer(); }
    CChunk* GetBarline(bool start) const override;
    CChunk* GetTimeSignatureChunk() const override { return timeSignature_; }
    CMeasure* GetMeasureBelow(const CMeasure* measure, bool onlyShown) const override;
    CMeasure* GetMeasureAbove(const CMeasure* measure, bool onlyShown) const override;
    bool IsLengthFromTimeSignature() const override;
    std::int32_t GetMultiRestCount() const override { return multiRestCount_; }
    void UpdateContentLength() override;
    std::uint32_t GetContentLength() const override { return contentLength_; }
    bool AnyFlaggedAmong(int count) const override;
    void FlagAllMeasures() override;

    // ---------------------------------------------------------------- page model
    ly::ILayoutStaff* GetStaff(int staffIndex) const override;
    void SetActualWidth(std::int32_t width) override { actualWidth_ = width; }
    void SetContentInset(std::int32_t inset) override { leftInset_ = inset; }
    void SetEndReserve(std::int32_t reserve) override { rightInset_ = reserve; }
    bool GetTimeSignature(ly::TimeSignatureValue& out) const override;
    ly::ILayoutBar* GetNextBar() const override { return GetNext(); }

    // ---------------------------------------------------------------- barlines
    CBarlineChunk* GetStartBarline() const { return startBarline_; }
    CBarlineChunk* GetEndBarline() const { return endBarline_; }
    // Replaces the start or end barline; the replaced one is released from this bar (into
    // RELEASED when given). Answers success.
    bool SetBarline(bool isStart, CBarlineChunk* barline, ObjectList* released);
    // Releases that barline and clears the link.
    void ReleaseBarline(bool isStart, ObjectList* released);
    // Sets the link without touching the barline (the barline keeps its own links).
    void LinkBarline(bool isStart, CBarlineChunk* barline);
    // The start barline's break mark is 1 (a line begins here) / 2 (kept on the previous line).
    bool HasLineBreakMark() const;
    bool HasKeepWithPreviousMark() const;
    // The nominal width plus, while the end barline's mark is 2, the next bar's chained width.
    std::int32_t GetChainedWidth() const;

    // ---------------------------------------------------------------- widths and parameters
    // Nominal and actual width := WIDTH, at least 1.
    void SetWidth(std::int32_t width);
    void ScaleWidth(double factor);
    std::int32_t GetActualWidth() const { return actualWidth_; }
    void SetInsets(std::int32_t left, std::int32_t right) {
        leftInset_ = left;
        rightInset_ = right;
    }
    // 0 to 4 the layout parameters, 5 the MIDI flag (0 or 1); 0 for any other index.
    std::int32_t GetParamValue(int index) const override;
    // Stores 0 to 4; 5 stores value != 0 and passes the flag on; other indexes do nothing.
    void SetParam(int index, std::int32_t value);
    // 0 while the document plays all measures as written, else the MIDI flag.
    int GetMidiFlag() const;
    void UpdateMidiFlag();
    // Undoable forms.
    void Resize(CEditTransaction& transaction, std::int32_t width);
    void SetFavSysParam(CEditTransaction& transaction, int index, std::int32_t value);
    // OTHER's measures take the spacing of this bar's measures staff by staff; OTHER takes
    // parameters 0 to 3, and 4 unless KEEPHEADERGAP.
    void CopyParamsTo(CSystem& other, CEditTransaction& transaction, bool keepHeaderGap) const;
    std::int32_t GetTempo() const { return tempo_; }
    void SetTempo(std::int32_t bpm) { tempo_ = bpm; }

    // ---------------------------------------------------------------- time signature
    // A new time signature replaces the one in force (this bar leaves the old one first).
    void SetTimeSignatureChunk(CChunk* chunk);
    // The bar is the first bar of its time signature.
    bool OwnsTimeSignature() const;
    // 2 x W when the bar owns its time signature, else 0.
    std::int32_t GetTimeSignatureWidth(std::int32_t w) const override {
        return OwnsTimeSignature() ? 2 * w : 0;
    }
    // Stores the count, renumbers the grid's bars and tells the bar's MIDI column.
    void SetMultiRestCount(std::int32_t count);
    // Undoable, in one undo step: a count other than 0 first deletes the bar's slices.
    void SetMultiRest(CEditTransaction& transaction, std::int32_t count);

    // ---------------------------------------------------------------- tests and passes
    bool IsEmpty() const;
    bool HasNoVisibleMeasure() const;
    int CountVisibleMeasures() const;
    void ClearWholeSelection();

    // ---------------------------------------------------------------- spacing values (spacing_passes.cpp)
    // Every measure's spacing value WHICH (CStaff::SpacingValue) := VALUE, directly.
    void SetSpacingValueAll(int which, std::int32_t value);

    // ---------------------------------------------------------------- structure edits (bar_edits.cpp)
    // Every bar before (after) this one is empty.
    bool AllPrecedingEmpty() const;
    bool AllFollowingEmpty() const;
    // Some measure is whole-selected.
    bool HasFlaggedMeasure() const;
    // Some measure from staff index STAFFINDEX on is shown.
    bool HasVisibleFrom(int staffIndex) const;
    // Every measure's chunks and the measure, then the time signature, are deselected.
    void ClearSelection();
    // The time signature in force becomes NUMERATOR/DENOMINATOR (a new one beginning here when
    // the bar does not begin its own); nothing is recorded when it already is. Answers it.
    CChunk* SetTimeSignature(CEditTransaction& transaction, int numerator, int denominator);
    // The bar keeps the first WIDTH units; a new bar after it takes the rest of the width and the
    // content beyond that point. Null, with nothing recorded, unless 0 < WIDTH < nominal width.
    CSystem* Split(std::int32_t width, CEditTransaction& transaction);
    // Exchanges shown measures between staves: ORDER[k] is the wanted place, among the measures
    // of non-ossia staves, of the k-th shown one (COUNT entries, the bar's number of shown
    // measures on non-ossia staves). The ossia staves go along. With MODE 8 every following bar
    // of the part too. Nothing happens when ORDER does not fit the bar.
    static constexpr int kRelinkFollowing = 8;
    void RelinkStaves(const int* order, int count, CEditTransaction& transaction, int mode);
    // The staff of OTHER that the next shown measure of this bar goes to when joining: the first
    // hidden measure after OTHER's last shown one, else a new staff while the grid holds fewer
    // than three (CREATE set when one has to be made). Null when there is none.
    static constexpr int kMaxJoinStaves = 3;
    CStaff* FindJoinTargetStaff(CSystem& other, CEditTransaction& transaction, bool create, bool* created);
    // Moves the shown measures of this bar into OTHER's staves and deletes this bar. False, with
    // the grid unchanged and nothing recorded, when not every measure finds a staff.
    bool JoinInto(CSystem& other, CEditTransaction& transaction);
    bool JoinFrom(CSystem& other, CEditTransaction& transaction) {
        return other.JoinInto(*this, transaction);
    }
    // ---------------------------------------------------------------- line edits (line_edit_services.cpp)
    // The voice conversion of a line: RelinkStaves with these arguments.
    void ConvertVoices(CEditTransaction& transaction, const int* order, int count, int mode);
    // Merging the bars of two lines. SwapWithNext: OTHER is a bar of the line before; this bar's
    // shown measures go onto OTHER's staves below its shown ones and this bar goes.
    // SwapWithPrevious: OTHER is a bar of the line after; its shown measures come onto this
    // bar's staves below this bar's and OTHER goes, so the upper line's music stays on top.
    // False when a measure finds no staff (nothing recorded then).
    bool SwapWithNext(CSystem& other, CEditTransaction& transaction);
    bool SwapWithPrevious(CSystem& other, CEditTransaction& transaction);
    // Pastes the bar into TARGET at BARINDEX (which moves on by one): into the bar there, or a
    // bar inserted there; answers that bar. OPTIONS null: everything with its values.
    CSystem* CopyInto(CSystemManager& target, int& barIndex, CEditTransaction& transaction,
                      CPasteAssociationsMap& map, PasteOptions* options);
    // The measure of BAR that SOURCE (a measure of this bar) is pasted into: the next one not
    // taken yet on a staff of the mapped template, USES counting the measures taken per template
    // and OSSIAUSES those of them on ossia staves. A normal staff's music goes onto a normal staff
    // only; an ossia staff's onto an ossia staff, or a normal one when BAR has no ossia staff
    // left for it. When none is left, that of a new staff at the end of the grid, given the
    // mapped template and SOURCE's staff's names and bracketing.
    CMeasure* FindTargetMeasure(CSystem& bar, const CMeasure& source, CEditTransaction& transaction,
                                const PasteOptions* options, std::array<std::int32_t, 256>& uses,
                                std::array<std::int32_t, 256>& ossiaUses);
    // While the bar is empty: where the clef in force at a measure's end changed from the
    // previous measure's, the next measure of the staff gets a carried clef of it (ids from
    // IDCOUNTER, no operations).
    void LinkClefChains(std::uint32_t* idCounter);
    // Detaches and destroys the bar when it is empty (with EDGES, only when all bars after it or
    // all bars before it are empty too). True when it went.
    bool DetachIfEmpty(ObjectList* released, bool edges);

    // ---------------------------------------------------------------- building and removal
    // Grid, widths and index; one new measure per staff of STAVES (fresh ids from the grid's
    // counter), shown, placed in the bar and in the staff at the bar index.
    void InitBar(CSystemManager* grid, const std::vector<CStaff*>& staves, int index, std::int32_t width);
    // The first bar of a grid with one staff: index 0, one shown measure with MEASUREID.
    void InitFirstBar(CSystemManager* grid, const std::vector<CStaff*>& staves, std::uint32_t measureId,
                      std::int32_t width);
    // Takes the bar out of the grid (DetachSystem) and destroys it. With RELEASED given, the bar
    // and the barline it released (after its jumps) go there instead, whole, for the holder to
    // delete front to back.
    void Detach(bool keepEnd, ObjectList* released);

    // ---------------------------------------------------------------- deleting
    // Removes the bar as one undoable edit: a time signature it begins goes on in the next bar
    // when that one begins none, its measures hand their keys and clefs on, and undo gives the
    // bar back with its values, barline values and measures.
    void Delete(CEditTransaction& transaction);
    void MergeIntoNext(CEditTransaction& transaction, CSystem& next);
    // Records width and barline kinds as they are, deletes the time signature the bar begins and
    // clears every measure (they stay shown).
    void ResetForDelete(CEditTransaction& transaction);
    // Every measure that begins its key signature sets it again (shown as a courtesy too).
    void ReapplyKeySignatures(CEditTransaction& transaction);
    // The time signature the bar begins is set again (shown as a courtesy too).
    void RefreshTimeSignature(CEditTransaction& transaction);
    // The type tags of the shown measures' chunks ("tmsg" once when the bar begins its time
    // signature).
    void CountTypeTags(std::map<TypeTag, int>& counts) const;

    // ---------------------------------------------------------------- recognition clean-up, structure and selection
    // Every measure gets the key signature of the first shown measure (or deletes its own when
    // that one owns none).
    void UnifyKeySignature(CEditTransaction& transaction);
    // The refresh after an edit: the measures' times and the bar's length.
    void UpdateAfterEdit();
    // Every measure (only that of STAFFINDEX unless -1) adds its objects to SELECTION.
    void AddToSelection(ly::IScoreSelection& selection, int staffIndex);

    // ---------------------------------------------------------------- file
    // The "syst" record, the records of the measures, then the owned time signature's.
    void SaveRecord(RecordWriter& writer, bool selectionOnly);
    // Reference rows for the old-version reader.
    void SetPartRef(std::uint32_t id);
    void AddMeasureRef(std::uint32_t id);
    void SetStartBarlineRef(std::uint32_t id);
    void SetEndBarlineRef(std::uint32_t id);
    void SetTimeSignatureRef(std::uint32_t id);
    bool HasTimeSignatureRef() const;

private:
    void EnsureReferenceRows();

    std::int32_t multiRestCount_ = 0;
    int index_ = -1;
    std::int32_t tempo_ = kDefaultTempo;
    CSystemManager* grid_ = nullptr;
    std::vector<CMeasure*> measures_;
    std::int32_t nominalWidth_ = kDefaultWidth;
    std::int32_t actualWidth_ = kDefaultWidth;
    std::int32_t leftInset_ = 0;
    std::int32_t rightInset_ = 0;
    std::int32_t params_[5] = {};
    bool midiFlag_ = true;
    std::uint32_t contentLength_ = 0;
    CBarlineChunk* startBarline_ = nullptr;
    CBarlineChunk* endBarline_ = nullptr;
    CMeasure* retimeFocus_ = nullptr;
    bool retimeDue_ = false;
    CChunk* timeSignature_ = nullptr;
    // The same signature as the symbols see it (kept with the pointer above).
    ly::ITimeSignatureChunk* timeSignatureSeam_ = nullptr;
};
