#pragma once
// Songs for the tests of the MIDI views: Standard MIDI Files made in memory.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "tests/midi/smf_bytes.h"

namespace viewstest {

struct SongNote {
    std::uint32_t tick = 0;
    std::uint32_t duration = 0;
    std::uint8_t key = 60;
    std::uint8_t velocity = 90;
};

// A format-1 file at 120 ticks per quarter: a conductor track in 4/4 at 120 beats per minute
// that lasts BARS bars, and one track per entry of TRACKS (channel = its index) with its notes.
inline std::vector<std::uint8_t> Song(const std::vector<std::vector<SongNote>>& tracks, int bars = 8) {
    using miditest::VarLen;
    miditest::Bytes conductor{0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x58, 4, 4, 2, 24, 8};
    VarLen(conductor, static_cast<std::uint32_t>(bars) * 480);
    conductor.insert(conductor.end(), {0xFF, 0x2F, 0});
    miditest::Bytes file = miditest::Cat(
        {miditest::Header(1, static_cast<int>(tracks.size()) + 1, 120), miditest::Track(conductor)});
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        // (tick, on, key, velocity): note-offs first at equal ticks.
        std::vector<std::tuple<std::uint32_t, int, std::uint8_t, std::uint8_t>> events;
        for (const SongNote& n : tracks[t]) {
            events.emplace_back(n.tick, 1, n.key, n.velocity);
            events.emplace_back(n.tick + n.duration, 0, n.key, 0);
        }
        std::sort(events.begin(), events.end());
        std::vector<std::uint8_t> body;
        std::uint32_t now = 0;
        const auto channel = static_cast<std::uint8_t>(t & 15);
        for (const auto& [tick, on, key, velocity] : events) {
            VarLen(body, tick - now);
            now = tick;
            body.insert(body.end(), {std::uint8_t((on ? 0x90 : 0x80) | channel), key, velocity});
        }
        body.insert(body.end(), {0, 0xFF, 0x2F, 0});
        file = miditest::Cat({file, miditest::Track(body)});
    }
    return file;
}

}  // namespace viewstest
