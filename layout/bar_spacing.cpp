/*
 * Spaces the slices of a bar by time, and rescales bar widths after a change of line widths.
 * BarSpacer first merges the slices of all staves into one entry per time, then gives each entry a
 * position between 0 and 0x8000, and only then moves chunks. Other chunks are moved in proportion
 * between the slices around them, using the old positions noted while collecting. BarWidthSnapshot
 * works in two steps: Capture before the change and Apply after it, with the same bars in the same
 * order.
 */
#include "layout/bar_spacing.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "operations/edit_transaction.h"
#include "platform/progress.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/duration.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"

namespace {

// Markers of spanning symbols and texts stay where they are; so do the drawn pieces of spanning
// symbols (which stand at a fixed place) and visiting slices (which follow their host).
bool StaysInPlace(TypeTag tag) {
    static const TypeTag kTags[] = {
        MakeTypeTag("acc["), MakeTypeTag("acc]"), MakeTypeTag("al8["), MakeTypeTag("al8]"),
        MakeTypeTag("cre["), MakeTypeTag("cre]"), MakeTypeTag("dyn["), MakeTypeTag("dyn]"),
        MakeTypeTag("slu["), MakeTypeTag("slu]"), MakeTypeTag("tri["), MakeTypeTag("tri]"),
        MakeTypeTag("tup["), MakeTypeTag("tup]"), MakeTypeTag("text"), tags::kVisiting};
    if (std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags)) return true;
    // The low byte is the last letter of the code; '~' there marks a drawn piece.
    return (tag & 0xFF) == '~';
}

// The key that joins slices across staves: the time shift is taken out, so a shifted slice shares
// the entry of its unshifted time.
std::int32_t TimeOf(const CVerticalEventChunk* slice) {
    return slice->GetStartTime() - slice->GetTimeShift();
}

}  // namespace

BarSpacer::BarSpacer(CSystem* bar, CEditTransaction& transaction) : bar_(bar), transaction_(transaction) {}

// False means that the bar has no room or no length; nothing has been moved then, since Apply
// comes last.
bool BarSpacer::Run() {
    entries_.clear();
    CollectSlices();
    if (!ComputePositions()) return false;
    Apply();
    return true;
}

int BarSpacer::StaffOf(const CMeasure* measure) const { return bar_ ? bar_->IndexOfMeasure(measure) : -1; }

void BarSpacer::CollectSlices() {
    if (!bar_) return;
    for (CMeasure* measure : bar_->GetMeasures())
        if (measure && !measure->IsOnOssiaStaff()) CollectMeasure(measure);
}

void BarSpacer::CollectMeasure(CMeasure* measure) {
    const std::int32_t u = measure->GetMinSliceGapPos();
    const int staff = StaffOf(measure);
    const ChunkList& chunks = measure->GetChunks();
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunks[i]);
        if (!slice || slice->IsGrace()) continue;
        const std::int32_t time = TimeOf(slice);
        // Extents count in quarters of the measure's gap u. With u 100 and a left extent of 6 the
        // slice needs 150, and at time 0 another 200 to clear the start of the bar.
        const std::int32_t left = u * slice->GetMaxLeftExtent() / 4 + (time == 0 ? 2 * u : 0);
        // The extra gap at the end is given only when the slice is the last chunk in the measure's
        // list.
        const std::int32_t right = u * slice->GetMaxRightExtent() / 4 + (i + 1 == chunks.size() ? u : 0);
        AddEntry(time, left, right, staff, slice->GetPosition());
    }
}

