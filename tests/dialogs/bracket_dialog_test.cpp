// The Bracketing Options dialog on the staves of a part, answered by a script as the user's
// selections and clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/bracket_dialog.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "score/layout_seams.h"
#include "score/staff_groups.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace bracket_dialog_test {

using dlgprobe::Checked;
using dlgprobe::Enabled;
using Flags = std::vector<std::uint32_t>;

// The flag values expected of a braced staff. Each includes the member bit, the first staff of a
// group adds the start bit and the last adds the end bit, so an inner staff has the member bit
// alone.
constexpr std::uint32_t kBraceFirst = ly::kGroupBraceMember | ly::kGroupBraceStart;
constexpr std::uint32_t kBraceLast = ly::kGroupBraceMember | ly::kGroupBraceEnd;
// A brace around a single staff opens and closes on it, so start and end stand together.
constexpr std::uint32_t kBraceOne = kBraceFirst | ly::kGroupBraceEnd;

// A part of named staves and its group list.
struct Bracketing : ::testing::Test {
    explicit Bracketing(int staves = 5) : grid(staves, 1) {
        const char* names[] = {"Flute", "Oboe", "Clarinet", "Bassoon", "Horn", "Violin I", "Violin II"};
        // Names repeat after seven staves, so a larger part can be built from the same table; with
        // 120 staves, row 7 is "Flute" again.
        for (int i = 0; i < staves; ++i) grid.Staff(i)->StoreName(names[i % 7]);
        groups.Build(*grid.part);
        // Whatever flags Build gave the entries are wiped, so the values a test expects come from
        // the dialog's buttons alone.
        for (StaffBracketList::Entry& entry : groups.GetEntries()) entry.flags = 0;
    }
    // Reads the live list, so it can also be called from a Run step while the dialog is still
    // open.
    Flags FlagsNow() const {
        Flags flags;
        for (const StaffBracketList::Entry& entry : groups.GetEntries()) flags.push_back(entry.flags);
        return flags;
    }
    // Declared before groups, so the part exists before the list is built from it and goes after
    // the list does.
    gridtest::Grid grid;
    StaffBracketList groups;
    ly::ScriptedInteractions script;
};

