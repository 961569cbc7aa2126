/*
 * Models one line of music: a run of bars crossed with one row per shown staff. Bars are appended
 * first, which fixes the line's margins, the sum of nominal widths and the set of shown staves;
 * setting the width and building the rows both read those results. Laying out the bars then turns
 * the rows' clef and key widths into offsets within each bar, which the hit rectangles use. The
 * height is cached and reset when bars, rows or gaps change here. Staff anchors are records
 * borrowed from a pool, rebuilt with the geometry and handed back before the rows go.
 */
#include "drawing/score_line.h"

#include <algorithm>
#include <cmath>

#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/measure_hits.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_page.h"
#include "drawing/staff_anchor.h"
#include "score/layout_seams.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

using ly::Held;
using ly::KeyOf;
using ly::StartBarline;

namespace {

int StartBarlineKind(const ly::ILayoutBar* bar) {
    const ly::IBarlineChunk* b = StartBarline(bar);
    return b ? b->GetKind() : 0;
}

}  // namespace

ScoreLine::ScoreLine(StaffAnchorPool* anchorPool) : anchorPool_(anchorPool) { bars_.reserve(10); }

// Anchors hold pointers to rows and to this line, so they are returned to the pool before the rows
// are destroyed.
ScoreLine::~ScoreLine() {
    FreeStaffAnchors();
    DeleteRows();
}

void ScoreLine::DeleteRows() {
    // Rows go last to first; each returns its pool records.
    while (!rows_.empty()) rows_.pop_back();
    cachedHeight_ = 0;
}

void ScoreLine::AppendBar(ly::ILayoutBar* bar) {
    if (!bar) return;
    // Only the first bar supplies the line's gaps and indents; the parameters of later bars are
    // not read.
    if (bars_.empty()) {
        topGap_ = bar->GetParamValue(ly::kBarTopGap);
        leftIndent_ = bar->GetParamValue(ly::kBarLeftIndent);
        rightIndent_ = bar->GetParamValue(ly::kBarRightIndent);
        nameOffset_ = bar->GetParamValue(ly::kBarNameOffset);
        headerGap_ = bar->GetParamValue(ly::kBarHeaderGap);
    }
    LineBarEntry entry;
    entry.bar = bar;
    bars_.push_back(entry);
    const int count = std::max(0, bar->GetMeasureCount());
    // The list only grows here, and a flag once set stays set: a staff is shown in the whole line
    // as soon as one bar shows its measure.
    if (int(shown_.size()) < count) shown_.resize(std::size_t(count), false);
    for (int i = 0; i < count; ++i)
        if (const CMeasure* m = bar->GetMeasure(i); m && m->IsShown()) shown_[std::size_t(i)] = true;
    nominalSum_ += bar->GetNominalWidth();
    cachedHeight_ = 0;
}

// Shares the width inside the indents among the bars by nominal width. With width 1000, indents 50
// and 0 and nominals 100 and 300, the area is 950 and the bars get 237 and 712; division drops the
// fractions, so the sum may fall short of the area. When the nominal sum is not positive, all bars
// get equal shares.
void ScoreLine::SetWidth(std::int32_t width) {
    barArea_ = Held(std::int64_t(width) - leftIndent_ - rightIndent_);
    for (LineBarEntry& e : bars_) {
        // One integer formula with a 64-bit product: nominal x bar area / nominal sum.
        const std::int64_t nominal = e.bar->GetNominalWidth();
        // Both factors fit 32 bits, so the product fits 64; the sum may pass 32 bits.
        const std::int64_t actual = nominalSum_ > 0 ? nominal * barArea_ / nominalSum_
                                                    : std::int64_t(barArea_) / std::int64_t(bars_.size());
        e.bar->SetActualWidth(std::int32_t(std::clamp<std::int64_t>(actual, INT32_MIN, INT32_MAX)));
    }
}

