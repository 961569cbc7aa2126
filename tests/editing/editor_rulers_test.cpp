// The rulers' markers the editor offers for the current page, line and rows, and what a released
// marker changes in one "Change position" step.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editing/ruler_markers.h"
#include "platform/interaction.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_rulers_test {

// Compared with the name id of the newest undo group, so a test also learns which kind of step was
// recorded, not only that there was one.
constexpr std::int32_t kChangePosition = 44134;
constexpr std::int32_t kPartNames = 8240;
constexpr std::int32_t kMinimizeReformatting = 8251;

// Reaches the cursor and the picture-copy flag.
struct RulerEditor : editortest::Editor {
    using editortest::Editor::Editor;
    void SetPicture(bool on) { m_bPicture = on; }
};

// Keeps each busy call in order, so a test can check that the state is switched on once and then
// off again, not just that it ended up off.
struct BusyHost : editortest::RecordingHost {
    void SetDocumentBusy(bool busy) override { busy_.push_back(busy); }
    std::vector<bool> busy_;
};

// Two treble staves of twelve 4/4 bars on letter pages, an editor on the first line.
struct Rulers : layouttest::LaidOut {
    // The clefs and time signatures are added after the base has built its bars, so the layout has
    // to be made again before a test reads positions.
    Rulers() : LaidOut(2, 12), undoable(*this) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
        Relayout();
    }
    void Relayout() {
        score.Paginate(nullptr);
        editor.SetScale(1.0);
        editor.SetIndexes(0, 0, 0);
        editor.CheckLayoutStamp();
    }
    ScoreLine* Line(int line = 0) const { return Page(0)->GetLines()[std::size_t(line)].get(); }
    LineStaff* Row(int row, int line = 0) const { return Line(line)->GetRows()[std::size_t(row)].get(); }
    // Gaps above and below and line distance of ROW over line 0, without an undo step.
    void Spacing(int row, std::int32_t above, std::int32_t below, std::int32_t distance) {
        // A separate undo list takes this edit, so the tests can still expect exactly one step in
        // their own list after a marker is released. The inner block ends the edit scope before
        // the layout is made again.
        layouttest::Undoable setup(*this);
        {
            ly::EditScope scope(setup.transaction, 0);
            Line()->SetStaffSpacing(setup.transaction, row, above, below, distance, false);
        }
        Relayout();
    }
    // Bars per line over the part's pages.
    std::vector<int> BarsPerLine() const {
        // One entry per line, in page order. Comparing two results therefore catches a bar that
        // moved to another line as well as a changed number of lines.
        std::vector<int> counts;
        for (int p = 0; p < part->GetPageCount(); ++p)
            for (const auto& line : Page(p)->GetLines()) counts.push_back(line->GetBarCount());
        return counts;
    }
    void Fill() { editor.FillRulerMarkers(vertical, horizontal); }
    // Keeps the list's order, so comparing with an expected vector checks the order of the markers
    // too.
    static std::vector<int> Ids(const RulerMarkerList& list) {
        std::vector<int> ids;
        for (const RulerMarker& m : list.GetMarkers()) ids.push_back(m.id);
        return ids;
    }
    // Gives 0 when nothing has been recorded, so a missing step fails the comparison instead of
    // reading before the start of the list.
    std::int32_t LastStepName() const {
        const CUndoList& undo = undoable.undo;
        return undo.UndoCount() ? undo.GetGroup(undo.UndoCount() - 1)->GetNameId() : 0;
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScriptedInteractions script;
    layouttest::Undoable undoable;
    BusyHost host;
    // The editor holds pointers to the transaction and the host, so it must stay declared after
    // both: members are built in this order and destroyed in reverse.
    RulerEditor editor{&score, &undoable.transaction, &host};
    RulerMarkerList vertical, horizontal;
};

