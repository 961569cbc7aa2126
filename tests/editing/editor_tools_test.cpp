// The checked tool applied at a click on a laid-out staff, delete by group, and the note and rest
// actions behind them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/gdi.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_tools_test {

using editortest::PaletteScope;

constexpr int kQuarter = 16403, kEighth = 16404, kQuarterRest = 16425, kDot = 16432, kLegato = 16436;
constexpr int kMultiRest = 16431;

// One treble staff of four 4/4 bars, a quarter G4 at the start of the first bar.
struct Staff : editortest::EditedStaff<> {
    Staff() {
        chord = AddChord(0, 0x400);
        Relayout();
    }
    std::vector<CVerticalEventChunk*> Slices(int bar) const {
        std::vector<CVerticalEventChunk*> slices;
        for (CScoreObject* object : Measure(bar)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object)) slices.push_back(slice);
        return slices;
    }
    // The centre of the head's hit rectangle, from the row's left edge.
    std::int32_t HeadX() const {
        for (std::int32_t index : Row()->GetMainHits())
            if (HitRect* r = Row()->GetHitPool()->Get(index); r && r->chunk == chord->GetNotes()[0])
                return (r->left + r->right) / 2;
        return -1;
    }

    CStemChunk* chord = nullptr;
};

CStemChunk* ChordOf(CVerticalEventChunk* slice) { return dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0)); }

TEST(EditorTools, ANoteToolClickInsertsAChordWhoseStemFollowsTheStepAndTheButton) {
    struct Case {
        std::int32_t step;
        bool primary;
        bool inserted;
        bool down;
    };
    const Case cases[] = {
        {0x88002, true, true, false},   // G4 on the second line
        {0x88004, true, true, false},   // the middle line: up
        {0x88005, true, true, true},    // one step higher: down
        {0x88004, false, true, true},   // the right button reverses
        {0x88005, false, true, false},  //
        {0x88013, true, true, true},    // 15 steps above the middle line
        {0x87FF5, true, true, false},   // 15 steps below
        {0x88014, true, false, false},  // 16 steps: nothing
        {0x87FF4, true, false, false},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(kQuarter);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        const std::size_t groups = s.undoable.undo.UndoCount();
        s.Click(s.At(s.BarMiddle(2), c.step), c.primary);
        const std::vector<CVerticalEventChunk*> slices = s.Slices(2);
        if (!c.inserted) {
            EXPECT_TRUE(slices.empty()) << std::hex << c.step;
            EXPECT_EQ(s.undoable.undo.UndoCount(), groups) << std::hex << c.step;
            continue;
        }
        ASSERT_EQ(slices.size(), 1u) << std::hex << c.step;
        CStemChunk* chord = ChordOf(slices[0]);
        ASSERT_NE(chord, nullptr);
        ASSERT_EQ(chord->GetNotes().size(), 1u);
        EXPECT_EQ(chord->GetNotes()[0]->GetStep(), c.step) << std::hex << c.step;
        EXPECT_EQ(chord->GetDurationType(), 4);
        EXPECT_EQ(chord->IsStemDown(), c.down) << std::hex << c.step << " " << c.primary;
        // Voices count from 1: the first slot is voice 1.
        EXPECT_EQ(chord->GetVoiceNumber(), 1);
        EXPECT_EQ(s.LastStepName(), 44009);
        EXPECT_EQ(s.undoable.undo.UndoCount(), groups + 1);
    }
}

TEST(EditorTools, AnInsertedNoteIsUndoneToTheFileBytesAndRedone) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kQuarter);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    s.Click(s.At(s.BarMiddle(1), 0x88006));
    ASSERT_EQ(s.Slices(1).size(), 1u);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_TRUE(s.Slices(1).empty());
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(EditorTools, ANoteToolOnAChordFlipsItAddsAHeadOrRetypesIt) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kQuarter);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    const std::int32_t x = s.HeadX();
    ASSERT_GE(x, 0);

    // The right button on the chord turns its stem over and adds nothing.
    ASSERT_FALSE(s.chord->IsStemDown());
    s.editor.TrackPoint(s.At(x, 0x88002), false, 0);
    ASSERT_NE(s.editor.GetHover(), nullptr);
    ASSERT_EQ(s.editor.GetHover()->chunk, s.chord);
    s.editor.ApplyTool(s.At(x, 0x88002), false);
    EXPECT_TRUE(s.chord->IsStemDown());
    EXPECT_EQ(s.chord->GetNotes().size(), 1u);
    EXPECT_EQ(s.Slices(0).size(), 1u);
    EXPECT_EQ(s.LastStepName(), 44092);

    // The left button with the same value on a free step adds a head to the chord.
    s.Draw();
    s.Click(s.At(x, 0x88003));
    ASSERT_EQ(s.chord->GetNotes().size(), 2u);
    EXPECT_EQ(s.Slices(0).size(), 1u);
    EXPECT_EQ(s.LastStepName(), 44007);

    // Another value re-types the chord in place.
    PaletteScope::Check(kEighth);
    g_paletteSet.SetToolState(kQuarter, 0);
    s.Draw();
    s.Click(s.At(x, 0x88002));
    EXPECT_EQ(s.chord->GetDurationType(), 5);
    EXPECT_EQ(s.chord->GetNotes().size(), 2u);
    EXPECT_EQ(s.LastStepName(), 44158);
}

