// A whole page of piano music drawn through the drawing context's primitives (paper, title,
// staves, braces, clefs, signatures, notes, beams, slurs, marks), written as a PNG that a person
// can read (test-output/drawing_page.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "score/textstyle.h"
#include "tests/support/test_support.h"

namespace {

// One note or chord (steps relative to the bottom line, 0x8000) or a rest (no steps).
struct Event {
    int time;  // in eighths from the bar start
    int type;  // 3 half, 4 quarter, 5 eighth
    int dots;
    std::vector<int> steps;
    int articulation = 0;  // staccato below (1) or above (-1)
};

using Bar = std::vector<Event>;

constexpr std::int32_t kSpace = 609;  // staff space, page units
constexpr int kTreble = 0, kBass = 1;
constexpr std::int32_t kOwn = ly::kStepOwnRow;

std::int32_t Position(int step) { return 0x08000000 | (step << 8); }

class PagePainter {
public:
    static constexpr std::int32_t kPaperW = 75600, kPaperH = 106920, kMargin = 6858;
    static constexpr std::int32_t kTitle = 4572, kCredits = 3048;

    PagePainter() : ctx(&styles) {
        ctx.SetScale(1.6);
        const int w = ctx.PxLength(kPaperW) + 12, h = ctx.PxLength(kPaperH) + 12;
        EXPECT_TRUE(ly::CreateMemoryDC(dc, w, h, RGB(200, 200, 200)));
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        ctx.AddPage(Page(), kPaperW, kPaperH, kMargin, kMargin, kMargin, kMargin, kTitle, kCredits, false);
    }

    static ScorePage* Page() { return reinterpret_cast<ScorePage*>(0x100); }
    static LineStaff* Row(int line, int staff) {
        return reinterpret_cast<LineStaff*>(static_cast<std::uintptr_t>(0x1000 + 0x10 * (2 * line + staff)));
    }

    // Registers the two rows of a grand staff for LINE.
    void AddSystem(int line, std::int32_t indent) {
        ctx.MoveCursorY(500);
        for (int staff = 0; staff < 2; ++staff) {
            ly::StaffRowArgs a;
            a.staffNumber = staff;
            a.row = Row(line, staff);
            a.xOffset = indent;
            a.spaceAbove = staff == 0 ? (line == 0 ? 3400 : 2900) : 1700;
            a.lines = 5;
            a.lineDistance = kSpace;
            a.spaceBelow = staff == 0 ? 1300 : 1500;
            a.rowsInLine = 2;
            a.notGroupStart = staff == 1;  // one barline group: the barlines join the staves
            a.notGroupEnd = staff == 0;
            a.firstOfLine = staff == 0;
            a.lastOfLine = staff == 1;
            ctx.AddStaffRow(a);
        }
        ctx.MoveCursorY(500);
    }

    // Head width in page units.
    std::int32_t HeadWidth() {
        ctx.SelectStaff(Row(0, 0));
        ctx.SetDevice(&dc, ctx.StaffSpacing());
        ctx.SelectFont(ly::kFontMusic);
        const char head = static_cast<char>(ly::GlyphCode(ly::kGlyphHeadFilled));
        return ctx.ToPageUnits(dc.GetTextExtent(&head, 1).cx);
    }

