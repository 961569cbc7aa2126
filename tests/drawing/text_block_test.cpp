// Text blocks: font from the text style, measuring, hit testing, drawing, caret and selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drawing/editor_seams.h"
#include "drawing/text_block_renderer.h"
#include "score/textstyle.h"

namespace {

// Assigning the whole list replaces the single line that a fresh TextBlock starts with, so an
// empty list gives a block with no lines.
TextBlock Block(std::vector<std::string> lines, int style) {
    TextBlock b;
    b.lines = std::move(lines);
    b.styleIndex = style;
    return b;
}

TEST(TextBlockRenderer, FontHeightIsScaledFromTheStyle) {
    CETextStyleMgr styles;  // style 0: Times New Roman, height -16
    ly::CRecordingDC dc;
    TextBlock one = Block({"x"}, 0);
    TextBlockRenderer r(&dc, one, &styles, 10.6, false);
    // trunc(-16 x 127 x 10.6 x 0.0075) = trunc(-161.544)
    EXPECT_EQ(r.GetLogFont().lfHeight, -161);
    EXPECT_EQ(r.GetHeight(), 161);
    EXPECT_STREQ(r.GetLogFont().lfFaceName, "Times New Roman");
    EXPECT_FALSE(r.UsesFallbackStyle());

    TextBlock three = Block({"a", "b", "c"}, 2);  // title: -32, bold italic
    TextBlockRenderer t(&dc, three, &styles, 10.0, false);
    // The fraction is cut off, not rounded, so -304.8 becomes -304.
    EXPECT_EQ(t.GetLogFont().lfHeight, -304);  // -32 x 127 x 0.075 = -304.8
    EXPECT_EQ(t.GetLogFont().lfWeight, 700);
    EXPECT_EQ(t.GetLogFont().lfItalic, 1);
    // The block height is the line count times the truncated font height: 3 x 304 = 912, where
    // untruncated heights would give 914.
    EXPECT_EQ(t.GetHeight(), 912);

    TextBlock none = Block({}, 0);
    TextBlockRenderer n(&dc, none, &styles, 10.0, false);
    EXPECT_EQ(n.GetHeight(), 0);
}

TEST(TextBlockRenderer, StyleIndexOutsideTheTableFallsBackToTheDefaultStyle) {
    CETextStyleMgr styles;
    tagETextStyle custom = styles.GetAt(0);
    custom.font.lfHeight = -20;
    // Arial at -20 differs from the built-in Times New Roman at -16, so the checks below show that
    // the fallback reads entry 0 of the table as it is now.
    custom.SetFaceName("Arial");
    styles.SetAt(0, custom);
    ly::CRecordingDC dc;
    for (int index : {5, 99, 0xFFFF, -1}) {
        TextBlock b = Block({"text"}, index);
        TextBlockRenderer r(&dc, b, &styles, 10.0, false);
        EXPECT_TRUE(r.UsesFallbackStyle()) << index;
        EXPECT_STREQ(r.GetLogFont().lfFaceName, "Arial");
        EXPECT_EQ(r.GetLogFont().lfHeight, -190);  // -20 x 127 x 0.075 = -190.5
        dc.ClearCalls();
        r.Draw(0, 0);
        EXPECT_EQ(dc.Calls().size(), 5u);  // select, align, mode, text, restore
    }
    // No table at all: the built-in default text style.
    TextBlock b = Block({"text"}, 3);
    TextBlockRenderer r(&dc, b, nullptr, 10.0, false);
    EXPECT_TRUE(r.UsesFallbackStyle());
    EXPECT_STREQ(r.GetLogFont().lfFaceName, "Times New Roman");
    EXPECT_EQ(r.GetLogFont().lfHeight, -152);
}

TEST(TextBlockRenderer, HeightsFromADamagedStyleStayInRange) {
    CETextStyleMgr styles;
    ly::CRecordingDC dc;
    for (std::int32_t height : {INT32_MIN, INT32_MAX}) {
        tagETextStyle s = styles.GetAt(0);
        s.font.lfHeight = height;
        styles.SetAt(0, s);
        TextBlock b = Block(std::vector<std::string>(70000, "x"), 0);
        TextBlockRenderer r(&dc, b, &styles, 100.0, false);
        // The font height is clamped to 32767 either way and keeps the sign of the style's height.
        EXPECT_EQ(r.GetLogFont().lfHeight, height < 0 ? -32767 : 32767);
        // 70000 lines x 32767 is 2293690000, more than an int holds, so the total saturates. Its
        // sign is opposite to that of lfHeight: a positive font height gives a negative block
        // height.
        EXPECT_EQ(r.GetHeight(), height < 0 ? INT32_MAX : INT32_MIN);
        r.HitTest(5, INT32_MIN);
        dc.ClearCalls();
        r.Draw(0, 0);  // stops at the lines that lie beyond the coordinate range
        EXPECT_LT(dc.Calls().size(), 70000u);
    }
}

TEST(TextBlockRenderer, DrawHangsTheLinesDownFromY) {
    CETextStyleMgr styles;
    ly::CRecordingDC dc;
    TextBlock b = Block({"first", "second"}, 0);
    {
        TextBlockRenderer r(&dc, b, &styles, 10.6, false);
        dc.ClearCalls();
        r.Draw(100, 50);
    }
    // With TA_BOTTOM the y passed to TextOut is the lower edge of a line, so the first line goes
    // to 50 + 161 = 211 and the second to 211 + 161 = 372.
    std::vector<std::string> expected = {
        "SelectObject(font(\"Times New Roman\",-161,0,0,0,0,0))",
        "SetTextAlign(TA_LEFT|TA_BOTTOM)",
        "SetBkMode(TRANSPARENT)",
        "TextOut(100,211,\"first\")",
        "TextOut(100,372,\"second\")",
    };
    // This has to be an ASSERT because entry 5 is read below. More entries are allowed, since the
    // log is read after the renderer has been destroyed.
    ASSERT_GE(dc.Calls().size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(dc.Calls().begin(), dc.Calls().begin() + 5), expected);
    EXPECT_EQ(dc.Calls()[5].rfind("SelectObject(font(", 0), 0u);  // the device's font again

    TextBlockRenderer c(&dc, b, &styles, 10.6, true);
    dc.ClearCalls();
    c.Draw(100, 50);
    EXPECT_EQ(dc.Calls()[1], "SetTextAlign(TA_CENTER|TA_BOTTOM)");
}

// Fixture that measures the font independently of the renderer, so that expected positions can be
// written as sums of character widths in w.
class TextBlockMeasures : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected widths come from the device's own table of the same font.
        LOGFONT lf{};
        // The height that style 0 gets at scale 10.0 (-16 x 127 x 0.075 = -152.4). Tests using
        // these widths must keep that style and scale.
        lf.lfHeight = -152;
        lf.lfCharSet = 1;
        std::strcpy(lf.lfFaceName, "Times New Roman");
        font.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&font);
        ABC abc[256];
        ASSERT_TRUE(dc.GetCharABCWidths(0, 255, abc));
        // A character's advance is A + B + C. A and C may be negative while abcB is unsigned,
        // hence the cast before adding.
        for (int i = 0; i < 256; ++i) w[i] = abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC;
        // The font must be out of the device before the fixture ends: it is declared after dc and
        // so is destroyed first.
        dc.SelectObject(old);
        ASSERT_GT(w['W'], 0);
        ASSERT_GT(w['i'], 0);
    }
    ly::CRecordingDC dc;
    CFont font;
    int w[256] = {};
    CETextStyleMgr styles;
};

