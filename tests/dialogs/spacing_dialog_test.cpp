// The Spacing dialog on a laid-out score, answered by scripts that click the list's cells, type
// and spin: the score shows each change at once, only the values typed are written, Cancel takes
// everything back, OK and Copy keep one undo step each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/spacing_dialog.h"
#include "score/layout_seams.h"
#include "tests/dialogs/staff_list_fixture.h"

namespace spacing_dialog_test {

using dlgprobe::Shown;
using dlgprobe::Text;
using stafflisttest::ClickCell;
using stafflisttest::Picture;

const std::vector<int> kTabStops{15, 66, 94, 143, 200, 255};
constexpr int kTopColumn = 3;
constexpr int kLineColumn = 5;

// Two staves of six bars, two to a line, with exact values the dialog shows rounded: a system
// spacing of 2743, a top offset of 500, and a top distance of staff 1 that differs from bar to
// bar on the first line.
void Prepare(stafflisttest::Score& s) {
    CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
    direct.Begin(0);
    s.part->SetBarParam0(direct, 2743);
    s.Bar(0)->SetFavSysParam(direct, ly::kBarHeaderGap, 500);
    s.Bar(0)->GetMeasure(1)->SetParam(direct, 0, 2300);
    s.Bar(1)->GetMeasure(1)->SetParam(direct, 0, 2400);
    direct.End();
    s.Relayout();
    s.Go(0, 0);
}

struct Spacing : ::testing::Test {
    stafflisttest::Preferences preferences;
    ly::ScriptedInteractions script;
    stafflisttest::Score s{2, 6, 2};

