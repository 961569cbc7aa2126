// Glyphs and words of notation: the glyph operations of the score fonts (device pixels) and the
// drawing context's operations that place them at staff positions.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/draw_context.h"
#include "drawing/text_block_renderer.h"
#include "platform/cstring.h"
#include "score/textblock.h"
#include "score/textstyle.h"

namespace ly {

// Finds the code's place in kCodes and reads the same place in one of the two glyph lists, so the
// three arrays must stay in step. Code 36 sits at index 5 and gives glyph 36, or 102 when small.
// An unknown code gives -1, which callers must test before drawing.
int AccidentalGlyph(int code, bool small) {
    static constexpr int kCodes[10] = {128, 132, 192, 196, 32, 36, 48, 52, 8, 12};
    static constexpr int kNormal[10] = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    static constexpr int kSmall[10] = {95, 100, 96, 101, 97, 102, 98, 103, 99, 104};
    for (int i = 0; i < 10; ++i)
        if (kCodes[i] == code) return small ? kSmall[i] : kNormal[i];
    return -1;
}

// The side matters only for kinds 3 and 9, which have separate glyphs (54 or 55, 68 or 69); the
// other kinds use one glyph on both sides. A kind outside 0 to 9 gives -1.
int ArticulationGlyph(int kind, bool above) {
    static constexpr int kAbove[10] = {52, 53, 56, 54, 58, 57, 121, 122, 120, 68};
    static constexpr int kBelow[10] = {52, 53, 56, 55, 58, 57, 121, 122, 120, 69};
    if (kind < 0 || kind > 9) return -1;
    return above ? kAbove[kind] : kBelow[kind];
}

// Kinds start at 3, so the index is kind - 3: kind 11 reads entry 8, "sf". Other kinds give
// nullptr, which must not reach a std::string. The text is static and the caller must not free it.
const char* DynamicsLetters(int kind) {
    static const char* const kTexts[13] = {"ppp", "pp", "p",   "mp",   "mf",   "f", "ff",
                                           "fff", "sf", "sfz", "pppp", "ffff", "fp"};
    return kind >= 3 && kind <= 15 ? kTexts[kind - 3] : nullptr;
}

// Kinds count from 1, so kind 5 reads entry 4, "Allegro"; anything outside 1 to 9 gives nullptr.
const char* TempoWord(int kind) {
    static const char* const kTexts[9] = {"Lento",      "Largo",  "Adagio",      "Andante", "Allegro",
                                          "Allegretto", "Presto", "Prestissimo", "a tempo"};
    return kind >= 1 && kind <= 9 ? kTexts[kind - 1] : nullptr;
}

const char* TempoChangeWord(int kind) {
    switch (kind) {
        case 3:
            return "accel.";
        case 4:
            return "decel.";
        case 9:
            return "rit.";
        default:
            return nullptr;
    }
}

}  // namespace ly

// ---------------------------------------------------------------- glyph operations

void CScoreFonts::DrawGlyph(int index, int x, int y, UINT align) {
    if (!m_fontDC) return;
    // The index is a place in the glyph table, not a character; a code of 0 means there is nothing
    // to draw.
    const std::uint8_t code = ly::GlyphCode(index);
    if (code == 0) return;
    // Font and alignment are state of the device context that the previous call may have changed,
    // so both are set before each output.
    SelectFont(ly::kFontMusic);
    m_fontDC->SetTextAlign(align);
    const char c = static_cast<char>(code);
    // The length of 1 is required because c is a single character without a terminating zero.
    m_fontDC->TextOut(x, y, &c, 1);
}

// Unlike DrawGlyph, this sends the characters to the font as they are, without the glyph table.
// What x and y mean depends on align: with TA_RIGHT the text ends at x, with TA_CENTER it is
// centred on x.
void CScoreFonts::DrawSlotText(int slot, int x, int y, const std::string& text, UINT align) {
    if (!m_fontDC) return;
    SelectFont(slot);
    m_fontDC->SetTextAlign(align);
    m_fontDC->TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
}

// Shapes 1 to 5 select glyphs 139 to 143 and ignore open; any other shape falls back to the
// ordinary open or filled head. A right-aligned head ends at x + width, so when width is the
// stem's thickness it covers the stem instead of stopping at its left edge.
void CScoreFonts::DrawNoteHead(int x, int y, int shape, bool rightAligned, bool open, int width) {
    const int s = m_fontScale;
    const int glyph =
        shape >= 1 && shape <= 5 ? 138 + shape : (open ? ly::kGlyphHeadOpen : ly::kGlyphHeadFilled);
    DrawGlyph(glyph, rightAligned ? x + width : x, y + (s + 1) / 2 + 1,
              rightAligned ? (TA_BASELINE | TA_RIGHT) : TA_BASELINE);
}

// Types 1 and 2 use glyphs 10 and 11, and other types draw nothing. The head moves a quarter of
// the font scale outwards, to the side set by its alignment. With a scale of 8 the baseline drops
// 5 pixels for type 2 and 7 for type 1.
void CScoreFonts::DrawWholeHead(int x, int y, int type, bool rightAligned) {
    if (type != 1 && type != 2) return;
    const int s = m_fontScale;
    const int dy = (s + 1) / 2 + 1 + (type == 1 ? (s + 2) / 4 : 0);
    DrawGlyph(9 + type, rightAligned ? x + s / 4 : x - s / 4, y + dy,
              rightAligned ? (TA_BASELINE | TA_RIGHT) : TA_BASELINE);
}

