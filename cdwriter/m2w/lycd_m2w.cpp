// The CD writer's MIDI-to-WAVE library (libLYCD_M2W.so beside the plug-in): renders a Standard
// MIDI File through FluidSynth with the General MIDI SoundFont into a 44.1 kHz 16-bit stereo
// WAVE file, as fast as the machine can.
#include <fluidsynth.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cdkit/midi_length.h"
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

// The Standard MIDI File at PATH: its music's length in seconds.
Result ReadMidiFileLength(const std::string& path, double& seconds) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kMidiMissing;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return ReadMidiLength(bytes, seconds) ? kWritten : kMidiCorrupted;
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
    if (const Result r = ReadMidiFileLength(midiPath, seconds); r != kWritten) return r;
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
