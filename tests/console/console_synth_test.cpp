// While a score plays on the software synth, the console's volume of its track and then its mute
// change what the synth renders: the notes after the volume change are quieter, and after the
// mute nothing sounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "midi/console/track_panel.h"
#include "platform/frame.h"
#include "platform/mididevices.h"
#include "score/measure.h"
#include "symbols/duration.h"
#include "tests/performance/linked_score.h"
#include "tests/performance/playback_rig.h"
#include "tests/support/test_support.h"

namespace console_synth_test {

constexpr int kRate = 44100;

// The left channel of a 16-bit stereo WAV file at 44100 Hz (44-byte header).
std::vector<int> LeftChannel(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> samples;
    for (std::size_t i = 44; i + 3 < bytes.size(); i += 4)
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                    static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return samples;
}

int Loudest(const std::vector<int>& samples, double from, double to) {
    int loudest = 0;
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * kRate));
    for (auto i = static_cast<std::size_t>(from * kRate); i < last; ++i)
        loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

// 12 bars of 4/4, a quarter note on every beat (half a second each): full volume for 6 s, volume
// 30 for the next 6 s, muted from 12 s, stopped at 18 s.
TEST(ConsoleSynth, VolumeAndMuteFromTheConsoleChangeWhatTheSynthPlays) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(0, 0)) << rig.error;  // the real devices
    MIDIOUTCAPSA caps{};
    if (midiOutGetNumDevs() == 0 || midiOutGetDevCapsA(0, &caps, sizeof caps) != MMSYSERR_NOERROR ||
        caps.wTechnology != MOD_SWSYNTH)
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    if (rig.ports->GetOutputMask() != 0x1) GTEST_SKIP() << "the mapper is not the chosen port";

    constexpr int kBars = 12;
    perftest::LinkedScore s(1, kBars);
    s.AddTime(0, 4, 4);
    for (int bar = 0; bar < kBars; ++bar) {
        for (int beat = 0; beat < 4; ++beat)
            ASSERT_NE(s.AddChord(0, bar, beat * 0x2000, CDurationChunk::kQuarter, {0x88000 + 2}), nullptr);
        s.Measure(0, bar)->RecomputeTimes();
    }
    s.Link();

    CFrameWnd& host = *new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(host.Create(nullptr, "Console", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 300)));
    {
        CTrPlDlg panel(&s.midi, &host);
        ASSERT_TRUE(panel.Create(&host));
        ASSERT_EQ(panel.GetRowCount(), 1);
        CConsoleTrackRow* row = panel.GetRow(0);
        EXPECT_EQ(row->GetInstrument()->GetVolume(), 100);

        const std::filesystem::path path = lytest::OutputDir() / "console-synth.wav";
        std::filesystem::remove(path);
        ASSERT_EQ(rig.test->SynthRenderToFile(path.string().c_str(), 0), 1);
        s.midi.Play();
        ASSERT_TRUE(s.midi.IsPlaying());
        rig.Run(6000, 10);
        // the volume bar moved to 30 while playing
        panel.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30),
                          reinterpret_cast<LPARAM>(row->m_volume.GetSafeHwnd()));
        EXPECT_EQ(row->GetInstrument()->GetVolume(), 30);
        rig.Run(6000, 10);
        // the mute box clicked on
        row->m_mute.SetChecked(true);
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(row->GetFirstId() + CConsoleTrackRow::kMute, BN_CLICKED),
                          reinterpret_cast<LPARAM>(row->m_mute.GetSafeHwnd()));
        EXPECT_TRUE(row->GetInstrument()->IsSilenced());
        rig.Run(6000, 10);
        s.midi.Stop();
        ASSERT_EQ(rig.test->SynthRenderToFile(nullptr, 1000), 1);

        const std::vector<int> samples = LeftChannel(path);
        ASSERT_GE(samples.size(), static_cast<std::size_t>(18 * kRate));
        const int full = Loudest(samples, 1.0, 5.9), quieter = Loudest(samples, 7.0, 11.9),
                  muted = Loudest(samples, 12.6, 17.9);
        EXPECT_GT(full, 1000) << "the notes are not heard";
        EXPECT_LT(quieter, full / 2) << "the volume change is not heard";
        EXPECT_GT(quieter, 30) << "volume 30 is not silence";
        EXPECT_LT(muted, 30) << "a muted track still sounds";
        panel.DestroyWindow();
    }
    host.DestroyWindow();
}

}  // namespace console_synth_test
