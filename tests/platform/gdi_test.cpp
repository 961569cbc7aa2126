// Device contexts, drawing objects, text and bitmaps.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/gdi.h"
#include "platform/gdi_private.h"
#include "tests/support/test_support.h"

using ly::CRecordingDC;

namespace {

// Doubles as the expected value of untouched pixels: a memory DC created without a fill colour
// starts white, so kWhite at a probed point means that nothing was drawn there.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Builds a LOGFONT from a zeroed structure, so width, escapement and the style flags stay at their
// defaults unless the caller sets them afterwards. The sign of height matters: negative asks for a
// character height, positive for a cell height.
LOGFONT Font(const char* face, int height, int weight = FW_NORMAL) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copying at most LF_FACESIZE - 1 characters into the zeroed field keeps the last byte as
    // terminator; a longer face name is cut.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Looks for the font file itself, so a test can skip or choose a text face where the music font
// has not been built. The enumeration test also demands that the face is listed exactly when this
// returns true.
bool HaveMusicFont() { return std::filesystem::exists(ly::ProgramFontsFolder() + "/Tessel11.ttf"); }

// Bounding box of pixels darker than mid grey.
QRect InkBox(const CDC& dc, int w, int h) {
    // Starts as a null rectangle, which QRect's union ignores, so the first dark pixel sets the
    // box and a picture without ink returns an empty one. QRect's right() and bottom() name the
    // last pixel inside the box, not the one after it.
    QRect box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Reads in logical units and through the clip. A pixel outside the clip reads as
            // CLR_INVALID, whose three components are 255, so it counts as paper here.
            COLORREF c = dc.GetPixel(x, y);
            // 384 is three times 128. Pure red adds up to 255 and therefore counts as ink too,
            // while white adds up to 765.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// copy() makes a deep copy, so a snapshot keeps its pixels while drawing goes on in the DC. The
// result of Pixels() is dereferenced unchecked, so this is for DCs that draw into an image.
QImage Snapshot(const CDC& dc) { return dc.Impl().Pixels()->copy(); }

}  // namespace

// Probes the last pixel inside and the first one outside each shape. Rectangle(2, 3, 10, 12)
// covers x 2..9 and y 3..11, with the one-pixel outline on its border and the brush in x 3..8, y
// 4..10.
TEST(Gdi, RectangleAndFillRectExcludeRightAndBottom) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 30, 30));
    CPen pen(PS_SOLID, 1, kBlack);
    CBrush brush(kRed);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.Rectangle(2, 3, 10, 12);
    EXPECT_EQ(dc.GetPixel(2, 3), kBlack);
    EXPECT_EQ(dc.GetPixel(9, 3), kBlack);
    EXPECT_EQ(dc.GetPixel(10, 3), kWhite);
    EXPECT_EQ(dc.GetPixel(2, 11), kBlack);
    EXPECT_EQ(dc.GetPixel(2, 12), kWhite);
    EXPECT_EQ(dc.GetPixel(9, 11), kBlack);
    EXPECT_EQ(dc.GetPixel(3, 4), kRed);
    EXPECT_EQ(dc.GetPixel(8, 10), kRed);

    // FillRect uses no pen, so the brush reaches the very edge of the half-open rectangle: x
    // 12..19 and y 3..11.
    RECT r{12, 3, 20, 12};
    dc.FillRect(&r, &brush);
    EXPECT_EQ(dc.GetPixel(12, 3), kRed);
    EXPECT_EQ(dc.GetPixel(19, 11), kRed);
    EXPECT_EQ(dc.GetPixel(20, 11), kWhite);
    EXPECT_EQ(dc.GetPixel(19, 12), kWhite);

    // Without a pen the filled area loses its last column and row.
    dc.SelectStockObject(NULL_PEN);
    // With a pen these coordinates would cover x 2..9, y 15..24. With NULL_PEN the fill ends at x
    // 8 and y 23, one column and one row earlier, unlike FillRect above.
    dc.Rectangle(2, 15, 10, 25);
    EXPECT_EQ(dc.GetPixel(2, 15), kRed);
    EXPECT_EQ(dc.GetPixel(8, 23), kRed);
    EXPECT_EQ(dc.GetPixel(9, 23), kWhite);
    EXPECT_EQ(dc.GetPixel(8, 24), kWhite);

    // A line leaves out its end point.
    dc.SelectObject(&pen);
    dc.MoveTo(12, 20);
    dc.LineTo(20, 20);
    EXPECT_EQ(dc.GetPixel(12, 20), kBlack);
    EXPECT_EQ(dc.GetPixel(19, 20), kBlack);
    EXPECT_EQ(dc.GetPixel(20, 20), kWhite);
}

// Follows one pen slot through selecting, saving and restoring: each SelectObject hands back the
// pen it displaced, and RestoreDC brings back the pen, text colour and viewport origin that were
// in force at SaveDC.
TEST(Gdi, SelectObjectReturnsDisplacedAndRestoreDCRestores) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 10, 10));
    CPen a(PS_SOLID, 1, kRed), b(PS_DASH, 1, kBlack);
    // The pen the DC started with. It goes back in at the end, because a and b are declared after
    // dc and so are destroyed before it.
    CPen* original = dc.SelectObject(&a);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(dc.SelectObject(&b), &a);
    // Saved while b is selected. The three changes that follow each alter a different part of the
    // state, so a restore that covered the pen alone would fail on the text colour or the origin.
    int saved = dc.SaveDC();
    dc.SelectObject(&a);
    dc.SetTextColor(kRed);
    dc.SetViewportOrg(5, 5);
    EXPECT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetCurrentPen(), &b);
    EXPECT_EQ(dc.GetTextColor(), kBlack);
    EXPECT_EQ(dc.GetViewportOrg().x, 0);
    EXPECT_EQ(dc.SelectObject(original), &b);
    // -1 means the most recently saved state. The only one was used up by the restore above, so
    // there is nothing left to go back to and the call has to fail.
    EXPECT_FALSE(dc.RestoreDC(-1));
}

// The DC must notice when the font it holds is destroyed: asking for the current font, or
// selecting another one, would otherwise hand out a pointer to freed memory.
TEST(Gdi, AnObjectDestroyedWhileSelectedIsNeitherReadNorHandedBack) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 10, 10));
    LOGFONT lf{};
    lf.lfHeight = 12;
    auto gone = std::make_unique<CFont>();
    ASSERT_TRUE(gone->CreateFontIndirect(&lf));
    dc.SelectObject(gone.get());
    gone.reset();
    EXPECT_EQ(dc.GetCurrentFont(), nullptr);
    CFont next;
    ASSERT_TRUE(next.CreateFontIndirect(&lf));
    // Normally this returns the displaced font. That font no longer exists, so null is the only
    // correct answer, and callers that put the old object back have to expect it.
    EXPECT_EQ(dc.SelectObject(&next), nullptr);
    EXPECT_EQ(dc.GetCurrentFont(), &next);
}

// One face with one requested height; the sign of lfHeight decides which of the two height rules
// the test checks.
struct HeightCase {
    const char* face;
    int lfHeight;
};

// Adds nothing of its own; it only gives TEST_P its parameter type.
class FontHeight : public ::testing::TestWithParam<HeightCase> {};

// The cell height is ascent plus descent, and the character height is the cell less the internal
// leading. So Arial at -20 must give tmHeight - tmInternalLeading == 20, and Arial at 30 must give
// tmHeight == 30, both exactly and not merely within rounding.
TEST_P(FontHeight, NegativeIsCharacterHeightPositiveIsCellHeight) {
    HeightCase c = GetParam();
    if (std::strcmp(c.face, "Tessel11") == 0 && !HaveMusicFont()) GTEST_SKIP() << "no music font built";
    // Metrics come from the font and not from pixels, so a recording DC is enough and no bitmap
    // has to be set up.
    CRecordingDC dc;
    CFont font;
    LOGFONT lf = Font(c.face, c.lfHeight);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    if (c.lfHeight < 0)
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.lfHeight);
    else
        EXPECT_EQ(tm.tmHeight, c.lfHeight);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_EQ(dc.GetTextExtent("0", 1).cy, tm.tmHeight);
}

INSTANTIATE_TEST_SUITE_P(Faces, FontHeight,
                         ::testing::Values(HeightCase{"Arial", -20}, HeightCase{"Arial", 30},
                                           HeightCase{"Times New Roman", -13},
                                           HeightCase{"Times New Roman", 50}, HeightCase{"MS Sans Serif", 12},
                                           HeightCase{"MS Shell Dlg", -11}, HeightCase{"Tessel11", 64},
                                           HeightCase{"Tessel11", -40}),
                         [](const ::testing::TestParamInfo<HeightCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, and the names must differ within the suite. Spaces
                             // are dropped and the sign is spelled out, so {"Times New Roman",
                             // -13} becomes TimesNewRoman_minus13.
                             std::string name = info.param.face;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             int h = info.param.lfHeight;
                             return name + (h < 0 ? "_minus" : "_plus") + std::to_string(h < 0 ? -h : h);
                         });

