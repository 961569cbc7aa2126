#include <gtest/gtest.h>

#include "score/nativefile.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace {

using gridtest::Body;
using gridtest::BodyReader;
using gridtest::Bytes;
using gridtest::Grid;
using gridtest::Out;

TEST(Barline, ParametersByIndex) {
    CBarlineChunk barline(1);
    barline.SetParam(CBarlineChunk::kParamInvisible, 5);
    EXPECT_EQ(barline.GetParam(1), 1);
    EXPECT_TRUE(barline.IsFlagged());
    barline.SetParam(0, CBarlineChunk::kFinal);
    barline.SetParam(2, 1);
    barline.SetParam(3, 4);
    EXPECT_EQ(barline.GetParam(0), 3);
    EXPECT_EQ(barline.GetParam(2), 1);
    EXPECT_EQ(barline.GetParam(3), 4);
    barline.SetParam(7, 99);
    EXPECT_EQ(barline.GetParam(7), 0);
    EXPECT_EQ(barline.GetParam(0), 3);
    // The repeat count is stored in one byte and a count below 1 would leave a section unplayed.
    barline.SetParam(3, 0);
    EXPECT_EQ(barline.GetParam(3), 1);
    barline.SetParam(3, 300);
    EXPECT_EQ(barline.GetParam(3), 255);
}

// A 1x2 grid: part 1, staff 2, instruments 3 to 6; bar 7 (measure 8, barlines 9, 10); bar 11
// (measure 12, end barline 13).
class BarlineRecord : public ::testing::Test {
protected:
    Grid g{1, 2};
};

TEST_F(BarlineRecord, RoundTrip) {
    CBarlineChunk* barline = g.Bar(0)->GetEndBarline();
    ASSERT_EQ(barline->GetObjectId(), 10u);
    barline->SetParam(0, CBarlineChunk::kRepeatEnd);
    barline->SetEndingNumbersValue(0x5);
    barline->SetEndingEndValue(true);
    barline->SetParam(3, 3);
    barline->SetParam(2, 2);
    barline->SetParam(1, 1);
    auto* jump = new CJumpChunk(20, CJumpChunk::kDaCapoAlFine);
    jump->SetPosition(0x8800E00, -150);
    jump->AttachToBarline(barline);

    RecordWriter w;
    barline->SaveRecord(w, false);
    const Bytes expected = Out()
                               .u32(5)   // kind
                               .u32(7)   // bar on the left
                               .u32(11)  // bar on the right
                               .u32(1)   // part
                               .ids({20})
                               .u32(5)  // ending numbers
                               .u8(1)   // ending end
                               .u8(3)   // repeat count
                               .u8(2)   // layout mark
                               .u8(1)   // invisible
                               .b;
    EXPECT_EQ(Body(w), expected);
    // The jump's record follows.
    const Bytes jumpBody = Out().u8(3).u32(10).u32(0xFFFFFF6A).u32(0x8800E00).u8(0).b;
    const Bytes all(w.GetBuffer(), w.GetBuffer() + w.GetLength());
    ASSERT_EQ(all.size(), 10 + expected.size() + 10 + jumpBody.size());
    EXPECT_EQ(Bytes(all.end() - std::ptrdiff_t(jumpBody.size()), all.end()), jumpBody);
    EXPECT_EQ(all[10 + expected.size() + 3], 'e');  // "repe"

    // Read back and link both.
    auto* copy = new CBarlineChunk(10);
    auto* jumpCopy = new CJumpChunk(20);
    BodyReader r(expected);
    copy->LoadBody(*r);
    BodyReader rj(jumpBody);
    jumpCopy->LoadBody(*rj);
    EXPECT_EQ(copy->GetKind(), 5);
    EXPECT_EQ(copy->GetEndingNumbers(), 5u);
    EXPECT_TRUE(copy->HasEndingEnd());
    EXPECT_EQ(copy->GetRepeatCount(), 3);
    EXPECT_EQ(copy->GetBreakMark(), 2);
    EXPECT_TRUE(copy->IsFlagged());
    EXPECT_EQ(jumpCopy->GetKind(), 3);
    EXPECT_EQ(jumpCopy->GetXOffset(), -150);
    ObjectList list{copy, jumpCopy};
    EXPECT_FALSE(LinkObjects(list, nullptr));  // a barline that no bar uses is not loaded
    IdMap map;
    BuildIdMap(list, map);
    for (CScoreObject* o : list) o->ResolveReferences(map);
    ASSERT_EQ(copy->GetJumps().size(), 1u);  // listed once although both sides name each other
    EXPECT_EQ(jumpCopy->GetBarline(), copy);
    delete copy;  // takes its jump with it
}