TEST(RulerMarkerList, ANegativePositionIsStoredAsZero) {
    RulerMarkerList list;
    list.AddMarker(-40, 256, 1, 0);
    list.AddMarker(40, 512, 0, 1);
    ASSERT_EQ(list.GetMarkers().size(), 2u);
    EXPECT_EQ(list.GetMarkers()[0].position, 0);
    EXPECT_EQ(list.GetMarkers()[1].position, 40);
    EXPECT_EQ(list.GetMarkers()[1].barStyle, 1);
}

TEST(EditorRulers, MarkersOfTheLineAndItsRows) {
    Rulers s;
    editortest::PaletteScope palette(0);
    ASSERT_GE(s.Page(0)->GetLines().size(), 2u);
    s.Fill();
    const PageTemplate& page = s.Page(0)->GetTemplate();
    ScoreLine* line = s.Line();
    // An id holds the kind of marker in its high byte and the row in its low byte: 1281 is 0x501,
    // kind 5 of row 1. Row 0 has kinds 5 and 6 only; kind 7, the gap below, appears for the last
    // row, while the space between the two rows is changed through row 1's kind 5.
    const std::vector<int> expectedVertical = {1024, 1280, 1536, 1281, 1537, 1793};
    EXPECT_EQ(Rulers::Ids(s.vertical), expectedVertical);
    // Horizontal positions count from the paper's left edge, so the left marker adds the indent to
    // the margin and the right one subtracts both from the paper width.
    EXPECT_EQ(s.horizontal.Find(256)->position, page.leftMargin + line->GetLeftIndent());
    EXPECT_EQ(s.horizontal.Find(512)->position, page.paperWidth - page.rightMargin - line->GetRightIndent());
    EXPECT_EQ(s.vertical.Find(1024)->position, line->GetContentTop());
    const std::int32_t top1 = line->GetStaffRowY(s.Row(1));
    // The three markers of a row stack downwards: its top, then its top plus the staff height,
    // then that plus the gap below.
    EXPECT_EQ(s.vertical.Find(1281)->position, top1);
    EXPECT_EQ(s.vertical.Find(1537)->position, top1 + s.Row(1)->GetStaffHeight());
    EXPECT_EQ(s.vertical.Find(1793)->position, top1 + s.Row(1)->GetStaffHeight() + s.Row(1)->GetGapBelow());
    EXPECT_EQ(s.vertical.Find(1024)->barStyle, 1);
    EXPECT_EQ(s.vertical.Find(1536)->row, 0);

    // The staff-name marker by "Show part names:" on the first and on a later line.
    struct Case {
        std::int32_t names;
        bool first, later;
    };
    // Values 0 and 2 show the marker on both lines, 1 on the first line only, and 3 on neither.
    for (const Case c :
         {Case{0, true, true}, Case{1, true, false}, Case{2, true, true}, Case{3, false, false}}) {
        layouttest::SetPreference(s, kPartNames, c.names);
        for (int lineIndex : {0, 1}) {
            s.editor.SetIndexes(0, lineIndex, 0);
            s.Fill();
            EXPECT_EQ(s.horizontal.Find(768) != nullptr, lineIndex == 0 ? c.first : c.later)
                << "names " << c.names << " line " << lineIndex;
            // The left edge marker stays first whether or not the name marker is present.
            EXPECT_EQ(Rulers::Ids(s.horizontal).front(), 256);
        }
    }
}