// Checks horizontal stretching through lfWidth first, then goes back to the normal font to compare
// the three ways of asking for an advance width.
TEST(Gdi, WidthStretchesAndMetricsAgree) {
    ly::CRecordingDC dc;
    LOGFONT lf = Font("Times New Roman", -40);
    CFont normal, wide;
    ASSERT_TRUE(normal.CreateFontIndirect(&lf));
    dc.SelectObject(&normal);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    CSize n = dc.GetTextExtent("{{{{", 4);
    // A nonzero lfWidth asks for an average character width, so twice the normal font's average
    // doubles each advance. lfHeight is left at -40, which is why the extent's height must not
    // change.
    lf.lfWidth = tm.tmAveCharWidth * 2;
    ASSERT_TRUE(wide.CreateFontIndirect(&lf));
    dc.SelectObject(&wide);
    CSize w = dc.GetTextExtent("{{{{", 4);
    // Four characters were measured; the tolerance leaves about one pixel for rounding in each
    // advance.
    EXPECT_NEAR(w.cx, 2 * n.cx, 4);
    EXPECT_EQ(w.cy, n.cy);

    // Glyph metrics, ABC widths and the text extent describe the same advance.
    dc.SelectObject(&normal);
    GLYPHMETRICS gm{};
    // A FIXED holds its fraction before its whole part, so {0, 1} is 1.0 and these four entries
    // form the identity matrix.
    MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    ASSERT_NE(dc.GetGlyphOutline('H', GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
    ABC abc{};
    ASSERT_TRUE(dc.GetCharABCWidths('H', 'H', &abc));
    EXPECT_EQ(gm.gmCellIncX, dc.GetTextExtent("H", 1).cx);
    // A is the blank before the glyph, B its inked width and C the blank after it; A and C can be
    // negative. Together they make up the advance, so B alone has to equal the black box width
    // checked next.
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, gm.gmCellIncX);
    EXPECT_EQ(static_cast<UINT>(abc.abcB), gm.gmBlackBoxX);
    EXPECT_GT(gm.gmptGlyphOrigin.y, 20);  // cap height of a 40-pixel em
    EXPECT_LE(gm.gmptGlyphOrigin.y, tm.tmAscent);
    EXPECT_NEAR(static_cast<int>(gm.gmBlackBoxY), gm.gmptGlyphOrigin.y, 1);  // 'H' sits on the baseline
}

// Draws one 'H' at the same reference point (100, 60) under four alignments and finds out from the
// ink where it landed. The expected places are worked out from the font's own metrics, so they
// hold for whatever size the font turns out to have.
TEST(Gdi, TextAlignPlacesTextLikeWindows) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 200, 120));
    CFont font;
    LOGFONT lf = Font("Arial", -40);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    ABC abc{};
    dc.GetCharABCWidths('H', 'H', &abc);
    const int cx = dc.GetTextExtent("H", 1).cx;

    // Expected position for one alignment. TA_TOP puts the reference at the top of the cell, so
    // the baseline is tmAscent below it; TA_BOTTOM puts it at the bottom, so the baseline is
    // tmDescent above it.
    struct Case {
        UINT align;
        int baseline;  // where the baseline lands for reference y = 60
        int left;      // where the advance box starts for reference x = 100
    } cases[] = {
        {TA_BASELINE | TA_CENTER, 60, 100 - cx / 2},
        {TA_BASELINE | TA_RIGHT, 60, 100 - cx},
        {TA_TOP | TA_LEFT, 60 + tm.tmAscent, 100},
        {TA_BOTTOM | TA_CENTER, 60 - tm.tmDescent, 100 - cx / 2},
    };
    for (const Case& c : cases) {
        RECT all{0, 0, 200, 120};
        // Wipes the previous letter; otherwise InkBox would return the union of both drawings.
        dc.FillSolidRect(&all, kWhite);
        dc.SetTextAlign(c.align);
        dc.TextOut(100, 60, "H", 1);
        QRect ink = InkBox(dc, 200, 120);
        SCOPED_TRACE(c.align);
        // 'H' stands on the baseline, so its last inked row is the one just above: row 59 for a
        // baseline of 60. On the left, abcA is the blank between the start of the advance box and
        // the ink.
        EXPECT_EQ(ink.bottom(), c.baseline - 1);
        EXPECT_NEAR(ink.left(), c.left + abc.abcA, 1);
        EXPECT_NEAR(ink.width(), static_cast<int>(abc.abcB), 1);
    }
}

// A caption too long for its box ends in "..." inside the box; one that fits is drawn whole.
TEST(Gdi, EndEllipsisShortensALineThatDoesNotFit) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 200, 40));
    CFont font;
    LOGFONT lf = Font("Arial", -20);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // Width of the three dots, needed below to find the columns that hold them.
    const int dots = dc.GetTextExtent("...", 3).cx;
    RECT all{0, 0, 200, 40};

    dc.FillSolidRect(&all, kWhite);
    // The right edge is exclusive, so the last column that may carry ink is 59.
    RECT narrow{0, 0, 60, 40};
    dc.DrawText("Articulations", -1, &narrow, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
    const QRect ink = InkBox(dc, 200, 40);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), 60);
    // The last ink is the dots: on the baseline, below the letters' x-height.
    const int baseline = tm.tmAscent;
    // Walks the columns of the dots only, starting three pixels late so that the letter before
    // them is not caught. With DT_TOP the cell starts at y 0, which is why the ascent itself is
    // the baseline's row.
    for (int x = ink.right() - dots + 3; x <= ink.right(); ++x)
        for (int y = 0; y < 40; ++y) {
            const COLORREF c = dc.GetPixel(x, y);
            // Dots lie in the lowest quarter of the ascent. Ink higher up would belong to a
            // letter, meaning that the text was cut off without an ellipsis.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 384)
                EXPECT_GT(y, baseline - tm.tmAscent / 4) << x;
        }

    dc.FillSolidRect(&all, kWhite);
    RECT wide{0, 0, 200, 40};
    // The same flags on a text that fits. A count of -1 means that the string ends at its
    // terminator. Were the ellipsis added here as well, the ink would end well beyond the width of
    // "Tempo".
    dc.DrawText("Tempo", -1, &wide, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
    const int width = dc.GetTextExtent("Tempo", 5).cx;
    EXPECT_NEAR(InkBox(dc, 200, 40).right(), width - 1, 2);
}

// The text starts at (60, 180) and has to run up the bitmap, so its ink lies above that row and,
// with the letters turned a quarter to the left, to the left of column 60.
TEST(Gdi, EscapementRotatesCounterClockwise) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 120, 200));
    LOGFONT lf = Font("Arial", -20);
    // Both angles are in tenths of a degree, so 900 is a quarter turn counter-clockwise.
    // Escapement turns the line of text and orientation the single letters; they are set alike so
    // that the letters turn with the line.
    lf.lfEscapement = lf.lfOrientation = 900;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    dc.TextOut(60, 180, "HHHHH", 5);
    QRect ink = InkBox(dc, 120, 200);
    EXPECT_GT(ink.height(), 3 * ink.width());
    EXPECT_LE(ink.bottom(), 180);
    EXPECT_LT(ink.right(), 60);  // ascent lies to the left of a text running upwards
}

// Rubber-band drawing depends on this: drawing the same figure again must remove it and leave the
// picture exactly as it was, corners and crossings included.
TEST(Gdi, XorDrawnTwiceRestoresEveryPixel) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 64, 48));
    // A varied background, with all three channels changing from pixel to pixel. On a plain one, a
    // pixel restored to its neighbour's value would go unnoticed.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) dc.SetPixel(x, y, RGB(x * 4, y * 5, (x * y) & 255));
    QImage before = Snapshot(dc);
    CPen pen(PS_SOLID, 0, RGB(255, 255, 255));
    CPen wide(PS_SOLID, 3, RGB(90, 200, 17));
    // Each of these operations undoes itself: D ^ P ^ P is D, inverting the result of the XOR
    // twice cancels out, and R2_NOT inverts the destination without using the pen's colour.
    for (int rop : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
        dc.SetROP2(rop);
        // Both passes make the same calls in the same order. A pixel touched n times in one pass,
        // as where the thin triangle and the wide line cross, is touched 2n times in all, so it
        // returns to its value whatever n is.
        for (int pass = 0; pass < 2; ++pass) {
            dc.SelectObject(&pen);
            dc.MoveTo(1, 1);
            dc.LineTo(60, 40);
            dc.LineTo(5, 44);
            dc.LineTo(1, 1);
            dc.SelectObject(&wide);
            dc.MoveTo(10, 30);
            dc.LineTo(50, 5);
            // Without this check, a DC that drew nothing at all would pass the comparison after
            // the second pass.
            if (pass == 0) {
                EXPECT_NE(Snapshot(dc), before) << rop;
            }
        }
        EXPECT_EQ(Snapshot(dc), before) << rop;
    }
}

