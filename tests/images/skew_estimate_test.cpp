// The skew and staff-space estimate on drawn pages: staves with a known slope and spacing, lines
// too thick to be staff lines, staves too short to follow, and turns that the estimate undoes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "images/image_handles.h"
#include "images/skew_estimate.h"
#include "tests/images/image_test_util.h"

namespace skew_estimate_test {

using imgtest::ImagePtr;
using imgtest::Make;

struct Staves {
    int width = 1600;
    int height = 2000;
    int firstRow = 400;  // the top line of the first staff at column 0
    int count = 4;       // staves
    int staffGap = 240;  // from one staff's top line to the next one's
    int spacing = 20;    // between the lines of a staff
    int thickness = 2;   // rows of each line
    double rise = 0.0;   // rows the lines rise per column
    int left = 0;        // columns the lines cover
    int right = 1 << 30;
};

// A page in the normal form (ink clear, paper set) with the staves of S.
ImagePtr Page(const Staves& s) {
    ImagePtr page = Make(ly::kImageBilevel, s.width, s.height, [&](int r, int c) {
        if (c < s.left || c >= s.right) return 0;
        const double shifted = r + s.rise * c - s.firstRow;
        for (int staff = 0; staff < s.count; ++staff)
            for (int line = 0; line < 5; ++line) {
                const double top = staff * s.staffGap + line * s.spacing;
                if (shifted >= top && shifted < top + s.thickness) return 1;
            }
        return 0;
    });
    ly::RasterImage* cell = page.get();
    EXPECT_EQ(ly::NormalizeBilevelHandle(&cell, nullptr), 0);
    return page;
}

double Estimate(ly::RasterImage* page, int resolution, int* spacing) {
    ly::RasterImage* cell = page;
    return ly::EstimateSkewAndStaffSpace(&cell, true, spacing, resolution);
}

TEST(SkewEstimate, ABlankPageHasNoSkewAndNoSpacing) {
    ImagePtr page = Make(ly::kImageBilevel, 800, 1000, [](int, int) { return 1; });
    int spacing = -1;
    EXPECT_EQ(Estimate(page.get(), 300, &spacing), 0.0);
    EXPECT_EQ(spacing, 0);
    // Pages of a few rows end too (their window of rows would never move on).
    for (const int rows : {1, 2, 3, 5}) {
        ImagePtr strip = Make(ly::kImageBilevel, 456, rows, [](int, int) { return 0; });
        EXPECT_EQ(Estimate(strip.get(), 0, &spacing), 0.0) << rows;
    }
}

// Lines rising by 10 rows over 1000 columns: atan(0.01) = 0.5729 degrees, positive. The strips
// are read from whole bytes but placed at their left column, which makes the estimate a little
// flatter (0.547 here).
TEST(SkewEstimate, AStaffRisingToTheRightGivesAPositiveAngle) {
    Staves s;
    s.rise = 0.01;
    ImagePtr page = Page(s);
    int spacing = 0;
    EXPECT_NEAR(Estimate(page.get(), 300, &spacing), 0.5729, 0.03);
    EXPECT_EQ(spacing, 20);
    // Without asking for the spacing it stays 0.
    ly::RasterImage* cell = page.get();
    int none = -1;
    EXPECT_NEAR(ly::EstimateSkewAndStaffSpace(&cell, false, &none, 300), 0.5729, 0.03);
    EXPECT_EQ(none, 0);
    s.rise = -0.01;
    ImagePtr falling = Page(s);
    EXPECT_NEAR(Estimate(falling.get(), 300, &spacing), -0.5729, 0.03);
}

TEST(SkewEstimate, StaffLinesTwentyPixelsApartInAPreviewGiveTwenty) {
    Staves s;
    s.width = 850;
    s.height = 1100;
    s.firstRow = 200;
    s.count = 3;
    s.staffGap = 150;
    ImagePtr page = Page(s);
    int spacing = 0;
    EXPECT_NEAR(Estimate(page.get(), 100, &spacing), 0.0, 0.01);
    EXPECT_EQ(spacing, 20);
}

// At 350 dpi a line may be 71 rows thick (350 / 5 + 1); one of 72 rows is no line.
TEST(SkewEstimate, LinesThickerThanTheResolutionAllowsAreNoLines) {
    for (const int thickness : {71, 72}) {
        Staves s;
        s.height = 3000;
        s.firstRow = 480;
        s.count = 1;
        s.thickness = thickness;
        s.spacing = 102;
        ImagePtr page = Page(s);
        int spacing = 0;
        EXPECT_EQ(Estimate(page.get(), 350, &spacing), 0.0) << thickness;
        EXPECT_EQ(spacing, thickness == 71 ? 102 : 0) << thickness;
    }
}

// Staves in fewer than five strips in every window are not followed: no skew is reported.
TEST(SkewEstimate, StavesInFewerThanFiveStripsGiveNothing) {
    Staves s;
    s.rise = 0.01;
    s.left = 400;
    s.right = 460;
    ImagePtr page = Page(s);
    int spacing = -1;
    EXPECT_EQ(Estimate(page.get(), 300, &spacing), 0.0);
    EXPECT_EQ(spacing, 0);
}

// A level page turned clockwise by a few degrees: the estimate is the turn back.
TEST(SkewEstimate, TheEstimateUndoesATurn) {
    Staves s;
    s.height = 2400;
    s.count = 6;
    s.thickness = 3;
    ImagePtr level = Page(s);
    for (const double angle : {0.5, -0.5, 1.5, -1.5}) {
        ly::RasterImage turned;
        ASSERT_EQ(ly::CopyImage(&turned, level.get()), 0);
        ly::RasterImage* cell = &turned;
        ASSERT_EQ(ly::RotateImageHandle(&cell, angle, 0), 0);
        int spacing = 0;
        EXPECT_NEAR(Estimate(&turned, 300, &spacing), -angle, 0.1) << angle;
        EXPECT_EQ(spacing, 20) << angle;
        ly::ReleaseImageData(&turned);
    }
}

// Page pieces at the strips' columns: strip k reads the two bytes from column (400 + 17 k) & ~7.
int StripColumn(int k) { return (400 + 17 * k) & ~7; }

// Five 2-row lines 20 rows apart whose top line is at TOP.
bool OnStaff(int r, double top) {
    for (int line = 0; line < 5; ++line)
        if (r >= top + 20 * line && r < top + 20 * line + 2) return true;
    return false;
}

// A level staff across the page, whose lines in one strip near its end lie 9 rows lower (note
// heads and a beam taken for lines): that strip's point is left out and the page is level.
TEST(SkewEstimate, APointOffTheStaffIsLeftOut) {
    const int k = 18;
    ImagePtr page = Make(ly::kImageBilevel, 1600, 2000, [&](int r, int c) {
        const bool moved = c >= StripColumn(k) && c < StripColumn(k) + 16;
        return int(OnStaff(r, moved ? 509 : 500));
    });
    ly::RasterImage* cell = page.get();
    ly::NormalizeBilevelHandle(&cell, nullptr);
    int spacing = 0;
    EXPECT_NEAR(Estimate(page.get(), 300, &spacing), 0.0, 0.01);
}

// The strip with the most staves holds the long staff moved by a line (no match for the others)
// and a short steep staff: the long staff, followed from another strip, gives the page's skew.
TEST(SkewEstimate, TheStaffFoundInTheMostStripsIsFollowed) {
    const int k = 5;
    ImagePtr page = Make(ly::kImageBilevel, 1600, 2000, [&](int r, int c) {
        const bool moved = c >= StripColumn(k) && c < StripColumn(k) + 16;
        const bool steep = c >= StripColumn(k) && c < StripColumn(k + 4) + 16;
        return int(OnStaff(r, moved ? 520 : 500) || (steep && OnStaff(r, 800 - (c - StripColumn(k)) / 17.0)));
    });
    ly::RasterImage* cell = page.get();
    ly::NormalizeBilevelHandle(&cell, nullptr);
    int spacing = 0;
    EXPECT_NEAR(Estimate(page.get(), 300, &spacing), 0.0, 0.01);
}

TEST(SkewEstimate, TheNearestStaffIsFoundByRow) {
    const std::vector<ly::StaffPoint> staves = {{16, 100}, {16, 300}, {16, 190}};
    ly::StaffPoint point{0, 210};
    EXPECT_EQ(ly::FindNearestStaff(staves, point), 20);
    EXPECT_EQ(point.x, 16);
    EXPECT_EQ(point.y, 190);
    // Ink pixels of the two bytes from the strip's left column, per row.
    ImagePtr page = Make(ly::kImageBilevel, 64, 3, [](int r, int c) { return r == 1 && c >= 16 && c < 26; });
    ly::RasterImage* cell = page.get();
    ly::NormalizeBilevelHandle(&cell, nullptr);
    std::vector<int> counts;
    ly::CountClearBitsPerRow({18, 34, 0, 3}, counts, ly::GetImageRow(page.get(), 0),
                             ly::GetImageRowStep(page.get()));
    EXPECT_EQ(counts, (std::vector<int>{0, 10, 0}));
}

}  // namespace skew_estimate_test
