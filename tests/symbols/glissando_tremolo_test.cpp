// Glissandi and measured tremolos: records (a lost anchor written as 0 and read back), the
// line's ends, pieces across a barline, the strokes drawn, paste, deletion and creation with
// undo, and what reaches the performance groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/score_pools.h"
#include "platform/gdi.h"
#include "score/paste_map.h"
#include "score/performance_seams.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "symbols/glissando.h"
#include "symbols/long_ops.h"
#include "symbols/tremolo.h"
#include "tests/drawing/line_rows.h"
#include "tests/symbols/symbol_fixture.h"

namespace glissando_tremolo_test {

using gridtest::Bytes;
using lytest::Out;
using symtest::Own;

constexpr int kQuarter = CDurationChunk::kQuarter;

// Two staves of four bars 10000 wide with insets 1000 either side.
struct Spans : symtest::Score {
    // The base fixture gets two staves and four bars. Edits through txn land in undo, while edits
    // through the inherited direct transaction leave no step there, so a test can set up symbols
    // and still find an undo count of 0.
    Spans() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    // Each call makes its own slice, so the position decides where the chord stands in the bar,
    // not the order of the calls. The steps become the heads of one quarter chord.
    CStemChunk* Chord(int staff, int bar, std::int32_t position, std::initializer_list<std::int32_t> steps) {
        return AddChord(AddSlice(Measure(staff, bar), position), kQuarter, steps);
    }
    // Takes the first head in the chord's own list. The chord must have a head, since front() has
    // no meaning on an empty list.
    static CNoteChunk* Head(CStemChunk* chord) { return chord->GetNotes().front(); }
    // Only the start note is passed in, because CreateGlissando looks up the target itself. The
    // chord to slide to must therefore exist before this call; without one the result is null.
    CGlissChunkData* Glissando(CNoteChunk* from) {
        direct.Begin(0);
        CGlissChunkData* glissando = from->CreateGlissando(direct);
        direct.End();
        return glissando;
    }
    // The strokes are set inside the same transaction as the creation. The list and the geometry
    // are then refreshed, so that pieces and stem heights can be read at once. Only staff 0 is
    // refreshed, so both chords have to be in staff 0.
    CLongTremoloChunkData* Tremolo(CStemChunk* first, CStemChunk* second, int strokes) {
        direct.Begin(0);
        CLongTremoloChunkData* tremolo = CreateTremolo(direct, first, second);
        if (tremolo) tremolo->ChangeProperty(direct, CLongTremoloChunkData::kStrokesProperty, strokes);
        direct.End();
        Staff(0)->RefreshLongChunks();
        Staff(0)->RefreshLongChunksGeometry();
        return tremolo;
    }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    CUndoList undo;
    CEditTransaction txn;
};

// Writes one symbol to a fresh writer and returns the bytes from its staff id to its last field,
// which is the range the expected values spell out.
Bytes RecordBody(CLongChunkData& data) {
    RecordWriter writer;
    data.SaveRecord(writer, false);
    return gridtest::Body(writer);
}

// What reached MIDI: the kinds of the groups made and the notes each group holds.
struct Performance : ly::IScoreMidiPerformance {
    // Keeps bare pointers in the order they were added and owns none of them. The notes must
    // outlive any look at the list, and comparisons against it depend on order.
    struct Group : ly::IMidiPerformanceGroup {
        void AddNote(ly::INoteChunk& head) override { notes.push_back(&head); }
        void RemoveNote(ly::INoteChunk& head) override { std::erase(notes, &head); }
        void ReleaseAll() override { notes.clear(); }
        std::vector<ly::INoteChunk*> notes;
    };
    // Notes the kind and hands a new group to the caller, who then owns it. The number and the
    // score object play no part here.
    std::unique_ptr<ly::IMidiPerformanceGroup> CreateSpanGroup(ly::PerformanceGroupKind kind, int,
                                                               CScoreObject&) override {
        kinds.push_back(kind);
        return std::make_unique<Group>();
    }
    // A dynamic_cast of null gives null, so a missing group reads as an empty list and a test
    // fails on the comparison instead of crashing.
    static std::vector<ly::INoteChunk*> Notes(ly::IMidiPerformanceGroup* group) {
        auto* g = dynamic_cast<Group*>(group);
        return g ? g->notes : std::vector<ly::INoteChunk*>{};
    }
    // Grows with every group asked for and is never cleared, so it shows the order of creation and
    // also any group made twice.
    std::vector<ly::PerformanceGroupKind> kinds;
};

// ---------------------------------------------------------------- records

TEST(GlissandoTremoloRecord, TheBodiesNameTheAnchorsAndALostAnchorIsWrittenAsZero) {
    // Both symbols span the same two chords, but the glissando is anchored to the heads and the
    // tremolo to the chords, so their records name different ids.
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 0, 0x3000, {Own(4)});
    CGlissChunkData* glissando = a.Glissando(Spans::Head(c1));
    CLongTremoloChunkData* tremolo = a.Tremolo(c1, c2, 3);
    ASSERT_TRUE(glissando && tremolo);
    const std::uint32_t staff = a.Staff(0)->GetObjectId();
    const std::uint32_t n1 = Spans::Head(c1)->GetObjectId(), n2 = Spans::Head(c2)->GetObjectId();
    // Staff, no markers, not hidden; then the two anchors (and the strokes).
    EXPECT_EQ(RecordBody(*glissando), Out().u32(staff).u32(0).u32(0).u8(0).u32(n1).u32(n2).b);
    EXPECT_EQ(RecordBody(*tremolo),
              Out().u32(staff).u32(0).u32(0).u8(0).u32(c1->GetObjectId()).u32(c2->GetObjectId()).u8(3).b);
    // The glissando loses its second anchor and the tremolo its first. The zero has to appear in
    // the slot that was lost: n1 then 0 for the one, 0 then c2 for the other. The remaining anchor
    // never moves up into the free slot.
    glissando->RemoveNote(Spans::Head(c2));
    tremolo->RemoveChord(c1);
    EXPECT_EQ(RecordBody(*glissando), Out().u32(staff).u32(0).u32(0).u8(0).u32(n1).u32(0).b);
    EXPECT_EQ(RecordBody(*tremolo),
              Out().u32(staff).u32(0).u32(0).u8(0).u32(0).u32(c2->GetObjectId()).u8(3).b);
}