TEST(Gdi, BlitRasterOperations) {
    // One pixel: destination D, source S, brush P; expected values by the operations' definitions.
    const COLORREF D = RGB(0xF0, 0x0F, 0x55), S = RGB(0xCC, 0x33, 0xFF), P = RGB(0x12, 0x34, 0x56);
    // Worked on the red channel, with D 0xF0, S 0xCC and P 0x12: AND gives 0xC0, OR 0xFC, XOR
    // 0x3C, NOT S 0x33, P XOR D 0xE2 and NOT D 0x0F. The three channels have different bits, so
    // two operations cannot be mistaken for each other.
    struct Case {
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {SRCCOPY, S},
        {SRCAND, RGB(0xC0, 0x03, 0x55)},
        {SRCPAINT, RGB(0xFC, 0x3F, 0xFF)},
        {SRCINVERT, RGB(0x3C, 0x3C, 0xAA)},
        {NOTSRCCOPY, RGB(0x33, 0xCC, 0x00)},
        {PATINVERT, RGB(0xE2, 0x3B, 0x03)},
        {PATCOPY, P},
        {DSTINVERT, RGB(0x0F, 0xF0, 0xAA)},
    };
    // One source serves every case because it is only read. The destination is created anew each
    // time, since most operations depend on what it held before.
    CDC src;
    ASSERT_TRUE(ly::CreateMemoryDC(src, 4, 4, S));
    for (const Case& c : cases) {
        CDC dst;
        ASSERT_TRUE(ly::CreateMemoryDC(dst, 4, 4, D));
        CBrush brush(P);
        dst.SelectObject(&brush);
        // The block covers pixels (1, 1) to (2, 2), so the probes below are its two opposite
        // corners and the first pixel diagonally outside it.
        EXPECT_TRUE(dst.BitBlt(1, 1, 2, 2, &src, 0, 0, c.rop));
        EXPECT_EQ(dst.GetPixel(1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.GetPixel(2, 2), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.GetPixel(3, 3), D);
    }
}

// A plain copy from an offset in the source to an offset in a clipped destination: every pixel
// where the clip lets it through, nothing elsewhere; a block reaching past the source is refused.
TEST(Gdi, CopyBlitTakesEachPixelFromItsPlaceInsideTheClip) {
    CDC src;
    ASSERT_TRUE(ly::CreateMemoryDC(src, 20, 10));
    // Red encodes the column and green the row, so a wrong offset shows up as a wrong colour and
    // even tells how far off it was.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) src.SetPixel(x, y, RGB(x * 10, y * 20, 77));
    CDC dst;
    ASSERT_TRUE(ly::CreateMemoryDC(dst, 16, 12, kWhite));
    // Leaves x 3..11 and y 2..7 open, which is smaller than the copied block on all four sides, so
    // the copy has to move its source start along with the clip.
    dst.IntersectClipRect(3, 2, 12, 8);
    // Destination (x, y) takes source (x + 3, y). The first open pixel, (3, 2), must therefore
    // show source (6, 2), which is RGB(60, 40, 77), and not the block's first pixel (4, 1).
    ASSERT_TRUE(dst.BitBlt(1, 1, 14, 9, &src, 4, 1, SRCCOPY));
    // GetPixel is clipped as well and would answer CLR_INVALID for the border that the loop
    // compares with white.
    dst.SelectClipRgn(nullptr);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool copied = x >= 3 && x < 12 && y >= 2 && y < 8;
            EXPECT_EQ(dst.GetPixel(x, y), copied ? RGB((x - 1 + 4) * 10, (y - 1 + 1) * 20, 77) : kWhite)
                << x << "," << y;
        }
    CDC edge;
    ASSERT_TRUE(ly::CreateMemoryDC(edge, 8, 8, kWhite));
    // Only 4 x 4 of the requested 8 x 8 pixels lie inside the 20 x 10 source. The call still
    // reports success, and (1, 1) receives source (17, 7), which is RGB(170, 140, 77).
    ASSERT_TRUE(edge.BitBlt(0, 0, 8, 8, &src, 16, 6, SRCCOPY));
    EXPECT_EQ(edge.GetPixel(1, 1), RGB(170, 140, 77));
}

// Going down to one bit, a pixel turns white only if it equals the source DC's background colour
// exactly; brightness plays no part. Masks for transparent drawing are made this way.
TEST(Gdi, ColourToMonochromeKeysOnBackgroundColour) {
    const COLORREF magenta = RGB(255, 0, 255);
    CDC colour;
    ASSERT_TRUE(ly::CreateMemoryDC(colour, 3, 1, magenta));
    colour.SetPixel(1, 0, RGB(255, 255, 255));
    colour.SetPixel(2, 0, RGB(10, 20, 30));
    // Set on the source, not on the mask's DC: the source's background colour is the key that the
    // copy compares with.
    colour.SetBkColor(magenta);
    CDC maskDC;
    ASSERT_TRUE(maskDC.CreateCompatibleDC(&colour));
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(3, 1, 1, 1, nullptr));
    maskDC.SelectObject(&mask);
    ASSERT_TRUE(maskDC.BitBlt(0, 0, 3, 1, &colour, 0, 0, SRCCOPY));
    EXPECT_EQ(maskDC.GetPixel(0, 0), kWhite);  // the key colour
    EXPECT_EQ(maskDC.GetPixel(1, 0), kBlack);  // white is not the key
    EXPECT_EQ(maskDC.GetPixel(2, 0), kBlack);

    // Monochrome to colour: 0 bits take the text colour, 1 bits the background colour.
    CDC out;
    ASSERT_TRUE(ly::CreateMemoryDC(out, 3, 1));
    // In this direction the colours come from the destination DC. Mask bits 1, 0, 0 therefore turn
    // into background, text, text.
    out.SetTextColor(RGB(1, 2, 3));
    out.SetBkColor(RGB(200, 100, 50));
    ASSERT_TRUE(out.BitBlt(0, 0, 3, 1, &maskDC, 0, 0, SRCCOPY));
    EXPECT_EQ(out.GetPixel(0, 0), RGB(200, 100, 50));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(1, 2, 3));
}

TEST(Gdi, MonochromeDibRoundTripsAndStretches) {
    // 13 x 3, bottom-up, rows padded to 4 bytes; palette black, white.
    struct {
        // BITMAPINFO declares room for one palette entry only. This structure has the same layout
        // with two, and is passed by a cast wherever a BITMAPINFO is expected.
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info{};
    info.h = BITMAPINFOHEADER{40, 13, 3, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // RGBQUAD stores blue, green, red and a reserved byte, the reverse of RGB(). For black and
    // white the order makes no difference.
    info.colours[0] = RGBQUAD{0, 0, 0, 0};
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    const BYTE bits[12] = {
        0xA5, 0xF0, 0, 0,  // bottom line: 1010 0101 1111 0 (x 0..12)
        0xFF, 0xF8, 0, 0,  // all white
        0x00, 0x08, 0, 0,  // top line: black but the last pixel
    };
    // 13 pixels need two bytes, and every DIB row is filled up to a multiple of four.
    EXPECT_EQ(DibStride(13, 1), 4);
    CBitmap bm;
    ASSERT_TRUE(bm.CreateBitmap(13, 3, 1, 1, nullptr));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    // The result is the number of lines taken over, so 3 stands for the whole picture.
    EXPECT_EQ(SetDIBits(mem.GetSafeHdc(), bm.GetSafeHandle(), 0, 3, bits,
                        reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              3);
    // Only the header is filled in; the palette stays zero, so the white entry checked below has
    // to come from GetDIBits.
    decltype(info) back{};
    back.h = info.h;
    BYTE got[12];
    // The comparison covers all 12 bytes, padding included. Filling the buffer with a value that
    // does not occur in the source makes a padding byte that was not written show up as a
    // difference.
    std::memset(got, 0xEE, sizeof got);
    ASSERT_EQ(GetDIBits(mem.GetSafeHdc(), bm.GetSafeHandle(), 0, 3, got, reinterpret_cast<BITMAPINFO*>(&back),
                        DIB_RGB_COLORS),
              3);
    EXPECT_EQ(std::memcmp(got, bits, sizeof bits), 0);
    EXPECT_EQ(back.colours[1].rgbRed, 255);
    EXPECT_EQ(back.h.biSizeImage, 12u);

    // Stretched three times onto a colour device: the top line of the picture is the last DIB row.
    mem.SelectObject(&bm);
    CDC out;
    ASSERT_TRUE(ly::CreateMemoryDC(out, 39, 9, RGB(0, 128, 0)));
    ASSERT_TRUE(out.StretchBlt(0, 0, 39, 9, &mem, 0, 0, 13, 3, SRCCOPY));
    auto expected = [&](int x, int yTop) {
        const BYTE* row = bits + (2 - yTop) * 4;
        return (row[x >> 3] & (0x80 >> (x & 7))) ? kWhite : kBlack;
    };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 39; ++x) ASSERT_EQ(out.GetPixel(x, y), expected(x / 3, y / 3)) << x << "," << y;

    // The same bits drawn directly with their own palette (white and black swapped).
    info.colours[0] = RGBQUAD{255, 255, 255, 0};
    info.colours[1] = RGBQUAD{0, 0, 0, 0};
    // Doubles the picture to 26 x 6 over the earlier blit, yet the result is 3, because source
    // lines are counted and not drawn ones. Pixel (25, 0) halves to column 12 of the top line,
    // whose bit is 1 and is now black.
    EXPECT_EQ(StretchDIBits(out.GetSafeHdc(), 0, 0, 26, 6, 0, 0, 13, 3, bits,
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
              3);
    EXPECT_EQ(out.GetPixel(0, 0), kWhite);   // top line, x 0: bit 0
    EXPECT_EQ(out.GetPixel(25, 0), kBlack);  // top line, x 12: bit 1
    EXPECT_EQ(out.GetPixel(17, 5), kBlack);  // bottom line, x 8: bit 1
    EXPECT_EQ(out.GetPixel(25, 5), kWhite);  // bottom line, x 12: bit 0
    EXPECT_EQ(out.GetPixel(27, 0), kBlack);  // from the earlier blit
    // A header on its own, with no palette behind it and a depth that DIBs do not have. The depth
    // must be refused before any colour is looked up.
    BITMAPINFOHEADER bad = info.h;
    bad.biBitCount = 3;
    EXPECT_EQ(StretchDIBits(out.GetSafeHdc(), 0, 0, 1, 1, 0, 0, 1, 1, bits,
                            reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS, SRCCOPY),
              static_cast<int>(GDI_ERROR));
}

TEST(Gdi, ColourDibRowsArePaddedAndBottomUp) {
    // 2 x 2, 24 bits: rows of 6 bytes padded to 8. Bottom row blue, red; top row green, white.
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Pixels are stored as blue, green, red. The first row is therefore 255,0,0 for blue, then
    // 0,0,255 for red, then two padding bytes. Reading the rows without the padding would shift
    // the colours of the upper row.
    const BYTE bits[16] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    CDC out;
    ASSERT_TRUE(ly::CreateMemoryDC(out, 2, 2));
    EXPECT_EQ(SetDIBitsToDevice(out.GetSafeHdc(), 0, 0, 2, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out.GetPixel(0, 1), RGB(0, 0, 255));
    EXPECT_EQ(out.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(out.GetPixel(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(255, 255, 255));
}

// Clip rectangles are given in logical units and regions in device units. The first half works
// with a shifted origin to tell the two apart, the second with a region that has a hole.
TEST(Gdi, ClipRegionStopsDrawingOutsideIt) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 40, 40));
    CBrush red(kRed);
    dc.SetViewportOrg(10, 0);
    EXPECT_EQ(dc.IntersectClipRect(0, 5, 20, 15), SIMPLEREGION);  // device x 10..29
    RECT box{};
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 20);
    // Logical -10..29 is device 0..39, the full width of the bitmap, so anything left white was
    // held back by the clip and not by the size of the fill.
    RECT all{-10, 0, 30, 40};
    dc.FillRect(&all, &red);
    EXPECT_EQ(dc.GetPixel(0, 5), kRed);
    EXPECT_EQ(dc.GetPixel(19, 14), kRed);
    EXPECT_EQ(dc.GetPixel(20, 14), CLR_INVALID);  // outside the clip
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetPixel(20, 14), kWhite);
    EXPECT_EQ(dc.GetPixel(0, 15), kWhite);
    EXPECT_EQ(dc.GetPixel(-1, 5), kWhite);

    // A region (device units) with a hole; drawing of every kind stays inside it.
    dc.SetViewportOrg(0, 0);
    CRgn outer, hole, ring;
    outer.CreateRectRgn(0, 20, 40, 40);
    hole.CreateRectRgn(10, 25, 30, 35);
    // CombineRgn stores its result in a region that must already exist, so an empty one is created
    // first.
    ring.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(ring.CombineRgn(&outer, &hole, RGN_DIFF), COMPLEXREGION);
    dc.SelectClipRgn(&ring);
    CPen pen(PS_SOLID, 1, kBlack);
    dc.SelectObject(&pen);
    // The line crosses the hole, which covers x 10..29 and y 25..34. One call has to draw two
    // separate pieces, probed at x 5 and x 35 with the gap at x 20 between them.
    dc.MoveTo(0, 30);
    dc.LineTo(40, 30);
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetPixel(5, 30), kBlack);
    EXPECT_EQ(dc.GetPixel(20, 30), kWhite);
    EXPECT_EQ(dc.GetPixel(35, 30), kBlack);
    // The clip was just removed, so this starts from the whole bitmap and leaves only rows 38 and
    // 39 open to the PatBlt.
    dc.ExcludeClipRect(0, 0, 40, 38);
    dc.PatBlt(0, 0, 40, 40, BLACKNESS);
    EXPECT_EQ(dc.GetPixel(5, 37), CLR_INVALID);  // reading is clipped too
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetPixel(5, 37), kWhite);
    EXPECT_EQ(dc.GetPixel(5, 38), kBlack);
}

