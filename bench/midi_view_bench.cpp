// The overview and the piano roll of the large MIDI file (about 77,000 events on 16 tracks, 275
// bars) in a window of the screen's size: the repaint of the whole window at the view's own zoom
// and with the time axis zoomed out as far as it goes (a third of the piece on the screen), the
// mapping of a mouse point to the note under it (the hover search), on a note near the start
// and on one at the end of the piece, and the piano roll's rebuild of its track's rectangles
// that every edit asks for; the event list of the busiest track opened, paged through every
// track and scrolled a page at a time. Run it on a display (QT_QPA_PLATFORM=xcb under Xvfb) for a window of
// a screen's size; without one the window is as small as the offscreen screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/large_midi.h"
#include "bench/process_memory.h"
#include "bench/window_app.h"
#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/event_list.h"
#include "midi/views/midi_frame.h"
#include "midi/views/midi_overview.h"
#include "midi/views/piano_roll.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "shell/lyrano_doc.h"

namespace {

// The program with its main window, the large file written to disk and opened, and its
// overview filling the main window.
struct OverviewApp : bench::WindowApp {
    OverviewApp() : WindowApp(1920, 1080) {
        path = ly::CreateTempFile("lyrano-bench", ".mid");
        const std::vector<std::uint8_t>& bytes = largemidi::LargeFile();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        doc = dynamic_cast<CLyrano4Doc*>(app.OpenDocumentFile(path.c_str()));
        ly::PumpMessages();
        if (!doc || !doc->GetMidi() || doc->GetMidi()->GetPartCount() == 0) return;
        view = dynamic_cast<CMidiOverView*>(
            doc->OpenMidiView(CLyrano4Doc::kOverviewKind, doc->GetMidi()->GetPart(0), nullptr));
        if (!view) return;
        // The piano roll of the track with the most events.
        CMidiPart* part = doc->GetMidi()->GetPart(0);
        CMidiTrack* busiest = nullptr;
        int most = -1;
        for (int t = 1; t < part->GetTrackCount(); ++t) {
            int events = 0;
            for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                events += m->GetEventCount();
            if (events > most) {
                most = events;
                busiest = part->GetTrack(t);
            }
        }
        roll = dynamic_cast<CMidiPianoRoll*>(doc->OpenMidiView(CLyrano4Doc::kPianoRollKind, part, busiest));
        rollEvents = most;
        busiestTrack = busiest;
        Show(view);
    }
    ~OverviewApp() { std::remove(path.c_str()); }

    // VIEW's window fills the main window, on top.
    static void Show(CView* view) {
        if (!view) return;
        if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) {
            child->MDIActivate();
            child->MDIMaximize();
        }
        ly::PumpMessages();
        view->UpdateWindow();
    }

    CLyrano4Doc* doc = nullptr;
    CMidiOverView* view = nullptr;
    CMidiPianoRoll* roll = nullptr;
    int rollEvents = 0;
    CMidiTrack* busiestTrack = nullptr;
    std::string path;
};

CMidiOverView* View(benchmark::State& state) {
    CMidiOverView* view = bench::SharedWindowApp<OverviewApp>().view;
    if (!view) state.SkipWithError("the large file did not open in an overview");
    OverviewApp::Show(view);
    return view;
}

CMidiPianoRoll* Roll(benchmark::State& state) {
    CMidiPianoRoll* roll = bench::SharedWindowApp<OverviewApp>().roll;
    if (!roll || !roll->GetTrack()) state.SkipWithError("the large file did not open in a piano roll");
    OverviewApp::Show(roll);
    return roll;
}

void Counters(benchmark::State& state, CMidiViewBase* view) {
    CRect client;
    view->GetClientRect(&client);
    state.counters["width"] = client.Width();
    state.counters["height"] = client.Height();
}

// The whole window painted again (off-screen bitmap, ruler, headers, grid, notes).
void BM_OverviewRepaint(benchmark::State& state) {
    CMidiOverView* view = View(state);
    if (!view) return;
    // Arg 0: the overview's own zoom; 1: time zoomed out as far as it goes.
    view->SetScales(state.range(0) == 0 ? 0.25 : 0.0, 0.25);
    view->ScrollToPosition(0, 0);
    view->UpdateWindow();
    for (auto _ : state) {
        view->Invalidate();
        view->UpdateWindow();
    }
    Counters(state, view);
    state.counters["scale_x"] = view->GetScaleX();
}
BENCHMARK(BM_OverviewRepaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

// The hover search that maps a mouse point to the note under it (and sets the cursor).
void BM_OverviewPointToNote(benchmark::State& state) {
    CMidiOverView* view = View(state);
    if (!view) return;
    view->SetScales(0.25, 0.25);
    CMidiPart* part = view->GetPart();
    CMidiTrack* track = part->GetTrack(part->GetTrackCount() - 1);
    // Arg 0: a note of the first bar; 1: a note of the last bar, scrolled to.
    CMidiMeasure* measure = state.range(0) == 0 ? track->GetFirstMeasure() : track->GetLastMeasure();
    while (measure && measure->GetEventCount() < 2) measure = measure->GetPrev();
    CMidiNote* note = nullptr;
    for (CMidiTrackEvent* e : measure ? measure->GetEvents() : MidiEventList())
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && !note) note = n;
    CMidiRect* rect = note ? FindEventRectForView(note, view) : nullptr;
    if (!rect) {
        state.SkipWithError("no note to point at");
        return;
    }
    const CRect bounds = rect->ModelBounds();
    view->ScrollToPosition(static_cast<int>(bounds.left * view->GetScaleX()) - 200,
                           static_cast<int>(bounds.top * view->GetScaleY()) - 200);
    const CPoint point = view->RectToPixels(bounds).CenterPoint();
    for (auto _ : state) {
        view->HoverAt(point);
        benchmark::DoNotOptimize(view->GetHoveredRect());
    }
    if (view->GetHoveredRect() != rect) state.SkipWithError("the point did not map to its note");
    Counters(state, view);
}
BENCHMARK(BM_OverviewPointToNote)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

