// The score builder: systems of a page into bars of the part's grid, the page's spacing and
// margins, the cursor slots, splitting bars and staff positions, on stave lists filled by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/stave_list.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace score_builder_test {

// A stave from LEFT to RIGHT with its top line at TOP and lines 10 pixels apart.
struct Stave {
    // Page pixels. The bottom line is 40 below top, as there are five lines.
    int left, right, top;
    // Built from kStaveJoinsNext and kStaveJoinsPrevious; 0 makes the stave a system of its own.
    int links = 0;  // system links
    int group = 0, brace = 0, grand = 0;
};

// Gives every stave two columns, at its left and right end, with the same five line heights in
// both, so the staves are level and their edges are exactly the numbers in the table.
std::unique_ptr<StaveList> MakeList(const std::vector<Stave>& staves) {
    auto list = std::make_unique<StaveList>();
    *list = StaveList{};
    list->count = int(staves.size());
    for (std::size_t i = 0; i < staves.size(); ++i) {
        StaveRecord& r = list->staves[i];
        const Stave& s = staves[i];
        r.systemLinks = s.links;
        r.barlineGroup = s.group;
        r.braceFlags[0] = s.brace;
        r.braceFlags[2] = s.grand;
        r.columnCount = 2;
        r.columns[0].x = s.left;
        r.columns[1].x = s.right;
        for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = s.top + 10 * l;
    }
    return list;
}

// Program settings holding the part-linking option.
struct Linking {
    // The scope registers the owner before this body runs, so the option is in place once the
    // constructor ends, before a builder is made.
    explicit Linking(int value) {
        owner.NewPreferenceSet();
        owner.NewSettingSet();
        owner.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, value);
    }
    IPropertiesOwner owner;
    // Declared after owner, so the registration is taken back before the owner it points to is
    // destroyed.
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// Every cell of the grid holds one measure, the same in its bar and in its staff.
void ExpectWholeGrid(const CSystemManager& grid) {
    // Reaches each cell by bar and by staff; both ways must give the same object, or an inserted
    // bar has been entered on one side only.
    for (int b = 0; b < grid.GetSystemCount(); ++b)
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CMeasure* m = grid.GetSystem(b)->GetMeasure(s);
            EXPECT_NE(m, nullptr) << b << " " << s;
            EXPECT_EQ(m, grid.GetStaff(s)->GetMeasureAt(b)) << b << " " << s;
        }
}

// A builder with one part, ready for pages. The part and its first bar are plain pointers into
// what the builder owns, valid while the builder lives.
struct Fixture {
    explicit Fixture(int linking = 0) : linking(linking) {
        auto score = std::make_unique<CScore>();
        // Must come before the move below, which leaves this pointer empty.
        score->SetDocument(&document);
        builder = std::make_unique<CScoreBuilder>(std::move(score));
        part = builder->NewPart();
        // A new part already has one bar. It is remembered to check that the first system takes it
        // over instead of adding another.
        initialBar = part->GetGrid()->GetSystem(0);
    }
    // Opens a page at 300 dpi and sets its systems, but leaves it open; a test calls EndPage
    // itself before the next page. Page numbers count from 1.
    void Page(const std::vector<Stave>& staves, const std::string& path = "", int pageNumber = 1) {
        builder->BeginPage(path, pageNumber, PageTemplate{}, 300);
        builder->SetSystemsFromStaves(*MakeList(staves));
    }
    CSystemManager& Grid() { return *part->GetGrid(); }

    // Members are destroyed in reverse order, so the builder goes first, while the document and
    // the settings still exist.
    Linking linking;
    ly::CountingScoreDocument document;
    std::unique_ptr<CScoreBuilder> builder;
    CPart* part = nullptr;
    CSystem* initialBar = nullptr;
};

// Three systems of two staves at 300 dpi: one pixel is 30.48 units; 25 pixels are 762.
const std::vector<Stave> kThreeSystems = {
    {150, 2250, 300, kStaveJoinsNext},  {150, 2250, 420, kStaveJoinsPrevious},
    {125, 2250, 700, kStaveJoinsNext},  {100, 2250, 820, kStaveJoinsPrevious},
    {200, 2200, 1100, kStaveJoinsNext}, {200, 2200, 1220, kStaveJoinsPrevious},
};