void CScoreFonts::DrawGraceHead(int x, int y, bool rightAligned, int width) {
    DrawGlyph(ly::kGlyphGraceHead, rightAligned ? x + width : x, y + m_fontScale / 4,
              rightAligned ? (TA_BASELINE | TA_RIGHT) : TA_BASELINE);
}

// One to five flags use glyphs 14 to 18 upwards and 19 to 23 downwards. Both hang from a point
// three font scales below y, but down flags align their bottom there and up flags their baseline.
// Other counts draw nothing.
void CScoreFonts::DrawFlags(int x, int y, int count, bool down) {
    if (count < 1 || count > 5) return;
    DrawGlyph(down ? 18 + count : 13 + count, x, y + 3 * m_fontScale, down ? TA_BOTTOM : TA_BASELINE);
}

void CScoreFonts::DrawGraceFlags(int x, int y, int count, bool down) {
    if (count < 1) return;
    static constexpr int kUp[3] = {89, 124, 126};
    static constexpr int kDown[3] = {90, 125, 127};
    // Counts above 3 use the three-flag glyph, whereas DrawFlags draws nothing for a count beyond
    // its range.
    const int i = std::min(count, 3) - 1;
    DrawGlyph(down ? kDown[i] : kUp[i], x, y, TA_BASELINE);
}

// One to four strokes use glyphs 74 to 77. Below y, the glyph's bottom is fixed two and a half
// scales down. Otherwise its top depends on the count: with a scale of 8, one stroke starts 24
// pixels above y and four start 12 above.
void CScoreFonts::DrawTremoloStrokes(int x, int y, int count, bool below) {
    if (count < 1 || count > 4) return;
    const int s = m_fontScale;
    if (below)
        DrawGlyph(73 + count, x, y + s / 2 + 2 * s, TA_BOTTOM | TA_CENTER);
    else
        DrawGlyph(73 + count, x, y - (s / 2) * (5 - count) - s, TA_TOP | TA_CENTER);
}

void CScoreFonts::DrawDot(int x, int y) {
    DrawGlyph(ly::kGlyphDot, x, y + m_fontScale / 3, TA_BASELINE | TA_CENTER);
}

void CScoreFonts::DrawAccidental(int x, int y, int code, bool rightAligned) {
    const int glyph = ly::AccidentalGlyph(code, false);
    // AccidentalGlyph returns -1 for an unknown code, and that must not be looked up as a glyph
    // index.
    if (glyph >= 0) DrawGlyph(glyph, x, y, TA_BASELINE | (rightAligned ? TA_RIGHT : TA_CENTER));
}

void CScoreFonts::DrawSmallAccidental(int x, int y, int code, bool rightAligned) {
    const int glyph = ly::AccidentalGlyph(code, true);
    if (glyph >= 0) DrawGlyph(glyph, x, y, TA_BASELINE | (rightAligned ? TA_RIGHT : TA_CENTER));
}

void CScoreFonts::DrawRest(int x, int y, int type) {
    if (type < 1 || type > 9) return;
    const int s = m_fontScale;
    // The offset moves each glyph's baseline from the common y. With a scale of 8, type 2 rises 8
    // pixels, type 5 drops 8, types 4, 6, 7 and 8 drop 12, and type 9 drops 16; types 1 and 3 stay
    // on y.
    int dy = 0;
    switch (type) {
        case 2:
            dy = -s;
            break;
        case 4:
        case 6:
        case 7:
        case 8:
            dy = s + s / 2;
            break;
        case 5:
            dy = s;
            break;
        case 9:
            dy = 2 * s;
            break;
        default:
            break;
    }
    DrawGlyph(42 + type, x, y + dy, TA_BASELINE);
}

// Handles types 1, 2, 4 and 10 only and draws nothing for others. Octave clefs, types 6 to 9, have
// to be turned into a base clef first, as DrawClefAt does.
void CScoreFonts::DrawClef(int type, bool small, int x, int y) {
    int glyph = -1;
    switch (type) {
        case 1:
            glyph = ly::kGlyphClefG;
            break;
        case 2:
            glyph = ly::kGlyphClefF;
            break;
        case 4:
            glyph = ly::kGlyphClefC;
            break;
        case 10:
            // The glyph table has no small percussion clef: the full one serves for both.
            DrawGlyph(ly::kGlyphPercussionClef, x + m_fontScale, y, TA_BASELINE);
            return;
        default:
            return;
    }
    // Relies on the glyph table holding each small clef three places after its full-size one.
    DrawGlyph(small ? glyph + 3 : glyph, x, y, TA_BASELINE);
}

void CScoreFonts::DrawArticulation(int x, int y, int kind, bool above) {
    const int glyph = ly::ArticulationGlyph(kind, above);
    if (glyph >= 0) DrawGlyph(glyph, x, y, TA_BASELINE | TA_CENTER);
}

// The accidental uses the same codes as AccidentalGlyph: 8, 32 and 128 select signs 73, 72 and 71.
// Every other value, including 0, gives the plain sign 70.
void CScoreFonts::DrawTrillSign(int x, int y, int accidental) {
    const int glyph = accidental == 8 ? 73 : accidental == 32 ? 72 : accidental == 128 ? 71 : 70;
    DrawGlyph(glyph, x, y + m_fontScale / 2, TA_BASELINE);
}

