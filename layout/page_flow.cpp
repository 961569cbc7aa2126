#include "layout/page_flow.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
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
#include "score/chunk.h"
#include "score/layout_changes.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace ly {

namespace {

std::int64_t UsableWidth(const PageTemplate& t) {
    return std::int64_t(t.paperWidth) - t.leftMargin - t.rightMargin;
}

// The paper of two pages lets a line lie the same on both.
bool SameTemplate(const PageTemplate& a, const PageTemplate& b) {
    return a.Equals(b) && a.index == b.index && a.extraTop == b.extraTop && a.extraBottom == b.extraBottom;
}

// The bar of MEASURE, or null.
const CSystem* BarOf(CMeasure* measure) {
    return measure ? dynamic_cast<const CSystem*>(measure->GetPathOwner(kScoreLevelBar)) : nullptr;
}

// What a line covers of its page for the views: the whole paper width, and from the middle of the
// line above it on the page (the paper's top for the first) to the middle of the line below it
// (the paper's bottom for the last), for the symbols that reach out of it.
LayoutDamage::Area LineArea(ScoreLine& line, int pageListIndex) {
    LayoutDamage::Area area;
    area.page = pageListIndex;
    const ScorePage* page = line.GetPage();
    const SIZE paper = page ? page->GetPaperSize() : SIZE{0, 0};
    ScoreLine* above = page ? page->GetPrevLine(&line, false) : nullptr;
    ScoreLine* below = page ? page->GetNextLine(&line, false) : nullptr;
    const std::int64_t top = above ? std::int64_t(above->GetTop()) + above->GetHeight() / 2 : 0;
    const std::int64_t bottom = below ? std::int64_t(below->GetTop()) + below->GetHeight() / 2 : paper.cy;
    area.left = 0;
    area.right = paper.cx;
    area.top = std::int32_t(std::clamp<std::int64_t>(top, 0, paper.cy));
    area.bottom = std::int32_t(std::clamp<std::int64_t>(bottom, 0, paper.cy));
    return area;
}

// A line of the last layout that the flow may take over.
struct KeptLine {
    std::unique_ptr<ScoreLine> line;
    PageTemplate page;
    std::size_t area = 0;  // its place in the list of old areas
};

// The flow's state while it fills lines and pages.
class PageFlow {
public:
    PageFlow(CPart& part, bool longView) : part_(part), grid_(part.GetGrid()), longView_(longView) {}

    void Run() {
        CScore* score = part_.GetScore();
        LayoutChanges changes = std::move(part_.GetLayoutChanges());
        part_.GetLayoutChanges().Clear();
        // Lines of the last layout are taken over only after an edit recorded bar by bar.
        std::unique_ptr<PartPages> old = part_.ReleasePages();
        std::vector<SIZE> oldPapers;
        const bool keeping = score && old && changes.afterEdit && changes.recorded && !changes.wholePart &&
                             !longView_ && grid_;
        if (keeping) CollectKeptLines(*old, changes, oldPapers);
        oldKept_.assign(oldAreas_.size(), false);
        // The old pages (with what was not kept) go before the spanning symbols refresh their
        // pieces; without keeping they go first, as their rows hand their records back.
        if (!keeping) old.reset();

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
            if (Place()) continue;
            // The page is full, or the line must begin a page: the line goes on a new page, and
            // may take further bars there when the new page's width allows.
            NewPage(templates.NextTemplate());
            if (Closes(i, false)) Place();
        }
        if (longView_) page_->FitHeightToContent();
        kept_.clear();
        old.reset();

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
            RecordDamage(score->GetLayoutDamage(), keeping, oldPapers);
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

    // Places the open line on the page: the line of the last layout with the same bars on the same
    // paper when one is kept, else the open line with rows built for it. False when it does not fit.
    bool Place() {
        auto at = kept_.find(open_->GetFirstBar());
        if (at != kept_.end() && SameBars(*at->second.line, *open_) &&
            SameTemplate(at->second.page, page_->GetTemplate())) {
            std::unique_ptr<ScoreLine> line = std::move(at->second.line);
            ScoreLine* placed = line.get();
            if (page_->AddLine(line, *pools_, false)) {
                keptAreas_[placed] = at->second.area;
                oldKept_[at->second.area] = true;
                kept_.erase(at);
                lines_.back() = placed;
                open_.reset();
                return true;
            }
            at->second.line = std::move(line);
        }
        ScoreLine* placed = open_.get();
        if (!page_->AddLine(open_, *pools_)) return false;
        built_.push_back(placed);
        return true;
    }

    static bool SameBars(const ScoreLine& a, const ScoreLine& b) {
        if (a.GetBarCount() != b.GetBarCount()) return false;
        for (int i = 0; i < a.GetBarCount(); ++i)
            if (a.GetBar(i) != b.GetBar(i)) return false;
        return true;
    }

