#pragma once
// Horizontal columns of the chords and rests of one vertical slice, and the stacking of the
// accidentals of their note heads.
#include <cstdint>
#include <vector>

#include "score/symbol_seams.h"

class SliceColumns {
public:
    struct Cell {
        const ly::INoteChunk* owner = nullptr;
        std::int32_t level = 0;
    };
    struct AccidentalEntry {
        std::int32_t step = 0;
        bool done = false;
        std::int32_t rightEdge = 0;
        std::int32_t order = 0;
        std::int32_t stemColumn = 0;
        std::int32_t above = 0;
        std::int32_t below = 0;
        std::int32_t width = 0;
        bool marked = false;
    };
    struct AccidentalShape {
        std::int32_t above, below, width;
    };

    explicit SliceColumns(const ly::IVerticalEventChunk* slice) : slice_(slice) {}

    // Writes each chunk's column and each shown accidental's column, nothing else.
    void Compute();

    static AccidentalShape ShapeOf(std::uint8_t accidental);
    static std::int32_t RestWidth(int durationType);

    std::int32_t GetLow() const { return low_; }
    std::int32_t GetHigh() const { return high_; }
    const std::vector<Cell>& GetGrid() const { return grid_; }
    const std::vector<AccidentalEntry>& GetAccidentals() const { return accidentals_; }

private:
    bool Collect();
    bool PrepareGrid();
    void PlaceOther(ly::IDurationChunk& chunk);
    void PlaceStem(ly::IDurationChunk& stem);
    void CollectAccidentals();
    void OrderAccidentals();
    void PlaceAccidentals();
    void WriteAccidentalColumns();

    void Limit(std::int32_t& a, std::int32_t& b) const;
    bool InGrid(std::int32_t step) const { return step >= low_ && step < high_; }
    Cell& CellAt(std::int32_t step) { return grid_[std::size_t(step - low_)]; }
    void Fill(std::int32_t a, std::int32_t b, std::int32_t level);
    std::int32_t Boundary(std::int32_t step) const;
    AccidentalEntry* EntryOfStep(std::int32_t step);

    std::vector<ly::IDurationChunk*> chunks_;
    std::vector<Cell> grid_;
    std::vector<AccidentalEntry> accidentals_;
    const ly::IVerticalEventChunk* slice_;
    std::int32_t low_ = 0;
    std::int32_t high_ = 0;
};

// The extent of a note head: its stem's column, plus 4 when the head's side byte is clear and
// the stem has side values.
std::int32_t NoteExtent(const ly::INoteChunk& note);
// The first note head of the stem at STEP, or null.
const ly::INoteChunk* FindNoteByStep(const ly::IDurationChunk& stem, std::int32_t step);
// The flag area of a flagged stem (duration type 5 and above; both 0 below).
void StemFlagArea(const ly::IDurationChunk& stem, std::int32_t& lower, std::int32_t& upper);
