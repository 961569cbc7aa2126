// The palette set: the tool-state table, choosing tools with their rules, the edit modes and
// their toggles, the tool cursor, the option dialogs and where the palettes stand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editing/palette_set.h"
#include "editing/tool_box.h"
#include "operations/properties.h"
#include "platform/app_utils.h"
#include "platform/controlbar.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/profile_ids.h"
#include "platform/winapp.h"
#include "tests/support/test_support.h"

namespace {

// Tests the palette set first without windows and then inside a real main window. The PaletteTools
// tests choose tools with SelectTool and modes with ToggleMode, then read the state byte of each
// tool, the mode flags and the cursor id. The PalettePositions tests follow a palette's place from
// screen coordinates to a packed word, into the profile and back. The PaletteWindows tests create
// the seven palettes in a frame and check that the same calls reach the buttons, fly-outs and
// floating windows. Dialogs and menus are answered by a script, and the profile lives in memory.
// The custom tool values are static members shared by all palette sets, so PaletteTools puts them
// back after each test.
constexpr int kNote2 = 16400;
constexpr int kNote4 = 16403;
constexpr int kNote8 = 16404;
constexpr int kNote16 = 16405;
constexpr int kNote64 = 16407;
constexpr int kRightBeam = 16410;
constexpr int kMiddleBeam = 16411;
constexpr int kLeftBeam = 16412;
constexpr int kGrace = 16413;
constexpr int kParenthesis = 16421;
constexpr int kDot = 16432;

// The state byte also carries the palette index, so single bits are tested instead of the whole
// value.
bool Checked(const CPaletteSet& set, int id) { return (set.GetToolState(id) & TOOL_CHECKED) != 0; }
bool Enabled(const CPaletteSet& set, int id) { return (set.GetToolState(id) & TOOL_ENABLED) != 0; }

// Keeps the process-wide custom tool values of one test from the next.
struct CustomValues {
    // The initialisers take the snapshot when the fixture is built and the destructor writes it
    // back, so the values return even when a failed ASSERT leaves the test early.
    std::uint16_t rest = CPaletteSet::s_restCount;
    std::uint16_t numerator = CPaletteSet::s_timeNumerator;
    std::uint16_t denominator = CPaletteSet::s_timeDenominator;
    std::uint16_t divisions = CPaletteSet::s_groupDivisions;
    std::uint16_t value = CPaletteSet::s_groupValue;
    ~CustomValues() {
        CPaletteSet::s_restCount = rest;
        CPaletteSet::s_timeNumerator = numerator;
        CPaletteSet::s_timeDenominator = denominator;
        CPaletteSet::s_groupDivisions = divisions;
        CPaletteSet::s_groupValue = value;
    }
};

struct PaletteTools : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the profile and the script are in
    // place before the palette set exists and outlast it.
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CustomValues custom;
    CPaletteSet set;
    // The forced key state does not belong to the palette set, so it has to be released here or
    // Shift would stay down for the next test.
    void TearDown() override { ly::SetKeyStateForTest(VK_SHIFT, false); }
};

TEST_F(PaletteTools, StartWithTheirPaletteIndexesAndInsertMode) {
    struct Case {
        int id;
        std::uint8_t state;
    };
    // The low bits hold the index of the palette the tool belongs to: 0xC3 for 16434 to 16446
    // means palette 3. Most cases are the two ends of a run of ids, so a range that slips by one
    // shows up. The beam and grace tools start at 0x00, disabled, because no note is chosen yet.
    const Case cases[] = {
        {16400, 0xC0},  {kNote4, 0xC0},       {16409, 0xC0}, {kRightBeam, 0x00}, {kLeftBeam, 0x00},
        {kGrace, 0x00}, {kParenthesis, 0x40}, {16433, 0xC0}, {16434, 0xC3},      {16446, 0xC3},
        {16447, 0xC2},  {16455, 0xC2},        {16456, 0xC1}, {16473, 0xC1},      {16474, 0xC2},
        {16497, 0xC2},  {16498, 0xC0},        {16503, 0xC0}, {16504, 0xC4},      {16517, 0xC4},
        {16518, 0xC5},  {16528, 0xC5},        {16529, 0xC6}, {16545, 0xC6},      {16546, 0xC2},
        {16547, 0xC2},  {16548, 0xC3},        {16549, 0xC6}, {16551, 0xC6},      {16552, 0xC5},
        {16553, 0xC2},  {16554, 0xC4},        {16555, 0xC4}, {16556, 0xC3},      {16557, 0xC3},
        {16558, 0xC4},  {16559, 0xC1},        {16560, 0xC1}, {16561, 0xC0},      {16562, 0xC5},
        {16563, 0xC3},  {16567, 0xC3},
    };
    for (const Case& c : cases) EXPECT_EQ(set.GetToolState(c.id), c.state) << c.id;
    EXPECT_EQ(set.GetModeFlags(), 0x10u);
    EXPECT_EQ(set.GetCurrentTool(), 0);
    // No tool is chosen at the start, yet the last note or rest already has a value to fall back
    // on.
    EXPECT_EQ(set.m_nLastNoteOrRest, kNote4);
}

TEST_F(PaletteTools, IdsOutsideTheTableAreNoTools) {
    // The table runs from 16400 to 16567, so these are its nearest neighbours on both sides. A
    // refused id leaves the current tool as it was, and asking for its state gives 0.
    EXPECT_FALSE(set.SelectTool(16399));
    EXPECT_FALSE(set.SelectTool(16568));
    EXPECT_EQ(set.GetCurrentTool(), 0);
    EXPECT_EQ(set.GetToolState(16568), 0);
}

