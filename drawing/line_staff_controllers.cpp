// The velocity and tempo graphs of a staff row: their handles, their drawing and the edits made
// by dragging over them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "drawing/controller_handles.h"
#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/tempochange.h"

using namespace ly;

namespace {

// Velocity handles span the whole graph, with the own-staff selector.
constexpr std::int32_t kHandleBottom = 0x87FF900;
constexpr std::int32_t kHandleTop = 0x8800F00;
// A tempo handle is this wide and starts at the x where the tempo changes.
constexpr std::int32_t kTempoHandleWidth = 5;
// ApplySpanVelocities takes an average of exactly this value to mean that the slice has no
// velocity of its own.
constexpr std::int32_t kDefaultVelocity = 85;

// Gives null for a null chunk, for another type tag and for a slice without note heads, so callers
// need one test.
IVerticalEventChunk* SliceWithHeads(CChunk* chunk) {
    if (!chunk || chunk->GetTypeTag() != tags::kVertical) return nullptr;
    auto* slice = dynamic_cast<IVerticalEventChunk*>(chunk);
    return slice && slice->CountNoteHeads() > 0 ? slice : nullptr;
}

// A slice's time in its bar.
std::int32_t SliceTime(const CMeasureChunk* chunk) {
    // Grace time is taken off the start time. A null chunk or one that is not a slice counts as
    // time 0.
    const auto* slice = dynamic_cast<const IVerticalEventChunk*>(chunk);
    return slice ? slice->GetStartTime() - slice->GetGraceTimeTaken() : 0;
}

// Gives 0 when there is no chunk or no measure, so the result can be added to a sum unchecked.
std::int32_t BarLength(const CMeasureChunk* chunk) {
    const CMeasure* measure = chunk ? chunk->GetMeasure() : nullptr;
    return measure ? measure->GetBarLength() : 0;
}

int BarIndexOf(const CMeasure* measure) {
    const IMeasureBar* bar = measure ? measure->GetBar() : nullptr;
    return bar ? bar->GetBarIndex() : -1;
}

// A + (B - A) * NUM / DEN in integers, DEN not 0.
std::int32_t Interpolate(std::int32_t a, std::int32_t b, std::int64_t num, std::int64_t den) {
    // The product is formed in 64 bits and the division truncates: from 100 to 200 at 1/3 gives
    // 133. NUM is not limited to the range 0 to DEN.
    return std::int32_t(a + (std::int64_t(b) - a) * num / den);
}

}  // namespace

// ---------------------------------------------------------------- handles