// Slices at one time share an entry, which takes the widest extent on each side so that it fits
// every staff. Each staff keeps its own old position in it, for MapPosition.
void BarSpacer::AddEntry(std::int32_t time, std::int32_t left, std::int32_t right, int staff,
                         std::int32_t oldPosition) {
    const std::size_t staves = std::size_t(bar_ ? std::max(bar_->GetMeasureCount(), staff + 1) : staff + 1);
    for (Entry& e : entries_) {
        if (e.time != time) continue;
        e.left = std::max(e.left, left);
        e.right = std::max(e.right, right);
        if (staff >= 0) {
            if (e.oldPositions.size() < staves) e.oldPositions.resize(staves, kNoPosition);
            // When a staff has several slices at one time, the first one met sets the old
            // position.
            if (e.oldPositions[std::size_t(staff)] == kNoPosition)
                e.oldPositions[std::size_t(staff)] = oldPosition;
        }
        return;
    }
    Entry e;
    e.time = time;
    e.left = left;
    e.right = right;
    e.oldPositions.assign(staves, kNoPosition);
    if (staff >= 0) e.oldPositions[std::size_t(staff)] = oldPosition;
    entries_.push_back(e);
    // ComputePositions adds up time differences and MapPosition stops at the first entry far
    // enough right, so both need the entries in time order.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });
}

bool BarSpacer::ComputePositions() {
    std::int64_t used = 0;
    for (const Entry& e : entries_) used += std::int64_t(e.left) + e.right;
    // A bar is 0x8000 units wide whatever its real width; what the extents leave over is shared
    // out by time.
    const std::int64_t free = 0x8000 - used;
    if (free <= 0) return false;
    std::int64_t total = bar_ ? std::int64_t(bar_->GetContentLength()) : 0;
    if (bar_ && bar_->GetMidiFlag() != 0)
        if (auto* time = dynamic_cast<const CTimeSignatureChunk*>(bar_->GetTimeSignatureChunk());
            time && bar_->OwnsTimeSignature() && time->GetMeasureLength() >= total)
            total = time->GetMeasureLength();
    if (total <= 0) return false;
    // Without slices the run still succeeds, and MapPosition then leaves every position as it is.
    if (entries_.empty()) return true;
    double running = 0;
    std::int32_t previous = 0;
    for (Entry& e : entries_) {
        // With a total of 4, entries at times 0 and 2 and extents of 100 on each side, free is
        // 32368. The first x is 100; the second is 200 + 16184 + 100 = 16484. The sum stays a
        // double and only x is truncated, so rounding errors do not pile up.
        running += double(free) / double(total) * (double(e.time) - previous) + e.left;
        e.x = std::int32_t(std::trunc(running));
        running += e.right;
        previous = e.time;
    }
    return true;
}

void BarSpacer::Apply() {
    if (!bar_) return;
    ly::EditScope scope(transaction_, 0);
    for (CMeasure* measure : bar_->GetMeasures()) {
        if (!measure || measure->IsOnOssiaStaff()) continue;
        MoveSlices(measure);
        MoveOtherChunks(measure);
        // A whole-bar rest goes to the middle, half of 0x8000, whatever its time; this must follow
        // MoveSlices, which would place it by time.
        if (ly::IDurationChunk* rest = measure->GetWholeBarRest())
            if (auto* chunk = dynamic_cast<CDurationChunk*>(rest); chunk && chunk->GetSlice())
                chunk->GetSlice()->MoveTo(transaction_, 0x4000);
    }
}

void BarSpacer::MoveSlices(CMeasure* measure) {
    // A slice may be held back by a neighbour that has not moved yet, so the passes repeat until
    // nothing moves, ten at most.
    for (int pass = 0; pass < 10; ++pass) {
        bool moved = false;
        // The loop runs over a copy of the list, so a move that changes the measure's own list
        // cannot upset it.
        for (CMeasureChunk* chunk : ChunkList(measure->GetChunks())) {
            auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
            if (!slice || slice->IsGrace()) continue;
            const std::int32_t time = TimeOf(slice);
            auto e = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& x) { return x.time == time; });
            if (e == entries_.end() || e->x == slice->GetPosition()) continue;
            std::int32_t target = e->x, limit = e->x;
            // If the wanted position is refused, the slice goes to the limit instead, and a later
            // pass tries again.
            if (!slice->ValidatePosition(target, limit)) target = limit;
            if (target == slice->GetPosition()) continue;
            slice->MoveTo(transaction_, target);
            moved = true;
        }
        if (!moved) return;
    }
}

