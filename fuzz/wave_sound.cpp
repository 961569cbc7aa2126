// WAV files from outside (PlaySound of a file): the chunks are checked against the bytes at hand;
// a decoded sound holds whole stereo frames of samples in -1..1 at a rate in range.
#include <cmath>

#include "fuzz/fuzz_target.h"
#include "platform/wave_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ly::WaveSound sound;
    if (!ly::DecodeWave({data, size}, sound)) {
        lyfuzz::Check(sound.frames.empty(), "a refused file leaves no frames");
        return 0;
    }
    lyfuzz::Check(sound.sampleRate >= 1000 && sound.sampleRate <= 384000, "the rate is in range");
    lyfuzz::Check(sound.frames.size() % 2 == 0, "whole stereo frames");
    lyfuzz::Check(sound.frames.size() <= size * 2, "no more samples than the bytes hold");
    for (float sample : sound.frames)
        lyfuzz::Check(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f, "samples in -1..1");
    return 0;
}
