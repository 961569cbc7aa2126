#pragma once
// The benchmarks' large Standard MIDI File, made in memory.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/midi/smf_bytes.h"

namespace largemidi {

using miditest::VarLen;

// Appends a track chunk of BODY to FILE.
inline void Chunk(std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& body) {
    const miditest::Bytes chunk = miditest::Track(body);
    file.insert(file.end(), chunk.begin(), chunk.end());
}

// A format-1 file of about 77,000 events: a conductor track and 16 tracks of 2,200 eighth notes
// each with a controller before every fifth note, 480 ticks per quarter, 275 bars.
inline const std::vector<std::uint8_t>& LargeFile() {
    static const std::vector<std::uint8_t> file = [] {
        std::vector<std::uint8_t> f{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 17, 0x01, 0xE0};
        std::vector<std::uint8_t> conductor{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00,
                                            0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
        VarLen(conductor, 2200 * 240);
        conductor.insert(conductor.end(), {0xFF, 0x2F, 0x00});
        Chunk(f, conductor);
        for (int t = 0; t < 16; ++t) {
            std::vector<std::uint8_t> body{0x00, std::uint8_t(0xC0 | t), std::uint8_t(t * 7)};
            std::uint32_t delta = 0;
            for (int i = 0; i < 2200; ++i) {
                const auto key = std::uint8_t(36 + (i * 7 + t) % 60);
                if (i % 5 == 0) {
                    VarLen(body, delta);
                    body.insert(body.end(), {std::uint8_t(0xB0 | t), 0x0A, std::uint8_t(i % 128)});
                    delta = 0;
                }
                VarLen(body, delta);
                body.insert(body.end(), {std::uint8_t(0x90 | t), key, 0x50});
                VarLen(body, 200);
                body.insert(body.end(), {std::uint8_t(0x80 | t), key, 0x50});
                delta = 40;
            }
            VarLen(body, delta);
            body.insert(body.end(), {0xFF, 0x2F, 0x00});
            Chunk(f, body);
        }
        // For comparing with other programs on the same file.
        std::ofstream(std::filesystem::temp_directory_path() / "lyrano_bench_large.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        return f;
    }();
    return file;
}

}  // namespace largemidi
