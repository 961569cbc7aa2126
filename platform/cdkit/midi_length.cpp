/*
 * Works out the playing time of a Standard MIDI File from its bytes, without playing it.
 * ReadMidiLength checks the header and steps from chunk to chunk, while ReadTrack walks a track's
 * events and adds to one last tick and one tempo map that the tracks share. Ticks become seconds
 * only after the last chunk, since a tempo change in one track governs the others too.
 */
#include "platform/cdkit/midi_length.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A variable-length number at AT, or false when it runs past END.
bool ReadVarLen(std::span<const unsigned char> b, std::size_t& at, std::size_t end, std::uint32_t& value) {
    value = 0;
    // Four bytes of seven bits each are the most the format allows, so the value stays within 28
    // bits; 0x81 0x48 gives 1 * 128 + 72 = 200.
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        const unsigned char c = b[at++];
        value = (value << 7) | (c & 0x7f);
        if (!(c & 0x80)) return true;
    }
    return false;
}

// The events of one track: its last tick, and the tempo changes (tick, microseconds a beat).
bool ReadTrack(std::span<const unsigned char> b, std::size_t at, std::size_t end, std::uint64_t& lastTick,
               std::map<std::uint64_t, std::uint32_t>& tempos) {
    std::uint64_t tick = 0;
    unsigned char status = 0;
    while (at < end) {
        std::uint32_t delta = 0;
        if (!ReadVarLen(b, at, end, delta)) return false;
        tick += delta;
        if (at >= end) return false;
        unsigned char c = b[at];
        // A byte with its top bit set is a new status. Otherwise the last channel status still
        // holds, and the byte stays unread as the event's first data byte.
        if (c & 0x80) {
            status = c;
            ++at;
        } else if (status == 0 || status >= 0xf0) {
            return false;
        }
        if (status == 0xff) {
            if (at >= end) return false;
            const unsigned char type = b[at++];
            std::uint32_t length = 0;
            if (!ReadVarLen(b, at, end, length) || at + length > end) return false;
            if (type == 0x51 && length == 3)
                tempos[tick] = (std::uint32_t{b[at]} << 16) | (std::uint32_t{b[at + 1]} << 8) | b[at + 2];
            at += length;
            // Meta and system exclusive events cancel the running status, so a data byte straight
            // after one fails the track.
            status = 0;
            if (type == 0x2f) break;
        } else if (status == 0xf0 || status == 0xf7) {
            std::uint32_t length = 0;
            if (!ReadVarLen(b, at, end, length) || at + length > end) return false;
            at += length;
            status = 0;
        } else {
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            const std::size_t data = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
            if (at + data > end) return false;
            at += data;
        }
    }
    lastTick = std::max(lastTick, tick);
    return true;
}

}  // namespace

bool ReadMidiLength(std::span<const unsigned char> bytes, double& seconds) {
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0 || BigEndian32(&bytes[4]) < 6)
        return false;
    const unsigned division = (unsigned{bytes[12]} << 8) | bytes[13];
    if (division == 0) return false;
    std::size_t at = 8 + BigEndian32(&bytes[4]);
    int tracks = 0;
    std::uint64_t lastTick = 0;
    std::map<std::uint64_t, std::uint32_t> tempos;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t length = BigEndian32(&bytes[at + 4]);
        if (at + 8 + length > bytes.size()) return false;
        if (std::memcmp(bytes.data() + at, "MTrk", 4) == 0) {
            if (!ReadTrack(bytes, at + 8, at + 8 + length, lastTick, tempos)) return false;
            ++tracks;
        }
        at += 8 + length;
    }
    if (tracks == 0) return false;
    // A set top bit means SMPTE time: 0xE728 gives 25 frames a second and 40 ticks a frame, so
    // 1000 ticks last one second.
    if (division & 0x8000) {
        // Frames a second and ticks a frame.
        const int fps = -static_cast<signed char>(division >> 8);
        const unsigned perFrame = division & 0xff;
        seconds = fps > 0 && perFrame ? static_cast<double>(lastTick) / (fps * perFrame) : 0.0;
        return true;
    }
    // Walks the tempo map; 120 beats a minute until the first change.
    seconds = 0.0;
    std::uint64_t tick = 0;
    std::uint32_t tempo = 500000;
    for (const auto& [when, value] : tempos) {
        // A change at or after the last tick has no music left to affect, and stopping here keeps
        // lastTick - tick below from wrapping.
        if (when >= lastTick) break;
        // At 480 ticks a beat, a change to 1000000 at tick 480 and an end at tick 960 give 0.5 s +
        // 1 s = 1.5 s.
        seconds += static_cast<double>(when - tick) * tempo / 1e6 / division;
        tick = when;
        tempo = value;
    }
    seconds += static_cast<double>(lastTick - tick) * tempo / 1e6 / division;
    return true;
}
