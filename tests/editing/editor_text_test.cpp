// Texts and lyrics typed on the page through the score editor: syllable by syllable along the
// notes of a staff, the keys that move between syllables and lyric lines, an edited text object,
// and what stays stored when the layout is synchronised while the editor is open.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "score/objectfactory.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/text_chunk.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace editor_text_test {

// Kinds of the editor: lyric line 0 and lyric line 7.
constexpr int kFirstLine = 3;
constexpr int kLastLine = 10;

// One staff of two bars: four quarter notes, then three; a text over the first bar.
struct Verse : layouttest::LaidOut {
    Verse() : LaidOut(1, 2), undoable(*this) {
        ly::RegisterSymbolClasses();
        AddTrebleClefsAndCommonTime();
        // Each new object takes its id by incrementing the document's counter first, so ids stay
        // unique and the counter stands at the last one used.
        std::uint32_t& id = doc.counter;
        for (int n = 0; n < 7; ++n) {
            auto* slice = new CVerticalEventChunk(++id);
            // Within a bar the slices stand at 0x400, 0x2200, 0x4000 and 0x5E00; n = 4 starts
            // again at 0x400, as n / 4 then selects the second bar.
            slice->SetPosition(0x400 + (n % 4) * 0x1E00);
            slice->AttachToMeasure(Bar(n / 4)->GetMeasure(0));
            auto* chord = new CStemChunk(++id, 4, 0);
            chord->AttachToSlice(slice);
            // The heads rise one step per note, from 0x88002 on the second line to 0x88008 on the
            // top line.
            chord->CreateNote(++id, 0x88002 + n);
            slices.push_back(slice);
        }
        text = new CTextChunk(++id);
        text->SetPosition(0x400);
        // A placement is a step code with eight more bits below it: 0x8800C00 >> 8 is 0x8800C,
        // four steps above the top line.
        text->SetPlacement(0x8800C00);
        TextBlock block;
        block.Init("Gloria", 0);
        text->StoreTextBlock(block);
        text->SetMeasuredSize(2000, 300);
        text->AttachToMeasure(Bar(0)->GetMeasure(0));
        score.Paginate(nullptr);
        editor.SetScale(1.0);
        // EXPECT and not ASSERT, because the fatal macros return from the enclosing function and
        // cannot be used in a constructor.
        EXPECT_TRUE(editor.CheckLayoutStamp());
        Row()->GetLine()->UpdateStaves(false);
    }
    LineStaff* Row() const { return Page(0)->GetLines()[0]->GetRows()[0].get(); }
    // The rectangle of CHUNK (its lyric one for a slice).
    static HitRect* HitOf(const CChunk* chunk, bool lyric) {
        // The cast gives null when the chunk has no pool or one of another type, and callers have
        // to check for that result.
        auto* pool = dynamic_cast<HitRectPool*>(chunk->GetHitPool());
        if (!pool) return nullptr;
        // The chunk holds only indexes into the pool, so each entry is checked to be in use and to
        // belong to this chunk still. The flag then separates a slice's lyric rectangle from its
        // other ones; the first match wins.
        for (std::int32_t i : chunk->GetHitRects())
            if (HitRect* hit = pool->Get(i);
                hit && hit->pool && hit->chunk == chunk && ((hit->flags & ly::kHitLyric) != 0) == lyric)
                return hit;
        return nullptr;
    }
    // The rectangle is looked up anew at each call, so no pointer is kept across a layout. A
    // failed ASSERT leaves only this helper and the calling test runs on.
    void OpenLyric(int slice, int kind) {
        HitRect* hit = HitOf(slices[std::size_t(slice)], true);
        ASSERT_NE(hit, nullptr);
        editor.BeginLyricEdit(hit, kind);
        ASSERT_TRUE(editor.HasTextEditor());
    }
    // Separators go through OnChar like letters, so one string can run over several notes: "Ky-ri"
    // ends the first syllable at the hyphen and types "ri" on the next slice. The cast keeps bytes
    // above 0x7F from turning negative.
    void Type(const std::string& characters) {
        for (char c : characters) editor.OnChar(static_cast<unsigned char>(c));
    }
    LyricSyllable Lyric(int slice, int line = 0) const { return slices[std::size_t(slice)]->GetLyric(line); }
    // The slice under the open editor.
    const CChunk* EditedSlice() const {
        // Null means either that no editor is open or that an open one has lost its hover, as
        // happens after a synchronisation; use HasTextEditor() to tell the two apart.
        return editor.HasTextEditor() && editor.GetHover() ? editor.GetHover()->chunk : nullptr;
    }

