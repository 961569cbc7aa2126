// Tuplets: the time of their members, the kinds and their tools, members and their voice,
// deletion and paste with undo, the bracket drags, the run pass and the record.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/score_pools.h"
#include "operations/properties.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "symbols/tuplet.h"
#include "tests/symbols/symbol_fixture.h"

namespace tuplet_test {

using gridtest::Bytes;
using lytest::Out;
using symtest::Own;

// Exercises a tuplet, a long chunk that changes how long the chords and rests between its two
// markers last. The fixture builds scores and tuplets, and the tests watch the members' durations,
// the bracket pieces, the undo list and the saved record. A duration follows from the tuplets that
// currently hold the member, so changing the counts takes effect at once, while a change of voice
// or markers needs CollectMembers first. The bracket has a height for each end, in parameters 0
// and 1. This constant is the duration kind one step below a quarter.
constexpr int kEighth = CDurationChunk::kQuarter + 1;
// The height both bracket ends have until they are set, and the one they keep when an older record
// holds none.
constexpr std::int32_t kHeight = 0x8801000;

// Two staves of four bars 10000 wide.
struct Tuplets : symtest::Score {
    // Positions 0 to 0x8000 are spread over the 8000 units between the insets, so 0x3800 lies at
    // 1000 + 3500 = 4500.
    Tuplets() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    // Creates a 3:2 tuplet, the default kind, through direct, so that it adds nothing to undo. The
    // pieces are built at once for tests that use them. A negative endStaff means the same staff
    // for both markers.
    CTupletChunkData* Tuplet(int staff, int startBar, std::int32_t start, int endBar, std::int32_t end,
                             int endStaff = -1) {
        direct.Begin(0);
        CTupletChunkData* tuplet = CreateTuplet(direct, Measure(staff, startBar), start,
                                                Measure(endStaff < 0 ? staff : endStaff, endBar), end);
        direct.End();
        if (tuplet) tuplet->RebuildPieces();
        return tuplet;
    }
    // An eighth chord in a slice of its own.
    CStemChunk* Eighth(int staff, int bar, std::int32_t position, int slot = -1) {
        return AddChord(AddSlice(Measure(staff, bar), position), kEighth, {Own(4)}, 0, slot);
    }
    // Puts the bracket style into the document's preferences, where the tuplets look it up. The
    // tests call it before they create the tuplet.
    void SetStyle(int style) {
        auto item = std::make_unique<CPropertyItem_int>();
        item->SetId(CTupletChunkData::kStyleSetting);
        item->SetValue(style);
        doc.settings.GetPreferenceSet()->Insert(std::move(item));
    }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    CUndoList undo;
    CEditTransaction txn;
};

Bytes RecordBody(CLongChunkData& data) {
    RecordWriter writer;
    data.SaveRecord(writer, false);
    return gridtest::Body(writer);
}

// ---------------------------------------------------------------- time

TEST(Tuplet, ThreeTripletEighthsFillAQuarterAndNestedTupletsMultiply) {
    Tuplets a;
    std::vector<CStemChunk*> eighths;
    for (std::int32_t p : {0x1000, 0x2000, 0x3000}) eighths.push_back(a.Eighth(0, 0, p));
    // Lies past the triplet's end marker at 0x3800, so it keeps its full time until the outer
    // tuplet, which ends at 0x6000, covers it.
    CStemChunk* outside = a.Eighth(0, 0, 0x5000);
    CTupletChunkData* triplet = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
    ASSERT_TRUE(triplet);
    ASSERT_EQ(triplet->GetMemberCount(), 3);
    std::int32_t sum = 0;
    for (CStemChunk* e : eighths) {
        // 21504 x 2 / 3.
        EXPECT_EQ(e->GetDuration(true), 14336);
        sum += e->GetDuration(true);
    }
    EXPECT_EQ(sum, 43008);
    EXPECT_EQ(outside->GetDuration(true), 21504);
    // A quintuplet around it: 21504 x 2 / 3 = 14336, x 4 / 5 = 11468 (rounded down).
    CTupletChunkData* outer = a.Tuplet(0, 0, 0x0400, 0, 0x6000);
    ASSERT_TRUE(outer);
    // The outer tuplet is made as 3:2 and only now becomes 5:4. The members are not gathered
    // again, which shows that durations are worked out from the current counts.
    outer->SetData(5, 4, "5");
    EXPECT_EQ(eighths[0]->GetDuration(true), 11468);
    // Only the outer tuplet applies: 21504 x 4 / 5 = 17203.2, rounded down.
    EXPECT_EQ(outside->GetDuration(true), 17203);
    // Division counts: an eighth 2, times 3 and 5 for its tuplets.
    EXPECT_EQ(eighths[0]->GetDivisionCount(), 30);
    // The eighth outside the triplet counts 2 x 5 = 10. The least common multiple of 30 and 10 is
    // 30, so the bar and the staff agree with the inner eighths.
    EXPECT_EQ(a.Measure(0, 0)->GetSubdivisionLcm(), 30);
    EXPECT_EQ(a.Staff(0)->GetDurationLcm(), 30);
}

TEST(Tuplet, ACountOfZeroIsPassedOverAndKept) {
    // Either count can be zero, and both orders are tried because one of them is the divisor: 3:0
    // would give no time at all and 0:2 a division by zero. Such a tuplet leaves the duration at
    // 21504 and the division count at 2.
    const struct { std::int32_t number, ratio; } table[] = {{0, 2}, {3, 0}, {0, 0}};
    for (const auto& r : table) {
        Tuplets a;
        CStemChunk* e = a.Eighth(0, 0, 0x1000);
        CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
        ASSERT_TRUE(t);
        t->SetData(r.number, r.ratio, "x");
        EXPECT_EQ(e->GetDuration(true), 21504) << r.number << ":" << r.ratio;
        EXPECT_EQ(e->GetDivisionCount(), 2);
        // Kept as read: the record holds the counts.
        const Bytes body = RecordBody(*t);
        // 13 bytes of head, 1 of voice, 4 of counts, 3 for the one-character text and 8 for the
        // two heights. The counts thus start at offset 14, the ratio ahead of the number.
        ASSERT_EQ(body.size(), 13u + 1u + 4u + 3u + 8u);
        EXPECT_EQ(Bytes(body.begin() + 14, body.begin() + 18), Out().u16(r.ratio).u16(r.number).b);
        // And not taken by the edit.
        a.txn.Begin(0);
        // ChangeData refuses the whole change when a count is zero: the text stays "x" as well,
        // and the transaction closes without leaving anything to undo.
        t->ChangeData(a.txn, r.number, r.ratio, "y");
        a.txn.End();
        EXPECT_EQ(t->GetText(), "x");
        EXPECT_FALSE(a.undo.CanUndo());
    }
}

// ---------------------------------------------------------------- kinds

TEST(Tuplet, TheKindsAnswerTheirToolAndDefaultText) {
    // The kind depends on both counts. 7:4 has a tool and a short text of its own, but 7:2 shares
    // tool 16503 with 9:8, and there the text spells out the ratio.
    const struct {
        std::int32_t number, ratio;
        int tool;
        const char* text;
    } table[] = {
        {2, 3, 16498, "2"}, {3, 2, 16499, "3"}, {4, 3, 16500, "4"},   {5, 4, 16501, "5"},
        {6, 4, 16502, "6"}, {7, 4, 16561, "7"}, {7, 2, 16503, "7:2"}, {9, 8, 16503, "9:8"},
    };
    Tuplets a;
    CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
    ASSERT_TRUE(t && !t->GetPieces().empty());
    for (const auto& r : table) {
        EXPECT_EQ(CTupletChunkData::DefaultText(r.number, r.ratio), r.text);
        t->SetData(r.number, r.ratio, r.text);
        EXPECT_EQ(t->GetPieces().front()->GetToolId(), r.tool) << r.number << ":" << r.ratio;
    }
    CTupletChunk* piece = t->GetPieces().front();
    EXPECT_TRUE(piece->AcceptsTool(1, 0, 16400));
    // After the loop the tuplet is 9:8, whose own tool is 16503. Deletion still takes 16561, the
    // tool of another kind, so the delete mode does not ask for an exact match.
    EXPECT_TRUE(piece->AcceptsTool(0, 0x40, 16561));
    EXPECT_FALSE(piece->AcceptsTool(0, 0x40, 16436));
    // Tool 16436, refused for deletion just above, is accepted here: in this mode the tool does
    // not matter in the same way.
    EXPECT_TRUE(piece->AcceptsTool(0, 0x400, 16436));
    EXPECT_TRUE(piece->AcceptsTool(0, 0x10010, 0));
    // Without a tool, insertion needs the bit 0x10000 as well, which the line above has and this
    // one lacks.
    EXPECT_FALSE(piece->AcceptsTool(0, 0x10, 0));
}

// ---------------------------------------------------------------- members

TEST(Tuplet, AVoiceTakesOnlyItsSlotAndALostEndTakesNothing) {
    Tuplets a;
    CStemChunk* low = a.Eighth(0, 0, 0x1000, 0);
    // Shares the slice of the low chord, so only the voice slot can tell the two apart.
    CStemChunk* high = a.AddChord(low->GetSlice(), kEighth, {Own(8)}, 0, 2);
    CRestChunk* rest = a.AddRest(a.AddSlice(a.Measure(0, 0), 0x2000), kEighth, 0, 2);
    CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetMemberCount(), 3);
    // Voice 2 leaves the high chord and the rest. Rests are members of a tuplet, as they take up
    // time in it, so the rest shortens to 14336 too.
    t->SetVoice(2);
    t->CollectMembers();
    EXPECT_EQ(t->GetMembers(), (std::vector<CDurationChunk*>{high, rest}));
    EXPECT_EQ(low->GetTupletCount(), 0);
    EXPECT_EQ(rest->GetDuration(true), 14336);
    // Without its end marker the tuplet covers nothing.
    auto* end = dynamic_cast<CLongChunkEnd*>(t->GetEndAnchor());
    ASSERT_TRUE(end);
    t->DetachEnd(end);
    // Collecting again has to release the former members, otherwise the rest would stay at 14336
    // with no tuplet to explain it.
    t->CollectMembers();
    EXPECT_EQ(t->GetMemberCount(), 0);
    EXPECT_EQ(rest->GetDuration(true), 21504);
    EXPECT_EQ(high->GetTupletCount(), 0);