TEST(Barline, Version517HasNoRepeatCount) {
    BodyReader r(Out().u32(4).u32(0).u32(7).u32(1).ids({}).u32(0).u8(0).u8(1).u8(0).b, 517);
    CBarlineChunk barline(9);
    barline.LoadBody(*r);
    EXPECT_FALSE((*r).HasError());
    EXPECT_EQ(barline.GetRepeatCount(), 2);
    EXPECT_EQ(barline.GetBreakMark(), 1);
    EXPECT_FALSE(barline.IsFlagged());
}

TEST(Barline, KindForEndingTable) {
    struct Row {
        int kind;
        std::uint32_t numbers;
        bool end;
        int result;
    };
    const Row rows[] = {
        {1, 1, false, 1},
        {2, 1, false, 1},
        {3, 1, false, 1},
        {5, 1, false, 1},
        // An ending that starts a repeat keeps its repeat sign.
        {4, 1, false, 4},
        {6, 1, false, 6},
        {7, 1, false, 7},
        {8, 1, false, 8},
        // With both the ending is closed by a repeat end.
        {1, 2, true, 5},
        {4, 2, true, 5},
        // An ending end alone makes a single or double barline final and leaves the others.
        {1, 0, true, 3},
        {2, 0, true, 3},
        {4, 0, true, 4},
        {5, 0, true, 5},
        // Neither: unchanged.
        {2, 0, false, 2},
        {6, 0, false, 6},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CBarlineChunk::KindForEnding(row.kind, row.numbers, row.end), row.result)
            << row.kind << " " << row.numbers << " " << row.end;
}

TEST(Barline, EndingEditsSetTheKindUndoably) {
    Grid g(1, 3);
    CBarlineChunk* start = g.Bar(1)->GetStartBarline();
    CBarlineChunk* end = g.Bar(1)->GetEndBarline();
    lytest::UndoBytes bytes(g.score);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    start->SetEndingNumbers(t, 1);
    EXPECT_EQ(start->GetKind(), CBarlineChunk::kSingle);
    end->SetEndingEnd(t, true);
    EXPECT_EQ(end->GetKind(), CBarlineChunk::kFinal);
    std::uint32_t numbers = 0;
    CBarlineChunk* found = nullptr;
    numbers = end->FindEndingStart(&found);
    EXPECT_EQ(numbers, 1u);
    EXPECT_EQ(found, start);
    EXPECT_EQ(start->FindEndingEnd(), end);
    // An ending end on a barline with numbers makes a repeat end.
    end->SetEndingNumbers(t, 2);
    EXPECT_EQ(end->GetKind(), CBarlineChunk::kRepeatEnd);
    ASSERT_TRUE(bytes.Edited());
    auto inverse = const_cast<CMultiOperation*>(t.GetOpenGroup())->CreateInverse();
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(end->GetKind(), CBarlineChunk::kSingle);
    EXPECT_FALSE(end->HasEndingEnd());
    EXPECT_EQ(start->GetEndingNumbers(), 0u);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(const_cast<CMultiOperation*>(t.GetOpenGroup())->Execute());  // done again
    EXPECT_TRUE(bytes.Redone());
    t.End();
}

TEST(Barline, ClosedEndingNumbers) {
    // Five bars; barline i ends bar i - 1 and starts bar i.
    Grid g(1, 5);
    auto barline = [&](int i) { return i < 5 ? g.Bar(i)->GetStartBarline() : g.Bar(4)->GetEndBarline(); };
    // Endings 1 and 3 start at barline 1; barline 3 closes them, two bars later.
    barline(1)->SetEndingNumbersValue(0x5);
    barline(3)->SetEndingEndValue(true);
    EXPECT_EQ(barline(3)->GetClosedEndingNumbers(), 0x5u);
    // A barline without the ending end closes nothing.
    EXPECT_EQ(barline(2)->GetClosedEndingNumbers(), 0u);
    // Walking back stops at the earlier ending's end: barline 5 finds no start of its own.
    barline(5)->SetEndingEndValue(true);
    EXPECT_EQ(barline(5)->GetClosedEndingNumbers(), 0u);
    // With its own start after that end it finds it.
    barline(4)->SetEndingNumbersValue(0x2);
    EXPECT_EQ(barline(5)->GetClosedEndingNumbers(), 0x2u);
}