TEST_F(PaletteTools, ADotJoinsTheCheckedNoteAndANewNoteDropsIt) {
    ASSERT_TRUE(set.SelectTool(kNote4));
    ASSERT_TRUE(set.SelectTool(kDot));
    EXPECT_TRUE(Checked(set, kNote4));
    EXPECT_TRUE(Checked(set, kDot));
    // The dot is checked beside the note and does not replace it as the current tool.
    EXPECT_EQ(set.GetCurrentTool(), kNote4);
    // FindCheckedTool searches a range of ids and returns the one that is checked.
    EXPECT_EQ(set.FindCheckedTool(16432, 16433), kDot);

    set.SelectTool(kNote8);
    EXPECT_TRUE(Checked(set, kNote8));
    EXPECT_FALSE(Checked(set, kNote4));
    EXPECT_FALSE(Checked(set, kDot));
    EXPECT_EQ(set.m_nLastNoteOrRest, kNote8);
}

TEST_F(PaletteTools, TheBreveAndItsRestTakeADotLikeTheOtherValues) {
    for (int tool : {kNote2, 16422}) {
        // Clears the note and dot of the previous round, so that each value starts without a
        // checked dot.
        set.ResetToolChecks(true);
        set.SelectTool(tool);
        set.SelectTool(kDot);
        EXPECT_TRUE(Checked(set, tool)) << tool;
        EXPECT_TRUE(Checked(set, kDot)) << tool;
        // Choosing the same value again with its dot keeps the dot.
        set.SelectTool(tool);
        EXPECT_TRUE(Checked(set, kDot)) << tool;
    }
}

TEST_F(PaletteTools, BeamsAndGraceNoteFollowTheNoteValue) {
    set.SelectTool(kNote4);
    // A quarter note has no beams, so all four tools go disabled. Each choice of a note value
    // recomputes them, in both directions.
    for (int id : {kRightBeam, kMiddleBeam, kLeftBeam, kGrace}) EXPECT_FALSE(Enabled(set, id)) << id;
    set.SelectTool(kNote16);
    for (int id : {kRightBeam, kMiddleBeam, kLeftBeam, kGrace}) EXPECT_TRUE(Enabled(set, id)) << id;
    // 1/64 is beamed but takes no grace note, unless a beam tool is chosen.
    set.SelectTool(kNote64);
    EXPECT_TRUE(Enabled(set, kRightBeam));
    EXPECT_FALSE(Enabled(set, kGrace));
    // A checked beam tool makes the grace note available again for 1/64. The beam tool only
    // qualifies the note, so the current tool stays kNote64.
    set.SelectTool(kMiddleBeam);
    EXPECT_TRUE(Checked(set, kMiddleBeam));
    EXPECT_TRUE(Enabled(set, kGrace));
    EXPECT_EQ(set.GetCurrentTool(), kNote64);
}

TEST_F(PaletteTools, OneBeamToolAtATimeAndGraceNoteLeavesItAlone) {
    set.SelectTool(kNote8);
    set.SelectTool(kRightBeam);
    // The beam tools exclude each other: the middle one takes the check from the right one. Grace
    // note and parenthesis are independent of them, so in the end four tools are checked at once.
    set.SelectTool(kMiddleBeam);
    EXPECT_FALSE(Checked(set, kRightBeam));
    EXPECT_TRUE(Checked(set, kMiddleBeam));
    set.SelectTool(kGrace);
    set.SelectTool(kParenthesis);
    EXPECT_TRUE(Checked(set, kGrace));
    EXPECT_TRUE(Checked(set, kParenthesis));
    EXPECT_TRUE(Checked(set, kMiddleBeam));
    EXPECT_TRUE(Checked(set, kNote8));
}

TEST_F(PaletteTools, ZoomToggledTwiceGoesBackToTheModeBefore) {
    set.SetExclusiveMode(MODE_DELETE_BY_GROUP);
    // SetModeFlags clears the bits of its first argument and then sets those of the second. With 0
    // first, it adds automatic beaming and leaves the delete mode alone.
    set.SetModeFlags(0, MODE_AUTO_BEAMING);
    // Toggling a mode on remembers the exclusive mode it replaces. Automatic beaming is not one of
    // the exclusive modes, so it survives both toggles.
    set.ToggleMode(MODE_ZOOM);
    EXPECT_EQ(set.GetModeFlags(), static_cast<std::uint32_t>(MODE_ZOOM | MODE_AUTO_BEAMING));
    set.ToggleMode(MODE_ZOOM);
    EXPECT_EQ(set.GetModeFlags(), static_cast<std::uint32_t>(MODE_DELETE_BY_GROUP | MODE_AUTO_BEAMING));
}

TEST_F(PaletteTools, ToggledModesNestedEndInInsert) {
    set.ToggleMode(MODE_SELECT);
    set.ToggleMode(MODE_ZOOM);
    set.ToggleMode(MODE_ZOOM);
    EXPECT_EQ(set.GetModeFlags(), static_cast<std::uint32_t>(MODE_SELECT));
    // Leaving Zoom went back to Select. Leaving Select must now end in Insert and not go back to
    // Zoom, or the two modes would keep calling each other up.
    set.ToggleMode(MODE_SELECT);
    EXPECT_EQ(set.GetModeFlags(), static_cast<std::uint32_t>(MODE_INSERT));
}

