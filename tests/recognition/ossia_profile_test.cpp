// Ossia staves: a small five-line stave over the last bar of a synthetic stave goes into the stave
// list above it, marked, with its own words and empty barline lists; four lines, uneven lines or a
// full list give none; an engraved ossia becomes an ossia staff of the page score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/driver/stave_list.h"
#include "recognition/driver/symbol_bands.h"
#include "recognition/locate/loc_container.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/system.h"
#include "symbols/long_chunk.h"
#include "tests/recognition/fixture_score.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace ossia_profile_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// One stave at 300 with barlines at 600 and 1000, and over its last bar, from 1010 to 1395, small
// lines with the given tops (2 px thick).
SyntheticPage OssiaPage(const std::vector<int>& lineTops) {
    SyntheticPage page(1600, 700);
    page.AddStave(200, 300, 1400);
    page.AddBarline(0, 0, 600);
    page.AddBarline(0, 0, 1000);
    for (int top : lineTops) page.FillRect(1010, top, 1395, top + 2);
    return page;
}

// Every bar of stave 0 looked at as the ossia pass does; the indexes of the staves inserted.
std::vector<int> FindOssias(CPageRecognizer& r, int* right) {
    std::vector<int> found;
    *right = -1;
    int s = 0;
    r.BarlinesOf(0)->BottomEnds() = 1;
    for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a) {
        Rect16 rect = r.SymbolWindow().above;
        if (rect.left < *right) continue;
        const int at = r.Container().OssiaProfile(s, &rect, right, true, s);
        if (at >= 0) found.push_back(at), ++s;
    }
    return found;
}

TEST(OssiaProfile, FiveEvenLinesOverABarGoInAboveTheStaveWithTheirOwnWords) {
    const SyntheticPage drawn = OssiaPage({170, 184, 198, 212, 226});
    StemPage page(drawn.image());
    CPageRecognizer& r = page.recognizer();
    ASSERT_EQ(page.staff().count(), 1) << page.staff().Describe();
    StaveList& list = *r.Staves();
    // words a record at that place held before must not reach the new one
    list.staves[0].splitFlags = 0x33;
    list.staves[0].barlinePass = 7;
    list.staves[0].braceFlags[0] = 5;
    const StaveRecord main = list.staves[0];
    const BarlineList barlines = *r.BarlinesOf(0);
    ASSERT_GE(barlines.Count(), 3);
    r.Container().Barlines().InsertSorted(0, RECT{600, 300, 603, 382});

    int right = 0;
    EXPECT_EQ(FindOssias(r, &right), std::vector<int>{0});
    ASSERT_EQ(list.count, 2);
    const StaveRecord& ossia = list.staves[0];
    EXPECT_TRUE(IsOssiaStave(ossia));
    EXPECT_NEAR(ossia.startX, 1010, 2);
    EXPECT_NEAR(ossia.endX, 1395, 2);
    EXPECT_EQ(right, ossia.endX);
    EXPECT_EQ(ossia.spacing, 14);
    EXPECT_EQ(ossia.columnThreshold, 2);
    ASSERT_EQ(ossia.columnCount, 2);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(ossia.columns[c].x, c == 0 ? ossia.startX : ossia.endX);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(ossia.columns[c].y[k], 170 + 14 * k) << c << " " << k;
    }
    EXPECT_EQ(ossia.columns[2].x, 0);
    EXPECT_EQ(ossia.systemLinks, kStaveJoinsNext);
    EXPECT_EQ(ossia.splitFlags, 0);
    EXPECT_EQ(ossia.barlinePass, 0);
    EXPECT_EQ(ossia.braceFlags[0], 0);
    // the stave moved down with its barlines and joins the ossia's system
    EXPECT_EQ(list.staves[1].startX, main.startX);
    EXPECT_EQ(list.staves[1].systemLinks, main.systemLinks | kStaveJoinsPrevious);
    EXPECT_FALSE(IsOssiaStave(list.staves[1]));
    EXPECT_EQ(r.BarlinesOf(1)->Count(), barlines.Count());
    EXPECT_EQ((*r.BarlinesOf(1))[1].left, barlines[1].left);
    EXPECT_EQ(r.BarlinesOf(0)->Count(), 1);
    EXPECT_EQ(r.GapStrokesOf(0)->Count(), 1);
    EXPECT_EQ(r.Container().Barlines().GetItem(0)->key, 1);
    EXPECT_EQ(r.OssiaStaves(), std::vector<int>{0});
    EXPECT_EQ(LastStaveOfSystem(list, 0), 1);

    // taken out again, everything is as it was
    r.Container().RemoveOssia(0);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.staves[0].systemLinks, main.systemLinks);
    EXPECT_EQ(r.BarlinesOf(0)->Count(), barlines.Count());
    EXPECT_EQ(r.Container().Barlines().GetItem(0)->key, 0);
    EXPECT_TRUE(r.OssiaStaves().empty());
}

