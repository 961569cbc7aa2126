// The CD writer's conversion: a 3-minute piece of four voices (a note a beat each, 120 beats a
// minute) rendered to 44.1 kHz WAVE through FluidSynth by the MIDI-to-WAVE library. The
// counter "x_realtime" is the music's length over the time taken; the goal is 20 or more.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dynlib.h"

namespace {

using Midi2WaveProc = int (*)(const char*, const char*, const char*);
constexpr int kSeconds = 180;

// Encodes a MIDI variable-length number, seven bits to a byte with the most significant first;
// each byte but the last has its high bit set. 480 becomes 0x83 0x60, and 0 still gives one byte.
void VarLen(std::string& out, std::uint32_t v) {
    std::string bytes(1, static_cast<char>(v & 0x7f));
    for (v >>= 7; v; v >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7f)));
    out += bytes;
}

std::string ThreeMinutePiece(const std::filesystem::path& path) {
    // The explicit length of 14 keeps the zero bytes, at which a plain literal would end. The
    // header says format 1, four tracks and 480 ticks a quarter (0x01e0).
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x04\x01\xe0", 14);
    // No tempo event is written, so the MIDI default of 120 quarters a minute holds: 360 beats
    // last 180 seconds.
    const int beats = kSeconds * 2;
    for (int voice = 0; voice < 4; ++voice) {
        std::string track;
        const auto channel = static_cast<char>(voice);
        track += std::string("\x00\xc0", 2);
        track[1] = static_cast<char>(0xc0 | voice);
        track += static_cast<char>(voice * 8);  // piano, chromatic percussion, organ, guitar
        for (int b = 0; b < beats; ++b) {
            // The range is 48 to 80 (voice 3: 48 + 21 + 11), so the value fits a MIDI data byte.
            // Steps of 5 modulo 12 visit twelve different pitches before repeating.
            const char pitch = static_cast<char>(48 + voice * 7 + (b * 5 + voice) % 12);
            VarLen(track, 0);
            track += {static_cast<char>(0x90 | channel), pitch, 80};
            VarLen(track, 480);
            track += {static_cast<char>(0x80 | channel), pitch, 0};
        }
        track += std::string("\x00\xff\x2f\x00", 4);
        // Taken only after the end-of-track event is appended, because the chunk's length must
        // cover it.
        const auto n = static_cast<std::uint32_t>(track.size());
        file += "MTrk";
        file += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                 static_cast<char>(n)};
        file += track;
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // converter opens it.
    std::ofstream(path, std::ios::binary) << file;
    return path.string();
}

void BM_CdWaveThreeMinutes(benchmark::State& state) {
    HMODULE lib = ::LoadLibrary("LYCD_M2W.dll");
    auto convert = lib ? reinterpret_cast<Midi2WaveProc>(::GetProcAddress(lib, "Midi2Wave")) : nullptr;
    if (!convert) {
        state.SkipWithError("no MIDI-to-WAVE library");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / "lyrano_cd_wave_bench";
    std::filesystem::create_directories(dir);
    const std::string midi = ThreeMinutePiece(dir / "piece.mid");
    const std::string wave = (dir / "piece.wav").string();
    for (auto _ : state)
        if (convert(midi.c_str(), wave.c_str(), midi.c_str()) != 0) state.SkipWithError("conversion failed");
    // Divided by wall-clock time because of UseRealTime: three passes make 540 seconds of music,
    // so 9 seconds taken would give 60.
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
    ::FreeLibrary(lib);
}
BENCHMARK(BM_CdWaveThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