void CScoreFonts::DrawTrillWave(int x, int y, int length) {
    if (!m_fontDC) return;
    // The font has to be selected before measuring, because GetTextExtent uses the font currently
    // in the device context.
    SelectFont(ly::kFontMusic);
    const char wave = static_cast<char>(ly::GlyphCode(ly::kGlyphTrillWave));
    const int w = m_fontDC->GetTextExtent(&wave, 1).cx;
    if (w <= 0) return;
    // Rounds to the nearest whole number of waves: with w = 12, a length of 50 gives 4 waves and
    // 55 gives 5. A length under half a wave gives none.
    const int n = (length + w / 2) / w;
    if (n <= 0) return;
    m_fontDC->SetTextAlign(TA_BASELINE);
    const std::string waves(static_cast<std::size_t>(n), wave);
    m_fontDC->TextOut(x, y, waves.c_str(), n);
}

void CScoreFonts::DrawBreathMark(int x, int y) { DrawGlyph(ly::kGlyphBreath, x, y, TA_BASELINE); }

void CScoreFonts::DrawPedalMark(int x, int y, int kind) {
    if (kind != 0 && kind != 1) return;
    // The two glyphs stand in reverse order: kind 0 is 116 and kind 1 is 115.
    DrawGlyph(116 - kind, x, y + m_fontScale, TA_BASELINE);
}

void CScoreFonts::DrawRehearsalMark(int x, int y, int kind, bool letters) {
    if (kind < 0 || kind > 9) return;
    DrawGlyph((letters ? ly::kGlyphRehearsalLetter0 : ly::kGlyphRehearsalNumber0) + kind, x, y + m_fontScale,
              TA_BASELINE);
}

void CScoreFonts::DrawSegno(int x, int y) { DrawGlyph(ly::kGlyphSegno, x, y, TA_BASELINE | TA_CENTER); }
void CScoreFonts::DrawCoda(int x, int y) { DrawGlyph(ly::kGlyphCoda, x, y, TA_BASELINE | TA_CENTER); }

void CScoreFonts::DrawRepeatLastMeasureSign(int x, int y) {
    DrawGlyph(ly::kGlyphRepeatLast, x, y, TA_BASELINE | TA_CENTER);
}

void CScoreFonts::DrawMultiRestSign(int x, int y) {
    DrawGlyph(ly::kGlyphMultiRest, x, y + m_fontScale / 4 + m_fontScale / 2, TA_BASELINE | TA_CENTER);
}

void CScoreFonts::DrawBracketEnd(bool upper, int x, int y) {
    DrawGlyph(upper ? ly::kGlyphBracketTop : ly::kGlyphBracketBottom, x, y, TA_BASELINE);
}

// Words keep the baseline alignment that SetDevice leaves.
void CScoreFonts::DrawDynamicsLetters(int x, int y, int kind) {
    // The null test matters because building the std::string parameter from a null pointer is
    // undefined.
    if (const char* text = ly::DynamicsLetters(kind)) DrawDynamicsText(x, y, text);
}

// The baseline goes half a font scale below y, as for tempo, expression and octave words.
// DrawTextCentred, DrawTextLeft and DrawTextRight instead take y as the baseline itself.
void CScoreFonts::DrawDynamicsText(int x, int y, const std::string& text) {
    DrawSlotText(ly::kFontDynamics, x, y + m_fontScale / 2, text, TA_BASELINE);
}

void CScoreFonts::DrawTempoText(int x, int y, const std::string& text) {
    DrawSlotText(ly::kFontTempo, x, y + m_fontScale / 2, text, TA_BASELINE);
}

void CScoreFonts::DrawExpressionText(int x, int y, const std::string& text) {
    DrawSlotText(ly::kFontExpression, x, y + m_fontScale / 2, text, TA_BASELINE);
}

void CScoreFonts::DrawHairpinWord(int x, int y, bool crescendo) {
    DrawDynamicsText(x, y, crescendo ? "crescendo" : "decrescendo");
}

void CScoreFonts::DrawTempoChangeWord(int x, int y, int kind) {
    if (const char* text = ly::TempoChangeWord(kind)) DrawTempoText(x, y, text);
}

void CScoreFonts::DrawTempoWord(int x, int y, int kind) {
    if (const char* text = ly::TempoWord(kind)) DrawTempoText(x, y, text);
}

void CScoreFonts::DrawOctaveText(int x, int y, bool alta) {
    DrawSlotText(ly::kFontOctave, x, y + m_fontScale / 2, alta ? "8va" : "8vb", TA_BASELINE);
}

void CScoreFonts::DrawTimeSignature(int x, int y, int numerator, int denominator) {
    const int s = m_fontScale;
    // A zero denominator asks for a symbol instead of digits: cut time if the numerator is 2,
    // common time for any other numerator.
    if (denominator == 0) {
        DrawGlyph(numerator == 2 ? ly::kGlyphCutTime : ly::kGlyphCommonTime, x, y + s,
                  TA_BASELINE | TA_CENTER);
        return;
    }
    // The digits go to the music font as ordinary characters, so a number of several digits, such
    // as 12, is centred as one string. The denominator's baseline is two font scales lower.
    DrawSlotText(ly::kFontMusic, x, y, std::to_string(numerator), TA_BASELINE | TA_CENTER);
    DrawSlotText(ly::kFontMusic, x, y + 2 * s, std::to_string(denominator), TA_BASELINE | TA_CENTER);
}

