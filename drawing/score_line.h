#pragma once
// One laid-out line of bars on a page: its bars with the offsets the line's horizontal passes
// computed for them, and a staff row for every staff the line shows.
//
// Lengths are layout units (1/9144 inch).
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi.h"

class CChunk;
class CEditTransaction;
class CMeasure;
class CScoreDrawContext;
class CStaff;
class HitRect;
class LineStaff;
class ScorePage;
class StaffAnchorPool;
struct ScorePools;
struct StaffAnchor;

namespace ly {
class ILayoutBar;
class ILayoutStaff;
class IScoreEditorState;
}  // namespace ly

// One bar of a line with the offsets (from the bar's left edge) the line's horizontal passes
// computed for it.
struct LineBarEntry {
    ly::ILayoutBar* bar = nullptr;
    std::int32_t opening = 0;       // half the largest staff-line distance of the line's rows
    std::int32_t afterBarline = 0;  // after the barline room (in the first bar, after the clef)
    std::int32_t afterKey = 0;
    std::int32_t afterTime = 0;
    std::int32_t contentStart = 0;  // where the first event may stand
    std::int32_t timeReserve = 0;   // room for courtesy signatures at the end of the line
    std::int32_t keyReserve = 0;
    std::int32_t endReserve = 0;
    std::int32_t handedReserve = 0;  // the total as handed to the bar
};

// One line of bars on a page.
class ScoreLine {
public:
    explicit ScoreLine(StaffAnchorPool* anchorPool);
    ~ScoreLine();
    ScoreLine(const ScoreLine&) = delete;
    ScoreLine& operator=(const ScoreLine&) = delete;

    // The first bar sets the indents and gaps; the shown-staves bits take the bar's.
    void AppendBar(ly::ILayoutBar* bar);
    // Bar area = WIDTH minus the indents; every bar gets its share of it.
    void SetWidth(std::int32_t width);
    // One row per staff shown by any bar of the line, taking records from POOLS.
    void BuildRows(ScorePools& pools);
    // The measures of the line's bars learn again whether the line shows their staff.
    void MarkShownMeasures();
    // The opening and closing passes over the bars.
    void LayOutBars();
    // The horizontal passes, then every row drops its hit lists and handles.
    void RebuildRows();
    // The horizontal passes, then every row rebuilds its hit lists and handles.
    void UpdateStaves(bool keepHits);
    // Every row corrects its group flags for the staves the line does not show.
    void CorrectGroupFlags();

    // ---- drawing (EDITOR null when printing)
    // Brackets, braces and staff names, then the rows and their symbols.
    void Draw(CScoreDrawContext& context, const ly::IScoreEditorState* editor, const RECT* clip);
    // ROW's velocity graph when the editor shows velocity; the tempo graph when it shows tempo and
    // ROW is the tempo row.
    void DrawControllers(CScoreDrawContext& context, const ly::IScoreEditorState* editor, LineStaff& row);
    // A tint behind all rows, and bars along every row (while a dialog works on the line).
    void DrawActiveTint(CScoreDrawContext& context);
    void DrawSelectionBars(CScoreDrawContext& context);

    // ---- edits (recorded in the caller's open transaction)
    // Every bar keeps the width the page gave it (ResizeBars) or grows so that the bars together
    // grow by EXTRA (StretchBars).
    void ResizeBars(CEditTransaction& transaction);
    void StretchBars(CEditTransaction& transaction, std::int32_t extra);
    // The staff's measures are shown (hidden and emptied) over the line, or from the line to the
    // end of the part; clearing takes the adjacent ossia staves of the staff along.
    void ShowStaffMeasures(CEditTransaction& transaction, int staffNumber, bool toEndOfPart);
    void ClearStaffWithOssias(CEditTransaction& transaction, int staffNumber, bool toEndOfPart);
    void SetStaffSpacing(CEditTransaction& transaction, int rowIndex, std::int32_t gapAbove,
                         std::int32_t gapBelow, std::int32_t lineDistance, bool toEndOfPart);
    // Bar parameter 0 (over the line or to the end of the part), 3 or 4 on the line's bars.
    void SetBarParam(CEditTransaction& transaction, int param, std::int32_t value, bool fromFirstBarOfPart);
    // Parameter 4 of the line's first bar.
    void SetFirstBarHeaderGap(CEditTransaction& transaction, std::int32_t value);
    // Every bar but the first takes SOURCE's measure spacing and parameters 0 to 4.
    void CopyBarParamsFrom(CEditTransaction& transaction, const ly::ILayoutBar& source);
    // CopyBarParamsFrom the bar after the line (the line's own first bar at the end of the part).
    void AlignWithNextLine(CEditTransaction& transaction);
    // The same, then the first bar's left (right) indent becomes VALUE.
    void AlignWithNextLineLeftIndent(CEditTransaction& transaction, std::int32_t value);
    void AlignWithNextLineRightIndent(CEditTransaction& transaction, std::int32_t value);
    // Splits the line at BARLINE, standing at X in the line: the part from it on rises beside the
    // part before it. Nothing without a bar on both sides.
    void SplitAtBarline(CEditTransaction& transaction, CChunk& barline, std::int32_t x);
    // TABLE (100 staves x 4 voices): 1 where a row of the line uses the voice.
    void CollectVoiceUse(std::int32_t* table) const;
    // TABLE (100 staves x 4) zeroed, then per row of a staff below 100 its space above and below,
    // its line distance and its staff height in that staff's row.
    void GetStaffHeights(std::int32_t (*table)[4]) const;
    // TABLE as CollectVoiceUse gives it: every voice with entry 0 goes from the rows of staves
    // below 100 over the line (to the end of the staff with TOEND).
    void ApplyUnusedVoices(CEditTransaction& transaction, const std::int32_t* table, bool toEnd);
    // Every bar of the line exchanges its shown measures between staves (CSystem::ConvertVoices);
    // with MODE 8 the first bar's conversion runs on to the end of the part.
    void ConvertVoices(CEditTransaction& transaction, const int* order, int count, int mode);
    // True when the neighbouring line holds as many bars; otherwise the user is told why.
    bool CanMergeWithPrevious() const;
    bool CanMergeWithNext() const;
    // Bar i of the line merges with bar i of the previous (next) line, across pages, so that
    // the upper line's staves stay on top; the walk stops at the first bar that cannot merge
    // (false), what was merged before it staying recorded.
    bool MergeWithPrevious(CEditTransaction& transaction);
    bool MergeWithNext(CEditTransaction& transaction);
    // The staff row edit of the score view: shows the staff next to ROW, or inserts a normal
    // (TYPE 0) or ossia (1 above, 2 below) staff; the staff, or null when ROW is not in the line.
    CStaff* InsertStaffNear(CEditTransaction& transaction, LineStaff& row, bool below, int type,
                            std::int32_t x);

