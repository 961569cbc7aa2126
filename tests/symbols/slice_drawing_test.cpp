// What a slice draws staff by staff: the ledger lines of its chords on its own staff row, and
// through its visiting slice those of the heads it has in the staff above or below.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "score/textstyle.h"
#include "tests/drawing/line_rows.h"
#include "tests/support/test_support.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Above;
using symtest::Below;
using symtest::Own;

ScorePage* const kPage = reinterpret_cast<ScorePage*>(0x100);
LineStaff* Row(int i) { return reinterpret_cast<LineStaff*>(static_cast<std::uintptr_t>(0x200 + 16 * i)); }

// Two staff rows at scale 2 with a line distance of 1000: a staff space is 20 pixels; the first
// row's top line lies at y 100 and its bottom line at 180, the second row's at 260 and 340.
struct TwoRows {
    ly::CRecordingDC dc;
    CETextStyleMgr styles;
    CScoreDrawContext ctx{&styles};

    TwoRows() {
        ctx.SetScale(2.0);
        ctx.BeginDraw(&dc, false);
        ctx.Reset(4);
        ctx.AddPage(kPage, 60000, 80000, 0, 0, 0, 0, 0, 0, false);
        drawtest::AddLineRows(ctx, {Row(0), Row(1)}, 1000, {{5000, 2000}, {2000, 2000}});
    }

    // As a staff row draws its measure: every slice and visiting slice draws in the row. The y
    // of each ledger line drawn.
    std::vector<int> DrawRow(int row, CMeasure* measure) {
        ctx.SelectStaff(Row(row));
        ctx.UseRowOrigin();
        ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
        dc.ClearCalls();
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (auto* slice = dynamic_cast<CVeBaseChunk*>(chunk)) slice->DrawInStaff(ctx, 0);
        ctx.EndChunk(1);
        std::vector<int> ys;
        for (const std::string& call : dc.Calls()) {
            int x = 0, y = 0;
            if (std::sscanf(call.c_str(), "MoveTo(%d,%d)", &x, &y) == 2) ys.push_back(y);
        }
        return ys;
    }
};

TEST(SliceDrawing, EachStaffRowGetsTheLedgerLinesOfTheHeadsInIt) {
    struct Case {
        const char* name;
        int hostStaff;
        std::int32_t own, visiting;  // the chord's two heads
        std::vector<int> upperRow, lowerRow;
    };
    const Case cases[] = {
        // Two lines below the upper staff for the visiting head, one below the lower staff.
        {"a lower chord reaching into the upper staff", 1, Own(-2), Above(-4), {200, 220}, {360}},
        // One line above the upper staff; two above the lower staff for the visiting head.
        {"an upper chord reaching into the lower staff", 0, Own(10), Below(12), {80}, {240, 220}},
        {"heads on the staff lines", 0, Own(4), Below(6), {}, {}},
    };
    for (const Case& c : cases) {
        symtest::Score s(2, 1);
        CVerticalEventChunk* slice = s.AddSlice(s.Measure(c.hostStaff, 0), 0x2000);
        ASSERT_NE(s.AddChord(slice, 4, {c.own, c.visiting}), nullptr);
        const std::int32_t other = c.hostStaff == 0 ? ly::kStaffBelowBit : ly::kStaffAboveBit;
        ASSERT_NE(slice->GetVisitingSlice(other, false), nullptr) << c.name;
        TwoRows rows;
        EXPECT_EQ(rows.DrawRow(0, s.Measure(0, 0)), c.upperRow) << c.name;
        EXPECT_EQ(rows.DrawRow(1, s.Measure(1, 0)), c.lowerRow) << c.name;
    }
}