void ScoreLine::BuildRows(ScorePools& pools) {
    DeleteRows();
    if (bars_.empty()) return;
    ly::ILayoutBar* first = bars_.front().bar;
    const int staffCount = std::max(0, first->GetMeasureCount());
    // The first bar decides how many staves the line has: flags that later bars added beyond its
    // count are cut off, missing ones count as not shown.
    shown_.resize(std::size_t(staffCount), false);
    // A line with staves must have at least one row, so one is forced when no measure asks to be
    // shown.
    if (std::none_of(shown_.begin(), shown_.end(), [](bool b) { return b; }) && staffCount > 0) {
        // The first staff that is not an ossia staff; staff 0 when every staff is one.
        int normal = 0;
        for (int i = 0; i < staffCount; ++i) {
            const ly::ILayoutStaff* s = first->GetStaff(i);
            if (s && s->GetOssiaKind() == 0) {
                normal = i;
                break;
            }
        }
        shown_[std::size_t(normal)] = true;
    }
    for (int i = 0; i < staffCount; ++i) {
        if (!shown_[std::size_t(i)]) {
            // The measures of a skipped staff are told so as well; otherwise they could keep a
            // flag from an earlier build.
            for (const LineBarEntry& e : bars_)
                if (CMeasure* m = e.bar->GetMeasure(i)) m->SetShownInLine(false);
            continue;
        }
        auto row = std::make_unique<LineStaff>(first->GetStaff(i), this, pools);
        for (const LineBarEntry& e : bars_) {
            if (CMeasure* m = e.bar->GetMeasure(i)) {
                row->AddMeasure(m);
                m->SetShownInLine(true);
            }
        }
        rows_.push_back(std::move(row));
    }
    cachedHeight_ = 0;
    // A row's flags depend on the staves above and below it, so this waits until all the rows
    // exist.
    CorrectGroupFlags();
}

// Writes the kept staff flags and the line distances into the measures again without rebuilding
// rows.
void ScoreLine::MarkShownMeasures() {
    for (std::size_t i = 0; i < shown_.size(); ++i)
        for (const LineBarEntry& e : bars_)
            if (CMeasure* m = e.bar->GetMeasure(int(i))) m->SetShownInLine(shown_[i]);
    for (const auto& r : rows_)
        for (CMeasure* m : r->GetMeasures()) m->SetUnitSpace(r->GetLineDistance());
}

void ScoreLine::CorrectGroupFlags() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Neighbours are the adjacent rows, not the adjacent staves of the score, so staves
        // without a row are ignored; null marks the top or bottom of the line.
        const ly::ILayoutStaff* above = i > 0 ? rows_[i - 1]->GetStaff() : nullptr;
        const ly::ILayoutStaff* below = i + 1 < rows_.size() ? rows_[i + 1]->GetStaff() : nullptr;
        rows_[i]->CorrectGroupFlags(above, below);
    }
}

