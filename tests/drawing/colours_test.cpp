// Colours of drawn symbols and the pen, brush, text-colour and raster-operation stacks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "operations/properties.h"

namespace {

// One row of the table for ColourFor. The rows fix an order of precedence: plain black, page
// background, highlighted slice, highlighted, selected, hidden, and only then the caller's, voice
// or default colour.
struct ColourCase {
    const char* name;
    // Counted from zero, so 1 is voice 2, and -1 stands for no voice. A number beyond the voice
    // colours, such as 7, falls back to the default colour.
    int voice;
    // Bits as the rows use them: 0x01 selected, 0x02 highlighted, 0x04 highlighted slice, 0x08
    // full strength, 0x10 hidden, 0x20 page background, 0x40 caller's colour, 0x80 plain black.
    // Without 0x08, voice, default, hidden and caller's colours are faded: red 204 becomes (204 +
    // 510) / 3 = 238 and green 0 becomes 170.
    std::uint32_t flags;
    // Counts only with flag 0x40; the rows without that flag pass 0.
    COLORREF given;
    // When off, the voice is ignored: a normal symbol takes the default colour and a hidden one
    // the general hidden colour, not that of its voice.
    bool voiceColours;
    COLORREF expected;
};

// Default colour table; faded = (c + 2 x 255) / 3 per channel.
const ColourCase kColourCases[] = {
    {"PlainBlackBeatsEverything", 1, 0x80 | 0x01 | 0x02 | 0x20, 0, true, RGB(0, 0, 0)},
    {"PlainBlackSelected", -1, 0x81, 0, true, RGB(0, 0, 0)},
    {"Voice2PlainIsFaded", 1, 0x00, 0, true, RGB(238, 170, 170)},
    {"Voice2FullStrength", 1, 0x08, 0, true, RGB(204, 0, 0)},
    {"Voice4FullStrength", 3, 0x08, 0, true, RGB(0, 0, 204)},
    {"NoVoiceUsesDefaultFaded", -1, 0x00, 0, true, RGB(170, 170, 170)},
    {"VoiceColoursOffUsesDefault", 1, 0x08, 0, false, RGB(0, 0, 0)},
    {"HiddenVoice3UsesHiddenVoiceColour", 2, 0x10 | 0x08, 0, true, RGB(153, 255, 153)},
    {"HiddenVoice3Faded", 2, 0x10, 0, true, RGB(221, 255, 221)},
    {"HiddenWithoutVoice", -1, 0x10 | 0x08, 0, true, RGB(153, 153, 153)},
    {"HiddenWithVoiceColoursOff", 2, 0x10 | 0x08, 0, false, RGB(153, 153, 153)},
    {"SelectedBeatsHidden", 2, 0x01 | 0x10, 0, true, RGB(128, 128, 64)},
    {"SelectedIsNeverFaded", 1, 0x01, 0, true, RGB(128, 128, 64)},
    {"HighlightedBeatsSelected", 1, 0x02 | 0x01, 0, true, RGB(255, 255, 0)},
    {"HighlightedSliceBeatsHighlighted", 1, 0x04 | 0x02, 0, true, RGB(57, 214, 255)},
    {"HighlightedSliceAloneIsFaded", 1, 0x04, 0, true, RGB(189, 241, 255)},
    {"PageBackgroundBeatsAllButBlack", 1, 0x20 | 0x04 | 0x02 | 0x01 | 0x10, 0, true, RGB(255, 255, 255)},
    {"CallersColourFaded", 0, 0x40, RGB(30, 60, 90), true, RGB(180, 190, 200)},
    {"CallersColourFullStrength", 0, 0x40 | 0x08, RGB(30, 60, 90), true, RGB(30, 60, 90)},
    {"HiddenBeatsCallersColour", -1, 0x40 | 0x10 | 0x08, RGB(30, 60, 90), true, RGB(153, 153, 153)},
    {"VoiceOutsideTableActsAsNoVoice", 7, 0x08, 0, true, RGB(0, 0, 0)},
};

class ColourForTest : public ::testing::TestWithParam<ColourCase> {};

// Choosing a colour needs no device, so BeginDraw gets a null one. It is still called first,
// because it is what loads the colour table.
TEST_P(ColourForTest, PicksAndFades) {
    const ColourCase& c = GetParam();
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(nullptr, false);
    ctx.SetVoiceColours(c.voiceColours);
    EXPECT_EQ(ctx.ColourFor(c.voice, c.flags, c.given), c.expected);
}

// Uses the row's name as the test's name. GoogleTest requires such names to be unique and to
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ColourForTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program settings store with the colour items registered (not persistent: defaults only).
struct ColourSettings {
    // Declared before installed, so that the service is withdrawn before the store it points to is
    // destroyed.
    IPropertiesOwner owner;
    explicit ColourSettings(COLORREF page, COLORREF voice2, COLORREF deflt) {
        owner.NewPreferenceSet();
        // The default colour is not one of the kColourEntries, so it is registered separately from
        // the loop.
        owner.AddDwordItem(1552, false, deflt);
        for (int i = 0; i < ly::kColourEntries; ++i)
            owner.AddDwordItem(ly::kColourSettings[i], false, ly::kColourDefaults[i]);
        // Only possible once the items are registered. These two values replace the defaults of
        // the page and voice 2 colours, and the remaining entries keep theirs.
        owner.SetPreferenceDword(1566, page);
        owner.SetPreferenceDword(1555, voice2);
        // Comes last, so the store is complete by the time it is visible as the program's
        // settings.
        installed.emplace(&owner);
    }
    // Optional so that it can start empty and be filled at the end of the constructor body, after
    // the store has been prepared.
    std::optional<ly::ScopedService<ly::ProgramSettingsService>> installed;
};

// The entry order differs from the id order: entry 7 reads 1562, entry 13 reads 1561 and entry 14
// reads 1553. A lookup that simply counted ids upwards would fail here.
TEST(DrawColours, BeginDrawReadsTheColourSettingsInTableOrder) {
    // A black page makes fading a plain division by three, and the channels 9, 99 and 201 divide
    // evenly, to 3, 33 and 67.
    ColourSettings s(RGB(0, 0, 0), RGB(9, 99, 201), RGB(50, 50, 50));
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(nullptr, false);
    EXPECT_EQ(ctx.GetDefaultColour(), RGB(50, 50, 50));
    EXPECT_EQ(ctx.GetColour(ly::kColourPage), RGB(0, 0, 0));  // 1566
    EXPECT_EQ(ctx.GetColour(1), RGB(9, 99, 201));             // 1555
    EXPECT_EQ(ctx.GetColour(7), RGB(153, 255, 153));          // 1562
    EXPECT_EQ(ctx.GetColour(13), RGB(255, 255, 192));         // 1561
    EXPECT_EQ(ctx.GetColour(14), RGB(255, 170, 255));         // 1553
    // Fading goes toward the page colour: (c + 2 x 0) / 3.
    EXPECT_EQ(ctx.ColourFor(1, 0, 0), RGB(3, 33, 67));
    // Integer division drops the remainder: 50 / 3 gives 16. The tint below does the same, with (7
    // x 0 + 50) / 8 giving 6.
    EXPECT_EQ(ctx.ColourFor(-1, 0, 0), RGB(16, 16, 16));
    // Tint of the active row: (7 x page + default) / 8.
    EXPECT_EQ(ctx.ActiveStaffTint(), RGB(6, 6, 6));
}

// The colour table: setting id and default of the default colour, then of entries 0 to 16.
struct ColourRow {
    std::int32_t id;
    COLORREF deflt;
};
const ColourRow kDefaultRow = {1552, RGB(0, 0, 0)};
// Written out here and not taken from kColourSettings and kColourDefaults, so that a wrong entry
// in those tables shows up as a difference. A change to the program's table has to be repeated
// here.
const ColourRow kColourRows[17] = {
    {1554, RGB(0, 0, 0)},       {1555, RGB(204, 0, 0)},     {1556, RGB(0, 204, 0)},
    {1557, RGB(0, 0, 204)},     {1558, RGB(153, 153, 153)}, {1559, RGB(153, 153, 153)},
    {1560, RGB(255, 153, 153)}, {1562, RGB(153, 255, 153)}, {1563, RGB(153, 153, 255)},
    {1564, RGB(128, 128, 64)},  {1565, RGB(255, 255, 0)},   {1567, RGB(57, 214, 255)},
    {1566, RGB(255, 255, 255)}, {1561, RGB(255, 255, 192)}, {1553, RGB(255, 170, 255)},
    {1568, RGB(215, 237, 249)}, {1569, RGB(128, 128, 128)},
};

TEST(DrawColours, EveryEntryHasItsSettingAndDefault) {
    {
        CScoreDrawContext ctx(nullptr);  // no program settings: the defaults
        ctx.BeginDraw(nullptr, false);
        EXPECT_EQ(ctx.GetDefaultColour(), kDefaultRow.deflt);
        for (int i = 0; i < 17; ++i) EXPECT_EQ(ctx.GetColour(i), kColourRows[i].deflt) << "entry " << i;
    }
    // Each setting holds a colour made from its own id: every entry reads its own setting.
    auto mark = [](std::int32_t id) { return RGB(id & 0xFF, id >> 8, 7); };
    IPropertiesOwner owner;
    owner.NewPreferenceSet();
    owner.AddDwordItem(kDefaultRow.id, false, mark(kDefaultRow.id));
    for (const ColourRow& r : kColourRows) owner.AddDwordItem(r.id, false, mark(r.id));
    CScoreDrawContext ctx(nullptr);
    {
        // Installed for BeginDraw alone. The colours are read after the service has gone, which
        // shows that the context keeps its own copy from BeginDraw onwards.
        ly::ScopedService<ly::ProgramSettingsService> installed(&owner);
        ctx.BeginDraw(nullptr, false);
    }
    EXPECT_EQ(ctx.GetDefaultColour(), mark(1552));
    for (int i = 0; i < 17; ++i) EXPECT_EQ(ctx.GetColour(i), mark(kColourRows[i].id)) << "entry " << i;
}

// The flags are built in two stages: the row decides between plain black, full strength and faded,
// then the chunk adds selected and hidden to that result. ColourFor turns the combination into a
// colour, so the cases cover the three functions together.
TEST(DrawColours, RowAndChunkStatesMakeTheFlags) {
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(nullptr, false);
    struct {
        bool plain, active, selected, flagged;
        // Zero-based as in ColourCase: 1 picks voice 2, 2 picks voice 3 and -1 means no voice.
        int voice;
        COLORREF expected;
    } cases[] = {
        {true, true, true, true, 1, RGB(0, 0, 0)},            // printing: black whatever the state
        {false, true, false, false, 1, RGB(204, 0, 0)},       // active row: full voice colour
        {false, false, false, false, 1, RGB(238, 170, 170)},  // other rows: faded
        {false, false, true, false, 1, RGB(128, 128, 64)},    // selected
        {false, false, true, true, 1, RGB(128, 128, 64)},     // selected wins over hidden
        {false, true, false, true, 2, RGB(153, 255, 153)},    // hidden, active row
        {false, false, false, true, -1, RGB(221, 221, 221)},  // hidden, no voice, faded
    };
    for (auto c : cases) {
        // The row's flags are passed through the chunk's. A hidden chunk of voice 3 in the active
        // row thus carries both hidden and full strength and gets RGB(153, 255, 153) unfaded.
        const std::uint32_t flags =
            ly::ChunkColourFlags(ly::RowColourFlags(c.plain, c.active), c.selected, c.flagged);
        EXPECT_EQ(ctx.ColourFor(c.voice, flags, 0), c.expected)
            << c.plain << c.active << c.selected << c.flagged << c.voice;
    }
}

TEST(DrawColours, ActiveStaffTintWithDefaults) {
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(nullptr, false);
    EXPECT_EQ(ctx.ActiveStaffTint(), RGB(223, 223, 223));  // 7 x 255 / 8
}

// The widths fit 0.6 x scale cut to a whole number, but at least 1. Scale 10.6 gives 6.36 and so
// 6, while 1.0 and 0.5 would come to 0 and are raised to 1.
TEST(DrawColours, LineWidthFollowsTheScale) {
    CScoreDrawContext ctx(nullptr);
    for (auto [scale, width] :
         std::vector<std::pair<double, int>>{{100.0, 60}, {10.6, 6}, {1.0, 1}, {0.5, 1}}) {
        ctx.SetScale(scale);
        ctx.BeginDraw(nullptr, false);
        EXPECT_EQ(ctx.GetLineWidth(), width) << scale;
    }
}

// Both expected values are the smaller resolution x 97 / 9144: 600 x 97 is 58200 and 300 x 97 is
// 29100. Keeping them as fractions avoids rounding in the expected value.
TEST(DrawColours, PrinterScaleUsesTheSmallerResolution) {
    EXPECT_DOUBLE_EQ(CScoreDrawContext::PrinterScale(600, 1200), 58200.0 / 9144.0);
    EXPECT_DOUBLE_EQ(CScoreDrawContext::PrinterScale(300, 300), 29100.0 / 9144.0);
}

// A chunk pushes a pen, a brush and a text colour together, and EndChunk takes them off in reverse
// order. The nested chunk shows that ending a level returns to the enclosing colour, and only the
// last one returns to the device's own objects.
TEST(DrawStacks, ChunkColourIsSelectedAndEndChunkRestoresTheDevice) {
    ly::CRecordingDC dc;
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(&dc, false);
    CPen* pen0 = dc.GetCurrentPen();
    CBrush* brush0 = dc.GetCurrentBrush();
    // An unusual text colour, so that restoring it can't be confused with resetting it to a
    // default. The call log is cleared next, leaving only what the chunks do.
    dc.SetTextColor(RGB(1, 2, 3));
    dc.ClearCalls();

    ctx.BeginChunk(0x08, 1, 0);
    EXPECT_EQ(dc.GetTextColor(), RGB(204, 0, 0));
    ctx.BeginChunk(0x01, 1, 0);  // nested: selected
    EXPECT_EQ(dc.GetTextColor(), RGB(128, 128, 64));
    ctx.EndChunk(1);
    EXPECT_EQ(dc.GetTextColor(), RGB(204, 0, 0));
    ctx.EndChunk(1);

    EXPECT_EQ(dc.GetCurrentPen(), pen0);
    EXPECT_EQ(dc.GetCurrentBrush(), brush0);
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(ctx.PenDepth(), 0u);
    EXPECT_EQ(ctx.BrushDepth(), 0u);
    EXPECT_EQ(ctx.TextColourDepth(), 0u);

    // Six selections going in and six coming out. The last two put back the device's initial white
    // brush and black pen.
    const std::vector<std::string> expected = {
        "SelectObject(pen(0,0,RGB(204,0,0)))",
        "SelectObject(brush(RGB(204,0,0)))",
        "SetTextColor(RGB(204,0,0))",
        "SelectObject(pen(0,0,RGB(128,128,64)))",
        "SelectObject(brush(RGB(128,128,64)))",
        "SetTextColor(RGB(128,128,64))",
        "SetTextColor(RGB(204,0,0))",
        "SelectObject(brush(RGB(204,0,0)))",
        "SelectObject(pen(0,0,RGB(204,0,0)))",
        "SetTextColor(RGB(1,2,3))",
        "SelectObject(brush(RGB(255,255,255)))",
        "SelectObject(pen(0,0,RGB(0,0,0)))",
    };
    EXPECT_EQ(dc.Calls(), expected);
}

// The pen and raster-operation stacks are separate: popping operations while two pens are still
// pushed changes only the operation.
TEST(DrawStacks, Rop2AndPenStacksUnwindInOrder) {
    ly::CRecordingDC dc;
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(&dc, false);
    const int rop0 = dc.GetROP2();
    ctx.PushRop2(R2_XORPEN);
    ctx.PushRop2(R2_NOT);
    ctx.PushPen(RGB(1, 1, 1), 3, PS_DASH);
    ctx.PushPen(RGB(2, 2, 2), 1, PS_SOLID);
    EXPECT_EQ(dc.GetROP2(), R2_NOT);
    // Takes off R2_NOT, leaving R2_XORPEN from the first push in force.
    ctx.PopRop2(1);
    EXPECT_EQ(dc.GetROP2(), R2_XORPEN);
    ctx.PopRop2(5);  // more pops than pushes stop at the empty stack
    EXPECT_EQ(dc.GetROP2(), rop0);
    ctx.PopPens(1);
    ASSERT_NE(dc.GetCurrentPen(), nullptr);
    // One pushed pen is still selected at this point. Clearing the log here isolates the final
    // pop, which must select the device's original pen and do nothing else.
    dc.ClearCalls();
    ctx.PopPens(1);
    EXPECT_EQ(dc.Calls(), std::vector<std::string>{"SelectObject(pen(0,0,RGB(0,0,0)))"});
}

// Uses a real memory device, because a GDI object must not be deleted while it is selected. The
// context has to select the original pen and brush again before its own are freed, even though
// nobody called EndChunk or PopPens.
TEST(DrawStacks, ContextGoingAwayGivesTheDeviceBackItsPensAndBrushes) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 20, 20));
    CPen* pen0 = dc.GetCurrentPen();
    CBrush* brush0 = dc.GetCurrentBrush();
    {
        CScoreDrawContext ctx(nullptr);
        ctx.BeginDraw(&dc, false);
        ctx.BeginChunk(0x08, 1, 0);
        ctx.PushPen(RGB(9, 9, 9), 2, PS_SOLID);  // left on the stacks
    }
    EXPECT_EQ(dc.GetCurrentPen(), pen0);
    EXPECT_EQ(dc.GetCurrentBrush(), brush0);
    dc.MoveTo(1, 1);
    dc.LineTo(18, 18);  // draws with the device's own pen, not a freed one
    // The point (10, 10) lies on the diagonal from (1, 1) to (18, 18), so it is black only if the
    // line was really drawn.
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 0, 0));

    // Detaching gives them back as well.
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(&dc, false);
    ctx.BeginChunk(0x08, 1, 0);
    ctx.DetachDC();
    EXPECT_EQ(dc.GetCurrentPen(), pen0);
    EXPECT_EQ(dc.GetCurrentBrush(), brush0);
    EXPECT_EQ(ctx.PenDepth(), 0u);
}

