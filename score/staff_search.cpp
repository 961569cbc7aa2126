// Searches along a staff, measure by measure, and the question whether it holds a selection.
#include "records/typetags.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/symbol_seams.h"

namespace {

// Runs SEARCH(measure, from) over MEASURES from index START in steps of STEP: FROM on the first
// measure, null on the next ones; stops at the end or at an empty slot.
template <class Result, class From, class Search>
Result* Walk(const std::vector<CMeasure*>& measures, int start, int step, const From* from, Search search) {
    // The bounds are tested before the slot is read, so a start of -1, which StartOf gives for a
    // duration chunk no measure holds, ends the walk at once with null.
    for (int i = start; i >= 0 && i < int(measures.size()) && measures[std::size_t(i)]; i += step) {
        if (Result* found = search(*measures[std::size_t(i)], from)) return found;
        // The anchor belongs to the first measure only. Passing it on would make the next measures
        // look for a chunk they do not hold.
        from = nullptr;
    }
    return nullptr;
}

// Null gives measure 0 whichever way the caller then walks, so a backward walk from null covers
// measure 0 alone.
int StartOf(const CStaff& staff, const CMeasureChunk* chunk) {
    return chunk ? staff.IndexOfMeasure(chunk->GetMeasure()) : 0;
}

// A duration chunk is located by asking each measure in turn whether its slices hold it, so the
// cost grows with the length of the staff. Empty slots are passed over here, although Walk stops
// at one.
int StartOf(const std::vector<CMeasure*>& measures, const ly::IDurationChunk* chunk) {
    if (!chunk) return 0;
    for (std::size_t i = 0; i < measures.size(); ++i)
        if (measures[i] && measures[i]->HoldsInSlices(chunk)) return int(i);
    return -1;
}

}  // namespace

// For a chunk in measure 3, measure 3 is searched behind that chunk, then measures 4, 5 and so on
// from null, until one answers.
CMeasureChunk* CStaff::FindNextChunk(const CMeasureChunk* after, std::uint32_t tag) const {
    return Walk<CMeasureChunk>(
        measures_, StartOf(*this, after), 1, after,
        [tag](const CMeasure& m, const CMeasureChunk* from) { return m.FindNextChunk(from, tag); });
}

CMeasureChunk* CStaff::FindNextVertical(const CMeasureChunk* after) const {
    return FindNextChunk(after, tags::kVertical);
}

// Differs from FindNextVertical in leaving the choice of slices to the measure's own
// FindNextVertical instead of searching by tag.
CMeasureChunk* CStaff::FindNextNormalVertical(const CMeasureChunk* after) const {
    return Walk<CMeasureChunk>(
        measures_, StartOf(*this, after), 1, after,
        [](const CMeasure& m, const CMeasureChunk* from) { return m.FindNextVertical(from); });
}

// The step of -1 takes the measures in falling order, and each is searched backwards with
// FindPrevChunk.
CMeasureChunk* CStaff::FindPrevVertical(const CMeasureChunk* before) const {
    return Walk<CMeasureChunk>(
        measures_, StartOf(*this, before), -1, before,
        [](const CMeasure& m, const CMeasureChunk* from) { return m.FindPrevChunk(from, tags::kVertical); });
}

CMeasureChunk* CStaff::FindPrevNormalVertical(const CMeasureChunk* before) const {
    return Walk<CMeasureChunk>(
        measures_, StartOf(*this, before), -1, before,
        [](const CMeasure& m, const CMeasureChunk* from) { return m.FindPrevVertical(from); });
}

// The voice is only handed through to the measures. The starting measure comes from the chunk
// itself, whatever voice it is in.
ly::IDurationChunk* CStaff::FindNextInVoice(const ly::IDurationChunk* chunk, int voice) const {
    return Walk<ly::IDurationChunk>(measures_, StartOf(measures_, chunk), 1, chunk,
                                    [voice](const CMeasure& m, const ly::IDurationChunk* from) {
                                        return m.FindNextInVoice(from, voice);
                                    });
}

ly::IDurationChunk* CStaff::FindPrevInVoice(const ly::IDurationChunk* chunk, int voice) const {
    return Walk<ly::IDurationChunk>(measures_, StartOf(measures_, chunk), -1, chunk,
                                    [voice](const CMeasure& m, const ly::IDurationChunk* from) {
                                        return m.FindPrevInVoice(from, voice);
                                    });
}

ly::IDurationChunk* CStaff::FindNextInSlices(const ly::IDurationChunk* after) const {
    return Walk<ly::IDurationChunk>(
        measures_, StartOf(measures_, after), 1, after,
        [](const CMeasure& m, const ly::IDurationChunk* from) { return m.FindNextInSlices(from); });
}

// Answers at the first measure with a hit. Empty slots are skipped, so measures behind one still
// count, unlike in the searches above.
bool CStaff::HasSelectedChunk(std::uint32_t tag) const {
    for (const CMeasure* measure : measures_)
        if (measure && measure->HasSelection(tag)) return true;
    return false;
}