void CScoreFonts::DrawTextCentred(int x, int y, int slot, const std::string& text) {
    DrawSlotText(slot, x, y, text, TA_BASELINE | TA_CENTER);
}

void CScoreFonts::DrawTextLeft(int x, int y, int slot, const std::string& text) {
    DrawSlotText(slot, x, y, text, TA_BASELINE);
}

void CScoreFonts::DrawTextRight(int x, int y, int slot, const std::string& text) {
    DrawSlotText(slot, x, y, text, TA_BASELINE | TA_RIGHT);
}

// x is the seam between words and sign: the words end there and the sign starts there, with a
// space as the gap. Two calls are needed because the two parts use different fonts.
void CScoreFonts::DrawToCoda(int x, int y) {
    DrawTextRight(x, y, ly::kFontCoda, "To Coda");
    const std::string sign = {' ', static_cast<char>(ly::GlyphCode(ly::kGlyphCoda))};
    DrawSlotText(ly::kFontMusic, x, y, sign, TA_BASELINE);
}

// Builds the mark from left to right, with cursor holding where the next part starts. GlyphMetrics
// describes the font in the device context, so each measurement must follow the SelectFont for its
// part. Where metrics are unavailable, the part is placed by its text extent and plain baseline.
void CScoreFonts::DrawMetronomeMark(int x, int y, int beatType, int dots, int bpm) {
    if (!m_fontDC) return;
    CDC* dc = m_fontDC;
    SelectFont(ly::kFontMusic);
    dc->SetTextAlign(TA_BASELINE);
    const char note = static_cast<char>(ly::MetronomeNoteChar(beatType));
    const char flag = static_cast<char>(ly::MetronomeFlagChar(beatType));
    // The note's black box stands on Y with its left edge at X.
    GLYPHMETRICS nm{};
    const bool haveNote = GlyphMetrics(dc, static_cast<std::uint8_t>(note), nm);
    // Device y grows downwards, so the top of the box is y minus its height. The flag is hung from
    // this value.
    const int noteTop = haveNote ? y - static_cast<int>(nm.gmBlackBoxY) : y;
    if (haveNote)
        dc->TextOut(x - nm.gmptGlyphOrigin.x, y + nm.gmptGlyphOrigin.y - static_cast<int>(nm.gmBlackBoxY),
                    &note, 1);
    else
        dc->TextOut(x, y, &note, 1);
    int cursor = x + (haveNote ? nm.gmCellIncX : dc->GetTextExtent(&note, 1).cx);
    // Its flag, level with the top of the note.
    if (static_cast<std::uint8_t>(flag) != ly::kMetronomeNone) {
        GLYPHMETRICS fm{};
        if (GlyphMetrics(dc, static_cast<std::uint8_t>(flag), fm)) {
            dc->TextOut(cursor - fm.gmptGlyphOrigin.x, noteTop + fm.gmptGlyphOrigin.y, &flag, 1);
            cursor += fm.gmCellIncX;
        } else {
            dc->TextOut(cursor, y, &flag, 1);
            cursor += dc->GetTextExtent(&flag, 1).cx;
        }
    }
    // Its dots, standing on Y one and a half dot widths apart.
    if (dots > 0) {
        const char dot = static_cast<char>(ly::kMetronomeDot);
        GLYPHMETRICS dm{};
        const bool haveDot = GlyphMetrics(dc, ly::kMetronomeDot, dm);
        const int a = haveDot ? dm.gmCellIncX : dc->GetTextExtent(&dot, 1).cx;
        // The loop counts from 1, so start lies one dot width before the cursor, less the dot's
        // left bearing. With a = 4 and no bearing, the step is 6: dots fall 2 and 8 pixels after
        // the cursor, and after two dots the cursor stands 12 further on.
        const int start = cursor - (haveDot ? dm.gmptGlyphOrigin.x : 0) - a;
        const int baseline = haveDot ? y + dm.gmptGlyphOrigin.y - static_cast<int>(dm.gmBlackBoxY) : y;
        for (int i = 1; i <= dots; ++i) dc->TextOut(start + i * (a * 3 / 2), baseline, &dot, 1);
        cursor = start + dots * (a * 3 / 2) + a;
    }
    // " = BPM" in slot 2, its digits standing on Y.
    CString text;
    text.Format(" = %d  ", bpm);
    SelectFont(ly::kFontMetronome);
    dc->SetTextAlign(TA_BASELINE);
    GLYPHMETRICS zm{};
    // Half the note's ink width serves as the gap before the text.
    const int half = haveNote ? static_cast<int>(nm.gmBlackBoxX) / 2 : 0;
    // The digit 0 stands for all digits here: its measured box sets the baseline for the whole
    // string.
    if (GlyphMetrics(dc, '0', zm))
        dc->TextOut(cursor + half - zm.gmptGlyphOrigin.x,
                    y + zm.gmptGlyphOrigin.y - static_cast<int>(zm.gmBlackBoxY), text);
    else
        dc->TextOut(cursor + half, y, text);
}

