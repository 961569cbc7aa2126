// The page view after an edit: the editor lays out the part again and the view repaints only the
// areas that changed, and what it then shows is what a fresh window on the saved score shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/frame.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "score/layout_changes.h"
#include "score/measure.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_view.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/shell/score_app.h"

namespace view_update_test {

// The score document opened from a file in a maximised window of the main window.
struct ViewUpdate : lytest::FramedApp {
    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        frame->MoveWindow(0, 0, 1200, 900);
    }
    CLyrano4View* Open(const std::string& path) {
        CLyrano4View* view = FirstView(OpenScore(path));
        if (!view) return nullptr;
        // Every window of the same size: the drawing clips its lines at the window's edges.
        if (CFrameWnd* child = view->GetParentFrame()) child->MoveWindow(0, 0, 760, 640);
        ly::PumpMessages();
        view->UpdateWindow();
        return view;
    }
    // The chord score written to a file and opened; null when either failed.
    CLyrano4View* OpenChords() {
        const std::string source = (dir / "chords.enf").string();
        {
            lytest::ChordDoc made;
            if (!made.Prepare() || !made.WriteScoreFile(source)) return nullptr;
        }
        return Open(source);
    }
};

CStemChunk* Chord(CScore& score, int bar, int staff, int beat) {
    CMeasure* m = score.GetPart(0)->GetGrid()->GetSystem(bar)->GetMeasure(staff);
    int seen = 0;
    for (CScoreObject* object : m->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object))
            if (seen++ == beat) return dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0));
    return nullptr;
}

struct Edit {
    std::string name;
    std::function<void(CScore&, CEditTransaction&)> apply;
    int undos = 0;  // then undone so often
    int redos = 0;  // and redone so often
};

TEST_F(ViewUpdate, AfterEachEditTheViewShowsWhatAFreshWindowOnTheSavedScoreShows) {
    const std::vector<Edit> edits = {
        {"head added",
         [](CScore& s, CEditTransaction& t) { InsertNoteChunk(t, Chord(s, 1, 0, 1), 0x88007); }},
        {"step changed",
         [](CScore& s, CEditTransaction& t) { Chord(s, 4, 1, 2)->GetNotes()[0]->ChangeStep(t, 0x88006); }},
        {"chord added in a full bar, the lines reflowing",
         [](CScore& s, CEditTransaction& t) {
             CSystem* bar = s.GetPart(0)->GetGrid()->GetSystem(2);
             CVerticalEventChunk* slice = InsertVerticalEventChunk(t, bar->GetMeasure(0), 0x1200);
             ASSERT_NE(slice, nullptr);
             CStemChunk* chord = InsertStemChunk(t, slice, 0, 5);
             ASSERT_NE(chord, nullptr);
             InsertNoteChunk(t, chord, 0x88004);
             bar->Resize(t, bar->GetNominalWidth() * 2);
         }},
        {"head added on the second line",
         [](CScore& s, CEditTransaction& t) { InsertNoteChunk(t, Chord(s, 5, 0, 0), 0x88008); }},
        {"head added, undone",
         [](CScore& s, CEditTransaction& t) { InsertNoteChunk(t, Chord(s, 5, 0, 0), 0x88008); }, 1},
        {"head added, undone and redone",
         [](CScore& s, CEditTransaction& t) { InsertNoteChunk(t, Chord(s, 5, 0, 0), 0x88008); }, 1, 1},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        CLyrano4View* view = OpenChords();
        ASSERT_NE(view, nullptr);
        // Scrolled so that the first two lines show in part.
        view->ScrollToPosition(0, 250);
        view->UpdateWindow();
        CLyrano4Doc* doc = view->GetDocument();
        CScoreEditor* editor = view->GetEditor();
        ASSERT_NE(editor, nullptr);
        CScore& score = *doc->GetScore();
        CEditTransaction& t = *doc->GetTransaction();
        auto update = [&] {
            editor->UpdateAfterEdit();
            editor->UpdateAllViews();
            view->UpdateWindow();
        };
        t.Begin(0);
        edit.apply(score, t);
        t.End();
        update();
        for (int i = 0; i < edit.undos; ++i) {
            ASSERT_TRUE(doc->GetUndoList()->Undo());
            update();
        }
        for (int i = 0; i < edit.redos; ++i) {
            ASSERT_TRUE(doc->GetUndoList()->Redo());
            update();
        }

        const std::string saved = (dir / "saved.enf").string();
        ASSERT_TRUE(doc->WriteScoreFile(saved));
        CLyrano4View* fresh = Open(saved);
        ASSERT_NE(fresh, nullptr);
        fresh->ScrollToPosition(0, 250);
        fresh->UpdateWindow();
        ASSERT_EQ(fresh->GetZoom(), view->GetZoom());
        ASSERT_EQ(fresh->GetScrollPosition(), view->GetScrollPosition());
        CRect a, b;
        view->GetClientRect(&a);
        fresh->GetClientRect(&b);
        ASSERT_EQ(a.Size(), b.Size());
        ASSERT_GT(a.Height(), 400);
        const CSize common = a.Size();
        const std::string edited = (dir / "edited.png").string();
        const std::string reopened = (dir / "reopened.png").string();
        ASSERT_TRUE(lytest::SaveViewPicture(*view, common, edited));
        ASSERT_TRUE(lytest::SaveViewPicture(*fresh, common, reopened));
        EXPECT_TRUE(lytest::ReadFileBytes(edited) == lytest::ReadFileBytes(reopened));
        app.CloseAllDocuments(TRUE);
        ly::PumpMessages();
    }
}

