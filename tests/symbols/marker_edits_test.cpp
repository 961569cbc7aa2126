// The edits every spanning symbol shares, on ossias: moving a start or end marker along a row and
// across bars, following the anchors to another staff, deleting the symbol through a marker, and
// pasting it with its markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_pools.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/objectfactory.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "symbols/long_chunk.h"
#include "symbols/long_ops.h"
#include "symbols/ossia.h"
#include "symbols/register.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace marker_edits_test {

// Staves of six bars 20000 wide with insets 1000 and 1000: content from 1000, 18000 wide.
struct Fixture {
    explicit Fixture(int staves = 1, int bars = 6) : g(staves, bars) {
        for (int b = 0; b < bars; ++b) {
            g.Bar(b)->SetActualWidth(20000);
            g.Bar(b)->SetInsets(1000, 1000);
        }
    }
    CMeasure* M(int bar, int staff = 0) const { return g.Bar(bar)->GetMeasure(staff); }
    int BarOf(const CMeasureChunk* chunk) const {
        return chunk && chunk->GetMeasure() ? chunk->GetMeasure()->GetIndexInStaff() : -1;
    }
    // An ossia made through its operations (not kept in the history), with its pieces.
    COssiaChunkData* Ossia(int fromBar, std::int32_t from, int toBar, std::int32_t to, int staff = 0) {
        CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
        plain.Begin(0);
        COssiaChunkData* ossia = CreateOssia(plain, M(fromBar, staff), from, M(toBar, staff), to);
        plain.End();
        if (ossia) ossia->RebuildPieces();
        return ossia;
    }
    static CLongChunkEnd* Start(CLongChunkData* data) {
        return dynamic_cast<CLongChunkEnd*>(data->GetStartAnchor());
    }
    static CLongChunkEnd* End(CLongChunkData* data) {
        return dynamic_cast<CLongChunkEnd*>(data->GetEndAnchor());
    }
    // One undo step around F.
    template <class F>
    void Step(F f) {
        txn.Begin(0);
        f(txn);
        txn.End();
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    gridtest::Grid g;
    CUndoList undo;
    CEditTransaction txn{&g.doc, &undo, &g.doc.counter};
};

// A row of bars 1 to 4 of staff 0: bar 0 lies before it and bar 5 after it.
struct Row {
    explicit Row(Fixture& f, std::int32_t left = 0) : pools(f.pools), row(nullptr, nullptr, pools) {
        for (int b = 1; b <= 4; ++b) row.AddMeasure(f.M(b));
        row.SetViewGeometry(left, 0, left + 80000, 10000);
    }
    ScorePools& pools;
    LineStaff row;
};

TEST(MarkerEdits, MovingAMarkerCrossesOneBarAtMostAndKeepsTheOrderOfTheMarkers) {
    const std::int32_t kLast = COssiaChunkData::kBarLast;
    const struct {
        const char* what;
        int startBar;
        std::int32_t start;
        int endBar;
        std::int32_t end;
        bool moveEnd;
        std::int32_t to;
        int bar;
        std::int32_t position;
    } table[] = {
        {"past the bar: the next bar", 1, 0x1000, 4, 0x4000, false, 40000, 2, 7232},
        {"two bars on: still the next bar only", 1, 0x1000, 4, 0x4000, false, 70000, 2, 4464},
        // 32668, which the ossia snaps to the bar's last position.
        {"before the bar: the previous bar", 2, 0x1000, 4, 0x4000, false, -100, 1, kLast},
        {"further before the bar", 2, 0x1000, 4, 0x4000, false, -3000, 1, 32768 - 3000},
        {"an end marker past the bar", 1, 0x1000, 2, 0x5000, true, 40000, 3, 7232},
        // The row's last bar keeps 33000 (snapped by the ossia); bar 5 lies after the row.
        {"right of the row's last bar", 1, 0x1000, 4, 0x4000, true, 33000, 4, kLast},
        // The row's first bar keeps -500 (snapped to 0); bar 0 lies before the row.
        {"left of the row's first bar", 1, 0x3000, 4, 0x4000, false, -500, 1, 0},
        {"a start past its end in one bar", 2, 0x2000, 2, 0x5000, false, 0x6000, 2, 0x4FFF},
        {"an end before its start in one bar", 2, 0x2000, 2, 0x5000, true, 0x1000, 2, 0x2001},
        {"a start into its end's bar, past the end", 2, 0x2000, 3, 0x3000, false, 50000, 3, 0x2FFF},
        {"a start into its end's bar, before the end", 2, 0x2000, 3, 0x3000, false, 40000, 3, 7232},
        {"a start never into the bar after its end's", 2, 0x2000, 2, 0x5000, false, 40000, 2, 0x4FFF},
        {"an end never into the bar before its start's", 2, 0x2000, 2, 0x5000, true, -100, 2, 0x2001},
    };
    for (const auto& r : table) {
        Fixture f;
        Row row(f);
        COssiaChunkData* ossia = f.Ossia(r.startBar, r.start, r.endBar, r.end);
        ASSERT_TRUE(ossia) << r.what;
        CLongChunkEnd* moved = r.moveEnd ? Fixture::End(ossia) : Fixture::Start(ossia);
        CLongChunkEnd* other = r.moveEnd ? Fixture::Start(ossia) : Fixture::End(ossia);
        ASSERT_TRUE(moved && other) << r.what;
        f.Step([&](CEditTransaction& t) { moved->MoveToPosition(row.row, r.to, t); });
        EXPECT_EQ(f.BarOf(moved), r.bar) << r.what;
        EXPECT_EQ(moved->GetPosition(), r.position) << r.what;
        // The other marker stays where it was.
        EXPECT_EQ(f.BarOf(other), r.moveEnd ? r.startBar : r.endBar) << r.what;
        EXPECT_EQ(other->GetPosition(), r.moveEnd ? r.start : r.end) << r.what;
    }
}

TEST(MarkerEdits, AMarkerMovedIntoAHiddenBarShowsItInTheSameUndoStep) {
    Fixture f;
    Row row(f);
    f.M(2)->SetShown(false);
    COssiaChunkData* ossia = f.Ossia(1, 0x1000, 4, 0x4000);
    ASSERT_TRUE(ossia);
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) { Fixture::Start(ossia)->MoveToPosition(row.row, 40000, t); });
    EXPECT_EQ(f.BarOf(Fixture::Start(ossia)), 2);
    EXPECT_TRUE(f.M(2)->IsShown());
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_FALSE(f.M(2)->IsShown());
    EXPECT_EQ(f.BarOf(Fixture::Start(ossia)), 1);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// The start handle of the first piece dragged along a row that begins at 5000 in the line: the