TEST(ScoreBuilder, ThreeSystemsOfTwoStavesMakeThreeBarsOfTwoStaves) {
    Fixture f;
    f.Page(kThreeSystems);
    // The sizes are asserted before anything is indexed by them.
    ASSERT_EQ(f.Grid().GetStaffCount(), 2);
    ASSERT_EQ(f.Grid().GetSystemCount(), 3);
    EXPECT_EQ(f.Grid().GetSystem(0), f.initialBar);
    ExpectWholeGrid(f.Grid());
    ASSERT_EQ(f.builder->GetPageBars().size(), 3u);
    EXPECT_EQ(f.builder->GetPageState(), CScoreBuilder::kSystemsSet);

    struct Expected {
        std::int32_t width, left, right;
    };
    // width = (last stave's right - left) px; left inset = smallest left; right = 77724 - left - width - 1
    const Expected bars[] = {{64008, 4572, 9143}, {65532, 3048, 9143}, {60960, 6096, 10667}};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        CSystem* bar = f.Grid().GetSystem(b);
        EXPECT_EQ(bar, f.builder->GetPageBars()[std::size_t(b)]);
        EXPECT_EQ(bar->GetNominalWidth(), bars[b].width);
        EXPECT_EQ(bar->GetParamValue(1), bars[b].left);
        EXPECT_EQ(bar->GetParamValue(2), bars[b].right);
        for (int s = 0; s < 2; ++s) {
            // The table lists two staves to a system, so bar b starts at entry 2b.
            const Stave& stave = kThreeSystems[std::size_t(2 * b + s)];
            const CMeasure* m = bar->GetMeasure(s);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->IsShown());
            const ImageRegion& r = m->GetImageRegion();
            // Page indexes count from 0, unlike the page number given to BeginPage.
            EXPECT_EQ(r.pageIndex, 0);
            EXPECT_EQ(r.left, stave.left);
            EXPECT_EQ(r.top, stave.top);
            EXPECT_EQ(r.right, stave.right);
            EXPECT_EQ(r.bottom, stave.top + 40);
            EXPECT_EQ(m->GetParamValue(2), 304);  // 10 px: 304.8 truncated
        }
    }
    const RecognitionStatistics& st = f.builder->GetStatistics();
    EXPECT_EQ(st.counters[CScoreBuilder::kSystems], 3);
    EXPECT_EQ(st.counters[CScoreBuilder::kMostStaves], 2);
    EXPECT_EQ(st.counters[CScoreBuilder::kMostCount], 3);
    EXPECT_EQ(st.counters[CScoreBuilder::kMostPage], 1);
    // The fewest staves in a system so far, then how many systems have that few and the page they
    // were seen on, counted from 1.
    EXPECT_EQ(st.minimum, 2);
    EXPECT_EQ(st.more[0], 3);
    EXPECT_EQ(st.more[1], 1);

    // The layout keeps the staves with their page numbers.
    const CPageLayout* layout = f.builder->GetPageLayout();
    ASSERT_EQ(layout->GetSystemCount(), 3);
    EXPECT_EQ(layout->GetStaveCount(), 6);
    const CPageSystem* second = layout->GetSystem(1);
    // The smaller of the two lefts, 125 and 100; top comes from the first stave and bottom from
    // the last, 820 + 40.
    EXPECT_EQ(second->left, 100);
    EXPECT_EQ(second->top, 700);
    EXPECT_EQ(second->bottom, 860);
    // Stave numbers run on through the page from 0: the first system has 0 and 1, this one 2 and
    // 3.
    EXPECT_EQ(second->GetStave(1)->number, 3);
    EXPECT_FALSE(second->GetStave(0)->IsLast());
    EXPECT_TRUE(second->GetStave(1)->IsLast());
}