    // Members are destroyed in reverse order, so the creator service outlives the undo objects and
    // the editor declared below it.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    layouttest::Undoable undoable;
    editortest::RecordingHost host;
    // The editor is given the addresses of the transaction and the host, so both must be declared
    // before it.
    CScoreEditor editor{&score, &undoable.transaction, &host};
    // In note order: 0 to 3 are in the first bar, 4 to 6 in the second.
    std::vector<CVerticalEventChunk*> slices;
    CTextChunk* text = nullptr;
};

TEST(EditorText, SyllablesTypedAlongTheNotesAreStoredOneUndoStepEach) {
    Verse piece;
    piece.OpenLyric(0, kFirstLine);
    EXPECT_EQ(piece.slices[0]->GetEditedVerse(), 0);
    // Four hyphens and one space inside the words, plus the hyphen before "son", make six
    // separators for seven notes. The fourth of them carries the editor over the bar line, from
    // slice 3 to slice 4.
    piece.Type("Ky-ri-e e-le-i-son");
    // The last syllable is still in the editor, on the last note.
    ASSERT_TRUE(piece.editor.HasTextEditor());
    EXPECT_EQ(piece.EditedSlice(), piece.slices[6]);
    // Typed letters live in the editor alone until the syllable is ended, so the slice has nothing
    // stored yet.
    EXPECT_TRUE(piece.Lyric(6).empty);
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_ESCAPE));
    EXPECT_FALSE(piece.editor.HasTextEditor());
    EXPECT_EQ(piece.editor.GetTextEditKind(), 0);

    const std::vector<std::string> texts = {"Ky", "ri", "e", "e", "le", "i", "son"};
    // One character per note: the space at index 2 ends "Kyrie", and the one at index 6 is what
    // Esc stores after "son".
    const std::string separators = "-- --- ";
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(piece.Lyric(n).text, texts[std::size_t(n)]);
        EXPECT_EQ(piece.Lyric(n).separator, separators[std::size_t(n)]);
        EXPECT_EQ(piece.slices[std::size_t(n)]->GetEditedVerse(), -1);
    }
    // Six syllables ended by their separators, the seventh by Esc.
    ASSERT_EQ(piece.undoable.undo.UndoCount(), 7u);
    // The steps come back in reverse order: the first Undo takes "son" away, the second "i", and
    // the neighbour before each must stay as it was.
    ASSERT_TRUE(piece.undoable.undo.Undo());
    EXPECT_TRUE(piece.Lyric(6).empty);
    EXPECT_EQ(piece.Lyric(5).text, "i");
    ASSERT_TRUE(piece.undoable.undo.Undo());
    EXPECT_TRUE(piece.Lyric(5).empty);
    EXPECT_EQ(piece.Lyric(4).text, "le");
}

TEST(EditorText, AHyphenInAnEmptySyllableIsTheSyllable) {
    Verse piece;
    piece.OpenLyric(0, kFirstLine);
    piece.Type("-");
    // With no letters before it the hyphen cannot act as a separator, so it becomes the text and
    // the syllable ends as a word, with a space. The editor still moves on one note.
    EXPECT_EQ(piece.Lyric(0).text, "-");
    EXPECT_EQ(piece.Lyric(0).separator, ' ');
    EXPECT_EQ(piece.EditedSlice(), piece.slices[1]);
    EXPECT_EQ(piece.editor.GetTextEditKind(), kFirstLine);
}

TEST(EditorText, AnExtenderFillsTheNextNoteAndTheEditorSkipsIt) {
    Verse piece;
    piece.OpenLyric(0, kFirstLine);
    piece.Type("Ah_");
    EXPECT_EQ(piece.Lyric(0).text, "Ah");
    EXPECT_EQ(piece.Lyric(0).separator, '_');
    EXPECT_EQ(piece.Lyric(1).text, "_");
    // Slice 1 was given the "_" as its own text, so the editor goes from slice 0 straight to slice
    // 2.
    EXPECT_EQ(piece.EditedSlice(), piece.slices[2]);
    // One step for the syllable and its extender.
    EXPECT_EQ(piece.undoable.undo.UndoCount(), 1u);

    // On the last note there is no next one to fill.
    piece.OpenLyric(6, kFirstLine);
    piece.Type("men_");
    // With no note to go to, the editor closes, but the syllable and its separator must be stored
    // all the same.
    EXPECT_FALSE(piece.editor.HasTextEditor());
    EXPECT_EQ(piece.Lyric(6).text, "men");
    EXPECT_EQ(piece.Lyric(6).separator, '_');
}

