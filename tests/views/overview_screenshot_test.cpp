// The overview as Window > Overview opens it on a MIDI file: a picture of the ruler, the track
// rows with their names, a tied note lit by the mouse, selected notes, the play start and the
// play cursor, at two zooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_overview.h"
#include "platform/desktop.h"
#include "platform/messages.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace overview_screenshot_test {

using viewstest::SongNote;

// Eight bars: a melody with a note tied over a bar line, chords and a bass line.
std::vector<std::uint8_t> Tune() {
    std::vector<SongNote> melody, chords, bass;
    const int steps[] = {0, 2, 4, 5, 7, 5, 4, 2, 0, 4, 7, 12, 11, 9, 7, 5};
    for (int i = 0; i < 14; ++i) melody.push_back({std::uint32_t(i * 120), 120, std::uint8_t(67 + steps[i])});
    melody.push_back({14 * 120, 360, 72});  // over the bar line into bar 5
    melody.push_back({4 * 480 + 240, 240, 76});
    for (int i = 0; i < 6; ++i) melody.push_back({std::uint32_t(2880 + i * 160), 160, std::uint8_t(79 - i)});
    for (int bar = 0; bar < 8; ++bar)
        for (int k : {0, 4, 7})
            chords.push_back({std::uint32_t(bar * 480), 480, std::uint8_t(60 + k + (bar % 2) * 5)});
    for (int bar = 0; bar < 8; ++bar) {
        bass.push_back({std::uint32_t(bar * 480), 240, std::uint8_t(36 + (bar % 4) * 2)});
        bass.push_back({std::uint32_t(bar * 480 + 240), 240, std::uint8_t(43 + (bar % 4) * 2)});
    }
    return viewstest::Song({melody, chords, bass});
}

struct OverviewScreenshot : lytest::FramedApp {};

TEST_F(OverviewScreenshot, Screenshot) {
    CLyrano4Doc* doc = OpenMidiBytes(Tune());
    ASSERT_NE(doc, nullptr);
    std::vector<CView*> before;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) before.push_back(doc->GetNextView(pos));
    // Window > Overview, as the menu sends it.
    doc->OnCmdMsg(CLyrano4Doc::kOverview, CN_COMMAND, nullptr, nullptr);
    CMidiOverView* view = nullptr;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (CView* v = doc->GetNextView(pos); std::find(before.begin(), before.end(), v) == before.end())
            view = dynamic_cast<CMidiOverView*>(v);
    ASSERT_NE(view, nullptr);
    frame->MoveWindow(0, 0, 1000, 560);
    view->GetParentFrame()->MoveWindow(0, 0, 960, 440);
    ly::PumpMessages();
    view->SetScales(0.25, 0.45);

    CMidi* midi = doc->GetMidi();
    CMidiTrack* melody = midi->GetPart(0)->GetTrack(1);
    // The notes of bar 4 selected, the play start at bar 3, the tied note under the mouse.
    for (CMidiTrackEvent* e : melody->GetMeasureByIndex(3)->GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && n->GetOffset() < 240) n->Select();
    midi->SetPlayStartTick(960);
    view->Update(nullptr, 0, nullptr);
    CMidiNote* tied = nullptr;
    for (CMidiTrackEvent* e : melody->GetMeasureByIndex(3)->GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e); n && n->GetTiedNext()) tied = n;
    ASSERT_NE(tied, nullptr);
    CMidiRect* rect = FindEventRectForView(tied, view);
    ASSERT_NE(rect, nullptr);
    view->HoverAt(view->RectToPixels(rect->ModelBounds()).CenterPoint());
    ASSERT_EQ(view->GetHoveredRect(), rect);
    CPlayTimeHint time(midi, {2000}, 2000, true, false, true);
    view->Update(nullptr, kHintPlayTime, &time);
    ly::PumpMessages();
    view->UpdateWindow();
    EXPECT_TRUE(ly::SaveWindowPicture(view->m_hWnd, (lytest::OutputDir() / "midi-overview.png").string()));
    EXPECT_TRUE(
        ly::SaveWindowPicture(frame->m_hWnd, (lytest::OutputDir() / "midi-overview-window.png").string()));

    view->ZoomAbout(1.0, 1.0, 300, 120);
    ly::PumpMessages();
    view->UpdateWindow();
    EXPECT_TRUE(
        ly::SaveWindowPicture(view->m_hWnd, (lytest::OutputDir() / "midi-overview-zoomed.png").string()));
}

}  // namespace overview_screenshot_test