// A clip with no area lets nothing through, also after other clips; only a null region turns
// clipping off.
TEST(Gdi, AnEmptyClipRegionClipsEverything) {
    // A way to reach an empty clip; clip applies it to the DC and checks the region type reported
    // on the way.
    struct Case {
        const char* name;
        std::function<void(CDC&)> clip;
    };
    const Case cases[] = {
        {"empty region",
         [](CDC& dc) {
             // The region object is destroyed when the lambda ends, before the drawing starts, so
             // the DC has to go on clipping without it.
             CRgn none;
             none.CreateRectRgn(0, 0, 0, 0);
             EXPECT_EQ(dc.SelectClipRgn(&none), NULLREGION);
         }},
        {"regions without overlap",
         [](CDC& dc) {
             // Two regions that do not touch: the intersection is valid but has no area, and
             // selecting it must not be treated like selecting a null region.
             CRgn a, b, none;
             a.CreateRectRgn(0, 0, 10, 10);
             b.CreateRectRgn(20, 20, 30, 30);
             none.CreateRectRgn(0, 0, 0, 0);
             EXPECT_EQ(none.CombineRgn(&a, &b, RGN_AND), NULLREGION);
             EXPECT_EQ(dc.SelectClipRgn(&none), NULLREGION);
         }},
        {"rectangles without overlap",
         [](CDC& dc) {
             dc.IntersectClipRect(0, 0, 10, 10);
             EXPECT_EQ(dc.IntersectClipRect(20, 20, 30, 30), NULLREGION);
         }},
        {"all excluded", [](CDC& dc) { EXPECT_EQ(dc.ExcludeClipRect(-5, -5, 45, 45), NULLREGION); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDC dc;
        ASSERT_TRUE(ly::CreateMemoryDC(dc, 40, 40));
        // A clip used and let go first.
        {
            // Lets a clip be set, drawn through and removed before the empty one arrives, so that
            // clipping state left over from it would show up in the count below.
            CRgn one;
            one.CreateRectRgn(10, 0, 20, 40);
            dc.SelectClipRgn(&one);
            CBrush blue(RGB(0, 0, 255));
            RECT all{0, 0, 40, 40};
            dc.FillRect(&all, &blue);
            dc.SelectClipRgn(nullptr);
            CBrush white(kWhite);
            dc.FillRect(&all, &white);
        }
        c.clip(dc);
        RECT box{1, 1, 1, 1};
        EXPECT_EQ(dc.GetClipBox(&box), NULLREGION);
        CBrush red(kRed);
        RECT all{0, 0, 40, 40};
        dc.FillRect(&all, &red);
        // One call of each kind follows, a wide line, an outlined shape, a raster fill and text,
        // because each of them has to obey the empty clip.
        CPen pen(PS_SOLID, 3, kBlack);
        dc.SelectObject(&pen);
        dc.MoveTo(0, 20);
        dc.LineTo(40, 20);
        dc.Rectangle(5, 5, 35, 35);
        dc.PatBlt(0, 0, 40, 40, BLACKNESS);
        dc.TextOut(2, 2, "Wm");
        // The clip must go before counting: through it GetPixel would return CLR_INVALID, which
        // differs from white, and every pixel would count as drawn.
        dc.SelectClipRgn(nullptr);
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) drawn += dc.GetPixel(x, y) != kWhite ? 1 : 0;
        EXPECT_EQ(drawn, 0);
        // A null region draws everywhere again.
        dc.FillRect(&all, &red);
        EXPECT_EQ(dc.GetPixel(20, 20), kRed);
    }
}

// Device coordinates are logical ones less the window origin plus the viewport origin. For (0, 0)
// that is 0 - 3 + 10 = 7 and 0 - 4 + 20 = 16; DPtoLP must undo it exactly.
TEST(Gdi, OriginsMapLogicalToDevice) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 40, 40));
    dc.SetViewportOrg(10, 20);
    dc.SetWindowOrg(3, 4);
    POINT p{0, 0};
    dc.LPtoDP(&p);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 16);
    dc.DPtoLP(&p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    dc.SetPixel(3, 4, kRed);
    // With both origins back at zero, logical and device units agree, so the read below shows the
    // device pixel that was really set: 3 - 3 + 10 and 4 - 4 + 20.
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    EXPECT_EQ(dc.GetPixel(10, 20), kRed);
}

// The log is what other tests can compare drawing code against, so both its exact wording and its
// order are pinned down here.
TEST(Gdi, RecordingDeviceLogsCallsInOrder) {
    ly::CRecordingDC dc(800, 600, 300, true);
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
    CPen pen(PS_DASH, 2, RGB(1, 2, 3));
    // Receives the brush that was displaced, not the NULL_BRUSH being selected; the test only
    // needs it to be non-null. The selection is logged as a SelectObject call.
    CBrush* hollow = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
    CPen* old = dc.SelectObject(&pen);
    dc.SetROP2(R2_XORPEN);
    dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    dc.MoveTo(1, 2);
    dc.LineTo(3, 4);
    dc.Rectangle(0, 0, 10, 10);
    POINT pts[3] = {{0, 0}, {5, 0}, {0, 5}};
    dc.Polygon(pts, 3);
    dc.TextOut(5, 6, "ab", 2);
    dc.SelectObject(old);
    // Measuring is a query and leaves no entry in the log, and neither do IsPrinting and
    // GetDeviceCaps above. Only calls that draw or change the DC's state appear in the expected
    // list.
    CSize ext = dc.GetTextExtent("ab", 2);
    EXPECT_GT(ext.cx, 0);
    EXPECT_NE(hollow, nullptr);
    std::vector<std::string> expected = {
        "SelectObject(brush(null))",
        "SelectObject(pen(1,2,RGB(1,2,3)))",
        "SetROP2(R2_XORPEN)",
        "SetTextAlign(TA_CENTER|TA_BASELINE)",
        "MoveTo(1,2)",
        "LineTo(3,4)",
        "Rectangle(0,0,10,10)",
        "Polygon((0,0),(5,0),(0,5))",
        "TextOut(5,6,\"ab\")",
        "SelectObject(pen(0,0,RGB(0,0,0)))",
    };
    EXPECT_EQ(dc.Calls(), expected);
}