void LineStaff::RemoveControllerHandle(const ControllerHandlePool* pool, std::int32_t index) {
    // A pool other than the tempo pool means the velocity list. Only the row's index is dropped
    // here; the record in the pool is left alone.
    std::vector<std::int32_t>& list = pool == &pools_->tempoHandles ? tempoHandles_ : velocityHandles_;
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

// Clearing the flag makes the next DrawVelocity or SetVelocitiesAlong build the handles again.
void LineStaff::FreeVelocityHandles() {
    FreeRowRecords(pools_->velocityHandles, velocityHandles_);
    velocityBuilt_ = false;
}

// The bar pair goes back to -1 too, otherwise a rebuild could take the first accelerando for one
// already built.
void LineStaff::FreeTempoHandles() {
    FreeRowRecords(pools_->tempoHandles, tempoHandles_);
    tempoBuilt_ = false;
    tempoFrom_ = tempoTo_ = -1;
}

// Adds the widths of the bars before I. An index at or past the end gives the width of the whole
// row, which LineXOfAnchor relies on.
std::int32_t LineStaff::MeasureX(std::size_t i) const {
    std::int64_t x = 0;
    for (std::size_t k = 0; k < i && k < measures_.size(); ++k) x += measures_[k]->GetBarWidth();
    return Held(x);
}

// Looks for the chunk's measure in each row of the line and adds the chunk's x to that measure's
// x. When it returns false, X is left as it was.
bool LineStaff::ChunkXInLine(const CMeasureChunk* chunk, std::int32_t& x) const {
    const CMeasure* measure = chunk ? chunk->GetMeasure() : nullptr;
    if (!measure || !line_) return false;
    for (const auto& row : line_->GetRows()) {
        const std::vector<CMeasure*>& list = row->GetMeasures();
        const auto at = std::find(list.begin(), list.end(), measure);
        if (at == list.end()) continue;
        x = Held(std::int64_t(row->MeasureX(std::size_t(at - list.begin()))) + chunk->GetX());
        return true;
    }
    return false;
}

// Reads mainHits_, so the hit rectangles must be built first. The row counts as built even if no
// slice had heads.
void LineStaff::BuildVelocityHandles() {
    FreeVelocityHandles();
    ControllerHandlePool& handles = pools_->velocityHandles;
    HitRectPool& hits = pools_->hitRects;
    for (std::int32_t i : mainHits_) {
        const HitRect& rect = hits[i];
        if (!SliceWithHeads(rect.chunk)) continue;
        const std::int32_t h = handles.Take();
        // The handle lies in the 4 units left of the rectangle: a rectangle at 200 gives 196 to
        // 200. Its middle, 198, is where DrawVelocity puts the bar and where SetVelocitiesAlong
        // samples the dragged line.
        handles[h].Set(rect.chunk, rect.left - 4, kHandleBottom, rect.left, kHandleTop, rect.left - 4);
        velocityHandles_.push_back(h);
    }
    for (std::int32_t h : velocityHandles_) handles[h].row = this;
    velocityBuilt_ = true;
}

namespace {

// The main-list slices of row ROW's measure I with their x in the line, in x order.
struct SliceAt {
    std::int32_t x;
    // Counted from the start of the bar, with grace time taken off by SliceTime.
    std::int32_t time;
};
// Slices without a hit rectangle in ROW are left out, so that row's rectangles have to exist
// already. An index past the last measure gives an empty list.
std::vector<SliceAt> RowSlices(const LineStaff& row, std::size_t i) {
    std::vector<SliceAt> slices;
    if (i >= row.GetMeasures().size()) return slices;
    const std::int32_t mx = row.MeasureX(i);
    for (CMeasureChunk* chunk : row.GetMeasures()[i]->GetChunks())
        if (chunk->GetTypeTag() == tags::kVertical && row.IndexOfSliceRect(chunk) >= 0)
            slices.push_back({Held(std::int64_t(mx) + chunk->GetX()), SliceTime(chunk)});
    // CarryOverByTime scans for the nearest neighbours and depends on this order. Slices at the
    // same x keep their chunk order.
    std::stable_sort(slices.begin(), slices.end(),
                     [](const SliceAt& a, const SliceAt& b) { return a.x < b.x; });
    return slices;
}

}  // namespace

// Gathers the tempo changes of the whole line into handles owned by this row. Without a line it
// returns before tempoBuilt_ is set, so a later draw tries again.
void LineStaff::BuildTempoHandles() {
    FreeTempoHandles();
    if (!line_) return;

    // The metronome marks and tempo words of every row come first: they set the tempo an
    // accelerando starts from.
    for (const auto& row : line_->GetRows()) {
        const std::vector<CMeasure*>& measures = row->GetMeasures();
        for (std::size_t i = 0; i < measures.size(); ++i) {
            const std::int32_t mx = row->MeasureX(i);
            for (CMeasureChunk* chunk : measures[i]->GetChunks()) {
                const TypeTag tag = chunk->GetTypeTag();
                auto* tempo = dynamic_cast<ITempoChange*>(chunk);
                if ((tag != tags::kTempoMark && tag != tags::kTempoSymbol) || !tempo) continue;
                std::int32_t x = Held(std::int64_t(mx) + chunk->GetX());
                // Bars of different rows can space the same beat differently, so a mark from
                // another row is placed by its time and not by its x.
                if (row.get() != this) x = CarryOverByTime(*row, i, x);
                AddTempoHandle(chunk, x, TempoToY(tempo->GetQuarterBpm()));
            }
        }
    }

    // Accelerando ramps.
    for (const auto& row : line_->GetRows()) {
        for (CMeasure* measure : row->GetMeasures()) {
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                auto* piece = chunk->GetTypeTag() == tags::kAccelerandoPiece
                                  ? dynamic_cast<CLongChunk*>(chunk)
                                  : nullptr;
                ILongChunkData* data = piece ? piece->GetData() : nullptr;
                CMeasureChunk* start = data ? data->GetStartAnchor() : nullptr;
                CMeasureChunk* end = data ? data->GetEndAnchor() : nullptr;
                std::int32_t p1 = 0, p2 = 0;
                // A ramp needs two different anchors and a start and end value; pieces lacking
                // either are passed over.
                if (!start || !end || start == end || !data->GetLineRange(p1, p2)) continue;
                const int from = BarIndexOf(start->GetMeasure()), to = BarIndexOf(end->GetMeasure());
                const bool sameMeasure = start->GetMeasure() == end->GetMeasure();
                // Pieces with the same pair of bars as the ramp built just before are skipped, so
                // an accelerando from bar 4 to bar 6 found again on the next piece adds no second
                // ramp. Ramps inside one bar are exempt, because several of them may share that
                // pair.
                if (from == tempoFrom_ && to == tempoTo_ && !sameMeasure) continue;
                tempoFrom_ = from;
                tempoTo_ = to;
                BuildRamp(start, end, p1, p2);
            }
        }
    }
    for (std::int32_t h : tempoHandles_) pools_->tempoHandles[h].row = this;
    tempoBuilt_ = true;
}

