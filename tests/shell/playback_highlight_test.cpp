// Playing a score from the Playback menu through the timer library (virtual clock, a fake output
// device): the chords light up in the page view while they sound and go dark after, and a
// picture of the view in the middle of playing is written for people to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "midi/model/midi.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "tests/performance/linked_score.h"
#include "tests/performance/playback_rig.h"
#include "tests/shell/score_app.h"

namespace playback_highlight_test {

struct PlaybackHighlight : lytest::FramedApp {
    // The score's MIDI side is built as in the program.
    perftest::RendererScope renderer;

    // The library on its virtual clock with one fake output device; it goes after the
    // documents have closed.
    playtest::PlaybackRig rig;
};

TEST_F(PlaybackHighlight, TheSoundingChordLightsUpAndGoesDarkAfterStop) {
    ASSERT_TRUE(rig.Load(1, 0)) << rig.error;
    frame->MoveWindow(0, 0, 1200, 900);
    const std::string path = (dir / "chords.enf").string();
    {
        lytest::ChordDoc made;
        ASSERT_TRUE(made.Prepare());
        ASSERT_TRUE(made.WriteScoreFile(path));
    }
    CLyrano4Doc* doc = OpenScore(path);
    CLyrano4View* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    if (CFrameWnd* child = view->GetParentFrame()) child->MoveWindow(0, 0, 760, 640);
    ly::PumpMessages();
    view->UpdateWindow();
    const CSize size(700, 560);
    const std::vector<COLORREF> before = lytest::ViewPixels(*view, size);

    frame->SendMessage(WM_COMMAND, CLyrano4Doc::kPlaybackPlay, 0);
    ASSERT_TRUE(doc->GetMidi()->IsPlaying());
    // The second beat of the first bar sounds (a quarter lasts 500 ms).
    rig.Run(700, 10);
    const std::vector<COLORREF> playing = lytest::ViewPixels(*view, size);
    EXPECT_NE(playing, before) << "no chord is lit";
    EXPECT_TRUE(
        lytest::SaveViewPicture(*view, size, (lytest::OutputDir() / "playback-highlight.png").string()));

    frame->SendMessage(WM_COMMAND, CLyrano4Doc::kPlaybackStop, 0);
    EXPECT_FALSE(doc->GetMidi()->IsPlaying());
    ly::PumpMessages();
    EXPECT_EQ(lytest::ViewPixels(*view, size), before) << "a chord stays lit after Stop";
}

}  // namespace playback_highlight_test