TEST(GlissandoTremoloRecord, SymbolsThatLostAnAnchorSurviveSaveAndReloadIncomplete) {
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 1, 0x3000, {Own(5)});
    CGlissChunkData* glissando = a.Glissando(Spans::Head(c1));
    CLongTremoloChunkData* tremolo = a.Tremolo(c1, c2, 2);
    ASSERT_TRUE(glissando && tremolo);
    // Both symbols lose the end that lies in bar 1 and keep the one in bar 0, so after loading
    // only the first anchor can be found again.
    glissando->RemoveNote(Spans::Head(c2));
    tremolo->RemoveChord(c2);
    const lytest::FileBytes saved = lytest::SaveScore(a.score);

    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    RecordReader reader(saved, &doc);
    ASSERT_TRUE(score.Load(&doc, reader));
    CStaff* staff = score.GetPart(0)->GetGrid()->GetStaff(0);
    ASSERT_EQ(staff->GetLongChunks().size(), 2u);
    // The list keeps the order of creation through saving and loading: glissando first, tremolo
    // second. A wrong type gives null here and stops the test at the next check.
    auto* g = dynamic_cast<CGlissChunkData*>(staff->GetLongChunks()[0]);
    auto* t = dynamic_cast<CLongTremoloChunkData*>(staff->GetLongChunks()[1]);
    ASSERT_TRUE(g && t);
    EXPECT_FALSE(g->IsComplete());
    ASSERT_NE(g->GetFirstNote(), nullptr);
    EXPECT_EQ(g->GetFirstNote()->GetStep(), Own(2));
    // The link has to be restored in both directions: the symbol knows its note, and the note
    // names this very symbol as its outgoing glissando.
    EXPECT_EQ(g->GetFirstNote()->GetGlissandoOut(), g);
    EXPECT_EQ(g->GetSecondNote(), nullptr);
    EXPECT_FALSE(t->IsComplete());
    ASSERT_NE(t->GetFirstChord(), nullptr);
    EXPECT_EQ(t->GetFirstChord()->GetTremoloData(), t);
    EXPECT_EQ(t->GetSecondChord(), nullptr);
    EXPECT_EQ(t->GetStrokes(), 2);
    // Saved again as it was read: the lost anchor as 0.
    const std::uint32_t id = staff->GetObjectId();
    EXPECT_EQ(RecordBody(*g),
              Out().u32(id).u32(0).u32(0).u8(0).u32(g->GetFirstNote()->GetObjectId()).u32(0).b);
    EXPECT_EQ(RecordBody(*t),
              Out().u32(id).u32(0).u32(0).u8(0).u32(t->GetFirstChord()->GetObjectId()).u32(0).u8(2).b);
}

// ---------------------------------------------------------------- glissando line