// Keeps tempoHandles_ in ascending x, which DrawTempo and the search for the base tempo in
// BuildRamp need. At equal x the new handle goes in front: with handles at 100 and 200, another
// one at 200 lands between them.
void LineStaff::AddTempoHandle(CChunk* object, std::int32_t x, std::int32_t y) {
    ControllerHandlePool& handles = pools_->tempoHandles;
    const std::int32_t h = handles.Take();
    handles[h].Set(object, x, y, x + kTempoHandleWidth, y, x);
    // Before the first handle whose x is not smaller.
    const auto at = std::find_if(tempoHandles_.begin(), tempoHandles_.end(),
                                 [&](std::int32_t k) { return handles[k].left >= x; });
    tempoHandles_.insert(at, h);
}

// An anchor on any row of this line gives its real x. MeasureX with the measure count as index
// gives the row's right end for a ramp that continues past the line.
std::int32_t LineStaff::LineXOfAnchor(const CMeasureChunk* anchor) const {
    std::int32_t x = 0;
    if (ChunkXInLine(anchor, x)) return x;
    // Off the line: at its start when before it, at its end after it.
    const int bar = BarIndexOf(anchor ? anchor->GetMeasure() : nullptr);
    const int first = measures_.empty() ? 0 : BarIndexOf(measures_.front());
    return bar < first ? 0 : MeasureX(measures_.size());
}

// P1 and P2 are percentages of the tempo in force before the ramp. Eleven handles climb or fall
// between them and a twelfth restores the old level. The marks must already be in tempoHandles_,
// since the base tempo is read from there.
void LineStaff::BuildRamp(CMeasureChunk* start, CMeasureChunk* end, std::int32_t p1, std::int32_t p2) {
    ControllerHandlePool& handles = pools_->tempoHandles;
    const std::int32_t startX = LineXOfAnchor(start);
    const std::int32_t endX = LineXOfAnchor(end);

    // The width of the slice the ramp ends on, on this row.
    std::int32_t width = 0;
    // Takes the last slice at or before the end anchor's position. If that slice has no rectangle
    // on this row the width stays 0 and the tempo returns right at the anchor.
    if (CMeasure* measure = end->GetMeasure()) {
        const CMeasureChunk* last = nullptr;
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (chunk->GetTypeTag() == tags::kVertical && chunk->GetPosition() <= end->GetPosition())
                last = chunk;
        if (const HitRect* rect = pools_->hitRects.Get(IndexOfSliceRect(last)); rect && last)
            width = rect->right - rect->left;
    }

    // The tempo in force before the ramp.
    std::int32_t baseY = TempoToY(kAssumedTempo);
    // The list ascends in x, so the last match is the nearest handle left of the ramp. A handle
    // exactly at the start does not count, and with no match the assumed tempo stays.
    for (std::int32_t h : tempoHandles_)
        if (handles[h].left < startX) baseY = handles[h].top;
    // Handles store only a height, so the tempo is read back from it.
    const std::int32_t base = YToTempo(baseY);
    // With a base of 120 and P1 at 50 this gives 60, then held between the slowest tempo and the
    // fastest ramp tempo.
    const std::int32_t first =
        std::clamp(std::int32_t(base * double(p1) / 100), kSlowestTempo, kFastestRampTempo);
    const std::int32_t last =
        std::clamp(std::int32_t(base * double(p2) / 100), kSlowestTempo, kFastestRampTempo);
    // Height gained per step, negative when slowing down: from 120 to 80 it is minus four tempo
    // units. The integer division can drop a fraction at each step.
    const std::int32_t rise = (last - first) * kTempoUnit / 10;

    // Eleven points, both ends included: a ramp from x 100 to 300 puts handles at 100, 120 and so
    // on up to 300.
    for (int k = 0; k <= 10; ++k)
        AddTempoHandle(start, std::int32_t(startX + k * double(endX - startX) / 10),
                       TempoToY(first) + k * rise);
    // After the last note the tempo goes back to what it was.
    AddTempoHandle(end, endX + width, baseY);
}

