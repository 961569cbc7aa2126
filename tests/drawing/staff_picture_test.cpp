// Draws a staff with a few glyphs through the drawing context and writes it as a PNG that a
// person can look at (test-output/drawing_staff.png).
#include <gtest/gtest.h>

#include <string>

#include "drawing/draw_context.h"
#include "drawing/text_block_renderer.h"
#include "score/textstyle.h"
#include "tests/support/test_support.h"

namespace {

ScorePage* const kPage = reinterpret_cast<ScorePage*>(0x100);
LineStaff* const kRow = reinterpret_cast<LineStaff*>(0x200);

class Picture {
public:
    Picture() : ctx(&styles) {
        EXPECT_TRUE(ly::CreateMemoryDC(dc, 760, 340, RGB(255, 255, 255)));
        ctx.SetScale(3.2);  // about 300 dpi
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        ctx.AddPage(kPage, 23000, 10600, 900, 900, 900, 900, 0, 0, false);
        ly::StaffRowArgs row;
        row.staffNumber = 1;
        row.row = kRow;
        row.spaceAbove = 3500;
        row.lines = 5;
        row.lineDistance = 635;  // 5 points: 20 pixels
        row.spaceBelow = 2000;
        row.firstOfLine = row.lastOfLine = true;
        ctx.AddStaffRow(row);
        ctx.SelectStaff(kRow);
        ctx.UseRowOrigin();
        s = ctx.StaffSpacing();
    }

    int Y(int step) const { return ctx.StepCodeToY(ly::kStepOwnRow | step); }

    void Glyph(int index, int x, int baseline) {
        ctx.SetDevice(&dc, s);
        ctx.SelectFont(ly::kFontMusic);
        const char code = static_cast<char>(ly::GlyphCode(index));
        dc.TextOut(x, baseline, &code, 1);
    }
    int Advance(int index) {
        ctx.SetDevice(&dc, s);
        ctx.SelectFont(ly::kFontMusic);
        const char code = static_cast<char>(ly::GlyphCode(index));
        return dc.GetTextExtent(&code, 1).cx;
    }
    // A note head centred on STEP with an up stem of 3.5 spaces; FLAGS flags.
    void Note(int step, int x, int head, int flags = 0) {
        Glyph(head, x, Y(step) + s / 2);
        if (head == ly::kGlyphHeadWhole) return;
        const int stemX = x + Advance(head) - ctx.GetLineWidth();
        const int top = Y(step) - 7 * s / 2;
        dc.Rectangle(stemX, top, stemX + ctx.GetLineWidth(), Y(step));
        if (flags > 0) Glyph(ly::kGlyphFlagUp1 + flags - 1, stemX + ctx.GetLineWidth(), top + 3 * s);
    }

