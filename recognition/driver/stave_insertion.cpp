// A stave found after the staff stage (an ossia) going into the page's stave list, or taken out
// again; the barline and gap-stroke lists move with their staves.
#include <algorithm>
#include <cstring>

#include "recognition/driver/page_recognizer.h"

namespace {

void ClearList(BarlineList* list) {
    std::memset(static_cast<void*>(list), 0, sizeof(BarlineList));
    list->Reset();
}

}  // namespace

int CPageRecognizer::InsertStave(const StaveRecord& record, bool insert, int index) {
    if (!staves_ || staves_->count < 0 || staves_->count >= kMaxStaves) return -1;
    const int count = staves_->count;
    const int at = insert ? std::clamp(index, 0, count) : count;
    for (int s = count; s > at; --s) {
        staves_->staves[s] = staves_->staves[s - 1];
        if (barlines_) *BarlinesOf(s) = *BarlinesOf(s - 1);
        if (gapStrokes_) *GapStrokesOf(s) = *GapStrokesOf(s - 1);
    }
    staves_->staves[at] = record;
    if (barlines_) ClearList(BarlinesOf(at));
    if (gapStrokes_) ClearList(GapStrokesOf(at));
    staves_->count = count + 1;
    // the cursor stays on the stave it was on
    if (staves_->current >= at && staves_->current < count) SetCurrentStave(staves_->current + 1);
    return at;
}

bool CPageRecognizer::RemoveStave(int index) {
    if (!staves_ || index < 0 || index >= staves_->count || staves_->count > kMaxStaves) return false;
    const int count = staves_->count;
    for (int s = index; s + 1 < count; ++s) {
        staves_->staves[s] = staves_->staves[s + 1];
        if (barlines_) *BarlinesOf(s) = *BarlinesOf(s + 1);
        if (gapStrokes_) *GapStrokesOf(s) = *GapStrokesOf(s + 1);
    }
    std::memset(static_cast<void*>(&staves_->staves[count - 1]), 0, sizeof(StaveRecord));
    if (barlines_) ClearList(BarlinesOf(count - 1));
    if (gapStrokes_) ClearList(GapStrokesOf(count - 1));
    staves_->count = count - 1;
    if (staves_->current > index) SetCurrentStave(staves_->current - 1);
    return true;
}
