// The page view of the 38,400-note score: from the open command to the first page painted, one
// screen scrolled and painted again at 100 %, and a note head added to a chord on the screen through
// the editor, from the edit to the repainted window. The memory counters are the process's resident size
// after the open and its peak. Run it on a display (QT_QPA_PLATFORM=xcb under Xvfb) for a window
// of a screen's size; without one the window is as small as the offscreen screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/big_score.h"
#include "bench/process_memory.h"
#include "bench/window_app.h"
#include "drawing/barline_drawing.h"
#include "editing/score_editor.h"
#include "midi/model/score_link.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "score/layout_changes.h"
#include "score/measure.h"
#include "score/objectfactory.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/shell/score_app_setup.h"

namespace {

// The program with its main window, and the score's file.
struct ViewApp : bench::WindowApp {
    ViewApp() : WindowApp(1600, 1000) {
        path = ly::CreateTempFile("lyrano-bench", ".enf");
        ly::ScopedService<ly::ScoreObjectCreatorService> creator(&ly::CreateSymbolObject);
        bigscore::Grid grid;
        bigscore::WriteScoreFile(grid, path);
    }
    ~ViewApp() { std::remove(path.c_str()); }

    // Opens the score; its view, painted once, or null.
    CLyrano4View* Open() {
        CDocument* doc = app.OpenDocumentFile(path.c_str());
        if (!doc) return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        auto* view = dynamic_cast<CLyrano4View*>(doc->GetNextView(pos));
        if (view) view->UpdateWindow();
        return view;
    }

    std::string path;
};

ViewApp& App() { return bench::SharedWindowApp<ViewApp>(); }

void BM_OpenToFirstPaint(benchmark::State& state) {
    ViewApp& a = App();
    for (auto _ : state) {
        CLyrano4View* view = a.Open();
        if (!view || !view->GetEditor()) state.SkipWithError("the score did not open in a page view");
        state.PauseTiming();
        state.counters["rss_mb"] = bench::StatusKb("VmRSS") / 1024;
        a.app.CloseAllDocuments(TRUE);
        ly::PumpMessages();
        state.ResumeTiming();
    }
    state.counters["peak_mb"] = bench::StatusKb("VmHWM") / 1024;
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page down, or back to the top at the end, then the paint of the whole window.
// The score opened in a maximised window of the main window's size at 100 %, as a musician
// works, and painted; null when it did not open.
CLyrano4View* OpenMaximised(ViewApp& a) {
    CLyrano4View* view = a.Open();
    if (!view) return nullptr;
    if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) child->MDIMaximize();
    ly::PumpMessages();
    view->SendMessage(WM_COMMAND, 40279);
    view->UpdateWindow();
    return view;
}

void BM_ScrollOneScreen(benchmark::State& state) {
    ViewApp& a = App();
    CLyrano4View* view = OpenMaximised(a);
    if (!view) {
        state.SkipWithError("the score did not open in a page view");
        return;
    }
    for (auto _ : state) {
        if (!view->OnScroll(MAKEWORD(0xFF, SB_PAGEDOWN), 0)) view->ScrollToPosition(0, 0);
        view->UpdateWindow();
    }
    CRect client;
    view->GetClientRect(&client);
    state.counters["width"] = client.Width();
    state.counters["height"] = client.Height();
    a.app.CloseAllDocuments(TRUE);
    ly::PumpMessages();
}
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A note head added to a chord of the second bar on the screen, as one step through the
// document's transaction, then the editor's update after the edit, the views' update and the
// window's repaint; the next round takes the step back the same way, so that the score stays
// as it was.
void BM_EditToRepaint(benchmark::State& state) {
    ViewApp& a = App();
    CLyrano4View* view = OpenMaximised(a);
    CScoreEditor* editor = view ? view->GetEditor() : nullptr;
    CLyrano4Doc* doc = view ? view->GetDocument() : nullptr;
    if (!editor || !doc || !doc->GetTransaction()) {
        state.SkipWithError("the score did not open in a page view");
        return;
    }
    CScore& score = *doc->GetScore();
    CMeasure* measure = score.GetPart(0)->GetGrid()->GetSystem(1)->GetMeasure(0);
    CStemChunk* chord = nullptr;
    for (CScoreObject* object : measure->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object); slice && !chord)
            chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0));
    if (!chord) {
        state.SkipWithError("no chord in the second bar");
        return;
    }
    CEditTransaction& transaction = *doc->GetTransaction();
    bool added = false;
    int built = 0;
    int rounds = 0;
    for (auto _ : state) {
        if (!added) {
            transaction.Begin(44007);
            InsertNoteChunk(transaction, chord, 0x8800A);
            transaction.End();
        } else {
            doc->GetUndoList()->Undo();
        }
        added = !added;
        editor->UpdateAfterEdit();
        editor->UpdateAllViews();
        view->UpdateWindow();
        built += score.GetLayoutDamage().linesBuilt;
        ++rounds;
    }
    state.counters["lines_built"] = rounds ? double(built) / rounds : 0;
    doc->SetModifiedFlag(FALSE);
    a.app.CloseAllDocuments(TRUE);
    ly::PumpMessages();
}
BENCHMARK(BM_EditToRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