void BarSpacer::MoveOtherChunks(CMeasure* measure) {
    const int staff = StaffOf(measure);
    for (CMeasureChunk* chunk : ChunkList(measure->GetChunks())) {
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
        // Grace slices are not skipped here: they have no entry of their own and move in
        // proportion like other chunks.
        if ((slice && !slice->IsGrace()) || StaysInPlace(chunk->GetTypeTag())) continue;
        const std::int32_t position = MapPosition(staff, chunk->GetPosition());
        if (position != chunk->GetPosition()) chunk->MoveTo(transaction_, position);
    }
}

// Finds the staff's nearest old slice positions on both sides and maps between them; the bar's
// edges, 0 and 0x8000, stand in where there is no slice.
std::int32_t BarSpacer::MapPosition(int staff, std::int32_t position) const {
    std::int32_t lowerOld = 0, lowerX = 0, upperOld = 0x8000, upperX = 0x8000;
    for (const Entry& e : entries_) {
        // A staff of -1 matches no entry, so the position comes back unchanged.
        if (staff < 0 || std::size_t(staff) >= e.oldPositions.size()) continue;
        const std::int32_t old = e.oldPositions[std::size_t(staff)];
        if (old == kNoPosition) continue;
        if (old >= position) {
            upperOld = old;
            upperX = e.x;
            break;
        }
        lowerOld = old;
        lowerX = e.x;
    }
    // Equal old positions (a position before the first slice at 0) leave nothing to divide by.
    if (position == upperOld || upperOld == lowerOld) return upperX;
    // With old positions 1000 and 3000 now at 2000 and 5000, a chunk at 2000 is halfway and goes
    // to 3500.
    const double f = (double(position) - lowerOld) / (double(upperOld) - lowerOld);
    return std::int32_t(std::trunc(lowerX + f * (double(upperX) - lowerX)));
}

bool ly::SpaceBar(CSystem& bar, CEditTransaction& transaction) { return BarSpacer(&bar, transaction).Run(); }

// ---------------------------------------------------------------- bar widths

BarWidthSnapshot::BarWidthSnapshot(CProgressJob* job, CPart* part, IPartLines& lines)
    : job_(job), part_(part), lines_(lines) {}

void BarWidthSnapshot::Capture() {
    captured_.clear();
    lines_.LayoutPages();
    for (int i = 0; i < lines_.GetLineCount(); ++i) {
        Line line;
        line.width = lines_.GetLineWidth(i);
        // A null bar is stored as 0, so that each index still matches the bar's place in the line.
        for (CSystem* bar : lines_.GetLineBars(i)) line.barWidths.push_back(bar ? bar->GetActualWidth() : 0);
        captured_.push_back(line);
    }
}

// Scales each captured line's bars by the ratio of the line's width now to its width then. Bars
// are found by counting from the start of the part, so none may be added or removed after Capture.
void BarWidthSnapshot::Apply(CEditTransaction& transaction) {
    CSystemManager* grid = part_ ? part_->GetGrid() : nullptr;
    if (!grid) return;
    ly::EditScope scope(transaction, 0);
    if (job_) job_->PushStage(int(captured_.size()));
    int first = 0;
    for (const Line& line : captured_) {
        // Resizing the bars of one line can change the layout after it, so the pages are laid out
        // again before each line is looked up.
        lines_.LayoutPages();
        CSystem* bar = grid->GetSystem(first);
        const int now = bar ? lines_.FindLineOfBar(bar) : -1;
        // A line of width 0, or a bar no line holds, keeps its widths.
        if (now >= 0 && line.width > 0) {
            // A line that went from 1000 to 800 gives 0.8, and a bar of 300 becomes 240.
            const double f = double(lines_.GetLineWidth(now)) / double(line.width);
            for (std::size_t k = 0; k < line.barWidths.size(); ++k)
                if (CSystem* b = grid->GetSystem(first + int(k)))
                    b->Resize(transaction, std::int32_t(std::trunc(line.barWidths[k] * f)));
        }
        if (job_) job_->Step();
        // Skipped lines count as well, or every later line would resize the wrong bars.
        first += int(line.barWidths.size());
    }
    if (job_) job_->PopStage();
}
