#pragma once
// WAV sounds (RIFF "WAVE" files) as the program plays them: decoded into stereo frames of
// floating-point samples at the file's rate.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ly {

struct WaveSound {
    int sampleRate = 0;
    // Left and right sample of each frame, one after the other, in -1..1.
    std::vector<float> frames;
    std::size_t FrameCount() const { return frames.size() / 2; }
};

// Decodes a WAV file: PCM of 8, 16, 24 or 32 bits or 32-bit floating point (also in the
// extensible format), one or two channels, 1000 to 384000 frames a second. A mono sound plays
// on both sides. False for anything else or a file whose chunks do not fit its bytes; a data
// chunk cut short keeps the whole frames it holds.
bool DecodeWave(std::span<const std::uint8_t> bytes, WaveSound& sound);

}  // namespace ly