// Stacks copies of the wave glyph from the bottom upwards until the span is covered, sharing the
// excess between both ends. The glyphs are right-aligned, so the wave lies to the left of x.
void CScoreFonts::DrawArpeggioWave(int x, int top, int bottom, bool arrow) {
    if (!m_fontDC) return;
    CDC* dc = m_fontDC;
    SelectFont(ly::kFontMusic);
    dc->SetTextAlign(TA_BASELINE | TA_RIGHT);
    const std::uint8_t code = ly::GlyphCode(ly::kGlyphArpeggioWave);
    GLYPHMETRICS gm{};
    if (!GlyphMetrics(dc, code, gm)) return;
    const int w = static_cast<int>(gm.gmBlackBoxX);
    const int h = static_cast<int>(gm.gmBlackBoxY);
    if (h <= 0) return;
    const int span = bottom - top;
    // Half of what the stack exceeds the span by. For top 0, bottom 100 and h = 30 the remainder
    // is 10, so f is 10 and four copies, with baselines at 110, 80, 50 and 20, cover 120 pixels.
    // An exact multiple gets one extra copy, with half a glyph over at each end. Adding h before
    // the second modulo keeps the remainder non-negative when bottom lies above top.
    const int f = (h - ((span % h) + h) % h) / 2;
    const char c = static_cast<char>(code);
    // The 64-bit counter lets g pass below top - f without wrapping, even for coordinates near the
    // limit of int.
    for (std::int64_t g = bottom; g >= std::int64_t(top) - f; g -= h) dc->TextOut(x, int(g) + f, &c, 1);
    if (arrow) {
        // A downward triangle as wide as the wave, with its base slightly above the lowest
        // baseline and its tip half a glyph below. Polygon uses the pen and brush current in the
        // device context.
        const POINT head[3] = {
            {x, f + bottom - h / 16}, {x - w, f + bottom - h / 16}, {x - w / 2, f + bottom + h / 2}};
        dc->Polygon(head, 3);
    }
}

// ---------------------------------------------------------------- at staff positions

bool CScoreDrawContext::PrepareFonts() {
    if (!m_dc) return false;
    // Repeated before each drawing operation because the device and size can have changed since
    // the last one: DrawMetronomeMarkAt, for instance, leaves a three-quarter size behind.
    SetDevice(m_dc, StaffSpacing());
    return true;
}

// Types 1 and 2 go to DrawWholeHead, type 3 is an open head and higher types are filled. Px(x) -
// lw / 2 is the left edge of the stem in DrawStem and must stay the same there, or heads and stems
// part. With lw = 3 the stem covers Px(x) - 1 up to Px(x) + 2, and a right-aligned note head ends
// at Px(x) + 2.
void CScoreDrawContext::DrawNoteHeadAt(std::int32_t x, int type, std::int32_t step, bool rightAligned,
                                       int shape) {
    if (!PrepareFonts()) return;
    const std::int32_t y = StepCodeToY(step);
    const std::int32_t lw = m_lineWidth;
    if (type < 3)
        DrawWholeHead(Px(x) - lw / 2 + lw, y, type, rightAligned);
    else
        DrawNoteHead(Px(x) - lw / 2, y, shape, rightAligned, type < 4, lw);
}

void CScoreDrawContext::DrawGraceHeadAt(std::int32_t x, std::int32_t step, bool rightAligned) {
    if (!PrepareFonts()) return;
    DrawGraceHead(Px(x) - m_lineWidth / 2, StepCodeToY(step), rightAligned, m_lineWidth);
}

void CScoreDrawContext::DrawAccidentalAt(std::int32_t x, std::int32_t step, int code) {
    if (!PrepareFonts()) return;
    DrawAccidental(Px(x), StepCodeToY(step), code, true);
}

void CScoreDrawContext::DrawSmallAccidentalAt(std::int32_t x, std::int32_t step, int code) {
    if (!PrepareFonts()) return;
    DrawSmallAccidental(Px(x), StepCodeToY(step), code, true);
}

// The length is in 256ths of a step and its sign gives the direction. An upward stem is measured
// from the highest note and starts at the lowest, a downward one the reverse, so it passes through
// the whole chord.
void CScoreDrawContext::DrawStem(std::int32_t x, int type, std::int32_t lowStep, std::int32_t highStep,
                                 std::int32_t length, bool grace, int tremolo) {
    if (!PrepareFonts()) return;
    // Step codes are shifted by 8 bits to match the length. From step 0x88004, a length of 1792,
    // seven steps, gives 0x8800B00, which is step 0x8800B. Widening first keeps the shift from
    // overflowing 32 bits.
    const std::int64_t from = length > 0 ? (std::int64_t(highStep) << 8) : (std::int64_t(lowStep) << 8);
    std::int32_t tip = StepToY(static_cast<std::int32_t>(length + from));
    const std::int32_t base = length > 0 ? StepCodeToY(lowStep) : StepCodeToY(highStep);
    const std::int32_t left = Px(x) - m_lineWidth / 2;
    // Types up to 2 have no stem. The tip can lie on either side of the base, hence the min and
    // max.
    if (type > 2) FillBox(left, std::min(tip, base), left + m_lineWidth, std::max(tip, base));
    // Flags start at type 5, which has one; type 8 has four.
    if (type > 4) {
        if (grace)
            DrawGraceFlags(left, tip, type - 4, length < 0);
        else
            DrawFlags(left, tip, type - 4, length < 0);
    }
    if (tremolo != 0 && !grace) {
        // With zero length there is no stem to carry the strokes, so they move up one staff
        // spacing. This must come after the stem and flags, which use the unshifted tip.
        if (length == 0) tip -= StaffSpacing();
        DrawTremoloStrokes(left, tip, tremolo, length <= 0);
    }
}