// Checks a few pixels whose colour is certain for each kind of shape and saves the whole picture,
// where the rest can be judged by eye.
TEST(Gdi, PensBrushesAndShapesDrawVisibly) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 240, 120));
    CPen dash(PS_DASH, 1, RGB(0, 0, 200)), dot(PS_DOT, 0, kBlack), wide(PS_DASH, 4, RGB(200, 0, 0));
    CBrush grey(RGB(128, 128, 128));
    dc.SelectObject(&dash);
    dc.MoveTo(5, 5);
    dc.LineTo(235, 5);
    // Dashes of a cosmetic pen: 18 on, 6 off.
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 0, 200));
    EXPECT_EQ(dc.GetPixel(22, 5), RGB(0, 0, 200));
    // The line starts at x 5, so the first dash covers 5..22, the gap 23..28, and the next dash
    // begins at 29.
    EXPECT_EQ(dc.GetPixel(23, 5), kWhite);
    EXPECT_EQ(dc.GetPixel(29, 5), RGB(0, 0, 200));
    dc.SelectObject(&dot);
    dc.MoveTo(5, 10);
    dc.LineTo(235, 10);
    dc.SelectObject(&wide);
    dc.MoveTo(5, 18);
    dc.LineTo(235, 18);
    dc.SelectObject(&grey);
    dc.SelectStockObject(BLACK_PEN);
    dc.Ellipse(10, 30, 60, 80);
    EXPECT_EQ(dc.GetPixel(35, 55), RGB(128, 128, 128));
    EXPECT_EQ(dc.GetPixel(11, 31), kWhite);
    // The corners are listed so that the outline crosses itself and winds twice around the centre.
    // Two crossings are an even number, hence outside for ALTERNATE, but a winding number of two
    // is not zero, hence inside for WINDING.
    POINT star[5] = {{100, 30}, {115, 80}, {75, 50}, {125, 50}, {85, 80}};
    dc.SetPolyFillMode(ALTERNATE);
    dc.Polygon(star, 5);
    EXPECT_EQ(dc.GetPixel(100, 55), kWhite);  // the centre is outside with ALTERNATE
    // Moves the same star 60 pixels to the right, so that its centre goes from (100, 55) to (160,
    // 55) and the first star stays visible for comparison.
    for (POINT& p : star) p.x += 60;
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(star, 5);
    EXPECT_EQ(dc.GetPixel(160, 55), RGB(128, 128, 128));
    // A start point, two control points and an end point; each further curve would need three more
    // points.
    POINT curve[4] = {{10, 110}, {40, 85}, {80, 85}, {110, 110}};
    dc.PolyBezier(curve, 4);
    POINT zig[4] = {{130, 110}, {150, 90}, {170, 110}, {190, 90}};
    dc.Polyline(zig, 4);
    RECT inv{200, 30, 230, 60};
    dc.InvertRect(&inv);
    EXPECT_EQ(dc.GetPixel(210, 40), kBlack);
    CFont font;
    LOGFONT lf = Font("Times New Roman", -18, FW_BOLD);
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    dc.SetTextColor(RGB(0, 100, 0));
    dc.SetBkColor(RGB(255, 255, 160));
    dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    dc.TextOut(190, 100, "Lento", 5);
    RECT box{120, 62, 238, 80};
    EXPECT_GT(dc.DrawText("a tempo", -1, &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER), 0);
    std::string path = (lytest::OutputDir() / "gdi_shapes.png").string();
    ASSERT_TRUE(ly::SaveDCAsPng(dc, path));
    QImage back(QString::fromStdString(path));
    EXPECT_EQ(back.size(), QSize(240, 120));
}

TEST(Gdi, EnumFontFamiliesListsUsableFaces) {
    std::vector<std::string> names;
    // Converts to a plain callback because it captures nothing; the list of names travels through
    // the LPARAM instead. Returning 1 asks for the next font, while 0 would end the enumeration.
    auto proc = [](const LOGFONT* lf, const TEXTMETRIC*, DWORD type, LPARAM p) -> int {
        reinterpret_cast<std::vector<std::string>*>(p)->push_back(lf->lfFaceName);
        EXPECT_EQ(type, TRUETYPE_FONTTYPE);
        return 1;
    };
    ly::CRecordingDC dc;
    EnumFontFamilies(dc.GetSafeHdc(), nullptr, proc, reinterpret_cast<LPARAM>(&names));
    for (const char* face : {"Arial", "Times New Roman", "MS Sans Serif", "MS Shell Dlg"})
        EXPECT_NE(std::find(names.begin(), names.end(), face), names.end()) << face;
    // Both directions count: the music face must be listed when its file is there and must not be
    // offered when it is not.
    EXPECT_EQ(HaveMusicFont(), std::find(names.begin(), names.end(), "Tessel11") != names.end());
    // Text faces come from fixed files, so their metrics are the same on every machine.
    EXPECT_NE(ly::FontFileFor("Arial", false, false).find("LiberationSans-Regular.ttf"), std::string::npos);
    EXPECT_NE(ly::FontFileFor("Times New Roman", true, true).find("LiberationSerif-BoldItalic.ttf"),
              std::string::npos);
}

// A new memory DC holds a one-bit bitmap until another is selected, even if it was made from a
// colour DC. Code that wants a colour bitmap has to name the colour DC, as b does, and not the
// fresh memory DC.
TEST(Gdi, CompatibleBitmapOfFreshMemoryDCIsMonochrome) {
    CDC screen;
    ASSERT_TRUE(ly::CreateMemoryDC(screen, 4, 4));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap a, b;
    ASSERT_TRUE(a.CreateCompatibleBitmap(&mem, 8, 8));
    ASSERT_TRUE(b.CreateCompatibleBitmap(&screen, 8, 8));
    BITMAP bm{};
    a.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    b.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
}

namespace {
// Paints from inside paintEvent as a window would, through a DC laid over the widget's QPainter.
class PaintWidget : public QWidget {
public:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        CDC dc;
        ly::AttachPainterDC(dc, &painter, size());
        CBrush brush(RGB(0, 0, 255));
        RECT r{10, 10, 30, 20};
        dc.FillRect(&r, &brush);
        // Detached while the painter still exists: painter is declared before dc and is destroyed
        // after it, and the DC must not keep using a painter that it does not own.
        ly::DetachDC(dc);
    }
};
}  // namespace

TEST(Gdi, PaintDeviceOnAWidget) {
    PaintWidget w;
    w.resize(50, 40);
    // grab() renders the widget into a pixmap by way of paintEvent, so the window need not be
    // shown.
    QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(29, 19), QColor(0, 0, 255));
    EXPECT_NE(shot.pixelColor(30, 19), QColor(0, 0, 255));
}

// Goes the whole way from printer DC to PDF and back to pixels. The calls must nest as StartDoc,
// then StartPage and EndPage for every page, then EndDoc; the file is read only after EndDoc.
TEST(Gdi, TwoPagePdfRendersBack) {
    lytest::TempDir tmp;
    std::string pdf = (tmp / "two.pdf").string();
    CDC dc;
    ly::PrintTarget target;
    target.pdfPath = pdf;
    target.dpi = 300;
    ASSERT_TRUE(ly::CreatePrinterDC(dc, target));
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
    // A4 is 210 x 297 mm: 210 / 25.4 * 300 is 2480.3 and 297 / 25.4 * 300 is 3507.9, hence the
    // small tolerance.
    EXPECT_NEAR(dc.GetDeviceCaps(PHYSICALWIDTH), 2480, 2);  // A4 at 300 dpi
    EXPECT_NEAR(dc.GetDeviceCaps(PHYSICALHEIGHT), 3508, 2);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 0);
    EXPECT_GT(dc.StartDoc("two pages"), 0);
    const bool music = HaveMusicFont();
    for (int page = 0; page < 2; ++page) {
        EXPECT_GT(dc.StartPage(), 0);
        CFont font;
        // With the music font built, page two draws with it so that both kinds of font pass
        // through the PDF; otherwise a text face takes its place and the page must still show ink.
        LOGFONT lf = (page == 1 && music) ? Font("Tessel11", 400) : Font("Times New Roman", -200);
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        CFont* old = dc.SelectObject(&font);
        dc.SetTextAlign(TA_BASELINE | TA_LEFT);
        const char* text = page == 0 ? "Page one" : (music ? "oMMr" : "Page two");
        dc.TextOut(300, 800, text, static_cast<int>(std::strlen(text)));
        CPen pen(PS_SOLID, 12, kBlack);
        dc.SelectObject(&pen);
        dc.MoveTo(300, 1500);
        dc.LineTo(2000, 1500);
        // The font and the pen belong to this turn of the loop, so both are replaced in the DC
        // before they are destroyed.
        dc.SelectObject(old);
        dc.SelectStockObject(BLACK_PEN);
        EXPECT_GT(dc.EndPage(), 0);
    }
    EXPECT_GT(dc.EndDoc(), 0);
    ASSERT_TRUE(std::filesystem::exists(pdf));

    std::string prefix = (tmp / "page").string();
    // Needs pdftoppm on the machine running the test. It writes one picture per page, named after
    // the prefix and the page number.
    ASSERT_EQ(lytest::RunProgram({"pdftoppm", "-r", "30", "-png", pdf, prefix}), 0);
    for (int page = 1; page <= 2; ++page) {
        QImage img(QString::fromStdString(prefix + "-" + std::to_string(page) + ".png"));
        ASSERT_FALSE(img.isNull()) << page;
        // 30 dpi is a tenth of the device: text around y 60..80, the line at y 150.
        int dark = 0;
        for (int y = 50; y < 85; ++y)
            for (int x = 25; x < 200; ++x) dark += qGray(img.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100) << page;
        // x 100 is device column 1000, inside the line from 300 to 2000. The pen is 12 units wide,
        // just over one pixel at this scale, so the row has to come out dark; row 200 lies well
        // below everything drawn.
        EXPECT_LT(qGray(img.pixel(100, 150)), 128) << page;
        EXPECT_GT(qGray(img.pixel(100, 200)), 200) << page;
        img.save(QString::fromStdString(
            (lytest::OutputDir() / ("gdi_pdf_page" + std::to_string(page) + ".png")).string()));
    }
}

