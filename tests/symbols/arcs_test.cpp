// Slurs and ties: the curve and its edits, placement, tie shape and rows, drags, deletion with
// undo, paste, the note links of a tie, and the records.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/score_pools.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "symbols/arcs.h"
#include "symbols/long_ops.h"
#include "tests/symbols/symbol_fixture.h"

namespace arcs_test {

using gridtest::Bytes;
using lytest::Out;
using symtest::Own;

constexpr std::int32_t kQuarter = CDurationChunk::kQuarter;
constexpr std::int32_t kWhole = CDurationChunk::kWhole;

// Two staves of four bars 10000 wide with insets 1000 either side.
struct Arcs : symtest::Score {
    // Insets of 1000 leave content 8000 wide, so a position p lies at 1000 + 8000 * p / 0x8000:
    // 0x1000 is x 2000 and 0x4000 is x 5000. The expected x values in the tests rest on this.
    Arcs() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    // Works through the direct transaction, so the undo list stays empty and tests can count their
    // own groups from zero. Returns null when no slur was made, which callers assert on before
    // using it.
    CSlurChunkData* Slur(int staff, int startBar, std::int32_t start, int endBar, std::int32_t end) {
        direct.Begin(0);
        CSlurChunkData* slur =
            CreateSlur(direct, Measure(staff, startBar), start, Measure(staff, endBar), end);
        direct.End();
        if (slur) slur->RebuildPieces();
        return slur;
    }
    // A whole-note chord of one head at STEP in a slice of its own.
    CStemChunk* Chord(int staff, int bar, std::int32_t position, std::int32_t step, int slot = -1,
                      int type = kWhole) {
        return AddChord(AddSlice(Measure(staff, bar), position), type, {step}, 0, slot);
    }
    // Meant for the one-head chords that Chord makes; with more heads it would give just the first
    // of the list.
    static CNoteChunk* Head(CStemChunk* chord) { return chord->GetNotes().front(); }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    CUndoList undo;
    // Takes the address of undo when it is built, so undo is declared, and thereby constructed,
    // before it.
    CEditTransaction txn;
};

Bytes RecordBody(CLongChunkData& data) {
    RecordWriter writer;
    data.SaveRecord(writer, false);
    return gridtest::Body(writer);
}

// Flattens the four points to x, y pairs. Points 0 and 3 are the ends, with the x of point 3 being
// the distance from the start; points 1 and 2 are offsets from their nearer end, with x counted
// inward.
std::vector<std::int32_t> Points(const CArcChunkData& arc) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(arc.GetPoint(i).x);
        out.push_back(arc.GetPoint(i).y);
    }
    return out;
}

// ---------------------------------------------------------------- curve

TEST(Slur, ANewSlurLiesOneLineSpacingAboveTheTopLineWithItsControlPointsInAndUp) {
    // 0xA00 is 2560: the top line is eight steps of 256 above the bottom line, which makes 2048,
    // and one line spacing adds 512. Both inner points carry the same 600 and 375 because each is
    // measured inward from its own end.
    CSlurChunkData slur(5);
    EXPECT_EQ(Points(slur), (std::vector<std::int32_t>{0, 0x8800A00, 600, 375, 600, 375, 0, 0x8800A00}));
    EXPECT_EQ(slur.GetExtendValue(), 25);
    EXPECT_FALSE(slur.IsExtendOff());
    EXPECT_EQ(slur.GetVoice(), -1);
    // The tie starts with a control offset of -256, which agrees with its below flag being set
    // from the outset.
    CTieChunkData tie(6);
    EXPECT_EQ(Points(tie), (std::vector<std::int32_t>{0, 0, 1200, -256, 1200, -256, 0, 0}));
    EXPECT_TRUE(tie.IsBelow());
}

// The end that gets the steeper control point depends on the side: for a slur below it is the
// higher end, for one above the lower end. With the ends 1000 apart that is 1000 * 3 / 4 = 750,
// and the other end keeps its 375. At a difference of 512 both ends get 768 instead.
TEST(Slur, AdjustingTheCurvatureGivesTheLowerEndThreeQuartersOfTheDifference) {
    const struct {
        std::int32_t y0, y3, dy1, dy2;
        std::int32_t want1, want2;
    } table[] = {
        // Below, the end 1024 lower: three quarters of -1024 at the start, -375 at the end.
        {0x8800000, 0x8800000 - 1024, -375, -375, -768, -375},
        // Below, the ends 512 apart: both -768.
        {0x8800000, 0x8800000 - 512, -375, -375, -768, -768},
        // Below, the end 1024 higher: the end's control point goes down by 768.
        {0x8800000, 0x8800000 + 1024, -375, -375, -375, -768},
        // Above, the end lower: the end's control point rises by 768, the start's 375.
        {0x8800000, 0x8800000 - 1024, 375, 375, 375, 768},
        {0x8800000, 0x8800000 + 1000, 375, 375, 750, 375},
        // Flat control points and far-apart ends stay as they are.
        {0x8800000, 0x8800000 + 1024, 0, 40, 0, 40},
    };
    for (const auto& r : table) {
        Arcs a;
        CSlurChunkData* slur = a.Slur(0, 0, 0x1000, 0, 0x6000);
        ASSERT_TRUE(slur);
        // Start and end heights are set outright, so the result depends on the table row and not
        // on where CreateSlur put the ends.
        slur->SetPoint(0, 0, r.y0);
        slur->SetPoint(1, 600, r.dy1);
        slur->SetPoint(2, 600, r.dy2);
        // The end keeps its x, which comes from the markers; only its height is under test.
        slur->SetPoint(3, slur->GetPoint(3).x, r.y3);
        a.direct.Begin(0);
        slur->AdjustCurvature(a.direct);
        a.direct.End();
        EXPECT_EQ(slur->GetPoint(1).y, r.want1) << r.y3 - r.y0 << " " << r.dy1;
        EXPECT_EQ(slur->GetPoint(2).y, r.want2) << r.y3 - r.y0 << " " << r.dy1;
        // The adjustment changes heights only, so the inward distance is still the initial 600.
        EXPECT_EQ(slur->GetPoint(1).x, 600);
    }
}