    CETextStyleMgr styles;
    CDC dc;
    CScoreDrawContext ctx;
};

// Minuet in G major (after Christian Petzold), right and left hand, 16 bars.
// Treble steps: E4 0, F4 1, G4 2, A4 3, B4 4, C5 5, D5 6, E5 7, F5 8, G5 9.
// Bass steps: G2 0, A2 1, B2 2, C3 3, D3 4, E3 5, F3 6, G3 7, A3 8, B3 9, C4 10, D4 11.
std::vector<Bar> RightHand() {
    const std::vector<Bar> a = {
        {{0, 4, 0, {6}}, {2, 5, 0, {2}}, {3, 5, 0, {3}}, {4, 5, 0, {4}}, {5, 5, 0, {5}}},
        {{0, 4, 0, {6}}, {2, 4, 0, {2}, 1}, {4, 4, 0, {2}, 1}},
        {{0, 4, 0, {7}}, {2, 5, 0, {5}}, {3, 5, 0, {6}}, {4, 5, 0, {7}}, {5, 5, 0, {8}}},
        {{0, 4, 0, {9}}, {2, 4, 0, {2}, 1}, {4, 4, 0, {2}, 1}},
    };
    std::vector<Bar> bars = a;
    bars.push_back({{0, 4, 0, {5}}, {2, 5, 0, {6}}, {3, 5, 0, {5}}, {4, 5, 0, {4}}, {5, 5, 0, {3}}});
    bars.push_back({{0, 4, 0, {4}}, {2, 5, 0, {5}}, {3, 5, 0, {4}}, {4, 5, 0, {3}}, {5, 5, 0, {2}}});
    bars.push_back({{0, 4, 0, {1}}, {2, 5, 0, {2}}, {3, 5, 0, {3}}, {4, 5, 0, {4}}, {5, 5, 0, {2}}});
    bars.push_back({{0, 3, 1, {3}}});
    bars.insert(bars.end(), a.begin(), a.end());
    bars.push_back({{0, 4, 0, {5}}, {2, 5, 0, {6}}, {3, 5, 0, {5}}, {4, 5, 0, {4}}, {5, 5, 0, {3}}});
    bars.push_back({{0, 4, 0, {4}}, {2, 5, 0, {5}}, {3, 5, 0, {4}}, {4, 5, 0, {3}}, {5, 5, 0, {2}}});
    bars.push_back({{0, 4, 0, {3}}, {2, 5, 0, {4}}, {3, 5, 0, {3}}, {4, 5, 0, {2}}, {5, 5, 0, {1}}});
    bars.push_back({{0, 3, 1, {2}}});
    return bars;
}

std::vector<Bar> LeftHand() {
    const std::vector<Bar> a = {
        {{0, 3, 0, {7, 9}}, {4, 4, 0, {8}}},
        {{0, 3, 1, {9}}},
        {{0, 3, 1, {10}}},
        {{0, 3, 1, {9}}},
    };
    std::vector<Bar> bars = a;
    bars.push_back({{0, 3, 1, {8}}});
    bars.push_back({{0, 3, 1, {7}}});
    bars.push_back({{0, 4, 0, {11}}, {2, 4, 0, {9}}, {4, 4, 0, {7}}});
    bars.push_back({{0, 4, 0, {11}}, {2, 5, 0, {4}}, {3, 5, 0, {10}}, {4, 5, 0, {9}}, {5, 5, 0, {8}}});
    bars.insert(bars.end(), a.begin(), a.end());
    bars.push_back({{0, 3, 1, {8}}});
    bars.push_back({{0, 3, 1, {7}}});
    bars.push_back({{0, 4, 0, {10}}, {2, 4, 0, {11}}, {4, 4, 0, {4}}});
    bars.push_back({{0, 3, 1, {7, 9, 11}}});
    return bars;
}

// Draws the notes of one bar of one staff with the bar's left edge at the context's origin.
class BarPainter {
public:
    BarPainter(CScoreDrawContext& c, std::int32_t head) : ctx(c), headW(head) {}

    std::int32_t XAt(int time) const { return contentStart + time * eighth; }

    void Draw(const Bar& bar) {
        for (std::size_t i = 0; i < bar.size(); ++i) {
            const Event& e = bar[i];
            // Eighths go in beamed pairs.
            if (e.type == 5 && i + 1 < bar.size() && bar[i + 1].type == 5 && e.time % 2 == 0) {
                DrawPair(e, bar[i + 1]);
                ++i;
                continue;
            }
            DrawEvent(e, StemUp(e.steps), 0);
        }
    }

    std::int32_t contentStart = 0;
    std::int32_t eighth = 0;
    std::vector<std::int32_t> headXs;  // head centres drawn, for slurs and marks

private:
    static bool StemUp(const std::vector<int>& steps) {
        int sum = 0;
        for (int s : steps) sum += s;
        return !steps.empty() && sum * 2 < 8 * int(steps.size());  // below the middle line
    }

    // Stem x for an event at TIME: up stems to the right of the head, down stems at its left.
    std::int32_t StemX(int time, bool up) const { return XAt(time) + (up ? headW - lw / 2 : lw / 2); }

