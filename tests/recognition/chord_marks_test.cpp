// The marks around chords and rests on synthetic pages: the dot test's sizes and shapes, the
// staccato bands (below wins), the fermata's arc with and without its dot, and the column helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "recognition/driver/page_recognizer.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace chord_marks_test {

using lytest::StemPage;
using lytest::SyntheticPage;

Rect16 R(int left, int top, int right, int bottom) {
    Rect16 r;
    MakeRect16(&r, left, top, right, bottom);
    return r;
}

std::string Text(const Rect16& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

// A stave with its top line at 300, lines 20 apart, barlines at both ends.
SyntheticPage OneStave() {
    SyntheticPage page(1600, 800);
    const int s = page.AddStave(100, 300, 1500);
    page.AddBarline(s, s, 100, 3);
    page.AddBarline(s, s, 1497, 3);
    return page;
}

// An elliptic ring's upper (or lower) half of radii RX, RY around (CX, CY), THICKNESS thick at
// its crown, drawn pixel by pixel.
void Arc(SyntheticPage& page, double cx, double cy, double rx, double ry, double thickness, bool upper) {
    for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y)
        for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (upper ? dy > 0 : dy < 0) continue;
            const double outer = dx * dx / (rx * rx) + dy * dy / (ry * ry);
            const double irx = rx - thickness * 0.6, iry = ry - thickness;
            const double in = dx * dx / (irx * irx) + dy * dy / (iry * iry);
            if (outer <= 1 && in > 1) page.FillRect(x, y, x + 1, y + 1);
        }
}

TEST(DotTest, SizesShapesAndTheRightMargin) {
    SyntheticPage synthetic = OneStave();
    struct Case {
        const char* what;
        double rx, ry;  // the blob's radii
        int margin;
        bool found;
    };
    // the test looks for dots 4 to 12 pixels wide in a 40 x 40 area
    const Case cases[] = {
        {"round dot", 4.5, 4.5, 0, true},
        {"slightly oval dot", 5, 4, 0, true},
        {"twice as high as wide", 3, 6, 0, false},
        {"too small", 1.4, 1.4, 0, false},
        {"too large", 7.5, 7.5, 0, false},
        {"too near the right edge", 4.5, 4.5, 18, false},
        {"clear of the right margin", 4.5, 4.5, 10, true},
    };
    double x = 200;
    for (const Case& c : cases) {
        // the blob sits 10 pixels left of the area's middle, in the free space above the stave
        const double cx = x + 10, cy = 120;
        for (int y = static_cast<int>(cy - c.ry - 1); y <= static_cast<int>(cy + c.ry + 1); ++y)
            for (int px = static_cast<int>(cx - c.rx - 1); px <= static_cast<int>(cx + c.rx + 1); ++px) {
                const double dx = (px + 0.5 - cx) / c.rx, dy = (y + 0.5 - cy) / c.ry;
                if (dx * dx + dy * dy <= 1) synthetic.FillRect(px, y, px + 1, y + 1);
            }
        x += 100;
    }
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    x = 200;
    for (const Case& c : cases) {
        Rect16 dot;
        const int found =
            page.recognizer().FindDot(R(static_cast<int>(x) - 10, 100, static_cast<int>(x) + 30, 140),
                                      page.buffers()[4], page.buffers()[5], 4, 12, c.margin, &dot);
        EXPECT_EQ(found != 0, c.found) << c.what << " " << Text(dot);
        if (c.found && found) {
            const int cx = static_cast<int>(x) + 10;
            EXPECT_NEAR((dot.left + dot.right) / 2.0, cx, 1.0) << c.what << " " << Text(dot);
            EXPECT_NEAR((dot.top + dot.bottom) / 2.0, 120, 1.0) << c.what << " " << Text(dot);
            EXPECT_NEAR(dot.right - dot.left, 2 * c.rx, 1.5) << c.what << " " << Text(dot);
        }
        x += 100;
    }
}

TEST(DotTest, AStaffLineTouchingTheDotIsNotPartOfItAndAStemIsNoDot) {
    SyntheticPage synthetic = OneStave();
    // a dot resting on the second line (rows 320 and 321), and a stem alone
    synthetic.AddDot(300, 317, 9);
    synthetic.FillRect(500, 310, 503, 370);
    StemPage page(synthetic.image());
    Rect16 dot;
    EXPECT_NE(page.recognizer().FindDot(R(285, 305, 325, 340), page.buffers()[4], page.buffers()[5], 4, 12, 0,
                                        &dot),
              0);
    EXPECT_NEAR((dot.top + dot.bottom) / 2.0, 317, 1.0) << Text(dot);
    EXPECT_NEAR(dot.right - dot.left, 9, 1.5) << Text(dot);
    EXPECT_EQ(page.recognizer().FindDot(R(490, 330, 515, 360), page.buffers()[4], page.buffers()[5], 4, 12, 0,
                                        &dot),
              0);
}

