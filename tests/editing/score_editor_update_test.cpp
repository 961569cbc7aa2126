// The editor's update after an edit: the current part laid out again with the cursor kept in step,
// and the views told what changed on the pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "editing/score_editor.h"
#include "editing/scroll_views.h"
#include "score/layout_changes.h"
#include "score/objectfactory.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"

namespace score_editor_update_test {

using editortest::RecordingHost;

// One staff of twelve default-width bars (three to a line), a quarter chord on every beat.
struct Chords : layouttest::LaidOut {
    Chords() : LaidOut(1, 12), undoable(*this) {
        ly::RegisterSymbolClasses();
        std::uint32_t& id = doc.counter;
        for (int b = 0; b < 12; ++b)
            for (int beat = 0; beat < 4; ++beat) {
                auto* slice = new CVerticalEventChunk(++id);
                slice->SetPosition(0x400 + beat * 0x1E00);
                slice->AttachToMeasure(Bar(b)->GetMeasure(0));
                auto* chord = new CStemChunk(++id, 4, 0);
                chord->AttachToSlice(slice);
                chord->CreateNote(++id, 0x88002 + beat);
            }
        score.Paginate(nullptr);
    }
    CStemChunk* FirstChord(int bar) const {
        for (CScoreObject* object : Bar(bar)->GetMeasure(0)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object))
                return dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0));
        return nullptr;
    }
    // A head added to the first chord of BAR, as one step.
    void AddHead(int bar) {
        undoable.transaction.Begin(0);
        InsertNoteChunk(undoable.transaction, FirstChord(bar), 0x88008);
        undoable.transaction.End();
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    layouttest::Undoable undoable;
    RecordingHost host;
    CScoreEditor editor{&score, &undoable.transaction, &host};
};

TEST(ScoreEditorUpdate, TheUpdateLaysOutTheCursorsPartAgainEvenBeforeTheFirstSynchronisation) {
    Chords piece;
    // The editor has not synchronised yet: it has no current part.
    ASSERT_EQ(piece.editor.GetCurrentPart(), nullptr);
    const std::int32_t before = piece.score.GetLayoutSerial();
    piece.AddHead(4);
    piece.editor.UpdateAfterEdit();
    EXPECT_NE(piece.score.GetLayoutSerial(), before);
    EXPECT_EQ(piece.editor.GetCurrentPart(), piece.part);
    EXPECT_EQ(piece.editor.GetLayoutStamp(), std::uint32_t(piece.score.GetLayoutSerial()));
    // Bar 4 is in the middle of the second line: that line alone was built again.
    EXPECT_EQ(piece.score.GetLayoutDamage().linesBuilt, 1);
    EXPECT_EQ(piece.score.GetLayoutDamage().linesKept, 3);
}

TEST(ScoreEditorUpdate, TheViewsGetTheChangedAreasOfTheLastLayoutOrAWholeUpdate) {
    Chords piece;
    ASSERT_TRUE(piece.editor.CheckLayoutStamp());
    piece.AddHead(4);
    piece.editor.UpdateAfterEdit();
    piece.editor.UpdateAllViews();
    ASSERT_EQ(piece.host.damaged.size(), 1u);
    EXPECT_TRUE(piece.host.hints.empty());
    EXPECT_FALSE(piece.host.damaged[0].everything);
    EXPECT_EQ(piece.host.damaged[0].toSerial, piece.score.GetLayoutSerial());
    // The line's old and new place.
    EXPECT_EQ(piece.host.damaged[0].areas.size(), 2u);

    // A layout of every part, and a layout that is not the score's last one, update everything.
    piece.score.Paginate(nullptr);
    piece.editor.UpdateAllViews();
    EXPECT_EQ(piece.host.hints, (std::vector<std::intptr_t>{0}));
    piece.AddHead(7);
    piece.editor.UpdateAfterEdit();
    piece.score.AdvanceLayoutSerial();
    piece.editor.UpdateAllViews();
    EXPECT_EQ(piece.host.hints, (std::vector<std::intptr_t>{0, 0}));
    EXPECT_EQ(piece.host.damaged.size(), 1u);
}

TEST(ScoreEditorUpdate, RedrawViewAsksTheView) {
    Chords piece;
    piece.editor.RedrawView();
    EXPECT_EQ(piece.host.redraws, 1);
}

}  // namespace score_editor_update_test