// SetPlacement also adjusts the curvature, so the control offsets follow the rule of the test
// before. From step 4 to step 0 the ends are 4 * 256 = 1024 apart, giving -768 and -375 below;
// from step 4 to step 2 they are 512 apart, giving -768 twice.
TEST(Slur, PlacementBelowHangsTheEndsOneLineSpacingUnderTheLowestHeads) {
    const struct {
        std::int32_t first, last;  // the chords' heads
        bool below;
        std::int32_t y0, y3, dy1, dy2;
    } table[] = {
        // Middle line then bottom line: 1024 lower at the end.
        {Own(4), Own(0), true, Own(4) * 256 - 512, Own(0) * 256 - 512, -768, -375},
        {Own(4), Own(2), true, Own(4) * 256 - 512, Own(2) * 256 - 512, -768, -768},
        {Own(4), Own(0), false, Own(4) * 256 + 512, Own(0) * 256 + 512, 375, 768},
    };
    for (const auto& r : table) {
        Arcs a;
        a.Chord(0, 0, 0x1000, r.first);
        a.Chord(0, 0, 0x5000, r.last);
        CSlurChunkData* slur = a.Slur(0, 0, 0x800, 0, 0x6000);
        ASSERT_TRUE(slur);
        // Placement reads the heads of the members, so both chords must already have been
        // collected between the markers.
        ASSERT_EQ(slur->GetMemberCount(), 2);
        a.txn.Begin(0);
        slur->SetPlacement(a.txn, r.below);
        a.txn.End();
        EXPECT_EQ(slur->GetPoint(0).y, r.y0);
        EXPECT_EQ(slur->GetPoint(3).y, r.y3);
        EXPECT_EQ(slur->GetPoint(1).y, r.dy1);
        EXPECT_EQ(slur->GetPoint(2).y, r.dy2);
        // One step back to the slur's first shape.
        ASSERT_TRUE(a.undo.Undo());
        // The end's x is compared with itself, so only the heights and the control offsets are
        // really checked here.
        EXPECT_EQ(Points(*slur), (std::vector<std::int32_t>{0, 0x8800A00, 600, 375, 600, 375,
                                                            slur->GetPoint(3).x, 0x8800A00}));
    }
}

// A chord belongs if its position lies between the markers: 0x0400 comes before 0x0800 and 0x7000
// after 0x6000, so these two stay out. A new slur has voice -1 and takes every voice, hence three
// members in two slices.
TEST(Slur, MembersAreTheChordsOfItsVoiceBetweenTheMarkers) {
    Arcs a;
    CStemChunk* before = a.Chord(0, 0, 0x0400, Own(2), 0);
    CStemChunk* first = a.Chord(0, 0, 0x1000, Own(2), 0);
    CStemChunk* other = a.AddChord(first->GetSlice(), kWhole, {Own(6)}, 0, 1);
    CStemChunk* last = a.Chord(0, 1, 0x1000, Own(3), 0);
    CStemChunk* after = a.Chord(0, 1, 0x7000, Own(2), 0);
    CSlurChunkData* slur = a.Slur(0, 0, 0x800, 1, 0x6000);
    ASSERT_TRUE(slur);
    EXPECT_EQ(slur->GetMemberCount(), 3);
    EXPECT_EQ(slur->GetFirstMember(), first);
    EXPECT_EQ(slur->GetLastStem(), last);
    EXPECT_EQ(slur->CountMemberSlices(), 2);
    EXPECT_EQ(first->GetSlur(0), slur);
    EXPECT_EQ(before->GetSlur(0), nullptr);
    EXPECT_EQ(after->GetSlur(0), nullptr);
    slur->SetVoice(1);
    // SetVoice alone does not change the members; collecting again does, and it also clears the
    // slur link of the chords that drop out.
    slur->CollectMembers();
    EXPECT_EQ(slur->GetMemberCount(), 1);
    EXPECT_EQ(slur->GetFirstMember(), other);
    EXPECT_EQ(first->GetSlur(0), nullptr);
    // A chord that goes is forgotten.
    a.direct.Begin(0);
    // Deleting the chord must take it out of the slur's member list too, or the slur would keep a
    // pointer to a chord that is gone.
    other->Delete(a.direct);
    a.direct.End();
    EXPECT_EQ(slur->GetMemberCount(), 0);
}

// ---------------------------------------------------------------- drags

TEST(Slur, AnInnerControlPointStaysAtLeastOneStepFromItsEnd) {
    const std::int32_t y0 = 0x8800A00;
    // The control offset moves by as much as the handle does: dragging x from 1000 to 1300 turns
    // 600 into 900, while -1000 would give -1400 and is held at 0. Heights closer to the end than
    // one step of 256 are pushed out to 256 on their own side, and a drag exactly onto the end
    // counts as below.
    const struct {
        std::int32_t dragX, dragY;  // the handle stands at (1000, y0 + 375)
        std::int32_t dx, dy;
    } table[] = {
        {1000, y0 + 255, 600, 256},   // within a step above: a step above
        {1000, y0 + 1, 600, 256},     //
        {1000, y0, 600, -256},        // on the end: below
        {1000, y0 - 255, 600, -256},  // within a step below: a step below
        {1000, y0 + 700, 600, 700},   // farther: as dragged
        {1300, y0 - 300, 900, -300},  // to the right: farther in
        {-1000, y0 + 256, 0, 256},    // never before the start
    };
    for (const auto& r : table) {
        Arcs a;
        CSlurChunkData* slur = a.Slur(0, 0, 0x1000, 0, 0x6000);
        ASSERT_TRUE(slur && !slur->GetPieces().empty());
        LayoutRecordPool layouts;
        const std::int32_t i = layouts.Take();
        LayoutRecord& record = layouts[i];
        // The record holds where the handle was before the drag, and the drag is measured from
        // there. Side 1 is the control point of the slur's start.
        record.Set(1000, y0 + 375, ly::kHandleJumpOrSlur, slur->GetPieces().front(), 1);
        ChunkDrag drag;
        drag.record = &record;
        a.direct.Begin(0);
        slur->GetPieces().front()->DragTo(drag, r.dragX, r.dragY, a.direct);
        a.direct.End();
        EXPECT_EQ(slur->GetPoint(1).x, r.dx) << r.dragX << " " << r.dragY - y0;
        EXPECT_EQ(slur->GetPoint(1).y, r.dy) << r.dragX << " " << r.dragY - y0;
        // Freed only after the drag is finished, because the drag points at this record.
        layouts.Free(i);
    }
}

