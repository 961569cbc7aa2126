// A fixture page as a scanner gives it, turned by a degree, and straightened again as the
// recognition driver does it (turned back by the skew the staff stage measures): resampled twice,
// its strokes have ragged sides, and every barline must still be found.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "images/image_files.h"
#include "images/rotation.h"
#include "images/speckle.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/page_variants.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace turned_pages_test {

namespace fs = std::filesystem;
using Image = std::unique_ptr<ly::RasterImage, ly::ImageDeleter>;

// The barline strokes found on PAGE's only stave (-1 when it has not exactly one stave).
int BarlineStrokes(const ly::RasterImage* page) {
    lytest::StaffPage staves(page);
    if (staves.count() != 1 || !staves.recognizer().GetBarlines()) return -1;
    const BarlineList& list = *staves.recognizer().BarlinesOf(0);
    int strokes = 0;
    for (int i = 1; i < list.Count(); ++i) strokes += list[i].kind != 0;
    return strokes;
}

TEST(TurnedPages, AStraightenedPageKeepsEveryBarline) {
    int code = 0;
    imgtest::ListPtr pages(ly::OpenImageFileBilevel(
        (fs::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily/two-voices.tif").string(), false, &code));
    ASSERT_TRUE(pages);
    const ly::RasterImage* page = ly::GetImageAt(pages.get(), 0);
    // four bars on one stave: three barlines, then the final thin and thick pair
    ASSERT_EQ(BarlineStrokes(page), 5);
    for (const double degrees : {1.0}) {
        Image turned(lytest::TurnPage(page, degrees));
        int skew = 0;
        {
            lytest::StaffPage staves(turned.get());
            ASSERT_EQ(staves.count(), 1) << degrees;
            skew = staves.recognizer().Staves()->skew;
        }
        ASSERT_NE(skew, 0) << degrees;
        Image straightened(ly::NewEmptyImage());
        ASSERT_EQ(
            ly::Rotate(straightened.get(), turned.get(), std::atan2(1.0 / skew, 1.0) * 180 / M_PI, true),
            ly::kImageOk);
        EXPECT_EQ(BarlineStrokes(straightened.get()), 5) << degrees;
    }
}

// The same page as a scanner gives it, turned by a degree either way and speckled (one pixel in a
// hundred flipped): its specks cleared and the page turned back in place by the skew measured, as
// the recognition driver prepares it, the stave lies level and every barline is found.
TEST(TurnedPages, ASpeckledTurnedPageClearedAndStraightenedKeepsEveryBarline) {
    int code = 0;
    imgtest::ListPtr pages(ly::OpenImageFileBilevel(
        (fs::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily/two-voices.tif").string(), false, &code));
    ASSERT_TRUE(pages);
    for (const double degrees : {1.0, -1.0}) {
        Image page(lytest::TurnPage(ly::GetImageAt(pages.get(), 0), degrees));
        lytest::SpecklePage(page.get(), 0.01, 1);
        // some 78,000 of the page's 8.7 million pixels are lone specks on the paper
        EXPECT_GT(ly::CountLoneInk(page.get()), 50000) << degrees;
        EXPECT_GT(ly::ClearSpeckle(page.get()), 50000) << degrees;
        EXPECT_LT(ly::CountLoneInk(page.get()), 500) << degrees;
        int skew = 0;
        {
            lytest::StaffPage staves(page.get());
            ASSERT_EQ(staves.count(), 1) << degrees;
            skew = staves.recognizer().Staves()->skew;
        }
        // about 57 pixels along a pixel of drift, down to the right for a page turned clockwise
        EXPECT_NEAR(skew, degrees > 0 ? -57 : 57, 5) << degrees;
        ASSERT_EQ(ly::InvertImage(page.get()), ly::kImageOk);
        ASSERT_EQ(ly::ShearRotateInPlace(page.get(), -std::atan2(1.0 / skew, 1.0) * 180 / M_PI, 1), 1);
        ASSERT_EQ(ly::InvertImage(page.get()), ly::kImageOk);
        lytest::StaffPage staves(page.get());
        ASSERT_EQ(staves.count(), 1) << degrees;
        EXPECT_EQ(staves.recognizer().Staves()->skew, 0) << degrees;
        EXPECT_EQ(BarlineStrokes(page.get()), 5) << degrees;
    }
}

// A page turned by a degree and turned back in place by the skew measured, as the recognition
// driver's retry does it: the shear turn moves whole rows, so each barline comes back with
// one-pixel jogs along its height, and each must still be found.
TEST(TurnedPages, AShearStraightenedPageKeepsItsJoggedBarlines) {
    struct Case {
        const char* page;
        int strokes;  // the barlines engraved, the final one's thin and thick strokes counted apart
    };
    // the pickup's barline and three between the full bars; two-voices: three bars and the end
    const Case cases[] = {{"pickup", 6}, {"two-voices", 5}};
    for (const Case& c : cases) {
        int code = 0;
        imgtest::ListPtr pages(ly::OpenImageFileBilevel(
            (fs::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily" / (std::string(c.page) + ".tif"))
                .string(),
            false, &code));
        ASSERT_TRUE(pages) << c.page;
        ASSERT_EQ(BarlineStrokes(ly::GetImageAt(pages.get(), 0)), c.strokes) << c.page;
        for (const double degrees : {1.0, -1.0}) {
            Image page(lytest::TurnPage(ly::GetImageAt(pages.get(), 0), degrees));
            int skew = 0;
            {
                lytest::StaffPage staves(page.get());
                ASSERT_EQ(staves.count(), 1) << c.page << " " << degrees;
                skew = staves.recognizer().Staves()->skew;
            }
            ASSERT_NE(skew, 0) << c.page << " " << degrees;
            ASSERT_EQ(ly::InvertImage(page.get()), ly::kImageOk);
            ASSERT_EQ(ly::ShearRotateInPlace(page.get(), -std::atan2(1.0 / skew, 1.0) * 180 / M_PI, 1), 1);
            ASSERT_EQ(ly::InvertImage(page.get()), ly::kImageOk);
            EXPECT_EQ(BarlineStrokes(page.get()), c.strokes) << c.page << " " << degrees;
        }
    }
}

// The barline that ends a stave on a page turned by a degree and turned back in place (a page of
// a four-part song), drawn pixel for pixel: the shear turn left it with one-pixel jogs, and past it
// there are no staff lines. Its jogs are the stroke's own, and the bars it closes are kept.
TEST(TurnedPages, AJoggedBarlineEndingTheStaveIsFound) {
    lytest::SyntheticPage page(2480, 400);
    // the lines as they run into the crop (two rows each, a row lower from the fourth)
    const int lineTops[5] = {138, 154, 170, 187, 203};
    const int left = 2340, top = 134;
    for (const int y : lineTops) page.FillRect(300, y, left, y + 2);
    // three bars closed by plain barlines, a fourth by the jogged one ending the stave
    for (const int x : {1005, 1265, 1686}) page.FillRect(x, lineTops[0], x + 4, lineTops[4] + 2);
    page.DrawRows(left, top,
                  {
                      "................................", "................................",
                      "................................", "................................",
                      "################................", "#######################.........",
                      "................#######.........", "...................####.........",
                      "...................####.........", "...................####.........",
                      "...................####.........", "...................####.........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "################....####........", "########################........",
                      "................########........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "################....####........", "########################........",
                      "................########........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "....................####........",
                      "....................####........", "################....####........",
                      "########################........", "................########........",
                      "....................####........", "....................####........",
                      "....................####........", "...................####.........",
                      "...................####.........", "...................####.........",
                      "...................####.........", "...................####.........",
                      "...................####.........", "...................####.........",
                      "...................####.........", "...................####.........",
                      "...................####.........", "###############....#####........",
                      "########################........", "...............#######..........",
                      "................................", "................................",
                      "................................", "................................",
                  });
    EXPECT_EQ(BarlineStrokes(page.image()), 4);
}

// The barline ending a stave on a page turned back in place, its jogs drawn: six rows of it lie a
// column right, past the end of the lines, and seven rows near the bottom a column left, beside
// the lines. The column past the end holds no lines, so the jog beside the lines is the stroke's
// own and no sign beside it, and the barline is kept.
TEST(TurnedPages, ABarlineEndingTheStaveWithAJogPastTheLinesIsFound) {
    lytest::SyntheticPage page(1600, 400);
    page.AddStave(300, 150, 1450);  // lines at 150, 170, 190, 210 and 230, two rows each
    for (const int x : {700, 1000}) page.FillRect(x, 150, x + 3, 232);
    page.FillRect(1446, 150, 1450, 232);
    page.EraseRect(1446, 195, 1447, 201);
    page.FillRect(1450, 195, 1451, 201);
    page.EraseRect(1449, 222, 1450, 229);
    page.FillRect(1445, 222, 1446, 229);
    EXPECT_EQ(BarlineStrokes(page.image()), 3);
}

// A barline on a page turned by a degree and turned back in place, with a natural a unit and a
// half beyond it (a song's piano stave, drawn pixel for pixel): the turn back moved the natural a
// column nearer, so its left stroke reaches the outermost column of the strip beside the stroke.
// That sign stands clear of the stroke, and the barline is kept.
TEST(TurnedPages, ABarlineWithANaturalAUnitAndAHalfBeyondItIsFound) {
    lytest::SyntheticPage page(2480, 400);
    const int left = 1778, top = 126;
    // the lines as they run into the crop and out of it (a row higher past the jog)
    for (const int y : {131, 147, 163, 179, 195}) page.FillRect(300, y, left, y + 3);
    for (const int y : {130, 146, 162, 178, 194}) page.FillRect(left + 35, y, 2340, y + 3);
    // plain barlines before and after the one with the natural
    for (const int x : {1005, 1265, 2100}) page.FillRect(x, 130, x + 4, 198);
    page.DrawRows(left, top,
                  {
                      "...................................", "...................................",
                      "...................................", "...................................",
                      "..........#########################", "###################################",
                      "###################################", "##############.....................",
                      "..........####.....................", "..........####.....................",
                      "..........####.....................", "..........####.....................",
                      "..........####.....................", "..........####.....................",
                      "..........####.....................", ".........####......................",
                      ".........####......................", ".........####......................",
                      ".........####......................", ".........####......................",
                      "........###########################", "###################################",
                      "###################################", "#############......................",
                      ".........####........##............", ".........####........##............",
                      ".........####........##............", ".........####........##............",
                      ".........####........##............", ".........####........##............",
                      ".........####........##............", ".........####........##............",
                      ".........####........##............", ".........####........##............",
                      ".........####........##.......##...", ".........####........##...######...",
                      "........###########################", "###################################",
                      "###################################", "#############........###########...",
                      ".........####........###########...", ".........####........######...##...",
                      ".........####........###......##...", ".........####........##.......##...",
                      ".........####........##.......##...", ".........####........##.......##...",
                      ".........####........##.......##...", ".........####........##.......##...",
                      ".........####........##......###...", ".........####........##.....####...",
                      ".........####........###########...", ".........####........##############",
                      "........###########################", "###################################",
                      "###################################", "#############........###########...",
                      ".........####........###########...", ".........####........####.....##...",
                      ".........####.................##...", "..........####.................##..",
                      "..........####.................##..", "..........####.................##..",
                      "..........####.................##..", "..........####.................##..",
                      "..........####.................##..", "..........####.................##..",
                      "..........####.................##..", "..........####.................##..",
                      "........###########################", "###################################",
                      "###################################", "########...........................",
                      "...................................", "...................................",
                      "...................................", "...................................",
                  });
    EXPECT_EQ(BarlineStrokes(page.image()), 4);
}

}  // namespace turned_pages_test