// Turns x into a time on the mark's own row, then that time into an x on this row. With slices at
// x 100 (time 0) and 200 (time 480), a mark at 150 has time 240; if this row has those times at x
// 120 and 320, the result is 220. When either bar has no usable slices, x comes back unchanged.
std::int32_t LineStaff::CarryOverByTime(const LineStaff& row, std::size_t i, std::int32_t x) const {
    // The mark's time from the slices around it on its own row.
    const std::vector<SliceAt> own = RowSlices(row, i);
    if (own.empty()) return x;
    const SliceAt* before = nullptr;
    const SliceAt* after = nullptr;
    // Ascending x makes BEFORE the last slice at or left of the mark and AFTER the first one right
    // of it.
    for (const SliceAt& s : own) {
        if (s.x <= x) before = &s;
        if (s.x > x && !after) after = &s;
    }
    const CMeasure* measure = row.GetMeasures()[i];
    const std::int32_t barEnd = Held(std::int64_t(row.MeasureX(i)) + measure->GetBarWidth());
    // Stays 0 for a mark left of the first slice, which ties it to the start of the bar.
    std::int32_t time = 0;
    if (before && after)
        time = after->x == before->x
                   ? before->time
                   : Interpolate(before->time, after->time, x - before->x, after->x - before->x);
    else if (before)
        time = barEnd == before->x
                   ? before->time
                   : Interpolate(before->time, measure->GetBarLength(), x - before->x, barEnd - before->x);

    // Its place among this row's slices of the same bar.
    const std::vector<SliceAt> here = RowSlices(*this, i);
    const SliceAt* prev = nullptr;
    const SliceAt* next = nullptr;
    for (const SliceAt& s : here) {
        if (s.time <= time) prev = &s;
        if (s.time > time && !next) next = &s;
    }
    // This row may have fewer measures than the other one, so the index is checked before
    // measures_ is used below.
    if (i >= measures_.size() || (!prev && !next)) return x;
    const std::int32_t left = MeasureX(i);
    const std::int32_t right = Held(std::int64_t(left) + measures_[i]->GetBarWidth());
    const std::int32_t length = measures_[i]->GetBarLength();
    // A missing neighbour is replaced by the bar's edge: the left edge at time 0 or the right edge
    // at the bar length.
    const SliceAt from = prev ? *prev : SliceAt{left, 0};
    const SliceAt to = next ? *next : SliceAt{right, length};
    // Interpolate must not get a divisor of 0, which would happen with a last slice whose time
    // equals the bar length.
    if (to.time == from.time) return from.x;
    return Interpolate(from.x, to.x, time - from.time, to.time - from.time);
}

// ---------------------------------------------------------------- drawing

void LineStaff::SpanTimes(const std::vector<CMeasureChunk*>& span, std::int32_t& start, std::int32_t& end) {
    // An empty span leaves both times at 0.
    start = end = 0;
    if (span.empty()) return;
    start = SliceTime(span.front());
    end = SliceTime(span.back());
    // Within a single bar the two slice times can be compared as they are.
    if (span.back()->GetMeasure() == span.front()->GetMeasure()) return;
    std::int64_t sum = 0;
    const CMeasure* measure = span.front()->GetMeasure();
    for (const CMeasureChunk* slice : span)
        if (slice->GetMeasure() != measure) {
            measure = slice->GetMeasure();
            sum += BarLength(slice);
        }
    end = Held(end + sum);
}