// A slur over a barline has one piece per bar, and each piece answers for its own end. The first
// carries the start and its control point, the last the slur's end.
TEST(Slur, HitRectangleAndHandlesReachThePiecesEnds) {
    HitRectPool pool;
    LayoutRecordPool layouts;
    Arcs a;
    CSlurChunkData* slur = a.Slur(0, 0, 0x1000, 1, 0x4000);
    ASSERT_TRUE(slur);
    ASSERT_EQ(slur->GetPieces().size(), 2u);
    CSlurChunk* first = slur->GetPieces()[0];
    CSlurChunk* last = slur->GetPieces()[1];
    // Start at 1000 + 8000 / 8 = 2000 of bar 0, end at 1000 + 4000 = 5000 of bar 1: 8000 + 5000.
    EXPECT_EQ(slur->GetPoint(3).x, 13000);
    std::vector<std::int32_t> rects;
    // The two bars stand at 300 and 10300, one bar width of 10000 apart, so the rectangles should
    // meet exactly at the barline.
    first->BuildHitRects(pool, 300, 608, rects);
    last->BuildHitRects(pool, 10300, 608, rects);
    ASSERT_EQ(rects.size(), 2u);
    const HitRect& r1 = pool[rects[0]];
    const HitRect& r2 = pool[rects[1]];
    // The start extension is 608 x 9 / -16 = -342: the slur begins 342 after its start marker;
    // the end extension 608 x 9 / 32 = 171 lets it run on past the end marker.
    EXPECT_EQ(r1.left, 300 + 2000 + 342);
    EXPECT_EQ(r1.right, 300 + 10000);
    // The rectangle also keeps the x of the start marker itself, 2300, before the extension moves
    // the left edge to 2642.
    EXPECT_EQ(r1.value, 300 + 2000);
    EXPECT_EQ(r2.left, 10300);
    EXPECT_EQ(r2.right, 10300 + 5000 + 171);
    // Heights grow upward, so top is the smaller number: the slur's end at 0x8800A00, with the
    // control point 375 above it as bottom.
    EXPECT_EQ(r1.top, 0x8800A00);
    EXPECT_EQ(r1.bottom, 0x8800A00 + 375);
    EXPECT_EQ(first->GetToolId(), 16436);
    EXPECT_TRUE(first->AcceptsTool(0, 0x40, 16436));
    EXPECT_FALSE(first->AcceptsTool(0, 0x40, 16414));
    // Handles without clipping: the start and its control point on the first piece, linked.
    std::vector<std::int32_t> handles;
    first->AddToLayout(layouts, handles, pool[rects[0]]);
    ASSERT_EQ(handles.size(), 2u);
    const LayoutRecord& h0 = layouts[handles[0]];
    const LayoutRecord& h1 = layouts[handles[1]];
    EXPECT_EQ(h0.side, 0);
    // The handles follow the drawn curve and not the marker: the first is at 2642, its control
    // point 600 farther on at 3242.
    EXPECT_EQ(h0.x, r1.left);
    EXPECT_EQ(h0.y, 0x8800A00);
    EXPECT_EQ(h1.side, 1);
    EXPECT_EQ(h1.x, r1.left + 600);
    EXPECT_EQ(h1.y, 0x8800A00 + 375);
    EXPECT_EQ(h0.kind, 3);
    EXPECT_EQ(h0.flags, 2);
    EXPECT_EQ(h0.GetPartner(), &h1);
    // Handles and rectangles were taken from the pools by index and are handed back the same way.
    for (std::int32_t i : handles) layouts.Free(i);
    for (std::int32_t i : rects) pool.Free(i);
}

// ---------------------------------------------------------------- ties

TEST(Tie, TheHeightGrowsWithTheLengthInLineDistances) {
    const std::int32_t a = 609;
    // The height goes up in bands, not smoothly. The limits at 1 and 4 line distances belong to
    // the band above, those at 8 and 16 to the band below: with 609, a length of 2436 already
    // gives 256, while 4872 still gives 256 and only 4873 gives 512.
    const struct {
        std::int32_t length, height;
    } table[] = {
        {a - 1, 48},  {a, 128},         {3 * a, 128},  {4 * a - 1, 128},  {4 * a, 256},
        {8 * a, 256}, {8 * a + 1, 512}, {16 * a, 512}, {16 * a + 1, 768}, {20 * a, 768},
    };
    CTieChunkData tie(3);
    for (const auto& r : table) {
        // The flag decides only the sign; the same length gives the same size on either side.
        tie.SetProperty(CTieChunkData::kBelowProperty, 1);
        EXPECT_EQ(tie.TieHeight(a, r.length), -r.height) << r.length;
        tie.SetProperty(CTieChunkData::kBelowProperty, 0);
        EXPECT_EQ(tie.TieHeight(a, r.length), r.height) << r.length;
    }
}

TEST(Tie, ATieRunsFromStemToStemWithTheEndsClearOfTheHeads) {
    Arcs a;
    CStemChunk* from = a.Chord(0, 0, 0x2000, Own(2), -1, kQuarter);
    CStemChunk* to = a.Chord(0, 1, 0x2000, Own(2), -1, kQuarter);
    a.txn.Begin(0);
    CTieChunkData* tie = Arcs::Head(from)->CreateTieToNext(a.txn, false);
    a.txn.End();
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->GetFirstNote(), Arcs::Head(from));
    EXPECT_EQ(tie->GetSecondNote(), Arcs::Head(to));
    EXPECT_EQ(Arcs::Head(to)->GetTieIn(), tie);
    EXPECT_EQ(Arcs::Head(from)->GetTieOut(), tie);
    // A head below the middle line: the tie curves below.
    EXPECT_TRUE(tie->IsBelow());
    ASSERT_EQ(tie->GetPieces().size(), 2u);
    // The rest of the first bar after the stem plus the way to the stem in the second. If both
    // stems have the same x in their bars, the length is the bar width of 10000, which exceeds 16
    // * 609 = 9744 and so falls in the highest band.
    const std::int32_t length = (10000 - from->GetStemX(-1)) + to->GetStemX(-1);
    EXPECT_EQ(tie->GetPoint(3).x, length);
    // The ends hang 288 below the head's own height, a little more than one step of 256.
    EXPECT_EQ(tie->GetPoint(0).y, Own(2) * 256 - 288);
    EXPECT_EQ(tie->GetPoint(3).y, Own(2) * 256 - 288);
    // The control points sit a third of the length in, so they move whenever the length changes.
    EXPECT_EQ(tie->GetPoint(1).x, length / 3);
    EXPECT_EQ(tie->GetPoint(1).y, tie->TieHeight(609, length));
}