TEST(Glissando, TheLineClearsTheHeadsByTheirSideOfTheStemAndRunsAStepBelowThem) {
    // startOffset is added to the rectangle's left edge and endOffset to its right edge, so a
    // negative endOffset pulls the line's end back towards its start.
    struct Case {
        bool firstLeft, secondLeft;
        std::int32_t startOffset, endOffset;
    };
    // With a line distance of 1000: 1.3 of it past a head right of the stem or before a head
    // left of it, else 0.3.
    const Case cases[] = {
        {false, true, 1300, -1300},
        {true, false, 300, -300},
        {false, false, 1300, -300},
        {true, true, 300, -1300},
    };
    for (const Case& c : cases) {
        Spans a;
        CNoteChunk* from = Spans::Head(a.Chord(0, 0, 0x1000, {Own(2)}));
        CNoteChunk* to = Spans::Head(a.Chord(0, 0, 0x5000, {Own(6)}));
        CGlissChunkData* glissando = a.Glissando(from);
        ASSERT_TRUE(glissando);
        ASSERT_EQ(glissando->GetPieces().size(), 1u);
        // The sides are set after the glissando was made, so the pieces must be laid out again
        // before LineFor can take them into account.
        from->SetLeftOfStem(c.firstLeft);
        to->SetLeftOfStem(c.secondLeft);
        glissando->LayOutPieces();
        // A rectangle filled in by hand is enough for LineFor. In the first case its edges 3000
        // and 7000 give a line from 4300 to 5700.
        HitRect rect;
        rect.left = 3000;
        rect.right = 7000;
        const CGlissChunk::Line line = glissando->GetPieces()[0]->LineFor(rect, 1000);
        EXPECT_EQ(line.x0, 3000 + c.startOffset) << c.firstLeft << c.secondLeft;
        EXPECT_EQ(line.x1, 7000 + c.endOffset) << c.firstLeft << c.secondLeft;
        // One step (256) below each head.
        EXPECT_EQ(line.position0, 0x8800200 - 256);
        // The second head is at 0x8800600, and one step of 256 (0x100) less gives 0x8800500. The
        // side of the stem moves the line only sideways, so all four cases share these heights.
        EXPECT_EQ(line.position1, 0x8800600 - 256);
        // The clip range is the bare rectangle without the head offsets, so it is wider than the
        // line itself at both ends.
        EXPECT_EQ(line.clipFrom, 3000);
        EXPECT_EQ(line.clipTo, 7000);
    }
}

TEST(Glissando, AcrossABarlineItIsOneStraightLineInTwoClippedPieces) {
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x6000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 1, 0x2000, {Own(6)});
    CGlissChunkData* glissando = a.Glissando(Spans::Head(c1));
    ASSERT_TRUE(glissando);
    // First head right of its stem, second head left: both ends then take the wide gap of 1.3 line
    // distances, 1300 at a distance of 1000.
    Spans::Head(c1)->SetLeftOfStem(false);
    Spans::Head(c2)->SetLeftOfStem(true);
    glissando->LayOutPieces();
    ASSERT_EQ(glissando->GetPieces().size(), 2u);
    // A stem's x counts from the left edge of its own bar. The length is therefore what remains of
    // the first bar after x1 plus the first x2 units of the second.
    const std::int32_t x1 = c1->GetStemX(-1), x2 = c2->GetStemX(-1);
    EXPECT_EQ(glissando->GetTotalLength(), (10000 - x1) + x2);
    // The bars side by side on one row: bar 1 starts at 10000.
    HitRectPool pool;
    std::vector<CGlissChunk::Line> lines;
    std::int32_t origin = 0;
    for (CGlissChunk* piece : glissando->GetPieces()) {
        std::vector<std::int32_t> rects;
        // The rectangles live in the pool and only their indices come back in the list, so each
        // one is read through pool[index] and has to be freed by its user.
        piece->BuildHitRects(pool, origin, 1000, rects);
        ASSERT_EQ(rects.size(), 1u);
        // The fixed band 16 to 17 steps above the bottom line.
        EXPECT_EQ(pool[rects[0]].top, 0x801000);
        EXPECT_EQ(pool[rects[0]].bottom, 0x801100);
        lines.push_back(piece->LineFor(pool[rects[0]], 1000));
        // The line was stored by value, so the rectangle can go back to the pool before the lines
        // are compared.
        pool.Free(rects[0]);
        origin += 10000;
    }
    // Both pieces must compute the same two end points for the whole line, not ends of their own.
    // If they differed, the line would break or bend at the barline.
    for (const CGlissChunk::Line& line : lines) {
        EXPECT_EQ(line.x0, x1 + 1300);
        EXPECT_EQ(line.x1, 10000 + x2 - 1300);
        EXPECT_EQ(line.position0, 0x8800100);
        EXPECT_EQ(line.position1, 0x8800500);
    }
    // The clip ranges meet exactly at 10000. Each piece draws the full line but shows only its own
    // bar's part, with neither a gap nor an overlap.
    EXPECT_EQ(lines[0].clipFrom, x1);
    EXPECT_EQ(lines[0].clipTo, 10000);
    EXPECT_EQ(lines[1].clipFrom, 10000);
    EXPECT_EQ(lines[1].clipTo, 10000 + x2);
}