// A gap inside the page is shared by the measures above and below it, each taking half, cut to a
// whole number: 7315 gives 3657. The gaps at the page's top and bottom have no second measure and
// go whole to the outer ones.
TEST(ScoreBuilder, GapsBetweenStavesBecomeTheMeasuresSpacing) {
    Fixture f;
    f.Page(kThreeSystems);
    // 300 px above the first stave: 9144; 80 px: 2438 halved; 240 px: 7315 halved.
    const std::int32_t above[6] = {9144, 1219, 3657, 1219, 3657, 1219};
    // the last: 100584 - 1260 px (38404)
    const std::int32_t below[6] = {1219, 3657, 1219, 3657, 1219, 62180};
    for (int i = 0; i < 6; ++i) {
        const CMeasure* m = f.Grid().GetSystem(i / 2)->GetMeasure(i % 2);
        EXPECT_EQ(m->GetParamValue(0), above[i]) << i;
        EXPECT_EQ(m->GetParamValue(1), below[i]) << i;
    }
}

TEST(ScoreBuilder, EndPageMovesTheOuterGapsIntoTheTemplate) {
    Fixture f;
    f.Page(kThreeSystems);
    f.builder->EndPage();
    EXPECT_EQ(f.builder->GetPageState(), CScoreBuilder::kPageEnded);
    // The layout ends with the page, so a pointer taken from GetPageLayout must not be used after
    // this.
    EXPECT_EQ(f.builder->GetPageLayout(), nullptr);
    // one inch above the first staff: 2286 stays, 6858 goes into the top margin
    EXPECT_EQ(f.Grid().GetSystem(0)->GetMeasure(0)->GetParamValue(0), 2286);
    EXPECT_EQ(f.Grid().GetSystem(2)->GetMeasure(1)->GetParamValue(1), 62180 - 6858);
    const std::vector<PageTemplate>& pages = f.part->GetPageTemplates().GetPages();
    ASSERT_EQ(pages.size(), 1u);
    // Space is moved, not lost: 2286 + 6858 is the 9144 that the first measure had before.
    EXPECT_EQ(pages[0].topMargin, 6858);
    EXPECT_EQ(pages[0].bottomMargin, 6858);
    // The smallest left and right insets of the three bars become the page margins.
    EXPECT_EQ(pages[0].leftMargin, 3048);
    EXPECT_EQ(pages[0].rightMargin, 9143);
    // What remains of each inset after the margin is taken off: 4572 - 3048 = 1524 for the first
    // bar, 10667 - 9143 = 1524 on the right of the third.
    const std::int32_t left[3] = {1524, 0, 3048}, right[3] = {0, 0, 1524};
    for (int b = 0; b < 3; ++b) {
        const CSystem* bar = f.Grid().GetSystem(b);
        EXPECT_EQ(bar->GetParamValue(1), left[b]) << b;
        EXPECT_EQ(bar->GetParamValue(2), right[b]) << b;
        EXPECT_EQ(bar->GetParamValue(3), 2286 - 3048) << b;
    }
    EXPECT_EQ(f.builder->GetStatistics().counters[CScoreBuilder::kPages], 1);

    // The next page adds bars after the first page's and counts as page 2.
    f.Page({{100, 1100, 300}}, "/nonexistent/scan.tif", 3);
    EXPECT_EQ(f.Grid().GetSystemCount(), 4);
    std::string path;
    std::int32_t imagePage = -1;
    EXPECT_FALSE(f.part->GetPageImage(0, &path, &imagePage));
    ASSERT_TRUE(f.part->GetPageImage(1, &path, &imagePage));
    EXPECT_EQ(path, "/nonexistent/scan.tif");
    // The page number 3 passed to BeginPage is kept counting from 0.
    EXPECT_EQ(imagePage, 2);
    // The list starts afresh with each page, while the grid keeps the bars of earlier pages.
    EXPECT_EQ(f.builder->GetPageBars().front(), f.Grid().GetSystem(3));
    EXPECT_EQ(f.builder->GetPageIndex(), 1);
    // The part has two staves and this system one. With linking 0 it takes the lower staff, index
    // 1.
    EXPECT_EQ(f.Grid().GetSystem(3)->GetMeasure(1)->GetImageRegion().pageIndex, 1);
    const RecognitionStatistics& st = f.builder->GetStatistics();
    // One stave is a new minimum, so its count restarts at 1 and its page becomes 2. The record
    // for most staves stays with page one's three systems.
    EXPECT_EQ(st.minimum, 1);
    EXPECT_EQ(st.more[0], 1);
    EXPECT_EQ(st.more[1], 2);
    EXPECT_EQ(st.counters[CScoreBuilder::kMostCount], 3);
}