TEST(Tie, OverALineBreakEachRowDrawsAnArcReachingItsEdge) {
    Arcs a;
    CStemChunk* from = a.Chord(0, 0, 0x4000, Own(6), -1, kQuarter);
    a.Chord(0, 1, 0x4000, Own(6), -1, kQuarter);
    a.txn.Begin(0);
    CTieChunkData* tie = Arcs::Head(from)->CreateTieToNext(a.txn, false, false);
    a.txn.End();
    ASSERT_TRUE(tie);
    ASSERT_EQ(tie->GetPieces().size(), 2u);
    CTieChunk* first = tie->GetPieces()[0];
    CTieChunk* second = tie->GetPieces()[1];
    const std::int32_t u = 609;
    HitRect r1, r2;
    // The rectangles are made by hand to match the chords: position 0x4000 is x 5000, so the first
    // piece runs from there to the bar's right edge and the second from the left edge to its
    // chord.
    r1.left = 5000, r1.right = 10000;
    r2.left = 0, r2.right = 5000;
    // Each on a row of its own: nothing else of the tie on the row.
    const auto c1 = first->ComputeCurve(r1, u, 0, 0);
    const auto c2 = second->ComputeCurve(r2, u, 0, 0);
    // The first arc runs on to the row's right edge; the second comes in from the left edge,
    // half the fourth spacing value before the content (0 here), that is from the bar's content.
    EXPECT_EQ(c1[3].x, 10000);
    EXPECT_EQ(c1[0].x, 5000 + std::int32_t(u * tie->GetStartFactor()));
    EXPECT_EQ(c2[0].x, 0 + 1000);
    EXPECT_EQ(c2[3].x, 5000 - std::int32_t(u * tie->GetEndFactor()));
    // Each arc shapes itself from its own row's length: 5000 is over 8 line distances.
    EXPECT_EQ(c1[1].y - c1[0].y, 512);
    // On one row the two pieces make one arc.
    const auto whole1 = first->ComputeCurve(r1, u, 0, 5000);
    EXPECT_EQ(whole1[3].x, 10000 - std::int32_t(u * tie->GetEndFactor()) + 5000);
}

// The first call fills the start and the second the end, so the same head ends up with both links
// to one tie.
TEST(Tie, AttachingANoteTwiceAndDestroyingTheTieLeavesNoLinks) {
    Arcs a;
    CNoteChunk* head = Arcs::Head(a.Chord(0, 0, 0x1000, Own(2)));
    // This tie belongs to no staff, so the test deletes it itself; the destructor has to clear
    // both links, or the head would point at freed memory.
    auto* tie = new CTieChunkData(900);
    tie->AttachNote(head);
    tie->AttachNote(head);
    EXPECT_EQ(head->GetTieOut(), tie);
    EXPECT_EQ(head->GetTieIn(), tie);
    delete tie;
    EXPECT_EQ(head->GetTieOut(), nullptr);
    EXPECT_EQ(head->GetTieIn(), nullptr);
}

// AttachNote fills the start, then the end, and after that replaces the end. The replaced head
// must lose its incoming link at once, or it would look tied and refuse another tie.
TEST(Tie, ANewSecondNoteReleasesTheOldOne) {
    Arcs a;
    CNoteChunk* first = Arcs::Head(a.Chord(0, 0, 0x1000, Own(2)));
    CNoteChunk* old = Arcs::Head(a.Chord(0, 0, 0x3000, Own(2)));
    CNoteChunk* fresh = Arcs::Head(a.Chord(0, 0, 0x5000, Own(2)));
    CTieChunkData tie(900);
    tie.AttachNote(first);
    tie.AttachNote(old);
    tie.AttachNote(fresh);
    EXPECT_EQ(tie.GetSecondNote(), fresh);
    EXPECT_EQ(old->GetTieIn(), nullptr);
    EXPECT_EQ(fresh->GetTieIn(), &tie);
    EXPECT_TRUE(tie.IsInChain(first, 0));
    EXPECT_FALSE(tie.IsInChain(old, 0));
    tie.DetachNote(first);
    tie.DetachNote(fresh);
    EXPECT_EQ(first->GetTieOut(), nullptr);
}

TEST(Tie, WithoutAFirstNoteATieHasNoVoiceAndIsHidden) {
    Arcs a;
    CNoteChunk* head = Arcs::Head(a.Chord(0, 0, 0x1000, Own(2), 2));
    CTieChunkData tie(900);
    // SetNote names the end directly, 0 for the first note and 1 for the second. AttachNote would
    // have filled the first end, which has to stay empty here.
    tie.SetNote(1, head);
    EXPECT_EQ(tie.GetVoice(), -1);
    EXPECT_TRUE(tie.IsFlagged());
    EXPECT_FALSE(tie.IsComplete());
    tie.SetNote(0, head);
    // The voice is that of the first note's chord, so it becomes known as soon as that end is set.
    EXPECT_EQ(tie.GetVoice(), 2);
    tie.DetachNote(head);
}

// The two ties share head 1, and the walk passes from one to the other through it. Direction 0
// searches both ways; direction 1 only goes forward, so from the second tie it no longer finds
// head 0.
TEST(Tie, AChainIsFollowedBothWays) {
    Arcs a;
    std::vector<CNoteChunk*> heads;
    for (std::int32_t p : {0x1000, 0x3000, 0x5000, 0x7000})
        heads.push_back(Arcs::Head(a.Chord(0, 0, p, Own(2))));
    a.txn.Begin(0);
    CTieChunkData* ab = heads[0]->CreateTie(a.txn, heads[1], false);
    CTieChunkData* bc = heads[1]->CreateTie(a.txn, heads[2], false);
    a.txn.End();
    ASSERT_TRUE(ab && bc);
    EXPECT_TRUE(ab->IsInChain(heads[2], 0));
    EXPECT_TRUE(bc->IsInChain(heads[0], 0));
    EXPECT_FALSE(bc->IsInChain(heads[0], 1));
    // Head 3 has no tie at all, so no walk from the others can reach it.
    EXPECT_FALSE(ab->IsInChain(heads[3], 0));
    // A head whose tie has an end gets no second one.
    a.txn.Begin(0);
    EXPECT_EQ(heads[0]->CreateTie(a.txn, heads[3], false), nullptr);
    a.txn.End();
}