    // An end marker the walk never meets (another staff): nothing either.
    a.Eighth(0, 1, 0x1000);
    CTupletChunkData* astray = a.Tuplet(0, 1, 0x0800, 1, 0x3800, 1);
    ASSERT_TRUE(astray);
    EXPECT_EQ(astray->GetMemberCount(), 0);
}

TEST(Tuplet, ATupletFollowsItsFirstChordIntoAnotherVoice) {
    Tuplets a;
    CStemChunk* first = a.Eighth(0, 0, 0x1000, 0);
    CStemChunk* second = a.Eighth(0, 0, 0x2000, 0);
    CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
    // Starts at 0x1800, between the two chords, so it holds only the second one. It keeps voice
    // -1, which takes any slot.
    CTupletChunkData* later = a.Tuplet(0, 0, 0x1800, 0, 0x3800);
    ASSERT_TRUE(t && later);
    t->SetVoice(0);
    t->CollectMembers();
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    // The first chord leads the tuplet t, so t changes to voice 1 with it. The second chord stays
    // in slot 0 and falls out of t; of its two tuplets only the later one remains, hence the count
    // of 1 below.
    first->SetVoice(a.txn, 1);
    a.txn.End();
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(t->GetVoice(), 1);
    EXPECT_EQ(t->GetFirstMember(), first);
    // A tuplet the chord does not start keeps its voice.
    EXPECT_EQ(later->GetVoice(), -1);
    EXPECT_EQ(second->GetTupletCount(), 1);
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_EQ(t->GetVoice(), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Tuplet, RecognitionGivesTheVoiceOnTheBracketsSide) {
    // The two chords share a slice, so the bracket's height alone decides. Heights grow upwards:
    // 0x8800500 is above the middle line and picks voice 0, while the middle line itself counts as
    // the lower side.
    const struct {
        std::int32_t height;
        int voice;
    } table[] = {
        {0x8800400, 1},  // at the middle line: the lowest bottom
        {0x8800500, 0},  // above it: the highest top
    };
    for (const auto& r : table) {
        Tuplets a;
        CVerticalEventChunk* slice = a.AddSlice(a.Measure(0, 0), 0x1000);
        a.AddChord(slice, kEighth, {Own(8)}, 0, 0);
        a.AddChord(slice, kEighth, {Own(0)}, 0, 1);
        CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
        ASSERT_TRUE(t);
        // Both ends get the same height, so the result does not depend on how the two would be
        // combined.
        t->SetParam(0, r.height);
        t->SetParam(1, r.height);
        a.Staff(0)->ChooseTupletVoices();
        EXPECT_EQ(t->GetVoice(), r.voice) << std::hex << r.height;
        // Before the choice the tuplet held both chords. A count of 1 shows that the members were
        // gathered again for the new voice.
        EXPECT_EQ(t->GetMemberCount(), 1);
    }
}

// ---------------------------------------------------------------- deletion and paste

TEST(Tuplet, DeletingAndUndoingGivesBackCountsTextVoiceAndHeights) {
    Tuplets a;
    a.Eighth(0, 0, 0x1000, 1);
    a.Eighth(0, 1, 0x1000, 1);
    CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 1, 0x3800);
    ASSERT_TRUE(t);
    // Text, heights, voice and flag all differ from what a new tuplet has, so a field left out by
    // the undo record would show in the bytes compared after Undo.
    t->SetData(7, 4, "seven");
    t->SetVoice(1);
    t->SetParam(0, 0x8800200);
    t->SetParam(1, 0x8800900);
    t->SetFlagged(1);
    t->RebuildPieces();
    lytest::UndoBytes bytes(a.score);
    // The tuplet crosses two bars and is deleted through its last piece; the staff must then be
    // without the tuplet, not just without that piece. Delete opens its own undo group.
    ASSERT_TRUE(t->GetPieces().back()->Delete(a.txn));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), CTupletChunkData::kDeleteName);
    EXPECT_TRUE(a.Staff(0)->GetLongChunks().empty());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(Tuplet, APastedTupletKeepsItsCountsVoiceAndBracketHeights) {
    Tuplets a;
    a.Eighth(0, 1, 0x1000, 1);
    // Gives the receiving bar a chord in the same voice, at the same position as in the source.
    a.Eighth(1, 1, 0x1000, 1);
    CTupletChunkData* t = a.Tuplet(0, 1, 0x0800, 1, 0x3800);
    ASSERT_TRUE(t);
    t->SetData(5, 4, "5");
    t->SetVoice(1);
    t->SetParam(0, 0x8800200);
    t->SetParam(1, 0x8800900);
    CPasteAssociationsMap map;
    // Leads from the id of the source bar to its counterpart on staff 1. Both markers are in that
    // bar, so one entry places them both.
    map.RegisterMeasure(a.Measure(0, 1)->GetObjectId(), 0, a.Measure(1, 1));
    lytest::UndoBytes bytes(a.score);
    // PasteInto is called within an open transaction, so the copy and its two markers go back in a
    // single undo.
    a.txn.Begin(0);
    t->PasteInto(*a.Staff(1), a.txn, map, 1, 0);
    a.txn.End();
    ASSERT_EQ(a.Staff(1)->GetLongChunks().size(), 1u);
    auto* copy = dynamic_cast<CTupletChunkData*>(a.Staff(1)->GetLongChunks()[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetNumber(), 5);
    EXPECT_EQ(copy->GetRatio(), 4);
    EXPECT_EQ(copy->GetText(), "5");
    EXPECT_EQ(copy->GetVoice(), 1);
    EXPECT_EQ(copy->GetParam(0), 0x8800200);
    EXPECT_EQ(copy->GetParam(1), 0x8800900);
    ASSERT_TRUE(copy->GetStartAnchor() && copy->GetEndAnchor());
    EXPECT_EQ(copy->GetStartAnchor()->GetPosition(), 0x0800);
    EXPECT_EQ(copy->GetEndAnchor()->GetPosition(), 0x3800);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(a.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- bracket

TEST(Tuplet, ALevelBracketMovesBothEndsAndABeamedOneTheDraggedEnd) {
    // Side 1 is the start handle and side 2 the end handle. Styles 0 and 3 are dragged by opposite
    // handles and still move both ends, so the side matters only for styles 1 and 2.
    const struct {
        int style;
        int side;
        std::int32_t start, end;
    } table[] = {
        {0, 2, 0x8800600, 0x8800600},  // Flat: both
        {3, 1, 0x8800600, 0x8800600},  // None: both
        {1, 2, kHeight, 0x8800600},    // Beamed: the end only
        {2, 1, 0x8800600, kHeight},    // Round: the start only
    };
    for (const auto& r : table) {
        // Outlives the score: a piece gives its records back to it when it goes.
        LayoutRecordPool layouts;
        Tuplets a;
        a.SetStyle(r.style);
        CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
        ASSERT_TRUE(t && !t->GetPieces().empty());
        EXPECT_EQ(t->GetStyle(), r.style);
        const std::int32_t i = layouts.Take();
        // The record ties the handle to its piece and side. DragTo reads the side from it, so it
        // has to be filled before the drag and freed only afterwards.
        layouts[i].Set(0, kHeight, ly::kHandleJumpOrSlur, t->GetPieces().front(), r.side);
        ChunkDrag drag;
        drag.record = &layouts[i];
        lytest::UndoBytes bytes(a.score);
        a.txn.Begin(0);
        t->GetPieces().front()->DragTo(drag, 0, 0x8800600, a.txn);
        a.txn.End();
        // An end that is not dragged keeps kHeight, the height it had from the start.
        EXPECT_EQ(t->GetParam(0), r.start) << r.style;
        EXPECT_EQ(t->GetParam(1), r.end) << r.style;
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(a.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        layouts.Free(i);
    }
}

TEST(Tuplet, TheRectangleAndHandlesReachTwoStepsAroundTheBracket) {
    HitRectPool pool;
    LayoutRecordPool layouts;
    Tuplets a;
    // A beamed bracket may slope, so its two ends can have the different heights set below.
    a.SetStyle(1);
    CTupletChunkData* t = a.Tuplet(0, 0, 0x1000, 1, 0x4000);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->GetPieces().size(), 2u);
    t->SetParam(0, 0x8800200);
    t->SetParam(1, 0x8800900);
    // Unit 608: e = 608 x 9 / 8 = 684, and 684 + 342 = 1026.
    EXPECT_EQ(t->GetEndExtension(608), 1026);
    std::vector<std::int32_t> rects;
    CTupletChunk* first = t->GetPieces()[0];
    CTupletChunk* last = t->GetPieces()[1];
    // The last piece reaches past the end marker by the extension of 1026. The first is cut at the
    // edge of its bar, because the bracket goes on in the next one.
    first->BuildHitRects(pool, 300, 608, rects);
    last->BuildHitRects(pool, 10300, 608, rects);
    ASSERT_EQ(rects.size(), 2u);
    const HitRect& r1 = pool[rects[0]];
    const HitRect& r2 = pool[rects[1]];
    // Start at 1000 + 8000 / 8 = 2000 of bar 0; end at 1000 + 8000 / 2 = 5000 of bar 1.
    EXPECT_EQ(r1.left, 300 + 2000);
    EXPECT_EQ(r1.right, 300 + 10000);
    EXPECT_EQ(r2.left, 10300);
    EXPECT_EQ(r2.right, 10300 + 5000 + 1026);
    // A step is 256, so two steps are 512. The rectangle spans both end heights, so a sloping
    // bracket stays inside it over its full length.
    EXPECT_EQ(r1.top, 0x8800200 - 512);
    EXPECT_EQ(r1.bottom, 0x8800900 + 512);
    std::vector<std::int32_t> handles;
    // Each piece adds just the handle of the end it holds: the first gives the start, at its left
    // edge, and the last gives the end, at its right edge. The handles sit at the bracket's
    // heights, without the two steps of margin.
    first->AddToLayout(layouts, handles, pool[rects[0]]);
    last->AddToLayout(layouts, handles, pool[rects[1]]);
    ASSERT_EQ(handles.size(), 2u);
    const LayoutRecord& h1 = layouts[handles[0]];
    const LayoutRecord& h2 = layouts[handles[1]];
    EXPECT_EQ(h1.side, 1);
    EXPECT_EQ(h1.x, r1.left);
    EXPECT_EQ(h1.y, 0x8800200);
    EXPECT_EQ(h1.word1, 0);
    EXPECT_EQ(h2.side, 2);
    EXPECT_EQ(h2.x, r2.right);
    EXPECT_EQ(h2.y, 0x8800900);
    EXPECT_EQ(h1.kind, 3);
    EXPECT_EQ(h2.flags, 2);
    for (std::int32_t i : handles) layouts.Free(i);
    for (std::int32_t i : rects) pool.Free(i);
}

// ---------------------------------------------------------------- passes

TEST(TupletPasses, ARunOfOneKindIsHiddenUpToTheFirstBarWithoutOne) {
    // The five tuplets test one limit each: one ahead of the given tuplet in the same bar, the
    // given one, one of the same kind, one of another kind, and one after an empty bar.
    Tuplets a;
    CTupletChunkData* before = a.Tuplet(0, 0, 0x0400, 0, 0x0800);
    CTupletChunkData* given = a.Tuplet(0, 0, 0x1000, 0, 0x2000);
    CTupletChunkData* same = a.Tuplet(0, 1, 0x1000, 1, 0x2000);
    CTupletChunkData* other = a.Tuplet(0, 1, 0x3000, 1, 0x4000);
    CTupletChunkData* beyond = a.Tuplet(0, 3, 0x1000, 3, 0x2000);
    ASSERT_TRUE(before && given && same && other && beyond);
    other->SetData(5, 4, "5");
    lytest::UndoBytes bytes(a.score);
    a.txn.Begin(0);
    // The pass starts at the given tuplet. In bar 1 the 5:4 tuplet is passed over but does not end
    // the run, since the bar also holds one of the kind looked for.
    a.Staff(0)->ApplyToTupletRun(a.txn, 3, 2, given, true);
    a.txn.End();
    EXPECT_FALSE(before->IsFlagged());
    EXPECT_TRUE(given->IsFlagged());
    EXPECT_TRUE(same->IsFlagged());
    EXPECT_FALSE(other->IsFlagged());
    // Bar 2 holds none: the walk ends there.
    EXPECT_FALSE(beyond->IsFlagged());
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(TupletPasses, EveryTupletOfAKindTakesTheText) {
    Tuplets a;
    CTupletChunkData* triplet = a.Tuplet(0, 0, 0x1000, 0, 0x2000);
    CTupletChunkData* below = a.Tuplet(1, 1, 0x1000, 1, 0x2000);
    CTupletChunkData* quintuplet = a.Tuplet(1, 2, 0x1000, 2, 0x2000);
    ASSERT_TRUE(triplet && below && quintuplet);
    quintuplet->SetData(5, 4, "5");
    lytest::UndoBytes bytes(a.score);
    // Matches on both counts over all staves, so the two 3:2 tuplets change and the 5:4 one keeps
    // its text. The call opens its own undo group, which makes it a single step.
    a.score.SetTupletText(a.txn, 3, 2, "3!");
    EXPECT_EQ(triplet->GetText(), "3!");
    EXPECT_EQ(below->GetText(), "3!");
    EXPECT_EQ(quintuplet->GetText(), "5");
    ASSERT_EQ(a.undo.GetGroupCount(), 1u);
    EXPECT_EQ(a.undo.GetGroup(0)->GetNameId(), 44164);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(a.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(TupletPasses, RebeamingTheStaffGathersTheTupletsMembers) {
    Tuplets a;
    CStemChunk* e = a.Eighth(0, 2, 0x1000);
    a.direct.Begin(0);
    CTupletChunkData* t = CreateTuplet(a.direct, a.Measure(0, 2), 0x0800, a.Measure(0, 2), 0x3800);
    a.direct.End();
    ASSERT_TRUE(t);
    // Takes away any member gathered at creation. The check that follows shows the eighth back at
    // 21504, so the 14336 at the end must come from the rebeaming.
    t->ClearMembers();
    ASSERT_EQ(e->GetDuration(true), 21504);
    a.direct.Begin(0);
    a.Staff(0)->RebeamMeasures(a.direct);
    a.direct.End();
    EXPECT_EQ(t->GetMemberCount(), 1);
    EXPECT_EQ(t->GetPieces().size(), 1u);
    EXPECT_EQ(e->GetDuration(true), 14336);
}

// ---------------------------------------------------------------- record

TEST(TupletRecord, TheBodyHoldsVoiceCountsTextAndHeights) {
    // A tuplet without a score has no markers, so the head of the record is zero. The counts are
    // saved ratio first: 4 and then 5 for a 5:4 tuplet.
    CTupletChunkData t(7);
    EXPECT_EQ(t.GetNumber(), 3);
    EXPECT_EQ(t.GetRatio(), 2);
    EXPECT_EQ(t.GetText(), "3");
    t.SetData(5, 4, "5");
    t.SetVoice(2);
    t.SetParam(0, 0x8800200);
    t.SetParam(1, 0x8800900);
    const Bytes body =
        Out().u32(0).u32(0).u32(0).u8(0).u8(2).u16(4).u16(5).str("5").u32(0x8800200).u32(0x8800900).b;
    EXPECT_EQ(RecordBody(t), body);
}

TEST(TupletRecord, OlderFilesKeepTheDefaultsTheyLack) {
    // The heights are there from 514 on and the voice byte in 524. Without them the heights stay
    // at the default and the voice at -1.
    const struct {
        std::uint16_t version;
        Bytes body;
        int voice;
        std::int32_t start, end;
    } table[] = {
        {513, Out().u32(3).u32(41).u32(42).u8(0).u16(4).u16(6).str("6").b, -1, kHeight, kHeight},
        {514, Out().u32(3).u32(41).u32(42).u8(0).u16(4).u16(6).str("6").u32(0x8800200).u32(0x8800300).b, -1,
         0x8800200, 0x8800300},
        {524, Out().u32(3).u32(41).u32(42).u8(0).u8(3).u16(4).u16(6).str("6").u32(0x8800200).u32(0x8800300).b,
         3, 0x8800200, 0x8800300},
    };
    for (const auto& r : table) {
        CTupletChunkData t(7);
        gridtest::BodyReader reader(r.body, r.version);
        t.LoadBody(*reader);
        EXPECT_FALSE((*reader).HasError()) << r.version;
        // Nothing may be left over: reading a voice byte that the version lacks, or missing one it
        // has, would put the reader out of step.
        EXPECT_EQ((*reader).Remaining(), 0) << r.version;
        EXPECT_EQ(t.GetVoice(), r.voice) << r.version;
        EXPECT_EQ(t.GetNumber(), 6);
        EXPECT_EQ(t.GetRatio(), 4);
        EXPECT_EQ(t.GetText(), "6");
        EXPECT_EQ(t.GetParam(0), r.start) << r.version;
        EXPECT_EQ(t.GetParam(1), r.end) << r.version;
        // The second and third words of the head are the ids of the start and end marker. They are
        // kept as plain references here, as there is no score to look them up in.
        EXPECT_EQ(t.GetReferences()[1], (std::vector<std::uint32_t>{41, 42}));
    }
}

TEST(TupletFiles, ATupletLoadsBackLinkedToItsMarkersWithItsMembers) {
    Tuplets a;
    a.Eighth(0, 0, 0x1000, 0);
    a.Eighth(0, 0, 0x2000, 0);
    CTupletChunkData* t = a.Tuplet(0, 0, 0x0800, 0, 0x3800);
    ASSERT_TRUE(t);
    // The counts 2:3 make the members longer instead of shorter, so a loader that swapped the two
    // would show in the duration.
    t->SetData(2, 3, "2");
    t->SetVoice(0);
    // The bracket rises: each end keeps its own height.
    t->SetParam(0, 0x8800200);
    t->SetParam(1, 0x8800900);
    const lytest::FileBytes saved = lytest::SaveScore(a.score);

    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    RecordReader reader(saved, &doc);
    ASSERT_TRUE(score.Load(&doc, reader));
    CStaff* staff = score.GetPart(0)->GetGrid()->GetStaff(0);
    ASSERT_EQ(staff->GetLongChunks().size(), 1u);
    auto* read = dynamic_cast<CTupletChunkData*>(staff->GetLongChunks()[0]);
    ASSERT_TRUE(read);
    read->RebuildPieces();
    ASSERT_TRUE(read->GetStartAnchor() && read->GetEndAnchor());
    EXPECT_EQ(read->GetText(), "2");
    EXPECT_EQ(read->GetVoice(), 0);
    EXPECT_EQ(read->GetParam(0), 0x8800200);
    EXPECT_EQ(read->GetParam(1), 0x8800900);
    // Member links are not in the tuplet's record, which ends with the heights, so finding both
    // eighths shows that loading gathered them again from the markers and the voice.
    ASSERT_EQ(read->GetMemberCount(), 2);
    // Two in the time of three: an eighth lasts 21504 x 3 / 2.
    EXPECT_EQ(read->GetMembers().front()->GetDuration(true), 32256);
}

}  // namespace tuplet_test