void ScoreLine::LayOutBars() {
    // The largest line distance of the rows serves as the common unit, so bar offsets agree across
    // staves of different sizes.
    std::int32_t h = 0;
    for (const auto& r : rows_) h = std::max(h, r->GetLineDistance());
    // Opening pass.
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        LineBarEntry& e = bars_[i];
        const int kind = StartBarlineKind(e.bar);
        e.opening = h / 2;
        std::int32_t room = e.opening;
        // Later bars have no clef room but widen for a repeat start: with h = 8 the opening is 4
        // and the room 4 + 4 + 8 = 16. The first bar takes the widest clef room of its rows
        // instead.
        if (i > 0) {
            if (ly::IsRepeatStartKind(kind)) room += h / 2 + h;
        } else {
            for (const auto& r : rows_) room = std::max(room, e.opening + r->ClefRoom(0));
        }
        e.afterBarline = room;
        e.afterKey = room;
        // The widest key signature of all rows sets the offset, so that what follows lines up
        // vertically.
        for (const auto& r : rows_) e.afterKey = std::max(e.afterKey, room + r->KeyRoom(int(i)));
        e.afterTime = e.afterKey + e.bar->GetTimeSignatureWidth(h);
        e.contentStart = e.afterTime;
        // In the first bar the room for a repeat start follows the signatures instead of preceding
        // them. With h = 8 and signatures ending at 40, afterTime becomes 48 and the content
        // starts at 64.
        if (i == 0 && ly::IsRepeatStartKind(kind)) {
            e.afterTime += h;
            e.contentStart = e.afterTime + 2 * h;
        }
        e.bar->SetContentInset(e.contentStart);
    }
    // Closing pass: room for courtesy signatures after the line's last bar.
    for (LineBarEntry& e : bars_) e.timeReserve = e.keyReserve = e.endReserve = e.handedReserve = 0;
    if (!bars_.empty()) {
        LineBarEntry& last = bars_.back();
        if (const ly::ILayoutBar* next = last.bar->GetNextBar()) {
            // Signatures are compared by value: a restated, equal metre needs no courtesy.
            ly::TimeSignatureValue own, coming;
            if (next->GetTimeSignature(coming) && coming.showCourtesy &&
                !(last.bar->GetTimeSignature(own) && own == coming))
                last.timeReserve = 2 * h;
        }
        last.keyReserve = last.timeReserve;
        for (const auto& r : rows_) {
            if (r->GetMeasures().empty()) continue;
            const CMeasure* lastMeasure = r->GetMeasures().back();
            const CMeasure* nextMeasure = lastMeasure->GetNextInStaff();
            // A following measure without a key signature of its own brings no change, so it needs
            // no courtesy.
            if (!nextMeasure || !nextMeasure->OwnsKeySignature()) continue;
            const ly::IKeySignatureChunk* coming = KeyOf(nextMeasure);
            const ly::IKeySignatureChunk* own = KeyOf(lastMeasure);
            if (!coming || !coming->ShowsCourtesy()) continue;
            if (own && own->GetKeyCount() == coming->GetKeyCount() &&
                own->GetKeyKind() == coming->GetKeyKind())
                continue;
            // The key as it is drawn there: with the naturals that cancel the old key.
            last.keyReserve =
                std::max(last.keyReserve, last.timeReserve + coming->GetWidth(r->GetLineDistance(), true));
        }
        // The half space is added only when a key widened the reserve. With h = 8, a time reserve
        // of 16 and a key 14 wide, the key reserve is 30 and the end reserve 34; with the time
        // signature alone it stays 16.
        last.endReserve = last.keyReserve == last.timeReserve ? last.keyReserve : last.keyReserve + h / 2;
        last.handedReserve = last.endReserve;
    }
    // Every bar is written, not just the last: a bar that used to end a line must get its reserve
    // set back to 0.
    for (LineBarEntry& e : bars_) e.bar->SetEndReserve(e.handedReserve);
}

LineStaff* ScoreLine::GetTempoRow() const {
    for (const auto& row : rows_)
        if (!row->IsHidden() && !row->IsOssia()) return row.get();
    return nullptr;
}

// Refreshes the bar offsets and drops what the rows derived from the old ones, without making it
// again; UpdateStaves does that.
void ScoreLine::RebuildRows() {
    LayOutBars();
    for (const auto& r : rows_) {
        r->FreeLayoutRecords();
        r->FreeHitRects(false);
        r->InvalidateControllerHandles();
    }
}

void ScoreLine::UpdateStaves(bool keepHits) {
    // The offsets must be current first, because the hit rectangles are built from the entries in
    // bars_.
    LayOutBars();
    for (const auto& r : rows_) {
        r->BuildHitRects(bars_, keepHits);
        r->BuildLayoutRecords();
    }
}

int ScoreLine::IndexOfStaffRow(const LineStaff* row) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == row) return int(i);
    return -1;
}

LineStaff* ScoreLine::FindRowOfStaff(const ly::ILayoutStaff* staff) const {
    for (const auto& r : rows_)
        if (r->GetStaff() == staff) return r.get();
    return nullptr;
}

int ScoreLine::CountVisibleStaves() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return !r->IsHidden(); }));
}

LineStaff* ScoreLine::GetVisibleStaff(int n) const {
    // The short circuit makes N count down on visible rows only. For rows hidden, visible,
    // visible, N = 1 returns the third; a negative or too large N gives null.
    for (const auto& r : rows_)
        if (!r->IsHidden() && n-- == 0) return r.get();
    return nullptr;
}