// marker takes the bar under the point and the pieces follow.
TEST(MarkerEdits, DraggingAHandleMovesTheMarkerAlongTheRowAndRebuildsThePieces) {
    Fixture f;
    Row row(f, 5000);
    COssiaChunkData* ossia = f.Ossia(1, 0x2000, 3, 0x4000);
    ASSERT_TRUE(ossia);
    ASSERT_EQ(ossia->GetPieces().size(), 3u);
    COssiaChunk* first = ossia->GetPieces().front();
    std::vector<std::int32_t> rects, handles;
    first->BuildHitRects(row.pools.hitRects, 0, 609, rects);
    ASSERT_EQ(rects.size(), 1u);
    first->AddToLayout(row.pools.layoutRecords, handles, row.pools.hitRects[rects[0]]);
    ASSERT_FALSE(handles.empty());
    LayoutRecord& handle = row.pools.layoutRecords[handles[0]];
    ASSERT_EQ(handle.side & CLongChunk::kDragStart, CLongChunk::kDragStart);
    handle.row = &row.row;
    // Line x 35000 is row x 30000, 29000 right of bar 1's content start: 32768 x 29000 / 18000 =
    // 52792.9, in bar 2 at 52792 - 32768.
    f.Step([&](CEditTransaction& t) { handle.Drag(35000, COssiaChunkData::kBasePitch, t); });
    EXPECT_EQ(f.BarOf(Fixture::Start(ossia)), 2);
    EXPECT_EQ(Fixture::Start(ossia)->GetPosition(), 20024);
    ASSERT_EQ(ossia->GetPieces().size(), 2u);
    EXPECT_EQ(f.BarOf(ossia->GetPieces()[0]), 2);
    EXPECT_EQ(f.BarOf(ossia->GetPieces()[1]), 3);
    EXPECT_FALSE(f.M(1)->HasChunkOfTag(tags::kOssiaPiece));
    // 1000 + 18000 x 20024 / 32768 = 11999.5
    EXPECT_EQ(ossia->GetPieces()[0]->GetXStart(), 11999);
    for (std::int32_t i : handles) row.pools.layoutRecords.Free(i);
    for (std::int32_t i : rects) row.pools.hitRects.Free(i);
}

