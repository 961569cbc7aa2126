// The skew and staff-space estimate on pages of real engraved songs (300 dpi, black and white):
// the spacing is the engraved staff space within a pixel, and a page turned by a small angle is
// measured as the turn back within a tenth of a degree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "images/image_handles.h"
#include "images/skew_estimate.h"
#include "tests/support/engraved_pages.h"

namespace engraved_pages_test {

struct Song {
    const char* file;
    int page;
    double staffSpaceMm;  // the song's engraved staff space ("Spatium")
};

// Pages of staff spaces from 14 to 21 pixels, among them pages where a strip's ledger lines,
// beams or note heads look like a staff moved by a line or less.
constexpr Song kSongs[] = {
    {"15-JacobsBond-Because_I_Am_Your_Friend", 1, 1.76389},
    {"01-Freer-2_Daughter_of_Egypt_veil_thi", 2, 1.76389},
    {"02-Chausson-3_Lassitude", 1, 1.5},
    {"09-Duchambge-Ronde_des_pauvres", 2, 1.4},
    {"16-Schumann-4_Der_Mond_kommt_still_gegan", 1, 1.3},
    {"24-Greger-3_Still_keiner_darw_dat_weit", 1, 1.2},
};
constexpr int kDpi = 300;

TEST(EngravedPages, TheEstimateFindsTheStaffSpaceAndUndoesATurn) {
    const std::string missing = lytest::MissingEngraver();
    if (!missing.empty()) GTEST_SKIP() << missing;
    for (const Song& song : kSongs) {
        std::string error;
        const std::string file = lytest::EngravedPage(song.file, song.page, kDpi, error);
        ASSERT_FALSE(file.empty()) << error;
        ly::ImageHandle page = nullptr;
        ASSERT_EQ(ly::LoadPageHandle(file.c_str(), 1, &page), 0) << file;
        const double engraved = song.staffSpaceMm / 25.4 * kDpi;
        int spacing = 0;
        EXPECT_NEAR(ly::EstimateSkewAndStaffSpace(page, true, &spacing, kDpi), 0.0, 0.1) << song.file;
        EXPECT_NEAR(spacing, engraved, 1.0) << song.file;
        for (const double angle : {0.5, -0.5, 1.5, -1.5}) {
            ly::RasterImage turned;
            ASSERT_EQ(ly::CopyImage(&turned, *page), 0);
            ly::RasterImage* cell = &turned;
            ASSERT_EQ(ly::RotateImageHandle(&cell, angle, 0), 0);
            EXPECT_NEAR(ly::EstimateSkewAndStaffSpace(&cell, true, &spacing, kDpi), -angle, 0.1)
                << song.file << " turned by " << angle;
            EXPECT_NEAR(spacing, engraved, 1.0) << song.file << " turned by " << angle;
            ly::ReleaseImageData(&turned);
        }
        ly::FreeImageHandle(&page);
    }
}

}  // namespace engraved_pages_test
