// WAV files decoded for playing: the sample formats, mono on both sides, and files whose chunks
// do not fit their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/wave_sound.h"

namespace wave_sound_test {

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A RIFF WAVE file: a "fmt " chunk of FORMAT, CHANNELS, RATE and BITS, an odd "LIST" chunk (with
// its pad byte) and a data chunk of DATA whose length field says DATALENGTH (-1: its size).
std::vector<std::uint8_t> Wave(int format, int channels, std::uint32_t rate, int bits,
                               std::initializer_list<std::uint8_t> data, std::int64_t dataLength = -1) {
    std::vector<std::uint8_t> w;
    PutTag(w, "RIFF");
    Put(w, 0, 4);  // never read
    PutTag(w, "WAVE");
    PutTag(w, "fmt ");
    Put(w, 16, 4);
    Put(w, std::uint32_t(format), 2);
    Put(w, std::uint32_t(channels), 2);
    Put(w, rate, 4);
    Put(w, rate * std::uint32_t(channels * bits / 8), 4);
    Put(w, std::uint32_t(channels * bits / 8), 2);
    Put(w, std::uint32_t(bits), 2);
    PutTag(w, "LIST");
    Put(w, 3, 4);
    w.insert(w.end(), {'a', 'b', 'c', 0});
    PutTag(w, "data");
    Put(w, std::uint32_t(dataLength < 0 ? std::int64_t(data.size()) : dataLength), 4);
    w.insert(w.end(), data);
    return w;
}

TEST(WaveSound, TheSampleFormatsDecodeToStereoFrames) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int rate;
        std::vector<float> frames;
    };
    const Case cases[] = {
        // 16-bit mono: 0x4000 is half scale, 0x8000 full scale below; both sides alike.
        {"16-bit mono", Wave(1, 1, 16000, 16, {0x00, 0x40, 0x00, 0x80}), 16000, {0.5f, 0.5f, -1.0f, -1.0f}},
        // 8-bit stereo: unsigned around 128.
        {"8-bit stereo", Wave(1, 2, 8000, 8, {192, 64, 128, 0}), 8000, {0.5f, -0.5f, 0.0f, -1.0f}},
        {"24-bit mono", Wave(1, 1, 44100, 24, {0x00, 0x00, 0xC0}), 44100, {-0.5f, -0.5f}},
        {"32-bit mono", Wave(1, 1, 48000, 32, {0x00, 0x00, 0x00, 0x40}), 48000, {0.5f, 0.5f}},
        // Floats: 0.25 and a value out of range, held at full scale.
        {"float stereo",
         Wave(3, 2, 22050, 32, {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x40}),
         22050,
         {0.25f, 1.0f}},
        // A data chunk cut short keeps its whole frames.
        {"cut short", Wave(1, 2, 8000, 16, {0x00, 0x40, 0x00, 0xC0, 0x00}, 8), 8000, {0.5f, -0.5f}},
    };
    for (const Case& c : cases) {
        ly::WaveSound sound;
        ASSERT_TRUE(ly::DecodeWave(c.file, sound)) << c.name;
        EXPECT_EQ(sound.sampleRate, c.rate) << c.name;
        EXPECT_EQ(sound.frames, c.frames) << c.name;
    }
}

TEST(WaveSound, WhatItCannotPlayIsRefused) {
    std::vector<std::uint8_t> badFmt = Wave(1, 1, 8000, 16, {0, 0});
    badFmt[16] = 0xFF;  // the fmt chunk longer than the file
    std::vector<std::uint8_t> notWave = Wave(1, 1, 8000, 16, {0, 0});
    notWave[8] = 'X';
    std::vector<std::uint8_t> noData = Wave(1, 1, 8000, 16, {});
    noData.resize(noData.size() - 8);
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"not WAVE", notWave},
        {"fmt past the end", badFmt},
        {"compressed", Wave(2, 1, 8000, 4, {0, 0})},
        {"12-bit", Wave(1, 1, 8000, 12, {0, 0})},
        {"three channels", Wave(1, 3, 8000, 16, {0, 0, 0, 0, 0, 0})},
        {"rate too low", Wave(1, 1, 999, 16, {0, 0})},
        {"rate too high", Wave(1, 1, 384001, 16, {0, 0})},
        {"no data chunk", noData},
    };
    for (const auto& c : cases) {
        ly::WaveSound sound;
        sound.sampleRate = 1;
        EXPECT_FALSE(ly::DecodeWave(c.file, sound)) << c.name;
        EXPECT_TRUE(sound.frames.empty()) << c.name;
    }
}

}  // namespace wave_sound_test