// One tie runs from x to y and the other back from y to x, so following the links never comes to a
// free end. The walk must notice that it has come round; without that, looking for a head outside
// the ring would never return.
TEST(Tie, AClosedChainFromADamagedFileEndsTheWalk) {
    Arcs a;
    CNoteChunk* x = Arcs::Head(a.Chord(0, 0, 0x1000, Own(2)));
    CNoteChunk* y = Arcs::Head(a.Chord(0, 0, 0x3000, Own(2)));
    CNoteChunk* other = Arcs::Head(a.Chord(0, 0, 0x5000, Own(2)));
    CTieChunkData there(901), back(902);
    there.AttachNote(x);
    there.AttachNote(y);
    back.AttachNote(y);
    back.AttachNote(x);
    EXPECT_FALSE(there.IsInChain(other, 0));
    EXPECT_TRUE(there.IsInChain(y, -1));
}

// Runs once with a later head of the same step and voice, where the tie is reattached, and once
// without, where it is deleted.
TEST(Tie, ATieThatLostItsEndMovesToTheNextHeadOrGoes) {
    for (bool next : {true, false}) {
        Arcs a;
        CNoteChunk* from = Arcs::Head(a.Chord(0, 0, 0x1000, Own(2), 0));
        CStemChunk* lost = a.Chord(0, 0, 0x3000, Own(2), 0);
        CNoteChunk* after = next ? Arcs::Head(a.Chord(0, 0, 0x5000, Own(2), 0)) : nullptr;
        a.direct.Begin(0);
        CTieChunkData* tie = from->CreateTieToNext(a.direct, false);
        a.direct.End();
        ASSERT_TRUE(tie && tie->GetSecondNote() == Arcs::Head(lost));
        // The slice goes without its ties being told.
        CVerticalEventChunk* slice = lost->GetSlice();
        // The slice is taken out directly and not by an undoable deletion, so the tie stays in the
        // staff with an empty second end. That is the state RelinkTies has to deal with.
        slice->DetachFromMeasure(slice->GetMeasure(), true, nullptr);
        ASSERT_EQ(tie->GetSecondNote(), nullptr);
        a.txn.Begin(0);
        a.Measure(0, 0)->RelinkTies(a.txn);
        a.txn.End();
        if (next) {
            EXPECT_EQ(tie->GetSecondNote(), after);
            EXPECT_EQ(after->GetTieIn(), tie);
        } else {
            EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
            EXPECT_EQ(from->GetTieOut(), nullptr);
        }
        // Undo goes back to the state just before RelinkTies, not to the intact tie, because the
        // loss of the end was never part of a transaction.
        ASSERT_TRUE(a.undo.Undo());
        ASSERT_EQ(a.Staff(0)->GetLongChunks().size(), 1u);
        // The tie is looked up afresh: where it had been deleted, the earlier pointer need not
        // lead to the restored object.
        auto* back = dynamic_cast<CTieChunkData*>(a.Staff(0)->GetLongChunks()[0]);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetFirstNote(), from);
        EXPECT_EQ(back->GetSecondNote(), nullptr);
    }
}

// ---------------------------------------------------------------- deletion

TEST(Slur, DeletingWithUndoGivesBackTheBytesAndWithoutAnswersTrue) {
    Arcs a;
    a.Chord(0, 0, 0x1000, Own(2));
    a.Chord(0, 1, 0x1000, Own(3));
    CSlurChunkData* slur = a.Slur(0, 0, 0x800, 1, 0x6000);
    ASSERT_TRUE(slur);
    // Voice, extension, a control point and the flag all get values that differ from a new slur's,
    // so a setting lost on the way through undo shows up in the bytes.
    slur->SetVoice(0);
    slur->SetExtend(40, false);
    slur->SetPoint(1, 700, -500);
    slur->SetFlagged(1);
    slur->CollectMembers();
    // Takes the score's bytes as the starting point, so everything that belongs to the state
    // before the edit must be done by now.
    lytest::UndoBytes bytes(a.score);
    // Deleting any one piece removes the whole slur, here by way of the last one. No step was
    // begun, so the deletion opens and names its own.
    ASSERT_TRUE(slur->GetPieces().back()->Delete(a.txn));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), CSlurChunkData::kDeleteName);
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());

    CSlurChunkData* other = a.Slur(0, 2, 0x800, 3, 0x6000);
    ASSERT_TRUE(other);
    // With the direct transaction nothing is recorded, yet the answer is still true and the slur
    // leaves the staff.
    EXPECT_TRUE(other->Delete(a.direct));
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
}

