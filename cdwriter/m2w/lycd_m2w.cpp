// The CD writer's MIDI-to-WAVE library (libLYCD_M2W.so beside the plug-in): renders a Standard
// MIDI File through FluidSynth with the General MIDI SoundFont into a 44.1 kHz 16-bit stereo
// WAVE file, as fast as the machine can.
#include <fluidsynth.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/cdkit/synth_probe.h"

namespace {

enum Result : int {
    kWritten = 0,
    kMidiMissing = 1,
    kMidiCorrupted = 2,
    kConversionFailed = 3,
    kWaveNotOpened = 4,
    kWaveNotWritten = 5,
};

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A variable-length number at AT, or false when it runs past END.
bool ReadVarLen(const std::vector<unsigned char>& b, std::size_t& at, std::size_t end, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        const unsigned char c = b[at++];
        value = (value << 7) | (c & 0x7f);
        if (!(c & 0x80)) return true;
    }
    return false;
}

// The events of one track: its last tick, and the tempo changes (tick, microseconds a beat).
bool ReadTrack(const std::vector<unsigned char>& b, std::size_t at, std::size_t end, std::uint64_t& lastTick,
               std::map<std::uint64_t, std::uint32_t>& tempos) {
    std::uint64_t tick = 0;
    unsigned char status = 0;
    while (at < end) {
        std::uint32_t delta = 0;
        if (!ReadVarLen(b, at, end, delta)) return false;
        tick += delta;
        if (at >= end) return false;
        unsigned char c = b[at];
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
            status = 0;
            if (type == 0x2f) break;
        } else if (status == 0xf0 || status == 0xf7) {
            std::uint32_t length = 0;
            if (!ReadVarLen(b, at, end, length) || at + length > end) return false;
            at += length;
            status = 0;
        } else {
            const std::size_t data = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
            if (at + data > end) return false;
            at += data;
        }
    }
    lastTick = std::max(lastTick, tick);
    return true;
}

// Reads the Standard MIDI File at PATH: every chunk inside the file, at least one track whose
// events read to its end; gives the music's length in seconds.
Result ReadMidiLength(const std::string& path, double& seconds) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kMidiMissing;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < 14 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd" ||
        BigEndian32(&bytes[4]) < 6)
        return kMidiCorrupted;
    const unsigned division = (unsigned{bytes[12]} << 8) | bytes[13];
    if (division == 0) return kMidiCorrupted;
    std::size_t at = 8 + BigEndian32(&bytes[4]);
    int tracks = 0;
    std::uint64_t lastTick = 0;
    std::map<std::uint64_t, std::uint32_t> tempos;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t length = BigEndian32(&bytes[at + 4]);
        if (at + 8 + length > bytes.size()) return kMidiCorrupted;
        if (std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4) ==
            "MTrk") {
            if (!ReadTrack(bytes, at + 8, at + 8 + length, lastTick, tempos)) return kMidiCorrupted;
            ++tracks;
        }
        at += 8 + length;
    }
    if (tracks == 0) return kMidiCorrupted;
    if (division & 0x8000) {
        // Frames a second and ticks a frame.
        const int fps = -static_cast<signed char>(division >> 8);
        const unsigned perFrame = division & 0xff;
        seconds = fps > 0 && perFrame ? static_cast<double>(lastTick) / (fps * perFrame) : 0.0;
        return kWritten;
    }
    // Walks the tempo map; 120 beats a minute until the first change.
    seconds = 0.0;
    std::uint64_t tick = 0;
    std::uint32_t tempo = 500000;
    for (const auto& [when, value] : tempos) {
        if (when >= lastTick) break;
        seconds += static_cast<double>(when - tick) * tempo / 1e6 / division;
        tick = when;
        tempo = value;
    }
    seconds += static_cast<double>(lastTick - tick) * tempo / 1e6 / division;
    return kWritten;
}

// Frees what FluidSynth made, in reverse order.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    fluid_file_renderer_t* renderer = nullptr;
    ~Synth() {
        if (renderer) delete_fluid_file_renderer(renderer);
        if (player) delete_fluid_player(player);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

int Render(const char* midiPath, const char* wavePath) {
    if (!midiPath || !wavePath) return kConversionFailed;
    double seconds = 0.0;
    if (const Result r = ReadMidiLength(midiPath, seconds); r != kWritten) return r;
    // The target must be writable before the synth starts.
    {
        std::ofstream probe(wavePath, std::ios::binary | std::ios::trunc);
        if (!probe) return kWaveNotOpened;
    }
    const std::string soundFont = SystemSynthStack().findSoundFont();
    if (soundFont.empty()) return kConversionFailed;
    Synth s;
    s.settings = new_fluid_settings();
    if (!s.settings) return kConversionFailed;
    fluid_settings_setstr(s.settings, "audio.file.name", wavePath);
    fluid_settings_setstr(s.settings, "audio.file.type", "wav");
    fluid_settings_setstr(s.settings, "audio.file.format", "s16");
    fluid_settings_setstr(s.settings, "audio.file.endian", "little");
    fluid_settings_setnum(s.settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(s.settings, "synth.audio-channels", 1);
    // The player's clock is the rendered samples, not the wall clock.
    fluid_settings_setstr(s.settings, "player.timing-source", "sample");
    fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, soundFont.c_str(), 1) == FLUID_FAILED)
        return kConversionFailed;
    s.player = new_fluid_player(s.synth);
    if (!s.player || fluid_player_add(s.player, midiPath) != FLUID_OK) return kConversionFailed;
    s.renderer = new_fluid_file_renderer(s.synth);
    if (!s.renderer) return kWaveNotOpened;
    if (fluid_player_play(s.player) != FLUID_OK) return kConversionFailed;
    // The music's length exactly: the player itself goes on for a while after the last event.
    int block = 64;
    fluid_settings_getint(s.settings, "audio.period-size", &block);
    const auto frames = static_cast<std::uint64_t>(seconds * 44100.0 + 0.5);
    for (std::uint64_t done = 0; done < frames && fluid_player_get_status(s.player) == FLUID_PLAYER_PLAYING;
         done += static_cast<std::uint64_t>(block))
        if (fluid_file_renderer_process_block(s.renderer) != FLUID_OK) return kWaveNotWritten;
    fluid_player_stop(s.player);
    // Closing the renderer writes the WAVE header's lengths.
    delete_fluid_file_renderer(s.renderer);
    s.renderer = nullptr;
    std::error_code ec;
    return std::filesystem::file_size(wavePath, ec) > 44 && !ec ? kWritten : kWaveNotWritten;
}

}  // namespace

// The entry the CD writer looks up: 0 when WAVE_PATH was written completely; 1 or 2 when the
// MIDI file is missing or corrupted; 3 when the conversion failed; 4 or 5 when the WAVE file
// could not be written. A failed conversion leaves no WAVE file.
extern "C" __attribute__((visibility("default"))) int Midi2Wave(const char* midiPath, const char* wavePath,
                                                                const char* /*sourcePath*/) {
    const int result = Render(midiPath, wavePath);
    if (result != kWritten && result != kMidiMissing && result != kMidiCorrupted && wavePath) {
        std::error_code ec;
        std::filesystem::remove(wavePath, ec);
    }
    return result;
}
