// A fixture page as a scanner gives it, turned by a degree, and straightened again as the
// recognition driver does it (turned back by the skew the staff stage measures): resampled twice,
// its strokes have ragged sides, and every barline must still be found.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "images/image_files.h"
#include "images/rotation.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/page_variants.h"
#include "tests/recognition/staff_page.h"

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

}  // namespace turned_pages_test