// The piano roll painted again: the keyboard, the notes of the busiest track, the lane below.
void BM_PianoRollRepaint(benchmark::State& state) {
    CMidiPianoRoll* roll = Roll(state);
    if (!roll) return;
    // Arg 0: the piano roll's own time zoom; 1: time zoomed out as far as it goes.
    roll->SetScales(state.range(0) == 0 ? 0.25 : 0.0, roll->GetScaleY());
    roll->ScrollToPosition(0, roll->GetScrollPosition().y);
    roll->UpdateWindow();
    auto* frame = dynamic_cast<CMidiFrame*>(roll->GetParentFrame());
    CWnd* lane = frame ? frame->GetSplitter().GetPane(1, 0) : nullptr;
    for (auto _ : state) {
        roll->Invalidate();
        roll->UpdateWindow();
        if (lane) {
            lane->Invalidate();
            lane->UpdateWindow();
        }
    }
    Counters(state, roll);
    state.counters["scale_x"] = roll->GetScaleX();
    state.counters["track_events"] = bench::SharedWindowApp<OverviewApp>().rollEvents;
}
BENCHMARK(BM_PianoRollRepaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

// What every edit costs the piano roll: its track's rectangles built again (update code 0).
void BM_PianoRollRebuild(benchmark::State& state) {
    CMidiPianoRoll* roll = Roll(state);
    if (!roll) return;
    for (auto _ : state) roll->Update(nullptr, 0, nullptr);
    Counters(state, roll);
    state.counters["track_events"] = bench::SharedWindowApp<OverviewApp>().rollEvents;
}
BENCHMARK(BM_PianoRollRebuild)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

}  // namespace

// The event list of the busiest track opened (Window > Event List) and closed again: its form, the
// rows of the track's events and the first page drawn; the memory the open list keeps.
void BM_EventListOpen(benchmark::State& state) {
    OverviewApp& app = bench::SharedWindowApp<OverviewApp>();
    if (!app.doc || !app.busiestTrack) {
        state.SkipWithError("the large file did not open");
        return;
    }
    CMidiPart* part = app.busiestTrack->GetPart();
    double growth = 0;
    int rows = 0;
    for (auto _ : state) {
        const double before = bench::StatusKb("VmRSS");
        auto* list = dynamic_cast<CMidiEventList*>(
            app.doc->OpenMidiView(CLyrano4Doc::kEventListKind, part, app.busiestTrack));
        if (!list) {
            state.SkipWithError("no event list");
            return;
        }
        OverviewApp::Show(list);
        rows = list->GetGrid().GetCount();
        growth = std::max(growth, bench::StatusKb("VmRSS") - before);
        state.PauseTiming();
        list->GetParentFrame()->DestroyWindow();
        ly::PumpMessages();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rss_growth_mb"] = growth / 1024.0;
}
BENCHMARK(BM_EventListOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Next Page through every track of the file: the rows of all its events made in turn.
void BM_EventListAllTracks(benchmark::State& state) {
    OverviewApp& app = bench::SharedWindowApp<OverviewApp>();
    CMidiPart* part = app.busiestTrack ? app.busiestTrack->GetPart() : nullptr;
    auto* list = part ? dynamic_cast<CMidiEventList*>(
                            app.doc->OpenMidiView(CLyrano4Doc::kEventListKind, part, part->GetTrack(0)))
                      : nullptr;
    if (!list) {
        state.SkipWithError("no event list");
        return;
    }
    OverviewApp::Show(list);
    long long rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            list->SetTrack(part->GetTrack(t));
            rows += list->GetGrid().GetCount();
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    list->GetParentFrame()->DestroyWindow();
    ly::PumpMessages();
}
BENCHMARK(BM_EventListAllTracks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// A page down in the busiest track's list, drawn (wrapping round at the end).
void BM_EventListScrollPage(benchmark::State& state) {
    OverviewApp& app = bench::SharedWindowApp<OverviewApp>();
    CMidiPart* part = app.busiestTrack ? app.busiestTrack->GetPart() : nullptr;
    auto* list = part ? dynamic_cast<CMidiEventList*>(
                            app.doc->OpenMidiView(CLyrano4Doc::kEventListKind, part, app.busiestTrack))
                      : nullptr;
    if (!list) {
        state.SkipWithError("no event list");
        return;
    }
    OverviewApp::Show(list);
    CMidiEventListBox& grid = list->GetGrid();
    for (auto _ : state) {
        const int next = grid.GetTopIndex() + grid.GetPageRows();
        grid.SetTopIndex(next >= grid.GetCount() ? 0 : next);
        grid.UpdateWindow();
    }
    state.counters["page_rows"] = grid.GetPageRows();
    list->GetParentFrame()->DestroyWindow();
    ly::PumpMessages();
}
BENCHMARK(BM_EventListScrollPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