TEST(EditorTools, ADotCheckedWithANoteToolGoesWithTheNoteOnly) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kQuarter);
    PaletteScope::Check(kDot);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    // On the chord's own head: the chord is re-typed with one dot, and no dot is added on top.
    s.Click(s.At(s.HeadX(), 0x88002));
    EXPECT_EQ(s.chord->GetDots(), 1);
    // In empty space: a dotted quarter.
    s.Click(s.At(s.BarMiddle(2), 0x88002));
    ASSERT_EQ(s.Slices(2).size(), 1u);
    EXPECT_EQ(ChordOf(s.Slices(2)[0])->GetDots(), 1);
}

TEST(EditorTools, ARestGoesToItsClickedStepOnlyBesideAnotherVoice) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kQuarterRest);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    // In empty space: a new slice, the rest at its default place.
    s.Click(s.At(s.BarMiddle(2), 0x88007));
    ASSERT_EQ(s.Slices(2).size(), 1u);
    auto* alone = dynamic_cast<CRestChunk*>(s.Slices(2)[0]->GetVoiceChunk(0));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetDurationType(), 4);
    EXPECT_EQ(alone->GetRestPosition(), CRestChunk::kDefaultPosition);
    EXPECT_EQ(s.LastStepName(), 44013);
    // Into the chord's slice: the second voice, at the clicked step.
    CVerticalEventChunk* slice = s.chord->GetSlice();
    ASSERT_EQ(s.editor.InsertRestInSlice(slice, 4, 0x88007, 0, false), slice);
    CRestChunk* beside = nullptr;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (auto* rest = dynamic_cast<CRestChunk*>(slice->GetVoiceChunk(slot))) beside = rest;
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->GetRestPosition(), 0x88007);
}

TEST(EditorTools, AFullSliceTakesNoFurtherChordAndRecordsNothing) {
    PaletteScope palette(MODE_INSERT);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    CVerticalEventChunk* slice = s.chord->GetSlice();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(s.editor.InsertChordInSlice(slice, 4, 0x88000 + i, 0, false, false), slice);
    const std::size_t groups = s.undoable.undo.UndoCount();
    EXPECT_EQ(s.editor.InsertChordInSlice(slice, 4, 0x88006, 0, false, false), nullptr);
    EXPECT_EQ(s.editor.InsertRestInSlice(slice, 4, 0x88006, 0, false), nullptr);
    EXPECT_EQ(s.undoable.undo.UndoCount(), groups);
}

TEST(EditorTools, ASpanningToolClickStartsABandAndLeavesTheLayoutAlone) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kLegato);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    // The right button starts nothing, and the part is formatted again at once.
    std::int32_t serial = s.score.GetLayoutSerial();
    s.Click(s.At(s.BarMiddle(1), 0x88004), false);
    EXPECT_EQ(s.editor.GetBand(), nullptr);
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragNone);
    EXPECT_NE(s.score.GetLayoutSerial(), serial);
    serial = s.score.GetLayoutSerial();
    s.Click(s.At(s.BarMiddle(1), 0x88004));
    EXPECT_EQ(s.editor.GetDragKind(), CScoreEditor::kDragSpan);
    EXPECT_NE(s.editor.GetBand(), nullptr);
    EXPECT_EQ(s.score.GetLayoutSerial(), serial);
}

TEST(EditorTools, AMultiMeasureRestComesOnlyFromAClickInsideTheStaff) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kMultiRest);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    s.Click(s.At(s.BarMiddle(2), 0x88009));
    s.Click(s.At(s.BarMiddle(2), 0x87FFF));
    EXPECT_EQ(s.Bar(2)->GetMultiRestCount(), 0);
    s.Click(s.At(s.BarMiddle(2), 0x88008));
    EXPECT_EQ(s.Bar(2)->GetMultiRestCount(), CPaletteSet::s_restCount);
}

TEST(EditorTools, DeleteByGroupWithoutAToolTakesTheChordWithItsSliceOrTheSymbolItself) {
    PaletteScope palette(MODE_DELETE_BY_GROUP);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    s.DeleteAt(s.At(s.HeadX(), 0x88002));
    EXPECT_TRUE(s.Slices(0).empty());
    EXPECT_EQ(s.LastStepName(), 44011);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());

    // The clef at the start of the bar goes by its own deletion.
    s.Draw();
    HitRect* clefHit = nullptr;
    for (std::int32_t index : s.Row()->GetMainHits())
        if (HitRect* r = s.Row()->GetHitPool()->Get(index); r && dynamic_cast<CClefChunk*>(r->chunk))
            clefHit = r;
    ASSERT_NE(clefHit, nullptr);
    const auto clefs = [&] {
        int count = 0;
        for (CScoreObject* object : s.Measure(0)->GetChunks())
            count += dynamic_cast<CClefChunk*>(object) != nullptr;
        return count;
    };
    ASSERT_EQ(clefs(), 1);
    s.DeleteAt(s.At((clefHit->left + clefHit->right) / 2, ((clefHit->top + clefHit->bottom) / 2) >> 8));
    EXPECT_EQ(clefs(), 0);
}

}  // namespace editor_tools_test
