#pragma once
// Standard MIDI File bytes for tests, put together by hand: header and track chunks around
// bodies written out in the tests.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace miditest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "MThd", length 6, format, count, division.
inline Bytes Header(int format, int count, int division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            std::uint8_t(format >> 8),
            std::uint8_t(format),
            std::uint8_t(count >> 8),
            std::uint8_t(count),
            std::uint8_t(division >> 8),
            std::uint8_t(division)};
}

// A variable-length number (delta times, lengths): 7 bits a byte, the high bit on all but the last.
inline void VarLen(Bytes& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(std::uint8_t(groups[n] | (n ? 0x80 : 0)));
}

// "MTrk", its length, then the body (delta times and events as given).
inline Bytes Track(const Bytes& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    Bytes out{'M',
              'T',
              'r',
              'k',
              std::uint8_t(n >> 24),
              std::uint8_t(n >> 16),
              std::uint8_t(n >> 8),
              std::uint8_t(n)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace miditest