// ---------------------------------------------------------------- tremolo strokes

TEST(Tremolo, ThreeStrokesBetweenStemUpChordsLieAtTheStartHeightAnd375And750Below) {
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 0, 0x5000, {Own(4)});
    CLongTremoloChunkData* tremolo = a.Tremolo(c1, c2, 3);
    ASSERT_TRUE(tremolo);
    ASSERT_EQ(tremolo->GetPieces().size(), 1u);
    // The stems' tips at their natural length.
    EXPECT_EQ(tremolo->GetStartHeight(), c1->GetTopY(1));
    EXPECT_EQ(tremolo->GetEndHeight(), c2->GetTopY(1));
    EXPECT_FALSE(tremolo->PointsDown());

    ly::CRecordingDC dc;
    CETextStyleMgr styles;
    CScoreDrawContext ctx(&styles);
    ctx.SetScale(2.0);
    ctx.BeginDraw(&dc, false);
    ctx.Reset(4);
    // The row and page pointers are plain numbers used as identities. No object lies behind them,
    // so nothing reached from here may dereference them.
    auto* row = reinterpret_cast<LineStaff*>(0x200);
    ctx.AddPage(reinterpret_cast<ScorePage*>(0x100), 60000, 80000, 0, 0, 0, 0, 0, 0, false);
    drawtest::AddLineRows(ctx, {row}, 1000, {{5000, 2000}});
    ctx.SelectStaff(row);
    ctx.UseRowOrigin();
    HitRectPool pool;
    std::vector<std::int32_t> rects;
    tremolo->GetPieces()[0]->BuildHitRects(pool, 0, 1000, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(pool[rects[0]].top, 0x800F00);
    EXPECT_EQ(pool[rects[0]].bottom, 0x801000);
    // Drops whatever the setup recorded, so that the polygons counted below come from this one
    // Draw call.
    dc.ClearCalls();
    pool[rects[0]].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
    std::vector<int> tops, thickness;
    // A result of 8 means that four corners were read, so other kinds of call are passed over. The
    // first corner's y is taken as the stroke's height, and the distance to the last corner's y as
    // its thickness.
    for (const std::string& call : dc.Calls()) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
        if (std::sscanf(call.c_str(), "Polygon((%d,%d),(%d,%d),(%d,%d),(%d,%d))", &x0, &y0, &x1, &y1, &x2,
                        &y2, &x3, &y3) == 8) {
            tops.push_back(y0);
            thickness.push_back(y3 - y0);
        }
    }
    const std::int32_t start = tremolo->GetStartHeight();
    // The expected heights go through the context's own StepToY, so they are rounded the same way
    // as the drawing. The comparison also fixes the order: the stroke at the start height comes
    // first, then each next one 375 lower.
    EXPECT_EQ(tops,
              (std::vector<int>{ctx.StepToY(start), ctx.StepToY(start - 375), ctx.StepToY(start - 750)}));
    ASSERT_EQ(thickness.size(), 3u);
    // The first stroke is the thickest; the two inner ones are thinner.
    EXPECT_LT(thickness[1], thickness[0]);
    EXPECT_LT(thickness[2], thickness[0]);
    pool.Free(rects[0]);
    ctx.DetachDC();
}

TEST(Tremolo, TheHeightsAreTheStemTipsAndStemDownChordsDrawUpward) {
    for (const bool down : {false, true}) {
        Spans a;
        CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2), Own(4)});
        CStemChunk* c2 = a.Chord(0, 1, 0x1000, {Own(3)});
        if (down) {
            // The sign of the length gives the direction, so a negative length points the stem
            // down. 1792 is seven steps of 256.
            c1->SetStemLength(-1792);
            c2->SetStemLength(-1792);
        }
        CLongTremoloChunkData* tremolo = a.Tremolo(c1, c2, 1);
        ASSERT_TRUE(tremolo);
        // The end of the stem away from the heads counts: the top for a stem up, the bottom for a
        // stem down. The first chord has two heads, so the tip cannot be mistaken for an offset
        // from a single note.
        EXPECT_EQ(tremolo->GetStartHeight(), down ? c1->GetBottomY(1) : c1->GetTopY(1)) << down;
        EXPECT_EQ(tremolo->GetEndHeight(), down ? c2->GetBottomY(1) : c2->GetTopY(1)) << down;
        ASSERT_EQ(tremolo->GetPieces().size(), 2u);
        // This rectangle is the second piece's: it starts at the barline at 10000 and ends at the
        // second chord's stem.
        HitRect rect;
        rect.left = 10000;
        rect.right = 10000 + c2->GetStemX(-1);
        const CLongTremoloChunk::Beams beams = tremolo->GetPieces()[1]->BeamsFor(rect);
        EXPECT_EQ(beams.upward, down);
        EXPECT_EQ(beams.length, (10000 - c1->GetStemX(-1)) + c2->GetStemX(-1));
        // The piece counts back from its own left edge by the length already covered in the first
        // bar, which leads to the first chord's stem. Both pieces thus describe the same strokes
        // over the full length, as the glissando's pieces do with their line.
        EXPECT_EQ(beams.x, 10000 - (10000 - c1->GetStemX(-1)));
        EXPECT_EQ(beams.rise, tremolo->GetEndHeight() - tremolo->GetStartHeight());
        EXPECT_EQ(beams.position, tremolo->GetStartHeight());
    }
}