// Text on a printer waits to be drawn with the text and the fills of its colour that follow it;
// what comes between (a fill of another colour, another colour, a clip, the page's end) still
// finds it drawn in its place.
TEST(Gdi, PrinterTextKeepsItsOrderColourClipAndPage) {
    lytest::TempDir tmp;
    const std::string pdf = (tmp / "text.pdf").string();
    CDC dc;
    ly::PrintTarget target;
    target.pdfPath = pdf;
    target.dpi = 300;
    ASSERT_TRUE(ly::CreatePrinterDC(dc, target));
    ASSERT_GT(dc.StartDoc("text"), 0);
    ASSERT_GT(dc.StartPage(), 0);
    CFont font;
    LOGFONT lf = Font("Times New Roman", -300);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    auto text = [&](int x, int y) { dc.TextOut(x, y, "MMM", 3); };
    // Covered by the fill drawn after it.
    text(300, 800);
    // Reaches past the three letters on each side. If the waiting text were written out after this
    // fill, it would appear on top of the white.
    RECT cover{250, 500, 1250, 900};
    dc.FillSolidRect(&cover, kWhite);
    // Black, a black bar (drawn with the text), then red in the same font.
    text(300, 1300);
    // Lands at x 30..39 and y 250..269 in the rendered page, that is 10 x 20 = 200 pixels, of
    // which at least 150 must be dark below.
    RECT bar{300, 2500, 400, 2700};
    dc.FillSolidRect(&bar, kBlack);
    dc.SetTextColor(RGB(255, 0, 0));
    text(1300, 1300);
    dc.SetTextColor(kBlack);
    // Shown, then clipped away in the same font and colour.
    text(300, 1800);
    // Far away from the next text. If that text were joined to the one waiting from before the
    // clip, it would be drawn unclipped.
    dc.IntersectClipRect(0, 0, 100, 100);
    text(1300, 1800);
    dc.SelectClipRgn(nullptr);
    // The last text of the first page, and the second page's own.
    text(300, 2300);
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.StartPage(), 0);
    // The font, alignment and colour chosen on the first page are not set again, so they must
    // still hold on the second.
    text(1300, 2300);
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);

    const std::string prefix = (tmp / "page").string();
    ASSERT_EQ(lytest::RunProgram({"pdftoppm", "-r", "30", "-png", pdf, prefix}), 0);
    QImage first(QString::fromStdString(prefix + "-1.png"));
    QImage second(QString::fromStdString(prefix + "-2.png"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    first.save(QString::fromStdString((lytest::OutputDir() / "gdi_pdf_text_order.png").string()));
    // 30 dpi is a tenth of the device: the three letters span about x .. x + 80, y - 20 .. y.
    // Pixels of ink there, and the darkest one's colour.
    auto ink = [](const QImage& img, int x, int y, QRgb* colour = nullptr) {
        int dark = 0, darkest = 256;
        for (int row = y - 20; row < y; ++row)
            for (int col = x; col < x + 80; ++col) {
                const int gray = qGray(img.pixel(col, row));
                // Pure red has a grey value of about 87 in Qt's weighting, so the threshold of 160
                // counts red letters as ink as well as black ones.
                dark += gray < 160;
                // darkest starts at 256, above any grey value, so the first pixel examined always
                // sets the colour even on blank paper. The darkest pixel is the one least mixed
                // with white by smoothing.
                if (colour && gray < darkest) {
                    darkest = gray;
                    *colour = img.pixel(col, row);
                }
            }
        return dark;
    };
    // The covered text must be gone completely; one visible letter edge would mean that the order
    // was lost.
    EXPECT_EQ(ink(first, 30, 80), 0);
    QRgb black = 0, red = 0;
    EXPECT_GT(ink(first, 30, 130, &black), 50);
    EXPECT_GT(ink(first, 130, 130, &red), 50);
    EXPECT_GE(ink(first, 30, 270), 150);
    EXPECT_LT(qRed(black), 100);
    EXPECT_GT(qRed(red), 150);
    EXPECT_LT(qGreen(red), 100);
    EXPECT_GT(ink(first, 30, 180), 50);
    EXPECT_EQ(ink(first, 130, 180), 0);
    EXPECT_GT(ink(first, 30, 230), 50);
    // The next two checks belong together: each page's text has its own column, so a text carried
    // over to the wrong page shows up in a place that should be blank.
    EXPECT_EQ(ink(first, 130, 230), 0);
    EXPECT_EQ(ink(second, 30, 230), 0);
    EXPECT_GT(ink(second, 130, 230), 50);
}

TEST(Gdi, MusicFontTakesBytesAsCharacterCodes) {
    if (!HaveMusicFont()) GTEST_SKIP() << "no music font built";
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 120, 120));
    CFont font;
    LOGFONT lf = Font("Tessel11", 96);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    // Codes above 0x7F are single bytes, not UTF-8: 0xA0 sharp in parentheses, 0xAD small natural
    // in parentheses, 0xC8 the last head shape.
    for (unsigned char code : {0xA0, 0xAD, 0xC8, 0x4D}) {
        RECT all{0, 0, 120, 120};
        dc.FillSolidRect(&all, kWhite);
        // One byte without a terminator, which is why the drawing and measuring calls pass the
        // length 1. The cast keeps the bit pattern of codes above 0x7F.
        const char text[1] = {static_cast<char>(code)};
        dc.TextOut(30, 70, text, 1);
        EXPECT_FALSE(InkBox(dc, 120, 120).isEmpty()) << int(code);
        GLYPHMETRICS gm{};
        ASSERT_NE(dc.GetGlyphOutline(code, GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR);
        // A box wider than one pixel shows that a real glyph was found, and the extent has to
        // agree with the glyph's advance, so that measuring and drawing read the byte the same
        // way.
        EXPECT_GT(gm.gmBlackBoxX, 1u) << int(code);
        EXPECT_EQ(dc.GetTextExtent(text, 1).cx, gm.gmCellIncX) << int(code);
    }
    // Tessel01..Tessel10 fall back to Tessel11 when their files are absent.
    CFont other;
    LOGFONT lf5 = Font("Tessel05", 96);
    ASSERT_TRUE(other.CreateFontIndirect(&lf5));
    dc.SelectObject(&other);
    GLYPHMETRICS a{}, b{};
    dc.GetGlyphOutline('M', GGO_METRICS, &a, 0, nullptr, nullptr);
    dc.SelectObject(&font);
    dc.GetGlyphOutline('M', GGO_METRICS, &b, 0, nullptr, nullptr);
    EXPECT_EQ(a.gmCellIncX, b.gmCellIncX);
}

TEST(Gdi, MaskBltAndShrinkingKeepBlack) {
    // Mask: left half white (foreground SRCCOPY), right half black (background BLACKNESS).
    CBitmap mask;
    const BYTE rows[2] = {0xC0, 0xC0};  // 4 x 2 pixels, rows of one 16-bit word
    // CreateBitmap expects rows of whole 16-bit words, not the four-byte rows of a DIB. 0xC0 sets
    // the two highest bits, so the left two of the four pixels are white.
    const BYTE words[4] = {rows[0], 0, rows[1], 0};
    ASSERT_TRUE(mask.CreateBitmap(4, 2, 1, 1, words));
    CDC src;
    ASSERT_TRUE(ly::CreateMemoryDC(src, 4, 2, kRed));
    CDC dst;
    ASSERT_TRUE(ly::CreateMemoryDC(dst, 4, 2, RGB(0, 0, 255)));
    ASSERT_TRUE(dst.MaskBlt(0, 0, 4, 2, &src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, BLACKNESS)));
    EXPECT_EQ(dst.GetPixel(1, 1), kRed);
    EXPECT_EQ(dst.GetPixel(2, 1), kBlack);

    // Shrinking 4:1 with the default stretch mode keeps a single black pixel.
    CDC big;
    ASSERT_TRUE(ly::CreateMemoryDC(big, 8, 8));
    big.SetPixel(6, 5, kBlack);
    CDC small;
    ASSERT_TRUE(ly::CreateMemoryDC(small, 2, 2));
    EXPECT_EQ(small.GetStretchBltMode(), BLACKONWHITE);
    // Each result pixel stands for a block of 4 x 4. The black pixel (6, 5) lies in the block x
    // 4..7, y 4..7, which is result pixel (1, 1). BLACKONWHITE combines a block by AND, so one
    // black pixel is enough.
    ASSERT_TRUE(small.StretchBlt(0, 0, 2, 2, &big, 0, 0, 8, 8, SRCCOPY));
    EXPECT_EQ(small.GetPixel(1, 1), kBlack);
    EXPECT_EQ(small.GetPixel(0, 0), kWhite);
    small.SetStretchBltMode(COLORONCOLOR);
    ASSERT_TRUE(small.StretchBlt(0, 0, 2, 2, &big, 0, 0, 8, 8, SRCCOPY));
    EXPECT_EQ(small.GetPixel(1, 1), kWhite);  // only the first pixel of each block is taken
}

