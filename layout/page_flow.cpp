#include "layout/page_flow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "drawing/barline_drawing.h"
#include "drawing/part_page_list.h"
#include "drawing/score_layout.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "drawing/score_pools.h"
#include "layout/bar_spacing.h"
#include "platform/services.h"
#include "score/barline.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace ly {

namespace {

std::int64_t UsableWidth(const PageTemplate& t) {
    return std::int64_t(t.paperWidth) - t.leftMargin - t.rightMargin;
}

// The flow's state while it fills lines and pages.
class PageFlow {
public:
    PageFlow(CPart& part, bool longView) : part_(part), grid_(part.GetGrid()), longView_(longView) {}

    void Run() {
        // The old pages go first: their rows hand their records back.
        part_.SetPages(nullptr);
        CScore* score = part_.GetScore();
        auto owned = score ? std::make_unique<PartPageList>()
                           : std::make_unique<PartPageList>(std::make_unique<ScorePools>());
        pages_ = owned.get();
        part_.SetPages(std::move(owned));
        pools_ = score ? &ScorePoolsOf(*score) : pages_->GetOwnPools();

        PageTemplateList& templates = part_.GetPageTemplates();
        templates.ResetCounter();
        // The long view widens a copy of the first template only; the part's templates stay.
        PageTemplate first = templates.NextTemplate();
        if (longView_ && grid_) {
            const std::int64_t wide =
                std::int64_t(grid_->GetBarsTotalWidth()) + first.leftMargin + first.rightMargin;
            first.paperWidth = std::int32_t(std::clamp<std::int64_t>(wide, INT32_MIN, INT32_MAX));
        }
        NewPage(first);
        page_->SetHeaderHeights(part_.GetParam(CPart::kParamTitleShown) ? kTitleReserve : 0,
                                part_.GetParam(CPart::kParamCreditsShown) ? kCreditsReserve : 0);

        const int count = grid_ ? grid_->GetSystemCount() : 0;
        for (int i = 0; i < count; ++i) {
            CSystem* bar = grid_->GetSystem(i);
            if (!bar) continue;
            if (!open_) {
                open_ = std::make_unique<ScoreLine>(&pools_->staffAnchors);
                lines_.push_back(open_.get());
                extent_ =
                    std::int64_t(bar->GetParamValue(kBarLeftIndent)) + bar->GetParamValue(kBarRightIndent);
            }
            open_->AppendBar(bar);
            extent_ += bar->GetNominalWidth();
            if (!Closes(i, true)) continue;
            if (page_->AddLine(open_, *pools_)) continue;
            // The page is full, or the line must begin a page: the line goes on a new page, and
            // may take further bars there when the new page's width allows.
            NewPage(templates.NextTemplate());
            if (Closes(i, false)) page_->AddLine(open_, *pools_);
        }
        if (longView_) page_->FitHeightToContent();

        if (grid_) {
            for (CStaff* staff : grid_->GetStaves())
                if (staff) staff->RefreshLongChunks();
            for (CStaff* staff : grid_->GetStaves())
                if (staff) staff->RefreshLongChunksGeometry();
        }
        for (ScoreLine* line : lines_) line->LayOutBars();
        if (score) {
            score->AdvanceLayoutSerial();
            score->RebuildPageList();
            score->AdvanceLayoutSerial();
        } else {
            pages_->NumberPages(0);
        }
    }

private:
    void NewPage(const PageTemplate& t) {
        page_ = pages_->Append(std::make_unique<ScorePage>(t, pageCounter_++, &part_));
        width_ = UsableWidth(t);
    }

    // Whether the open line ends after bar I: at the last bar; when the next bar's group does
    // not fit and is not kept on the line; at a page-break mark (outside the long view unless
    // WITHLONGVIEW is false).
    bool Closes(int i, bool withLongView) const {
        CSystem* next = grid_->GetSystem(i + 1);
        if (!next) return true;
        const CBarlineChunk* between = grid_->GetSystem(i)->GetEndBarline();
        const int mark = between ? between->GetBreakMark() : CBarlineChunk::kNoBreakMark;
        if (extent_ + next->GetChainedWidth() > width_ && mark != CBarlineChunk::kKeepTogether) return true;
        return mark == CBarlineChunk::kPageBreak && open_->GetBarCount() > 0 && !(withLongView && longView_);
    }

    CPart& part_;
    CSystemManager* grid_;
    bool longView_;
    PartPageList* pages_ = nullptr;
    ScorePools* pools_ = nullptr;
    ScorePage* page_ = nullptr;
    int pageCounter_ = 0;
    std::int64_t width_ = 0;
    std::unique_ptr<ScoreLine> open_;
    std::int64_t extent_ = 0;
    std::vector<ScoreLine*> lines_;
};

}  // namespace

void LayoutPages(CPart& part, bool longView) { PageFlow(part, longView).Run(); }

void InstallPageLayout() {
    SetService<PartLayoutService>(&LayoutPages);
    SetService<BarSpacingService>(&SpaceBar);
    InstallChunkPainter();
}

}  // namespace ly