TEST(ScoreBuilder, StaveRecordFlagsSetTheStaffsBracketing) {
    struct Case {
        int group, brace, grand;
        std::uint32_t flags;  // from the default 7
    };
    // In the group, 4 takes away bit 4 and 8 takes away bit 2. A brace adds 16 and a grand brace
    // 256, each with a further bit for 4 or for 8 alone; with 12 that further bit is missing.
    const Case cases[] = {
        {0, 0, 0, 7},
        {4, 0, 0, 3},
        {8, 0, 0, 5},
        {12, 0, 0, 1},
        {0, 4, 0, 7 | 16 | 32},
        {0, 8, 0, 7 | 16 | 64},
        {0, 12, 0, 7 | 16},
        {0, 0, 4, 7 | 256 | 512},
        {0, 0, 8, 7 | 256 | 1024},
        {0, 0, 12, 7 | 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << " " << c.brace << " " << c.grand);
        // A new part for each case, so the flags start from the default again.
        Fixture f;
        f.Page({{100, 1100, 300, 0, c.group, c.brace, c.grand}});
        EXPECT_EQ(f.Grid().GetStaff(0)->GetBracketing(), c.flags);
    }
}

TEST(ScoreBuilder, ShorterSystemsUseTheStavesThePartLinkingNames) {
    // A system of three staves, then one of two.
    const std::vector<Stave> page = {
        {100, 1100, 300, kStaveJoinsNext},        {100, 1100, 400, kStaveJoinsNext | kStaveJoinsPrevious},
        {100, 1100, 500, kStaveJoinsPrevious},    {100, 1100, 700, kStaveJoinsNext},
        {100, 1100, 800, kStaveJoinsPrevious, 4},
    };
    struct Case {
        int linking;
        bool ossia;       // the grid's middle staff is made an ossia staff after page one
        bool shown[3];    // the second page's bar
        int firstMarked;  // the staff that takes the system's first stave
    };
    // Linking 1 fills the staves from the top, linking 0 from the bottom. An ossia staff is passed
    // over, so with linking 1 the two staves go to staffs 0 and 2.
    const Case cases[] = {
        {1, false, {true, true, false}, 0},
        {0, false, {false, true, true}, 1},
        {1, true, {true, false, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.linking << " " << c.ossia);
        Fixture f(c.linking);
        f.Page({page.begin(), page.begin() + 3});
        ASSERT_EQ(f.Grid().GetStaffCount(), 3);
        f.builder->EndPage();
        // Set between the pages: page one needs all three staffs as ordinary ones, and the choice
        // for page two must already see the ossia.
        if (c.ossia) f.Grid().GetStaff(1)->SetOssiaKind(CStaff::kOssiaAbove);
        // Read before page two. Its last stave has group 4, so flags written to the wrong staff
        // could show up as a change here.
        const std::uint32_t unusedFlags = f.Grid().GetStaff(c.linking ? 2 : 0)->GetBracketing();
        f.Page({page.begin() + 3, page.end()});
        ASSERT_EQ(f.Grid().GetSystemCount(), 2);
        ExpectWholeGrid(f.Grid());
        const CSystem* bar = f.Grid().GetSystem(1);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(bar->GetMeasure(s)->IsShown(), c.shown[s]) << s;
        EXPECT_EQ(bar->GetMeasure(c.firstMarked)->GetImageRegion().top, 700);
        // With the ossia the unused staff is the middle one, which the index below would not pick.
        if (!c.ossia) {
            // the unmarked staff keeps its flags and its measure gets no region
            EXPECT_EQ(f.Grid().GetStaff(c.linking ? 2 : 0)->GetBracketing(), unusedFlags);
            EXPECT_EQ(bar->GetMeasure(c.linking ? 2 : 0)->GetImageRegion().pageIndex, -1);
        }
    }
}

// A slot holds a system and a measure within it, -1 meaning none. Stepping measures stays inside
// the system, and a step off the end answers false.
TEST(ScoreBuilder, CursorSlotsWalkSystemsAndStaves) {
    Fixture f;
    f.Page(kThreeSystems);
    CScoreBuilder& b = *f.builder;
    EXPECT_EQ(b.GetSystemCount(), 3);
    EXPECT_TRUE(b.NextSystem(0));
    EXPECT_EQ(b.GetCursorSystemIndex(0), 0);
    EXPECT_EQ(b.GetCursorMeasureIndex(0), -1);
    EXPECT_EQ(b.GetMeasureCount(0), 2);
    EXPECT_TRUE(b.NextMeasure(0));
    EXPECT_EQ(b.GetCursorMeasureIndex(0), 0);
    // Stepping back from the first measure clears the measure but keeps the system, so the walk
    // can start again in the same system.
    EXPECT_FALSE(b.NextMeasure(0, CScoreBuilder::kPrevious));
    EXPECT_EQ(b.GetCursorMeasureIndex(0), -1);
    EXPECT_EQ(b.GetCursorSystemIndex(0), 0);
    // A second argument of 1 goes straight to measure 1, the last of two, which is why the next
    // step fails.
    EXPECT_TRUE(b.NextMeasure(0, 1));
    EXPECT_FALSE(b.NextMeasure(0));
    EXPECT_TRUE(b.NextSystem(0, 2));
    // Stepping past the last system clears both the system and the measure.
    EXPECT_FALSE(b.NextSystem(0));
    EXPECT_EQ(b.GetCursorSystemIndex(0), -1);
    EXPECT_EQ(b.GetCursorMeasureIndex(0), -1);
    EXPECT_EQ(b.GetCursorSystem(0), nullptr);

    // Numbers run through the page: with two staves to a system, 3 is system 1, measure 1.
    EXPECT_TRUE(b.SeekMeasure(1, 3));
    EXPECT_EQ(b.GetCursorSystemIndex(1), 1);
    EXPECT_EQ(b.GetCursorMeasureIndex(1), 1);
    EXPECT_EQ(b.GetCursorMeasureNumber(1), 3);
    EXPECT_EQ(b.GetCursorMeasure(1)->top, 820);
    // The page has numbers 0 to 5. The failed seek leaves the slot where it was, as the copy below
    // still gives 3.
    EXPECT_FALSE(b.SeekMeasure(1, 6));
    b.CopyCursor(1, 2);
    EXPECT_EQ(b.GetCursorMeasureNumber(2), 3);
    // Drops the measure alone; ResetCursor below drops the system too.
    b.ResetMeasureCursor(2);
    EXPECT_EQ(b.GetCursorSystemIndex(2), 1);
    EXPECT_EQ(b.GetCursorMeasure(2), nullptr);
    b.ResetCursor(2);
    EXPECT_EQ(b.GetCursorSystemIndex(2), -1);

    // Centres 320, 440, 720, 840, 1120, 1240; bottoms 340, 460, 740, 860, 1140, 1260.
    struct Seek {
        int kind, y;
        bool found;
        int number;
    };
    // All four kinds take a page y in pixels, whatever their names say. For y 450, kind 1 gives
    // stave 1, whose bottom 460 is nearest, while kind 2 gives stave 0, whose bottom 340 lies
    // above it. For y 500, kind 3 gives stave 2, whose top 700 lies below it. Kinds 0 and 1 also
    // answer for a y outside the staves, such as 0 or 2000.
    const Seek seeks[] = {
        {0, 710, true, 2}, {0, 0, true, 0},    {1, 450, true, 1}, {1, 2000, true, 5},
        {2, 450, true, 0}, {2, 300, false, 3}, {3, 500, true, 2}, {3, 750, false, 3},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.kind << " " << s.y);
        // Every case starts from 3. No successful case ends there, so a 3 afterwards shows that
        // the slot was not moved.
        ASSERT_TRUE(b.SeekMeasure(3, 3));
        bool found = false;
        switch (s.kind) {
            case 0:
                found = b.SeekMeasureByX(3, s.y);
                break;
            case 1:
                found = b.SeekMeasureByRect(3, s.y);
                break;
            case 2:
                found = b.TrySeekMeasureByX(3, s.y);
                break;
            default:
                found = b.TrySeekMeasureByRect(3, s.y);
                break;
        }
        EXPECT_EQ(found, s.found);
        EXPECT_EQ(b.GetCursorMeasureNumber(3), s.number);
    }
}

