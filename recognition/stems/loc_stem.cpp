// The stem record: its note slots, their order, its bounds and its direction.
#include "recognition/stems/loc_stem.h"

#include <algorithm>

#include "recognition/stems/stave_params.h"
#include "recognition/symbols/loc_exc.h"

// Keeps one stem's record consistent as heads are added, removed and trimmed. Heads fill the first
// noteCount slots of notes, while order lists pointers to those slots and leftCount and rightCount
// track the sides. Removal closes the gap in the slots, and the removals by side, kind or trimming
// then refresh the rectangles through UpdateBounds. Direction and the shared-stem test read those
// counts and rectangles, so they depend on both being current.
bool IsEmptyLocRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// An empty rectangle never takes part: a zeroed RECT merged by plain min and max would drag the
// result to the page origin. This also lets a union start from RECT{}, as RecomputeHeadRects does.
void UniteLocRect(RECT* a, const RECT& b) {
    if (IsEmptyLocRect(b)) return;
    if (IsEmptyLocRect(*a)) {
        *a = b;
        return;
    }
    a->left = std::min(a->left, b.left);
    a->top = std::min(a->top, b.top);
    a->right = std::max(a->right, b.right);
    a->bottom = std::max(a->bottom, b.bottom);
}

void CLocNote::Clear() {
    // The reset below overwrites every field, so the owner is saved across it; a cleared slot can
    // be reused without another SetOwner.
    const ILocOwner* keep = owner;
    *this = CLocNote{};
    owner = keep;
}

CLocStem::CLocStem(const CLocStem& other) { *this = other; }

// Copied field by field because order holds pointers into notes, and a memberwise copy would leave
// them aimed at the other record. A field added to the class must be added here too.
CLocStem& CLocStem::operator=(const CLocStem& other) {
    if (this == &other) return *this;
    recognised = other.recognised;
    copied = other.copied;
    stem = other.stem;
    bounds = other.bounds;
    direction = other.direction;
    owner = other.owner;
    std::copy(other.counts, other.counts + 2, counts);
    std::copy(other.lines, other.lines + 2, lines);
    std::copy(other.tries, other.tries + kTries, tries);
    tryCount = other.tryCount;
    std::copy(other.notes, other.notes + kNotes, notes);
    // the order list points into the record's own slots
    for (int k = 0; k < kNotes; ++k)
        order[k] = other.order[k] ? notes + (other.order[k] - other.notes) : nullptr;
    noteCount = other.noteCount;
    headsRect = other.headsRect;
    marksRect = other.marksRect;
    filled = other.filled;
    whole = other.whole;
    leftCount = other.leftCount;
    rightCount = other.rightCount;
    ledgerCount = other.ledgerCount;
    ledgerRect = other.ledgerRect;
    dotCount = other.dotCount;
    dotsRight = other.dotsRight;
    std::copy(other.articulations, other.articulations + kArticulations, articulations);
    articulationBits = other.articulationBits;
    flagMarker = other.flagMarker;
    flagCount = other.flagCount;
    flagRect = other.flagRect;
    emitted = other.emitted;
    return *this;
}

void CLocStem::Reset(const ILocOwner* newOwner) {
    Clear();
    SetOwner(newOwner);
}

void CLocStem::SetOwner(const ILocOwner* newOwner) {
    owner = newOwner;
    for (TLocBeamLine& line : lines) line.owner = newOwner;
    for (CLocNote& note : notes) note.owner = newOwner;
}

void CLocStem::Clear() {
    recognised = copied = 0;
    stem = bounds = RECT{};
    direction = 0;
    for (CLocBeamCounts& c : counts) c = CLocBeamCounts{};
    for (TLocBeamLine& line : lines) line.Clear();
    for (HeadTry& t : tries) t = HeadTry{};
    tryCount = 0;
    for (CLocNote& note : notes) note.Clear();
    std::fill(order, order + kNotes, nullptr);
    noteCount = 0;
    headsRect = marksRect = RECT{};
    filled = 1;
    whole = 0;
    leftCount = rightCount = 0;
    ledgerCount = 0;
    ledgerRect = RECT{};
    dotCount = 0;
    dotsRight = 0;
    std::fill(articulations, articulations + kArticulations, RECT{});
    articulationBits = 0;
    flagMarker = 1;
    flagCount = 0;
    flagRect = RECT{};
    emitted = 0;
}

// The limit is the capacity, not noteCount, so AddWholeHead can fetch the first free slot. The
// exception is thrown as a pointer, so handlers must catch it by pointer.
CLocNote& CLocStem::GetNote(int i) {
    if (i < 0 || i >= kNotes) throw new CLocExc_BadNumNote(i);
    return notes[i];
}

void CLocStem::InitNote(CLocNote& slot, int step, const RECT& rect) {
    slot.Clear();
    slot.used = 1;
    slot.head = rect;
    slot.step = step;
}

// With all slots taken GetNote throws before any count or rectangle has changed.
void CLocStem::AddWholeHead(int step, const RECT& rect) {
    InitNote(GetNote(noteCount), step, rect);
    ++noteCount;
    // a whole head is counted on the right, so the side counts keep adding up to the note count
    ++rightCount;
    whole = 1;
    if (noteCount == 1)
        bounds = rect;
    else
        UniteLocRect(&bounds, rect);
    headsRect = stem = bounds;
    recognised = 1;
}