TEST(Gdi, TransparentBlitThroughAMonochromeMask) {
    // The mask technique: key-coloured pixels of the source leave the destination as it was.
    const COLORREF key = RGB(255, 0, 255), paper = RGB(255, 255, 192), ink = RGB(20, 40, 200);
    CDC src;
    ASSERT_TRUE(ly::CreateMemoryDC(src, 4, 1, key));
    src.SetPixel(1, 0, ink);
    src.SetPixel(2, 0, kWhite);
    CDC dst;
    ASSERT_TRUE(ly::CreateMemoryDC(dst, 4, 1, paper));

    CDC maskDC;
    ASSERT_TRUE(maskDC.CreateCompatibleDC(&dst));
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(4, 1, 1, 1, nullptr));
    CBitmap* oldMask = maskDC.SelectObject(&mask);
    // Makes the key colour the one that turns into 1 bits in the mask; every other colour, white
    // included, becomes 0.
    src.SetBkColor(key);
    maskDC.BitBlt(0, 0, 4, 1, &src, 0, 0, SRCCOPY);
    // Reverses the colours for the way back: 1 bits now read as black and 0 bits as white. The AND
    // that follows blackens the key pixels of the source and leaves the others alone.
    src.SetBkColor(kBlack);
    src.SetTextColor(kWhite);
    src.BitBlt(0, 0, 4, 1, &maskDC, 0, 0, SRCAND);
    // The opposite choice for the destination: it keeps its colour where the mask is 1 and turns
    // black where the source has something to show.
    dst.SetBkColor(kWhite);
    dst.SetTextColor(kBlack);
    dst.BitBlt(0, 0, 4, 1, &maskDC, 0, 0, SRCAND);
    // At each pixel one side is now black, so OR simply joins them. Pixel 0 is black | paper,
    // giving paper, and pixel 1 is ink | black, giving ink.
    dst.BitBlt(0, 0, 4, 1, &src, 0, 0, SRCPAINT);
    // Takes the mask out of the DC before it is destroyed; mask is declared after maskDC and goes
    // first.
    maskDC.SelectObject(oldMask);

    EXPECT_EQ(dst.GetPixel(0, 0), paper);
    EXPECT_EQ(dst.GetPixel(1, 0), ink);
    EXPECT_EQ(dst.GetPixel(2, 0), kWhite);
    EXPECT_EQ(dst.GetPixel(3, 0), paper);
}

TEST(Gdi, DrawTransparentBitmapLeavesOutOneColour) {
    const COLORREF paper = RGB(255, 255, 192), ink = RGB(20, 40, 200);
    CDC dst;
    ASSERT_TRUE(ly::CreateMemoryDC(dst, 6, 3, paper));
    CBitmap image;
    ASSERT_TRUE(image.CreateCompatibleBitmap(&dst, 5, 2));
    {
        CDC painter;
        ASSERT_TRUE(painter.CreateCompatibleDC(&dst));
        CBitmap* old = painter.SelectObject(&image);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) painter.SetPixel(x, y, kWhite);
        painter.SetPixel(2, 1, ink);
        painter.SetPixel(4, 1, kBlack);
        // Takes the bitmap out again, because a bitmap can be selected into only one DC at a time
        // and DrawTransparentBitmap has to read it next.
        painter.SelectObject(old);
    }
    // The part from (1, 1), three pixels wide, drawn at (2, 2): white stays out.
    ASSERT_TRUE(ly::DrawTransparentBitmap(&dst, &image, 2, 2, 3, 1, kWhite, 1, 1));
    // Source pixels (1, 1), (2, 1) and (3, 1) go to (2, 2), (3, 2) and (4, 2), and only the middle
    // one is not white. The black pixel at (4, 1) lies just beyond the three-pixel part, so (5, 2)
    // keeps the paper colour.
    EXPECT_EQ(dst.GetPixel(2, 2), paper);
    EXPECT_EQ(dst.GetPixel(3, 2), ink);
    EXPECT_EQ(dst.GetPixel(4, 2), paper);
    EXPECT_EQ(dst.GetPixel(5, 2), paper);
    EXPECT_EQ(dst.GetPixel(3, 1), paper);
    // A width of zero is reported as a failure rather than as a drawing of nothing.
    EXPECT_FALSE(ly::DrawTransparentBitmap(&dst, &image, 0, 0, 0, 1, kWhite, 0, 0));
}