TEST(EditorRulers, TitleAndCreditsAreasWhenThePageReservesThem) {
    Rulers s;
    editortest::PaletteScope palette(0);
    // The second area starts where the first ends, so its marker includes both heights: top + 4572
    // + 3048 + 200, against top + 4572 + 100 for the first.
    s.Page(0)->SetHeaderHeights(4572, 3048);
    s.part->SetParamValue(2, 100);
    s.part->SetParamValue(3, 200);
    s.Fill();
    const std::int32_t top = s.Page(0)->GetTemplate().topMargin;
    ASSERT_NE(s.vertical.Find(2560), nullptr);
    EXPECT_EQ(s.vertical.Find(2560)->position, top + 4572 + 100);
    EXPECT_EQ(s.vertical.Find(2816)->position, top + 4572 + 3048 + 200);
    // Released 1000 units lower, each marker stays where it was let go, in one "Change
    // position" step that undo takes back to the file.
    lytest::UndoBytes bytes(s.score);
    // The stored value is the release minus the start of the area: (top + 4572 + 1100) - (top +
    // 4572) = 1100.
    s.editor.ChangePosition(2560, top + 4572 + 1100);
    EXPECT_EQ(s.part->GetParam(2), 1100);
    ASSERT_EQ(s.undoable.undo.UndoCount(), 1u);
    EXPECT_EQ(s.LastStepName(), kChangePosition);
    // The test's page reserves the areas by hand; the new layout made them again.
    s.Page(0)->SetHeaderHeights(4572, 3048);
    s.editor.ChangePosition(2816, top + 4572 + 3048 + 1200);
    EXPECT_EQ(s.part->GetParam(3), 1200);
    ASSERT_EQ(s.undoable.undo.UndoCount(), 2u);
    EXPECT_EQ(s.LastStepName(), kChangePosition);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    // The first undo takes back only the newer release: parameter 3 returns to 200 while parameter
    // 2 keeps its 1100 until the second undo.
    EXPECT_EQ(s.part->GetParam(3), 200);
    EXPECT_EQ(s.part->GetParam(2), 1100);
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_EQ(s.part->GetParam(2), 100);
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorRulers, NoMarkersInZoomOrHandModeNorInTheUpperPane) {
    for (std::uint32_t mode : {0x800u, 0x200000u}) {
        Rulers s;
        editortest::PaletteScope palette(mode);
        s.Fill();
        EXPECT_TRUE(s.vertical.IsEmpty()) << mode;
        EXPECT_TRUE(s.horizontal.IsEmpty()) << mode;
    }
    // Nor while a picture of a copied area is drawn, in the full-page view either.
    for (bool fullPage : {false, true}) {
        Rulers s;
        editortest::PaletteScope palette(0);
        s.host.fullPage = fullPage;
        s.editor.SetPicture(true);
        s.Fill();
        EXPECT_TRUE(s.vertical.IsEmpty()) << fullPage;
        EXPECT_TRUE(s.horizontal.IsEmpty()) << fullPage;
    }
    Rulers s;
    editortest::PaletteScope palette(0);
    s.host.upper = true;
    // A marker put in beforehand tells "left untouched" from "emptied": for the upper pane the
    // fill must neither clear the list nor add the right edge's 512.
    s.horizontal.AddMarker(5, 256, 1, 0);
    s.Fill();
    EXPECT_EQ(Rulers::Ids(s.horizontal), std::vector<int>{256});
    EXPECT_TRUE(s.vertical.IsEmpty());
}