TEST_F(ViewUpdate, AnEditInsideOneBarRepaintsASmallPartOfTheWindow) {
    CLyrano4View* view = OpenChords();
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->MoveWindow(0, 0, 1100, 820);
    ly::PumpMessages();
    view->UpdateWindow();
    CScoreEditor* editor = view->GetEditor();
    ASSERT_NE(editor, nullptr);
    CLyrano4Doc* doc = view->GetDocument();
    CScore& score = *doc->GetScore();
    CEditTransaction& t = *doc->GetTransaction();
    CRect client;
    view->GetClientRect(&client);
    ASSERT_GT(client.Height(), 700);
    CRect pending;
    ASSERT_FALSE(view->GetUpdateRect(&pending));

    // Bar 5 is in the middle of line 1 (bars 4-7).
    t.Begin(0);
    InsertNoteChunk(t, Chord(score, 5, 0, 1), 0x88007);
    t.End();
    editor->UpdateAfterEdit();
    EXPECT_EQ(score.GetLayoutDamage().linesBuilt, 1);
    editor->UpdateAllViews();
    ASSERT_TRUE(view->GetUpdateRect(&pending));
    // From the middle of line 0 to the middle of line 2, across the page, and a few pixels for the
    // rounding: under half the window.
    const auto& lines = score.GetPages()[0]->GetLines();
    ASSERT_GE(lines.size(), 3u);
    const double scale = editor->GetDrawContext()->GetScale() * 0.01;
    const double top = (lines[0]->GetTop() + lines[0]->GetHeight() / 2) * scale;
    const double bottom = (lines[2]->GetTop() + lines[2]->GetHeight() / 2) * scale;
    EXPECT_LE(pending.Height(), int(std::ceil(bottom - top)) + 6);
    EXPECT_GE(pending.Height(), int(std::floor(bottom - top)));
    EXPECT_LE(pending.Width(), editor->GetDrawContext()->GetPageRect(0).Width() + 6);
    EXPECT_LT(pending.Height() * 2, client.Height());
    view->UpdateWindow();

    // After a layout of every part the whole window is repainted.
    score.Paginate(nullptr);
    editor->UpdateAllViews();
    ASSERT_TRUE(view->GetUpdateRect(&pending));
    EXPECT_EQ(pending, client);
}

}  // namespace view_update_test