TEST(OssiaProfile, FourLinesUnevenLinesOrShortLinesAreNoOssia) {
    const struct {
        const char* what;
        std::vector<int> tops;
    } cases[] = {
        {"four even lines", {170, 184, 198, 212}},
        {"a fifth line too far", {170, 184, 198, 212, 236}},
        {"a second line too near", {170, 178, 192, 206, 220}},
        {"no lines", {}},
    };
    for (const auto& c : cases) {
        const SyntheticPage drawn = OssiaPage(c.tops);
        StemPage page(drawn.image());
        CPageRecognizer& r = page.recognizer();
        ASSERT_EQ(page.staff().count(), 1) << c.what;
        int right = 0;
        EXPECT_TRUE(FindOssias(r, &right).empty()) << c.what;
        EXPECT_EQ(r.Staves()->count, 1) << c.what;
    }
}

TEST(OssiaProfile, AFullStaveListTakesNoOssiaAndAnAppendedOneJoinsTheStaveBefore) {
    const SyntheticPage drawn = OssiaPage({170, 184, 198, 212, 226});
    for (const bool full : {true, false}) {
        StemPage page(drawn.image());
        CPageRecognizer& r = page.recognizer();
        ASSERT_EQ(page.staff().count(), 1);
        StaveList& list = *r.Staves();
        const int count = full ? kMaxStaves : 1;
        for (int s = 1; s < count; ++s) list.staves[s] = list.staves[0];
        list.count = count;
        r.BarlinesOf(0)->BottomEnds() = 1;
        ASSERT_NE(r.PrepareBarSymbols(3, 0), 0);
        Rect16 rect = r.SymbolWindow().above;
        int right = -1;
        const int at = r.Container().OssiaProfile(0, &rect, &right, false, 0);
        if (full) {
            EXPECT_EQ(at, -1);
            EXPECT_EQ(list.count, kMaxStaves);
            EXPECT_TRUE(r.OssiaStaves().empty());
        } else {
            EXPECT_EQ(at, 1);
            EXPECT_EQ(list.count, 2);
            EXPECT_EQ(list.staves[1].systemLinks, kStaveJoinsPrevious);
            EXPECT_EQ(list.staves[0].systemLinks, 0);
        }
    }
}

// ---------------------------------------------------------------- an engraved ossia

TEST(OssiaProfile, AnEngravedOssiaOverTheLastBarBecomesAnOssiaStaffOfTheScore) {
    for (const int on : {0, 1}) {
        lytest::FixtureScore page("ossia", {{CPageRecognizer::kOssiasSetting, on}, {513, 6}});
        ASSERT_EQ(page.result(), 1);
        CSystemManager* grid = page.grid();
        ASSERT_NE(grid, nullptr);
        int ossias = 0, normal = 0, spans = 0;
        for (int i = 0; i < grid->GetStaffCount(); ++i) {
            CStaff* staff = grid->GetStaff(i);
            if (staff->GetOssiaKind() == CStaff::kOssiaAbove) {
                ++ossias;
                for (int b = 0; b < grid->GetSystemCount(); ++b)
                    if (CMeasure* m = grid->GetSystem(b)->GetMeasure(i))
                        spans += int(ChunksOfTag<CMeasureChunk>(m->GetChunks(), tags::kOssiaStart).size());
            } else {
                ++normal;
            }
        }
        // one stave a line, two lines on the page: the ossia is over the fourth bar only
        EXPECT_EQ(normal, 1) << on;
        EXPECT_EQ(ossias, on) << on;
        EXPECT_EQ(spans, on) << on;
        if (on) {
            // from the fourth bar's barline (its start may fall at the very end of the third bar,
            // as the ossia's lines begin on the barline) to the end of the fourth
            ASSERT_GE(grid->GetSystemCount(), 4);
            int starts = -1, ends = -1;
            for (int b = 0; b < grid->GetSystemCount(); ++b)
                for (int i = 0; i < grid->GetStaffCount(); ++i)
                    if (CMeasure* m = grid->GetSystem(b)->GetMeasure(i)) {
                        if (!ChunksOfTag<CMeasureChunk>(m->GetChunks(), tags::kOssiaStart).empty())
                            starts = b;
                        if (!ChunksOfTag<CMeasureChunk>(m->GetChunks(), tags::kOssiaEnd).empty()) ends = b;
                    }
            EXPECT_GE(starts, 2);
            EXPECT_LE(starts, 3);
            EXPECT_EQ(ends, 3);
        }
    }
}

}  // namespace ossia_profile_test