// Merges two runs by descending step without moving the notes. Left notes must fill the first
// slots and right notes the rest, each run already descending. Left steps 6, 2 and right step 4
// give the order 6, 4, 2; on equal steps the right note comes first.
void CLocStem::SortNotes() {
    leftCount = rightCount = 0;
    for (int i = 0; i < noteCount; ++i) (notes[i].left ? leftCount : rightCount) += 1;
    int l = 0, r = leftCount, k = 0;
    while (l < leftCount || r < noteCount) {
        const bool takeRight = l >= leftCount || (r < noteCount && notes[r].step >= notes[l].step);
        order[k++] = takeRight ? &notes[r++] : &notes[l++];
    }
    for (; k < kNotes; ++k) order[k] = nullptr;
}

// Later notes move down one slot, so indices above i change. The order list and the rectangles are
// left to the caller.
void CLocStem::RemoveNote(int i) {
    if (i < 0 || i >= noteCount) throw new CLocExc_BadNumNote(i);
    (notes[i].left ? leftCount : rightCount) -= 1;
    for (int k = i; k + 1 < noteCount; ++k) notes[k] = notes[k + 1];
    --noteCount;
    notes[noteCount].Clear();
}

void CLocStem::RemoveSide(int side) {
    int kept = 0;
    for (int i = 0; i < noteCount; ++i) {
        const bool onSide = side == 0 ? notes[i].left != 0 : notes[i].left == 0;
        // kept never passes i, so compacting in place overwrites no note still to be read.
        if (!onSide) notes[kept++] = notes[i];
    }
    for (int i = kept; i < noteCount; ++i) notes[i].Clear();
    noteCount = kept;
    (side == 0 ? leftCount : rightCount) = 0;
    for (int k = 0; k < kNotes; ++k) order[k] = k < noteCount ? &notes[k] : nullptr;
    UpdateBounds(true);
}

void CLocStem::RemoveHeadsOfKind(int keepFilled) {
    bool removed = false;
    // Runs backwards because RemoveNote shifts only the slots above i, which have been checked
    // already.
    for (int i = noteCount - 1; i >= 0; --i)
        if ((notes[i].filled != 0) != (keepFilled != 0)) {
            RemoveNote(i);
            removed = true;
        }
    if (removed) UpdateBounds(true);
}

// Only ever shortens the stem. The result tells whether a head was removed, so it is false when
// the stem merely got shorter.
bool CLocStem::TrimStem(int top, int bottom) {
    bool changed = false;
    if (stem.top < top) stem.top = top, changed = true;
    if (stem.bottom > bottom) stem.bottom = bottom, changed = true;
    if (!changed || noteCount == 0) return false;
    bool removed = false;
    for (int i = noteCount - 1; i >= 0; --i) {
        const RECT& h = notes[i].head;
        // A head must overlap the stem by more than a sixth of its height. A head from 100 to 112
        // has a sixth of 2 and goes once the stem ends at 102 or higher up, or starts at 110 or
        // lower down.
        const int sixth = (h.bottom - h.top) / 6;
        if (h.top + sixth >= stem.bottom || h.bottom - sixth <= stem.top) {
            RemoveNote(i);
            removed = true;
        }
    }
    if (removed) UpdateBounds(true);
    return removed;
}

void CLocStem::RecomputeHeadRects() {
    headsRect = RECT{};
    for (int i = 0; i < noteCount; ++i) UniteLocRect(&headsRect, notes[i].head);
    marksRect = headsRect;
    for (int i = 0; i < noteCount; ++i)
        if (notes[i].sideKind != -1) UniteLocRect(&marksRect, notes[i].sideRect);
    UniteLocRect(&bounds, marksRect);
}

void CLocStem::UpdateBounds(bool recompute) {
    if (recompute && noteCount > 0) RecomputeHeadRects();
    // Starting again from the stem lets the bounds shrink after a removal; the unions alone could
    // only grow them.
    bounds = stem;
    UniteLocRect(&bounds, marksRect);
    if (dotCount > 0) bounds.right = std::max<LONG>(bounds.right, dotsRight);
    UniteLocRect(&bounds, articulations[0]);
    if (flagCount > 0) UniteLocRect(&bounds, flagRect);
}

// Beam counts outrank head sides, and the top end outranks the bottom. With heads on both sides
// the longer free end decides: a stem from 100 to 180 with heads from 110 to 130 has 10 free above
// and 50 below, giving 1. A tie, or no heads at all, also gives 1.
void CLocStem::DecideDirection() {
    if (counts[kTop].Any())
        direction = 0;
    else if (counts[kBottom].Any())
        direction = 1;
    else if (leftCount == 0)
        direction = 1;
    else if (rightCount == 0)
        direction = 0;
    else
        direction = stem.bottom - headsRect.bottom >= headsRect.top - stem.top ? 1 : 0;
}

bool CLocStem::IsSharedStem(const CStaveParams& params) const {
    if (noteCount < 2) return false;
    if (counts[kTop].Any() && counts[kBottom].Any()) return true;
    // Without beam counts at both ends, the stem must run past the heads by three eighths of the
    // stave height both ways, 6 pixels for a height of 16.
    const int reach = 3 * params.Height() / 8;
    return leftCount > 0 && rightCount > 0 && headsRect.top - stem.top >= reach &&
           stem.bottom - headsRect.bottom >= reach;
}

TLocBeamLine& CLocStem::GetBeamSlot(int end) {
    // The range test comes first, so lines is never indexed outside its two ends.
    if (end < 0 || end > 1 || !lines[end].present) throw new CLocExc_NotRecognizedBeam;
    return lines[end];
}