TEST_F(Bracketing, RowsTwoAndFourWithAndWithoutCorrection) {
    {
        // Without correction the rows open and close a group; OK finds the third staff outside it.
        CBracketDlg dialog(groups);
        // Filled by a Run step during DoModal. It has to outlive that call because the lambda
        // captures it by reference.
        Flags set;
        // One answer for each press of OK: Retry keeps the dialog open after the first, Cancel
        // ends it after the second.
        script.QueueMessageBox(IDRETRY);
        script.QueueMessageBox(IDCANCEL);
        script.QueueDialog(ly::DialogAnswer(CBracketDlg::kTemplate)
                               .Check(CBracketDlg::kCorrectionBox, 0)
                               .SelectItems(CBracketDlg::kList, {1, 3})
                               .Press(CBracketDlg::kSetBrace)
                               .Run([&](HWND) { set = FlagsNow(); })
                               .Press(IDOK)
                               .Run([&](HWND h) {
                                   // Retry: the dialog stays, with the faulty staff selected alone.
                                   EXPECT_EQ(SendDlgItemMessage(h, CBracketDlg::kList, LB_GETSELCOUNT, 0, 0),
                                             1);
                                   // LB_GETSEL gives a positive value for a selected row, 0 for an
                                   // unselected one and LB_ERR (-1) on failure, so a test for
                                   // non-zero would let an error pass.
                                   EXPECT_GT(SendDlgItemMessage(h, CBracketDlg::kList, LB_GETSEL, 2, 0), 0);
                               })
                               .Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // Taken before OK was pressed: the button writes to the list at once. Row 2 was not
        // selected and stays 0 between the start on row 1 and the end on row 3, which is the fault
        // OK reports.
        EXPECT_EQ(set, (Flags{0, kBraceFirst, 0, kBraceLast, 0}));
        const auto messages = script.Records("MessageBox");
        ASSERT_EQ(messages.size(), 2u);
        // The message counts parts from one, so row 2 is part 3.
        EXPECT_EQ(messages[0].text, "Error at part 3 (\"Clarinet\")");
        // The low four bits of a message box type hold its button set; the mask drops icon and
        // default button bits.
        EXPECT_EQ(messages[0].type & 0xF, static_cast<UINT>(MB_RETRYCANCEL));
    }
    // The cancelled dialog had already changed the list, so the second run needs it emptied again.
    for (StaffBracketList::Entry& entry : groups.GetEntries()) entry.flags = 0;
    {
        // With correction each row becomes a group of its own, and OK takes the list.
        CBracketDlg dialog(groups);
        script.QueueDialog(ly::DialogAnswer(CBracketDlg::kTemplate)
                               .SelectItems(CBracketDlg::kList, {1, 3})
                               .Press(CBracketDlg::kSetBrace)
                               .Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Row 2 splits the selection into two runs of one row, and each run gets both a start and
        // an end.
        EXPECT_EQ(FlagsNow(), (Flags{0, kBraceOne, 0, kBraceOne, 0}));
    }
}

TEST_F(Bracketing, ButtonsFollowTheSelectionAndTheBarlineBox) {
    CBracketDlg dialog(groups);
    // Whether the buttons for brackets, for setting barlines and for clearing all barlines are
    // enabled.
    struct State {
        bool set, setBarlines, clearAll;
    };
    std::vector<State> seen;
    // The other bracket buttons must match Set Brace at every look, so one flag stands for all
    // five.
    const auto look = [&](HWND h) {
        for (int id : {CBracketDlg::kClearBrace, CBracketDlg::kSetGrand, CBracketDlg::kClearGrand,
                       CBracketDlg::kClearParts})
            EXPECT_EQ(Enabled(h, id), Enabled(h, CBracketDlg::kSetBrace)) << id;
        seen.push_back({Enabled(h, CBracketDlg::kSetBrace), Enabled(h, CBracketDlg::kSetBarlines),
                        Enabled(h, CBracketDlg::kClearBarlines)});
    };
    // Both start as the opposite of what is expected, so the checks fail if the Run step never
    // happens.
    bool correction = false, breakBarlines = true;
    script.QueueDialog(ly::DialogAnswer(CBracketDlg::kTemplate)
                           .Run([&](HWND h) {
                               correction = Checked(h, CBracketDlg::kCorrectionBox);
                               breakBarlines = Checked(h, CBracketDlg::kBreakBarlinesBox);
                           })
                           .Run(look)
                           .SelectItems(CBracketDlg::kList, {2})
                           .Run(look)
                           .Check(CBracketDlg::kBreakBarlinesBox)
                           .Run(look)
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(correction);
    EXPECT_FALSE(breakBarlines);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].set);
    EXPECT_FALSE(seen[0].setBarlines);
    // Clearing all barlines needs no selection; only the ticked box, in the third look, disables
    // it.
    EXPECT_TRUE(seen[0].clearAll);
    EXPECT_TRUE(seen[1].set);
    EXPECT_TRUE(seen[1].setBarlines);
    EXPECT_TRUE(seen[1].clearAll);
    EXPECT_TRUE(seen[2].set);
    EXPECT_FALSE(seen[2].setBarlines);
    EXPECT_FALSE(seen[2].clearAll);
}

// TEST_F builds its fixture without arguments, so each staff count other than five needs a type of
// its own.
struct FourStaves : Bracketing {
    FourStaves() : Bracketing(4) {}
};

// The three dialogs share one list, and each block starts from the flags the block before it left.
TEST_F(FourStaves, BarlinesFromBracketsAndClearAll) {
    {
        // Staves 2 and 3 braced, then "Brea&k Barline by Brackets": barline groups 1, 2-3, 4.
        CBracketDlg dialog(groups);
        script.QueueDialog(ly::DialogAnswer(CBracketDlg::kTemplate)
                               .SelectItems(CBracketDlg::kList, {1, 2})
                               .Press(CBracketDlg::kSetBrace)
                               .Check(CBracketDlg::kBreakBarlinesBox)
                               .Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // The low bits describe the barline group: 1 for a member, 2 for its start, 4 for its end.
        // A staff alone has 1+2+4 = 7, the first of several 1+2 = 3, the last 1+4 = 5.
        EXPECT_EQ(FlagsNow(), (Flags{7, kBraceFirst | 3, kBraceLast | 5, 7}));
    }
    {
        // "| Clear All |" then OK: no barline groups are left.
        CBracketDlg dialog(groups);
        script.QueueDialog(
            ly::DialogAnswer(CBracketDlg::kTemplate).Press(CBracketDlg::kClearBarlines).Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(FlagsNow(), (Flags{0, kBraceFirst, kBraceLast, 0}));
    }
    {
        // "| Set Sel |" on one staff completes the groups of the others around it.
        CBracketDlg dialog(groups);
        script.QueueDialog(ly::DialogAnswer(CBracketDlg::kTemplate)
                               .SelectItems(CBracketDlg::kList, {1})
                               .Press(CBracketDlg::kSetBarlines)
                               .Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Staff 2 becomes a barline group of its own (7), which leaves staff 1 alone (7) and
        // staves 3 and 4 as a pair (3 and 5). The brace over staves 2 and 3 stays, though the
        // barline now breaks inside it.
        EXPECT_EQ(FlagsNow(), (Flags{7, kBraceFirst | 7, kBraceLast | 3, 5}));
    }
}

struct ManyStaves : Bracketing {
    ManyStaves() : Bracketing(120) {}
};

// Every selected row counts, also past the hundredth.
TEST_F(ManyStaves, AGroupOverMoreThanAHundredRowsReachesTheLastOne) {
    CBracketDlg dialog(groups);
    std::vector<int> all(120);
    for (int i = 0; i < 120; ++i) all[static_cast<std::size_t>(i)] = i;
    script.QueueDialog(ly::DialogAnswer(CBracketDlg::kTemplate)
                           .SelectItems(CBracketDlg::kList, all)
                           .Press(CBracketDlg::kSetBrace)
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const Flags flags = FlagsNow();
    EXPECT_EQ(flags.front(), kBraceFirst);
    // Index 100 is the 101st row. A selection cut off at a hundred rows would leave it at 0 and
    // put the end on row 99.
    EXPECT_EQ(flags[100], ly::kGroupBraceMember);
    EXPECT_EQ(flags.back(), kBraceLast);
}

struct Orchestra : Bracketing {
    Orchestra() : Bracketing(7) {}
};

TEST_F(Orchestra, GroupsAsTheRowsShowThemScreenshot) {
    // Woodwinds braced, the horn alone, the violins a grand staff; barlines by the brackets.
    CBracketDlg dialog(groups);
    // Each SelectItems replaces the selection before it; otherwise Set Grand would also mark the
    // woodwinds. The last one, on the horn, is followed by no button that uses it and changes no
    // flags.
    script.QueueDialog(ly::DialogAnswer(CBracketDlg::kTemplate)
                           .SelectItems(CBracketDlg::kList, {0, 1, 2, 3})
                           .Press(CBracketDlg::kSetBrace)
                           .SelectItems(CBracketDlg::kList, {5, 6})
                           .Press(CBracketDlg::kSetGrand)
                           .Check(CBracketDlg::kBreakBarlinesBox)
                           .SelectItems(CBracketDlg::kList, {4})
                           .Run([&](HWND h) {
                               // The picture has to be taken in a Run step, because the window
                               // exists only while DoModal runs.
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "bracketing_dialog.png").string()));
                           })
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const std::uint32_t brace = ly::kGroupBraceMember;
    const std::uint32_t grandFirst = ly::kGroupGrandMember | ly::kGroupGrandStart;
    const std::uint32_t grandLast = ly::kGroupGrandMember | ly::kGroupGrandEnd;
    // Barlines follow the brackets: the four woodwinds get 3, 1, 1, 5, the unbracketed horn is a
    // group of one with 7, and the two violins get 3 and 5.
    EXPECT_EQ(FlagsNow(), (Flags{kBraceFirst | 3, brace | 1, brace | 1, kBraceLast | 5, 7, grandFirst | 3,
                                 grandLast | 5}));
}

}  // namespace bracket_dialog_test