TEST(Tie, InsertingAndDeletingATieUndoToTheBytes) {
    Arcs a;
    CNoteChunk* from = Arcs::Head(a.Chord(0, 0, 0x1000, Own(6)));
    CNoteChunk* to = Arcs::Head(a.Chord(0, 0, 0x5000, Own(6)));
    {
        lytest::UndoBytes bytes(a.score);
        // The third argument sets the flag and the fourth the side. No step is open, so CreateTie
        // makes one of its own, named as an insertion.
        CTieChunkData* tie = from->CreateTie(a.txn, to, true, false);
        ASSERT_TRUE(tie);
        EXPECT_TRUE(tie->IsFlagged());
        EXPECT_FALSE(tie->IsBelow());
        ASSERT_TRUE(bytes.Edited());
        EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), CTieChunkData::kInsertName);
        ASSERT_TRUE(a.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        // Undoing the insertion has to clear the note's link as well as remove the tie from the
        // staff.
        EXPECT_EQ(from->GetTieOut(), nullptr);
        ASSERT_TRUE(a.undo.Redo());
        // The engine lays the touched staff out again after a step, which shapes the tie.
        a.Staff(0)->RefreshLongChunks();
        EXPECT_TRUE(bytes.Redone());
        EXPECT_NE(from->GetTieOut(), nullptr);
    }
    // A second comparison starts from the score as the redo left it, so the deletion is checked on
    // its own.
    lytest::UndoBytes bytes(a.score);
    ASSERT_TRUE(from->DeleteOutgoingTie(a.txn));
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(to->GetTieIn(), nullptr);
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    // Undo must restore the links at both heads, and they must lead to the same tie.
    EXPECT_EQ(to->GetTieIn(), from->GetTieOut());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Tie, ANewTieFromAHeadWhoseTieLostItsEndGivesTheOldOneBackOnUndo) {
    Arcs a;
    CNoteChunk* from = Arcs::Head(a.Chord(0, 0, 0x1000, Own(6)));
    CNoteChunk* lost = Arcs::Head(a.Chord(0, 0, 0x3000, Own(6)));
    CNoteChunk* to = Arcs::Head(a.Chord(0, 0, 0x5000, Own(6)));
    // Sets up a tie with a start but no end: it is created whole and its second note is then taken
    // off, all outside the undo list.
    a.direct.Begin(0);
    CTieChunkData* old = from->CreateTie(a.direct, lost, false, false);
    ASSERT_TRUE(old);
    a.direct.Add(std::make_unique<COpLongChunkDeassociate>(old, lost));
    a.direct.End();
    a.Staff(0)->RefreshLongChunks();
    ASSERT_EQ(from->GetTieOut(), old);
    // The id is kept instead of relying on the pointer, because undo may bring the tie back as
    // another object; the id must be the same so that the bytes match.
    const std::uint32_t oldId = old->GetObjectId();
    lytest::UndoBytes bytes(a.score);
    CTieChunkData* tie = from->CreateTie(a.txn, to, false, false);
    ASSERT_TRUE(tie);
    a.Staff(0)->RefreshLongChunks();
    ASSERT_TRUE(bytes.Edited());
    // The half tie gives way to the new one in the same step, so the count stays at one and a
    // single undo reverses both changes.
    EXPECT_EQ(a.Staff(0)->GetLongChunks().size(), 1u);
    ASSERT_TRUE(a.undo.Undo());
    // Refreshed after undo and after redo alike, because the stored bytes include the tie's shape,
    // which the refresh works out.
    a.Staff(0)->RefreshLongChunks();
    EXPECT_TRUE(bytes.Undone());
    auto* back = dynamic_cast<CTieChunkData*>(from->GetTieOut());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetObjectId(), oldId);
    ASSERT_TRUE(a.undo.Redo());
    a.Staff(0)->RefreshLongChunks();
    EXPECT_TRUE(bytes.Redone());
}

TEST(Tie, DeletingANoteDeletesItsTiesAndUndoBringsThemBack) {
    Arcs a;
    CNoteChunk* from = Arcs::Head(a.Chord(0, 0, 0x1000, Own(6)));
    // The second head keeps the chord alive when the tied one is deleted, so the test concerns the
    // loss of a note and not of a whole chord.
    CStemChunk* middle = a.AddChord(a.AddSlice(a.Measure(0, 0), 0x3000), kWhole, {Own(6), Own(1)});
    CNoteChunk* to = Arcs::Head(a.Chord(0, 0, 0x5000, Own(6)));
    a.direct.Begin(0);
    ASSERT_TRUE(from->CreateTieToNext(a.direct, false));
    ASSERT_TRUE(middle->FindNoteByStep(Own(6))->CreateTieToNext(a.direct, false));
    a.direct.End();
    lytest::UndoBytes bytes(a.score);
    // This head is the end of one tie and the start of the next. Both must go in the same step as
    // the note, since a single undo is expected to bring everything back.
    ASSERT_TRUE(middle->FindNoteByStep(Own(6))->Delete(a.txn));
    ASSERT_TRUE(bytes.Edited());
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
    EXPECT_EQ(from->GetTieOut(), nullptr);
    EXPECT_EQ(to->GetTieIn(), nullptr);
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Tie, ATieFollowsItsNotesToTheirStaffOrGoesWhenTheyPart) {
    // With the second note on staff 1 both notes are there and the tie moves to them; with it on
    // staff 0 the notes are on different staves and the tie is deleted.
    for (int secondStaff : {1, 0}) {
        Arcs a;
        CNoteChunk* from = Arcs::Head(a.Chord(1, 0, 0x1000, Own(2)));
        CNoteChunk* to = Arcs::Head(a.Chord(secondStaff, 0, 0x5000, Own(2)));
        // Made in staff 0, as the notes stood before they moved.
        a.direct.Begin(0);
        const std::uint32_t id = a.direct.NextObjectId();
        // The create operation is used directly because the tie must sit in staff 0 although its
        // first note is on staff 1.
        a.direct.Add(std::make_unique<COpLongChunkCreate>(a.Staff(0), tags::kTieData, id, 0));
        // The operation hands back no object, so the tie is found through the id reserved for it.
        auto* tie = dynamic_cast<CTieChunkData*>(a.Staff(0)->FindLongChunkById(id));
        ASSERT_TRUE(tie);
        tie->AttachNote(from);
        tie->AttachNote(to);
        a.direct.End();
        a.txn.Begin(0);
        tie->MoveToAnchorStaff(a.txn);
        a.txn.End();
        EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty()) << secondStaff;
        EXPECT_EQ(a.Staff(1)->GetLongChunks().size(), secondStaff == 1 ? 1u : 0u);
        EXPECT_EQ(from->GetTieOut() != nullptr, secondStaff == 1);
        ASSERT_TRUE(a.undo.Undo());
        // In both cases one undo puts the tie back in staff 0, where it was before the move or the
        // deletion.
        EXPECT_EQ(a.Staff(0)->GetLongChunks().size(), 1u);
    }
}

TEST(Slur, TheExtendSettingChangesInItsOwnStep) {
    Arcs a;
    CSlurChunkData* slur = a.Slur(0, 0, 0x1000, 0, 0x6000);
    ASSERT_TRUE(slur);
    // Called with no step open: the change makes its own named step, and passing false switches
    // the extension off while the value 60 is still stored.
    slur->ChangeExtendDuration(a.txn, 60, false);
    EXPECT_EQ(slur->GetExtendValue(), 60);
    EXPECT_TRUE(slur->IsExtendOff());
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), CSlurChunkData::kPropertiesName);
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_EQ(slur->GetExtendValue(), 25);
    EXPECT_FALSE(slur->IsExtendOff());
}

// ---------------------------------------------------------------- paste

// Staff 0's bar BAR went into staff 1's bar of the same index, in place.
void RegisterInPlace(Arcs& a, CPasteAssociationsMap& map, int bar) {
    // Links the source bar's id to its target bar, which is how a pasted slur finds the places for
    // its markers.
    map.RegisterMeasure(a.Measure(0, bar)->GetObjectId(), 0, a.Measure(1, bar));
}

