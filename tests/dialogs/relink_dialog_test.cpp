// "Re-link parts" on a part of three staves whose third staff no line shows, answered by scripts
// that tick the rows' check boxes: the counts are checked before anything moves, "System" moves
// the line's bars and "System +" every bar from it on, merging needs lines of as many bars, and
// leaving a system with a change pending asks, applies or goes on by preference 769.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/relink_dialog.h"
#include "tests/dialogs/staff_list_fixture.h"

namespace relink_dialog_test {

using dlgprobe::Checked;
using dlgprobe::Enabled;
using stafflisttest::Picture;

constexpr int kRow0 = CRelinkDlg::kFirstCheck;
constexpr int kRow1 = CRelinkDlg::kFirstCheck + 1;
constexpr int kRow2 = CRelinkDlg::kFirstCheck + 2;

struct Relink : ::testing::Test {
    ly::ScriptedInteractions script;
    stafflisttest::Score s{3, 6, 2};

    Relink() {
        s.Name(0, {"Flute", "Oboe", "Clarinet in B flat and A"});
        s.HideEverywhere(2);
    }
    int Run(ly::DialogAnswer answer) {
        script.QueueDialog(std::move(answer));
        CRelinkDlg dialog;
        dialog.m_pEditor = &s.editor;
        const int result = static_cast<int>(dialog.DoModal());
        EXPECT_EQ(script.PendingDialogs(), 0);
        return result;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const ly::Interaction& box : script.Records("MessageBox")) texts.push_back(box.text);
        return texts;
    }
    // The second staff's music moved to the third staff in bars FROM to TO, and nowhere else.
    void ExpectMoved(int from, int to) const {
        for (int bar = 0; bar < 6; ++bar) {
            const bool moved = bar >= from && bar <= to;
            EXPECT_EQ(s.ShowsStaff(bar, 1), !moved) << bar;
            EXPECT_EQ(s.ShowsStaff(bar, 2), moved) << bar;
        }
    }
};

// The rows the system shows start checked; checking one more or one less and applying is refused
// with the difference, nothing moves, and the dialog stays with the user's checks.
TEST_F(Relink, ApplyNeedsAsManyCheckedRowsAsShownStavesScreenshot) {
    const lytest::FileBytes before = s.Bytes();
    bool startChecked = false, keptCheck = false;
    ly::DialogAnswer answer(CRelinkDlg::kTemplate);
    answer.Run([&](HWND h) { startChecked = Checked(h, kRow0) && Checked(h, kRow1) && !Checked(h, kRow2); })
        .Check(kRow2, 1);
    Picture(answer, "relink_dialog")
        .Press(CRelinkDlg::kApply)
        .Run([&](HWND h) { keptCheck = Checked(h, kRow2); })
        .Check(kRow2, 0)
        .Check(kRow0, 0)
        .Press(IDOK)
        .Press(IDCANCEL);
    EXPECT_EQ(Run(answer), IDCANCEL);
    EXPECT_TRUE(startChecked);
    EXPECT_TRUE(keptCheck);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "You cannot change number of parts in system.\nPlease uncheck 1 part(s).",
                              "You cannot change number of parts in system.\nPlease check 1 part(s)."}));
    EXPECT_EQ(lytest::Differences(before, s.Bytes()), "");
}

// "System" moves the line's two bars, "System +" every bar to the end of the part; each is one
// undo step "Relink parts".
TEST_F(Relink, SystemMovesTheLineAndSystemPlusEveryFollowingBar) {
    for (const int applyTo : {0, 1}) {
        SCOPED_TRACE(applyTo);
        stafflisttest::Score t{3, 6, 2};
        t.HideEverywhere(2);
        t.Go(0, 1);
        const std::size_t steps = t.Steps();
        ly::DialogAnswer answer(CRelinkDlg::kTemplate);
        answer.Select(CRelinkDlg::kApplyTo, applyTo).Check(kRow1, 0).Check(kRow2, 1).Press(IDOK);
        script.QueueDialog(std::move(answer));
        CRelinkDlg dialog;
        dialog.m_pEditor = &t.editor;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        for (int bar = 0; bar < 6; ++bar) {
            const bool moved = bar >= 2 && (applyTo == 1 || bar < 4);
            EXPECT_EQ(t.ShowsStaff(bar, 1), !moved) << bar;
            EXPECT_EQ(t.ShowsStaff(bar, 2), moved) << bar;
        }
        ASSERT_EQ(t.Steps(), steps + 1);
        EXPECT_EQ(t.LastStepName(), CRelinkDlg::kRelinkName);
    }
    EXPECT_TRUE(Messages().empty());
}