TEST(EditorRulers, TheFullPageViewShowsThePageMarginsThatMoveTheMargins) {
    Rulers s;
    editortest::PaletteScope palette(0);
    s.host.fullPage = true;
    s.Fill();
    EXPECT_EQ(Rulers::Ids(s.vertical), (std::vector<int>{2048, 2304}));
    EXPECT_TRUE(s.horizontal.IsEmpty());
    // Copied by value, because the releases below change the page's own template.
    const PageTemplate page = s.Page(0)->GetTemplate();
    EXPECT_EQ(s.vertical.Find(2048)->position, page.topMargin);
    EXPECT_EQ(s.vertical.Find(2304)->position, page.paperHeight - page.bottomMargin);

    lytest::UndoBytes bytes(s.score);
    s.editor.ChangePosition(2048, 9144);
    EXPECT_EQ(s.Page(0)->GetTemplate().topMargin, 9144);
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(s.LastStepName(), kChangePosition);
    // The bottom margin is measured up from the paper's lower edge, so this release gives 6000.
    // The top margin set just before must survive it.
    s.editor.ChangePosition(2304, page.paperHeight - 6000);
    EXPECT_EQ(s.Page(0)->GetTemplate().bottomMargin, 6000);
    EXPECT_EQ(s.Page(0)->GetTemplate().topMargin, 9144);
    ASSERT_TRUE(s.undoable.undo.Undo());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorRulers, RowTopSharesTheGapWithTheRowAbove) {
    Rulers s;
    // Known gaps on both sides make the sum between the rows 1000 + 1000 = 2000.
    s.Spacing(0, 1000, 1000, 609);
    s.Spacing(1, 1000, 1000, 609);
    const std::int32_t top = s.Line()->GetStaffRowY(s.Row(1));
    lytest::UndoBytes bytes(s.score);
    // Dragging row 1 down by 600 widens the space between the rows from 2000 to 2600, which is
    // split evenly: 1300 below row 0 and 1300 above row 1.
    s.editor.ChangePosition(0x501, top + 600);
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(s.undoable.undo.UndoCount(), 1u);
    EXPECT_EQ(s.LastStepName(), kChangePosition);
    EXPECT_EQ(s.Row(1)->GetGapAbove(), 1300);
    EXPECT_EQ(s.Row(0)->GetGapBelow(), 1300);
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(EditorRulers, RowAdjustmentsKeepTheirLimits) {
    Rulers s;
    s.Spacing(0, 1000, 1000, 609);
    // The first row dragged above the page's content.
    s.editor.ChangePosition(0x500, 0);
    // The gap stops at 0 instead of turning negative.
    EXPECT_EQ(s.Row(0)->GetGapAbove(), 0);

    struct Case {
        int code;
        std::int32_t below;  // the release, below the row's top
        std::int32_t distance, gapBelow;
    };
    // For kind 6 the line distance is a quarter of the release below the row's top: 2800 / 4 =
    // 700. A release of 6 would give 1.5 and is expected as 2. A -1 marks a column that the case
    // does not check.
    for (const Case c : {Case{0x600, 6, 2, -1}, Case{0x600, 4 * 700, 700, -1}, Case{0x701, -1, -1, 0}}) {
        const int row = c.code & 0xFF;
        // Read afresh for each case, because the previous release changed the spacing that row 1's
        // position depends on.
        const std::int32_t top = s.Line()->GetStaffRowY(s.Row(row));
        if (c.code >> 8 == 6) {
            s.editor.ChangePosition(c.code, top + c.below);
            EXPECT_EQ(s.Row(row)->GetLineDistance(), c.distance) << c.below;
        } else {
            // A release 500 below the staff gives a gap of 500. The next one, at the staff's top,
            // would give a negative gap and is held at 0.
            s.editor.ChangePosition(c.code, top + s.Row(row)->GetStaffHeight() + 500);
            EXPECT_EQ(s.Row(row)->GetGapBelow(), 500);
            s.editor.ChangePosition(c.code, top);
            EXPECT_EQ(s.Row(row)->GetGapBelow(), c.gapBelow);
        }
    }
}

TEST(EditorRulers, TheScoresFlagGoesWithTheLayoutButNotWithTheNameIndent) {
    Rulers s;
    s.score.SetParamFlag(0, true);
    const std::int32_t left = s.Page(0)->GetTemplate().leftMargin;
    s.editor.ChangePosition(0x300, left + 3000);
    EXPECT_TRUE(s.score.GetParamFlag(0));
    EXPECT_EQ(s.Line()->GetNameOffset(), 3000);
    EXPECT_EQ(s.Line(1)->GetNameOffset() == 3000, false);
    s.editor.ChangePosition(0x400, s.Line()->GetTop() + 2000);
    EXPECT_EQ(s.Line()->GetHeaderGap(), 2000);
    EXPECT_FALSE(s.score.GetParamFlag(0));
}

TEST(EditorRulers, MinimizeReformattingKeepsTheBarsOfEveryLine) {
    Rulers s;
    layouttest::SetPreference(s, kMinimizeReformatting, 1);
    s.score.SetParamFlag(0, true);
    // Taken before the release, as the reference for the same bars on the same lines afterwards.
    const std::vector<int> before = s.BarsPerLine();
    ASSERT_GE(before.size(), 2u);
    const std::int32_t area = s.Line()->GetBarAreaWidth();
    const std::int32_t firstBar = s.Bar(0)->GetActualWidth();
    const std::int32_t left = s.Page(0)->GetTemplate().leftMargin;
    lytest::UndoBytes bytes(s.score);
    s.editor.ChangePosition(0x100, left + 9144);
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(s.undoable.undo.UndoCount(), 1u);
    EXPECT_EQ(s.BarsPerLine(), before);
    EXPECT_EQ(s.Line()->GetLeftIndent(), 9144);
    EXPECT_EQ(s.Line()->GetBarAreaWidth(), area - 9144);
    // The bar keeps its share of the narrower line.
    EXPECT_NEAR(s.Bar(0)->GetActualWidth(), double(firstBar) * (area - 9144) / area, 2.0);
    // With the bars kept on their lines the flag survives, whereas the same preference switched
    // off clears it in the next test.
    EXPECT_TRUE(s.score.GetParamFlag(0));
    EXPECT_EQ(s.host.busy_, (std::vector<bool>{true, false}));
    // The job of two steps ran behind the progress dialog.
    const std::vector<ly::Interaction> jobs = s.script.Records("Progress");
    ASSERT_EQ(jobs.size(), 1u);
    // Stops the test here if nothing was recorded, since the next lines read the first entry.
    ASSERT_FALSE(jobs[0].progress.empty());
    EXPECT_EQ(jobs[0].progress[0].op, "PushStage");
    EXPECT_EQ(jobs[0].progress[0].n, 2);
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(EditorRulers, WithoutMinimizeReformattingTheEdgeClearsTheFlag) {
    Rulers s;
    layouttest::SetPreference(s, kMinimizeReformatting, 0);
    s.score.SetParamFlag(0, true);
    const PageTemplate& page = s.Page(0)->GetTemplate();
    // The right indent is the distance from the right margin back to the release: here exactly
    // 4000.
    s.editor.ChangePosition(0x200, page.paperWidth - page.rightMargin - 4000);
    EXPECT_EQ(s.Line()->GetRightIndent(), 4000);
    EXPECT_FALSE(s.score.GetParamFlag(0));
    EXPECT_EQ(s.LastStepName(), kChangePosition);
}

TEST(EditorRulers, AnEdgeReleasedBeyondTheOtherEdgeLeavesTheLineOneUnitWide) {
    Rulers s;
    layouttest::SetPreference(s, kMinimizeReformatting, 0);
    // A copy, so that the margins used for both releases do not depend on the undo and the new
    // layout in between.
    const PageTemplate page = s.Page(0)->GetTemplate();
    const std::int32_t usable = page.paperWidth - page.leftMargin - page.rightMargin;
    s.editor.ChangePosition(0x100, page.paperWidth);
    // The indent is capped so that one unit remains: usable width minus the other indent minus 1.
    // The bar area is then 1 wide, never zero or negative.
    EXPECT_EQ(s.Line()->GetLeftIndent(), usable - s.Line()->GetRightIndent() - 1);
    EXPECT_EQ(s.Line()->GetBarAreaWidth(), 1);
    ASSERT_TRUE(s.undoable.undo.Undo());
    // Undo restores the indent, and the new layout puts the editor back on the first line at full
    // width before the opposite edge is tried.
    s.Relayout();
    s.editor.ChangePosition(0x200, 0);
    EXPECT_EQ(s.Line()->GetRightIndent(), usable - s.Line()->GetLeftIndent() - 1);
}

}  // namespace editor_rulers_test
