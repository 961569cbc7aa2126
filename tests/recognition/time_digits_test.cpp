// Time-signature digits: the accepted numbers and the profile measures, and the digits of the
// engraved time signatures of a LilyPond page read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "images/image_files.h"
#include "platform/gdi.h"
#include "recognition/page/clef_spans.h"
#include "recognition/page/time_digits.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/run_list_check.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/test_support.h"

namespace time_digits_test {

namespace fs = std::filesystem;

TEST(TimeDigits, ShortListsEndAtTheirFirstValueNotAboveZero) {
    const std::int16_t list[] = {2, 4, 0, 8, -1};
    EXPECT_TRUE(IsInShortList(4, list));
    EXPECT_FALSE(IsInShortList(8, list));
    EXPECT_FALSE(IsInShortList(0, list));
    for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 12}) EXPECT_TRUE(IsInShortList(n, kTimeNumerators)) << n;
    for (int n : {7, 10, 11, 13, 16}) EXPECT_FALSE(IsInShortList(n, kTimeNumerators)) << n;
    for (int d : {2, 4, 8, 16}) EXPECT_TRUE(IsInShortList(d, kTimeDenominators)) << d;
    for (int d : {1, 3, 6, 12}) EXPECT_FALSE(IsInShortList(d, kTimeDenominators)) << d;
}

TEST(TimeDigits, ProfileMeansRoundAndAOneValueRangeGivesItsValue) {
    const std::vector<std::int16_t> p = {4, 7, 2, 9, 9, 1};
    EXPECT_EQ(ProfileMean(p, 0, 1), 6);  // 11 / 2 rounded up
    EXPECT_EQ(ProfileMean(p, 2, 2), 2);
    EXPECT_EQ(ProfileMean(p, 3, 2), 0);
    EXPECT_EQ(ProfileMean(p, 4, 99), 5);  // clipped to the profile
    int at = -2;
    EXPECT_EQ(ProfileArgMax(p, 0, 5, &at), 9);
    EXPECT_EQ(at, 3);  // the first of two
    EXPECT_EQ(ProfileArgMin(p, 0, 4, &at), 2);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(ProfileArgMin(p, 3, 1, &at), 0);
    EXPECT_EQ(at, -1);
}

// The ink shapes of stave S standing on both halves of the stave, each a box over the stave.
std::vector<Rect16> SignatureBoxes(lytest::StaffPage& page, int s) {
    CPageRecognizer& recognizer = page.recognizer();
    const StaveRecord& stave = page.stave(s);
    std::vector<Rect16> out;
    std::int32_t ys[5];
    int x = stave.startX;
    recognizer.GetStaffLinesAt(&x, ys, stave);
    Rect16 band;
    MakeRect16(&band, stave.startX, ys[0], stave.endX, ys[4] + 1);
    std::vector<std::int16_t> profile(static_cast<std::size_t>(band.right - band.left));
    int mn = 0, mx = 0, mean = 0;
    recognizer.Rle().ColumnRunProfile(band, &mn, &mx, &mean, profile.data());
    // the staff lines' own share: the commonest value
    std::vector<int> counts(static_cast<std::size_t>(mx) + 1, 0);
    for (auto v : profile) ++counts[static_cast<std::size_t>(std::max<int>(v, 0))];
    const int lines = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    int spans[200][2];
    const int n =
        InkBlobs(profile.data(), static_cast<int>(profile.size()), lines + 1, stave.spacing / 2, spans, 200);
    for (int i = 0; i < n; ++i) {
        Rect16 box;
        MakeRect16(&box, band.left + spans[i][0], ys[0] - 2, band.left + spans[i][1] + 1, ys[4] + 3);
        out.push_back(box);
    }
    return out;
}