TEST_F(PaletteTools, ShiftNudgesForAWhileAndGivesTheToolsBack) {
    set.SelectTool(kNote8);
    set.SelectTool(kDot);
    set.SelectTool(kLeftBeam);
    set.SelectTool(kGrace);
    set.SelectTool(kParenthesis);
    set.ToggleMode(MODE_ZOOM);

    // Shift has to be down before the nudge starts, because IsTemporaryModeHeld goes by the state
    // of the key.
    ly::SetKeyStateForTest(VK_SHIFT, true);
    set.StartTemporaryNudge();
    // The temporary nudge sets two bits together, and both lie in the exclusive mask. Zoom is gone
    // from it for the time being.
    EXPECT_EQ(set.GetModeFlags() & MODE_EXCLUSIVE,
              static_cast<std::uint32_t>(MODE_TEMPORARY_NUDGE | MODE_NUDGE));
    for (int id : {kNote8, kDot, kLeftBeam, kGrace, kParenthesis}) EXPECT_FALSE(Checked(set, id)) << id;
    EXPECT_TRUE(set.IsTemporaryModeHeld());

    ly::SetKeyStateForTest(VK_SHIFT, false);
    // This call does more than answer: once it finds Shift released, it ends the nudge and
    // restores the earlier mode and tool checks. Nothing else runs between the release and the
    // checks below.
    EXPECT_FALSE(set.IsTemporaryModeHeld());
    for (int id : {kNote8, kDot, kLeftBeam, kGrace, kParenthesis}) EXPECT_TRUE(Checked(set, id)) << id;
    EXPECT_TRUE(Enabled(set, kGrace));
    // The arrow fallback bit tells how the cursor was found and is no part of the restored mode,
    // so it is masked out. No cursor set is loaded in this test.
    EXPECT_EQ(set.GetModeFlags() & ~static_cast<std::uint32_t>(MODE_ARROW_FALLBACK),
              static_cast<std::uint32_t>(MODE_ZOOM));
    // Zoom, switched off after the nudge stored it, does not stay on.
    set.ToggleMode(MODE_ZOOM);
    EXPECT_EQ(set.GetModeFlags() & MODE_EXCLUSIVE, static_cast<std::uint32_t>(MODE_INSERT));
}

TEST_F(PaletteTools, CursorIdsFollowModeToolAndRehearsalStyle) {
    struct Case {
        std::uint32_t mode;
        int tool;
        int beam;  // checked beam tool, 0 for none
        bool letters;
        // A controller overrides the tool cursor: 0 while it is up, 221 while it is pressed. The
        // pressed hand likewise changes 342 to 343.
        bool controller, controllerPressed, handPressed;
        UINT cursor;
    };
    // The id starts as the tool's own and gains an offset for each condition. A stem-down cursor
    // adds 2048, the right, middle and left beam tools add 768, 832 and 896, and deleting adds
    // 512. So 16405 with stem down and the left beam gives 16405 + 2048 + 896 = 19349. An offset
    // is left out where it does not fit: no beam on a quarter note, no stem on 16401. Rehearsal
    // letters add 3475, or 2953 when deleting, for 16536 to 16545 but not for 16546.
    const Case cases[] = {
        {MODE_INSERT, kNote4, 0, false, false, false, false, 16403},
        {MODE_INSERT | MODE_STEM_DOWN_CURSOR, kNote4, 0, false, false, false, false, 16403 + 2048},
        {MODE_INSERT | MODE_STEM_DOWN_CURSOR, 16401, 0, false, false, false, false, 16401},
        {MODE_STEM_DOWN_CURSOR, kNote4, 0, false, false, false, false, 16403},
        {MODE_INSERT, kNote8, kRightBeam, false, false, false, false, 16404 + 768},
        {MODE_INSERT, kNote8, kMiddleBeam, false, false, false, false, 16404 + 832},
        {MODE_INSERT | MODE_STEM_DOWN_CURSOR, kNote16, kLeftBeam, false, false, false, false,
         16405 + 2048 + 896},
        {MODE_INSERT, kNote4, kLeftBeam, false, false, false, false, 16403},
        {MODE_DELETE_BY_GROUP, kNote4, 0, false, false, false, false, 16403 + 512},
        {MODE_DELETE_BY_GROUP, 0, 0, false, false, false, false, 20602},
        {MODE_HIDDEN_SYMBOLS | MODE_INSERT, 0, 0, false, false, false, false, 20607},
        {MODE_ZOOM, kNote4, 0, false, false, false, false, 20603},
        {MODE_PASTE, kNote4, 0, false, false, false, false, 165},
        {MODE_PASTE_REPLACE, kNote4, 0, false, false, false, false, 165},
        {MODE_SELECT, kNote4, 0, false, false, false, false, 19353},
        {MODE_SELECT_OTHER, kNote4, 0, false, false, false, false, 19353},
        {MODE_PROPERTIES, kNote4, 0, false, false, false, false, 0},
        {MODE_VOICE, kNote4, 0, false, false, false, false, 0},
        {MODE_HAND, 0, 0, false, false, false, false, 342},
        {MODE_HAND, 0, 0, false, false, false, true, 343},
        {MODE_NUDGE, kNote4, 0, false, false, false, false, 212},
        {MODE_INSERT, kNote4, 0, false, true, false, false, 0},
        {MODE_INSERT, kNote4, 0, false, true, true, false, 221},
        {MODE_INSERT, 16536, 0, false, false, false, false, 16536},
        {MODE_INSERT, 16536, 0, true, false, false, false, 16536 + 3475},
        {MODE_INSERT, 16545, 0, true, false, false, false, 16545 + 3475},
        {MODE_DELETE_BY_GROUP, 16540, 0, true, false, false, false, 16540 + 512 + 2953},
        {MODE_DELETE_BY_GROUP, 16540, 0, false, false, false, false, 16540 + 512},
        {MODE_INSERT, 16546, 0, true, false, false, false, 16546},
    };
    for (const Case& c : cases) {
        // A fresh set for each case, so that no checked beam tool or rehearsal style carries over.
        CPaletteSet s;
        // Clearing all bits first makes the mode exactly the one in the table, without the insert
        // mode a new set starts in.
        s.SetModeFlags(0xFFFFFFFF, c.mode);
        // Writing the state directly goes round the rules of SelectTool. That allows the case of a
        // beam tool checked beside a quarter note, which has its beam tools disabled.
        if (c.beam) s.SetToolState(c.beam, TOOL_ENABLED | TOOL_CHECKED);
        s.SetRehearsalLetters(c.letters);
        EXPECT_EQ(s.ComputeCursorId(c.tool, c.controller, c.controllerPressed, c.handPressed), c.cursor)
            << "mode " << std::hex << c.mode << std::dec << " tool " << c.tool;
    }
}