LineStaff* ScoreLine::GetRow(int i) const {
    return i >= 0 && i < int(rows_.size()) ? rows_[std::size_t(i)].get() : nullptr;
}

ly::ILayoutBar* ScoreLine::GetBar(int i) const {
    return i >= 0 && i < int(bars_.size()) ? bars_[std::size_t(i)].bar : nullptr;
}

std::int32_t ScoreLine::GetHeight() {
    // Zero stands for "not computed", which is why code that changes bars, rows or gaps sets it. A
    // line whose height really is 0 is summed again on each call.
    if (cachedHeight_ == 0) {
        // The top gap counts twice, once above the rows and once below them, as in UpdateGeometry.
        std::int64_t h = std::int64_t(headerGap_) + 2 * std::int64_t(topGap_);
        for (const auto& r : rows_)
            h += std::int64_t(r->GetGapAbove()) + r->GetStaffHeight() + r->GetGapBelow();
        cachedHeight_ = std::int32_t(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX));
    }
    return cachedHeight_;
}

// Returns the top of the row's staff, below its own gap. A row that is not in this line gives the
// position just under the last row.
std::int32_t ScoreLine::GetStaffRowY(const LineStaff* row) const {
    std::int64_t y = std::int64_t(GetTop()) + headerGap_ + topGap_;
    for (const auto& r : rows_) {
        if (r.get() == row) return std::int32_t(y + r->GetGapAbove());
        y += std::int64_t(r->GetGapAbove()) + r->GetStaffHeight() + r->GetGapBelow();
    }
    return std::int32_t(y);
}

// Without a page the top is 0, so row positions are then relative to the line itself.
std::int32_t ScoreLine::GetTop() const { return page_ ? page_->GetLineTop(this) : 0; }

bool ScoreLine::IsFirstOnPage() const { return page_ && page_->IsFirstLine(this); }
bool ScoreLine::IsLastOnPage() const { return page_ && page_->IsLastLine(this); }
ScoreLine* ScoreLine::GetPrev() const { return page_ ? page_->GetPrevLine(this, true) : nullptr; }
// The first test is false without a page, so page_ is not null when it is used.
bool ScoreLine::ShowsStaffNames() const { return IsFirstOnPage() && page_->IsFirstPage(); }

// Takes EXCESS out of the gaps in proportion to their size. With gaps totalling 40 and an excess
// of 10 the factor is 0.75, so a gap of 12 becomes 9. If the gaps cannot cover the excess, nothing
// changes.
void ScoreLine::ShrinkGaps(std::int32_t excess) {
    std::int64_t total = 0;
    for (const auto& r : rows_) total += std::int64_t(r->GetGapAbove()) + r->GetGapBelow();
    if (total <= 0 || total < excess) return;
    // A real factor: in integers (1 - excess / total) would be 0 or 1.
    const double factor = 1.0 - double(excess) / double(total);
    for (const auto& r : rows_)
        r->SetGaps(std::int32_t(r->GetGapAbove() * factor), std::int32_t(r->GetGapBelow() * factor));
    cachedHeight_ = 0;
}

// ROW is written only on a hit, and the last staff tested stays selected in CONTEXT.
bool ScoreLine::FindRowAt(POINT point, CScoreDrawContext& context, LineStaff*& row) const {
    for (const auto& r : rows_) {
        if (point.x < r->GetLeftX() || point.x > r->GetRightX()) continue;
        context.SelectStaff(r.get());
        const std::int32_t step = context.YToStaffStep(point.y, false, 0);
        // Accepts the nine steps 0x88000 to 0x88008, both ends included.
        if (step > 0x87FFF && step < 0x88009) {
            row = r.get();
            return true;
        }
    }
    return false;
}