// A grand staff of two bars whose chords reach across into the other staff, drawn row by row as
// a staff row does (the chunks through their hit rectangles, every slice and visiting slice in its
// row), written as a PNG to look at (test-output/symbols_cross_staff.png).
TEST(SliceDrawing, CrossStaffChordsOnAGrandStaff) {
    constexpr std::int32_t kSpace = 609;
    HitRectPool pool;  // outlives the score: chunks hand their rectangles back to it
    symtest::Score s(2, 2);
    s.AddClef(s.Measure(0, 0), 0, CClefChunk::kTreble);
    s.AddClef(s.Measure(1, 0), 0, CClefChunk::kBass);
    // Steps of a treble staff (E4 = 0) and of a bass staff (G2 = 0).
    struct Chord {
        int staff;
        std::int32_t position;
        int type;
        std::vector<std::int32_t> steps;
        bool down = false;
    };
    const std::vector<Chord> bars[2] = {
        {
            {1, 0x0800, 4, {Own(2), Above(-2)}},        // B2 and middle C written in the treble staff
            {0, 0x2800, 4, {Own(-2), Own(2)}},          // middle C and G4 on the treble staff
            {0, 0x4800, 4, {Below(10), Own(0)}, true},  // middle C above the bass staff, and E4
            {0, 0x6800, 4, {Own(5), Own(12)}, true},    // C5 and C6
        },
        {
            {1, 0x0800, 5, {Own(4), Above(-4)}},          // D3 and A3 below the treble staff
            {0, 0x2000, 5, {Below(12), Own(1)}, true},    // E4 above the bass staff, and F4
            {1, 0x3800, 3, {Own(-2), Own(0), Own(4)}},    // E2, G2 and D3
            {0, 0x3800, 3, {Own(5), Own(7)}, true},       // C5 and E5
            {1, 0x6800, 4, {Own(-4), Above(-5)}, false},  // C2 and G3 in the treble staff
        },
    };
    const std::int32_t opening = kSpace / 2 + CClefChunk::GetClefWidth(kSpace, false) + kSpace;
    const std::int32_t barWidth = 24000;
    for (int b = 0; b < 2; ++b) {
        s.Bar(b)->SetWidth(barWidth + (b == 0 ? opening : 0));
        s.Bar(b)->SetInsets(b == 0 ? opening : kSpace, kSpace / 2);
        for (const Chord& c : bars[b]) {
            CVerticalEventChunk* slice = s.AddSlice(s.Measure(c.staff, b), c.position);
            auto* chord = new CStemChunk(++s.doc.counter, c.type, 0);
            chord->AttachToSlice(slice);
            if (c.down) chord->SetStemLength(-1792);
            for (std::int32_t step : c.steps) chord->CreateNote(++s.doc.counter, step);
        }
    }

    CETextStyleMgr styles;
    CScoreDrawContext ctx(&styles);
    ctx.SetScale(2.2);
    const std::int32_t pageWidth = 2 * 3000 + 2 * barWidth + opening;
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, ctx.PxLength(pageWidth), ctx.PxLength(22000), RGB(255, 255, 255)));
    ctx.BeginDraw(&dc, false);
    ctx.Reset(4);
    auto* page = reinterpret_cast<ScorePage*>(0x100);
    ctx.AddPage(page, pageWidth, 22000, 3000, 1000, 3000, 1000, 0, 0, false);
    LineStaff* rows[2] = {Row(10), Row(11)};
    drawtest::AddLineRows(ctx, {rows[0], rows[1]}, kSpace, {{5000, 3500}, {3500, 5000}});
    const std::int32_t lineWidth = 2 * barWidth + opening;
    ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
    ctx.DrawBrace(rows[0], rows[1], false);
    for (int staff = 0; staff < 2; ++staff) {
        ctx.SelectStaff(rows[staff]);
        const std::int32_t rowX = ctx.UseRowOrigin().first;
        ctx.SetOriginX(rowX);
        ctx.DrawMeasureFrame(lineWidth, false, false, false, false);
        std::vector<std::int32_t> rects;
        static_cast<CClefChunk*>(s.Measure(staff, 0)->GetStartClef())
            ->BuildHitRects(pool, kSpace / 2, kSpace, rects, CClefChunk::kPartLineStart);
        std::int32_t barX = 0;
        for (int b = 0; b < 2; ++b) {
            ctx.SetOriginX(rowX + barX);
            for (CMeasureChunk* chunk : s.Measure(staff, b)->GetChunks()) {
                if (chunk->GetTypeTag() == tags::kClef) continue;
                chunk->BuildHitRects(pool, barX, kSpace, rects);
                if (auto* slice = dynamic_cast<CVeBaseChunk*>(chunk)) slice->DrawInStaff(ctx, 0);
            }
            barX += s.Bar(b)->GetActualWidth();
        }
        ctx.SetOriginX(rowX);
        for (std::int32_t i : rects) pool[i].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
    }
    // Barlines through both rows.
    ctx.SelectStaff(rows[0]);
    const std::int32_t rowX = ctx.UseRowOrigin().first;
    std::int32_t barX = 0;
    ctx.SetOriginX(rowX);
    ctx.DrawBarline(1, false, false);
    for (int b = 0; b < 2; ++b) {
        barX += s.Bar(b)->GetActualWidth();
        ctx.SetOriginX(rowX + barX);
        ctx.DrawBarline(b == 1 ? 3 : 1, false, b == 1);
    }
    ctx.EndChunk(1);
    ctx.DetachDC();
    const std::filesystem::path out = lytest::OutputDir() / "symbols_cross_staff.png";
    ASSERT_TRUE(ly::SaveDCAsPng(dc, out.string()));
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