TEST_F(PaletteTools, ToolCursorsComeFromTheCursorSetElseTheArrow) {
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    // Without a cursor library the arrow stands in and the fallback bit says so. The computed id
    // is still kept, so a caller can tell which cursor was wanted.
    set.SetToolCursor(kNote4, false, false, false);
    EXPECT_EQ(set.GetCursor(), arrow);
    EXPECT_TRUE(set.GetModeFlags() & MODE_ARROW_FALLBACK);
    EXPECT_EQ(set.GetCursorId(), 16403u);

    // With the cursor set the tool's own cursor shows; the arrow mode itself is no fallback.
    HMODULE cursors = ly::LoadCursorSet("ENFCur.DLL", "enfcur");
    ASSERT_NE(cursors, nullptr);
    set.SetCursorLibrary(cursors);
    set.SetToolCursor(kNote4, false, false, false);
    EXPECT_NE(set.GetCursor(), arrow);
    EXPECT_NE(set.GetCursor(), nullptr);
    EXPECT_FALSE(set.GetModeFlags() & MODE_ARROW_FALLBACK);
    set.SetExclusiveMode(MODE_PROPERTIES);
    set.SetToolCursor(kNote4, false, false, false);
    EXPECT_EQ(set.GetCursor(), arrow);
    EXPECT_FALSE(set.GetModeFlags() & MODE_ARROW_FALLBACK);
    // The test loaded the library itself and unloads it only after the last cursor lookup.
    if (cursors) ::FreeLibrary(cursors);
}

TEST_F(PaletteTools, OptionDialogsStoreOnOkAndKeepOnCancel) {
    // Answers are queued before the tool is chosen, because the dialog runs inside SelectTool. The
    // check on field 1152 shows that the dialog opens with the current value, here 2.
    script.QueueDialog(ly::DialogAnswer(146)
                           .Run([](HWND h) { EXPECT_EQ(CWnd::FromHandle(h)->GetDlgItemInt(1152), 2u); })
                           .SetText(1152, "12")
                           .Press(IDOK));
    set.SelectTool(16431);
    EXPECT_EQ(CPaletteSet::s_restCount, 12);

    // Choosing it again unchecks it: no dialog.
    set.SelectTool(16431);
    EXPECT_EQ(script.Records("Dialog").size(), 1u);

    // Both fields are changed and then cancelled, so 7 and 16 must be dropped and 4/4 kept.
    script.QueueDialog(ly::DialogAnswer(147).SetText(1152, "7").SetText(1153, "16").Press(IDCANCEL));
    set.SelectTool(16497);
    EXPECT_EQ(CPaletteSet::s_timeNumerator, 4);
    EXPECT_EQ(CPaletteSet::s_timeDenominator, 4);

    script.QueueDialog(ly::DialogAnswer(148).SetText(1152, "5").SetText(1153, "2").Press(IDOK));
    set.SelectTool(16503);
    EXPECT_EQ(CPaletteSet::s_groupDivisions, 5);
    EXPECT_EQ(CPaletteSet::s_groupValue, 2);
    const auto dialogs = script.Records("Dialog");
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].caption, "Multiple-measure Rest");
    EXPECT_EQ(dialogs[1].caption, "Time Signature");
    EXPECT_EQ(dialogs[2].caption, "Rhythmic Groups");

    // A tool picked while the state is being restored opens nothing.
    set.SetModeFlags(0, MODE_RESTORING);
    set.SelectTool(16431);
    EXPECT_TRUE(Checked(set, 16431));
    EXPECT_EQ(script.Records("Dialog").size(), 3u);
}

TEST_F(PaletteTools, ARhythmicGroupOutsideItsRangeIsRefused) {
    // One dialog is answered in two rounds: OK with 65 brings the message and leaves the dialog
    // open, then 9 is accepted. A dialog that closed on the refused value would never store 9.
    script.QueueDialog(ly::DialogAnswer(148).SetText(1152, "65").Press(IDOK).SetText(1152, "9").Press(IDOK));
    set.SelectTool(16503);
    EXPECT_EQ(CPaletteSet::s_groupDivisions, 9);
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please enter an integer between 1 and 64.");
}

