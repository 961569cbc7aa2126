// The palette set: the tool-state table, choosing tools with their rules, the edit modes and
// their toggles, the tool cursor, the option dialogs and where the palettes stand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "editing/palette_set.h"
#include "platform/app_utils.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "platform/profile_ids.h"

namespace {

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

bool Checked(const CPaletteSet& set, int id) { return (set.GetToolState(id) & TOOL_CHECKED) != 0; }
bool Enabled(const CPaletteSet& set, int id) { return (set.GetToolState(id) & TOOL_ENABLED) != 0; }

// Keeps the process-wide custom tool values of one test from the next.
struct CustomValues {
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
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CustomValues custom;
    CPaletteSet set;
    void TearDown() override { ly::SetKeyStateForTest(VK_SHIFT, false); }
};

TEST_F(PaletteTools, StartWithTheirPaletteIndexesAndInsertMode) {
    struct Case {
        int id;
        std::uint8_t state;
    };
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
    EXPECT_EQ(set.m_nLastNoteOrRest, kNote4);
}

TEST_F(PaletteTools, IdsOutsideTheTableAreNoTools) {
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
    EXPECT_EQ(set.GetCurrentTool(), kNote4);
    EXPECT_EQ(set.FindCheckedTool(16432, 16433), kDot);

    set.SelectTool(kNote8);
    EXPECT_TRUE(Checked(set, kNote8));
    EXPECT_FALSE(Checked(set, kNote4));
    EXPECT_FALSE(Checked(set, kDot));
    EXPECT_EQ(set.m_nLastNoteOrRest, kNote8);
}

TEST_F(PaletteTools, TheBreveAndItsRestTakeADotLikeTheOtherValues) {
    for (int tool : {kNote2, 16422}) {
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
    for (int id : {kRightBeam, kMiddleBeam, kLeftBeam, kGrace}) EXPECT_FALSE(Enabled(set, id)) << id;
    set.SelectTool(kNote16);
    for (int id : {kRightBeam, kMiddleBeam, kLeftBeam, kGrace}) EXPECT_TRUE(Enabled(set, id)) << id;
    // 1/64 is beamed but takes no grace note, unless a beam tool is chosen.
    set.SelectTool(kNote64);
    EXPECT_TRUE(Enabled(set, kRightBeam));
    EXPECT_FALSE(Enabled(set, kGrace));
    set.SelectTool(kMiddleBeam);
    EXPECT_TRUE(Checked(set, kMiddleBeam));
    EXPECT_TRUE(Enabled(set, kGrace));
    EXPECT_EQ(set.GetCurrentTool(), kNote64);
}

TEST_F(PaletteTools, OneBeamToolAtATimeAndGraceNoteLeavesItAlone) {
    set.SelectTool(kNote8);
    set.SelectTool(kRightBeam);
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
    set.SetModeFlags(0, MODE_AUTO_BEAMING);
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

    ly::SetKeyStateForTest(VK_SHIFT, true);
    set.StartTemporaryNudge();
    EXPECT_EQ(set.GetModeFlags() & MODE_EXCLUSIVE,
              static_cast<std::uint32_t>(MODE_TEMPORARY_NUDGE | MODE_NUDGE));
    for (int id : {kNote8, kDot, kLeftBeam, kGrace, kParenthesis}) EXPECT_FALSE(Checked(set, id)) << id;
    EXPECT_TRUE(set.IsTemporaryModeHeld());

    ly::SetKeyStateForTest(VK_SHIFT, false);
    EXPECT_FALSE(set.IsTemporaryModeHeld());
    for (int id : {kNote8, kDot, kLeftBeam, kGrace, kParenthesis}) EXPECT_TRUE(Checked(set, id)) << id;
    EXPECT_TRUE(Enabled(set, kGrace));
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
        bool controller, controllerPressed, handPressed;
        UINT cursor;
    };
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
        CPaletteSet s;
        s.SetModeFlags(0xFFFFFFFF, c.mode);
        if (c.beam) s.SetToolState(c.beam, TOOL_ENABLED | TOOL_CHECKED);
        s.SetRehearsalLetters(c.letters);
        EXPECT_EQ(s.ComputeCursorId(c.tool, c.controller, c.controllerPressed, c.handPressed), c.cursor)
            << "mode " << std::hex << c.mode << std::dec << " tool " << c.tool;
    }
}

TEST_F(PaletteTools, ToolCursorsFallBackToTheArrowWhenNoneIsLoaded) {
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    set.SetToolCursor(kNote4, false, false, false);
    EXPECT_EQ(set.GetCursor(), arrow);
    EXPECT_TRUE(set.GetModeFlags() & MODE_ARROW_FALLBACK);
    EXPECT_EQ(set.GetCursorId(), 16403u);

    // A cursor set without this cursor falls back the same way; the arrow mode itself does not.
    HMODULE cursors = ly::LoadCursorSet("ENFCur.DLL", "enfcur");
    set.SetCursorLibrary(cursors);
    set.SetToolCursor(kNote4, false, false, false);
    EXPECT_EQ(set.GetCursor(), arrow);
    EXPECT_TRUE(set.GetModeFlags() & MODE_ARROW_FALLBACK);
    set.SetExclusiveMode(MODE_PROPERTIES);
    set.SetToolCursor(kNote4, false, false, false);
    EXPECT_EQ(set.GetCursor(), arrow);
    EXPECT_FALSE(set.GetModeFlags() & MODE_ARROW_FALLBACK);
    if (cursors) ::FreeLibrary(cursors);
}

TEST_F(PaletteTools, OptionDialogsStoreOnOkAndKeepOnCancel) {
    script.QueueDialog(ly::DialogAnswer(146)
                           .Run([](HWND h) { EXPECT_EQ(CWnd::FromHandle(h)->GetDlgItemInt(1152), 2u); })
                           .SetText(1152, "12")
                           .Press(IDOK));
    set.SelectTool(16431);
    EXPECT_EQ(CPaletteSet::s_restCount, 12);

    // Choosing it again unchecks it: no dialog.
    set.SelectTool(16431);
    EXPECT_EQ(script.Records("Dialog").size(), 1u);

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
    set.LoadPalettePositions(false);
    // Notes & Rests stands at (1120, 130) from the work area's corner, shown.
    EXPECT_EQ(set.m_positions[0], CPaletteSet::PackPosition(area.left + 1120, area.top + 130, true));
    EXPECT_EQ(set.m_positions[6], CPaletteSet::PackPosition(area.left + 1120, area.top + 620, true));

    set.m_positions = {1, 2, 3, 4, 5, 6, 0x80000007u};
    set.LoadPalettePositions(true);
    std::uint8_t bytes[28] = {};
    ASSERT_TRUE(GetProfileBinaryById(63513, bytes, sizeof bytes));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[24], 7);
    EXPECT_EQ(bytes[27], 0x80);
    CPaletteSet other;
    other.LoadPalettePositions(false);
    EXPECT_EQ(other.m_positions, set.m_positions);
}

}  // namespace