TEST(ScoreBuilder, PoppingTheCursorGivesBackAllFourSlotsAsPushed) {
    Fixture f;
    f.Page(kThreeSystems);
    CScoreBuilder& b = *f.builder;
    // Popping an empty stack changes nothing.
    ASSERT_TRUE(b.SeekMeasure(0, 1));
    // There is nothing to restore, so slot 0 keeps the measure it was just given.
    b.PopCursor();
    EXPECT_EQ(b.GetCursorMeasureNumber(0), 1);
    // One number for each slot, all different, so mixed-up slots would be noticed.
    const int numbers[] = {1, 2, 4, 5};
    for (int slot = 0; slot < CScoreBuilder::kSlots; ++slot) ASSERT_TRUE(b.SeekMeasure(slot, numbers[slot]));
    b.PushCursor();
    ASSERT_TRUE(b.SeekMeasure(0, 3));
    // The second entry differs from the first in slot 0, 3 against 1, which shows which of the two
    // a pop brings back.
    b.PushCursor();
    b.ResetCursor(0);
    ASSERT_TRUE(b.SeekMeasure(3, 0));
    b.PopCursor();
    EXPECT_EQ(b.GetCursorMeasureNumber(0), 3);
    // Slot 3 was moved after the push and returns as well: a pop restores the slots together, not
    // just the one last used.
    EXPECT_EQ(b.GetCursorMeasureNumber(3), 5);
    b.PopCursor();
    for (int slot = 0; slot < CScoreBuilder::kSlots; ++slot) {
        EXPECT_EQ(b.GetCursorMeasureNumber(slot), numbers[slot]);
        EXPECT_EQ(b.GetCursorSystemIndex(slot), numbers[slot] / 2);
    }
    // The stack is empty again, so the slots stay as they are.
    b.PopCursor();
    EXPECT_EQ(b.GetCursorMeasureNumber(0), 1);
}