TEST(Barline, MergeKeepsTheKindAndMovesTheJumps) {
    CBarlineChunk keep(1, nullptr, CBarlineChunk::kRepeatEnd);
    CBarlineChunk other(2, nullptr, CBarlineChunk::kRepeatStart);
    keep.SetEndingNumbersValue(1);
    other.SetEndingNumbersValue(4);
    other.SetParam(3, 5);
    other.SetEndingEndValue(true);
    auto* a = new CJumpChunk(3, CJumpChunk::kFine);
    auto* b = new CJumpChunk(4, CJumpChunk::kCoda);
    a->AttachToBarline(&other);
    b->AttachToBarline(&other);
    keep.MergeFrom(other);
    EXPECT_EQ(keep.GetKind(), CBarlineChunk::kRepeatEnd);
    EXPECT_EQ(keep.GetEndingNumbers(), 5u);
    EXPECT_EQ(keep.GetRepeatCount(), 5);
    EXPECT_TRUE(keep.HasEndingEnd());
    EXPECT_EQ(keep.GetAttached(0), a);
    EXPECT_EQ(keep.GetAttached(1), b);
    EXPECT_TRUE(other.GetJumps().empty());
    EXPECT_EQ(a->GetBarline(), &keep);
    EXPECT_TRUE(keep.HasJump(CJumpChunk::kCoda));
    std::uint8_t kinds[13] = {};
    keep.MarkJumpKinds(kinds, 13);
    EXPECT_EQ(kinds[CJumpChunk::kFine], 1);
    EXPECT_EQ(kinds[CJumpChunk::kToCoda], 0);
}

TEST(Barline, ReleasedBarlineStaysAliveInTheList) {
    Grid g(1, 2);
    CBarlineChunk* first = g.Bar(0)->GetStartBarline();
    auto* jump = new CJumpChunk(30, CJumpChunk::kSegno);
    jump->AttachToBarline(first);
    ObjectList released;
    EXPECT_TRUE(first->Release(g.Bar(0), &released));
    EXPECT_EQ(g.Bar(0)->GetStartBarline(), nullptr);
    ASSERT_EQ(released.size(), 2u);
    // The jump, then the live barline that still holds it; the list's holder deletes them in
    // order.
    EXPECT_EQ(released[0], jump);
    EXPECT_EQ(released[1], first);
    EXPECT_EQ(first->GetAttached(0), jump);
    DeleteObjects(released);

    // A barline still used on one side stays.
    CBarlineChunk* shared = g.Bar(0)->GetEndBarline();
    EXPECT_FALSE(shared->Release(g.Bar(0), nullptr));
    EXPECT_EQ(shared->GetBarAfter(), g.Bar(1));
    EXPECT_EQ(g.Bar(0)->GetEndBarline(), nullptr);
    g.Bar(0)->LinkBarline(false, shared);
    shared->SetBarBefore(g.Bar(0));
}

TEST(Barline, TheLastBarGoingHandsOverItsEndBarlineWithTheJumps) {
    Grid g(1, 2);
    CBarlineChunk* end = g.Bar(1)->GetEndBarline();
    auto* fine = new CJumpChunk(30, CJumpChunk::kFine);
    auto* coda = new CJumpChunk(31, CJumpChunk::kCoda);
    fine->AttachToBarline(end);
    coda->AttachToBarline(end);
    CSystem* last = g.Bar(1);
    ObjectList released;
    last->Detach(false, &released);
    ASSERT_EQ(g.grid->GetSystemCount(), 1);
    EXPECT_EQ(released, (ObjectList{fine, coda, end, last}));
    EXPECT_EQ(end->GetJumps(), (std::vector<CJumpChunk*>{fine, coda}));
    DeleteObjects(released);
}

