// Grace notes in front of stems: the small stem left of a chord, the staff step of its head, the
// container's pass over every stem on an engraved page, and the grace items' way into the score.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "tests/recognition/located_page.h"
#include "tests/recognition/recording_builder.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace grace_notes_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// The grace items of PAGE's container, left to right: their steps.
std::vector<int> GraceSteps(CLocContainer& c) {
    std::vector<std::pair<LONG, int>> items;
    for (int i = 0; i < c.GraceNotes().GetCount(); ++i) {
        const auto* item = static_cast<const TLocMgrValueData*>(c.GraceNotes().GetItem(i));
        items.push_back({item->rect.left, item->value});
    }
    std::sort(items.begin(), items.end());
    std::vector<int> steps;
    for (const auto& item : items) steps.push_back(item.second);
    return steps;
}

// The grace stems the geometry finds in front of every stem of an engraved page: the staff steps
// of their heads, left to right.
std::vector<int> GraceStemSteps(CLocStemTable& table) {
    std::vector<int> steps;
    for (int i = 0; i < table.Count(); ++i) {
        const CLocStem& stem = table.stems[i];
        RECT area = stem.GraceSearchArea(table.Params());
        if (!stem.FindGraceStem(&area, table.Params())) continue;
        RECT head = area;
        head.top = head.bottom - table.Params().HollowWidth() / 2;
        steps.push_back(stem.StaffStepAt(table.Params(), head));
    }
    return steps;
}

TEST(GraceNotes, GraceNotesBeforeEngravedChordsGiveTheirHeadsSteps) {
    lytest::LocatedPage located("grace-notes");
    ASSERT_TRUE(located.ready());
    CLocContainer& c = located.container();
    // d'' f' a'' b' c'' e'' g' (the a'' on the first ledger line above the stave, the g' before a
    // half-note chord of touching heads); the plain chords between them have none
    EXPECT_EQ(GraceStemSteps(*c.GetStaveStems(0)), (std::vector<int>{134, 129, 138, 132, 133, 135, 130}));
    // the classifier confirms each of them, and the stems stay as they were
    std::vector<RECT> stems;
    for (int i = 0; i < c.GetStaveStems(0)->Count(); ++i)
        stems.push_back(c.GetStaveStems(0)->stems[i].bounds);
    c.FindGraceNotes();
    const std::vector<int> filed = GraceSteps(c);
    EXPECT_EQ(filed, (std::vector<int>{134, 129, 138, 132, 133, 135, 130}));
    ASSERT_EQ(static_cast<int>(stems.size()), c.GetStaveStems(0)->Count());
    for (std::size_t i = 0; i < stems.size(); ++i)
        EXPECT_TRUE(EqualRect(&stems[i], &c.GetStaveStems(0)->stems[i].bounds)) << i;
    lytest::RecordingBuilder builder;
    c.GraceNotes().EmitAll(builder, 0);
    const std::vector<std::string> names = builder.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "grace"), static_cast<long>(filed.size()));
    c.ClearAll();
}

TEST(GraceNotes, EngravedPagesWithoutGraceNotesGetNone) {
    // plain chords, accidentals, flags, beams, rests and signs: the pictures in front of their
    // stems show no grace note
    for (const char* fixture :
         {"scale-treble", "accidentals-chords", "accidentals-marks", "flags-dots", "piano", "two-voices",
          "voices-tuplets", "keys-treble", "rests", "dynamics-pedals"}) {
        lytest::LocatedPage located(fixture);
        ASSERT_TRUE(located.ready()) << fixture;
        CLocContainer& c = located.container();
        c.FindGraceNotes();
        EXPECT_EQ(GraceSteps(c), std::vector<int>{}) << fixture;
        c.ClearAll();
    }
}

