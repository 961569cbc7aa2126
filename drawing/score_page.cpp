/*
 * Fills a page with lines from top to bottom and answers questions about the lines it owns: their
 * order, top, neighbours and hits. AddLine takes ownership only when it returns true; a refused
 * line stays with the caller, to be offered to another page. The sum of the placed heights in
 * usedHeight_ decides what still fits. UpdateGeometry must register the page with the context
 * before its lines, because rows are added to the context's current page.
 */
#include "drawing/score_page.h"

#include "drawing/draw_context.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "score/symbol_seams.h"

using ly::Held;
using ly::StartBarline;

ScorePage::ScorePage(const PageTemplate& page, int pageIndex, ly::ILayoutPart* part)
    : template_(page), pageIndex_(pageIndex), part_(part) {
    lines_.reserve(10);
}

ScorePage::~ScorePage() = default;

bool ScorePage::AddLine(std::unique_ptr<ScoreLine>& line, ScorePools& pools, bool buildRows) {
    if (!line) return false;
    const PageTemplate& t = template_;
    // The width comes before the rows are built. A line refused further down has therefore already
    // been given this page's width and its rows.
    line->SetWidth(GetUsableWidth());
    if (buildRows)
        line->BuildRows(pools);
    else
        line->MarkShownMeasures();
    const std::int64_t usable = std::int64_t(t.paperHeight) - t.bottomMargin - t.topMargin;
    const std::int32_t height = line->GetHeight();
    // The first line is taken whatever its height, so no line is refused by an empty page. Later
    // lines must fit under title, credits and the lines before them: with 20000 usable, 4572 +
    // 3048 + 8000 used + 5000 new makes 20620, and the line is refused.
    if (!lines_.empty()) {
        if (usable < std::int64_t(titleHeight_) + creditsHeight_ + usedHeight_ + height) return false;
        // A start barline with layout mark 1 forces a new page. On an empty page the mark is
        // already satisfied and is not tested.
        if (const ly::IBarlineChunk* b = StartBarline(line->GetFirstBar()); b && b->GetLayoutMark() == 1)
            return false;
    }
    // The line is asked to give up its height less the usable height: 27000 on 30000 paper with
    // two margins of 2000 gives 1000.
    if (usable < height)
        line->ShrinkGaps(std::int32_t(std::int64_t(height) + t.topMargin + t.bottomMargin - t.paperHeight));
    ScoreLine* placed = line.get();
    lines_.push_back(std::move(line));
    // The height is read again because ShrinkGaps may have changed it.
    usedHeight_ = Held(std::int64_t(usedHeight_) + placed->GetHeight());
    placed->SetPage(this);
    placed->LayOutBars();
    return true;
}

std::vector<std::unique_ptr<ScoreLine>> ScorePage::ReleaseLines() {
    // The title and credits heights stay set, so a refilled page reserves the same space for them.
    std::vector<std::unique_ptr<ScoreLine>> lines = std::move(lines_);
    lines_.clear();
    usedHeight_ = 0;
    return lines;
}

void ScorePage::FitHeightToContent() {
    if (lines_.empty()) return;
    // Only the first line counts. The change is made to this page's own copy of the template.
    template_.paperHeight = Held(std::int64_t(titleHeight_) + creditsHeight_ + template_.topMargin +
                                 template_.bottomMargin + lines_.front()->GetHeight());
}

std::int32_t ScorePage::GetUsableWidth() const {
    return Held(std::int64_t(template_.paperWidth) - template_.leftMargin - template_.rightMargin);
}

int ScorePage::IndexOfLine(const ScoreLine* line) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].get() == line) return int(i);
    return -1;
}

bool ScorePage::IsFirstLine(const ScoreLine* line) const {
    return !lines_.empty() && lines_.front().get() == line;
}
bool ScorePage::IsLastLine(const ScoreLine* line) const {
    return !lines_.empty() && lines_.back().get() == line;
}

std::int32_t ScorePage::GetLineTop(const ScoreLine* line) const {
    // Measured from the paper's top edge. A line that is not on the page gets the y below the last
    // line, because the loop then runs to its end.
    std::int64_t y = std::int64_t(template_.topMargin) + titleHeight_ + creditsHeight_;
    for (const auto& l : lines_) {
        if (l.get() == line) break;
        y += l->GetHeight();
    }
    return std::int32_t(y);
}

ScoreLine* ScorePage::GetPrevLine(const ScoreLine* line, bool crossPages) const {
    // Null asks for the last line, so a backward walk can start without one.
    if (!line) return lines_.empty() ? nullptr : lines_.back().get();
    const int i = IndexOfLine(line);
    if (i < 0) return nullptr;  // not on this page
    if (i > 0) return lines_[std::size_t(i - 1)].get();
    if (!crossPages || !part_) return nullptr;
    const ScorePage* prev = part_->GetPrevPage(this);
    // Only the directly preceding page is looked at; if it has no lines the walk ends there.
    return prev && !prev->lines_.empty() ? prev->lines_.back().get() : nullptr;
}

ScoreLine* ScorePage::GetNextLine(const ScoreLine* line, bool crossPages) const {
    const int i = line ? IndexOfLine(line) : -1;
    // Null gives the first line, and so does a line that is not on this page, where GetPrevLine
    // returns null.
    if (i < 0) return lines_.empty() ? nullptr : lines_.front().get();
    if (i + 1 < int(lines_.size())) return lines_[std::size_t(i + 1)].get();
    if (!crossPages || !part_) return nullptr;
    const ScorePage* next = part_->GetNextPage(this);
    return next && !next->lines_.empty() ? next->lines_.front().get() : nullptr;
}

bool ScorePage::FindRowAt(POINT point, CScoreDrawContext& context, LineStaff*& row, ScoreLine*& line) const {
    for (const auto& l : lines_) {
        if (l->FindRowAt(point, context, row)) {
            line = l.get();
            return true;
        }
    }
    return false;
}

bool ScorePage::FindNearestRow(POINT point, CScoreDrawContext& context, LineStaff*& row,
                               ScoreLine*& line) const {
    row = nullptr;
    line = nullptr;
    double best = -1.0;
    for (const auto& l : lines_) {
        LineStaff* r = nullptr;
        const double d = l->DistanceTo(point, context, r);
        if (!r) continue;
        if (best < 0 || d < best) {
            best = d;
            row = r;
            line = l.get();
        }
    }
    return line != nullptr;
}

void ScorePage::CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                              std::uint32_t extra, std::uint32_t mode, int tool) const {
    for (const auto& l : lines_) l->CollectInBand(selection, context, band, extra, mode, tool);
}

void ScorePage::CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                                      const RECT& band) const {
    for (const auto& l : lines_) l->CollectMeasuresInBand(selection, context, band);
}

void ScorePage::UpdateLines() {
    for (const auto& l : lines_) l->UpdateStaves(false);
}

void ScorePage::UpdateGeometry(CScoreDrawContext& context) {
    const PageTemplate& t = template_;
    // The last argument ends a row of pages after a header or right-hand page when the context
    // lays pages out in pairs.
    context.AddPage(this, t.paperWidth, t.paperHeight, t.leftMargin, t.topMargin, t.rightMargin,
                    t.bottomMargin, titleHeight_, creditsHeight_,
                    t.index == ly::kTemplateHeader || t.index == ly::kTemplateRight);
    for (const auto& l : lines_) l->UpdateGeometry(context);
}

void ScorePage::UpdateRowGeometry(CScoreDrawContext& context) {
    // The page is not registered again here, since a second AddPage would append another record
    // for it.
    for (const auto& l : lines_) l->UpdateRowGeometry(context);
}