// The program and the DC write to the same memory. The test changes it from either side in turn
// and looks at the result from the other.
TEST(Gdi, DibSectionSharesItsBitsWithDrawing) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } info{};
    info.h = BITMAPINFOHEADER{40, 3, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // A grey ramp in which index i is the colour RGB(i, i, i), so a byte in the bitmap and the
    // grey value of its pixel are the same number.
    for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    void* raw = nullptr;
    HBITMAP h =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(raw, nullptr);
    auto* bits = static_cast<BYTE*>(raw);  // rows of 4 bytes, bottom row first
    bits[0] = 10;                          // bottom-left
    bits[4 + 2] = 200;                     // top-right
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CGdiObject* old = dc.SelectObject(CGdiObject::FromHandle(h));
    EXPECT_EQ(dc.GetPixel(0, 1), RGB(10, 10, 10));
    EXPECT_EQ(dc.GetPixel(2, 0), RGB(200, 200, 200));
    // Checks that selecting the bitmap did not make a private copy of the pixels.
    bits[1] = 77;  // written by the program after selection
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(77, 77, 77));
    dc.SetPixel(0, 0, RGB(99, 99, 99));
    EXPECT_EQ(bits[4], 99);
    CBrush b(RGB(33, 33, 33));
    // Row 1 from the top is the bottom row, which is stored first, so the fill shows up in bits[0]
    // to bits[2].
    RECT r{0, 1, 3, 2};
    dc.FillRect(&r, &b);
    GdiFlush();  // the bits show finished drawing
    EXPECT_EQ(bits[0], 33);
    EXPECT_EQ(bits[2], 33);
    // A one-bit picture copied in (the rows written directly) and one grown to twice its width reach
    // the bits too.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } one{};
    one.h = BITMAPINFOHEADER{40, 3, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    one.colours[1] = RGBQUAD{255, 255, 255, 0};
    const BYTE row[4] = {0xA0, 0, 0, 0};  // white, black, white
    StretchDIBits(dc.GetSafeHdc(), 0, 0, 3, 1, 0, 0, 3, 1, row, reinterpret_cast<BITMAPINFO*>(&one),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(bits[4], 255);
    EXPECT_EQ(bits[5], 0);
    EXPECT_EQ(bits[6], 255);
    // One source pixel, the black one at column 1, is grown to two pixels on the bottom row. Both
    // bytes held 33 from the fill, so 0 proves that the stretch was written through.
    StretchDIBits(dc.GetSafeHdc(), 0, 1, 2, 1, 1, 0, 1, 1, row, reinterpret_cast<BITMAPINFO*>(&one),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 0);
    // Gives back the same wrapper object that FromHandle returned before. The bitmap has to be out
    // of the DC before it is deleted, after which its handle no longer leads to an object.
    EXPECT_EQ(dc.SelectObject(old), CGdiObject::FromHandle(h));
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(CGdiObject::FromHandle(h), nullptr);
}

// A stretch under a clip may skip the hidden part but must choose its source pixels as if the
// whole were drawn. 7 to 17 and 5 to 11 are uneven ratios, so starting the scaling at the clip's
// edge would pick other pixels.
TEST(Gdi, ClippedStretchesMatchTheUnclippedResult) {
    CDC src;
    ASSERT_TRUE(ly::CreateMemoryDC(src, 7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) src.SetPixel(x, y, RGB(x * 30, y * 50, (x + y) * 10));
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, 7, 5, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Seven pixels of 24 bits take 21 bytes, padded to 24, so five rows need 120 bytes.
    std::vector<BYTE> bits(static_cast<size_t>(DibStride(7, 24) * 5));
    ASSERT_EQ(GetDIBits(src.GetSafeHdc(), src.GetCurrentBitmap()->GetSafeHandle(), 0, 5, bits.data(), &info,
                        DIB_RGB_COLORS),
              5);
    // Shared by both DCs, so the clip is the only difference between the two pictures.
    auto draw = [&](CDC& dc) {
        // A negative width runs leftwards from x 20 and covers x 3..19, with the first source
        // column at the right end.
        dc.StretchBlt(20, 0, -17, 11, &src, 0, 0, 7, 5, SRCCOPY);  // mirrored
        StretchDIBits(dc.GetSafeHdc(), 0, 12, 17, 11, 0, 0, 7, 5, bits.data(), &info, DIB_RGB_COLORS,
                      SRCCOPY);
    };
    CDC whole, clipped;
    ASSERT_TRUE(ly::CreateMemoryDC(whole, 24, 24));
    ASSERT_TRUE(ly::CreateMemoryDC(clipped, 24, 24));
    draw(whole);
    clipped.IntersectClipRect(5, 4, 14, 19);
    draw(clipped);
    clipped.SelectClipRgn(nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            bool inside = x >= 5 && x < 14 && y >= 4 && y < 19;
            ASSERT_EQ(clipped.GetPixel(x, y), inside ? whole.GetPixel(x, y) : kWhite) << x << "," << y;
        }
    EXPECT_EQ(whole.GetPixel(3, 0), src.GetPixel(6, 0));   // mirrored: left edge shows the last column
    EXPECT_EQ(whole.GetPixel(0, 22), src.GetPixel(0, 4));  // DIB rows are bottom-up
}

namespace gdi_test_bilevel_copy {

// A one-bit picture drawn with SRCCOPY (the image view's page) lands as the general path would
// put it: at its own size, shrunk and grown, black on white and colour on colour, into colour
// and monochrome bitmaps, shifted, from a part of the picture that runs past its edges, under a
// clip of one rectangle and of one with a hole (which takes the general path).
TEST(Gdi, OneBitPicturesDrawnDirectlyMatchTheGeneralPath) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info{};
    // The negative height means that the top row is stored first.
    info.h = BITMAPINFOHEADER{40, 37, -9, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // Light cyan and red: a block of both shows their AND, dark red.
    info.colours[0] = RGBQUAD{255, 255, 200, 0};
    info.colours[1] = RGBQUAD{0, 0, 255, 0};
    // 37 bits take five bytes, padded to eight, for nine rows.
    std::vector<BYTE> bits(8 * 9);
    // A scrambled but repeatable pattern. The padding bits are filled as well, so reading beyond
    // column 36 would bring in stray pixels.
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 37 + 11);
    struct Size {
        int width, height, mode;
    };
    // The part drawn is 40 x 12, so these are its own size, shrunk in two stretch modes, and grown
    // by an uneven factor.
    for (const Size size : {Size{40, 12, BLACKONWHITE}, Size{17, 5, BLACKONWHITE}, Size{17, 5, COLORONCOLOR},
                            Size{45, 14, BLACKONWHITE}})
        for (const bool mono : {false, true}) {
            auto draw = [&](CDC& dc, bool twoRects) {
                // Ownership passes to the caller through the return value. The bitmap has to
                // outlive the lambda because it stays selected in dc, where the pixels are
                // compared afterwards.
                CBitmap* bitmap = new CBitmap;
                if (mono)
                    bitmap->CreateBitmap(48, 16, 1, 1, nullptr);
                else
                    bitmap->CreateBitmap(48, 16, 1, 32, nullptr);
                dc.CreateCompatibleDC(nullptr);
                dc.SelectObject(bitmap);
                dc.PatBlt(0, 0, 48, 16, WHITENESS);
                CRgn clip;
                clip.CreateRectRgn(0, 0, 48, 7);
                if (twoRects) {
                    // A hole of one pixel inside every drawing leaves several rectangles.
                    CRgn hole;
                    hole.CreateRectRgn(10, 3, 11, 4);
                    clip.CombineRgn(&clip, &hole, RGN_DIFF);
                }
                dc.SelectClipRgn(&clip);
                dc.SetStretchBltMode(size.mode);
                // The part starts two columns left of the picture and is 40 wide, so three of its
                // columns and four of its twelve rows lie outside the 37 x 9 picture. Both paths
                // must treat that border alike.
                StretchDIBits(dc.GetSafeHdc(), 3, 2, size.width, size.height, -2, 1, 40, 12, bits.data(),
                              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
                dc.SelectClipRgn(nullptr);
                return bitmap;
            };
            CDC fast, general;
            std::unique_ptr<CBitmap> a(draw(fast, false)), b(draw(general, true));
            int black = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 48; ++x) {
                    // The hole, where only the rectangular clip let anything through; the two
                    // pictures may differ there.
                    if (x == 10 && y == 3) continue;
                    // From row 7 down both clips are closed, so the direct path must have left the
                    // white background. Testing against a constant catches it even if both paths
                    // overran.
                    const COLORREF expected = y < 7 ? general.GetPixel(x, y) : RGB(255, 255, 255);
                    ASSERT_EQ(fast.GetPixel(x, y), expected)
                        << size.width << " " << size.mode << " " << mono << " " << x << "," << y;
                    // Counts pixels that are neither blank nor the light palette colour. Without
                    // enough of them, two empty pictures would match and the test would prove
                    // nothing.
                    black += expected != RGB(255, 255, 255) && expected != RGB(200, 255, 255);
                }
            EXPECT_GT(black, 10);
        }
}

}  // namespace gdi_test_bilevel_copy

namespace gdi_test_packed_mono {

// True while the bitmap still keeps its packed one-bit rows. Asking does not itself widen the
// bitmap, so the tests can call it between drawing steps. The cast is unchecked and relies on the
// data being a BitmapData.
bool StillOneBitDeep(const CBitmap& bitmap) {
    return std::static_pointer_cast<ly::BitmapData>(bitmap.Data())->Packed() != nullptr;
}

// A monochrome bitmap takes a one-bit picture and gives it to colour devices without being
// widened to 32 bits: shifted by a few bits under a clip, shrunk in each stretch mode, and read
// back at its own size, grown, and through a painter. Drawing it takes afterwards widens it with
// its pixels kept.
TEST(Gdi, AMonochromeBitmapKeptOneBitDeepDrawsItsBits) {
    // 12 x 2, top-down: 1011 0011 0101 and 1111 0011 0011 (1 white).
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info{};
    info.h = BITMAPINFOHEADER{40, 12, -2, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.colours[0] = RGBQUAD{0, 0, 0, 0};
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    // 0xB3 is 1011 0011 and the upper half of 0x50 is 0101, which makes the first line; each row
    // is padded to four bytes.
    const BYTE bits[8] = {0xB3, 0x50, 0, 0, 0xF3, 0x30, 0, 0};
    auto* bmi = reinterpret_cast<BITMAPINFO*>(&info);
    // Compares a run of pixels with a string, where W stands for white and any other letter for
    // black. An ASSERT only leaves the lambda, so the test continues with the next row.
    auto row = [](const char* text, int x, int y, CDC& dc) {
        for (int i = 0; text[i]; ++i)
            ASSERT_EQ(dc.GetPixel(x + i, y), text[i] == 'W' ? kWhite : kBlack)
                << text << " " << i << "," << y;
    };

    CBitmap page;
    ASSERT_TRUE(page.CreateBitmap(16, 3, 1, 1, nullptr));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    mem.SelectObject(&page);
    mem.IntersectClipRect(0, 0, 13, 3);
    // From picture column 1 to x 3: the clip leaves out x 13, which would be white on line 1.
    EXPECT_EQ(StretchDIBits(mem.GetSafeHdc(), 3, 1, 11, 2, 1, 0, 11, 2, bits, bmi, DIB_RGB_COLORS, SRCCOPY),
              2);
    mem.SelectClipRgn(nullptr);
    EXPECT_TRUE(StillOneBitDeep(page));

    // Onto colour: 0 bits in the text colour, 1 bits in the background colour.
    CDC colour;
    ASSERT_TRUE(ly::CreateMemoryDC(colour, 11, 6, kRed));
    colour.SetTextColor(RGB(0, 0, 255));
    colour.SetBkColor(RGB(0, 255, 0));
    ASSERT_TRUE(colour.BitBlt(0, 0, 11, 2, &mem, 3, 1, SRCCOPY));
    ASSERT_TRUE(colour.StretchBlt(0, 2, 8, 4, &mem, 11, 1, 4, 2, SRCCOPY));
    EXPECT_TRUE(StillOneBitDeep(page));
    const char* green = "-gg--gg-g--";
    for (int x = 0; x < 11; ++x)
        ASSERT_EQ(colour.GetPixel(x, 0), green[x] == 'g' ? RGB(0, 255, 0) : RGB(0, 0, 255)) << x;
    EXPECT_EQ(colour.GetPixel(0, 1), RGB(0, 255, 0));  // line 2 from x 3: 1110 0110 010
    EXPECT_EQ(colour.GetPixel(3, 1), RGB(0, 0, 255));
    // Twice the size from x 11: 1 0 0 (x 13 clipped) 0 on line 1, 0 1 0 0 on line 2.
    for (int y = 2; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(colour.GetPixel(x, y), x / 2 == (y < 4 ? 0 : 1) ? RGB(0, 255, 0) : RGB(0, 0, 255))
                << x << "," << y;

    // Through a painter (a window's paint).
    QImage shown(4, 1, QImage::Format_RGB32);
    shown.fill(Qt::red);
    {
        QPainter painter(&shown);
        CDC dc;
        ly::AttachPainterDC(dc, &painter, shown.size());
        dc.SetTextColor(kBlack);
        dc.SetBkColor(kWhite);
        ASSERT_TRUE(dc.BitBlt(1, 0, 3, 1, &mem, 4, 1, SRCCOPY));
        ly::DetachDC(dc);
    }
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(shown.pixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(shown.pixel(3, 0), 0xFF000000u);
    EXPECT_TRUE(StillOneBitDeep(page));

    // Shrunk to half: a block of 2 x 2 all white is white, all black black; a mixed one black
    // for BLACKONWHITE, white for WHITEONBLACK; COLORONCOLOR takes the block's first pixel.
    mem.SetStretchBltMode(BLACKONWHITE);
    // The six blocks are mixed, white, black, white, mixed, mixed. That gives BWBWBB here and,
    // with the next mode, WWBWWW: only the mixed blocks change.
    StretchDIBits(mem.GetSafeHdc(), 0, 0, 6, 1, 0, 0, 12, 2, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    mem.SetStretchBltMode(WHITEONBLACK);
    StretchDIBits(mem.GetSafeHdc(), 6, 0, 6, 1, 0, 0, 12, 2, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    mem.SetStretchBltMode(COLORONCOLOR);
    // With the colours swapped.
    info.colours[0] = RGBQUAD{255, 255, 255, 0};
    info.colours[1] = RGBQUAD{0, 0, 0, 0};
    StretchDIBits(mem.GetSafeHdc(), 12, 0, 4, 1, 0, 0, 8, 2, bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_TRUE(StillOneBitDeep(page));

    // Drawn on by a call that needs 32 bits: widened, with everything above kept.
    mem.SetPixel(15, 2, kWhite);
    EXPECT_FALSE(StillOneBitDeep(page));
    // The three shrunken pictures side by side, six, six and four pixels wide. This and the next
    // two rows are read after the widening, so they also prove that it lost nothing.
    row("BWBWBBWWBWWWBBWB", 0, 0, mem);
    row("BBBBWWBBWWBWBBBB", 0, 1, mem);
    row("BBBWWWBBWWBBWBBW", 0, 2, mem);
}

}  // namespace gdi_test_packed_mono
