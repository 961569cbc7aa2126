// A musician's session with a MIDI file in the piano roll, from the menus: File > Open a file of
// two tracks of scales, Window > Piano Roll, a note drawn with the right button, another dragged
// to a later beat, Edit > Undo of the drag, File > Save As MIDI; python3-mido finds the drawn
// note and the dragged one back in its place. A picture of the program at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/controllers_view.h"
#include "midi/views/piano_roll.h"
#include "platform/desktop.h"
#include "platform/messages.h"
#include "tests/shell/score_app.h"
#include "tests/support/outside_readers.h"

namespace piano_roll_session_test {

constexpr UINT kFileOpen = 57601;
constexpr UINT kFileSaveAs = 57604;
constexpr UINT kEditUndo = 57643;
constexpr int kFileName = 1152;
constexpr int kFileTypes = 1136;
// The Save As types of a MIDI document, from 0: format 0, format 1.
constexpr int kMidi1Type = 1;

struct PianoRollSession : lytest::FramedApp {
    int shots = 0;

    void Shot(const std::string& step) {
        ly::PumpMessages();
        frame->UpdateWindow();
        app.OnIdle(0);
        char name[64];
        std::snprintf(name, sizeof name, "piano-roll-session-%02d-%s.png", ++shots, step.c_str());
        EXPECT_TRUE(ly::SaveWindowPicture(frame->m_hWnd, (lytest::OutputDir() / name).string()));
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    static void Mouse(CWnd* view, UINT message, CPoint p, UINT keys) {
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
            dynamic_cast<CMidiPianoRoll*>(view)->HoverAt(p);
        view->SendMessage(message, keys, MAKELPARAM(p.x, p.y));
        ly::PumpMessages();
    }
    // The notes of TRACK as (key, written tick).
    static std::vector<std::pair<int, int>> Notes(CMidiTrack* track) {
        std::vector<std::pair<int, int>> notes;
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (CMidiNote* n = NoteCast(e);
                    n && n->GetStatusField() == kStatusNoteOn && !n->GetTiedPrev())
                    notes.emplace_back(n->GetKey(), n->GetWrittenTick());
        return notes;
    }
};

TEST_F(PianoRollSession, DrawDragUndoAndSave) {
    app.InstallMidiViewHooks();
    frame->MoveWindow(0, 0, 1100, 760);
    const std::filesystem::path source = std::filesystem::path(LYRANO_SOURCE_DIR) / "tests" / "midi" /
                                         "data" / "edge-cases" / "test-2-tracks-type-1.mid";
    const std::string path = (dir / "two scales.mid").string();
    std::filesystem::copy_file(source, path);

    // File > Open.
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(kFileName, path).Press(IDOK));
    Command(kFileOpen);
    CLyrano4Doc* doc = nullptr;
    for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* kind = app.GetNextDocTemplate(t);
        for (POSITION d = kind->GetFirstDocPosition(); d;)
            if (auto* open = dynamic_cast<CLyrano4Doc*>(kind->GetNextDoc(d));
                open && open->GetPathName() == path)
                doc = open;
    }
    ASSERT_NE(doc, nullptr);
    Shot("opened");

    // Window > Piano Roll: the second track, its keys in sight, the velocity lane below.
    Command(CLyrano4Doc::kPianoRoll);
    auto* roll = dynamic_cast<CMidiPianoRoll*>(app.GetActiveView());
    ASSERT_NE(roll, nullptr);
    roll->GetParentFrame()->MoveWindow(0, 0, 690, 600);
    ly::PumpMessages();
    CMidiTrack* track = roll->GetTrack();
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track, doc->GetMidi()->GetPart(0)->GetTrack(1));
    const std::vector<std::pair<int, int>> before = Notes(track);
    ASSERT_GE(before.size(), 3u);
    roll->SetScales(0.8, roll->GetScaleY());
    Shot("piano-roll");

    // A note drawn with the right button: the first note's key (a scale: no other note there),
    // four quarters after it.
    const int tpq = doc->GetMidi()->GetTicksPerQuarter();
    const int key = before.front().first;
    const int at = before.front().second + 4 * tpq;
    const int y = roll->PointToPixel(0, (127 - key) * 256 + 128).y;
    const CPoint from(roll->PointToPixel(at + 2, 0).x, y);
    const CPoint to(roll->PointToPixel(at + tpq - 2, 0).x, y);
    Mouse(roll, WM_RBUTTONDOWN, from, MK_RBUTTON);
    Mouse(roll, WM_MOUSEMOVE, to, MK_RBUTTON);
    Mouse(roll, WM_RBUTTONUP, to, 0);
    std::vector<std::pair<int, int>> drawn = Notes(track);
    ASSERT_EQ(drawn.size(), before.size() + 1);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::pair{key, at}), drawn.end());
    Shot("note-drawn");

    // The second note dragged two beats later, then Edit > Undo.
    CMidiRect* second = nullptr;
    for (CMidiMeasure* m = track->GetFirstMeasure(); m && !second; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (CMidiNote* n = NoteCast(e);
                n && n->GetKey() == before[1].first && n->GetWrittenTick() == before[1].second)
                second = FindEventRectForView(n, roll);
    ASSERT_NE(second, nullptr);
    const CRect bar = roll->RectToPixels(second->ModelBounds());
    const CPoint grab(bar.CenterPoint());
    const CPoint drop(grab.x + roll->PointToPixel(2 * tpq, 0).x - roll->PointToPixel(0, 0).x, grab.y);
    Mouse(roll, WM_LBUTTONDOWN, grab, MK_LBUTTON);
    Mouse(roll, WM_MOUSEMOVE, drop, MK_LBUTTON);
    Mouse(roll, WM_LBUTTONUP, drop, 0);
    std::vector<std::pair<int, int>> dragged = Notes(track);
    EXPECT_NE(
        std::find(dragged.begin(), dragged.end(), std::pair{before[1].first, before[1].second + 2 * tpq}),
        dragged.end());
    Shot("note-dragged");
    Command(kEditUndo);
    std::vector<std::pair<int, int>> undone = Notes(track);
    EXPECT_NE(std::find(undone.begin(), undone.end(), before[1]), undone.end());
    EXPECT_NE(std::find(undone.begin(), undone.end(), std::pair{key, at}), undone.end());
    Shot("drag-undone");

    // File > Save As MIDI: an outside reader finds the drawn note and the second where it was.
    const std::string saved = (dir / "two scales edited.mid").string();
    script.QueueDialog(
        ly::DialogAnswer("FileSave").Select(kFileTypes, kMidi1Type).SetText(kFileName, saved).Press(IDOK));
    Command(kFileSaveAs);
    EXPECT_EQ(script.PendingDialogs(), 0);
    ASSERT_TRUE(std::filesystem::exists(saved));
    if (const std::string missing = lytest::MissingReaders(); !missing.empty()) {
        std::cout << "Outside readers skipped: " << missing << "\n";
        return;
    }
    std::string error;
    const std::vector<lytest::PlayedNote> played = lytest::ReadNotesWithMido(saved, dir, error);
    ASSERT_FALSE(played.empty()) << error;
    const double scale = 480.0 / tpq;
    auto has = [&](int pitch, int tick) {
        return std::any_of(played.begin(), played.end(), [&](const lytest::PlayedNote& n) {
            return n.pitch == pitch && n.onset == static_cast<int>(tick * scale);
        });
    };
    EXPECT_TRUE(has(key, at));
    EXPECT_TRUE(has(before[1].first, before[1].second));
    EXPECT_FALSE(has(before[1].first, before[1].second + 2 * tpq));
}

}  // namespace piano_roll_session_test