TEST(Slur, APastedSlurKeepsItsSettingsAndRisesWithItsNotes) {
    Arcs a;
    a.Chord(0, 1, 0x1000, Own(2), 1);
    a.Chord(0, 1, 0x5000, Own(4), 1);
    // What the paste of the chords made: the same a step higher.
    a.Chord(1, 1, 0x1000, Own(3), 1);
    // The copied chords are exactly one step higher than their sources, so both ends of the pasted
    // slur should rise by 256.
    a.Chord(1, 1, 0x5000, Own(5), 1);
    CSlurChunkData* slur = a.Slur(0, 1, 0x800, 1, 0x6000);
    ASSERT_TRUE(slur);
    slur->SetVoice(1);
    slur->SetExtend(40, false);
    // The two ends get different heights, so the test can tell a shift of each end from a reset to
    // one common height.
    slur->SetPoint(0, 0, 0x8800900);
    slur->SetPoint(3, slur->GetPoint(3).x, 0x8800B00);
    slur->CollectMembers();
    ASSERT_EQ(slur->GetMemberCount(), 2);
    CPasteAssociationsMap map;
    RegisterInPlace(a, map, 1);
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    slur->PasteInto(*a.Staff(1), a.txn, map, 1, 0);
    a.txn.End();
    ASSERT_EQ(a.Staff(1)->GetLongChunks().size(), 1u);
    auto* copy = dynamic_cast<CSlurChunkData*>(a.Staff(1)->GetLongChunks()[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetVoice(), 1);
    EXPECT_EQ(copy->GetExtendValue(), 40);
    EXPECT_TRUE(copy->IsExtendOff());
    EXPECT_EQ(copy->GetMemberCount(), 2);
    EXPECT_EQ(copy->GetPoint(0).y, 0x8800900 + 256);
    EXPECT_EQ(copy->GetPoint(3).y, 0x8800B00 + 256);
    // The control points are offsets from the ends and rise along with them, so their own values
    // must not change.
    EXPECT_EQ(copy->GetPoint(1).y, slur->GetPoint(1).y);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// Bar 1 is mapped to bar 3 and bar 2 to bar 0, so the end marker would land ahead of the start.
// Such a slur is dropped altogether and not turned round.
TEST(Slur, APasteEndingBeforeItsStartMakesNothing) {
    Arcs a;
    CSlurChunkData* slur = a.Slur(0, 1, 0x800, 2, 0x6000);
    ASSERT_TRUE(slur);
    CPasteAssociationsMap map;
    map.RegisterMeasure(a.Measure(0, 1)->GetObjectId(), 0, a.Measure(1, 3));
    map.RegisterMeasure(a.Measure(0, 2)->GetObjectId(), 0, a.Measure(1, 0));
    a.direct.Begin(0);
    slur->PasteInto(*a.Staff(1), a.direct, map, 3, 0);
    a.direct.End();
    EXPECT_TRUE(a.Staff(1)->GetLongChunks().empty());
}

// A pasted tie joins the pasted notes and curves to the side of the tie it was copied from.
TEST(Tie, APastedTieJoinsThePastedNotesOnItsOwnSide) {
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below);
        Arcs a;
        CNoteChunk* from = Arcs::Head(a.Chord(0, 0, 0x1000, Own(6)));
        CNoteChunk* to = Arcs::Head(a.Chord(0, 0, 0x5000, Own(6)));
        CNoteChunk* pastedFrom = Arcs::Head(a.Chord(1, 0, 0x1000, Own(6)));
        CNoteChunk* pastedTo = Arcs::Head(a.Chord(1, 0, 0x5000, Own(6)));
        a.direct.Begin(0);
        CTieChunkData* tie = from->CreateTie(a.direct, to, false, below);
        a.direct.End();
        ASSERT_TRUE(tie);
        ASSERT_EQ(tie->IsBelow(), below);
        CPasteAssociationsMap map;
        // A tie has no markers of its own to place; it finds its ends through the pasted notes, so
        // the map links note ids here and not bars.
        map.MapToPastedObject(from->GetObjectId(), pastedFrom);
        map.MapToPastedObject(to->GetObjectId(), pastedTo);
        a.direct.Begin(0);
        tie->PasteInto(*a.Staff(1), a.direct, map, 0, 0);
        a.direct.End();
        ASSERT_EQ(a.Staff(1)->GetLongChunks().size(), 1u);
        auto* copy = dynamic_cast<CTieChunkData*>(a.Staff(1)->GetLongChunks()[0]);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->IsBelow(), below);
        EXPECT_EQ(copy->GetFirstNote(), pastedFrom);
        EXPECT_EQ(copy->GetSecondNote(), pastedTo);
        EXPECT_EQ(pastedTo->GetTieIn(), copy);
    }
}

// ---------------------------------------------------------------- records

TEST(SlurRecord, TheBodyHoldsTheCurveVoiceExtendAndStoredFlag) {
    // Only points 0 and 3 are changed; the inner points keep 600 and 375, and the record must hold
    // both kinds.
    CSlurChunkData slur(7);
    slur.SetVoice(2);
    slur.SetExtend(30, false);
    slur.SetPoint(0, 5, 0x8800A00);
    slur.SetPoint(3, 9000, 0x8800800);
    // First come 13 bytes, all zero for a slur without markers: three numbers and a byte. Then
    // follow the four points as x and y, the voice, the extension value with bit 0x80 set when it
    // is off, and the stored flag.
    const Bytes body = Out()
                           .u32(0)
                           .u32(0)
                           .u32(0)
                           .u8(0)
                           .u32(5)
                           .u32(0x8800A00)
                           .u32(600)
                           .u32(375)
                           .u32(600)
                           .u32(375)
                           .u32(9000)
                           .u32(0x8800800)
                           .u8(2)
                           .u8(30 | 0x80)
                           .u8(0)
                           .b;
    EXPECT_EQ(RecordBody(slur), body);
}

