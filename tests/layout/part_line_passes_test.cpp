// The part's passes over its laid-out lines: bar parameters unified along each line, a staff's
// rows deleted from a bar on, the line that holds a bar, and the pass after recognition.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/score_page.h"
#include "layout/part_lines.h"
#include "score/objectfactory.h"
#include "symbols/register.h"
#include "tests/layout/layout_fixture.h"

namespace {

using layouttest::LaidOut;
using layouttest::Undoable;
using Lines = std::vector<std::vector<int>>;

// Seven bars on lines of 0-2, 3-5 and 6; bar B gets parameters 0 and 3 of 100 B + 1 and 100 B + 2
// and its lower measure a line distance of 600 + B.
struct SevenBars : LaidOut {
    SevenBars() : LaidOut(2, 7) {
        for (int b = 0; b < 7; ++b) {
            Bar(b)->SetParam(ly::kBarTopGap, 100 * b + 1);
            Bar(b)->SetParam(ly::kBarNameOffset, 100 * b + 2);
            Bar(b)->GetMeasure(1)->SetParamValue(2, 600 + b);
        }
        Layout();
    }
};

// The bar whose values bar B holds after the lines are unified.
constexpr int kSourceOf[] = {0, 0, 0, 3, 3, 3, 6};

TEST(PartLinePasses, EveryLineTakesItsFirstBarsParameters) {
    SevenBars part;
    ASSERT_EQ(part.Lines(0), (Lines{{0, 1, 2}, {3, 4, 5}, {6}}));
    Undoable edit(part);
    part.part->UnifyLineBarParams(edit.transaction);
    EXPECT_EQ(edit.undo.GetGroupCount(), 1u);
    for (int b = 0; b < 7; ++b) {
        const int from = kSourceOf[b];
        EXPECT_EQ(part.Bar(b)->GetParamValue(ly::kBarTopGap), 100 * from + 1) << b;
        EXPECT_EQ(part.Bar(b)->GetParamValue(ly::kBarNameOffset), 100 * from + 2) << b;
        EXPECT_EQ(part.Bar(b)->GetMeasure(1)->GetParamValue(2), 600 + from) << b;
    }
}

TEST(PartLinePasses, NothingHappensBeforeTheFirstLayout) {
    LaidOut part(2, 4);
    Undoable edit(part);
    part.part->UnifyLineBarParams(edit.transaction);
    part.part->DeleteStaffRowsFrom(edit.transaction, part.Staff(1), 0);
    EXPECT_EQ(edit.undo.GetGroupCount(), 0u);
    EXPECT_EQ(part.part->FindLineOfObject(part.Bar(0)), nullptr);
}

TEST(PartLinePasses, StaffRowsGoFromLinesStartingAtOrAfterTheBar) {
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    struct Row {
        int barIndex;
        int firstHidden;  // the lower staff's measures are hidden from this bar on
    };
    // Lines of bars 0-2 and 3-5.
    const Row rows[] = {{0, 0}, {1, 3}, {3, 3}, {4, 6}, {9, 6}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.barIndex);
        LaidOut part(2, 6);
        part.Layout();
        Undoable edit(part);
        part.part->DeleteStaffRowsFrom(edit.transaction, part.Staff(1), r.barIndex);
        for (int b = 0; b < 6; ++b) {
            EXPECT_TRUE(part.Bar(b)->GetMeasure(0)->IsShown()) << b;
            EXPECT_EQ(part.Bar(b)->GetMeasure(1)->IsShown(), b < r.firstHidden) << b;
        }
        const std::size_t groups = r.firstHidden < 6 ? 1 : 0;
        ASSERT_EQ(edit.undo.GetGroupCount(), groups);
        if (groups) EXPECT_EQ(edit.undo.GetGroup(0)->GetNameId(), 44004);
    }
}

TEST(PartLinePasses, TheLineOfABar) {
    LaidOut part(1, 7);
    part.Layout();
    const ScorePage* page = part.Page(0);
    ASSERT_EQ(part.Lines(0), (Lines{{0, 1, 2}, {3, 4, 5}, {6}}));
    const struct {
        int bar;
        int line;
    } rows[] = {{0, 0}, {2, 0}, {4, 1}, {6, 2}};
    for (const auto& r : rows)
        EXPECT_EQ(part.part->FindLineOfObject(part.Bar(r.bar)), page->GetLines()[std::size_t(r.line)].get())
            << r.bar;
    // A bar added after the layout, a bar of another part, and none.
    part.grid->InsertSystemAt(7, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    EXPECT_EQ(part.part->FindLineOfObject(part.Bar(7)), nullptr);
    LaidOut other(1, 1);
    EXPECT_EQ(part.part->FindLineOfObject(other.Bar(0)), nullptr);
    EXPECT_EQ(part.part->FindLineOfObject(nullptr), nullptr);
}

// Narrower pages: every line is found again by its first bar and its bars keep their shares.
TEST(PartLinePasses, BarsKeepTheirSharesOnNarrowerPages) {
    LaidOut part(1, 6);
    const std::int32_t widths[] = {30000, 20000, 18580, 22860, 22860, 22860};
    for (int b = 0; b < 6; ++b) part.Bar(b)->SetWidth(widths[b]);
    part.Layout();
    ASSERT_EQ(part.Lines(0), (Lines{{0, 1, 2}, {3, 4, 5}}));
    PageTemplateList narrow = part.part->GetPageTemplates();
    for (int i = 0; i < 4; ++i) {
        PageTemplate page = narrow.GetTemplate(i);
        page.leftMargin = page.rightMargin = 4572 + 6858;  // 54864 across, 0.8 of before
        narrow.SetTemplate(i, page);
    }
    Undoable edit(part);
    edit.transaction.Begin(0);
    ly::SetPageTemplates(*part.part, edit.transaction, narrow, true, nullptr);
    edit.transaction.End();
    const std::int32_t expected[] = {24000, 16000, 14864, 18288, 18288, 18288};
    for (int b = 0; b < 6; ++b) EXPECT_EQ(part.Bar(b)->GetNominalWidth(), expected[b]) << b;
}

TEST(PartLinePasses, RecognitionUnifiesEveryLinesBars) {
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    SevenBars part;
    part.score.AfterRecognition();
    for (int b = 0; b < 7; ++b) {
        EXPECT_EQ(part.Bar(b)->GetParamValue(ly::kBarTopGap), 100 * kSourceOf[b] + 1) << b;
        EXPECT_EQ(part.Bar(b)->GetParamValue(ly::kBarNameOffset), 100 * kSourceOf[b] + 2) << b;
    }
}

}  // namespace
