#pragma once
// Run lookups of the mark tests: the ink run through one pixel of the run-length page image.
#include "recognition/driver/rle_image.h"

// The row run of ROW holding X: true with its start and end (exclusive) when (X, ROW) is ink.
inline bool RowRunThrough(const CRleImage& image, int x, int row, int* start, int* end) {
    if (x < 0 || row < 0 || x >= image.Page().width || row >= image.Page().height) return false;
    int s = x, e = x;
    if (image.FindRowRun(&s, &e, row) != 0 || e <= s) return false;
    *start = s;
    *end = e;
    return true;
}

// The column run of COLUMN holding Y, the same way.
inline bool ColumnRunThrough(const CRleImage& image, int column, int y, int* start, int* end) {
    if (y < 0 || column < 0 || column >= image.Page().width || y >= image.Page().height) return false;
    int s = y, e = y;
    if (image.FindColumnRun(column, &s, &e) != 0 || e <= s) return false;
    *start = s;
    *end = e;
    return true;
}