// Lines of two bars merge; a line of two bars does not merge with a line of one: message 61471,
// and the score and the editor's line stay as they were.
TEST_F(Relink, MergingLinesOfDifferentBarCountsIsRefused) {
    stafflisttest::Score t{1, 5, 2};
    t.Go(0, 1);
    const lytest::FileBytes before = t.Bytes();
    ly::DialogAnswer answer(CRelinkDlg::kTemplate);
    answer.Check(CRelinkDlg::kMergeWith, 1).Press(CEMFPrevNextDialog::kNextSystem).Press(IDCANCEL);
    script.QueueDialog(std::move(answer));
    CRelinkDlg dialog;
    dialog.m_pEditor = &t.editor;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Numbers of barlines in systems aren't equal or there are no "
                                        "barlines. \nPlease check barlines before merging."}));
    EXPECT_EQ(lytest::Differences(before, t.Bytes()), "");
    EXPECT_EQ(t.editor.GetLineIndex(), 1);

    // The first two lines merge into one undo step "Merge systems".
    const std::size_t steps = t.Steps();
    ly::DialogAnswer merge(CRelinkDlg::kTemplate);
    merge.Check(CRelinkDlg::kMergeWith, 1).Press(CEMFPrevNextDialog::kPrevSystem).Press(IDCANCEL);
    script.QueueDialog(std::move(merge));
    CRelinkDlg again;
    again.m_pEditor = &t.editor;
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    ASSERT_EQ(t.Steps(), steps + 1);
    EXPECT_EQ(t.LastStepName(), CRelinkDlg::kMergeName);
    EXPECT_EQ(script.Records("MessageBox").size(), 1u);
}

// Leaving the system with a change pending, by preference 769: 0 asks (Cancel stays with the
// change, Discard goes on without it, Apply applies it and, ticked, makes 1 the preference), 1
// applies without asking, 2 goes on without applying.
TEST_F(Relink, LeavingASystemSettlesThePendingChangeByThePreference) {
    const struct {
        int preference;
        int button;  // in the question; 0 none asked
        bool tick;
        bool applied;
        bool moved;
        int stored;
    } cases[] = {
        {0, ly::kCheckedBoxThirdButton, false, false, false, 0},
        {0, IDCANCEL, false, false, true, 0},
        {0, IDCANCEL, true, false, true, 2},
        {0, IDOK, true, true, true, 1},
        {1, 0, false, true, true, 1},
        {2, 0, false, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preference << " " << c.button << " " << c.tick);
        stafflisttest::Preferences preferences(c.preference);
        ly::ScriptedInteractions local;
        stafflisttest::Score t{3, 6, 2};
        t.HideEverywhere(2);
        bool stillChecked = false, nextEnabled = false;
        ly::DialogAnswer answer(CRelinkDlg::kTemplate);
        answer.Check(kRow1, 0).Check(kRow2, 1).Press(CEMFPrevNextDialog::kNextSystem).Run([&](HWND h) {
            stillChecked = Checked(h, kRow2) && !Checked(h, kRow1);
            nextEnabled = Enabled(h, CEMFPrevNextDialog::kNextSystem);
        });
        answer.Press(IDCANCEL);
        local.QueueDialog(std::move(answer));
        if (c.button) {
            ly::DialogAnswer question(ly::kCheckedBoxTemplate);
            if (c.tick) question.Check(ly::kCheckedBoxCheck, 1);
            local.QueueDialog(std::move(question.Press(c.button)));
        }
        CRelinkDlg dialog;
        dialog.m_pEditor = &t.editor;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(local.PendingDialogs(), 0);
        EXPECT_EQ(local.Records("CheckedMessageBox").size(), c.button ? 1u : 0u);
        EXPECT_EQ(t.ShowsStaff(0, 2), c.applied);
        EXPECT_EQ(t.editor.GetLineIndex(), c.moved ? 1 : 0);
        // Staying keeps the user's checks; on the next line the rows are its own.
        EXPECT_EQ(stillChecked, !c.moved);
        EXPECT_TRUE(nextEnabled);
        EXPECT_EQ(preferences.owner.GetPreferenceInt(769), c.stored ? c.stored : c.preference);
    }
}

// With preference 769 at 1 a refused apply (message 79) keeps the editor on the system and the
// change pending.
TEST_F(Relink, ARefusedApplyKeepsTheDialogWhereItWas) {
    stafflisttest::Preferences preferences(1);
    bool kept = false;
    ly::DialogAnswer answer(CRelinkDlg::kTemplate);
    answer.Check(kRow2, 1).Press(CEMFPrevNextDialog::kNextSystem).Run([&](HWND h) {
        kept = Checked(h, kRow0) && Checked(h, kRow1) && Checked(h, kRow2);
    });
    answer.Press(IDCANCEL);
    EXPECT_EQ(Run(answer), IDCANCEL);
    EXPECT_TRUE(kept);
    EXPECT_EQ(s.editor.GetLineIndex(), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Please uncheck 1 part(s)."), std::string::npos);
}

// A merge that stops at a bar which cannot take the other line's staff leaves nothing behind:
// the bars merged before it are taken back and no undo step is made.
TEST_F(Relink, AMergeThatStopsHalfWayIsTakenBack) {
    stafflisttest::Score t{3, 4, 2};
    // Only the first staff shows in bars 0, 2 and 3; bar 1 shows all three.
    for (int bar : {0, 2, 3})
        for (int staff : {1, 2}) t.Bar(bar)->GetMeasure(staff)->SetShown(false);
    t.Relayout();
    t.Go(0, 1);
    const lytest::FileBytes before = t.Bytes();
    const std::size_t steps = t.Steps();
    ly::DialogAnswer answer(CRelinkDlg::kTemplate);
    answer.Check(CRelinkDlg::kMergeWith, 1).Press(CEMFPrevNextDialog::kPrevSystem).Press(IDCANCEL);
    script.QueueDialog(std::move(answer));
    CRelinkDlg dialog;
    dialog.m_pEditor = &t.editor;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(t.Steps(), steps);
    EXPECT_EQ(lytest::Differences(before, t.Bytes()), "");
    EXPECT_EQ(t.part->GetGrid()->GetSystemCount(), 4);
}

}  // namespace relink_dialog_test