TEST(EditorText, UpOnTheFirstLineAndDownOnTheLastAreTakenWithoutMoving) {
    Verse piece;
    piece.OpenLyric(2, kFirstLine);
    // The true result says the key was consumed, even though neither the line nor the slice
    // changes.
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_UP));
    EXPECT_EQ(piece.editor.GetTextEditKind(), kFirstLine);
    EXPECT_EQ(piece.EditedSlice(), piece.slices[2]);
    piece.editor.EndTextEdit(false);

    piece.OpenLyric(2, kLastLine);
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_DOWN));
    EXPECT_EQ(piece.editor.GetTextEditKind(), kLastLine);
    EXPECT_EQ(piece.EditedSlice(), piece.slices[2]);
    // Kind 10 less 3 is verse 7: the slice is told the line's index, not the editor's kind.
    EXPECT_EQ(piece.slices[2]->GetEditedVerse(), 7);
}

TEST(EditorText, DownStoresTheSyllableBeforeOpeningTheLineBelow) {
    Verse piece;
    piece.OpenLyric(1, kFirstLine);
    piece.Type("ri");
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_DOWN));
    // Checked while the editor is already open on the second line, so the store must have happened
    // as part of the move.
    EXPECT_EQ(piece.Lyric(1, 0).text, "ri");
    EXPECT_EQ(piece.editor.GetTextEditKind(), kFirstLine + 1);
    EXPECT_EQ(piece.EditedSlice(), piece.slices[1]);
    EXPECT_EQ(piece.slices[1]->GetEditedVerse(), 1);
    // Up goes back to the first line with its syllable.
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_UP));
    EXPECT_EQ(piece.editor.GetTextEditKind(), kFirstLine);
    // The editor that opens is a new one, and its text has to be read back from the stored
    // syllable.
    EXPECT_EQ(piece.editor.GetTextEditor()->GetText().lines, std::vector<std::string>{"ri"});
}

TEST(EditorText, EnterStartsTheNextLyricLineAtTheFirstNoteButNotBelowTheLast) {
    Verse piece;
    piece.OpenLyric(2, kFirstLine);
    piece.Type("x");
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_RETURN));
    EXPECT_EQ(piece.Lyric(2, 0).text, "x");
    EXPECT_EQ(piece.editor.GetTextEditKind(), kFirstLine + 1);
    // Typing began on slice 2, yet the new line starts at slice 0: Enter goes to the first note,
    // where Down keeps the slice.
    EXPECT_EQ(piece.EditedSlice(), piece.slices[0]);
    piece.editor.EndTextEdit(false);

    piece.OpenLyric(2, kLastLine);
    piece.Type("y");
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_RETURN));
    // There is no kind after 10, so Enter here stores the "y" and closes the editor.
    EXPECT_FALSE(piece.editor.HasTextEditor());
    EXPECT_EQ(piece.Lyric(2, 7).text, "y");
    EXPECT_EQ(piece.slices[2]->GetEditedVerse(), -1);
}

TEST(EditorText, ArrowsAndBackspaceAtTheSyllablesEndsMoveToTheNeighbours) {
    Verse piece;
    piece.OpenLyric(0, kFirstLine);
    piece.Type("Ky-");
    ASSERT_EQ(piece.EditedSlice(), piece.slices[1]);
    // Backspace at the start goes back, the previous syllable ending a word now.
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_BACK));
    ASSERT_EQ(piece.EditedSlice(), piece.slices[0]);
    EXPECT_EQ(piece.Lyric(0).separator, ' ');
    EXPECT_EQ(piece.editor.GetTextEditor()->GetCaretColumn(), 2);
    // Right at the end goes on; Left at the start comes back with the caret at the end.
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_RIGHT));
    ASSERT_EQ(piece.EditedSlice(), piece.slices[1]);
    piece.Type("ri");
    // Home is needed first: from behind "ri", Left would only move the caret within the syllable.
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_HOME));
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_LEFT));
    ASSERT_EQ(piece.EditedSlice(), piece.slices[0]);
    EXPECT_EQ(piece.Lyric(1).text, "ri");
    EXPECT_EQ(piece.editor.GetTextEditor()->GetCaretColumn(), 2);
}

TEST(EditorText, ASynchronisationWhileTypingLosesNothing) {
    Verse piece;
    piece.OpenLyric(0, kFirstLine);
    piece.Type("Ky");
    // The new scale is what makes the next CheckLayoutStamp() report a change and lay out again.
    piece.editor.SetScale(2.0);
    ASSERT_TRUE(piece.editor.CheckLayoutStamp());
    // The hover is gone while the editor stays open, so Esc has to find the slice to store into
    // without it.
    ASSERT_EQ(piece.editor.GetHover(), nullptr);
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_ESCAPE));
    EXPECT_EQ(piece.Lyric(0).text, "Ky");
    EXPECT_EQ(piece.slices[0]->GetEditedVerse(), -1);
}