// ---------------------------------------------------------------- chords, notes and MIDI

TEST(GlissandoTremolo, TheGroupsHoldTheGlissandosNotesAndTheTopOfEachTremoloChord) {
    Performance performance;
    // The service has to be in place before the symbols are made, since they ask it for their
    // groups on creation. Declared ahead of the score, it and the performance are also destroyed
    // after it, so the symbols can let go of their groups while both still exist.
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2), Own(6)});
    CStemChunk* c2 = a.Chord(0, 0, 0x5000, {Own(1), Own(4)});
    // The upper head has index 1, so a target chosen simply as the first note of the next chord
    // would show up as wrong.
    CNoteChunk* from = c1->GetNotes()[1];
    CGlissChunkData* glissando = a.Glissando(from);
    ASSERT_TRUE(glissando);
    // The head with the same index in the next chord.
    EXPECT_EQ(glissando->GetSecondNote(), c2->GetNotes()[1]);
    CLongTremoloChunkData* tremolo = a.Tremolo(c1, c2, 2);
    ASSERT_TRUE(tremolo);
    // Exactly one group for each symbol, in the order they were created. An extra request would
    // lengthen this list.
    EXPECT_EQ(performance.kinds,
              (std::vector<ly::PerformanceGroupKind>{ly::PerformanceGroupKind::kGlissando,
                                                     ly::PerformanceGroupKind::kAltTremolo}));
    EXPECT_EQ(Performance::Notes(glissando->GetMidiGlissando()),
              (std::vector<ly::INoteChunk*>{from, c2->GetNotes()[1]}));
    EXPECT_EQ(Performance::Notes(tremolo->GetMidiAltTremolo()),
              (std::vector<ly::INoteChunk*>{c1->GetNotes().back(), c2->GetNotes().back()}));
    // Built again from the anchors, the groups hold the same notes.
    glissando->RebuildMidiPartner();
    tremolo->RebuildMidiPartner();
    // The comparison is exact, so a rebuild that added the notes a second time without clearing
    // the old ones would fail here.
    EXPECT_EQ(Performance::Notes(glissando->GetMidiGlissando()),
              (std::vector<ly::INoteChunk*>{from, c2->GetNotes()[1]}));
    EXPECT_EQ(Performance::Notes(tremolo->GetMidiAltTremolo()),
              (std::vector<ly::INoteChunk*>{c1->GetNotes().back(), c2->GetNotes().back()}));
    // The chords know their tremolo and each other.
    EXPECT_TRUE(c1->IsInTremolo());
    // Both chords are in the tremolo, but only the first one counts as its start.
    EXPECT_TRUE(c1->IsTremoloStart());
    EXPECT_FALSE(c2->IsTremoloStart());
    EXPECT_EQ(c1->GetTremoloPartner(), c2);
    EXPECT_EQ(c2->GetTremoloPartner(), c1);
    EXPECT_EQ(tremolo->GetVoice(), c1->GetVoice());
    // A chord that leaves takes its notes out of the group.
    tremolo->RemoveChord(c2);
    EXPECT_EQ(Performance::Notes(tremolo->GetMidiAltTremolo()),
              (std::vector<ly::INoteChunk*>{c1->GetNotes().back()}));
    // The link is cut on both sides, yet the tremolo itself stays, holding c1 alone. It reports
    // itself as flagged although nothing hid it, because an anchor is missing.
    EXPECT_FALSE(c2->IsInTremolo());
    EXPECT_TRUE(tremolo->IsFlagged());
    glissando->RemoveNote(from);
    EXPECT_EQ(from->GetGlissandoOut(), nullptr);
    EXPECT_EQ(Performance::Notes(glissando->GetMidiGlissando()),
              (std::vector<ly::INoteChunk*>{c2->GetNotes()[1]}));
}

TEST(Glissando, WithoutATargetOrWithAGlissandoOutNothingIsMade) {
    Spans a;
    // The later chord is added first. It still has no target, because the next chord is found by
    // position and not by the order of adding.
    CNoteChunk* last = Spans::Head(a.Chord(0, 0, 0x5000, {Own(2)}));
    CNoteChunk* from = Spans::Head(a.Chord(0, 0, 0x1000, {Own(2)}));
    EXPECT_EQ(last->CreateGlissando(a.txn), nullptr);
    ASSERT_TRUE(a.Glissando(from));
    EXPECT_EQ(from->CreateGlissando(a.txn), nullptr);
    // Neither refused call leaves an empty step behind, and the one glissando that was made went
    // through the direct transaction.
    EXPECT_EQ(a.undo.UndoCount(), 0u);
    EXPECT_EQ(a.Staff(0)->GetLongChunks().size(), 1u);
}