TEST(ScoreBuilder, SplittingABarNearItsEndsGivesItsBarlines) {
    Fixture f;
    f.Page(kThreeSystems);
    CScoreBuilder& b = *f.builder;
    // The slot's system gives the origin for the page x passed to SplitMeasureAt, so it has to be
    // chosen first.
    ASSERT_TRUE(b.SeekMeasure(0, 0));
    CSystem* bar = f.Grid().GetSystem(0);
    // d = 20 px = 609; the system starts at x 150 (4572)
    EXPECT_EQ(b.SplitMeasureAt(0, 160), bar->GetStartBarline());  // 304 in
    EXPECT_EQ(b.SplitMeasureAt(0, 2240), bar->GetEndBarline());   // 305 before the end
    // A split closer than d to either end gives back the barline already there and adds no bar.
    EXPECT_EQ(f.Grid().GetSystemCount(), 3);

    // Halfway: 36576 - 4572 = 32004 of 64008.
    CBarlineChunk* barline = b.SplitMeasureAt(0, 1200);
    ASSERT_EQ(f.Grid().GetSystemCount(), 4);
    CSystem* added = f.Grid().GetSystem(1);
    // Neighbouring bars share one barline object: the new one ends the old bar and starts the
    // added bar.
    EXPECT_EQ(barline, added->GetStartBarline());
    EXPECT_EQ(barline, bar->GetEndBarline());
    EXPECT_EQ(bar->GetNominalWidth(), 32004);
    EXPECT_EQ(added->GetNominalWidth(), 32004);
    // The added bar also takes over the link to the following bar, so the chain of shared barlines
    // stays unbroken.
    EXPECT_EQ(added->GetEndBarline(), f.Grid().GetSystem(2)->GetStartBarline());
    ExpectWholeGrid(f.Grid());
    for (int s = 0; s < 2; ++s) {
        const CMeasure* old = bar->GetMeasure(s);
        const CMeasure* m = added->GetMeasure(s);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsShown());
        // The regions are cut at the split's page x, 1200, in pixels, while the widths above are
        // in score units.
        EXPECT_EQ(old->GetImageRegion().left, 150);
        EXPECT_EQ(old->GetImageRegion().right, 1200);
        EXPECT_EQ(m->GetImageRegion().left, 1200);
        EXPECT_EQ(m->GetImageRegion().right, 2250);
        EXPECT_EQ(m->GetImageRegion().top, old->GetImageRegion().top);
        // The spacing above and below and the line distance are copied to the new measure.
        for (int p = 0; p < 3; ++p) EXPECT_EQ(m->GetParamValue(p), old->GetParamValue(p)) << p;
    }
}

