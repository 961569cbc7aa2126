#pragma once
// One laid-out page of a part: its paper, from the part's page template, and the lines of bars
// placed on it.
//
// Lengths are layout units (1/9144 inch).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "score/layout_seams.h"
#include "score/page_template.h"

class CEditTransaction;
class CMeasure;
class CScoreDrawContext;
class HitRect;
class LineStaff;
class ScaledPageImage;
class ScoreLine;
struct ScorePools;

namespace ly {
class IScoreEditorState;
}

// One page of one part.
class ScorePage {
public:
    static constexpr std::int32_t kTitleHeight = 4572;
    static constexpr std::int32_t kCreditsHeight = 3048;

    ScorePage(const PageTemplate& page, int pageIndex, ly::ILayoutPart* part);
    ~ScorePage();
    ScorePage(const ScorePage&) = delete;
    ScorePage& operator=(const ScorePage&) = delete;

    // Places a finished line; false when the page is full (or the line must start a page).
    // Without BUILDROWS the line keeps the rows it has (a line of the last layout taken over).
    bool AddLine(std::unique_ptr<ScoreLine>& line, ScorePools& pools, bool buildRows = true);
    // Takes every line off the page, in order.
    std::vector<std::unique_ptr<ScoreLine>> ReleaseLines();
    void FitHeightToContent();

    const PageTemplate& GetTemplate() const { return template_; }
    PageTemplate& GetTemplate() { return template_; }
    int GetPageIndex() const { return pageIndex_; }
    ly::ILayoutPart* GetPart() const { return part_; }
    ScorePage* GetNextPage() const { return part_ ? part_->GetNextPage(this) : nullptr; }
    SIZE GetPaperSize() const { return {template_.paperWidth, template_.paperHeight}; }
    // Paper width less both margins.
    std::int32_t GetUsableWidth() const;
    bool IsFirstPage() const { return part_ && part_->IsFirstPage(this); }
    bool GetPageImage(std::string& path) const { return part_ && part_->GetPageImage(pageIndex_, path); }
    std::int32_t GetUsedHeight() const { return usedHeight_; }
    std::int32_t GetTitleHeight() const { return titleHeight_; }
    std::int32_t GetCreditsHeight() const { return creditsHeight_; }
    void SetHeaderHeights(std::int32_t title, std::int32_t credits) {
        titleHeight_ = title;
        creditsHeight_ = credits;
    }

    const std::vector<std::unique_ptr<ScoreLine>>& GetLines() const { return lines_; }
    int IndexOfLine(const ScoreLine* line) const;
    bool IsFirstLine(const ScoreLine* line) const;
    bool IsLastLine(const ScoreLine* line) const;
    std::int32_t GetLineTop(const ScoreLine* line) const;
    ScoreLine* GetPrevLine(const ScoreLine* line, bool crossPages) const;
    ScoreLine* GetNextLine(const ScoreLine* line, bool crossPages) const;

    bool FindRowAt(POINT point, CScoreDrawContext& context, LineStaff*& row, ScoreLine*& line) const;
    // The nearest line and row (the earlier on ties); false on a page without lines.
    bool FindNearestRow(POINT point, CScoreDrawContext& context, LineStaff*& row, ScoreLine*& line) const;
    void CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                       std::uint32_t extra, std::uint32_t mode, int tool) const;
    void CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                               const RECT& band) const;

    void UpdateLines();
    void UpdateGeometry(CScoreDrawContext& context);
    void UpdateRowGeometry(CScoreDrawContext& context);

    // ---- edits over the page's lines (recorded in the caller's open transaction)
    // Every line's other bars take its first bar's parameters and measure spacing.
    void UnifyLineBarParams(CEditTransaction& transaction);
    // Every line whose first bar's index is at least BARINDEX deletes its row of STAFF.
    void DeleteStaffRowsFrom(CEditTransaction& transaction, const ly::ILayoutStaff* staff, int barIndex);

    // The page's place in the score's list of all pages.
    int GetListIndex() const { return listIndex_; }
    void SetListIndex(int index) { listIndex_ = index; }

    // ---- drawing (EDITOR null when printing and in previews); the page must be registered
    // with CONTEXT.
    void Draw(CScoreDrawContext& context, const ly::IScoreEditorState* editor, const RECT* clip);
    // Where the page's lines start in CONTEXT: the page's origin plus its left margin.
    std::int32_t ContentLeft(CScoreDrawContext& context) const;
    // The paper in the image-page colour and, when given, the scanned page over it.
    void DrawBackground(CScoreDrawContext& context, CBitmap* image, const RECT& clip);
    // The page's image layer: the paper in the image-page colour and, when given, the display copy
    // of its scanned page over it, inside CLIP.
    void DrawImage(CScoreDrawContext& context, const ScaledPageImage* image, const RECT& clip);

private:
    PageTemplate template_;
    std::vector<std::unique_ptr<ScoreLine>> lines_;
    std::int32_t usedHeight_ = 0;
    int pageIndex_;
    ly::ILayoutPart* part_;
    std::int32_t titleHeight_ = 0;
    std::int32_t creditsHeight_ = 0;
    int listIndex_ = -1;
};
