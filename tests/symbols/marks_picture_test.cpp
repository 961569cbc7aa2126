// A staff of three bars with the placed marks drawn through their hit rectangles, written as a
// PNG that a person can look at (test-output/symbols_marks.png).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/measure_hits.h"
#include "marks_fixture.h"
#include "score/score.h"
#include "symbols/dynamics.h"
#include "symbols/guitar_chord.h"
#include "symbols/marks.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "tests/support/test_support.h"

namespace {

using namespace markstest;

std::uint32_t At(int step) { return 0x08000000u | std::uint32_t((0x8000 + step) << 8); }

CGuitarChunkData Chord(std::uint8_t root, const char* quality, std::vector<std::uint16_t> strings,
                       std::uint8_t baseFret = 1) {
    CGuitarChunkData r;
    r.root = root;
    std::strncpy(r.quality, quality, 3);
    r.size = 0x65;
    r.baseFret = baseFret;
    for (std::size_t i = 0; i < strings.size(); ++i) r.strings[i] = strings[i];
    return r;
}

// Draws the staff of F's three bars at SCALE into a PNG at PATH, the part from page x FROM on.
void DrawStaff(Fixture& f, double scale, std::int32_t from, const std::string& name) {
    const std::int32_t space = f.M(0)->GetParamValue(2);
    CETextStyleMgr& styles = f.g.score.GetTextStyles();
    CScoreDrawContext ctx(&styles);
    ctx.SetScale(scale);
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, ctx.PxLength(64000 - from), ctx.PxLength(26000), RGB(255, 255, 255)));
    ctx.BeginDraw(&dc, false);
    ctx.Reset(4);
    auto* page = reinterpret_cast<ScorePage*>(0x100);
    auto* row = reinterpret_cast<LineStaff*>(0x200);
    ctx.AddPage(page, 64000, 26000, 0, 0, 0, 0, 0, 0, false);
    ly::StaffRowArgs args;
    args.row = row;
    args.xOffset = 2000 - from;
    args.spaceAbove = 11000;
    args.lineDistance = space;
    args.spaceBelow = 6000;
    args.firstOfLine = args.lastOfLine = true;
    ctx.AddStaffRow(args);
    ctx.SelectStaff(row);
    const std::int32_t rowX = ctx.UseRowOrigin().first;
    ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
    ctx.DrawMeasureFrame(60000, false, false, false, false);
    ctx.DrawBarline(1, false, false);
    for (int b = 0; b < 3; ++b) {
        ctx.SetOriginX(rowX + 20000 * (b + 1));
        ctx.DrawBarline(b == 2 ? 3 : 1, false, b == 2);
    }
    ctx.SetOriginX(rowX);
    ctx.EndChunk(1);

    std::vector<std::int32_t> list;
    for (int b = 0; b < 3; ++b) {
        for (CMeasureChunk* chunk : f.M(b)->GetChunks())
            if (auto* text = dynamic_cast<CTextChunk*>(chunk)) text->MeasureText(&dc);
        ly::AddMeasureHitRects(*f.M(b), f.pool, 20000 * b, space, list, false);
    }
    EXPECT_EQ(list.size(), 13u);
    for (std::int32_t i : list) f.pool[i].Draw(ctx, 0, nullptr, 0);
    for (std::int32_t i : list) f.pool.Free(i);
    ctx.DetachDC();
    const std::filesystem::path out = lytest::OutputDir() / name;
    ASSERT_TRUE(ly::SaveDCAsPng(dc, out.string()));
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(MarksPicture, AStaffWithEveryPlacedMark) {
    Fixture f;
    f.g.score.GetTextStyles().SetDefaults();
    // Bar 1: tempo text above, metronome mark, "mf" below, a breath mark at the end.
    auto* title = f.Add(new CTextChunk(f.NextId()), 0, 0);
    TextBlock block;
    block.lines = {"Allegro con brio", "(in two)"};
    block.styleIndex = 0;
    title->SetText(nullptr, block);
    title->SetPlacement(At(24));
    auto* metronome = f.Add(new CTempoMarkChunk(f.NextId()), 0, 0x5C00);
    metronome->SetTempo(3, 0, 60, true);
    metronome->SetPlacement(At(11));
    auto* mf = f.Add(new CDynaSymbolChunk(f.NextId(), 7), 0, 0x1000);
    mf->SetPlacement(At(-5));
    auto* breath = f.Add(new CBreathChunk(f.NextId()), 0, 0x7C00);
    breath->SetPlacement(At(10));
    // Bar 2: a rehearsal mark, "a tempo", an expression and a chord with its diagram.
    auto* rehearsal = f.Add(new CRehearsalChunk(f.NextId(), 0), 1, 0);
    rehearsal->SetPlacement(At(13));
    auto* atempo = f.Add(new CTempoSymbolChunk(f.NextId(), 9), 1, 0x1800);
    atempo->SetPlacement(At(11));
    auto* expression = f.Add(new CExpressionChunk(f.NextId()), 1, 0x1000);
    expression->SetText("dolce");
    expression->SetPlacement(At(-5));
    auto* am = f.Add(new CGuitarChordChunk(f.NextId()), 1, 0x6000);
    am->SetRecord(Chord(6, "m", {0x20, 0x10, 0x12, 0x12, 0x11, 0x10}));
    am->SetDisplayMode(1);
    am->SetPlacement(At(12));
    // Bar 3: pedal down and up, a dynamic with its own text, a chord name alone and a barre chord.
    f.Add(new CPedalChunk(f.NextId(), 1), 2, 0);
    f.Add(new CPedalChunk(f.NextId(), 0), 2, 0x6000);
    auto* soft = f.Add(new CDynaSymbolChunk(f.NextId(), 4), 2, 0x2C00);
    soft->SetText("sotto voce");
    soft->SetPlacement(At(-5));
    auto* g7 = f.Add(new CGuitarChordChunk(f.NextId()), 2, 0x0800);
    g7->SetChord(5, 7, "", "7", "");
    g7->SetDisplayMode(3);
    g7->SetPlacement(At(11));
    auto* barre = f.Add(new CGuitarChordChunk(f.NextId()), 2, 0x5400);
    barre->SetRecord(Chord(3 | 0x80, "", {0x5191, 0x13, 0x13, 0x12, 0x11, 0x11}, 6));
    barre->SetDisplayMode(1);
    barre->SetPlacement(At(12));

    DrawStaff(f, 1.5, 0, "symbols_marks.png");
    // Bars 2 and 3 larger, for a closer look at the diagrams.
    DrawStaff(f, 4.0, 21000, "symbols_marks_detail.png");
}

}  // namespace