TEST_F(TextBlockMeasures, WidthsAndHitTestAtTheEdges) {
    TextBlock b = Block({"Wi", "W\xC3\xA9W"}, 0);  // second line: W e-acute W
    TextBlockRenderer r(&dc, b, &styles, 10.0, false);
    ASSERT_EQ(r.GetLogFont().lfHeight, -152);
    EXPECT_EQ(r.LineWidthUpTo("Wi", 1), w['W']);
    // A count beyond the end of the line is cut to its length, here 2.
    EXPECT_EQ(r.LineWidthUpTo("Wi", 9), w['W'] + w['i']);
    EXPECT_EQ(r.LineWidth("W\xC3\xA9W"), 2 * w['W'] + w[0xE9]);
    // Positions count characters, not bytes: the two UTF-8 bytes C3 A9 are one character, measured
    // as code 0xE9.
    EXPECT_EQ(r.LineWidthUpTo("W\xC3\xA9W", 2), w['W'] + w[0xE9]);
    EXPECT_EQ(r.MaxLineWidth(), 2 * w['W'] + w[0xE9]);
    EXPECT_NEAR(r.MaxLineWidthByExtent(), r.MaxLineWidth(), 2);

    using P = std::pair<int, int>;
    // The result is (line, character), with -1 for an x at or left of the text's start. An x
    // exactly on a boundary still belongs to the character on its left.
    EXPECT_EQ(r.HitTest(0, 10), P(0, -1));
    EXPECT_EQ(r.HitTest(-5, 10), P(0, -1));
    EXPECT_EQ(r.HitTest(1, 10), P(0, 0));
    EXPECT_EQ(r.HitTest(w['W'], 10), P(0, 0));
    EXPECT_EQ(r.HitTest(w['W'] + 1, 151), P(0, 1));
    EXPECT_EQ(r.HitTest(w['W'] + w['i'], 0), P(0, 1));
    EXPECT_EQ(r.HitTest(w['W'] + w['i'] + 1, 0), P(0, 2));  // beyond the end: the length
    EXPECT_EQ(r.HitTest(w['W'] + w[0xE9], 152), P(1, 1));
    EXPECT_EQ(r.HitTest(5000, 200), P(1, 3));
    EXPECT_EQ(r.HitTest(5000, 400), P(2, 3));  // a line past the end measures the last line
}

