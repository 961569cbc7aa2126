#pragma once
// The bytes a record writer holds, for comparing with hand-written expectations.
#include <cstdint>
#include <string>
#include <vector>

#include "records/recordstream.h"

namespace lytest {

inline std::vector<std::uint8_t> Written(const RecordWriter& w) {
    return std::vector<std::uint8_t>(w.GetBuffer(), w.GetBuffer() + w.GetLength());
}

// Big-endian bytes written by hand.
struct Out {
    std::vector<std::uint8_t> b;
    Out& u8(std::uint32_t v) {
        b.push_back(std::uint8_t(v));
        return *this;
    }
    Out& u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
    Out& u32(std::uint32_t v) { return u16(v >> 16).u16(v); }
    Out& tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(std::uint8_t(t[i]));
        return *this;
    }
    // A string: 16-bit length and the bytes.
    Out& str(const std::string& t) {
        u16(std::uint32_t(t.size()));
        for (char c : t) u8(std::uint8_t(c));
        return *this;
    }
    Out& ids(std::vector<std::uint32_t> list) {
        u16(std::uint32_t(list.size()));
        for (auto id : list) u32(id);
        return *this;
    }
    Out& raw(const std::vector<std::uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// The body of a new score's record after its part ids, for a score with an empty voice table
// and no text styles, as the table of the score record gives it: empty title and composer, a
// quarter at 120, two empty settings blocks, no drum styles, no current part, the default drum
// set, port levels 0xCCCC, drum pan 64 and volume 100, flag 0.
inline std::vector<std::uint8_t> NewScoreBody() {
    Out o;
    o.u32(0);                 // title and composer: empty
    o.u16(4).u8(0).u16(120);  // a quarter at 120
    o.u16(0).u16(0);          // voice table: no entries, instrument list 0
    o.u32(0);                 // text styles
    o.u32(0).u32(0);          // settings: two empty blocks
    o.u16(0);                 // drum styles
    o.u32(0);                 // current part
    for (int key :
         {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81})
        o.u8(std::uint32_t(key));
    for (int port = 0; port < 32; ++port) o.u16(0xCCCC).u16(0xCCCC);
    o.u32(64).u32(100);  // drum pan and volume
    o.u8(0);             // flag
    return o.b;
}

}  // namespace lytest