// After DetachDC a push must not grow a stack, or a later pop would try to restore something that
// was never selected. The log is not cleared after BeginDraw, so it also shows that attaching and
// detaching alone select nothing.
TEST(DrawStacks, NothingHappensWithoutADevice) {
    ly::CRecordingDC dc;
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(&dc, false);
    ctx.DetachDC();
    ctx.BeginChunk(0, 0, 0);
    ctx.PushRop2(R2_XORPEN);
    ctx.EndChunk(1);
    EXPECT_EQ(ctx.PenDepth(), 0u);
    EXPECT_EQ(ctx.Rop2Depth(), 0u);
    EXPECT_TRUE(dc.Calls().empty());
}

// The frame is drawn by inverting pixels, so drawing it a second time erases it. The first
// rectangle is the new frame and the second the old one, and a null old rectangle means there is
// nothing to erase.
TEST(DrawStacks, DragFrameInvertsAndErasesThroughAClipRegion) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 60, 60, RGB(255, 255, 255)));
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(&dc, false);
    CRect r1(10, 10, 40, 40), r2(12, 14, 50, 44);
    ctx.DrawDragFrame(&r1, 2, 3, nullptr, 0, 0, nullptr, nullptr);
    // Frame: 2 pixels across, 3 down, inverted with grey 128 -> 127.
    EXPECT_EQ(dc.GetPixel(10, 20), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(11, 20), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(12, 20), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(20, 12), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(20, 13), RGB(255, 255, 255));
    // The right and bottom edges of the rectangle are exclusive: with right = 40, x = 39 is the
    // last column of the frame and x = 40 is untouched.
    EXPECT_EQ(dc.GetPixel(39, 39), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(40, 39), RGB(255, 255, 255));
    // Move: the old frame disappears, the new one appears.
    ctx.DrawDragFrame(&r2, 2, 3, &r1, 2, 3, nullptr, nullptr);
    EXPECT_EQ(dc.GetPixel(10, 20), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(12, 20), RGB(127, 127, 127));
    EXPECT_EQ(dc.GetPixel(49, 43), RGB(127, 127, 127));
    // Clipped frame, then erased: the surface is white again.
    CRect clip(0, 0, 30, 60);
    ctx.DrawDragFrame(&r2, 2, 3, nullptr, 0, 0, nullptr, nullptr);  // inverting again erases r2
    ctx.DrawDragFrame(&r1, 2, 3, nullptr, 0, 0, &clip, nullptr);
    EXPECT_EQ(dc.GetPixel(20, 10), RGB(127, 127, 127));
    // On the top edge of r1 but outside the clip, which ends at x = 30, so it stays white.
    EXPECT_EQ(dc.GetPixel(35, 10), RGB(255, 255, 255));
    ctx.DrawDragFrame(&r1, 2, 3, &r1, 2, 3, &clip, &clip);  // the same frame twice: nothing changes
    EXPECT_EQ(dc.GetPixel(20, 10), RGB(127, 127, 127));
    // Erases with the same clip the frame was drawn with. Without the clip, the part beyond x = 30
    // would be inverted for the first time and appear.
    ctx.DrawDragFrame(&r1, 2, 3, nullptr, 0, 0, &clip, nullptr);
    // Looks at the whole surface, since a stray pixel could lie anywhere. ASSERT stops at the
    // first wrong one and so avoids up to 3600 messages.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(dc.GetPixel(x, y), RGB(255, 255, 255)) << x << "," << y;
}

}  // namespace
