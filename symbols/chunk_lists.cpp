/*
 * Filters chunks by type tag into a list, narrows that list and sorts it by place in the score.
 * The base class does the work and asks the derived kinds three things: which tags to take, which
 * slice places a chunk, and what key breaks ties. Collect appends, so it can run over several
 * sources before the Keep calls shrink the list in place and Sort orders what is left.
 */
#include "symbols/chunk_lists.h"

#include <algorithm>

#include "score/measure.h"
#include "score/staff.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

const CMeasure* MeasureOf(const CVerticalEventChunk* slice) { return slice ? slice->GetMeasure() : nullptr; }

// A chunk without slice, measure or bar gets -1 and so sorts ahead of bar 0.
std::int32_t BarIndexOf(const CVerticalEventChunk* slice) {
    const CMeasure* measure = MeasureOf(slice);
    return measure && measure->GetBar() ? measure->GetBar()->GetBarIndex() : -1;
}

}  // namespace

int CChunkListManager::Collect(const std::vector<CScoreObject*>& source) {
    int added = 0;
    for (CScoreObject* object : source) {
        auto* chunk = dynamic_cast<CChunk*>(object);
        // Objects that are not chunks are passed over before the tag is asked for.
        if (!chunk || !Takes(chunk->GetTypeTag())) continue;
        list_.push_back(chunk);
        ++added;
    }
    return added;
}

int CChunkListManager::Collect(const std::vector<CMeasureChunk*>& source) {
    // Converts to base pointers and goes through the virtual Collect, so an override of that one
    // handles both kinds of source.
    return Collect(std::vector<CScoreObject*>(source.begin(), source.end()));
}

int CChunkListManager::KeepStaff(const CStaff* staff) {
    std::vector<CChunk*> kept;
    for (CChunk* chunk : list_) {
        const CMeasure* measure = MeasureOf(SliceOf(chunk));
        // A null staff matches nothing and empties the list.
        if (measure && staff && dynamic_cast<const CStaff*>(measure->GetStaff()) == staff)
            kept.push_back(chunk);
    }
    list_.swap(kept);
    return int(list_.size());
}

void CChunkListManager::Sort() {
    // The keys are worked out once per chunk, so the comparison needs no casts or slice lookups.
    struct Keyed {
        std::int32_t bar, position, last;
        CChunk* chunk;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list_.size());
    for (CChunk* chunk : list_) {
        const CVerticalEventChunk* slice = SliceOf(chunk);
        keyed.push_back({BarIndexOf(slice), slice ? slice->GetPosition() : 0, LastKey(chunk), chunk});
    }
    // Bar 2 at position 0 comes after bar 1 at position 960, because position counts only within
    // one bar. Chunks equal in all three keys keep the order in which they were collected.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.bar != b.bar) return a.bar < b.bar;
        if (a.position != b.position) return a.position < b.position;
        return a.last < b.last;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) list_[i] = keyed[i].chunk;
}

// ---------------------------------------------------------------- durations and stems

bool CDurationChunkListManager::Takes(TypeTag tag) const { return tag == tags::kStem || tag == tags::kRest; }

CVerticalEventChunk* CDurationChunkListManager::SliceOf(const CChunk* chunk) const {
    auto* duration = dynamic_cast<const CDurationChunk*>(chunk);
    return duration ? duration->GetSlice() : nullptr;
}

bool CStemListManager::Takes(TypeTag tag) const { return tag == tags::kStem; }

std::int32_t CChunkListManager::SliceExtent(bool largest) const {
    bool any = false;
    // These start values are returned only when no chunk has a slice. The first slice found
    // replaces them outright, so a single extent of -3 gives -3 as the largest, not 0.
    std::int32_t extent = largest ? 0 : INT_MAX;
    for (CChunk* chunk : list_) {
        const CVerticalEventChunk* slice = SliceOf(chunk);
        if (!slice) continue;
        const std::int32_t e = largest ? slice->GetMaxVoiceExtent() : slice->GetMinVoiceExtent();
        extent = !any ? e : largest ? std::max(extent, e) : std::min(extent, e);
        any = true;
    }
    return extent;
}

// ---------------------------------------------------------------- notes

bool CNoteChunkListManager::Takes(TypeTag tag) const { return tag == tags::kNote; }

CVerticalEventChunk* CNoteChunkListManager::SliceOf(const CChunk* chunk) const {
    auto* note = dynamic_cast<const CNoteChunk*>(chunk);
    // A note head has no slice of its own and is placed by its stem's. A head without a stem is
    // therefore dropped by KeepStaff and sorted first by Sort.
    return note && note->GetStem() ? note->GetStem()->GetSlice() : nullptr;
}

std::int32_t CNoteChunkListManager::LastKey(const CChunk* chunk) const {
    auto* note = dynamic_cast<const CNoteChunk*>(chunk);
    // The step is compared as stored, staff bits included.
    return note ? note->GetStep() : 0;
}

// A null slice keeps nothing, even though heads without a stem also answer null.
int CNoteChunkListManager::KeepSlice(const CVerticalEventChunk* slice) {
    std::vector<CChunk*> kept;
    for (CChunk* chunk : list_)
        if (slice && SliceOf(chunk) == slice) kept.push_back(chunk);
    list_.swap(kept);
    return int(list_.size());
}

int CNoteChunkListManager::KeepStem(const CStemChunk* stem) {
    std::vector<CChunk*> kept;
    for (CChunk* chunk : list_) {
        auto* note = dynamic_cast<const CNoteChunk*>(chunk);
        // The test for a null stem stops heads that have no stem from matching it.
        if (stem && note && note->GetStem() == stem) kept.push_back(chunk);
    }
    list_.swap(kept);
    return int(list_.size());
}

void CNoteChunkListManager::GetPositionRange(std::int32_t& smallest, std::int32_t& largest) const {
    smallest = INT_MAX;
    largest = 0;
    for (CChunk* chunk : list_) {
        const std::int32_t step = LastKey(chunk);
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
    }
}

// ---------------------------------------------------------------- slices

bool CVeListManager::Takes(TypeTag tag) const { return tag == tags::kVertical; }

CVerticalEventChunk* CVeListManager::SliceOf(const CChunk* chunk) const {
    // A slice places itself, so no lookup is needed.
    return dynamic_cast<CVerticalEventChunk*>(const_cast<CChunk*>(chunk));
}