    CETextStyleMgr styles;
    CDC dc;
    CScoreDrawContext ctx;
    int s = 0;
};

TEST(StaffPicture, StaffWithGlyphsIsWrittenAsPng) {
    Picture p;
    CScoreDrawContext& ctx = p.ctx;
    CDC& dc = p.dc;
    ASSERT_EQ(p.s, 20);
    const int left = ctx.Px(0), right = ctx.Px(21000);

    // Staff lines and barlines in the default colour at full strength.
    ctx.BeginChunk(ly::kColourFullStrength, -1, 0);
    for (int step = 0x8000; step <= 0x8008; step += 2)
        dc.Rectangle(left, p.Y(step) - 1, right, p.Y(step) + 1);
    dc.Rectangle(right - 3, p.Y(0x8008) - 1, right, p.Y(0x8000) + 1);
    p.Glyph(ly::kGlyphClefG, left + 10, p.Y(0x8002));
    p.Glyph(4, left + 88, p.Y(0x8004));  // 4/4
    p.Glyph(4, left + 88, p.Y(0x8000));
    // A sharp on F (top line) as a key signature.
    p.Glyph(ly::kGlyphSharp, left + 60, p.Y(0x8008));
    ctx.EndChunk(1);

    // Voice 1 at full strength: quarter, eighth with a flag, a dotted half.
    ctx.BeginChunk(ly::kColourFullStrength, 0, 0);
    p.Note(0x8002, left + 130, ly::kGlyphHeadFilled);
    p.Note(0x8005, left + 190, ly::kGlyphHeadFilled, 1);
    p.Note(0x8003, left + 250, ly::kGlyphHeadOpen);
    p.Glyph(ly::kGlyphDot, left + 250 + p.Advance(ly::kGlyphHeadOpen) + 6, p.Y(0x8003) + p.s / 3);
    ctx.EndChunk(1);
    dc.Rectangle(left + 330, p.Y(0x8008) - 1, left + 332, p.Y(0x8000) + 1);

    // Voice 2 (red), a selected note, a hidden rest, a highlighted whole note.
    ctx.BeginChunk(ly::kColourFullStrength, 1, 0);
    p.Note(0x7FFE, left + 350, ly::kGlyphHeadFilled);
    dc.Rectangle(left + 344, p.Y(0x7FFE) - 1, left + 350 + p.Advance(ly::kGlyphHeadFilled) + 6,
                 p.Y(0x7FFE) + 1);
    ctx.EndChunk(1);
    ctx.BeginChunk(ly::kColourSelected, 0, 0);
    p.Glyph(ly::kGlyphFlat, left + 400, p.Y(0x8006));
    p.Note(0x8006, left + 420, ly::kGlyphHeadFilled);
    ctx.EndChunk(1);
    ctx.BeginChunk(ly::kColourHidden, 2, 0);
    p.Glyph(ly::kGlyphRest1 + 3, left + 480, p.Y(0x8004) + 3 * p.s / 2);  // quarter rest
    ctx.EndChunk(1);
    ctx.BeginChunk(ly::kColourHighlighted, 0, 0);
    p.Note(0x8004, left + 530, ly::kGlyphHeadWhole);
    ctx.EndChunk(1);
    dc.Rectangle(left + 600, p.Y(0x8008) - 1, left + 602, p.Y(0x8000) + 1);
    p.Glyph(ly::kGlyphFermataAbove, left + 620, p.Y(0x8008) - p.s);
    p.Glyph(ly::kGlyphRest1 + 1, left + 625, p.Y(0x8006));  // whole rest hangs from the 4th line

    // A dynamics letter in its text-style slot (no settings: slot 1) and a title block.
    ctx.BeginChunk(ly::kColourFullStrength, -1, 0);
    ctx.SetDevice(&dc, p.s);
    ctx.SelectFont(ly::kFontDynamics);
    dc.TextOut(left + 130, p.Y(0x7FF8), "mf", 2);
    TextBlock title;
    title.Init("Allegro moderato", 0);
    TextBlockRenderer tr(&dc, title, &p.styles, ctx.GetScale(), false);
    tr.Draw(left, p.Y(0x8008) - 3 * p.s - tr.GetHeight());
    ctx.EndChunk(1);
    EXPECT_EQ(ctx.PenDepth(), 0u);

    const std::filesystem::path out = lytest::OutputDir() / "drawing_staff.png";
    ASSERT_TRUE(ly::SaveDCAsPng(dc, out.string()));
    EXPECT_TRUE(std::filesystem::exists(out));

    // The top staff line is black; the highlighted whole note is yellow; the selected flat
    // is in the selection colour; a pixel between the lines stays white.
    EXPECT_EQ(dc.GetPixel(left + 5, p.Y(0x8008)), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(left + 5, p.Y(0x8007)), RGB(255, 255, 255));
    int yellow = 0, selected = 0, red = 0;
    for (int y = p.Y(0x800C); y < p.Y(0x7FFA); ++y)
        for (int x = left + 340; x < left + 600; ++x) {
            COLORREF c = dc.GetPixel(x, y);
            yellow += c == RGB(255, 255, 0);
            selected += c == RGB(128, 128, 64);
            red += c == RGB(204, 0, 0);
        }
    EXPECT_GT(yellow, 50);
    EXPECT_GT(selected, 50);
    EXPECT_GT(red, 50);
}

}  // namespace