// Overwrites the heights in MAP, keyed by hit rectangle index, for the slices of a hairpin that
// lie on this row. Equal end values or an empty span change nothing.
void LineStaff::ApplySpanVelocities(const std::vector<CMeasureChunk*>& span, std::int32_t a, std::int32_t b,
                                    std::map<std::int32_t, std::int32_t>& map) const {
    if (a == b || span.empty()) return;
    std::int32_t start = 0, end = 0;
    SpanTimes(span, start, end);
    const std::int64_t d = std::int64_t(end) - start;
    const CMeasure* measure = span.front()->GetMeasure();
    std::int64_t sum = 0;
    for (const CMeasureChunk* chunk : span) {
        // The elapsed bars count on every slice, also those on other rows.
        if (chunk->GetMeasure() != measure) {
            measure = chunk->GetMeasure();
            sum += BarLength(chunk);
        }
        const std::int32_t index = IndexOfSliceRect(chunk);
        const auto* slice = dynamic_cast<const IVerticalEventChunk*>(chunk);
        // Slices without a rectangle here get no height, but the bar sum above has already been
        // updated for them.
        if (index < 0 || !slice) continue;
        // A span without duration keeps the start value, which also avoids dividing by 0.
        std::int32_t f = a;
        if (d > 0) {
            // The step is computed from the absolute difference and then added or subtracted.
            // Going from 50 to 90, a slice halfway gets 50 + 20 = 70; going from 90 to 50 it gets
            // 90 - 20 = 70.
            const std::int64_t step = std::int64_t(std::abs(b - a)) * (SliceTime(chunk) + sum - start) / d;
            f = std::int32_t(b > a ? a + step : a - step);
        }
        const std::int32_t own = slice->GetAverageVelocity();
        // A velocity set on the slice wins over the hairpin; only slices averaging the default
        // take the interpolated value.
        map[index] = VelocityToY(own == kDefaultVelocity ? f : own);
    }
}

// Collects a height for each slice with heads, lets the hairpins replace some of them, then draws.
// The bars come from the hit rectangles; the handles are only made ready here.
void LineStaff::DrawVelocity(CScoreDrawContext& context) {
    if (IsOssia()) return;
    if (!velocityBuilt_) BuildVelocityHandles();
    HitRectPool& hits = pools_->hitRects;
    std::map<std::int32_t, std::int32_t> ys;
    for (std::int32_t i : mainHits_)
        if (IVerticalEventChunk* slice = SliceWithHeads(hits[i].chunk))
            ys[i] = VelocityToY(slice->GetAverageVelocity());
    // Has to come after the loop above, because the hairpins overwrite the plain heights stored
    // there.
    for (std::int32_t i : mainHits_) {
        const TypeTag tag = hits[i].chunk ? hits[i].chunk->GetTypeTag() : 0;
        if (tag != tags::kCrescendoPiece && tag != tags::kHairpinPiece) continue;
        auto* piece = dynamic_cast<CLongChunk*>(hits[i].chunk);
        ILongChunkData* data = piece ? piece->GetData() : nullptr;
        std::int32_t a = 0, b = 0;
        if (!data || !data->GetLineRange(a, b)) continue;
        std::vector<CMeasureChunk*> span;
        data->CollectSpannedSlices(span);
        ApplySpanVelocities(span, a, b, ys);
    }
    context.SelectStaff(this);
    for (const auto& [index, y] : ys) context.DrawVelocityBar(hits[index].left - 2, y);
}