TEST(ScoreBuilder, BarLookupsStayInTheSlotsSystem) {
    Fixture f;
    f.Page(kThreeSystems);
    CScoreBuilder& b = *f.builder;
    // Stave 1 of the first system. The split below leaves that system with two bars of 32004 each.
    ASSERT_TRUE(b.SeekMeasure(0, 1));
    ASSERT_NE(b.SplitMeasureAt(0, 1200), nullptr);
    CSystem* first = f.Grid().GetSystem(0);
    CSystem* added = f.Grid().GetSystem(1);
    std::int32_t r = -1;
    EXPECT_EQ(b.MeasureAt(0, 100, &r), first);
    EXPECT_EQ(r, 100);
    // MeasureAt takes score units from the system's left edge and gives the rest within the bar
    // found: 40000 lies 7996 into the second.
    EXPECT_EQ(b.MeasureAt(0, 40000, &r), added);
    EXPECT_EQ(r, 40000 - 32004);
    // Beyond the system's right end: its last bar, not the next system's first.
    EXPECT_EQ(b.MeasureAt(0, 73152, &r), added);
    EXPECT_EQ(r, 73152 - 32004);
    // Page x 1500: 45720 - 4572 in the system; the measure of the slot's stave (rank 1).
    EXPECT_EQ(b.MeasureAtPageX(0, 1500, &r), added->GetMeasure(1));
    EXPECT_EQ(r, 45720 - 4572 - 32004);
    // Slot 1 now has a system but no measure, so the bar could be found but not which of its
    // measures is meant.
    ASSERT_TRUE(b.NextSystem(1, 1));
    EXPECT_EQ(b.MeasureAtPageX(1, 1500, &r), nullptr);  // no stave chosen

    // The bars made for the page, and what they hold, belong to it until the next page.
    EXPECT_TRUE(b.IsPageSystem(first->GetMeasure(0)));
    // After the split the page has four bars, 0 to 3; the next page's bar is therefore number 4.
    EXPECT_TRUE(b.IsPageSystem(f.Grid().GetSystem(3)));
    b.EndPage();
    f.Page({{100, 1100, 300}});
    EXPECT_FALSE(b.IsPageSystem(first->GetMeasure(0)));
    EXPECT_TRUE(b.IsPageSystem(f.Grid().GetSystem(4)->GetMeasure(1)));
}

TEST(ScoreBuilder, StavePositionsCountUpFromTheBottomLine) {
    // Just top and bottom are set, as the position depends on these two and the y asked for.
    CPositionedItem stave;
    stave.top = 100;
    stave.bottom = 140;
    // 2048 / 40 = 51 (not 51.2)
    EXPECT_EQ(CScoreBuilder::StavePosition(stave, 100), 8388608 + 2040);
    EXPECT_EQ(CScoreBuilder::StavePosition(stave, 140), 8388608);
    EXPECT_EQ(CScoreBuilder::StavePosition(stave, 150), 8388608 - 510);
    // Top equals bottom, so there is no height to divide by; the answer is the bottom line's value
    // for y 90 too.
    stave.bottom = 100;  // a stave without height
    EXPECT_EQ(CScoreBuilder::StavePosition(stave, 90), 8388608);
}

}  // namespace score_builder_test