    void DrawEvent(const Event& e, bool up, std::int32_t beamLength) {
        const std::int32_t x = StemX(e.time, up);
        if (e.steps.empty()) {
            ctx.DrawRestAt(XAt(e.time), e.type, kOwn | 0x8004);
            return;
        }
        const int low = *std::min_element(e.steps.begin(), e.steps.end());
        const int high = *std::max_element(e.steps.begin(), e.steps.end());
        for (int s : e.steps) ctx.DrawNoteHeadAt(x, e.type, kOwn | (0x8000 + s), up, 0);
        ctx.DrawLedgerLines(x, kOwn | (0x8000 + (up ? low : 8)), kOwn | (0x8000 + (up ? high : 0)),
                            kOwn | (0x8000 + (up ? 8 : low)), kOwn | (0x8000 + (up ? 0 : high)), 0);
        const std::int32_t length = beamLength != 0 ? beamLength : (up ? 7 * 256 : -7 * 256);
        ctx.DrawStem(x, beamLength != 0 ? 4 : e.type, kOwn | (0x8000 + low), kOwn | (0x8000 + high), length,
                     false, 0);
        const std::int32_t centre = XAt(e.time) + headW / 2;
        headXs.push_back(centre);
        if (e.dots > 0) {
            std::vector<std::int32_t> steps;
            for (int s : e.steps) steps.push_back(kOwn | (0x8000 + (s % 2 == 0 ? s + 1 : s)));
            ctx.DrawDots(XAt(e.time) + headW + kSpace / 2, e.dots, int(steps.size()), steps.data());
        }
        if (e.articulation != 0) {
            ly::ArticulationBlock block{};
            block[0] = static_cast<std::int8_t>(up ? 1 : -1);
            // The next free spaces above and below the chord.
            const int above = high + 2 + ((high + 2) % 2 == 0 ? 1 : 0);
            const int below = low - 2 - ((low - 2) % 2 == 0 ? 1 : 0);
            ctx.DrawArticulations(centre, kOwn | (0x8000 + above), kOwn | (0x8000 + below), block, 0);
        }
    }

    void DrawPair(const Event& a, const Event& b) {
        const bool up = StemUp({a.steps[0], b.steps[0]});
        const std::int32_t xa = StemX(a.time, up), xb = StemX(b.time, up);
        // A beam sloping with the notes by at most one step, clear of both heads by 3.5 spaces.
        const std::int32_t na = (0x8000 + a.steps[0]) << 8, nb = (0x8000 + b.steps[0]) << 8;
        const std::int32_t rise = std::clamp((nb - na) / 2, -256, 256);
        const std::int32_t at =
            up ? std::max(na + 7 * 256, nb + 7 * 256 - rise) : std::min(na - 7 * 256, nb - 7 * 256 - rise);
        DrawEvent(a, up, at - na);
        DrawEvent(b, up, at + rise - nb);
        ctx.DrawBeams(1, xb - xa, rise, xa, xa - 200, xb + 200, 0x08000000 | at, !up, false);
    }