// ---------------------------------------------------------------- undo to the bytes

TEST(GlissandoTremolo, CreatingAndDeletingUndoToTheBytes) {
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 1, 0x1000, {Own(4)});
    // One edit with a name for messages, a function that reports success, and the name id its undo
    // step must carry.
    struct Edit {
        const char* name;
        std::function<bool()> run;
        std::int32_t step;
    };
    const std::vector<Edit> edits = {
        {"insert glissando", [&] { return Spans::Head(c1)->CreateGlissando(a.txn) != nullptr; }, 44079},
        {"delete glissando", [&] { return Spans::Head(c1)->DeleteOutgoingGlissando(a.txn); }, 44080},
        {"insert tremolo",
         [&] {
             // The step is opened here with its name, whereas the glissando calls above are made
             // without a Begin and name their step themselves. The stroke count is set before End,
             // so a single undo takes back both changes.
             a.txn.Begin(44192);
             CLongTremoloChunkData* t = CreateTremolo(a.txn, c1, c2);
             if (t) t->ChangeProperty(a.txn, CLongTremoloChunkData::kStrokesProperty, 3);
             a.txn.End();
             return t != nullptr;
         },
         44192},
        {"delete tremolo",
         [&] {
             a.txn.Begin(44193);
             // The chord hands out its tremolo as a pointer to a const interface, so it must be
             // cast twice before it can be edited. A chord without a tremolo gives null, and the
             // edit then reports failure.
             auto* t =
                 dynamic_cast<CLongTremoloChunkData*>(const_cast<ly::ILongChunkData*>(c1->GetTremoloData()));
             // The deletion goes through the last piece and not the symbol, and must still remove
             // the whole tremolo with both of its pieces.
             const bool done = t && t->GetPieces().back()->Delete(a.txn);
             a.txn.End();
             return done;
         },
         44193},
        {"insert tremolo again",
         [&] {
             a.txn.Begin(44192);
             const bool done = CreateTremolo(a.txn, c1, c2) != nullptr;
             a.txn.End();
             return done;
         },
         44192},
        // The chord's deletion takes its tremolo along.
        {"delete a tremolo's chord", [&] { return c2->Delete(a.txn); }, CStemChunk::kDeleteNoteName},
    };
    // The edits build on one another. Each is done, undone and redone, and the redo leaves it in
    // effect for the next: the deletion needs the symbol that the edit before it inserted.
    // Changing their order breaks the chain.
    for (const Edit& e : edits) {
        a.Staff(0)->RefreshLongChunks();
        // Made before the edit, so that it holds the state the undo must return to. Edited, Undone
        // and Redone are then asked in this order, one after each stage.
        lytest::UndoBytes bytes(a.score);
        ASSERT_TRUE(e.run()) << e.name;
        a.Staff(0)->RefreshLongChunks();
        ASSERT_TRUE(bytes.Edited()) << e.name;
        EXPECT_EQ(a.undo.GetGroup(a.undo.UndoCount() - 1)->GetNameId(), e.step) << e.name;
        ASSERT_TRUE(a.undo.Undo()) << e.name;
        a.Staff(0)->RefreshLongChunks();
        EXPECT_TRUE(bytes.Undone()) << e.name;
        ASSERT_TRUE(a.undo.Redo()) << e.name;
        a.Staff(0)->RefreshLongChunks();
        EXPECT_TRUE(bytes.Redone()) << e.name;
    }
    // The glissando went with the second edit and the tremolo with its chord in the last one, so
    // c1 remains without any symbol.
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
    EXPECT_EQ(Spans::Head(c1)->GetGlissandoOut(), nullptr);
    EXPECT_FALSE(c1->IsInTremolo());
}

TEST(GlissandoTremolo, UndoingATremolosDeletionGivesBackItsStrokes) {
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 0, 0x5000, {Own(4)});
    // Made through the direct transaction, so the only step to undo later is the deletion.
    ASSERT_TRUE(a.Tremolo(c1, c2, 4));
    auto* tremolo =
        dynamic_cast<CLongTremoloChunkData*>(const_cast<ly::ILongChunkData*>(c2->GetTremoloData()));
    ASSERT_TRUE(tremolo);
    a.txn.Begin(0);
    tremolo->Delete(a.txn);
    a.txn.End();
    EXPECT_FALSE(c1->IsInTremolo());
    ASSERT_TRUE(a.undo.Undo());
    // The pointer from before the deletion is not used again. The symbol is looked up afresh
    // through c2, which must have its link back.
    tremolo = dynamic_cast<CLongTremoloChunkData*>(const_cast<ly::ILongChunkData*>(c2->GetTremoloData()));
    ASSERT_TRUE(tremolo);
    EXPECT_EQ(tremolo->GetStrokes(), 4);
    EXPECT_EQ(tremolo->GetFirstChord(), c1);
    EXPECT_EQ(tremolo->GetSecondChord(), c2);
}