TEST(PalettePositions, PackTwelveBitsACoordinate) {
    struct Case {
        int x, y;
        bool visible;
        std::uint32_t word;
    };
    // The x coordinate takes bits 0 to 11, y takes bits 12 to 23, and the top bit tells whether
    // the palette is shown. For (100, 200) shown that is 0x80000000 + 200 * 4096 + 100 =
    // 0x800C8064. A coordinate outside 0 to 4095 is clamped first, otherwise a large x would spill
    // into y: 5000 becomes 4095 and -30 becomes 0.
    const Case cases[] = {
        {0, 0, false, 0},
        {100, 200, true, 0x80000000u | (200u << 12) | 100u},
        {-30, -1, true, 0x80000000u},
        {5000, 10, false, (10u << 12) | 4095u},
        {4095, 4096, false, (4095u << 12) | 4095u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPaletteSet::PackPosition(c.x, c.y, c.visible), c.word) << c.x << "," << c.y;
}

TEST(PalettePositions, AreKeptInsideTheWorkArea) {
    const CRect area(0, 30, 1600, 1000);
    struct Case {
        CRect frame;
        CPoint at;
    };
    // The frames are 60 wide and 150 high. Sideways the whole width must fit, so left is at most
    // 1600 - 60 = 1540. Downwards half the height is enough, so top is at most 1000 - 150 / 2 =
    // 925.
    const Case cases[] = {
        {CRect(100, 100, 160, 250), CPoint(100, 100)},
        {CRect(0, 0, 60, 150), CPoint(0, 30)},             // above the work area
        {CRect(4095, 200, 4155, 350), CPoint(1540, 200)},  // right of it
        {CRect(500, 990, 560, 1140), CPoint(500, 925)},    // half the height may hang below
        {CRect(-20, 4095, 40, 4245), CPoint(0, 925)},
    };
    for (const Case& c : cases) EXPECT_EQ(CPaletteSet::ClampToWorkArea(c.frame, area), c.at) << c.frame.left;
}

TEST(PalettePositions, DefaultsAreRelativeToTheWorkAreaAndTheStoredOnesWin) {
    ly::ScopedMemoryProfile profile;
    CRect area;
    GetDesktopWorkArea(&area);
    CPaletteSet set;
    // With false the call reads the positions, with true it writes them. The profile is still
    // empty here, so the defaults are used.
    set.LoadPalettePositions(false);
    // Notes & Rests stands at (1120, 130) from the work area's corner, shown.
    EXPECT_EQ(set.m_positions[0], CPaletteSet::PackPosition(area.left + 1120, area.top + 130, true));
    EXPECT_EQ(set.m_positions[6], CPaletteSet::PackPosition(area.left + 1120, area.top + 620, true));

    // A different number for each palette shows up any mix-up in the order, and the last one also
    // carries the shown bit.
    set.m_positions = {1, 2, 3, 4, 5, 6, 0x80000007u};
    set.LoadPalettePositions(true);
    // Seven words of four bytes, the lowest byte first: the seventh word 0x80000007 starts at byte
    // 24 with 7 and ends at byte 27 with 0x80.
    std::uint8_t bytes[28] = {};
    ASSERT_TRUE(GetProfileBinaryById(63513, bytes, sizeof bytes));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[24], 7);
    EXPECT_EQ(bytes[27], 0x80);
    // A second set has no positions of its own yet, so equal values can only have come through the
    // profile.
    CPaletteSet other;
    other.LoadPalettePositions(false);
    EXPECT_EQ(other.m_positions, set.m_positions);
}

// The seven palettes in a main window.
struct PaletteWindows : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CWinApp app{"Lyrano Test"};
    // Not deleted by the fixture itself; the window is closed through the application in TearDown.
    CFrameWnd* frame = nullptr;
    CPaletteSet set;

    void SetUp() override {
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Palettes", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
        // CloseMainWindow is given only the application, so the frame has to be registered as its
        // main window.
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        // The palettes are created in the frame, so its window must exist by now.
        ASSERT_TRUE(set.CreatePalettes(frame));
    }
    void TearDown() override {
        // The palettes go first, while the frame that hosts them still exists.
        set.DestroyPalettes();
        lytest::CloseMainWindow(app);
    }
    CLYToolBoxBtn* Button(int palette, std::size_t index) {
        // Gives null when the control at this place is no CLYToolBoxBtn, so callers check the
        // result. An index past the end throws.
        return dynamic_cast<CLYToolBoxBtn*>(set.Palette(palette).m_controls.at(index).get());
    }
    CRect FrameRect(int palette) {
        CRect rect;
        CPaletteBar& bar = set.Palette(palette);
        // A floating palette sits in a dock bar, and the parent of that bar is the small frame
        // window the user sees. A palette without a dock bar gives an empty rectangle.
        if (bar.m_pDockBar) ::GetWindowRect(::GetParent(bar.m_pDockBar->m_hWnd), &rect);
        return rect;
    }
};