    CScoreDrawContext& ctx;
    std::int32_t headW;
    std::int32_t lw = 60;
};

TEST(PagePicture, APageOfPianoMusic) {
    PagePainter p;
    CScoreDrawContext& ctx = p.ctx;
    ctx.DrawPageSheet(PagePainter::Page(), false);
    ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
    ctx.DrawTitle(PagePainter::kTitle, "Minuet in G");
    ctx.DrawComposer(PagePainter::kTitle + PagePainter::kCredits, "after Christian Petzold");

    const std::vector<Bar> right = RightHand(), left = LeftHand();
    const std::int32_t width = PagePainter::kPaperW - 2 * PagePainter::kMargin;
    const int linesCount = 4, barsPerLine = 4;
    // The rows are registered first (as a page registers its lines), then drawn.
    for (int line = 0; line < linesCount; ++line) p.AddSystem(line, line == 0 ? 4200 : 0);
    const std::int32_t headW = p.HeadWidth();
    for (int line = 0; line < linesCount; ++line) {
        const std::int32_t indent = line == 0 ? 4200 : 0;
        LineStaff* rows[2] = {PagePainter::Row(line, kTreble), PagePainter::Row(line, kBass)};
        const std::int32_t rowX = ctx.GetPages()[0].staves[std::size_t(2 * line)].x;
        // Opening: clef, key signature (one sharp) and, on the first line, the time signature.
        const std::int32_t clefRoom = kSpace / 2 + 7 * kSpace / 2;
        const std::int32_t keyRoom = kSpace + kSpace / 2;
        const std::int32_t timeRoom = line == 0 ? 2 * kSpace : 0;
        const bool repeatStart = line == 2;
        const std::int32_t opening = clefRoom + keyRoom + timeRoom + (repeatStart ? 2 * kSpace : 0) + kSpace;
        const std::int32_t barWidth = (width - indent - opening) / barsPerLine;

        ctx.DrawBrace(rows[0], rows[1], false);
        if (line == 0) ctx.DrawStaffName(rows[0], "Piano", PagePainter::kMargin, false);
        // Staff lines of the whole line, then the system's opening barline.
        for (LineStaff* row : rows) {
            ctx.SelectStaff(row);
            ctx.SetOriginX(rowX);
            ctx.DrawMeasureFrame(width - indent, false, false, false, false);
        }
        ctx.SelectStaff(rows[0]);
        ctx.SetOriginX(rowX);
        ctx.DrawBarline(1, false, false);
        if (line > 0) ctx.DrawMeasureNumber(line * barsPerLine + 1);
        for (int staff = 0; staff < 2; ++staff) {
            ctx.SelectStaff(rows[staff]);
            ctx.SetOriginX(rowX);
            if (staff == kTreble)
                ctx.DrawClefAt(1, kSpace / 2, kOwn | 0x8002, false);
            else
                ctx.DrawClefAt(2, kSpace / 2, kOwn | 0x8006, false);
            const std::int32_t sharp = kOwn | (staff == kTreble ? 0x8008 : 0x8006);
            ctx.DrawKeySignatureAt(clefRoom, ly::kAccidentalSharp, 0, nullptr, 1, &sharp);
            if (line == 0) ctx.DrawTimeSignatureAt(clefRoom + keyRoom + kSpace, 3, 4);
        }
        if (repeatStart) {
            ctx.SelectStaff(rows[0]);
            ctx.SetOriginX(rowX + clefRoom + keyRoom + timeRoom + kSpace / 2);
            ctx.DrawBarline(4, false, false);
        }
        for (int b = 0; b < barsPerLine; ++b) {
            const int index = line * barsPerLine + b;
            const std::int32_t barX = rowX + opening + b * barWidth;
            std::vector<std::int32_t> trebleHeads;
            for (int staff = 0; staff < 2; ++staff) {
                ctx.SelectStaff(rows[staff]);
                ctx.SetOriginX(barX);
                BarPainter painter(ctx, headW);
                painter.contentStart = b == 0 ? 0 : kSpace;
                painter.eighth = (barWidth - painter.contentStart - kSpace) / 6;
                painter.Draw((staff == kTreble ? right : left)[std::size_t(index)]);
                if (staff == kTreble) trebleHeads = painter.headXs;
            }
            // Barline at the bar's end: an end repeat after bar 8, the final barline at the end.
            ctx.SelectStaff(rows[0]);
            ctx.SetOriginX(barX + barWidth);
            const bool last = index == 15;
            ctx.DrawBarline(last ? 3 : index == 7 ? 5 : 1, false, b == barsPerLine - 1);
            // Marks of the treble staff.
            ctx.SelectStaff(rows[0]);
            ctx.SetOriginX(barX);
            if (index == 0 || index == 8)
                ctx.DrawDynamicsAt(0, Position(0x7FFB), index == 0 ? 7 : 5);  // mf, p
            if (index == 2 || index == 10) {
                // A slur over the four eighths, above their heads (their stems point down).
                const POINT slur[4] = {{trebleHeads[1], Position(0x8008)},
                                       {trebleHeads[1] + 600, Position(0x800B)},
                                       {trebleHeads[4] - 600, Position(0x800C)},
                                       {trebleHeads[4], Position(0x800A)}};
                ctx.DrawSlur(slur, -100000, 100000);
            }
            if (index == 0) {
                ctx.DrawTempoWordAt(-3000, Position(0x800F), 6);
                ctx.DrawMetronomeMarkAt(6000, Position(0x800F), 4, 0, 120);
            }
            if (index == 7) {
                ctx.SetOriginX(barX);
                ctx.DrawEnding(false, false, 1, false);
                ctx.SetOriginX(barX + barWidth);
                ctx.DrawEnding(false, true, 0, true);
            }
            if (index == 12)
                ctx.DrawHairpin(kSpace, -100000, 100000, 2 * barWidth - kSpace, true, Position(0x7FFA),
                                Position(0x7FF8));
            if (index == 14) ctx.DrawDynamicsAt(kSpace, Position(0x7FF9), 8);  // f
            if (last) {
                ly::ArticulationBlock none{};
                ctx.DrawArticulations(trebleHeads[0], kOwn | 0x800A, kOwn | 0x7FFE, none, -1);
            }
        }
    }
    ctx.DrawPageNumber(PagePainter::Page(), false, PagePainter::kMargin / 2, PagePainter::kMargin,
                       PagePainter::kMargin, 0, 1);
    ctx.EndChunk(1);
    EXPECT_EQ(ctx.PenDepth(), 0u);
    EXPECT_EQ(ctx.BrushDepth(), 0u);

    const std::filesystem::path out = lytest::OutputDir() / "drawing_page.png";
    ASSERT_TRUE(ly::SaveDCAsPng(p.dc, out.string()));
    EXPECT_TRUE(std::filesystem::exists(out));
    // The first system at full size, for a closer look.
    CDC detail;
    ASSERT_TRUE(ly::CreateMemoryDC(detail, 1000, 330));
    detail.BitBlt(0, 0, 1000, 330, &p.dc, 90, 230, SRCCOPY);
    ASSERT_TRUE(ly::SaveDCAsPng(detail, (lytest::OutputDir() / "drawing_page_system.png").string()));
}

}  // namespace