// Draws a staircase: a level line up to each handle, a vertical step to its tempo, and a last
// level to the row's end. This works because tempoHandles_ is in ascending x.
void LineStaff::DrawTempo(CScoreDrawContext& context, const std::vector<LineBarEntry>& bars,
                          const ly::ILayoutBar* firstBar) {
    if (IsOssia()) return;
    if (!tempoBuilt_) BuildTempoHandles();
    std::int64_t right = 0;
    // The reserve noted in a bar's entry is taken off its width; measures beyond the end of BARS
    // lose nothing.
    for (std::size_t i = 0; i < measures_.size(); ++i)
        right += measures_[i]->GetBarWidth() - (i < bars.size() ? bars[i].handedReserve : 0);
    const auto* bar = dynamic_cast<const CSystem*>(firstBar);
    // The tempo before the first handle comes from the given bar if it is a CSystem, otherwise
    // from the assumed tempo.
    std::int32_t y = TempoToY(bar ? bar->GetTempo() : kAssumedTempo);
    std::int32_t x = 0;
    context.SelectStaff(this);
    const ControllerHandlePool& handles = pools_->tempoHandles;
    for (std::int32_t h : tempoHandles_) {
        const ControllerHandle& handle = handles[h];
        context.DrawTempoLevel(x, handle.left, y);
        context.DrawTempoStep(handle.left, y, handle.top);
        x = handle.left;
        y = handle.top;
    }
    context.DrawTempoLevel(x, Held(right), y);
}

// ---------------------------------------------------------------- edits

bool LineStaff::SetVelocitiesAlong(CEditTransaction& transaction, std::int32_t x0, std::int32_t y0,
                                   std::int32_t x1, std::int32_t y1) {
    // A line without width sets nothing, and the division by x1 - x0 below needs this check.
    if (x0 == x1) return false;
    // The selector bits are masked out of both heights, as they would distort the interpolation.
    y0 = std::int32_t(std::uint32_t(y0) & ~kPositionSelectorBits);
    y1 = std::int32_t(std::uint32_t(y1) & ~kPositionSelectorBits);
    // The ends are swapped as whole points, so a drag to the left describes the same line as one
    // to the right.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The order matters: BuildVelocityHandles finds its slices through the hit rectangles.
    if (!hitsBuilt_ && line_) BuildHitRects(line_->GetBarEntries(), false);
    if (!velocityBuilt_) BuildVelocityHandles();
    bool changed = false;
    // A copy, so the loop stays valid if the row's list changes while the edits run.
    const std::vector<std::int32_t> indexes = velocityHandles_;
    for (std::int32_t h : indexes) {
        const ControllerHandle& handle = pools_->velocityHandles[h];
        const std::int32_t at = handle.left + 2;
        auto* slice = dynamic_cast<IVerticalEventChunk*>(handle.object);
        if (at < x0 || at > x1 || !slice) continue;
        // For a line from (100, 1000) to (300, 2000), a handle whose middle is at 150 gets 1000 +
        // 1000 * 50 / 200 = 1250.
        const std::int32_t y = std::int32_t(y0 + double(y1 - y0) * (at - x0) / (x1 - x0));
        const std::int32_t velocity = YToVelocity(y);
        // Slices already at this velocity are not edited and do not count as a change.
        if (velocity == slice->GetAverageVelocity()) continue;
        slice->SetVelocity(transaction, velocity);
        changed = true;
    }
    return changed;
}

// Looks at this row's own measures and removes metronome marks only; tempo words stay. The heights
// of the drag play no part.
bool LineStaff::DeleteMetronomeMarksBetween(CEditTransaction& transaction, std::int32_t x0, std::int32_t,
                                            std::int32_t x1) {
    // Marks are collected first and deleted afterwards, so the chunk lists are not altered while
    // being walked.
    std::vector<CMeasureChunk*> marks;
    for (std::size_t i = 0; i < measures_.size(); ++i) {
        const std::int32_t mx = MeasureX(i);
        for (CMeasureChunk* chunk : measures_[i]->GetChunks()) {
            if (chunk->GetTypeTag() != tags::kTempoMark) continue;
            const std::int32_t x = Held(std::int64_t(mx) + chunk->GetX());
            // The start of the drag is excluded and its end included, so a mark on the border of
            // two successive moves is met once. From 100 to 200 a mark at 200 is taken and one at
            // 100 is not; from 200 to 100 it is the reverse. Equal ends take nothing.
            if ((x0 < x1 && x > x0 && x <= x1) || (x1 < x0 && x >= x1 && x < x0)) marks.push_back(chunk);
        }
    }
    bool deleted = false;
    // Delete stands before the || so that it is called for each mark, even after one has
    // succeeded.
    for (CMeasureChunk* mark : marks) deleted = mark->Delete(transaction) || deleted;
    // The old handles may still refer to the deleted marks, so the list is built anew.
    if (deleted) BuildTempoHandles();
    return deleted;
}