// The result is a squared distance, good for comparing lines but not a length; -1 means the line
// has no rows. At scale 100, a point 3 left of a row and 4 above its top line gives 9 + 16 = 25.
// Inside the row's extent both parts are 0.
double ScoreLine::DistanceTo(POINT point, CScoreDrawContext& context, LineStaff*& row) const {
    // Squares of distances across a page exceed 32 bits: computed in floating point.
    const double zoom = context.GetScale();
    double best = -1.0;
    row = nullptr;
    for (const auto& r : rows_) {
        double d = 0.0;
        if (point.x < r->GetLeftX()) d += std::pow(double(r->GetLeftX()) - point.x, 2);
        if (point.x > r->GetRightX()) d += std::pow(double(point.x) - r->GetRightX(), 2);
        context.SelectStaff(r.get());
        // Vertical distances are scaled back by the zoom: 8 above the staff at scale 200 counts as
        // 4. Without a staff record only the horizontal part counts.
        if (const ly::StaffRecord* rec = context.GetCurrentStaffRecord(); rec && zoom != 0.0) {
            const double topLine = rec->top;
            const double bottomLine = rec->top + double(rec->lines - 1) * rec->spacing;
            if (point.y < topLine) d += std::pow((topLine - point.y) / zoom * 100.0, 2);
            if (point.y > bottomLine) d += std::pow((bottomLine - point.y) / zoom * 100.0, 2);
        }
        // The strict comparison keeps the upper row when two are equally near.
        if (best < 0.0 || d < best) {
            best = d;
            row = r.get();
        }
    }
    return best < 0.0 ? -1.0 : std::trunc(best);
}

void ScoreLine::CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                              std::uint32_t extra, std::uint32_t mode, int tool) const {
    for (const auto& r : rows_) r->CollectInBand(selection, context, band, extra, mode, tool);
}

void ScoreLine::CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                                      const RECT& band) const {
    for (const auto& r : rows_) r->CollectMeasuresInBand(selection, context, band);
}

void ScoreLine::FreeStaffAnchors() {
    if (anchorPool_)
        for (std::int32_t i : anchors_) anchorPool_->Free(i);
    anchors_.clear();
}

// Gives each staff of the first bar an anchor, including staves without a row, whose height is
// interpolated. Old anchors are freed first, so repeated calls do not pile up records in the pool.
void ScoreLine::BuildStaffAnchors() {
    FreeStaffAnchors();
    if (!anchorPool_ || bars_.empty() || rows_.empty()) return;
    const ly::ILayoutBar* bar = bars_.front().bar;
    const int count = std::max(0, bar->GetMeasureCount());
    std::vector<std::int32_t> taken(static_cast<std::size_t>(count));
    std::vector<bool> placed(std::size_t(count), false);
    for (int i = 0; i < count; ++i) {
        taken[std::size_t(i)] = anchorPool_->Take();
        StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
        a.staff = bar->GetStaff(i);
        a.line = this;
    }
    // Staves with a row.
    std::int64_t y = 0, total = 0;
    // Heights count from the top of the first row's staff, so its own gap above is left out. With
    // staff height 32, gap below 12 and the next gap above 10, the second row lies at 54.
    const LineStaff* previous = nullptr;
    for (const auto& r : rows_) {
        if (previous)
            y += std::int64_t(previous->GetStaffHeight()) + previous->GetGapBelow() + r->GetGapAbove();
        for (int i = 0; i < count; ++i) {
            StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
            // The placed flag lets a staff that occurs twice match one anchor per row instead of
            // the same anchor twice.
            if (a.staff == r->GetStaff() && !placed[std::size_t(i)]) {
                a.row = r.get();
                a.x = 0;
                a.y = std::int32_t(y);
                placed[std::size_t(i)] = true;
                break;
            }
        }
        previous = r.get();
    }
    // The lower edge of the last row closes the range for rowless staves at the end. The rows are
    // not empty here, so previous is set.
    total = y + previous->GetStaffHeight() + previous->GetGapBelow();
    // Staves without a row lie between their neighbours.
    const LineStaff& firstRow = *rows_.front();
    // Rowless staves at the start count from half a staff height above the first row's gap: gap 10
    // and height 32 give -26.
    std::int64_t baseIndex = 0;
    std::int64_t baseY = -std::int64_t(firstRow.GetGapAbove()) - firstRow.GetStaffHeight() / 2;
    for (int i = 0; i < count; ++i) {
        StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
        if (placed[std::size_t(i)]) {
            baseIndex = i;
            baseY = a.y;
            continue;
        }
        // Looks for the next staff with a row; if there is none, the end of the list and the lower
        // edge stand in.
        std::int64_t j = count, y1 = total;
        for (int k = i + 1; k < count; ++k) {
            if (placed[std::size_t(k)]) {
                j = k;
                y1 = (*anchorPool_)[taken[std::size_t(k)]].y;
                break;
            }
        }
        a.x = 0;
        // The divisor is at least 1, since j > i and i >= baseIndex. With staff 1 at 54 and staff
        // 4 at 144 the step is 30, which puts staves 2 and 3 at 84 and 114.
        a.y = std::int32_t(baseY + (y1 - baseY) / (j - baseIndex) * (i - baseIndex));
    }
    // Ossia staves keep no anchor.
    for (int i = 0; i < count; ++i) {
        // Ossia records are freed only now because their places and heights were still used in the
        // interpolation above.
        const StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
        if (a.staff && a.staff->GetOssiaKind() != 0)
            anchorPool_->Free(taken[std::size_t(i)]);
        else
            anchors_.push_back(taken[std::size_t(i)]);
    }
}