    // The bars CHANGES names, with every bar that holds a piece of a spanning symbol anchored in
    // one of them.
    std::unordered_set<const CSystem*> ChangedBars(const LayoutChanges& changes) const {
        std::unordered_set<const CSystem*> changed = changes.bars;
        for (CStaff* staff : grid_->GetStaves()) {
            if (!staff) continue;
            for (CScoreObject* object : staff->GetLongChunks()) {
                const auto* symbol = dynamic_cast<const ILongChunkData*>(object);
                CMeasureChunk* start = symbol ? symbol->GetStartAnchor() : nullptr;
                CMeasureChunk* end = symbol ? symbol->GetEndAnchor() : nullptr;
                CMeasure* first = start ? start->GetMeasure() : nullptr;
                CMeasure* last = end ? end->GetMeasure() : nullptr;
                if (!first || !last) continue;
                if (!changes.bars.count(BarOf(first)) && !changes.bars.count(BarOf(last))) continue;
                for (CMeasure* m = first; m; m = m->GetNextInStaff()) {
                    changed.insert(BarOf(m));
                    if (m == last) break;
                }
            }
        }
        return changed;
    }

    // Takes the lines of OLD off their pages: those whose bars, and the bar after them, did not
    // change are kept for the flow; every line's area is remembered for the views.
    void CollectKeptLines(PartPages& old, const LayoutChanges& changes, std::vector<SIZE>& papers) {
        const std::unordered_set<const CSystem*> changed = ChangedBars(changes);
        for (int p = 0; p < old.GetPageCount(); ++p) {
            ScorePage* page = old.GetPage(p);
            papers.push_back(page->GetPaperSize());
            for (const auto& line : page->GetLines())
                if (line) oldAreas_.push_back(LineArea(*line, page->GetListIndex()));
            std::size_t area = oldAreas_.size() - page->GetLines().size();
            for (std::unique_ptr<ScoreLine>& line : page->ReleaseLines()) {
                const std::size_t where = area++;
                bool clean = line && line->GetBarCount() > 0;
                for (int b = 0; clean && b < line->GetBarCount(); ++b)
                    clean = !changed.count(dynamic_cast<const CSystem*>(line->GetBar(b)));
                const ILayoutBar* next = clean ? line->GetLastBar()->GetNextBar() : nullptr;
                if (next && changed.count(dynamic_cast<const CSystem*>(next))) clean = false;
                if (clean) {
                    ILayoutBar* first = line->GetFirstBar();
                    kept_[first] = KeptLine{std::move(line), page->GetTemplate(), where};
                }
                // A line that is not kept goes now, its rows handing their records back.
            }
        }
    }

    // What changed on the pages: the old and new areas of every line built anew or moved, or
    // everything when pages came or went or changed their paper.
    void RecordDamage(LayoutDamage& damage, bool keeping, const std::vector<SIZE>& oldPapers) {
        damage.linesBuilt += int(built_.size());
        damage.linesKept += int(keptAreas_.size());
        bool everything = !keeping || int(oldPapers.size()) != pages_->GetPageCount();
        for (int p = 0; !everything && p < pages_->GetPageCount(); ++p) {
            const SIZE paper = pages_->GetPage(p)->GetPaperSize();
            everything = paper.cx != oldPapers[std::size_t(p)].cx || paper.cy != oldPapers[std::size_t(p)].cy;
        }
        if (everything) {
            damage.everything = true;
            damage.areas.clear();
            return;
        }
        damage.everything = false;
        // Areas of the old lines that were not kept, then of every line built or moved.
        auto same = [](const LayoutDamage::Area& a, const LayoutDamage::Area& b) {
            return a.page == b.page && a.left == b.left && a.top == b.top && a.right == b.right &&
                   a.bottom == b.bottom;
        };
        for (std::size_t i = 0; i < oldAreas_.size(); ++i)
            if (!oldKept_[i]) damage.areas.push_back(oldAreas_[i]);
        for (ScoreLine* line : lines_) {
            const int listIndex = line->GetPage() ? line->GetPage()->GetListIndex() : -1;
            const LayoutDamage::Area now = LineArea(*line, listIndex);
            auto kept = keptAreas_.find(line);
            if (kept != keptAreas_.end() && same(oldAreas_[kept->second], now)) continue;
            if (kept != keptAreas_.end()) damage.areas.push_back(oldAreas_[kept->second]);
            damage.areas.push_back(now);
        }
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
    // Lines of the last layout that may be taken over, by their first bar.
    std::unordered_map<const ILayoutBar*, KeptLine> kept_;
    // The areas of the last layout's lines, and of those taken over.
    std::vector<LayoutDamage::Area> oldAreas_;
    std::unordered_map<const ScoreLine*, std::size_t> keptAreas_;
    std::vector<bool> oldKept_;
    std::vector<ScoreLine*> built_;
};

}  // namespace

void LayoutPages(CPart& part, bool longView) { PageFlow(part, longView).Run(); }

void InstallPageLayout() {
    SetService<PartLayoutService>(&LayoutPages);
    SetService<BarSpacingService>(&SpaceBar);
    InstallChunkPainter();
}

}  // namespace ly