TEST(MarkerEdits, AMarkerOutsideTheRowDoesNotMove) {
    Fixture f;
    Row row(f);
    COssiaChunkData* ossia = f.Ossia(0, 0x2000, 3, 0x4000);
    ASSERT_TRUE(ossia);
    f.Step([&](CEditTransaction& t) { Fixture::Start(ossia)->MoveToRowX(30000, row.row, t); });
    EXPECT_EQ(f.BarOf(Fixture::Start(ossia)), 0);
    EXPECT_EQ(Fixture::Start(ossia)->GetPosition(), 0x2000);
    EXPECT_EQ(f.undo.GetGroupCount(), 0u);
}

// ---------------------------------------------------------------- anchors in another staff

TEST(MarkerEdits, BothAnchorsInAnotherStaffMakeTheSymbolAgainThere) {
    Fixture f(2);
    COssiaChunkData* ossia = f.Ossia(1, 0x2000, 3, 0x5000);
    ASSERT_TRUE(ossia);
    const std::uint32_t oldIds[] = {ossia->GetObjectId(), Fixture::Start(ossia)->GetObjectId(),
                                    Fixture::End(ossia)->GetObjectId()};
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) {
        t.Add(std::make_unique<COpMeasureChunkChangeMeasure>(Fixture::Start(ossia), f.M(1, 1)));
        t.Add(std::make_unique<COpMeasureChunkChangeMeasure>(Fixture::End(ossia), f.M(3, 1)));
        ossia->MoveToAnchorStaff(t);
    });
    EXPECT_TRUE(f.g.Staff(0)->GetLongChunks().empty());
    ASSERT_EQ(f.g.Staff(1)->GetLongChunks().size(), 1u);
    auto* moved = dynamic_cast<COssiaChunkData*>(f.g.Staff(1)->GetLongChunks()[0]);
    ASSERT_TRUE(moved);
    CLongChunkEnd* start = Fixture::Start(moved);
    CLongChunkEnd* end = Fixture::End(moved);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->GetMeasure(), f.M(1, 1));
    EXPECT_EQ(start->GetPosition(), 0x2000);
    EXPECT_EQ(end->GetMeasure(), f.M(3, 1));
    EXPECT_EQ(end->GetPosition(), 0x5000);
    // New ids, each its own.
    const std::uint32_t ids[] = {moved->GetObjectId(), start->GetObjectId(), end->GetObjectId()};
    for (std::uint32_t id : ids)
        for (std::uint32_t old : oldIds) EXPECT_NE(id, old);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_NE(ids[1], ids[2]);
    // The old markers are gone with the old symbol: one marker of each kind in the new staff.
    int markers = 0;
    for (int b = 0; b < 6; ++b)
        for (int s = 0; s < 2; ++s)
            markers +=
                f.M(b, s)->HasChunkOfTag(tags::kOssiaStart) + f.M(b, s)->HasChunkOfTag(tags::kOssiaEnd);
    EXPECT_EQ(markers, 2);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(MarkerEdits, AnchorsInTwoStavesDeleteTheSymbolAndAnchorsAtHomeKeepIt) {
    for (bool moveOne : {true, false}) {
        Fixture f(2);
        COssiaChunkData* ossia = f.Ossia(1, 0x2000, 3, 0x5000);
        ASSERT_TRUE(ossia);
        lytest::UndoBytes bytes(f.g.score);
        f.Step([&](CEditTransaction& t) {
            if (moveOne)
                t.Add(std::make_unique<COpMeasureChunkChangeMeasure>(Fixture::End(ossia), f.M(3, 1)));
            ossia->MoveToAnchorStaff(t);
        });
        if (!moveOne) {
            ASSERT_EQ(f.g.Staff(0)->GetLongChunks().size(), 1u);
            EXPECT_EQ(f.g.Staff(0)->GetLongChunks()[0], ossia);
            EXPECT_EQ(f.undo.GetGroupCount(), 0u);
            continue;
        }
        EXPECT_TRUE(f.g.Staff(0)->GetLongChunks().empty());
        EXPECT_TRUE(f.g.Staff(1)->GetLongChunks().empty());
        EXPECT_FALSE(f.M(1)->HasChunkOfTag(tags::kOssiaStart));
        EXPECT_FALSE(f.M(3, 1)->HasChunkOfTag(tags::kOssiaEnd));
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(f.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(f.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

// ---------------------------------------------------------------- deleting through a marker

TEST(MarkerEdits, DeletingAMarkerDeletesTheSymbolWithBothMarkers) {
    for (bool throughEnd : {false, true}) {
        Fixture f;
        COssiaChunkData* ossia = f.Ossia(1, 0x2000, 3, 0x5000);
        ASSERT_TRUE(ossia);
        lytest::UndoBytes bytes(f.g.score);
        CLongChunkEnd* marker = throughEnd ? Fixture::End(ossia) : Fixture::Start(ossia);
        f.Step([&](CEditTransaction& t) { EXPECT_TRUE(marker->Delete(t)); });
        EXPECT_TRUE(f.g.Staff(0)->GetLongChunks().empty());
        for (int b = 0; b < 6; ++b) {
            EXPECT_FALSE(f.M(b)->HasChunkOfTag(tags::kOssiaStart)) << b;
            EXPECT_FALSE(f.M(b)->HasChunkOfTag(tags::kOssiaEnd)) << b;
            EXPECT_FALSE(f.M(b)->HasChunkOfTag(tags::kOssiaPiece)) << b;
        }
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(f.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(f.undo.Redo());
        EXPECT_TRUE(bytes.Redone());
    }
}

// The staff lists its symbols in its record: an undone deletion puts the symbol back in its place.
TEST(MarkerEdits, UndoingADeletionPutsTheSymbolBackInItsPlaceInTheStaff) {
    Fixture f;
    COssiaChunkData* first = f.Ossia(0, 0x2000, 1, 0x5000);
    COssiaChunkData* second = f.Ossia(3, 0x2000, 4, 0x5000);
    ASSERT_TRUE(first && second);
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) { EXPECT_TRUE(first->Delete(t)); });
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    ASSERT_EQ(f.g.Staff(0)->GetLongChunks().size(), 2u);
    EXPECT_EQ(f.g.Staff(0)->GetLongChunks()[1], second);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- paste

// Staff 0's bar BAR pasted into staff 1's bar TARGET at OFFSET (below a bar), as a measure copy
// registers it: what lies from the bar's end minus the offset on went into the next bar.
void RegisterPaste(Fixture& f, CPasteAssociationsMap& map, int bar, std::int32_t offset, int target) {
    map.RegisterMeasure(f.M(bar)->GetObjectId(), 0, f.M(target, 1));
    if (offset > 0 && target + 1 < f.g.grid->GetSystemCount())
        map.RegisterMeasure(f.M(bar)->GetObjectId(), 0x8000 - offset, f.M(target + 1, 1));
}

TEST(MarkerEdits, APastedSymbolLandsBesideTheChunksThatStoodBesideIt) {
    const struct {
        const char* what;
        int startBar;
        std::int32_t start;
        int endBar;
        std::int32_t end;
        std::int32_t offset;
        int toBar;  // the bar that took the source's first bar at its offset
        int bar1;
        std::int32_t p1;
        int bar2;
        std::int32_t p2;
    } table[] = {
        {"in place", 1, 0x1000, 2, 0x7000, 0, 1, 1, 0x1000, 2, 0x7000},
        // The end at 0x7000 went with the chunks beside it into the bar after the target.
        {"an offset of a quarter bar", 1, 0x1000, 1, 0x7000, 0x2000, 1, 1, 0x3000, 2, 0x1000},
        {"an end at the bar's end stays at its end", 1, 0x1000, 1, 0x8000, 0, 2, 2, 0x1000, 2, 0x8000},
        {"an end at the bar's end with an offset", 1, 0x1000, 1, 0x8000, 0x2000, 2, 2, 0x3000, 3, 0x2000},
        // A later bar of the fragment pasted at a negative offset went on into the previous
        // bar's copy: its measure copy moved on by the bar's end minus 0x2000.
        {"a negative offset in the second bar", 1, 0x2800, 2, 0x4000, -0x2000, 1, 1, 0x0800, 2, 0x2000},
    };
    for (const auto& r : table) {
        Fixture f(2);
        COssiaChunkData* ossia = f.Ossia(r.startBar, r.start, r.endBar, r.end);
        ASSERT_TRUE(ossia) << r.what;
        CPasteAssociationsMap map;
        // Each source bar k went to target bar toBar + k - startBar at offset + k x 0x8000, as the
        // paste at a position hands them out; the copy moves on by whole bars.
        for (int b = r.startBar; b <= r.endBar; ++b) {
            std::int32_t o = r.offset + (b - r.startBar) * 0x8000;
            int into = r.toBar;
            while (o >= 0x8000) {
                ++into;
                o -= 0x8000;
            }
            RegisterPaste(f, map, b, o, into);
        }
        f.Step([&](CEditTransaction& t) { ossia->PasteInto(*f.g.Staff(1), t, map, r.toBar, r.offset); });
        ASSERT_EQ(f.g.Staff(1)->GetLongChunks().size(), 1u) << r.what;
        auto* copy = dynamic_cast<COssiaChunkData*>(f.g.Staff(1)->GetLongChunks()[0]);
        ASSERT_TRUE(copy) << r.what;
        CLongChunkEnd* start = Fixture::Start(copy);
        CLongChunkEnd* end = Fixture::End(copy);
        ASSERT_TRUE(start && end) << r.what;
        EXPECT_EQ(start->GetMeasure(), f.M(r.bar1, 1)) << r.what;
        EXPECT_EQ(start->GetPosition(), r.p1) << r.what;
        EXPECT_EQ(end->GetMeasure(), f.M(r.bar2, 1)) << r.what;
        EXPECT_EQ(end->GetPosition(), r.p2) << r.what;
        EXPECT_NE(copy->GetObjectId(), start->GetObjectId()) << r.what;
        EXPECT_NE(start->GetObjectId(), end->GetObjectId()) << r.what;
        EXPECT_NE(copy->GetObjectId(), end->GetObjectId()) << r.what;
    }
}

TEST(MarkerEdits, APasteWhoseBarsCannotBeFoundMakesNothing) {
    const struct {
        const char* what;
        bool startBar, endBar;
        int targetBar;
        std::int32_t offset;
    } table[] = {
        {"the start's bar was not pasted", false, true, 1, 0},
        {"the end's bar was not pasted", true, false, 1, 0},
        {"the walk leaves the staff", true, true, 5, 0x6000},
    };
    for (const auto& r : table) {
        Fixture f(2);
        COssiaChunkData* ossia = f.Ossia(1, 0x1000, 2, 0x7000);
        ASSERT_TRUE(ossia) << r.what;
        CPasteAssociationsMap map;
        if (r.startBar) RegisterPaste(f, map, 1, r.offset, r.targetBar);
        if (r.endBar) RegisterPaste(f, map, 2, r.offset, r.targetBar == 5 ? 5 : r.targetBar + 1);
        const lytest::FileBytes before = lytest::SaveScore(f.g.score);
        f.Step([&](CEditTransaction& t) { ossia->PasteInto(*f.g.Staff(1), t, map, r.targetBar, r.offset); });
        EXPECT_TRUE(f.g.Staff(1)->GetLongChunks().empty()) << r.what;
        EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(f.g.score)), "") << r.what;
    }
}

}  // namespace marker_edits_test