TEST(TimeDigits, EngravedTimeSignaturesAreReadBack) {
    int code = 0;
    imgtest::ListPtr pages(ly::OpenImageFileBilevel(
        (fs::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily/times.tif").string(), false, &code));
    ASSERT_TRUE(pages);
    lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
    ASSERT_GT(page.count(), 0);
    // every box on the stave that reads as a time signature, in order
    std::vector<std::pair<int, int>> read;
    for (const Rect16& box : SignatureBoxes(page, 0)) {
        int n = 0, d = 0;
        if (page.recognizer().ReadTimeFraction(box, 0, &n, &d)) read.emplace_back(n, d);
    }
    const std::vector<std::pair<int, int>> engraved = {{2, 4},  {3, 4},  {4, 4}, {5, 4}, {6, 8}, {9, 8},
                                                       {12, 8}, {3, 16}, {8, 8}, {1, 4}, {3, 2}};
    EXPECT_EQ(read, engraved);
}

// A four of a time signature drawn at X between lines TOP and TOP + 2 of stave S (spacing SP): its
// stem on the right, its diagonal down to the left end of its bar, the bar across.
void DrawFour(lytest::SyntheticPage* page, int s, double x, int top, double sp) {
    const double y0 = page->staves()[static_cast<std::size_t>(s)].LineY(top), h = 2 * sp, w = 1.45 * sp;
    page->FillRect(x + 0.6 * w, y0, x + 0.8 * w, y0 + h);
    page->FillRect(x, y0 + 0.64 * h, x + w, y0 + 0.78 * h);
    page->AddBeam(x, y0 + 0.5 * h, x + 0.7 * w, y0, 0.16 * h);
}

// A page turned by a degree and turned back in place by whole rows has its staff lines a row
// thicker where they jog: a 4/4 whose middle line jogs under the lower 4 is still read.
TEST(TimeDigits, AFourOverAJoggedMiddleLineIsRead) {
    for (const bool jogged : {false, true}) {
        lytest::SyntheticPage synthetic(900, 400);
        const double sp = 14;
        const int s = synthetic.AddStave(60, 150, 840, sp, 2);
        synthetic.AddBarline(s, s, 60, 3);
        synthetic.AddBarline(s, s, 837, 3);
        const double x = 120;
        DrawFour(&synthetic, s, x, 0, sp);
        DrawFour(&synthetic, s, x, 2, sp);
        const double line = synthetic.staves()[0].top + 3 * sp;
        if (jogged) synthetic.FillRect(x - 4, line - 1, x + 1.45 * sp + 4, line);
        lytest::StaffPage page(synthetic.image());
        ASSERT_EQ(page.count(), 1);
        std::int32_t ys[5];
        int at = static_cast<int>(x);
        page.recognizer().GetStaffLinesAt(&at, ys, page.stave(0));
        const int u = page.recognizer().Unit();
        Rect16 box;
        MakeRect16(&box, static_cast<int>(x), ys[0] - u, static_cast<int>(x + 1.45 * sp) + 1, ys[4] + u + 1);
        int n = 0, d = 0;
        EXPECT_TRUE(page.recognizer().ReadTimeFraction(box, 0, &n, &d)) << jogged;
        EXPECT_EQ(n, 4) << jogged;
        EXPECT_EQ(d, 4) << jogged;
    }
}

TEST(TimeDigits, OnlyTheAcceptedNumbersMakeATimeSignature) {
    struct Case {
        int n, d;
        bool accepted;
        int wantN, wantD;
    };
    const Case cases[] = {
        {12, 8, true, 12, 8}, {7, 8, false, 0, 8},  {10, 4, false, 0, 4}, {13, 4, false, 0, 4},
        {4, 3, true, 4, 8},   {6, 6, true, 6, 8},   {3, 5, false, 3, 0},  {0, 4, false, 0, 4},
        {9, 16, true, 9, 16}, {2, 12, false, 2, 0},
    };
    for (const Case& c : cases) {
        int n = c.n, d = c.d;
        EXPECT_EQ(AcceptTimeFraction(&n, &d), c.accepted) << c.n << "/" << c.d;
        EXPECT_EQ(n, c.wantN) << c.n << "/" << c.d;
        EXPECT_EQ(d, c.wantD) << c.n << "/" << c.d;
    }
}

}  // namespace time_digits_test