    Spacing() { Prepare(s); }
    int Run(ly::DialogAnswer answer) { return Run(s, std::move(answer)); }
    int Run(stafflisttest::Score& score, ly::DialogAnswer answer) {
        script.QueueDialog(std::move(answer));
        CENFSpacingDlg dialog;
        dialog.m_pEditor = &score.editor;
        const int result = static_cast<int>(dialog.DoModal());
        EXPECT_EQ(script.PendingDialogs(), 0);
        return result;
    }
    std::int32_t Top(int bar, int staff) const { return s.Bar(bar)->GetMeasure(staff)->GetParamValue(0); }
    std::int32_t LineDistance(int bar, int staff) const {
        return s.Bar(bar)->GetMeasure(staff)->GetParamValue(2);
    }
};

TEST_F(Spacing, UnitsAreMillimetresOrTenthsOfAnInchAndTypedValuesRound) {
    const struct {
        std::int32_t units;
        bool millimetres;
        double shown;
    } shown[] = {{9144, false, 10.0}, {3600, true, 10.0}, {2743, true, 7.6194}, {4572, false, 5.0}};
    for (const auto& c : shown)
        EXPECT_NEAR(CENFSpacingDlg::ToDialogUnit(c.units, c.millimetres), c.shown, 1e-4);
    const struct {
        double typed;
        bool millimetres;
        std::int32_t units;
    } typed[] = {
        {10.0, false, 9144}, {10.0, true, 3600}, {4.1, true, 1476}, {7.6, true, 2736}, {-3.0, true, -1080}};
    for (const auto& c : typed)
        EXPECT_EQ(CENFSpacingDlg::ToLayoutUnits(c.typed, c.millimetres), c.units) << c.typed;
}

// A typed top distance shows in the score at once; the system spacing, the top offset and the
// other staff's bar-by-bar distances keep their exact values; Cancel gives the file back.
TEST_F(Spacing, ChangesShowAtOnceTouchOnlyWhatWasTypedAndCancelTakesThemBackScreenshot) {
    const lytest::FileBytes before = s.Bytes();
    const std::size_t steps = s.Steps();
    std::string offset, spacing, shownRow;
    bool editShown = false, otherHidden = false, numberStartsNothing = false;
    std::int32_t typedTop = 0, spun = 0, keptSpacing = 0, keptOffset = 0, keptOther[2] = {0, 0};
    ly::DialogAnswer answer(CENFSpacingDlg::kTemplate);
    answer.Run([&](HWND h) {
        offset = Text(h, CENFSpacingDlg::kTopOffsetEdit);
        spacing = Text(h, CENFSpacingDlg::kSystemSpacingEdit);
    });
    ClickCell(answer, CENFSpacingDlg::kList, kTabStops, 0, 0).Run([&](HWND h) {
        numberStartsNothing = !Shown(h, CENFSpacingDlg::kTopEdit) && !Shown(h, CENFSpacingDlg::kLineEdit);
    });
    ClickCell(answer, CENFSpacingDlg::kList, kTabStops, kTopColumn, 0)
        .Run([&](HWND h) {
            editShown = Shown(h, CENFSpacingDlg::kTopEdit) && Shown(h, CENFSpacingDlg::kTopSpin);
            otherHidden = !Shown(h, CENFSpacingDlg::kBottomEdit);
        })
        .SetText(CENFSpacingDlg::kTopEdit, "8.0")
        .Run([&](HWND) {
            typedTop = Top(0, 0);
            keptSpacing = s.Bar(1)->GetParamValue(ly::kBarTopGap);
            keptOffset = s.Bar(0)->GetParamValue(ly::kBarHeaderGap);
            keptOther[0] = Top(0, 1);
            keptOther[1] = Top(1, 1);
        })
        .Spin(CENFSpacingDlg::kTopSpin, 1)
        .Run([&](HWND) { spun = Top(1, 0); });
    Picture(answer, "spacing_dialog").Press(IDCANCEL);
    EXPECT_EQ(Run(answer), IDCANCEL);
    EXPECT_EQ(offset, "1");
    EXPECT_EQ(spacing, "7.6");
    EXPECT_TRUE(numberStartsNothing);
    EXPECT_TRUE(editShown);
    EXPECT_TRUE(otherHidden);
    EXPECT_EQ(typedTop, 2880);
    EXPECT_EQ(spun, 2916);
    EXPECT_EQ(keptSpacing, 2743);
    EXPECT_EQ(keptOffset, 500);
    EXPECT_EQ(keptOther[0], 2300);
    EXPECT_EQ(keptOther[1], 2400);
    EXPECT_EQ(s.Steps(), steps);
    EXPECT_EQ(lytest::Differences(before, s.Bytes()), "");
}

// OK keeps the changes of the system as one undo step "Change spacing" that undo takes back to
// the file's bytes; a typed system spacing goes to the line's bars only.
TEST_F(Spacing, OkKeepsOneUndoStep) {
    lytest::UndoBytes bytes(s.score);
    const std::size_t steps = s.Steps();
    ly::DialogAnswer answer(CENFSpacingDlg::kTemplate);
    answer.SetText(CENFSpacingDlg::kSystemSpacingEdit, "12.5");
    ClickCell(answer, CENFSpacingDlg::kList, kTabStops, kLineColumn, 1)
        .SetText(CENFSpacingDlg::kLineEdit, "1.50");
    answer.Press(IDOK).Press(IDOK);
    EXPECT_EQ(Run(answer), IDOK);
    EXPECT_EQ(s.Bar(0)->GetParamValue(ly::kBarTopGap), 4500);
    EXPECT_EQ(s.Bar(1)->GetParamValue(ly::kBarTopGap), 4500);
    EXPECT_EQ(s.Bar(2)->GetParamValue(ly::kBarTopGap), 2743);
    EXPECT_EQ(LineDistance(0, 1), 540);
    EXPECT_EQ(LineDistance(2, 1), LineDistance(2, 0));
    ASSERT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStepName(), CENFSpacingDlg::kChangeSpacingName);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// Copy to all systems gives every bar the system spacing and every measure of each staff its
// row's distances, as one undo step; to the next systems, only the lines from this one on.
TEST_F(Spacing, CopyGoesToTheFollowingOrToAllSystems) {
    for (const int target : {CENFSpacingDlg::kNextSystems, CENFSpacingDlg::kAllSystems}) {
        SCOPED_TRACE(target);
        stafflisttest::Score t{2, 6, 2};
        Prepare(t);
        lytest::UndoBytes bytes(t.score);
        const std::size_t steps = t.Steps();
        t.Go(0, 1);
        ly::DialogAnswer answer(CENFSpacingDlg::kTemplate);
        ClickCell(answer, CENFSpacingDlg::kList, kTabStops, kTopColumn, 1)
            .SetText(CENFSpacingDlg::kTopEdit, "9.0");
        answer.SetText(CENFSpacingDlg::kSystemSpacingEdit, "11.0")
            .Select(CENFSpacingDlg::kCopyTarget, target)
            .Press(CENFSpacingDlg::kCopy)
            .Press(IDCANCEL);
        EXPECT_EQ(Run(t, answer), IDCANCEL);
        ASSERT_EQ(t.Steps(), steps + 1);
        const bool all = target == CENFSpacingDlg::kAllSystems;
        for (int bar = 0; bar < 6; ++bar) {
            const bool reached = all || bar >= 2;
            EXPECT_EQ(t.Bar(bar)->GetParamValue(ly::kBarTopGap), reached ? 3960 : 2743) << bar;
            const std::int32_t before = bar == 0   ? 2300
                                        : bar == 1 ? 2400
                                                   : t.Bar(bar)->GetMeasure(0)->GetParamValue(0);
            EXPECT_EQ(t.Bar(bar)->GetMeasure(1)->GetParamValue(0), reached ? 3240 : before) << bar;
        }
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(t.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
}

// The system spacing's spin runs up to 100.0: one click above 25.0 gives 25.1, not 10.0. The top
// offset shows whole units and spins from -3200 to 3200.
TEST_F(Spacing, TheSpinsKeepTheirValuesInRange) {
    std::string after, offset;
    int low = 0, high = 0;
    ly::DialogAnswer answer(CENFSpacingDlg::kTemplate);
    answer.SetText(CENFSpacingDlg::kSystemSpacingEdit, "25.0")
        .Spin(CENFSpacingDlg::kSystemSpacingSpin, 1)
        .Run([&](HWND h) {
            after = Text(h, CENFSpacingDlg::kSystemSpacingEdit);
            ::SendDlgItemMessage(h, CENFSpacingDlg::kTopOffsetSpin, UDM_GETRANGE32,
                                 reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        })
        .Spin(CENFSpacingDlg::kTopOffsetSpin, -2)
        .Run([&](HWND h) { offset = Text(h, CENFSpacingDlg::kTopOffsetEdit); })
        .Press(IDCANCEL);
    EXPECT_EQ(Run(answer), IDCANCEL);
    EXPECT_EQ(after, "25.1");
    EXPECT_EQ(low, -3200);
    EXPECT_EQ(high, 3200);
    EXPECT_EQ(offset, "-1");
}

// Moving to the next system keeps what was changed as one step; the dialog then works on the
// next line.
TEST_F(Spacing, MovingOnKeepsTheChangesOfTheSystem) {
    const std::size_t steps = s.Steps();
    ly::DialogAnswer answer(CENFSpacingDlg::kTemplate);
    answer.SetText(CENFSpacingDlg::kSystemSpacingEdit, "9.0")
        .Press(CENFSpacingDlg::kNextSystem)
        .SetText(CENFSpacingDlg::kSystemSpacingEdit, "8.0")
        .Press(IDOK);
    EXPECT_EQ(Run(answer), IDOK);
    EXPECT_EQ(s.Steps(), steps + 2);
    EXPECT_EQ(s.Bar(0)->GetParamValue(ly::kBarTopGap), 3240);
    EXPECT_EQ(s.Bar(2)->GetParamValue(ly::kBarTopGap), 2880);
    EXPECT_EQ(s.Bar(4)->GetParamValue(ly::kBarTopGap), 2743);
}

}  // namespace spacing_dialog_test