TEST(GlissandoTremolo, UndoingTheDeletionOfAHiddenSymbolGivesItBackHidden) {
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 0, 0x5000, {Own(4)});
    ASSERT_TRUE(a.Glissando(Spans::Head(c1)));
    ASSERT_TRUE(a.Tremolo(c1, c2, 2));
    // Hiding is a recorded step of its own. Each undo in the loop below takes back only the
    // deletion on top of it, so the symbols have to return hidden and not merely return.
    a.txn.Begin(0);
    for (CScoreObject* object : a.Staff(0)->GetLongChunks())
        static_cast<CLongChunkData*>(object)->Hide(a.txn, true);
    a.txn.End();
    a.Staff(0)->RefreshLongChunks();
    // A hidden symbol stays in the staff's list, so the count does not change.
    ASSERT_EQ(a.Staff(0)->GetLongChunks().size(), 2u);
    for (CScoreObject* object : a.Staff(0)->GetLongChunks())
        ASSERT_TRUE(static_cast<CLongChunkData*>(object)->CLongChunkData::IsFlagged());
    // Each symbol deleted on its own, and the chord that carries both.
    const std::vector<std::function<bool()>> deletions = {
        [&] { return Spans::Head(c1)->DeleteOutgoingGlissando(a.txn); },
        [&] {
            auto* t =
                dynamic_cast<CLongTremoloChunkData*>(const_cast<ly::ILongChunkData*>(c1->GetTremoloData()));
            return t && t->Delete(a.txn);
        },
        [&] { return c1->Delete(a.txn); },
    };
    // Unlike the chain of edits above, nothing is redone here, so each round starts again with
    // both symbols present and hidden.
    for (std::size_t i = 0; i < deletions.size(); ++i) {
        lytest::UndoBytes bytes(a.score);
        // The deletion runs inside an open step, so whatever it does, the chord's symbols
        // included, comes back with a single undo.
        a.txn.Begin(0);
        ASSERT_TRUE(deletions[i]()) << i;
        a.txn.End();
        a.Staff(0)->RefreshLongChunks();
        ASSERT_TRUE(bytes.Edited()) << i;
        ASSERT_TRUE(a.undo.Undo()) << i;
        a.Staff(0)->RefreshLongChunks();
        EXPECT_TRUE(bytes.Undone()) << i;
        for (CScoreObject* object : a.Staff(0)->GetLongChunks())
            EXPECT_TRUE(static_cast<CLongChunkData*>(object)->CLongChunkData::IsFlagged()) << i;
    }
}