// Stacks the marks outwards from the note. above and below are local copies holding the next free
// step on each side, so the order of the blocks below is the order of the stack. In the block a
// negative entry means above the note, a positive one below, and zero no mark.
void CScoreDrawContext::DrawArticulations(std::int32_t x, std::int32_t above, std::int32_t below,
                                          const ly::ArticulationBlock& block, int fermata) {
    if (!PrepareFonts()) return;
    const std::int32_t X = Px(x);
    auto mark = [&](int kind, std::int32_t step, bool up) {
        DrawArticulation(X, StepCodeToY(step), kind, up);
    };
    auto small = [&](int code, std::int32_t step) { DrawSmallAccidental(X, StepCodeToY(step), code, false); };
    // Read as unsigned so that codes from 128 up match AccidentalGlyph's table and do not turn
    // negative.
    const int firstAccidental = static_cast<std::uint8_t>(block[13]);
    const int secondAccidental = static_cast<std::uint8_t>(block[14]);
    // Each mark takes the next free place on its side and moves the place on.
    auto simple = [&](int side, int kind) {
        if (side < 0) {
            mark(kind, above, true);
            above += 2;
        } else if (side > 0) {
            mark(kind, below, false);
            below -= 2;
        }
    };
    simple(block[4], 1);  // tenuto
    simple(block[0], 0);  // staccato
    for (auto [side, kind] : {std::pair<int, int>{block[1], 2}, std::pair<int, int>{block[2], 3}}) {
        if (side < 0) {
            mark(kind, above, true);
            above += 2;
        } else if (side > 0) {
            // Below the note these two kinds sit one step further out and use up three steps
            // instead of two.
            mark(kind, below - 1, false);
            below -= 3;
        }
    }
    constexpr std::int32_t kHighMordent = 0x8800B;  // three steps above the top line
    constexpr std::int32_t kLowMordent = 0x87FFD;   // three steps below the bottom line
    if (block[5] < 0) {                             // mordent
        // Only pushes the sign outwards: a place already beyond this limit is kept.
        above = std::max(above, kHighMordent);
        mark(5, above, true);
        if (firstAccidental) {
            small(firstAccidental, above + 3);
            above += 5;
        } else {
            above += 2;
        }
    } else if (block[5] > 0) {
        below = std::min(below, kLowMordent);
        // The first accidental belongs above the sign on either side, so below the note it is
        // placed before the sign. From 0x87FFD the accidental takes that step, the sign 0x87FFA,
        // and 0x87FF8 is the next free place.
        if (firstAccidental) {
            small(firstAccidental, below);
            below -= 2;
        }
        mark(5, below - 1, false);
        below -= 3;
    }
    if (block[6] < 0) {  // inverted mordent
        above = std::max(above, kHighMordent);
        // The second accidental belongs under the sign, so above the note it comes first and below
        // the note it comes last.
        if (secondAccidental) {
            small(secondAccidental, above);
            above += 2;
        }
        mark(4, above, true);
        above += 2;
    } else if (block[6] > 0) {
        below = std::min(below, kLowMordent);
        mark(4, below - 1, false);
        if (secondAccidental) {
            small(secondAccidental, below - 3);
            below -= 5;
        } else {
            below -= 3;
        }
    }
    // A turn can carry both accidentals, the second under the sign and the first over it. From
    // 0x8800B above the note, they take 0x8800B and 0x88010 with the sign at 0x8800D, leaving
    // 0x88012 free. No minimum distance from the staff is applied here.
    if (block[3] < 0) {  // turn
        if (secondAccidental) {
            small(secondAccidental, above);
            above += 2;
        }
        mark(8, above, true);
        if (firstAccidental) {
            small(firstAccidental, above + 3);
            above += 5;
        } else {
            above += 3;
        }
    } else if (block[3] > 0) {
        if (firstAccidental) {
            small(firstAccidental, below);
            below -= 2;
        }
        mark(8, below - 1, false);
        if (secondAccidental) {
            small(secondAccidental, below - 3);
            below -= 5;
        } else {
            below -= 3;
        }
    }
    // The sign of the value gives the side and its size the mark: 1 is kind 6, 2 is kind 7.
    switch (block[8]) {  // bows
        case -1:
            mark(6, above, true);
            above += 2;
            break;
        case 1:
            mark(6, below, false);
            below -= 2;
            break;
        case -2:
            mark(7, above, true);
            above += 2;
            break;
        case 2:
            mark(7, below, false);
            below -= 2;
            break;
        default:
            break;
    }
    if (fermata < 0) {
        mark(9, above, true);
        above += 4;
    } else if (fermata > 0) {
        // below is not moved on, since nothing after this uses it.
        mark(9, below - 2, false);
    }
    // The letters go above everything stacked so far, so this has to come last. Values 1 and 2
    // become dynamics kinds 11 and 12, "sf" and "sfz".
    if (block[9] == 1 || block[9] == 2)
        DrawDynamicsLetters(X, StepCodeToY(above + 2), block[9] == 1 ? 11 : 12);
}

