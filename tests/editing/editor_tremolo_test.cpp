// Measured tremolos set, changed and deleted by the editor, and the glissando toggled on a head.
#include <gtest/gtest.h>

#include <cstdint>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "symbols/glissando.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tremolo.h"
#include "tests/editing/editor_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_tremolo_test {

// One treble staff of four 4/4 bars with quarter G4s at the start and the middle of bar 0.
struct Staff : editortest::EditedStaff<> {
    Staff() {
        // In a bar of 0x8000 the second chord at 0x4000 stands in the middle, leaving the first
        // one a later chord to join.
        first = AddChord(0, 0x400);
        second = AddChord(0, 0x4000);
        Relayout();
    }
    static CLongTremoloChunkData* TremoloOf(const CStemChunk* chord) {
        // Null when the chord has no tremolo or the data is of another type. The const_cast is
        // needed because the chord hands out its data as const. Both chords of a tremolo lead to
        // the same object.
        return dynamic_cast<CLongTremoloChunkData*>(const_cast<ly::ILongChunkData*>(chord->GetTremoloData()));
    }
    // An eighth G4 at POSITION of bar 0.
    CStemChunk* AddEighth(std::int32_t position) {
        // The slice and chord are only attached here; the caller has to call Relayout() once all
        // its chords are in.
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(position);
        slice->AttachToMeasure(Measure(0));
        auto* chord = new CStemChunk(++doc.counter, CDurationChunk::kEighth, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++doc.counter, kSecondLine);
        return chord;
    }

    CStemChunk* first = nullptr;
    CStemChunk* second = nullptr;
};

TEST(EditorTremolo, ATremoloJoinsTheChordAndTheNextOfItsVoiceAndUndoesToTheBytes) {
    Staff s;
    lytest::UndoBytes bytes(s.score);
    s.editor.SetTremolo(s.first, 3);
    CLongTremoloChunkData* tremolo = Staff::TremoloOf(s.first);
    ASSERT_NE(tremolo, nullptr);
    EXPECT_EQ(tremolo->GetFirstChord(), s.first);
    EXPECT_EQ(tremolo->GetSecondChord(), s.second);
    EXPECT_EQ(tremolo->GetStrokes(), 3);
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44192);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_FALSE(s.first->IsInTremolo());
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
    // Looked up again through the second chord: the pointer taken before Undo may no longer be
    // valid after Redo.
    EXPECT_EQ(Staff::TremoloOf(s.second)->GetStrokes(), 3);
}

TEST(EditorTremolo, ATremoloToolOnAChordInATremoloChangesItsStrokes) {
    Staff s;
    s.editor.SetTremolo(s.first, 1);
    ASSERT_NE(Staff::TremoloOf(s.first), nullptr);
    // Taken with the one-stroke tremolo in place, so undoing must come back to that state and not
    // to the plain chords.
    lytest::UndoBytes bytes(s.score);
    // The second chord has no later one to join, so this call can only work by changing the
    // tremolo it already belongs to.
    s.editor.SetTremolo(s.second, 4);
    EXPECT_EQ(Staff::TremoloOf(s.first)->GetStrokes(), 4);
    EXPECT_EQ(s.Steps(), 2u);
    EXPECT_EQ(s.LastStepName(), 44192);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_EQ(Staff::TremoloOf(s.first)->GetStrokes(), 1);
}

TEST(EditorTremolo, DeletingATremoloUndoesToTheBytesAndTheLastChordGetsNone) {
    Staff s;
    // The last chord of its voice has nothing to join.
    s.editor.SetTremolo(s.second, 2);
    EXPECT_FALSE(s.second->IsInTremolo());
    EXPECT_EQ(s.Steps(), 0u);
    // Without a tremolo there is nothing to delete, and no empty step may be recorded.
    s.editor.DeleteTremolo(s.first);
    EXPECT_EQ(s.Steps(), 0u);

    s.editor.SetTremolo(s.first, 2);
    ASSERT_TRUE(s.first->IsInTremolo());
    lytest::UndoBytes bytes(s.score);
    // Deleting through the second chord must free the first as well, since they share one object.
    s.editor.DeleteTremolo(s.second);
    EXPECT_FALSE(s.first->IsInTremolo());
    EXPECT_FALSE(s.second->IsInTremolo());
    EXPECT_EQ(s.LastStepName(), 44193);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_NE(Staff::TremoloOf(s.first), nullptr);
    EXPECT_EQ(Staff::TremoloOf(s.first)->GetStrokes(), 2);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(EditorTremolo, ATremoloBetweenBeamedChordsRemovesTheirBeams) {
    Staff s;
    // A quarter takes 0x2000 of the bar, so the one at 0x4000 ends at 0x6000 and the two eighths
    // fill the rest.
    CStemChunk* a = s.AddEighth(0x6000);
    CStemChunk* b = s.AddEighth(0x7000);
    s.Relayout();
    // The beams are made directly on the chords, so the test opens and closes the transaction
    // itself. Each chord is told about its own side of the beam.
    s.undoable.transaction.Begin(0);
    a->BeamWithNext(s.undoable.transaction);
    b->BeamWithPrevious(s.undoable.transaction);
    s.undoable.transaction.End();
    // Without this check the test would pass on chords that never had a beam.
    ASSERT_TRUE(a->IsBeamed() && b->IsBeamed());
    s.editor.SetTremolo(a, 2);
    EXPECT_FALSE(a->IsBeamed());
    EXPECT_FALSE(b->IsBeamed());
    ASSERT_NE(Staff::TremoloOf(a), nullptr);
    EXPECT_EQ(Staff::TremoloOf(a)->GetSecondChord(), b);
}

TEST(EditorTremolo, TheGlissandoToolMakesAGlissandoAndDeleteByGroupTakesItAway) {
    editortest::PaletteScope palette(MODE_INSERT);
    editortest::PaletteScope::Check(CNoteChunk::kGlissandoTool);
    Staff s;
    CNoteChunk* head = s.first->GetNotes().front();
    HitRect* hit = s.HitOf(head);
    ASSERT_NE(hit, nullptr);
    // The centre of the head is kept for both clicks, the one that inserts and the one that
    // deletes.
    const std::int32_t x = (hit->left + hit->right) / 2;
    lytest::UndoBytes bytes(s.score);
    s.Click(s.At(x, Staff::kSecondLine));
    ASSERT_NE(head->GetGlissandoOut(), nullptr);
    // The click names only the starting head; the end is found as the head of the next chord.
    EXPECT_EQ(head->GetGlissandoOut()->GetEndNote(), s.second->GetNotes().front());
    EXPECT_EQ(s.LastStepName(), 44079);
    ASSERT_TRUE(bytes.Edited());

    // Only the mode changes here; the glissando tool was checked at the start of the test.
    editortest::PaletteScope::Mode(MODE_DELETE_BY_GROUP);
    s.DeleteAt(s.At(x, Staff::kSecondLine));
    EXPECT_EQ(head->GetGlissandoOut(), nullptr);
    EXPECT_EQ(s.LastStepName(), 44080);
    // No Undo was called: deleting the glissando must by itself bring back the bytes from before
    // it was inserted.
    EXPECT_TRUE(bytes.Undone());
}

}  // namespace editor_tremolo_test