// A stave with lines 20 apart (top line at 200) and one stem-up quarter at X on STEP; *STEM its
// record as the head step makes it.
struct OneStem {
    OneStem(int x, int step, void (*extra)(SyntheticPage&)) : sheet(1200, 500) {
        sheet.AddStave(0, 200, 1150, 20, 2);
        sheet.AddNote(0, x, step);
        sheet.AddBarline(0, 0, 1148);
        if (extra) extra(sheet);
        page = std::make_unique<StemPage>(sheet.image());
        page->recognizer().SetPageBits(ly::GetImageBits(page->staff().page()));
        table = lytest::RecognisedStems(*page);
    }
    SyntheticPage sheet;
    std::unique_ptr<StemPage> page;
    std::unique_ptr<CLocStemTable> table;
};

TEST(GraceNotes, OnlyAStemOneAndAHalfToThreeSpacesLongBeforeTheChordIsAGraceStem) {
    struct Case {
        const char* what;
        void (*draw)(SyntheticPage&);
        int found;
    };
    const Case cases[] = {
        {"nothing", nullptr, 0},
        // a bare line 1.4 spaces long is too short
        {"short line", [](SyntheticPage& s) { s.FillRect(574, 238, 576, 266); }, 0},
        // a small note: head on the middle line, its stem 2 spaces long
        {"small note",
         [](SyntheticPage& s) {
             s.FillRect(574, 200, 576, 240);
             s.AddHead(0, 568, 132, true);
         },
         1},
        // a line 4 spaces long is no grace stem
        {"long line", [](SyntheticPage& s) { s.FillRect(574, 170, 576, 250); }, 0},
    };
    for (const Case& c : cases) {
        OneStem one(600, 130, c.draw);
        // the chord's stem is the last (a grace stem may be found as a stem of its own)
        ASSERT_GE(one.table->Count(), 1) << c.what;
        const CLocStem& stem = one.table->stems[one.table->Count() - 1];
        RECT area = stem.GraceSearchArea(one.table->Params());
        EXPECT_EQ(stem.FindGraceStem(&area, one.table->Params()), c.found) << c.what;
        RECT rect{};
        std::int32_t step = 0;
        if (!c.found) EXPECT_EQ(stem.DetectGraceNote(one.table->Params(), &rect, &step), 0) << c.what;
        if (c.found) {
            // the stem's rows, grown down over the head on the middle line
            EXPECT_EQ(area.top, 200) << c.what;
            EXPECT_GE(area.bottom, 246) << c.what;
            EXPECT_LE(area.bottom, 252) << c.what;
            RECT head = area;
            head.top = head.bottom - one.table->Params().HollowWidth() / 2;
            EXPECT_EQ(stem.StaffStepAt(one.table->Params(), head), 132) << c.what;
        }
    }
}

TEST(GraceNotes, AStemAtThePagesLeftEdgeHasNoSearchArea) {
    OneStem one(20, 130, nullptr);
    ASSERT_EQ(one.table->Count(), 1);
    CLocStem stem = one.table->stems[0];
    stem.bounds.left = 4;
    EXPECT_TRUE(IsEmptyLocRect(stem.GraceSearchArea(one.table->Params())));
    RECT rect{};
    std::int32_t step = 0;
    EXPECT_EQ(stem.DetectGraceNote(one.table->Params(), &rect, &step), 0);
}

TEST(GraceNotes, TheStaffStepOfARectanglesCentreCountsHalfSpacesFromTheBottomLine) {
    OneStem one(600, 130, nullptr);
    ASSERT_EQ(one.table->Count(), 1);
    const CLocStem& stem = one.table->stems[0];
    // lines at 200 (top) .. 280 (bottom), 2 thick: centres about 201 .. 281
    const struct {
        int centre;
        int step;
    } cases[] = {{281, 128}, {271, 129}, {261, 130}, {241, 132}, {236, 132}, {232, 133}, {201, 136},
                 {191, 137}, {291, 127}, {181, 138}, {171, 139}, {301, 126}, {321, 124}};
    for (const auto& c : cases) {
        const RECT rect{500, c.centre - 5, 520, c.centre + 5};
        EXPECT_EQ(stem.StaffStepAt(one.table->Params(), rect), c.step) << c.centre;
    }
}

}  // namespace grace_notes_test