TEST_F(PaletteWindows, AreCreatedFloatingWithTheirButtonsAndCaptions) {
    struct Case {
        int index;
        const char* caption;
        std::size_t buttons;
        int width, height;  // of the last button
        int first;          // the first button's command
        UINT base;          // and its normal picture
    };
    const Case cases[] = {
        {0, "Notes & Rests", 10, 23, 23, 16403, 41012},
        {1, "Barlines & Repeats", 10, 23, 36, 16456, 41441},
        {2, "Clefs & Signatures", 4, 23, 23, 16447, 41229},
        {3, "Articulations", 16, 23, 23, 16436, 41097},
        {4, "Dynamics", 7, 47, 21, 16504, 41561},
        {5, "Tempo", 3, 69, 21, 16528, 41497},
        {6, "Text and Tools", 12, 23, 23, 16529, 41569},
    };
    for (const Case& c : cases) {
        CPaletteBar& bar = set.Palette(c.index);
        ASSERT_TRUE(::IsWindow(bar.m_hWnd)) << c.index;
        EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(kFirstPaletteId) + c.index);
        // The floating bit comes and goes with the state of the bar, so it is masked out before
        // the style is compared.
        EXPECT_EQ(bar.GetBarStyle() & ~CBRS_FLOATING, 0x2812u) << c.index;
        EXPECT_EQ(bar.m_dwDockStyle, 0u) << c.index;
        EXPECT_TRUE(bar.IsFloating()) << c.index;
        EXPECT_FALSE(bar.IsVisible()) << c.index;
        CString caption;
        bar.GetWindowText(caption);
        EXPECT_EQ(caption, c.caption);
        ASSERT_EQ(bar.m_controls.size(), c.buttons) << c.index;
        EXPECT_EQ(bar.m_controls.back()->m_nWidth, c.width) << c.index;
        EXPECT_EQ(bar.m_controls.back()->m_nHeight, c.height) << c.index;
        CLYToolBoxBtn* first = Button(c.index, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetId(), c.first);
        // The picture index does not follow the order of the ids: states 0 to 3 use the base, then
        // base + 3, + 2 and + 1. For the base 41012 that is 41012, 41015, 41014, 41013.
        const UINT expected[4] = {c.base, c.base + 3, c.base + 2, c.base + 1};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(first->GetBitmapId(i), expected[i]) << c.index;
    }
    // Clefs & Signatures: the clef and ottava buttons are tall, the signature buttons square.
    EXPECT_EQ(set.Palette(2).m_controls[1]->m_nHeight, 36);
    EXPECT_EQ(set.Palette(2).m_controls[2]->m_nHeight, 23);
    // Text and Tools holds the nudge command beside its tools.
    EXPECT_EQ(set.Palette(6).m_controls[3]->GetId(), 32957);

    // Made again after they went, the palettes hold their buttons once.
    set.DestroyPalettes();
    // Only the window is destroyed; the palette object stays and can be asked for its handle.
    EXPECT_FALSE(::IsWindow(set.Palette(0).m_hWnd));
    ASSERT_TRUE(set.CreatePalettes(frame));
    EXPECT_EQ(set.Palette(0).m_controls.size(), 10u);
}

TEST_F(PaletteWindows, ChoosingAnEighthFromTheNotesFlyOutPutsItOnItsButton) {
    CLYToolBoxBtn* notes = Button(0, 0);
    ASSERT_NE(notes, nullptr);
    CLYToolBox* flyOut = notes->GetFlyOut();
    ASSERT_NE(flyOut, nullptr);
    EXPECT_EQ(flyOut->GetDlgCtrlID(), 16378);
    ASSERT_EQ(flyOut->m_controls.size(), 9u);
    // The fly-out holds its tools in the order of their ids, so 16404 stands at index 4.
    EXPECT_EQ(flyOut->m_controls[4]->GetId(), kNote8);

    ASSERT_TRUE(set.SelectTool(kNote8));
    // The button on the palette takes over the command and the pictures of the tool chosen from
    // its fly-out, so the next plain click gives the same tool again.
    EXPECT_EQ(notes->GetId(), kNote8);
    const UINT eighth[4] = {41016, 41019, 41018, 41017};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(notes->GetBitmapId(i), eighth[i]) << i;
    EXPECT_TRUE(notes->GetCheck());
    // Palettes are created hidden, and nothing has shown this one. Choosing a tool brings up the
    // palette it belongs to.
    EXPECT_TRUE(set.IsPaletteVisible(0));
    // The beam buttons follow: enabled with the eighth.
    CLYToolBoxCtrl* beams = set.Palette(0).FindButton(kRightBeam);
    ASSERT_NE(beams, nullptr);
    EXPECT_TRUE(beams->IsWindowEnabled());
    set.SelectTool(kNote4);
    EXPECT_EQ(notes->GetId(), kNote4);
    EXPECT_FALSE(beams->IsWindowEnabled());
}

TEST_F(PaletteWindows, TheKeySignatureFlyOutHasTwoRowsOfEight) {
    CLYToolBoxBtn* keys = Button(2, 3);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->GetId(), 16490);
    CLYToolBox* flyOut = keys->GetFlyOut();
    ASSERT_NE(flyOut, nullptr);
    EXPECT_EQ(flyOut->GetDlgCtrlID(), 16380);
    ASSERT_EQ(flyOut->m_controls.size(), 16u);
    // Eight buttons of 23 pixels and a border of 2 on both sides give 188 in width; two rows give
    // 50 in height.
    EXPECT_EQ(flyOut->LayoutByColumns(), CSize(2 + 8 * 23 + 2, 2 + 2 * 23 + 2));
    for (std::size_t i = 0; i < 16; ++i) {
        CRect rect;
        flyOut->m_controls[i]->GetWindowRect(&rect);
        flyOut->ScreenToClient(&rect);
        // The index runs along the rows: button 9 is in column 1 of row 1, so its corner is at (2
        // + 23, 2 + 23) = (25, 25).
        EXPECT_EQ(rect.TopLeft(), CPoint(2 + 23 * static_cast<int>(i % 8), 2 + 23 * static_cast<int>(i / 8)))
            << i;
    }
    // The sharps on top, the empty cell then the flats below.
    EXPECT_EQ(flyOut->m_controls[0]->GetId(), 16482);
    EXPECT_EQ(flyOut->m_controls[7]->GetId(), 16489);
    // The empty cell keeps the second row in line with the first. Its id of -1 is no tool, and all
    // its four states show the same picture.
    EXPECT_EQ(flyOut->m_controls[8]->GetId(), -1);
    EXPECT_EQ(flyOut->m_controls[9]->GetId(), 16490);
    EXPECT_EQ(flyOut->m_controls[15]->GetId(), 16496);
    auto* cell = dynamic_cast<CLYToolBoxBtn*>(flyOut->m_controls[8].get());
    ASSERT_NE(cell, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cell->GetBitmapId(i), 41096u);
    EXPECT_EQ(dynamic_cast<CLYToolBoxBtn*>(flyOut->m_controls[9].get())->GetBitmapId(0), 41317u);
    EXPECT_EQ(dynamic_cast<CLYToolBoxBtn*>(flyOut->m_controls[1].get())->GetBitmapId(0), 41321u);
}