TEST_F(TextBlockMeasures, CaretIsDrawnByXorAndRemovedByDrawingItAgain) {
    CDC mem;
    ASSERT_TRUE(ly::CreateMemoryDC(mem, 400, 400, RGB(255, 255, 255)));
    TextBlock b = Block({"Wi", "W"}, 0);
    TextBlockRenderer r(&mem, b, &styles, 10.0, false);
    // DrawCaret has to put back the raster mode and pen it found, or whatever is drawn next on
    // this device would be XORed too.
    const int rop = mem.GetROP2();
    CPen* pen = mem.GetCurrentPen();
    r.DrawCaret(50, 20, 1, 1);
    const int x = 50 + w['W'] - 1;
    // Line 1 spans y 172..324; the caret runs from 324 + 15 up to 172 - 30.
    EXPECT_EQ(mem.GetPixel(x, 250), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(x + 1, 250), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(x + 2, 250), RGB(255, 255, 255));
    EXPECT_EQ(mem.GetPixel(x, 145), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(x, 338), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(x, 135), RGB(255, 255, 255));
    EXPECT_EQ(mem.GetPixel(x, 345), RGB(255, 255, 255));
    EXPECT_EQ(mem.GetROP2(), rop);
    EXPECT_EQ(mem.GetCurrentPen(), pen);
    r.DrawCaret(50, 20, 1, 1);
    // A second call with the same arguments inverts the same pixels again, which brings the white
    // background back.
    for (int y = 100; y < 400; ++y) ASSERT_EQ(mem.GetPixel(x, y), RGB(255, 255, 255)) << y;
}

TEST_F(TextBlockMeasures, SelectionFillsOneRectanglePerLine) {
    TextBlock b = Block({"Wi", "iii", "WW"}, 0);
    TextBlockRenderer r(&dc, b, &styles, 10.0, false);
    // Rectangles: a fifth taller than the line (152 + 30), from a tenth (15) below it.
    auto rect = [](int l, int t, int rr, int bb) {
        return "FillRect(" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(rr) + "," +
               std::to_string(bb) + ",brush(RGB(255,255,255)))";
    };
    // Measuring beforehand keeps the width queries out of the log, which is compared as a whole
    // below.
    r.MaxLineWidth();  // fills the width table
    dc.ClearCalls();
    r.DrawSelection(&dc, 10, 0, 1, 0, 1, 2);
    std::vector<std::string> expected = {
        rect(10 + w['W'], 152 + 15 - 182, 10 + w['W'] + w['i'], 152 + 15),
        rect(10, 304 + 15 - 182, 10 + 3 * w['i'], 304 + 15),
        rect(10, 456 + 15 - 182, 10 + w['W'], 456 + 15),
    };
    EXPECT_EQ(dc.Calls(), expected);
    dc.ClearCalls();
    // Start and end on the same line give a single rectangle, here around the second i only.
    r.DrawSelection(&dc, 10, 0, 1, 1, 2, 1);
    EXPECT_EQ(dc.Calls(),
              std::vector<std::string>{rect(10 + w['i'], 304 + 15 - 182, 10 + 2 * w['i'], 304 + 15)});
}

TEST(TextLines, GetTextLineClampsToTheBlock) {
    TextBlock b = Block({"a", "b"}, 0);
    EXPECT_EQ(ly::GetTextLine(b, 0), "a");
    EXPECT_EQ(ly::GetTextLine(b, 1), "b");
    // An index past the end returns the last line; a block without lines gives an empty string.
    EXPECT_EQ(ly::GetTextLine(b, 7), "b");
    EXPECT_EQ(ly::GetTextLine(Block({}, 0), 0), "");
    TextBlock fresh;
    EXPECT_EQ(fresh.lines.size(), 1u);
    // Init replaces the initial line instead of adding a second one.
    fresh.Init("Title", 2);
    EXPECT_EQ(fresh.lines, std::vector<std::string>{"Title"});
    EXPECT_EQ(fresh.styleIndex, 2);
}

}  // namespace
