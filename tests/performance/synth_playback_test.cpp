// A two-minute score played on the software synth, rendered along the timer library's virtual
// clock into a WAV file: every note starts at its time, and Stop silences the note still sounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "platform/mididevices.h"
#include "score/measure.h"
#include "symbols/duration.h"
#include "symbols/rest.h"
#include "tests/performance/linked_score.h"
#include "tests/performance/playback_rig.h"
#include "tests/support/test_support.h"

namespace synth_playback_test {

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

std::size_t Index(double seconds) { return static_cast<std::size_t>(std::max(0.0, seconds) * kRate); }

int Loudest(const std::vector<int>& samples, double from, double to) {
    int loudest = 0;
    for (std::size_t i = Index(from); i < std::min(samples.size(), Index(to)); ++i)
        loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

// Where the sound first rises above a level well over the quiet before a note, searched from 20 ms
// before AT; -1 when nothing rises.
double Onset(const std::vector<int>& samples, double at) {
    constexpr int level = 100;
    for (std::size_t i = Index(at - 0.02); i < std::min(samples.size(), Index(at + 0.04)); ++i)
        if (std::abs(samples[i]) > level) return static_cast<double>(i) / kRate;
    return -1;
}

// 60 bars of 4/4 at a quarter of 500000 microseconds: a quarter note and a quarter rest twice in
// each of bars 0-58, up and down the white keys from E4, and a whole note in the last bar. Stop
// comes at 118.1 s, just after the whole note began.
TEST(SynthPlayback, NotesStartAtTheirTimesAndStopSilencesEverything) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(0, 0)) << rig.error;  // the real devices
    const UINT devices = midiOutGetNumDevs();
    MIDIOUTCAPSA caps{};
    if (devices == 0 || midiOutGetDevCapsA(0, &caps, sizeof caps) != MMSYSERR_NOERROR ||
        caps.wTechnology != MOD_SWSYNTH)
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    if (rig.ports->GetOutputMask() != 0x1) GTEST_SKIP() << "the mapper is not the chosen port";

    constexpr int kBars = 60;
    perftest::LinkedScore s(1, kBars);
    s.AddTime(0, 4, 4);
    const std::int32_t steps[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1};
    struct Placed {
        std::int32_t step;
        double at;
    };
    std::vector<Placed> notes;
    for (int bar = 0; bar + 1 < kBars; ++bar)
        for (int beat = 0; beat < 2; ++beat) {
            const std::int32_t step = steps[(2 * bar + beat) % 14];
            ASSERT_NE(s.AddChord(0, bar, beat * 0x4000, CDurationChunk::kQuarter, {0x88000 + step}), nullptr);
            (new CRestChunk(++s.grid.doc.counter, CDurationChunk::kQuarter, 0))
                ->AttachToSlice(s.AddSlice(s.Measure(0, bar), beat * 0x4000 + 0x2000));
            notes.push_back({step, 2.0 * bar + beat});
        }
    ASSERT_NE(s.AddChord(0, kBars - 1, 0, CDurationChunk::kWhole, {0x88000 + 2}), nullptr);
    notes.push_back({2, 2.0 * (kBars - 1)});
    for (int bar = 0; bar < kBars; ++bar) s.Measure(0, bar)->RecomputeTimes();
    s.Link();

    const std::filesystem::path path = lytest::OutputDir() / "synth-playback.wav";
    std::filesystem::remove(path);
    ASSERT_EQ(rig.test->SynthRenderToFile(path.string().c_str(), 0), 1);
    s.midi.Play();
    ASSERT_TRUE(s.midi.IsPlaying());
    rig.Run(118100, 10);
    s.midi.Stop();
    EXPECT_FALSE(s.midi.IsPlaying());
    ASSERT_EQ(rig.test->SynthRenderToFile(nullptr, 1000), 1);

    const std::vector<int> samples = LeftChannel(path);
    ASSERT_GE(samples.size(), Index(119.0));
    // A key's sample may begin with a few milliseconds of silence, the same each time the key
    // sounds: every note starts within that of its time, and each key lags by the same (within
    // one block of the synth, 64 frames).
    std::map<std::int32_t, std::pair<double, double>> lagsOfKey;  // least and most
    for (const Placed& n : notes) {
        SCOPED_TRACE(testing::Message() << "the note at " << n.at << " s");
        const int before = Loudest(samples, n.at - 0.06, n.at - 0.005),
                  after = Loudest(samples, n.at, n.at + 0.04);
        EXPECT_GT(after, 1000) << "not heard";
        EXPECT_GT(after, 10 * before) << "no attack";
        const double lag = Onset(samples, n.at) - n.at;
        EXPECT_GE(lag, 0.0);
        EXPECT_LT(lag, 0.015);
        auto [it, first] = lagsOfKey.try_emplace(n.step, lag, lag);
        it->second = {std::min(it->second.first, lag), std::max(it->second.second, lag)};
    }
    for (const auto& [step, lags] : lagsOfKey)
        EXPECT_LE(lags.second - lags.first, 64.0 / kRate + 1e-9) << "key step " << step;
    // Left alone, the whole note would still ring at a third of its attack; stopped, it fades
    // within the release of the synth's voice.
    EXPECT_GT(Loudest(samples, 118.05, 118.1), 1000) << "the whole note does not sound before Stop";
    EXPECT_LT(Loudest(samples, 118.5, 119.0), 30) << "a note still sounds after Stop";
    std::cout << "two minutes on the software synth: " << path.string() << std::endl;
}

}  // namespace synth_playback_test