TEST_F(PaletteWindows, RehearsalButtonsTakeTheLettersStyle) {
    CLYToolBoxBtn* parent = Button(6, 4);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(parent->GetFlyOut(), nullptr);
    auto* third = dynamic_cast<CLYToolBoxBtn*>(parent->GetFlyOut()->m_controls.at(2).get());
    ASSERT_NE(third, nullptr);
    // Each rehearsal mark takes eight pictures, so the third one starts at 2 * 8 = 16. The letters
    // use the second four of the eight, which adds 4, and within them state 1 is again 3 further
    // on.
    EXPECT_EQ(third->GetBitmapId(0), 41577u + 16);
    set.SetRehearsalLetters(true);
    // The style changes the button on the palette as well as those in the fly-out, and it can be
    // switched back.
    EXPECT_EQ(parent->GetBitmapId(0), 41577u + 4);
    EXPECT_EQ(third->GetBitmapId(0), 41577u + 16 + 4);
    EXPECT_EQ(third->GetBitmapId(1), 41577u + 16 + 4 + 3);
    set.SetRehearsalLetters(false);
    EXPECT_EQ(third->GetBitmapId(0), 41577u + 16);
}

TEST_F(PaletteWindows, PlacesOutsideTheWorkAreaComeBackInside) {
    CRect area;
    GetDesktopWorkArea(&area);
    // One palette is put beyond the top left corner and one far to the right, the two directions
    // in which a coordinate leaves the range of the packed word.
    frame->FloatControlBar(&set.Palette(0), CPoint(area.left - 40, area.top - 30));
    frame->ShowControlBar(&set.Palette(0), TRUE, FALSE);
    frame->FloatControlBar(&set.Palette(4), CPoint(5000, area.top + 40));
    frame->ShowControlBar(&set.Palette(4), TRUE, FALSE);
    // With true the places are read from the windows into m_positions, with false the windows are
    // moved to them. Reading only packs: 5000 is stored as 4095, and the move into the work area
    // happens when the palettes are placed again.
    set.PlacePalettes(true);
    EXPECT_EQ(set.m_positions[0], CPaletteSet::PackPosition(0, 0, true));
    EXPECT_EQ(set.m_positions[4], CPaletteSet::PackPosition(4095, area.top + 40, true));
    // This palette was never shown, so its top bit must be clear and it has to stay hidden after
    // restoring.
    EXPECT_FALSE(set.m_positions[1] & 0x80000000u);
    set.LoadPalettePositions(true);

    CPaletteSet restored;
    ASSERT_TRUE(restored.CreatePalettes(frame));
    restored.LoadPalettePositions(false);
    restored.PlacePalettes(false);
    // FrameRect of the fixture looks at its own set, so the restored one needs its own version.
    auto frameRect = [&](int index) {
        CRect rect;
        ::GetWindowRect(::GetParent(restored.Palette(index).m_pDockBar->m_hWnd), &rect);
        return rect;
    };
    EXPECT_TRUE(restored.IsPaletteVisible(0));
    EXPECT_TRUE(restored.IsPaletteVisible(4));
    EXPECT_FALSE(restored.IsPaletteVisible(1));
    EXPECT_EQ(frameRect(0).TopLeft(), area.TopLeft());
    const CRect dynamics = frameRect(4);
    // The stored 4095 lies right of the work area, so the palette ends flush with the right edge.
    // Its height on the screen is kept.
    EXPECT_EQ(dynamics.TopLeft(), CPoint(area.right - dynamics.Width(), area.top + 40));
    // TearDown destroys only the palettes of the fixture's own set, so these must go before the
    // frame is closed.
    restored.DestroyPalettes();
}

TEST_F(PaletteWindows, ShowingAPaletteAgainHidesItAndNewOnesStepAside) {
    // A palette that is still hidden already has its floating frame, so it can be placed before it
    // is shown.
    ASSERT_NE(FrameRect(0), CRect());
    // The first argument is the palette's id, 16384 plus its index. The call works as a toggle.
    set.ShowPalette(16384, 0);
    EXPECT_TRUE(set.IsPaletteVisible(0));
    set.ShowPalette(16384, 0);
    EXPECT_FALSE(set.IsPaletteVisible(0));
    // Two palettes at the same corner: the second one steps 16 pixels down and right.
    frame->FloatControlBar(&set.Palette(1), CPoint(300, 200));
    frame->FloatControlBar(&set.Palette(2), CPoint(300, 200));
    // Both palettes float at the same corner while hidden. The place is checked on showing, so the
    // first keeps (300, 200) and the second moves to (316, 216).
    set.ShowPalette(16385, 0);
    set.ShowPalette(16386, 0);
    EXPECT_EQ(FrameRect(1).TopLeft(), CPoint(300, 200));
    EXPECT_EQ(FrameRect(2).TopLeft(), CPoint(316, 216));
}

TEST_F(PaletteWindows, ARightClickOnAPaletteOffersThePalettesMenu) {
    CLYToolBoxBtn* button = Button(3, 2);
    ASSERT_NE(button, nullptr);
    // The click goes to a button, not to the palette itself, so the menu must also come up from a
    // child window.
    button->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
    button->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
    auto popups = script.Records("PopupMenu");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].text.find("#16384"), std::string::npos) << popups[0].text;
    EXPECT_NE(popups[0].text.find("#32877"), std::string::npos) << popups[0].text;
    EXPECT_EQ(popups[0].text.find("#57601"), std::string::npos) << popups[0].text;
    // Not for other windows.
    set.OnPaletteContextMenu(frame, 10, 10);
    EXPECT_EQ(script.Records("PopupMenu").size(), 1u);
    // A button inside a palette counts as part of it, while the main window does not.
    EXPECT_TRUE(CPaletteSet::IsPaletteWindow(button));
    EXPECT_FALSE(CPaletteSet::IsPaletteWindow(frame));
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

