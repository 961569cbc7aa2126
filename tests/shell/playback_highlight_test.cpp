// Playing a score from the Playback menu through the timer library (virtual clock, a fake output
// device): the chords light up in the page view while they sound and go dark after, and a
// picture of the view in the middle of playing is written for people to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "midi/model/midi.h"
#include "midi/performance/player.h"
#include "platform/gdi.h"
#include "platform/input.h"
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

    // The score of chords written and opened; its first page view, null when it did not open.
    CLyrano4View* OpenChords(CLyrano4Doc*& doc) {
        const std::string path = (dir / "chords.enf").string();
        lytest::ChordDoc made;
        doc = made.Prepare() && made.WriteScoreFile(path) ? OpenScore(path) : nullptr;
        return doc ? FirstView(doc) : nullptr;
    }
};

TEST_F(PlaybackHighlight, TheSoundingChordLightsUpAndGoesDarkAfterStop) {
    ASSERT_TRUE(rig.Load(1, 0)) << rig.error;
    frame->MoveWindow(0, 0, 1200, 900);
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = OpenChords(doc);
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

// The space bar plays and pauses; while the score plays, Left and Right move it a bar back and
// forth; stopped, they leave the position alone.
TEST_F(PlaybackHighlight, TheSpaceBarPlaysAndTheArrowsMoveByBarsWhilePlaying) {
    ASSERT_TRUE(rig.Load(1, 0)) << rig.error;
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = OpenChords(doc);
    ASSERT_NE(view, nullptr);
    CMidi* midi = doc->GetMidi();
    auto press = [&](UINT key) {
        MSG msg{view->m_hWnd, WM_KEYDOWN, key, 1};
        if (!app.PreTranslateMessage(&msg)) view->SendMessage(WM_KEYDOWN, key, 1);
        ly::PumpMessages();
    };
    press(VK_SPACE);
    ASSERT_TRUE(midi->IsPlaying());
    auto* player = dynamic_cast<CMidiPlayer*>(midi->PeekPlayer());
    ASSERT_NE(player, nullptr);
    // Into the second beat of the first bar; a bar of 4/4 lasts 480 ticks (a second), and each
    // key comes a tenth of a second after the one before.
    rig.Run(700, 10);
    auto bar = [&] { return player->GetPerformedPosition() / 480; };
    ASSERT_EQ(bar(), 0);
    for (const auto& [key, expected] :
         {std::pair{VK_RIGHT, 1}, std::pair{VK_RIGHT, 2}, std::pair{VK_LEFT, 1}}) {
        press(key);
        rig.Run(100, 10);
        EXPECT_TRUE(midi->IsPlaying());
        EXPECT_EQ(bar(), expected) << key;
    }
    press(VK_SPACE);
    EXPECT_FALSE(midi->IsPlaying());
    const std::int32_t paused = player->GetPerformedPosition();
    press(VK_RIGHT);
    EXPECT_EQ(player->GetPerformedPosition(), paused);
}

}  // namespace playback_highlight_test