TEST(Barline, AttachingTheBarlineAlreadyInPlaceKeepsIt) {
    Grid g(1, 1);
    CBarlineChunk* start = g.Bar(0)->GetStartBarline();
    EXPECT_TRUE(start->AttachToBar(g.Bar(0), true));
    EXPECT_EQ(g.Bar(0)->GetStartBarline(), start);
    EXPECT_EQ(start->GetBarAfter(), g.Bar(0));
    // One barline as the end of bar i and the start of bar i + 1 records both bars.
    Grid two(1, 2);
    CBarlineChunk* shared = two.Bar(0)->GetEndBarline();
    EXPECT_EQ(shared->GetBarBefore(), two.Bar(0));
    EXPECT_EQ(shared->GetBarAfter(), two.Bar(1));
}

TEST(Barline, ToolIds) {
    const std::pair<int, int> barlines[] = {{1, 16456}, {2, 16457}, {3, 16458}, {4, 16459},
                                            {5, 16460}, {6, 16461}, {7, 16459}, {8, 16459}};
    for (auto [kind, tool] : barlines) EXPECT_EQ(CBarlineChunk(1, nullptr, kind).GetToolId(), tool) << kind;
    const std::pair<int, int> jumps[] = {{0, 16467},  {1, 16462},  {2, 16464},  {3, 16463}, {4, 16465},
                                         {5, 16466},  {6, 16467},  {7, 16470},  {8, 16471}, {9, 16472},
                                         {10, 16473}, {11, 16559}, {12, 16560}, {13, 16467}};
    for (auto [kind, tool] : jumps) EXPECT_EQ(CJumpChunk(1, kind).GetToolId(), tool) << kind;
}

TEST(Barline, BarNumberRules) {
    Grid g(1, 2);
    CBarlineChunk* first = g.Bar(0)->GetStartBarline();
    CBarlineChunk* middle = g.Bar(0)->GetEndBarline();
    g.grid->RenumberBars();
    ASSERT_EQ(first->GetBarNumber(), 1);
    ASSERT_EQ(middle->GetBarNumber(), 2);
    struct Row {
        CBarlineChunk* barline;
        int appearance;
        bool numberFirst, opening, closing, repeatSign, shown;
    };
    const Row rows[] = {
        {middle, 2, true, false, false, false, true},   // every measure
        {middle, 1, true, false, false, false, false},  // every staff: only at a line opening
        {middle, 1, true, true, false, false, true},   {middle, 0, true, true, false, false, false},  // none
        {middle, 2, true, false, true, false, false},  // not at a line closing
        {middle, 2, true, true, false, true, false},   // not on the repeat sign after the signatures
        {first, 2, false, true, false, false, false},  // first bar unnumbered unless asked
        {first, 2, true, true, false, false, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsBarNumberShown(*row.barline, row.appearance, row.numberFirst, row.opening, row.closing,
                                   row.repeatSign),
                  row.shown);
    middle->SetEndingNumbersValue(1);  // not where an ending starts
    EXPECT_FALSE(IsBarNumberShown(*middle, 2, true, false, false, false));
}

TEST(Barline, HostileBodiesFailCleanly) {
    // A jump count past the record.
    {
        BodyReader r(Out().u32(1).u32(0).u32(0).u32(0).u16(500).u32(1).b);
        CBarlineChunk barline(9);
        barline.LoadBody(*r);
        EXPECT_TRUE((*r).HasError());
    }
    // A jump id that names a bar.
    {
        BodyReader r(Out().u32(1).u32(0).u32(0).u32(0).ids({7}).u32(0).u8(0).u8(2).u8(0).u8(0).b);
        auto* barline = new CBarlineChunk(9);
        barline->LoadBody(*r);
        auto* bar = new CSystem(7);
        ObjectList list{barline, bar};
        IdMap map;
        BuildIdMap(list, map);
        EXPECT_FALSE(CheckReferences(list, map));
        DeleteObjects(list);
    }
    // Two barlines claiming one jump.
    {
        const Bytes body = Out().u32(1).u32(0).u32(0).u32(0).ids({20}).u32(0).u8(0).u8(2).u8(0).u8(0).b;
        BodyReader r1(body), r2(body);
        auto* a = new CBarlineChunk(9);
        auto* b = new CBarlineChunk(10);
        a->LoadBody(*r1);
        b->LoadBody(*r2);
        auto* jump = new CJumpChunk(20);
        ObjectList list{a, b, jump};
        IdMap map;
        BuildIdMap(list, map);
        EXPECT_FALSE(CheckReferences(list, map));
        DeleteObjects(list);
    }
}

}  // namespace
