// Slurs and ties drawn through their hit rectangles on two staff rows, with a tie across the line
// break, written as a PNG to look at (test-output/symbols_arcs.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_pools.h"
#include "score/textstyle.h"
#include "symbols/arcs.h"
#include "tests/drawing/line_rows.h"
#include "tests/support/test_support.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Own;

// Builds a three-bar score, splits it by hand into two rows and paints each row bar by bar. The
// assertions cover only that the arcs were made, how many pieces were met and that the file
// exists; whether the curves look right is left to the eye.
TEST(ArcsPicture, SlursClearTheHeadsAndTiesJoinThem) {
    // One line distance, given both to the rows and to BuildHitRects, so that arcs and staff lines
    // share a scale.
    constexpr std::int32_t kSpace = 609;
    constexpr std::int32_t kBar = 12000;
    HitRectPool pool;  // outlives the score: chunks hand their rectangles back to it
    ScorePools pools;
    symtest::Score s(1, 3);
    s.AddClef(s.Measure(0, 0), 0, CClefChunk::kTreble);
    for (int b = 0; b < 3; ++b) {
        s.Bar(b)->SetWidth(kBar);
        s.Bar(b)->SetInsets(1000, 500);
    }
    struct Chord {
        int bar;
        std::int32_t position;
        std::int32_t step;
        bool down;
    };
    // Kept in playing order, because the ties below pick chords by index: 4 and 5 share step 0,
    // while 6, 7 and 8 share step 7 and 8 already lies in bar 2. Positions are parts of 0x8000 of
    // the bar's content, so 0x0800 is a sixteenth of 10500, about 656 past the left inset.
    const std::vector<Chord> chords = {
        {0, 0x0800, Own(2), false}, {0, 0x2800, Own(4), false}, {0, 0x4800, Own(6), true},
        {0, 0x6800, Own(3), false}, {1, 0x0800, Own(0), false}, {1, 0x3000, Own(0), false},
        {1, 0x5000, Own(7), true},  {1, 0x7000, Own(7), true},  {2, 0x1000, Own(7), true},
        {2, 0x2800, Own(5), true},  {2, 0x4800, Own(3), true},  {2, 0x6800, Own(1), false},
    };
    std::vector<CStemChunk*> made;
    for (const Chord& c : chords) {
        CStemChunk* chord =
            s.AddChord(s.AddSlice(s.Measure(0, c.bar), c.position), CDurationChunk::kQuarter, {c.step});
        // Seven steps of 256; the minus sign turns the stem down.
        if (c.down) chord->SetStemLength(-1792);
        made.push_back(chord);
    }
    // Two rows: bars 0 and 1, then bar 2 after the line break.
    LineStaff first(nullptr, nullptr, pools), second(nullptr, nullptr, pools);
    first.AddMeasure(s.Measure(0, 0));
    first.AddMeasure(s.Measure(0, 1));
    second.AddMeasure(s.Measure(0, 2));

    CUndoList undo;
    CEditTransaction txn(&s.doc, &undo, &s.doc.counter);
    txn.Begin(0);
    // The markers enclose all four chords of bar 0 (0x0800 to 0x6800). The second slur starts at
    // 0x2400 and so leaves out the chord at 0x1000, where the tie from the row above arrives.
    CSlurChunkData* over = CreateSlur(txn, s.Measure(0, 0), 0x0400, s.Measure(0, 0), 0x7400);
    CSlurChunkData* under = CreateSlur(txn, s.Measure(0, 2), 0x2400, s.Measure(0, 2), 0x7400);
    ASSERT_TRUE(over && under);
    // SetPlacement takes the end heights from the heads under the slur, so the long chunks are
    // brought up to date first.
    s.Staff(0)->RefreshLongChunks();
    over->SetPlacement(txn, false);
    under->SetPlacement(txn, true);
    // Below, above, and above across the line break.
    ASSERT_TRUE(made[4]->GetNotes().front()->CreateTieToNext(txn, false));
    ASSERT_TRUE(made[6]->GetNotes().front()->CreateTieToNext(txn, false, false));
    ASSERT_TRUE(made[7]->GetNotes().front()->CreateTieToNext(txn, false, false));
    txn.End();
    // The ties were added after the first refresh, so pieces and geometry are refreshed again
    // before anything is drawn.
    s.Staff(0)->RefreshLongChunks();
    s.Staff(0)->RefreshLongChunksGeometry();

    CETextStyleMgr styles;
    CScoreDrawContext ctx(&styles);
    ctx.SetScale(2.0);
    // A margin of 2000 on either side of the longer row's two bars: 28000.
    const std::int32_t pageWidth = 2 * 2000 + 2 * kBar;
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, ctx.PxLength(pageWidth), ctx.PxLength(16000), RGB(255, 255, 255)));
    ctx.BeginDraw(&dc, false);
    ctx.Reset(4);
    // The page pointer is a mere non-null tag with no page object behind it, so nothing on this
    // path may read through it.
    ctx.AddPage(reinterpret_cast<ScorePage*>(0x100), pageWidth, 16000, 2000, 1000, 2000, 1000, 0, 0, false);
    drawtest::AddLineRows(ctx, {&first}, kSpace, {{3000, 2000}});
    drawtest::AddLineRows(ctx, {&second}, kSpace, {{3000, 2000}});
    int arcs = 0;
    for (LineStaff* row : {&first, &second}) {
        ctx.SelectStaff(row);
        const std::int32_t rowX = ctx.UseRowOrigin().first;
        ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
        ctx.SetOriginX(rowX);
        const std::vector<CMeasure*>& measures = row->GetMeasures();
        ctx.DrawMeasureFrame(kBar * std::int32_t(measures.size()), false, false, false, false);
        std::vector<std::int32_t> rects;
        std::int32_t barX = 0;
        for (CMeasure* measure : measures) {
            ctx.SetOriginX(rowX + barX);
            ctx.DrawBarline(1, false, false);
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                // The clef is passed over entirely: it gets neither rectangles nor drawing here.
                if (chunk->GetTypeTag() == tags::kClef) continue;
                const std::size_t from = rects.size();
                // The rectangles are built from barX, which is relative to the row, and not from
                // the drawing origin, which has rowX added.
                chunk->BuildHitRects(pool, barX, kSpace, rects);
                // Only the rectangles this chunk has just appended are given their row; the
                // earlier ones have theirs.
                for (std::size_t i = from; i < rects.size(); ++i) pool[rects[i]].SetLineStaff(row);
                if (auto* slice = dynamic_cast<CVeBaseChunk*>(chunk)) slice->DrawInStaff(ctx, 0);
                if (chunk->IsLongPiece()) ++arcs;
            }
            barX += measure->GetBarWidth();
        }
        ctx.SetOriginX(rowX + barX);
        // Each bar draws the barline at its own left edge, so the row's closing one is still due.
        ctx.DrawBarline(1, false, false);
        // The rectangles already contain barX, so the origin goes back to the row's start; left at
        // the last bar it would shift every arc to the right.
        ctx.SetOriginX(rowX);
        for (std::int32_t i : rects) pool[i].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
        ctx.EndChunk(1);
    }
    // Two slur pieces, three ties of which one has a piece on each row.
    EXPECT_EQ(arcs, 6);
    // The context lets go of the DC before the bitmap is saved from it.
    ctx.DetachDC();
    const std::filesystem::path out = lytest::OutputDir() / "symbols_arcs.png";
    ASSERT_TRUE(ly::SaveDCAsPng(dc, out.string()));
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