// A height without staff bits gets 0x8000000 added, so 0xA00 becomes 0x8000A00, while 0x20800A00
// has its own bits and stays as it is. Voice 0xFF is read as -1, and any flag byte other than
// zero, here 9, counts as set.
TEST(SlurRecord, ReadingPutsEndsWithoutStaffBitsOnTheOwnStaff) {
    CSlurChunkData slur(7);
    gridtest::BodyReader reader(Out()
                                    .u32(3)
                                    .u32(41)
                                    .u32(42)
                                    .u8(0)
                                    .u32(0)
                                    .u32(0xA00)
                                    .u32(600)
                                    .u32(375)
                                    .u32(500)
                                    .u32(std::uint32_t(-375))
                                    .u32(8000)
                                    .u32(0x20800A00)
                                    .u8(0xFF)
                                    .u8(25)
                                    .u8(9)
                                    .b);
    slur.LoadBody(*reader);
    EXPECT_FALSE((*reader).HasError());
    EXPECT_EQ(slur.GetPoint(0).y, 0x8000A00);
    EXPECT_EQ(slur.GetPoint(3).y, 0x20800A00);
    // The inner points are offsets that may be negative, so they are read as signed and get no
    // staff bits.
    EXPECT_EQ(slur.GetPoint(2).y, -375);
    EXPECT_EQ(slur.GetVoice(), -1);
    EXPECT_TRUE(slur.GetStoredFlag());
    EXPECT_EQ(slur.GetReferences()[1], (std::vector<std::uint32_t>{41, 42}));
    // Written back: the end's own-staff bit and the stored flag as 1.
    const Bytes back = RecordBody(slur);
    ASSERT_EQ(back.size(), 13u + 32u + 3u);
    // The 13 leading bytes and the 4 of the start's x put its height at offset 17.
    EXPECT_EQ(Bytes(back.begin() + 17, back.begin() + 21), Out().u32(0x8000A00).b);
    EXPECT_EQ(Bytes(back.end() - 3, back.end()), Out().u8(0xFF).u8(25).u8(1).b);
}

TEST(TieRecord, TheBodyNamesBothNotesAndTheBelowFlag) {
    Arcs a;
    CNoteChunk* from = Arcs::Head(a.Chord(0, 0, 0x1000, Own(6)));
    CNoteChunk* to = Arcs::Head(a.Chord(0, 0, 0x5000, Own(6)));
    a.direct.Begin(0);
    CTieChunkData* tie = from->CreateTie(a.direct, to, false, false);
    a.direct.End();
    ASSERT_TRUE(tie);
    const Bytes body = RecordBody(*tie);
    // After the same 13 and 32 bytes as in a slur, the tie adds two note ids and one byte for the
    // side, 9 in all.
    ASSERT_EQ(body.size(), 13u + 32u + 9u);
    EXPECT_EQ(Bytes(body.end() - 9, body.end()),
              Out().u32(from->GetObjectId()).u32(to->GetObjectId()).u8(0).b);

    CTieChunkData read(50);
    Bytes stored(body.begin(), body.end() - 1);
    // Replaces the side byte 0 with 4, to show that any value other than zero reads as below.
    stored.push_back(4);
    gridtest::BodyReader reader(stored);
    read.LoadBody(*reader);
    EXPECT_FALSE((*reader).HasError());
    EXPECT_TRUE(read.IsBelow());
    ASSERT_EQ(read.GetReferences().size(), 3u);
    // The note ids are kept apart from the marker references, in the last list, until LinkObject
    // turns them into links.
    EXPECT_EQ(read.GetReferences()[2], (std::vector<std::uint32_t>{from->GetObjectId(), to->GetObjectId()}));
    // Heads already tied at those ends do not take a second tie.
    read.LinkObject(to);
    EXPECT_EQ(read.GetSecondNote(), nullptr);
    tie->DetachNote(from);
    tie->DetachNote(to);
    // The notes are linked in reverse order on purpose: each goes to the end where its id was
    // stored, not to the first one free.
    read.LinkObject(to);
    read.LinkObject(from);
    EXPECT_EQ(read.GetFirstNote(), from);
    EXPECT_EQ(read.GetSecondNote(), to);
    EXPECT_EQ(from->GetTieOut(), &read);
    EXPECT_EQ(to->GetTieIn(), &read);
    EXPECT_EQ(Points(read), Points(*tie));
    // The local tie lets go of the notes itself before it goes out of scope.
    read.DetachNote(from);
    read.DetachNote(to);
}

TEST(ArcFiles, ASlurAndATieLoadBackLinkedToTheirMarkersAndNotes) {
    Arcs a;
    CNoteChunk* from = Arcs::Head(a.Chord(0, 0, 0x2000, Own(6), 0));
    // The chord is in the next bar, so the tie has to be saved and found again across a barline.
    a.Chord(0, 1, 0x2000, Own(6), 0);  // the next chord, which the tie reaches
    CSlurChunkData* slur = a.Slur(0, 0, 0x1000, 1, 0x6000);
    ASSERT_TRUE(slur);
    slur->SetVoice(0);
    slur->SetExtend(33, false);
    a.direct.Begin(0);
    ASSERT_TRUE(from->CreateTieToNext(a.direct, false, false));
    a.direct.End();
    const lytest::FileBytes saved = lytest::SaveScore(a.score);

    // Loads into a second document and score, so nothing can be found through objects of the
    // first.
    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    RecordReader reader(saved, &doc);
    ASSERT_TRUE(score.Load(&doc, reader));
    CStaff* staff = score.GetPart(0)->GetGrid()->GetStaff(0);
    // The long chunks come back in the order they were made, slur first, which the two casts below
    // rely on.
    ASSERT_EQ(staff->GetLongChunks().size(), 2u);
    auto* loadedSlur = dynamic_cast<CSlurChunkData*>(staff->GetLongChunks()[0]);
    auto* loadedTie = dynamic_cast<CTieChunkData*>(staff->GetLongChunks()[1]);
    ASSERT_TRUE(loadedSlur && loadedTie);
    EXPECT_TRUE(loadedSlur->IsComplete());
    EXPECT_EQ(loadedSlur->GetVoice(), 0);
    EXPECT_EQ(loadedSlur->GetExtendValue(), 33);
    EXPECT_TRUE(loadedSlur->IsExtendOff());
    ASSERT_TRUE(loadedTie->IsComplete());
    EXPECT_FALSE(loadedTie->IsBelow());
    // The links must hold in both directions: the tie knows its notes and each note knows the tie.
    EXPECT_EQ(loadedTie->GetFirstNote()->GetTieOut(), loadedTie);
    EXPECT_EQ(loadedTie->GetSecondNote()->GetTieIn(), loadedTie);
    EXPECT_EQ(loadedTie->GetFirstNote()->GetStep(), Own(6));
    EXPECT_NE(loadedTie->GetFirstNote()->GetStem()->GetMeasure(),
              loadedTie->GetSecondNote()->GetStem()->GetMeasure());
}

}  // namespace arcs_test