void CScoreDrawContext::DrawDots(std::int32_t x, int dots, int count, const std::int32_t* steps) {
    if (!PrepareFonts() || !steps) return;
    const std::int32_t sp = StaffSpacing();
    for (int k = 0; k < count; ++k)
        for (int j = 0; j < dots; ++j) DrawDot(Px(x) + (j * sp * 3) / 4, StepCodeToY(steps[k]));
}

void CScoreDrawContext::DrawRestAt(std::int32_t x, int type, std::int32_t step) {
    if (!PrepareFonts()) return;
    DrawRest(Px(x), StepCodeToY(step), type);
}

void CScoreDrawContext::DrawClefAt(int type, std::int32_t x, std::int32_t step, bool small) {
    if (!PrepareFonts()) return;
    const std::int32_t y = StepCodeToY(step);
    const std::int32_t X = Px(x);
    const std::int32_t sp = StaffSpacing();
    if (type < 6 || type > 9) {
        DrawClef(type, small, X, y);
        return;
    }
    // Octave clefs: a G or F clef with a small "8" above or below.
    const int base = type <= 7 ? 1 : 2;
    std::int32_t d = sp;
    // Small clefs bring the "8" closer. With a spacing of 8, a small type 6 has d = 4 and its "8"
    // is 12 pixels above y instead of 24.
    if (small) d = type == 6 ? sp / 2 : sp * 3 / 4;
    DrawClef(base, small, X, y);
    switch (type) {
        case 6:
            DrawTextCentred(X + d / 2, y - 3 * d, ly::kFontOctave, "8");
            break;
        case 7:
            DrawTextCentred(X + d / 2 + 2 * d, y + d / 2 + 2 * d, ly::kFontOctave, "8");
            break;
        case 8:
            DrawTextCentred(X + d / 2, y - d, ly::kFontOctave, "8");
            break;
        default:
            DrawTextCentred(X + 2 * d, y + 3 * d, ly::kFontOctave, "8");
            break;
    }
}

void CScoreDrawContext::DrawKeySignatureAt(std::int32_t x, int accidental, int naturals,
                                           const std::int32_t* naturalSteps, int count,
                                           const std::int32_t* steps) {
    if (!PrepareFonts()) return;
    const std::int32_t sp = StaffSpacing();
    // Accidentals are drawn centred, so the first centre lies half a spacing in. Both loops share
    // this position: with a spacing of 8, two naturals at 4 and 12 put the first new accidental at
    // 20. A null array is skipped and takes no room.
    std::int32_t at = Px(x) + sp / 2;
    for (int i = 0; naturalSteps && i < naturals; ++i, at += sp)
        DrawAccidental(at, StepCodeToY(naturalSteps[i]), ly::kAccidentalNatural, false);
    for (int i = 0; steps && i < count; ++i, at += sp)
        DrawAccidental(at, StepCodeToY(steps[i]), accidental, false);
}

void CScoreDrawContext::DrawTimeSignatureAt(std::int32_t x, int numerator, int denominator) {
    if (!PrepareFonts()) return;
    // The height is fixed, so callers give only x. The numerator stands at this y and the
    // denominator below it.
    DrawTimeSignature(Px(x), StepCodeToY(0x8004), numerator, denominator);
}

// The position here and in the operations that follow goes through StepToY, so it counts 256ths of
// a step; the step arguments above are whole step codes for StepCodeToY. The two must not be
// mixed.
void CScoreDrawContext::DrawDynamicsAt(std::int32_t x, std::int32_t position, int kind) {
    if (PrepareFonts()) DrawDynamicsLetters(Px(x), StepToY(position), kind);
}
void CScoreDrawContext::DrawDynamicsTextAt(std::int32_t x, std::int32_t position, const std::string& text) {
    if (PrepareFonts()) DrawDynamicsText(Px(x), StepToY(position), text);
}
void CScoreDrawContext::DrawTempoWordAt(std::int32_t x, std::int32_t position, int kind) {
    if (PrepareFonts()) DrawTempoWord(Px(x), StepToY(position), kind);
}
void CScoreDrawContext::DrawTempoTextAt(std::int32_t x, std::int32_t position, const std::string& text) {
    if (PrepareFonts()) DrawTempoText(Px(x), StepToY(position), text);
}
void CScoreDrawContext::DrawExpressionAt(std::int32_t x, std::int32_t position, const std::string& text) {
    if (PrepareFonts()) DrawExpressionText(Px(x), StepToY(position), text);
}
void CScoreDrawContext::DrawBreathAt(std::int32_t x, std::int32_t position) {
    if (PrepareFonts()) DrawBreathMark(Px(x), StepToY(position));
}
void CScoreDrawContext::DrawPedalAt(std::int32_t x, std::int32_t position, int kind) {
    if (PrepareFonts()) DrawPedalMark(Px(x), StepToY(position), kind);
}
void CScoreDrawContext::DrawRehearsalAt(std::int32_t x, std::int32_t position, int kind) {
    if (PrepareFonts()) DrawRehearsalMark(Px(x), StepToY(position), kind, m_rehearsalLetters);
}

void CScoreDrawContext::DrawMetronomeMarkAt(std::int32_t x, std::int32_t position, int beatType, int dots,
                                            int bpm) {
    if (!m_dc) return;
    // Sets the device directly because PrepareFonts would select the full size; the mark is drawn
    // at three quarters of the staff spacing.
    SetDevice(m_dc, StaffSpacing() * 3 / 4);
    DrawMetronomeMark(Px(x), StepToY(position), beatType, dots, bpm);
}

