// The rest recogniser on drawn blocks (whole and half rests, ledger lines, the stave's limits) and
// on engraved pages: rests of every value from whole to sixty-fourth engraved by LilyPond and by
// MuseScore 3, flag rests cut in pieces, a flag rest standing on a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "recognition/driver/stave_column_threshold.h"
#include "recognition/symbols/rest_recognizer.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/rest_candidates.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/test_support.h"

namespace rest_recognizer_test {

namespace fs = std::filesystem;

fs::path DataDir() { return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data"; }

imgtest::ListPtr Load(const fs::path& path) {
    int code = 0;
    return imgtest::ListPtr(ly::OpenImageFileBilevel(path.string(), false, &code));
}

Rect16 Box(int left, int top, int right, int bottom) {
    Rect16 r;
    MakeRect16(&r, left, top, right, bottom);
    return r;
}

// A recogniser bound to PAGE's staves.
struct Recognizer {
    explicit Recognizer(lytest::StaffPage& page)
        : buffer(std::max(page.recognizer().Width(), page.recognizer().Height())) {
        rests.Bind(&page.recognizer().Rle(), &page.recognizer(), buffer.data(),
                   static_cast<int>(buffer.size()));
    }
    int Classify(Rect16 box, int stave, Rect16* out = nullptr, int* value = nullptr) {
        int code = -1, v = -1;
        const bool accepted = rests.Classify(&box, stave, &code, &v);
        EXPECT_EQ(accepted, code != 0);
        if (!accepted) EXPECT_EQ(v, 0);
        if (out) *out = box;
        if (value) *value = v;
        return code;
    }
    std::vector<std::int16_t> buffer;
    CRestRecognizer rests;
};

// One stave across a page, spacing 20 and lines 2 thick: lines at rows 300, 320, 340, 360 and
// 380 (each two rows), and the blocks drawn by the test.
struct DrawnStave {
    DrawnStave() : sheet(1200, 700) { sheet.AddStave(100, 300, 1100, 20, 2); }
    lytest::SyntheticPage sheet;
};

TEST(RestRecognizer, BlocksUnderTheSecondLineAndOnTheMiddleLineAreWholeAndHalfRests) {
    DrawnStave drawn;
    // 1.5 s wide, 0.65 s high: hanging from line 2, sitting on line 3
    drawn.sheet.FillRect(500, 320, 530, 333);
    drawn.sheet.FillRect(600, 329, 630, 342);
    lytest::StaffPage page(drawn.sheet.image());
    ASSERT_EQ(page.count(), 1) << page.Describe();
    ASSERT_EQ(page.stave(0).spacing, 20);
    Recognizer recognizer(page);
    Rect16 refined;
    int value = -1;
    EXPECT_EQ(recognizer.Classify(Box(500, 320, 530, 333), 0, &refined, &value), kRestWhole);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(refined.left, 500);
    EXPECT_EQ(refined.right, 530);
    EXPECT_EQ(recognizer.Classify(Box(600, 329, 630, 342), 0, &refined, &value), kRestHalf);
    EXPECT_EQ(value, 0);
}

TEST(RestRecognizer, LedgerLinesPlaceABlockAwayFromTheStaveAndBothRefuseIt) {
    // the same block far above the stave with a ledger line across its top, its bottom, both or
    // none: hanging from a ledger line it is a whole rest, sitting on one a half rest
    struct Case {
        bool top, bottom;
        int code;
    };
    const Case cases[] = {
        {false, false, 0}, {true, false, kRestWhole}, {false, true, kRestHalf}, {true, true, 0}};
    DrawnStave drawn;
    int x = 200;
    for (const Case& c : cases) {
        drawn.sheet.FillRect(x, 200, x + 30, 213);
        if (c.top) drawn.sheet.FillRect(x - 20, 198, x + 50, 200);
        if (c.bottom) drawn.sheet.FillRect(x - 20, 213, x + 50, 215);
        x += 200;
    }
    lytest::StaffPage page(drawn.sheet.image());
    ASSERT_EQ(page.count(), 1) << page.Describe();
    Recognizer recognizer(page);
    x = 200;
    for (const Case& c : cases) {
        EXPECT_EQ(recognizer.Classify(Box(x, 200, x + 30, 213), 0), c.code) << c.top << c.bottom;
        x += 200;
    }
}

TEST(RestRecognizer, StavesThePageDoesNotHoldOrWithoutSpacingAndEmptyOrTooSmallCandidatesAreRefused) {
    DrawnStave drawn;
    drawn.sheet.FillRect(500, 320, 530, 333);
    // above the stave: exactly s high, exactly s/2 wide
    drawn.sheet.FillRect(300, 240, 314, 260);
    drawn.sheet.FillRect(400, 230, 410, 262);
    lytest::StaffPage page(drawn.sheet.image());
    ASSERT_EQ(page.count(), 1);
    Recognizer recognizer(page);
    EXPECT_EQ(recognizer.Classify(Box(500, 320, 530, 333), 0), kRestWhole);
    for (int stave : {-1, 1, 35, 36, 100})
        EXPECT_EQ(recognizer.Classify(Box(500, 320, 530, 333), stave), 0) << stave;
    EXPECT_EQ(recognizer.Classify(Box(500, 320, 500, 333), 0), 0);
    EXPECT_EQ(recognizer.Classify(Box(500, 333, 530, 333), 0), 0);
    EXPECT_EQ(recognizer.Classify(Box(300, 240, 314, 260), 0), 0);
    EXPECT_EQ(recognizer.Classify(Box(400, 230, 410, 262), 0), 0);
    // nothing but staff lines: the column walk ends at the other edge
    Rect16 lines = Box(700, 290, 760, 390);
    recognizer.rests.SetStave(lines, 0);
    recognizer.rests.ExtendColumns(&lines);
    EXPECT_EQ(lines.left, lines.right);
    EXPECT_EQ(recognizer.Classify(Box(700, 290, 760, 390), 0), 0);
    // a stave record without spacing has nothing to measure against
    page.recognizer().Staves()->staves[0].spacing = 0;
    EXPECT_EQ(recognizer.Classify(Box(500, 320, 530, 333), 0), 0);
}

// Every rest of the fixtures' music: r1 | r2 | r4 r4 | r8 x4 | r16 x8 | r32 x8 r4 r4 |
// r64 x4 r8 r4 r2. The sixty-fourth rests have no test of their own: they are refused.
constexpr const char* kFixtureRests = "2 3 4 4 5 5 5 5 6 6 6 6 6 6 6 6 7 7 7 7 7 7 7 7 4 4 5 4 3";

struct Fixture {
    const char* file;
    const char* picture;
};
constexpr Fixture kFixtures[] = {{"lily/rests.tif", "rests-lilypond.png"},
                                 {"musescore/rests.tif", "rests-musescore.png"}};

TEST(RestRecognizer, EngravedRestsOfEveryValueGiveTheirCodes) {
    for (const Fixture& fixture : kFixtures) {
        imgtest::ListPtr pages = Load(DataDir() / fixture.file);
        ASSERT_TRUE(pages) << fixture.file;
        lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
        ASSERT_EQ(page.count(), 2) << fixture.file << "\n" << page.Describe();
        const auto rests = lytest::FindRests(page);
        EXPECT_EQ(lytest::RestCodes(rests), kFixtureRests) << fixture.file;
        for (const auto& rest : rests) {
            // each box holds the rest's ink within the staff it was found at
            std::int32_t ys[5];
            int x = (rest.box.left + rest.box.right) / 2;
            page.recognizer().GetStaffLinesAt(&x, ys, page.stave(rest.stave));
            EXPECT_GT(rest.box.bottom, ys[0]) << fixture.file;
            EXPECT_LT(rest.box.top, ys[4]) << fixture.file;
        }
        const Rect16 area = Box(0, 0, page.recognizer().Width(), page.stave(1).columns[0].y[4] + 150);
        EXPECT_TRUE(lytest::SaveRestPicture(ly::GetImageAt(pages.get(), 0), lytest::RestCandidates(page),
                                            rests, (lytest::OutputDir() / fixture.picture).string(), area));
    }
}

// The first rest of CODE on the LilyPond fixture.
bool FirstRest(lytest::StaffPage& page, int code, lytest::FoundRest* out) {
    for (const auto& rest : lytest::FindRests(page))
        if (rest.code == code) {
            *out = rest;
            return true;
        }
    return false;
}

TEST(RestRecognizer, FlagRestsCutInTwoAreRecognisedUnited) {
    imgtest::ListPtr pages = Load(DataDir() / "lily" / "rests.tif");
    ASSERT_TRUE(pages);
    lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
    Recognizer recognizer(page);
    for (int code : {kRestEighth, kRestSixteenth, kRestThirtySecond}) {
        lytest::FoundRest rest;
        ASSERT_TRUE(FirstRest(page, code, &rest)) << code;
        // the hooks above, the stem's foot below
        const int cut = rest.box.top + (rest.box.bottom - rest.box.top) * 2 / 3;
        const Rect16 hooks = Box(rest.box.left, rest.box.top, rest.box.right, cut);
        const Rect16 foot = Box(rest.box.left, cut, rest.box.right, rest.box.bottom);
        EXPECT_NE(recognizer.Classify(foot, rest.stave), code);
        Rect16 united;
        UnionRect16(&united, hooks, foot);
        EXPECT_EQ(recognizer.Classify(united, rest.stave), code);
    }
}

TEST(RestRecognizer, AFlagRestOnALineIsMeasuredWithoutIt) {
    imgtest::ListPtr pages = Load(DataDir() / "lily" / "rests.tif");
    ASSERT_TRUE(pages);
    lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
    Recognizer recognizer(page);
    lytest::FoundRest rest;
    ASSERT_TRUE(FirstRest(page, kRestEighth, &rest));
    // the eighth rest stands on staff line 4: its box with the line's rows under it
    std::int32_t ys[5];
    int x = (rest.box.left + rest.box.right) / 2;
    page.recognizer().GetStaffLinesAt(&x, ys, page.stave(rest.stave));
    ASSERT_LE(std::abs(rest.box.bottom - ys[3]), 2);
    Rect16 box = Box(rest.box.left, rest.box.top, rest.box.right, ys[3] + 3);
    ASSERT_TRUE(recognizer.rests.SetStave(box, rest.stave));
    int value = 0;
    EXPECT_TRUE(recognizer.rests.TestEighth(&box, &value));
    EXPECT_EQ(box.bottom, rest.box.bottom);
    EXPECT_GE(value, 87);
}

TEST(RestRecognizer, ACandidateMoreThanFourSpacesFromTheStaveIsRefused) {
    imgtest::ListPtr pages = Load(DataDir() / "lily" / "rests.tif");
    ASSERT_TRUE(pages);
    lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
    ASSERT_EQ(page.count(), 2);
    Recognizer recognizer(page);
    // the staves lie about twelve spaces apart: each rest is refused for the other stave
    int tried = 0;
    for (const auto& rest : lytest::FindRests(page)) {
        if (rest.code < kRestQuarter) continue;
        EXPECT_EQ(recognizer.Classify(rest.box, rest.stave), rest.code);
        EXPECT_EQ(recognizer.Classify(rest.box, 1 - rest.stave), 0);
        ++tried;
    }
    EXPECT_GT(tried, 20);
}

}  // namespace rest_recognizer_test
