#pragma once
// The ink around a stem as a small bitmap, read once from the page's row runs, and one head
// measured in it: the note-head classifiers look at single pixels, rows and columns of it.
#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "recognition/stems/loc_stem.h"

class CRleImage;

class StemPatch {
public:
    // The ink of RECT (right and bottom exclusive) clipped to IMAGE's page.
    StemPatch(const CRleImage& image, RECT rect);

    bool Ink(int x, int y) const {
        return x >= left_ && x < right_ && y >= top_ && y < bottom_ &&
               bits_[static_cast<std::size_t>(y - top_) * (right_ - left_) + (x - left_)] != 0;
    }
    // Ink pixels of column X between rows TOP and BOTTOM (exclusive).
    int ColumnInk(int x, int top, int bottom) const;
    // Ink pixels of row Y between columns LEFT and RIGHT (exclusive).
    int RowInk(int y, int left, int right) const;
    // The ink runs of row Y between LEFT and RIGHT.
    int RowRuns(int y, int left, int right) const;
    bool Covers(const RECT& r) const {
        return r.left >= left_ && r.right <= right_ && r.top >= top_ && r.bottom <= bottom_;
    }

private:
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    std::vector<std::uint8_t> bits_;
};

// One head measured: its rectangle, its side of the stem, its staff step, the stave's column
// threshold (the ink of one column across the five staff lines) and the sides (1 above, 2 below)
// where it touches a head a third away, whose outline it shares there.
struct CLocStem::HeadImage {
    const StemPatch& patch;
    RECT head;
    bool leftOfStem;
    int step;
    int threshold;
    int shared = 0;

    int Width() const { return head.right - head.left; }
    int Height() const { return head.bottom - head.top; }
    bool OnLine() const { return step % 2 == 0; }
    // Column I counted from the stem side outwards.
    int FromStem(int i) const { return leftOfStem ? head.right - 1 - i : head.left + i; }
};
