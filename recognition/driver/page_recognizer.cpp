// The page recogniser's context: resolution, buffers of the page and the staff lines of a stave.
#include "recognition/driver/page_recognizer.h"

// The range check keeps the value within the 16-bit field. 300 gives unit 4 and sixth 50; below
// 128 the unit is held at 1, since the shift would reach 0 under 64.
void CPageRecognizer::SetResolution(int dpi) {
    if (dpi <= 0 || dpi > 32767) dpi = 300;
    resolution_ = static_cast<std::int16_t>(dpi);
    unit_ = static_cast<std::int16_t>(dpi >= 128 ? dpi >> 6 : 1);
    sixth_ = static_cast<std::int16_t>(dpi / 6);
}

namespace {

template <class T>
void FreeBlock(HGLOBAL* handle, T** pointer) {
    // The lock is released before the block is freed, and both variables are then nulled, so a
    // repeated call does nothing.
    if (*handle) {
        if (*pointer) GlobalUnlock(*handle);
        GlobalFree(*handle);
    }
    *handle = nullptr;
    *pointer = nullptr;
}

}  // namespace

// Pointers obtained earlier from Staves(), BarlineLists() or GapStrokeLists() dangle after this
// call.
void CPageRecognizer::FreePageBuffers() {
    FreeBlock(&stavesHandle_, &staves_);
    FreeBlock(&barlinesHandle_, &barlines_);
    FreeBlock(&gapStrokesHandle_, &gapStrokes_);
    if (smallProjection_) LocalFree(smallProjection_);
    smallProjection_ = nullptr;
    FreeRunList(&rle_.rows);
    FreeRunList(&rle_.columns);
}

int CPageRecognizer::GetStaffLinesAt(int* x, std::int32_t* ys, const StaveRecord& stave) const {
    const int count = stave.columnCount;
    if (count <= 0) return 0;
    const StaveColumn* column = nullptr;
    if (*x <= stave.startX)
        column = &stave.columns[0];
    else if (*x >= stave.endX)
        column = &stave.columns[count - 1];
    // Moving the caller's x to the end column keeps it matched to the lines returned; nothing is
    // extrapolated past the stave.
    if (column) {
        *x = column->x;
        for (int line = 0; line < 5; ++line) ys[line] = column->y[line];
        return 0;
    }
    // Stops at the first column at or right of x, or at the last one, so that k - 1 and k enclose
    // x.
    int k = 1;
    while (k < count - 1 && stave.columns[k].x < *x) ++k;
    if (count == 1) k = 0;
    const StaveColumn& b = stave.columns[k];
    const StaveColumn& a = stave.columns[k > 0 ? k - 1 : 0];
    for (int line = 0; line < 5; ++line) {
        // Columns sharing an x would divide by zero. Otherwise, y 50 at x 100 and y 56 at x 300
        // give 50 + 6 * 100 / 200 = 53 at x 200.
        if (b.x == a.x)
            ys[line] = a.y[line];
        else
            ys[line] = static_cast<std::int32_t>(
                a.y[line] + static_cast<std::int64_t>(b.y[line] - a.y[line]) * (*x - a.x) / (b.x - a.x));
    }
    return 1;
}

// Without a valid cursor the answer is 0 with x and ys untouched, the same answer as for an end
// column.
int CPageRecognizer::GetCurrentStaffLinesAt(int* x, std::int32_t* ys) const {
    if (!staves_ || staves_->current < 0 || staves_->current >= staves_->count) return 0;
    return GetStaffLinesAt(x, ys, staves_->staves[staves_->current]);
}
