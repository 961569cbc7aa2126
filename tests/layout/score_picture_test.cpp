// A page drawn from a score object: the chords, rests, clefs and signatures of a two-staff part
// place themselves (bar spacing, head sides, accidental columns) and draw through their hit
// rectangles, written as a PNG to look at (test-output/symbols_page.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "layout/bar_spacing.h"
#include "tests/drawing/line_rows.h"
#include "tests/support/test_support.h"
#include "tests/symbols/symbol_fixture.h"

namespace score_picture_test {

using symtest::Own;

constexpr std::int32_t kSpace = 609;
constexpr int kBars = 4;

// Steps of a treble staff (E4 = 0) and of a bass staff (G2 = 0).
struct Note {
    std::int32_t position;  // in the bar, from the spacing's point of view only the order counts
    int type;
    int dots;
    std::vector<int> steps;  // empty: a rest
    int accidental = 0;      // on the first head
    bool down = false;
};

std::vector<std::vector<Note>> Treble() {
    return {
        {{0x0400, 4, 0, {6}, 0, true},
         {0x2000, 5, 0, {2, 4}},
         {0x3000, 5, 0, {3}},
         {0x4000, 4, 0, {4, 6}, 0, true}},
        {{0x0400, 3, 1, {5, 7}, ly::kSharp, true}},
        {{0x0400, 4, 0, {8}, 0, true},
         {0x2000, 4, 0, {}},
         {0x4000, 5, 0, {5, 6, 7}, 0, true},
         {0x5000, 5, 0, {}}},
        {{0x0400, 3, 1, {2, 4, 6}, ly::kNatural}},
    };
}

std::vector<std::vector<Note>> Bass() {
    return {
        {{0x0400, 3, 0, {7, 9}}, {0x4000, 4, 0, {4}}},
        {{0x0400, 4, 0, {}}, {0x2000, 4, 0, {6}}, {0x4000, 4, 0, {8}, ly::kFlat}},
        {{0x0400, 2, 0, {3, 7}}},
        {{0x0400, 3, 1, {0, 7}}},
    };
}

TEST(ScorePicture, ChordsAndRestsOfAScorePlaceAndDrawThemselves) {
    HitRectPool pool;
    symtest::Score s(2, kBars);
    // Clefs, one sharp and 3/4 from the first bar on.
    s.AddClef(s.Measure(0, 0), 0, CClefChunk::kTreble);
    s.AddClef(s.Measure(1, 0), 0, CClefChunk::kBass);
    CKeySignatureChunk* keys[2] = {s.AddKey(s.Measure(0, 0), 1, CKeySignatureChunk::kSharps),
                                   s.AddKey(s.Measure(1, 0), 1, CKeySignatureChunk::kSharps)};
    s.AddTime(0, 3, 4);
    const auto treble = Treble(), bass = Bass();
    for (int b = 0; b < kBars; ++b) {
        for (int staff = 0; staff < 2; ++staff) {
            CMeasure* m = s.Measure(staff, b);
            m->SetUnitSpace(kSpace);
            for (const Note& n : (staff == 0 ? treble : bass)[std::size_t(b)]) {
                CVerticalEventChunk* slice = s.AddSlice(m, n.position);
                if (n.steps.empty()) {
                    s.AddRest(slice, n.type, n.dots);
                    continue;
                }
                auto* chord = new CStemChunk(++s.doc.counter, n.type, n.dots);
                chord->AttachToSlice(slice);
                if (n.down) chord->SetStemLength(-1792);
                for (int step : n.steps) chord->CreateNote(++s.doc.counter, Own(step));
                if (n.accidental) chord->GetNotes()[0]->SetParam(CNoteChunk::kParamAccidental, n.accidental);
            }
        }
    }
    // A grace note before the second bar's chord, marks on the first bar's quarters, a fermata at the end.
    CVerticalEventChunk* grace = s.AddSlice(s.Measure(0, 1), 0x0080, true);
    s.AddChord(grace, 5, {Own(6)});
    StemArticulations marks;
    marks.SetDefaults();
    marks.bytes[StemArticulations::kStaccato] = 0xFF;
    marks.bytes[StemArticulations::kAccent] = 0xFF;
    for (CMeasureChunk* chunk : s.Measure(0, 0)->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
            if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0));
                chord && chord->GetDurationType() == 4)
                chord->SetArticulations(marks);
    for (int staff = 0; staff < 2; ++staff)
        for (CMeasureChunk* chunk : s.Measure(staff, kBars - 1)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                if (CDurationChunk* d = slice->GetVoiceChunk(0))
                    d->SetParam(CDurationChunk::kParamFermata, -1);

    // Words under the treble staff: one syllable per chord, hyphens and an extender.
    const char* words[][2] = {{"Sing", " "}, {"we", " "}, {"ju", "-"},   {"bi", "-"},
                              {"late", "_"}, {"a", " "},  {"glad", " "}, {"song", "_"}};
    std::size_t word = 0;
    for (int b = 0; b < kBars; ++b)
        for (CMeasureChunk* chunk : s.Measure(0, b)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
                slice && !slice->IsGrace() && slice->CountVoices(true) > 0 && word < std::size(words))
                slice->SetLyric(LyricSyllable(words[word][0], words[word][1][0], 0), 0), ++word;

    // Bar geometry: the first bar keeps room for clef, key and time signature.
    const std::int32_t clefRoom = kSpace / 2 + CClefChunk::GetClefWidth(kSpace, false);
    const std::int32_t keyRoom = keys[0]->GetWidth(kSpace, false);
    const std::int32_t opening = clefRoom + keyRoom + 2 * kSpace + kSpace;
    const std::int32_t lineWidth = 75600 - 2 * 6858;
    const std::int32_t barWidth = (lineWidth - opening) / kBars;
    for (int b = 0; b < kBars; ++b) {
        s.Bar(b)->SetWidth(barWidth + (b == 0 ? opening : 0));
        s.Bar(b)->SetInsets(b == 0 ? opening : kSpace, kSpace / 2);
        s.Bar(b)->RecomputeTimes();
        s.direct.Begin(0);
        EXPECT_TRUE(BarSpacer(s.Bar(b), s.direct).Run()) << b;
        s.direct.End();
    }

    // The page: one line of two staff rows.
    CETextStyleMgr styles;
    CScoreDrawContext ctx(&styles);
    ctx.SetScale(2.2);
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, ctx.PxLength(75600) + 12, ctx.PxLength(25000), RGB(255, 255, 255)));
    ctx.BeginDraw(&dc, false);
    ctx.Reset(4);
    auto* page = reinterpret_cast<ScorePage*>(0x100);
    ctx.AddPage(page, 75600, 25000, 6858, 2000, 6858, 2000, 0, 0, false);
    LineStaff* rows[2] = {reinterpret_cast<LineStaff*>(0x1000), reinterpret_cast<LineStaff*>(0x1010)};
    drawtest::AddLineRows(ctx, {rows[0], rows[1]}, kSpace, {{4000, 4000}, {2500, 2500}});
    const std::int32_t rowX = ctx.GetPages()[0].staves[0].x;
    std::int32_t barX = 0;
    ctx.DrawPageSheet(page, false);
    ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
    ctx.DrawBrace(rows[0], rows[1], false);
    for (int staff = 0; staff < 2; ++staff) {
        ctx.SelectStaff(rows[staff]);
        ctx.SetOriginX(rowX);
        ctx.DrawMeasureFrame(lineWidth, false, false, false, false);
        // The line opening: clef, key and time signature of the row.
        std::vector<std::int32_t> rects;
        static_cast<CClefChunk*>(s.Measure(staff, 0)->GetStartClef())
            ->BuildHitRects(pool, kSpace / 2, kSpace, rects, CClefChunk::kPartLineStart);
        keys[staff]->BuildHitRects(pool, clefRoom, kSpace, rects, CKeySignatureChunk::kPartLineStart,
                                   staff == 0 ? CClefChunk::kTreble : CClefChunk::kBass);
        static_cast<CTimeSignatureChunk*>(s.Bar(0)->GetTimeSignatureChunk())
            ->BuildHitRects(pool, clefRoom + keyRoom + kSpace / 2, kSpace, rects, 0);
        // The bars' chunks (the start clef is drawn at the opening).
        barX = 0;
        for (int b = 0; b < kBars; ++b) {
            CMeasure* m = s.Measure(staff, b);
            ctx.SetOriginX(rowX + barX);
            for (CMeasureChunk* chunk : m->GetChunks()) {
                if (auto* clef = dynamic_cast<CClefChunk*>(chunk)) {
                    clef->BuildHitRects(pool, barX, kSpace, rects, CClefChunk::kPartSkipAtStart);
                    continue;
                }
                chunk->BuildHitRects(pool, barX, kSpace, rects);
                if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                    for (int v = 0; v < 4; ++v)
                        if (CDurationChunk* d = slice->GetVoiceChunk(v)) d->DrawLedgerLines(ctx, 0);
            }
            barX += s.Bar(b)->GetActualWidth();
        }
        ctx.SetOriginX(rowX);
        for (std::int32_t i : rects) pool[i].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
        // The lyric handles of the row, and the words drawn from one to the next.
        std::vector<std::int32_t> lyrics;
        barX = 0;
        for (int b = 0; b < kBars; ++b) {
            for (CMeasureChunk* chunk : s.Measure(staff, b)->GetChunks())
                if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
                    slice && slice->GetLyricCount() > 0) {
                    slice->MeasureLyricWidths(&dc);
                    slice->BuildLyricHitRects(pool, barX, kSpace, lyrics);
                }
            barX += s.Bar(b)->GetActualWidth();
        }
        for (std::size_t i = 0; i < lyrics.size(); ++i)
            pool[lyrics[i]].DrawLyricLink(ctx, i > 0 ? &pool[lyrics[i - 1]] : nullptr,
                                          i + 1 < lyrics.size() ? &pool[lyrics[i + 1]] : nullptr);
    }
    // Barlines through both rows.
    ctx.SelectStaff(rows[0]);
    barX = 0;
    for (int b = 0; b < kBars; ++b) {
        barX += s.Bar(b)->GetActualWidth();
        ctx.SetOriginX(rowX + barX);
        ctx.DrawBarline(b + 1 == kBars ? 3 : 1, false, b + 1 == kBars);
    }
    ctx.SetOriginX(rowX);
    ctx.DrawBarline(1, false, false);
    ctx.EndChunk(1);
    EXPECT_EQ(ctx.PenDepth(), 0u);
    EXPECT_EQ(ctx.BrushDepth(), 0u);
    const std::filesystem::path out = lytest::OutputDir() / "symbols_page.png";
    ASSERT_TRUE(ly::SaveDCAsPng(dc, out.string()));
    // The last two bars at twice the size, for a closer look.
    CDC detail;
    ASSERT_TRUE(ly::CreateMemoryDC(detail, 1600, 520));
    detail.StretchBlt(0, 0, 1600, 520, &dc, 880, 80, 800, 260, SRCCOPY);
    ASSERT_TRUE(ly::SaveDCAsPng(detail, (lytest::OutputDir() / "symbols_page_detail.png").string()));
}

}  // namespace score_picture_test
