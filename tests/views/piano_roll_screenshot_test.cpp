// The piano roll as Window > Piano Roll opens it on a MIDI file: the keyboard, the note bars by
// their velocities, a tied note lit by the mouse, selected notes, the play start, and the
// controllers lane below in its velocity, tempo and volume forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/controllers_view.h"
#include "midi/views/midi_frame.h"
#include "midi/views/piano_roll.h"
#include "platform/desktop.h"
#include "platform/messages.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace piano_roll_screenshot_test {

using viewstest::SongNote;

// Eight bars: a melody growing louder with a note tied over a bar line, and chords.
std::vector<std::uint8_t> Tune() {
    std::vector<SongNote> melody, chords;
    const int steps[] = {0, 2, 4, 5, 7, 5, 4, 2, 0, 4, 7, 12, 11, 9, 7, 5};
    for (int i = 0; i < 14; ++i)
        melody.push_back(
            {std::uint32_t(i * 120), 120, std::uint8_t(67 + steps[i]), std::uint8_t(30 + i * 7)});
    melody.push_back({14 * 120, 360, 72, 127});
    for (int i = 0; i < 6; ++i)
        melody.push_back(
            {std::uint32_t(2880 + i * 160), 160, std::uint8_t(79 - i), std::uint8_t(110 - i * 15)});
    for (int bar = 0; bar < 8; ++bar)
        for (int k : {0, 4, 7})
            chords.push_back({std::uint32_t(bar * 480), 480, std::uint8_t(60 + k + (bar % 2) * 5), 70});
    return viewstest::Song({melody, chords});
}

struct PianoRollScreenshot : lytest::FramedApp {};

TEST_F(PianoRollScreenshot, Screenshot) {
    CLyrano4Doc* doc = OpenMidiBytes(Tune());
    ASSERT_NE(doc, nullptr);
    std::vector<CView*> before;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) before.push_back(doc->GetNextView(pos));
    // Window > Piano Roll, as the menu sends it.
    doc->OnCmdMsg(CLyrano4Doc::kPianoRoll, CN_COMMAND, nullptr, nullptr);
    CMidiPianoRoll* view = nullptr;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (CView* v = doc->GetNextView(pos); std::find(before.begin(), before.end(), v) == before.end())
            if (auto* roll = dynamic_cast<CMidiPianoRoll*>(v)) view = roll;
    ASSERT_NE(view, nullptr);
    frame->MoveWindow(0, 0, 1000, 700);
    view->GetParentFrame()->MoveWindow(0, 0, 960, 600);
    ly::PumpMessages();
    CMidi* midi = doc->GetMidi();
    CMidiTrack* melody = midi->GetPart(0)->GetTrack(1);
    EXPECT_EQ(view->GetTrack(), melody);
    for (CMidiTrackEvent* e : melody->GetMeasureByIndex(1)->GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && n->GetOffset() < 240) n->Select();
    // A program change at bar 3, the play start at bar 3, the tied note under the mouse.
    midi->SetPlayStartTick(960);
    view->OnCmdMsg(CMidiPianoRoll::kProgramChange, CN_COMMAND, nullptr, nullptr);
    view->Update(nullptr, 0, nullptr);
    CMidiNote* tied = nullptr;
    for (CMidiTrackEvent* e : melody->GetMeasureByIndex(3)->GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && n->GetTiedNext()) tied = n;
    ASSERT_NE(tied, nullptr);
    view->HoverAt(view->RectToPixels(FindEventRectForView(tied, view)->ModelBounds()).CenterPoint());
    ly::PumpMessages();
    view->UpdateWindow();
    CFrameWnd* window = view->GetParentFrame();
    EXPECT_TRUE(
        ly::SaveWindowPicture(window->m_hWnd, (lytest::OutputDir() / "midi-piano-roll.png").string()));

    // The lane below as tempo (a faster second half) and as volume (a swell), drawn in with the mouse.
    auto* lane =
        dynamic_cast<CMidiControllersView*>(dynamic_cast<CMidiFrame*>(window)->GetSplitter().GetPane(1, 0));
    ASSERT_NE(lane, nullptr);
    lane->SetLaneKind(CMidiControllersView::kTempoLane);
    lane->SetTempoAt(CPoint(1920, CMidiControllersView::TempoToLaneY(150)));
    lane->SetLaneKind(8);  // controller 7, Volume
    for (int bar = 0; bar < 8; ++bar) lane->SetControllerAt(CPoint(bar * 480, 100 - bar * 10));
    lane->SetLaneKind(CMidiControllersView::kTempoLane);
    ly::PumpMessages();
    lane->UpdateWindow();
    EXPECT_TRUE(
        ly::SaveWindowPicture(window->m_hWnd, (lytest::OutputDir() / "midi-piano-roll-tempo.png").string()));
    lane->SetLaneKind(8);
    ly::PumpMessages();
    lane->UpdateWindow();
    EXPECT_TRUE(
        ly::SaveWindowPicture(window->m_hWnd, (lytest::OutputDir() / "midi-piano-roll-volume.png").string()));
}

}  // namespace piano_roll_screenshot_test
