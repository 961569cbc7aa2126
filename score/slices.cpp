/*
 * Gives the chords and rests of one slice their horizontal columns, then stacks the accidentals to
 * the left of them. Compute runs the steps in a fixed order on shared state: the chunks sorted by
 * voice, and a grid with one cell per vertical step that holds the column from which that step is
 * free. A chunk reads the levels left by those before it, then writes its own. Accidentals come
 * last because they are measured from the final chunk columns. Positions are in 1/256 of a step,
 * hence the shifts by 8.
 */
#include "score/slices.h"

#include <algorithm>
#include <climits>

namespace {

// The window is 512 steps wide, which bounds the grid's size whatever positions the chunks report.
constexpr std::int32_t kGridLowest = 0x87F00;
constexpr std::int32_t kGridHighest = 0x88100;

std::int32_t UpperStep(const ly::IDurationChunk& c) { return c.GetUpperPos(0) >> 8; }
std::int32_t LowerStep(const ly::IDurationChunk& c, int argument = 0) { return c.GetLowerPos(argument) >> 8; }

// Stable insertion sort by a "comes before" predicate.
template <typename T, typename Before>
void StableInsertionSort(std::vector<T>& items, Before before) {
    for (std::size_t i = 1; i < items.size(); ++i) {
        T item = items[i];
        std::size_t j = i;
        while (j > 0 && before(item, items[j - 1])) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

}  // namespace

std::int32_t NoteExtent(const ly::INoteChunk& note) {
    const ly::IDurationChunk* stem = note.GetStemChunk();
    if (!stem) return 0;
    return stem->GetColumn() + (note.GetSideByte() == 0 && stem->HasSideValues() ? 4 : 0);
}

const ly::INoteChunk* FindNoteByStep(const ly::IDurationChunk& stem, std::int32_t step) {
    for (int i = 0; i < stem.GetNoteCount(); ++i) {
        const ly::INoteChunk* n = stem.GetNote(i);
        if (n && n->GetStep() == step) return n;
    }
    return nullptr;
}

void StemFlagArea(const ly::IDurationChunk& stem, std::int32_t& lower, std::int32_t& upper) {
    const int type = stem.GetDurationType();
    if (type < 5) {
        lower = upper = 0;
        return;
    }
    // 64-bit: a type or an end read from a file may be far out of range.
    const std::int64_t span = (std::int64_t(type) + 1) * 256;
    auto clamp32 = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // Type 5 spans (5 + 1) * 256, which is six steps: down from the upper end for a positive stem
    // length, otherwise up from the lower end.
    if (stem.GetStemLength() > 0) {
        upper = stem.GetUpperPos(0);
        lower = clamp32(upper - span);
    } else {
        lower = stem.GetLowerPos(1);
        upper = clamp32(lower + span);
    }
}

SliceColumns::AccidentalShape SliceColumns::ShapeOf(std::uint8_t accidental) {
    switch (accidental) {
        case 8:
            return {3, 3, 3};
        case 12:
        case 132:
            return {3, 3, 6};
        case 32:
            return {4, 2, 3};
        case 36:
            return {4, 3, 6};
        case 48:
            return {4, 2, 6};
        case 52:
            return {4, 3, 8};
        case 128:
            return {3, 3, 4};
        case 192:
            return {1, 1, 4};
        case 196:
            return {1, 1, 6};
        default:
            return {0, 0, 0};
    }
}

std::int32_t SliceColumns::RestWidth(int type) {
    if (type == 2 || type == 3) return 8;
    if (type >= 4 && type <= 6) return 4;
    if (type == 1 || (type >= 7 && type <= 9)) return 6;
    return 2;
}

void SliceColumns::Compute() {
    if (!Collect()) return;
    // When this fails, the chunks keep the column 0 that Collect gave them and no accidental
    // column is written.
    if (!PrepareGrid()) return;
    for (ly::IDurationChunk* c : chunks_) {
        if (c->IsStem())
            PlaceStem(*c);
        else
            PlaceOther(*c);
    }
    CollectAccidentals();
    if (!accidentals_.empty()) {
        OrderAccidentals();
        PlaceAccidentals();
        WriteAccidentalColumns();
    }
}

bool SliceColumns::Collect() {
    chunks_.clear();
    if (!slice_) return false;
    for (int slot = 0; slot < 4; ++slot) {
        if (ly::IDurationChunk* c = slice_->GetSlotChunk(slot)) {
            chunks_.push_back(c);
            c->SetColumn(0);
        }
    }
    if (chunks_.empty()) return false;
    // Voice order decides who gives way: a chunk is placed around those sorted before it and is
    // not moved again. Equal voices keep their slot order.
    StableInsertionSort(chunks_, [](const ly::IDurationChunk* a, const ly::IDurationChunk* b) {
        return a->GetVoice() < b->GetVoice();
    });
    return true;
}

// Makes cells for low_ up to but not including high_, with 5 steps of room at both ends: steps
// 0x88000 to 0x88008 give 18 cells. There is no grid when a stem has no notes, when the highest
// and lowest step are equal, or when clamping brings both ends together.
bool SliceColumns::PrepareGrid() {
    std::int32_t high = 0;
    std::int32_t low = INT_MAX;
    for (const ly::IDurationChunk* c : chunks_) {
        if (c->IsStem() && c->GetNoteCount() == 0) return false;
        high = std::max(high, UpperStep(*c));
        low = std::min(low, LowerStep(*c));
    }
    if (high == 0 || low == INT_MAX || high == low) return false;
    high = std::clamp(high + 5, kGridLowest, kGridHighest);
    low = std::clamp(low - 5, kGridLowest, kGridHighest);
    if (high == low) return false;
    high_ = high;
    low_ = low;
    grid_.assign(std::size_t(high - low), Cell{});
    return true;
}

// The lower bound is applied last, so in a grid of fewer than 4 cells both results become low_ +
// 2, which may lie outside; callers therefore still test InGrid.
void SliceColumns::Limit(std::int32_t& a, std::int32_t& b) const {
    a = std::max(std::min(a, high_ - 2), low_ + 2);
    b = std::max(std::min(b, high_ - 2), low_ + 2);
}

// Overwrites the level rather than raising it, and drops the head owner, so a caller must read the
// old levels first. Both ends are included.
void SliceColumns::Fill(std::int32_t a, std::int32_t b, std::int32_t level) {
    for (std::int32_t k = a; k <= b; ++k) {
        if (!InGrid(k)) continue;
        CellAt(k) = Cell{nullptr, level};
    }
}

void SliceColumns::PlaceOther(ly::IDurationChunk& c) {
    std::int32_t a = LowerStep(c) - 1;
    std::int32_t b = UpperStep(c) + 1;
    Limit(a, b);
    std::int32_t g = 0;
    for (std::int32_t k = a; k <= b; ++k)
        if (InGrid(k)) g = std::max(g, CellAt(k).level);
    // With level 5 found, a type 4 rest gets column 5 and leaves 5 + 4 = 9 for later chunks.
    c.SetColumn(g);
    Fill(a, b, g + RestWidth(c.GetDurationType()));
}

void SliceColumns::PlaceStem(ly::IDurationChunk& s) {
    std::int32_t a = LowerStep(s, 1);
    std::int32_t b = UpperStep(s) + 1;
    Limit(a, b);

    std::int32_t e = 0;
    bool unison = false;
    bool taken = false;
    for (int i = 0; i < s.GetNoteCount(); ++i) {
        const ly::INoteChunk* n = s.GetNote(i);
        if (!n || n->GetSideByte() == 0 || !InGrid(n->GetStep())) continue;
        const Cell& cell = CellAt(n->GetStep());
        // A head may share the place of an equal head of an earlier stem until one head of this
        // stem needs room of its own; from then on the others raise e too.
        if (!taken && cell.owner && n->IsEqualHead(*cell.owner)) {
            unison = true;
        } else {
            e = std::max(e, cell.level);
            unison = false;
            taken = true;
        }
    }
    const std::int32_t f = s.HasSideValues() ? 4 : 0;
    // Moves the stem just far enough that e + f reaches the level: with f 4 and e 0, level 9 makes
    // e 5, while level 4 passes and lets a unison stay at column 0. A unison that must move after
    // all goes one column further, once.
    for (std::int32_t i = a; i <= b; ++i) {
        if (!InGrid(i)) continue;  // a grid narrowed at the clamp edge
        const std::int32_t level = CellAt(i).level;
        if (level == 0 || level <= e + f) continue;
        const ly::INoteChunk* head = FindNoteByStep(s, i);
        if (!head || head->GetSideByte() != 0) {
            e = std::max(level - f, e) + (unison ? 1 : 0);
            unison = false;
        }
    }
    s.SetColumn(e);
    // The whole stem comes before its heads, since Fill overwrites and would wipe their wider
    // levels and owners.
    Fill(a, b, e + f + 1);

    for (int i = 0; i < s.GetNoteCount(); ++i) {
        const ly::INoteChunk* n = s.GetNote(i);
        if (!n || n->GetSideByte() != 0 || !InGrid(n->GetStep())) continue;
        const std::int32_t k = n->GetStep();
        Fill(k - 1, k + 1, e + f + 4);
        CellAt(k).owner = n;
    }

    // A flag without a beam blocks its rows except the two ends: for type 5 hanging from step U,
    // rows U - 5 to U - 1. The clamps keep Fill's loop no longer than the grid even when the ends
    // lie far outside.
    if (s.GetDurationType() > 4 && !s.GetBeamData()) {
        std::int32_t lowerEnd = 0;
        std::int32_t upperEnd = 0;
        StemFlagArea(s, lowerEnd, upperEnd);
        const std::int32_t l = std::min((lowerEnd >> 8) + 1, high_ - 1);
        const std::int32_t t = std::min((upperEnd >> 8) - 1, high_ - 1);
        Fill(std::max(low_ + 1, l), std::max(low_ + 1, t), e + f + 6);
    }
}

SliceColumns::AccidentalEntry* SliceColumns::EntryOfStep(std::int32_t step) {
    for (AccidentalEntry& entry : accidentals_)
        if (entry.step == step) return &entry;
    return nullptr;
}

void SliceColumns::CollectAccidentals() {
    accidentals_.clear();
    for (const ly::IDurationChunk* s : chunks_) {
        if (!s->IsStem()) continue;
        for (int i = 0; i < s->GetNoteCount(); ++i) {
            const ly::INoteChunk* n = s->GetNote(i);
            if (!n || n->GetAccidentalByte() == 0) continue;
            const AccidentalShape shape = ShapeOf(n->GetAccidentalByte());
            AccidentalEntry entry;
            entry.step = n->GetStep();
            entry.stemColumn = NoteExtent(*n);
            entry.marked = n->GetSideByte() == 0;
            entry.above = shape.above;
            entry.below = shape.below;
            entry.width = shape.width;
            // Heads on one step share an entry with the leftmost column and the largest shape
            // among them, so one placement fits all; the mark stays that of the first head.
            if (AccidentalEntry* same = EntryOfStep(entry.step)) {
                same->stemColumn = std::min(same->stemColumn, entry.stemColumn);
                same->above = std::max(same->above, entry.above);
                same->below = std::max(same->below, entry.below);
                same->width = std::max(same->width, entry.width);
            } else {
                accidentals_.push_back(entry);
            }
        }
    }
}

void SliceColumns::OrderAccidentals() {
    StableInsertionSort(accidentals_, [](const AccidentalEntry& a, const AccidentalEntry& b) {
        if (a.stemColumn != b.stemColumn) return a.stemColumn > b.stemColumn;
        if (a.marked != b.marked) return a.marked;
        return a.step > b.step;
    });
    std::int32_t order = 0;
    bool conflict = true;
    while (conflict) {
        conflict = false;
        // 64-bit, so that the first entry of a pass always fits under the open top.
        std::int64_t last = INT_MAX;
        std::int64_t lastBelow = 0;
        for (AccidentalEntry& entry : accidentals_) {
            if (entry.done) continue;
            // Defers an entry too close below the last one taken, or above it, to a later pass.
            // With steps 30, 28 and 20 in sorted order, each 3 above and 3 below, the limit after
            // 30 is 30 - 3 - 3 + 1 = 25: 28 waits, 20 is taken, and the next pass takes 28.
            if (last - entry.above - lastBelow + 1 < entry.step) {
                conflict = true;
                continue;
            }
            entry.order = order++;
            entry.done = true;
            lastBelow = entry.below;
            last = entry.step;
        }
    }
    StableInsertionSort(accidentals_,
                        [](const AccidentalEntry& a, const AccidentalEntry& b) { return a.order < b.order; });
}

// Leftmost column in use at step i, by the chunks that cross it and the accidentals already
// placed; INT_MAX when there is nothing. A stem with side values counts from its column + 4 unless
// a head on this step reaches further left.
std::int32_t SliceColumns::Boundary(std::int32_t i) const {
    std::int32_t boundary = INT_MAX;
    for (const ly::IDurationChunk* c : chunks_) {
        if (UpperStep(*c) < i || LowerStep(*c) > i) continue;
        if (c->IsStem() && c->HasSideValues()) {
            boundary = std::min(boundary, c->GetColumn() + 4);
            for (int k = 0; k < c->GetNoteCount(); ++k) {
                const ly::INoteChunk* n = c->GetNote(k);
                if (n && n->GetStep() == i) boundary = std::min(boundary, NoteExtent(*n));
            }
        } else {
            boundary = std::min(boundary, c->GetColumn());
        }
    }
    for (const AccidentalEntry& entry : accidentals_) {
        if (!entry.done) continue;
        if (entry.step - entry.below < i && i < entry.step + entry.above)
            boundary = std::min(boundary, entry.rightEdge - entry.width);
    }
    return boundary;
}

void SliceColumns::PlaceAccidentals() {
    // From here on done means placed, no longer ordered; Boundary counts only such entries.
    for (AccidentalEntry& entry : accidentals_) entry.done = false;
    for (AccidentalEntry& entry : accidentals_) {
        std::int32_t edge = INT_MAX;
        for (std::int32_t i = entry.step - entry.below; i <= entry.step + entry.above - 1; ++i)
            edge = std::min(edge, Boundary(i));
        // For two overlapping entries of width 3 beside column 0, the first gets edge 0 and
        // reaches to -3, which becomes the second's edge.
        entry.rightEdge = edge;
        entry.done = true;
    }
}

void SliceColumns::WriteAccidentalColumns() {
    for (const ly::IDurationChunk* s : chunks_) {
        if (!s->IsStem()) continue;
        for (int i = 0; i < s->GetNoteCount(); ++i) {
            ly::INoteChunk* n = s->GetNote(i);
            if (!n || n->GetAccidentalByte() == 0) continue;
            // Heads merged on one step get the same column, one left of the edge: edges 0 and -3
            // give -1 and -4.
            if (const AccidentalEntry* entry = EntryOfStep(n->GetStep()))
                n->SetAccidentalColumn(entry->rightEdge - 1);
        }
    }
}