TEST(StaccatoTest, TheDotBelowWinsOverOneAbove) {
    SyntheticPage synthetic = OneStave();
    const int b = 14;
    // chords as areas in the free space under the stave: dots below and above, only above,
    // only below, none
    const struct {
        bool above, below;
        int bits;
    } cases[] = {{true, true, 0x800}, {true, false, 0x400}, {false, true, 0x800}, {false, false, 0}};
    int x = 200;
    for (const auto& c : cases) {
        synthetic.FillRect(x, 500, x + 25, 520);  // the chord's head
        if (c.below) synthetic.AddDot(x + 12.5, 520 + 7, 8);
        if (c.above) synthetic.AddDot(x + 12.5, 500 - 7, 8);
        x += 150;
    }
    StemPage page(synthetic.image());
    x = 200;
    for (const auto& c : cases) {
        Rect16 above{}, below{};
        const int bits = page.recognizer().TestStaccatoMarks(R(x, 500, x + 25, 520), b, page.buffers()[4],
                                                             page.buffers()[5], &above, &below);
        EXPECT_EQ(bits, c.bits) << x;
        if (bits == 0x800) {
            EXPECT_NEAR((below.top + below.bottom) / 2.0, 527, 1.0) << Text(below);
        }
        if (bits == 0x400) {
            EXPECT_NEAR((above.top + above.bottom) / 2.0, 493, 1.0) << Text(above);
        }
        x += 150;
    }
}

TEST(FermataTest, AnArcWithItsDotAboveOrBelowAndAnArcWithoutOne) {
    SyntheticPage synthetic = OneStave();
    const int b = 12, w = 25;
    // heads in the free space under the stave; fermatas above, below, and an arc without its dot
    const struct {
        bool upper;  // the arc above the head
        bool dot;
        int bits;
    } cases[] = {{true, true, 4}, {false, true, 8}, {true, false, 0}};
    int x = 200;
    for (const auto& c : cases) {
        synthetic.FillRect(x, 560, x + 25, 580);
        const double cx = x + 12.5;
        if (c.upper) {
            Arc(synthetic, cx, 540, 22, 20, 4, true);
            if (c.dot) synthetic.AddDot(cx, 534, 8);
        } else {
            Arc(synthetic, cx, 600, 22, 20, 4, false);
            if (c.dot) synthetic.AddDot(cx, 606, 8);
        }
        x += 200;
    }
    StemPage page(synthetic.image());
    x = 200;
    for (const auto& c : cases) {
        Rect16 above{}, below{};
        // the stave's lines do not reach this far down: the head's own edges bound the bands
        const int bits = page.recognizer().TestFermataMarks(
            R(x, 560, x + 25, 580), b, w, 560, 580, page.buffers()[4], page.buffers()[5], &above, &below);
        EXPECT_EQ(bits, c.bits) << x;
        if (bits == 4) {
            EXPECT_NEAR(above.left, x + 12.5 - 22, 2) << Text(above);
            EXPECT_NEAR(above.right, x + 12.5 + 22, 2) << Text(above);
            EXPECT_NEAR(above.top, 520, 2) << Text(above);
        }
        if (bits == 8) {
            EXPECT_NEAR(below.bottom, 620, 2) << Text(below);
        }
        x += 200;
    }
}

TEST(ColumnRuns, LongestRunBelowAndAboveWithModesAndLimit) {
    SyntheticPage synthetic = OneStave();
    // columns 600..604: runs from row 100 down to 110, 120, 120, 105, 200 (the last too long)
    const int ends[] = {110, 120, 120, 105, 200};
    for (int i = 0; i < 5; ++i) synthetic.FillRect(600 + i, 100 - i, 601 + i, ends[i]);
    StemPage page(synthetic.image());
    const CPageRecognizer& r = page.recognizer();
    int reach = 0;
    EXPECT_EQ(r.ColumnOfLongestRunBelow(600, 604, 102, -1, 50, &reach), 601);
    EXPECT_EQ(reach, 18);
    EXPECT_EQ(r.ColumnOfLongestRunBelow(600, 604, 102, 1, 50), 602);
    EXPECT_EQ(r.ColumnOfLongestRunBelow(600, 604, 102, 0, 50), 602);
    EXPECT_EQ(r.ColumnOfLongestRunBelow(600, 604, 102, -1, 0), 604);
    // above row 102 the runs start at 100, 99, 98, 97 (and 96, too long)
    EXPECT_EQ(r.ColumnOfLongestRunAbove(600, 604, 102, -1, 50, &reach), 603);
    EXPECT_EQ(reach, 6);
    EXPECT_EQ(r.ColumnOfLongestRunBelow(700, 710, 102, -1, 50), -1);
}

}  // namespace chord_marks_test