    // ---- rows
    const std::vector<std::unique_ptr<LineStaff>>& GetRows() const { return rows_; }
    LineStaff* GetFirstStaff() const { return rows_.empty() ? nullptr : rows_.front().get(); }
    LineStaff* GetLastStaff() const { return rows_.empty() ? nullptr : rows_.back().get(); }
    // The row that shows and edits the line's tempo graph: the first shown row that is not an
    // ossia row; null when there is none.
    LineStaff* GetTempoRow() const;
    int IndexOfStaffRow(const LineStaff* row) const;
    // Row I, or null.
    LineStaff* GetRow(int i) const;
    LineStaff* FindRowOfStaff(const ly::ILayoutStaff* staff) const;
    bool HasStaff(const ly::ILayoutStaff* staff) const { return FindRowOfStaff(staff) != nullptr; }
    int CountVisibleStaves() const;
    LineStaff* GetVisibleStaff(int n) const;
    LineStaff* GetFirstVisibleStaff() const { return GetVisibleStaff(0); }

    // ---- bars
    const std::vector<LineBarEntry>& GetBarEntries() const { return bars_; }
    ly::ILayoutBar* GetFirstBar() const { return bars_.empty() ? nullptr : bars_.front().bar; }
    ly::ILayoutBar* GetLastBar() const { return bars_.empty() ? nullptr : bars_.back().bar; }
    ly::ILayoutBar* GetBar(int i) const;
    int GetBarCount() const { return int(bars_.size()); }
    std::int32_t GetNominalWidthSum() const {
        return std::int32_t(nominalSum_ > INT32_MAX   ? INT32_MAX
                            : nominalSum_ < INT32_MIN ? INT32_MIN
                                                      : nominalSum_);
    }
    std::int32_t GetBarAreaWidth() const { return barArea_; }
    std::int32_t GetLeftIndent() const { return leftIndent_; }
    std::int32_t GetRightIndent() const { return rightIndent_; }
    std::int32_t GetNameOffset() const { return nameOffset_; }
    std::int32_t GetTopGap() const { return topGap_; }
    std::int32_t GetHeaderGap() const { return headerGap_; }
    const std::vector<bool>& GetShownStaves() const { return shown_; }

    // ---- geometry
    std::int32_t GetHeight();
    std::int32_t GetStaffRowY(const LineStaff* row) const;
    std::int32_t GetTop() const;
    std::int32_t GetContentTop() const { return GetTop() + headerGap_; }
    bool IsFirstOnPage() const;
    bool IsLastOnPage() const;
    ScoreLine* GetPrev() const;
    bool ShowsStaffNames() const;
    void ShrinkGaps(std::int32_t excess);
    ScorePage* GetPage() const { return page_; }
    void SetPage(ScorePage* page) { page_ = page; }

    // POINT: x in layout units (the rows' view geometry), y in device pixels.
    bool FindRowAt(POINT point, CScoreDrawContext& context, LineStaff*& row) const;
    // The squared distance to the nearest row (first on ties), truncated to a whole number; ROW
    // gets the row (null and -1 for a line without rows). Held in a double: across a page the
    // squares pass 64 bits.
    double DistanceTo(POINT point, CScoreDrawContext& context, LineStaff*& row) const;
    void CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                       std::uint32_t extra, std::uint32_t mode, int tool) const;
    void CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                               const RECT& band) const;

    // ---- staff anchors
    void BuildStaffAnchors();
    void FreeStaffAnchors();
    void UpdateStaffAnchorRects(CScoreDrawContext& context);
    StaffAnchor* FindStaffAnchorAt(POINT point);
    const std::vector<std::int32_t>& GetStaffAnchors() const { return anchors_; }
    StaffAnchorPool* GetAnchorPool() const { return anchorPool_; }

    // Registers the rows' staff geometry with CONTEXT, then builds the staff anchors.
    void UpdateGeometry(CScoreDrawContext& context);
    void UpdateRowGeometry(CScoreDrawContext& context);

private:
    void DeleteRows();

    std::vector<std::unique_ptr<LineStaff>> rows_;
    std::vector<LineBarEntry> bars_;
    ScorePage* page_ = nullptr;
    StaffAnchorPool* anchorPool_;
    std::vector<std::int32_t> anchors_;
    std::int32_t cachedHeight_ = 0;
    std::int64_t nominalSum_ = 0;
    std::int32_t barArea_ = 0;
    std::int32_t leftIndent_ = 0;
    std::int32_t rightIndent_ = 0;
    std::int32_t nameOffset_ = -100;
    std::int32_t topGap_ = 0;
    std::int32_t headerGap_ = 0;
    std::vector<bool> shown_;
};