void ScoreLine::UpdateStaffAnchorRects(CScoreDrawContext& context) {
    if (!anchorPool_ || rows_.empty()) return;
    context.SelectStaff(rows_.front().get());
    const ly::StaffRecord* first = context.GetCurrentStaffRecord();
    if (!first) return;
    // The origin is changed for this loop only, and the early returns come before the push so that
    // push and pop stay paired.
    context.PushOrigin();
    context.UseRowOrigin();
    // A box of 12 pixels left of the row, level with the staff's top line.
    for (std::int32_t i : anchors_) {
        StaffAnchor& a = (*anchorPool_)[i];
        const std::int32_t x = context.Px(a.x);
        const std::int32_t y = first->top + context.PxLength(a.y);
        a.rect = RECT{x - 12, y, x, y + 12};
    }
    context.PopOrigin();
}

StaffAnchor* ScoreLine::FindStaffAnchorAt(POINT point) {
    if (!anchorPool_) return nullptr;
    for (std::int32_t i : anchors_) {
        StaffAnchor& a = (*anchorPool_)[i];
        // Left and top edges belong to the box, right and bottom do not, so boxes that touch never
        // both claim a point.
        if (point.x >= a.rect.left && point.x < a.rect.right && point.y >= a.rect.top &&
            point.y < a.rect.bottom)
            return &a;
    }
    return nullptr;
}

void ScoreLine::UpdateGeometry(CScoreDrawContext& context) {
    context.MoveCursorY(headerGap_ + topGap_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        LineStaff& r = *rows_[i];
        ly::StaffRowArgs args;
        args.staffNumber = r.GetStaffNumber();
        args.row = &r;
        args.xOffset = leftIndent_;
        args.spaceAbove = r.GetGapAbove();
        args.lines = r.GetLineCount();
        args.lineDistance = r.GetLineDistance();
        args.spaceBelow = r.GetGapBelow();
        args.rowsInLine = int(rows_.size());
        // The arguments ask the opposite of the flags: a row without the start flag is reported as
        // not starting a group.
        args.notGroupStart = !(r.GetFlags() & ly::kGroupBarlineStart);
        args.notGroupEnd = !(r.GetFlags() & ly::kGroupBarlineEnd);
        args.firstOfLine = i == 0;
        args.lastOfLine = i + 1 == rows_.size();
        // An ossia row is drawn only in parts; its ranges are passed along with this mark.
        args.partlyVisible = r.IsOssia();
        for (const LineStaff::OssiaRange& o : r.GetOssiaRanges())
            args.visibleRanges.push_back({o.left, o.right});
        context.AddStaffRow(args);
    }
    context.MoveCursorY(topGap_);
    // Anchors come from the rows' current gaps and heights, so they are rebuilt with each geometry
    // update.
    BuildStaffAnchors();
}

void ScoreLine::UpdateRowGeometry(CScoreDrawContext& context) {
    for (const auto& r : rows_) r->UpdateGeometry(context);
}