TEST_F(PaletteWindows, WithReplacingOnThePaletteChosenFromTheMenuTakesTheClickedOnesPlace) {
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.AddBoolItem(64, false, true);
    // Offers these settings to the program for the length of the test, with the option for
    // replacing palettes switched on.
    ly::ScopedService<ly::ProgramSettingsService> scope(&settings);
    frame->FloatControlBar(&set.Palette(3), CPoint(400, 250));
    set.ShowPalette(16387, 0);
    ASSERT_TRUE(set.IsPaletteVisible(3));
    // Opening the menu over a palette notes its id in m_nOpenNextTo. The script picks nothing from
    // the menu, so the test makes the ShowPalette call that follows a choice.
    set.OnPaletteContextMenu(&set.Palette(3), 410, 260);
    EXPECT_EQ(set.m_nOpenNextTo, 16387u);
    set.ShowPalette(16385, 0);
    EXPECT_FALSE(set.IsPaletteVisible(3));
    EXPECT_TRUE(set.IsPaletteVisible(1));
    EXPECT_EQ(FrameRect(1).TopLeft(), CPoint(400, 250));
    // The note is used up by the first palette shown, so that a later one does not replace
    // anything.
    EXPECT_EQ(set.m_nOpenNextTo, 0u);
}

// The pixels of the button CONTROL in the picture PATH of the window FRAME that are not the
// button face.
int InkInButton(const std::string& path, HWND frame, CLYToolBoxCtrl& control) {
    CBitmap picture;
    // A picture that cannot be loaded counts as -1, which fails the comparison in the caller.
    if (!picture.LoadFromFile(path)) return -1;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&picture);
    CRect window, button;
    ::GetWindowRect(frame, &window);
    control.GetWindowRect(&button);
    // Both rectangles are in screen coordinates, while the picture starts at the window's corner.
    // With the window at (300, 200), a button at (302, 225) is found at (2, 25).
    button.OffsetRect(-window.left, -window.top);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int ink = 0;
    for (int y = button.top; y < button.bottom; ++y)
        for (int x = button.left; x < button.right; ++x) ink += dc.GetPixel(x, y) != face;
    // The bitmap is taken out of the device context before either is destroyed, since GDI does not
    // delete a bitmap that is still selected.
    dc.SelectObject(old);
    return ink;
}

// Every palette and every fly-out of Notes & Rests and Clefs & Signatures floating: each button
// of each picture shows its tool.
TEST_F(PaletteWindows, PictureForPeople) {
    set.ShowAllPalettes(true);
    int x = 10;
    // Each palette starts 10 pixels after the one before it, so that no window covers another in
    // the pictures.
    for (int i = 0; i < kPaletteCount; ++i) {
        frame->FloatControlBar(&set.Palette(i), CPoint(x, 10));
        x += FrameRect(i).Width() + 10;
    }
    // A sixteenth enables the beam and grace buttons, so they are drawn enabled.
    set.SelectTool(16405);
    set.SelectTool(16497);
    auto expectInk = [](const std::string& path, HWND window, CLYToolBox& box) {
        int buttons = 0;
        for (const auto& control : box.m_controls)
            if (control->GetId() > 0) {
                ++buttons;
                EXPECT_GT(InkInButton(path, window, *control), 20) << path << " button " << control->GetId();
            }
        // A box without a single tool would pass the loop unchecked, so at least one must have
        // been counted.
        EXPECT_GT(buttons, 0) << path;
    };
    for (int i = 0; i < kPaletteCount; ++i) {
        const auto path = lytest::OutputDir() / ("palette-" + std::to_string(16384 + i) + ".png");
        HWND window = ::GetParent(set.Palette(i).m_pDockBar->m_hWnd);
        ASSERT_TRUE(ly::SaveWindowPicture(window, path.string()));
        expectInk(path.string(), window, set.Palette(i));
    }
    // The fly-outs of Notes & Rests and of Clefs & Signatures, opened in two rows below.
    int y = 300;
    for (int palette : {0, 2}) {
        x = 10;
        for (const auto& control : set.Palette(palette).m_controls) {
            CLYToolBox* flyOut = control->GetFlyOut();
            if (!flyOut) continue;
            // A fly-out is a tool box of its own and can float like a palette, which lets the same
            // picture check run on it.
            frame->FloatControlBar(flyOut, CPoint(x, y));
            frame->ShowControlBar(flyOut, TRUE, FALSE);
            HWND window = ::GetParent(flyOut->m_pDockBar->m_hWnd);
            CRect rect;
            ::GetWindowRect(window, &rect);
            const auto path =
                lytest::OutputDir() / ("palette-flyout-" + std::to_string(flyOut->GetDlgCtrlID()) + ".png");
            ASSERT_TRUE(ly::SaveWindowPicture(window, path.string()));
            expectInk(path.string(), window, *flyOut);
            x += rect.Width() + 10;
        }
        y += 100;
    }
    // The picture of the whole screen needs a display and is only for looking at, so it is left
    // out without one and its result is not checked.
    if (ly::IsInteractiveUi() || std::getenv("DISPLAY")) {
        const auto path = lytest::OutputDir() / "palettes.png";
        ly::SaveScreenPicture(path.string());
    }
}

}  // namespace