void CScoreDrawContext::DrawTextBlockAt(std::int32_t x, std::int32_t position, const TextBlock& block) {
    if (!m_dc) return;
    TextBlockRenderer renderer(m_dc, block, m_textStyles, m_scale, false);
    renderer.Draw(Px(x), StepToY(position));
}

void CScoreDrawContext::DrawGuitarChordAt(std::int32_t x, std::int32_t position, int size,
                                          ly::IChordDiagram& drawer, std::uint32_t flags, int mode) {
    if (!m_dc) return;
    // One colour is passed for both colour arguments, so the diagram gets the same value twice.
    const COLORREF colour = ColourFor(-1, flags, 0);
    drawer.Draw(m_dc, Px(x), StepToY(position), size, m_scale, colour, colour, flags, mode);
}

// Words from kinds 1 to 5 and 7 end one staff spacing right of x, while "D.C." and "D.S." are
// centred on it. Kinds 6 and 8 are signs, 9 combines words and sign, and kind 10 or an unknown
// kind draws nothing.
void CScoreDrawContext::DrawJumpAt(std::int32_t x, std::int32_t position, int kind) {
    if (!PrepareFonts()) return;
    const std::int32_t y = StepToY(position);
    const std::int32_t X = Px(x);
    const std::int32_t sp = StaffSpacing();
    switch (kind) {
        case 1:
            DrawTextRight(X + sp, y, ly::kFontCoda, "d.c. al coda");
            break;
        case 2:
            DrawTextRight(X + sp, y, ly::kFontCoda, "d.s. al coda");
            break;
        case 3:
            DrawTextRight(X + sp, y, ly::kFontCoda, "d.c. al fine");
            break;
        case 4:
            DrawTextRight(X + sp, y, ly::kFontCoda, "d.c. al segno");
            break;
        case 5:
            DrawTextRight(X + sp, y, ly::kFontCoda, "Fine");
            break;
        case 6:
            DrawSegno(X, y);
            break;
        case 7:
            DrawTextRight(X + sp, y, ly::kFontCoda, "d.s. al fine");
            break;
        case 8:
            DrawCoda(X, y);
            break;
        case 9:
            DrawToCoda(X, y);
            break;
        case 11:
            DrawTextCentred(X, y, ly::kFontCoda, "D.C.");
            break;
        case 12:
            DrawTextCentred(X, y, ly::kFontCoda, "D.S.");
            break;
        default:
            break;
    }
}

namespace {

// Used for every text block built below, so syllables and the lines between them share one style.
constexpr std::int32_t kLyricStyle = 1;

// The lyric style's colour on screen, black when printing.
COLORREF LyricColour(const TextBlockRenderer& renderer, bool printing) {
    return printing ? RGB(0, 0, 0) : renderer.GetStyle().color;
}

}  // namespace

void CScoreDrawContext::DrawLyric(std::int32_t x, std::int32_t position, int line, int offset,
                                  const std::string& text) {
    if (!m_dc) return;
    TextBlock block;
    block.Init(text, kLyricStyle);
    TextBlockRenderer renderer(m_dc, block, m_textStyles, m_scale, true);
    const double h = renderer.GetHeight();
    const std::int32_t y = static_cast<std::int32_t>(StepToYExact(position) + h * line - h * offset / 8);
    PushTextColour(LyricColour(renderer, m_printing));
    renderer.Draw(Px(x), y);
    // Must match the single push above, or the lyric colour would stay on the stack for later
    // text.
    PopTextColours(1);
}

// Fills the stretch from xFrom to xTo with repeated copies of text. A first renderer measures one
// copy; a second draws all copies joined as a single block.
void CScoreDrawContext::DrawLyricLine(std::int32_t xFrom, std::int32_t xTo, std::int32_t position, int line,
                                      int offset, const std::string& text, bool snap) {
    if (!m_dc) return;
    TextBlock measure;
    measure.Init(text, kLyricStyle);
    TextBlockRenderer renderer(m_dc, measure, m_textStyles, m_scale, false);
    const double h = renderer.GetHeight();
    const std::int32_t y = static_cast<std::int32_t>(StepToYExact(position) + h * line - h * offset / 8);
    const std::int32_t w = renderer.LineWidth(text);
    // Also protects the modulo and division by w below.
    if (w <= 0) return;
    std::int32_t a = Px(xFrom), b = Px(xTo);
    if (snap) {
        // Moves both ends to multiples of w, so separate pieces share one grid. With w = 10, 103
        // becomes 110 and 187 becomes 180, giving copies at 110 to 180, eight in all. A start
        // already on a multiple still moves on by a full w.
        a = a + w - a % w;
        b = b - b % w;
    }
    // A line across any page needs far fewer copies; the bound keeps damaged positions harmless.
    const std::int64_t n = std::min<std::int64_t>((std::int64_t(b) - a) / w + 1, 10000);
    if (n <= 0) return;
    std::string joined;
    for (std::int64_t i = 0; i < n; ++i) joined += text;
    TextBlock block;
    block.Init(joined, kLyricStyle);
    TextBlockRenderer drawer(m_dc, block, m_textStyles, m_scale, false);
    PushTextColour(LyricColour(drawer, m_printing));
    drawer.Draw(a, y);
    PopTextColours(1);
}