TEST(Glissando, DeletingANoteDeletesItsGlissandiAndUndoBringsThemBack) {
    Spans a;
    CNoteChunk* from = Spans::Head(a.Chord(0, 0, 0x1000, {Own(2)}));
    // Two heads, so the chord still holds a note after its first one is deleted. That head is the
    // end of one glissando and the start of the next.
    CStemChunk* middle = a.Chord(0, 0, 0x3000, {Own(4), Own(8)});
    CNoteChunk* to = Spans::Head(a.Chord(0, 0, 0x5000, {Own(6)}));
    ASSERT_TRUE(a.Glissando(from));
    ASSERT_TRUE(a.Glissando(Spans::Head(middle)));
    ASSERT_EQ(Spans::Head(middle)->GetGlissandoIn(), from->GetGlissandoOut());
    lytest::UndoBytes bytes(a.score);
    ASSERT_TRUE(Spans::Head(middle)->Delete(a.txn));
    ASSERT_TRUE(bytes.Edited());
    // Checked without a refresh in between: deleting the note has to take both symbols off the
    // list itself and clear the links at the notes that stay.
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
    EXPECT_EQ(from->GetGlissandoOut(), nullptr);
    EXPECT_EQ(to->GetGlissandoIn(), nullptr);
    ASSERT_TRUE(a.undo.Undo());
    a.Staff(0)->RefreshLongChunks();
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(GlissandoTremolo, TheSymbolsFollowTheirAnchorsToTheirStaffOrGoWhenTheyPart) {
    // With 1 both anchors are in staff 1 and the symbols follow them. With 0 the anchors are in
    // different staves, so there is no common staff to move to.
    for (int secondStaff : {1, 0}) {
        Spans a;
        CStemChunk* c1 = a.Chord(1, 0, 0x1000, {Own(2)});
        CStemChunk* c2 = a.Chord(secondStaff, 0, 0x5000, {Own(4)});
        // Made in staff 0, as the anchors stood before they moved.
        a.direct.Begin(0);
        // The symbols are made by the bare create operation, which takes the staff as given. That
        // allows symbols in staff 0 whose anchors lie elsewhere. The id is drawn first, because it
        // is the only way to find the new object afterwards.
        const std::uint32_t g = a.direct.NextObjectId();
        a.direct.Add(std::make_unique<COpLongChunkCreate>(a.Staff(0), tags::kGlissData, g, 0));
        const std::uint32_t t = a.direct.NextObjectId();
        a.direct.Add(std::make_unique<COpLongChunkCreate>(a.Staff(0), tags::kTremoloData, t, 0));
        auto* glissando = dynamic_cast<CGlissChunkData*>(a.Staff(0)->FindLongChunkById(g));
        auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(a.Staff(0)->FindLongChunkById(t));
        ASSERT_TRUE(glissando && tremolo);
        // The order of adding matters: the first note or chord added becomes the first anchor.
        glissando->AddNote(Spans::Head(c1));
        glissando->AddNote(Spans::Head(c2));
        tremolo->AddChord(c1);
        tremolo->AddChord(c2);
        a.direct.End();
        a.txn.Begin(0);
        glissando->MoveToAnchorStaff(a.txn);
        tremolo->MoveToAnchorStaff(a.txn);
        a.txn.End();
        // Staff 0 is empty either way. The next checks tell the cases apart: two symbols in staff
        // 1 and live links, or no symbols and cut links.
        EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty()) << secondStaff;
        EXPECT_EQ(a.Staff(1)->GetLongChunks().size(), secondStaff == 1 ? 2u : 0u);
        EXPECT_EQ(c1->IsInTremolo(), secondStaff == 1);
        EXPECT_EQ(Spans::Head(c1)->GetGlissandoOut() != nullptr, secondStaff == 1);
        ASSERT_TRUE(a.undo.Undo());
        // Both moves share one step, so one undo puts both symbols back in staff 0, whether they
        // had been moved or removed.
        EXPECT_EQ(a.Staff(0)->GetLongChunks().size(), 2u);
    }
}

// ---------------------------------------------------------------- paste

TEST(GlissandoTremolo, APastedTremoloKeepsItsStrokesAndAGlissandoMissingANoteIsIncomplete) {
    Spans a;
    CStemChunk* c1 = a.Chord(0, 0, 0x1000, {Own(2)});
    CStemChunk* c2 = a.Chord(0, 0, 0x5000, {Own(4)});
    // These chords play the part of the ones already pasted. The symbols come after them and find
    // their new anchors only through the map.
    CStemChunk* p1 = a.Chord(1, 0, 0x1000, {Own(2)});
    CStemChunk* p2 = a.Chord(1, 0, 0x5000, {Own(4)});
    CGlissChunkData* glissando = a.Glissando(Spans::Head(c1));
    CLongTremoloChunkData* tremolo = a.Tremolo(c1, c2, 3);
    ASSERT_TRUE(glissando && tremolo);
    CPasteAssociationsMap map;
    map.MapToPastedObject(c1->GetObjectId(), p1);
    map.MapToPastedObject(c2->GetObjectId(), p2);
    // Only the first note was copied.
    map.MapToPastedObject(Spans::Head(c1)->GetObjectId(), Spans::Head(p1));
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    // The originals stay in staff 0; each call makes a new symbol in staff 1. An anchor the map
    // does not know leaves its slot empty, and the symbol is pasted all the same.
    glissando->PasteInto(*a.Staff(1), a.txn, map, 0, 0);
    tremolo->PasteInto(*a.Staff(1), a.txn, map, 0, 0);
    a.txn.End();
    ASSERT_EQ(a.Staff(1)->GetLongChunks().size(), 2u);
    auto* g = dynamic_cast<CGlissChunkData*>(a.Staff(1)->GetLongChunks()[0]);
    auto* t = dynamic_cast<CLongTremoloChunkData*>(a.Staff(1)->GetLongChunks()[1]);
    ASSERT_TRUE(g && t);
    EXPECT_EQ(g->GetFirstNote(), Spans::Head(p1));
    EXPECT_EQ(g->GetSecondNote(), nullptr);
    EXPECT_FALSE(g->IsComplete());
    EXPECT_EQ(t->GetStrokes(), 3);
    EXPECT_EQ(t->GetFirstChord(), p1);
    EXPECT_EQ(t->GetSecondChord(), p2);
    // The pasted chords must be partners of each other, not of the chords they were copied from.
    EXPECT_EQ(p1->GetTremoloPartner(), p2);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

}  // namespace glissando_tremolo_test