TEST(EditorText, AnEditedTextIsStoredAndShownAgainAfterASynchronisation) {
    Verse piece;
    HitRect* hit = Verse::HitOf(piece.text, false);
    ASSERT_NE(hit, nullptr);
    // Kind 2 edits a text that exists already; the rectangle must be the text's own, not a lyric
    // one.
    piece.editor.BeginTextEdit(ScaledSize{}, hit, 2);
    ASSERT_TRUE(piece.editor.HasTextEditor());
    EXPECT_TRUE(piece.text->IsEditing());
    EXPECT_EQ(piece.editor.GetTextEditor()->GetText().lines, std::vector<std::string>{"Gloria"});
    // End puts the caret behind "Gloria" so that the result does not depend on where the editor
    // first places it.
    piece.editor.OnKeyDown(VK_END);
    piece.Type("!");
    piece.editor.SetScale(2.0);
    ASSERT_TRUE(piece.editor.CheckLayoutStamp());
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_ESCAPE));
    EXPECT_FALSE(piece.text->IsEditing());
    EXPECT_EQ(piece.text->GetTextBlock().lines, std::vector<std::string>{"Gloria!"});
    // The whole edit is a single step, although a synchronisation came in the middle of it.
    ASSERT_TRUE(piece.undoable.undo.Undo());
    EXPECT_EQ(piece.text->GetTextBlock().lines, std::vector<std::string>{"Gloria"});
}

TEST(EditorText, ATextEmptiedInTheEditorIsDeleted) {
    Verse piece;
    // The id is taken beforehand because the chunk's pointer must not be used once the text is
    // deleted.
    const std::uint32_t id = piece.text->GetObjectId();
    piece.editor.BeginTextEdit(ScaledSize{}, Verse::HitOf(piece.text, false), 2);
    ASSERT_TRUE(piece.editor.HasTextEditor());
    piece.editor.OnKeyDown(VK_END);
    // One Backspace for each of the six letters of "Gloria".
    for (int i = 0; i < 6; ++i) piece.editor.OnKeyDown(VK_BACK);
    EXPECT_TRUE(piece.editor.OnKeyDown(VK_ESCAPE));
    EXPECT_EQ(piece.Bar(0)->GetMeasure(0)->FindChunkById(id), nullptr);
    ASSERT_TRUE(piece.undoable.undo.Undo());
    EXPECT_NE(piece.Bar(0)->GetMeasure(0)->FindChunkById(id), nullptr);
}

TEST(EditorText, TheCaretBlinksWithTheViewRepainted) {
    Verse piece;
    piece.OpenLyric(0, kFirstLine);
    // Opening the editor may already have asked for redraws, so the ticks are counted from here.
    const int before = piece.host.redraws;
    piece.editor.OnTimer(InPlaceTextEditor::kCaretTimer);
    EXPECT_TRUE(piece.editor.GetTextEditor()->IsCaretHidden());
    EXPECT_EQ(piece.host.redraws, before + 1);
    piece.editor.OnTimer(InPlaceTextEditor::kCaretTimer);
    EXPECT_FALSE(piece.editor.GetTextEditor()->IsCaretHidden());
    EXPECT_EQ(piece.host.redraws, before + 2);
}

TEST(EditorText, ThePageIsPaintedWithTheOpenEditorOverIt) {
    Verse piece;
    piece.OpenLyric(0, kFirstLine);
    piece.Type("Kyrie");
    // Shift with Home selects from the caret back to the start. The key state lies outside the
    // fixture, so it is released again right after the key.
    ly::SetKeyStateForTest(VK_SHIFT, true);
    piece.editor.OnKeyDown(VK_HOME);
    ly::SetKeyStateForTest(VK_SHIFT, false);
    ASSERT_EQ(piece.editor.GetTextEditor()->GetSelectedText(), "Kyrie");
    const CRect area(0, 0, 800, 400);
    // Paints into a fresh bitmap at each call and counts the pixels of exactly this grey; a null
    // name saves no picture.
    auto greys = [&](const char* file) {
        CDC dc;
        EXPECT_TRUE(ly::CreateMemoryDC(dc, area.Width(), area.Height()));
        piece.editor.Draw(&dc, area);
        if (file) ly::SaveDCAsPng(dc, (lytest::OutputDir() / file).string());
        int count = 0;
        for (int y = 0; y < area.Height(); ++y)
            for (int x = 0; x < area.Width(); ++x) count += dc.GetPixel(x, y) == RGB(170, 170, 170);
        return count;
    };
    const int open = greys("editor_text_lyric.png");
    piece.editor.EndTextEdit(false);
    // The page may contain some of this grey by itself, so the two counts are compared, and the
    // open editor must add more than 50 pixels.
    EXPECT_GT(open, greys(nullptr) + 50);
}

}  // namespace editor_text_test
