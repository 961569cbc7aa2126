#pragma once
// Point and line queries on the run-length page image for the shape tests: the run or gap
// holding a point, and whether a column or row is white over a span. Outside the page is paper.
#include "recognition/driver/rle_image.h"

// A black run or a white gap of one row or column: [start, end).
struct InkRun {
    bool ink = false;
    int start = 0;
    int end = 0;
    int Length() const { return end - start; }
};

class CInkProbe {
public:
    explicit CInkProbe(const CRleImage& rle) : rle_(rle) {}

    int Width() const { return rle_.Page().width; }
    int Height() const { return rle_.Page().height; }

    // The run or gap of ROW holding X; a point outside the page lies in a gap of that point alone.
    InkRun RowRunAt(int x, int row) const {
        if (row < 0 || row >= Height() || x < 0 || x >= Width()) return InkRun{false, x, x + 1};
        int start = x, end = 0;
        const bool gap = rle_.FindRowRun(&start, &end, row) != 0;
        if (end <= x) return InkRun{false, x, Width()};
        return InkRun{!gap, start, end};
    }
    InkRun ColumnRunAt(int column, int y) const {
        if (column < 0 || column >= Width() || y < 0 || y >= Height()) return InkRun{false, y, y + 1};
        int start = y, end = 0;
        const bool gap = rle_.FindColumnRun(column, &start, &end) != 0;
        if (end <= y) return InkRun{false, y, Height()};
        return InkRun{!gap, start, end};
    }
    bool IsInk(int x, int y) const { return RowRunAt(x, y).ink; }

    // Whether COLUMN holds no ink over the rows FIRST..LAST, both included.
    bool ColumnWhite(int column, int first, int last) const {
        if (column < 0 || column >= Width()) return true;
        if (first < 0) first = 0;
        if (last >= Height()) last = Height() - 1;
        if (first > last) return true;
        const InkRun run = ColumnRunAt(column, first);
        return !run.ink && run.end > last;
    }
    // Whether ROW holds no ink over the columns FIRST..LAST, both included.
    bool RowWhite(int row, int first, int last) const {
        if (row < 0 || row >= Height()) return true;
        if (first < 0) first = 0;
        if (last >= Width()) last = Width() - 1;
        if (first > last) return true;
        const InkRun run = RowRunAt(first, row);
        return !run.ink && run.end > last;
    }

private:
    const CRleImage& rle_;
};
