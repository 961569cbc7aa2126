/*
 * Finds out whether the synth library can be used to render music to WAVE, loading it at run time.
 * SystemSynthStack fills a SynthStackAccess with the system's loader, font search and error
 * output; SynthStackVersion reaches the system only through those functions, so a caller can put
 * others in their place. The checks run in a fixed order, and the first failure decides the number
 * returned.
 */
#include "platform/cdkit/synth_probe.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kSynthLibrary = "libfluidsynth.so.3";

// The synth's entries the probe and the conversion call, and their types.
using NewSettings = void* (*)();
using DeleteSettings = void (*)(void*);
using SetStr = int (*)(void*, const char*, const char*);
using NewSynth = void* (*)(void*);
using DeleteSynth = void (*)(void*);
using IsSoundFont = int (*)(const char*);
// The probe calls the first six; the other five are only looked up, so that a library without them
// is refused as well.
const char* const kEntries[] = {"new_fluid_settings",
                                "delete_fluid_settings",
                                "fluid_settings_setstr",
                                "new_fluid_synth",
                                "delete_fluid_synth",
                                "fluid_is_soundfont",
                                "new_fluid_player",
                                "fluid_player_add",
                                "new_fluid_file_renderer",
                                "delete_fluid_file_renderer",
                                "fluid_file_renderer_process_block"};

}  // namespace

SynthStackAccess SystemSynthStack() {
    SynthStackAccess a;
    // Closed again, but kept in memory: the synth keeps exit handlers and allocations of its own
    // (as the timer library's does), which must outlive the call.
    a.open = [](const char* library) { return dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); };
    a.symbol = [](void* library, const char* name) { return dlsym(library, name); };
    a.close = [](void* library) { dlclose(library); };
    a.findSoundFont = []() -> std::string {
        for (const char* path :
             {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
              "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
              "/usr/share/soundfonts/default.sf2"}) {
            // With an error code, a path that cannot be examined is passed over instead of
            // throwing; the first regular file in the list wins.
            std::error_code ec;
            if (std::filesystem::is_regular_file(path, ec)) return path;
        }
        return {};
    };
    a.report = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
    return a;
}

// Gives 0x801 when every check passes. Otherwise 0 stands for the library or an entry, 0x100 for
// the settings or the synth, 0x300 for WAVE output, 0x600 for a font not found and 0x700 for one
// that is refused. The open, symbol and close functions must be set; report and findSoundFont may
// be empty.
unsigned SynthStackVersion(const SynthStackAccess& a) {
    auto fail = [&a](unsigned value, const char* text) {
        if (a.report) a.report(std::string(text) + "\r\n");
        return value;
    };
    void* lib = a.open(kSynthLibrary);
    if (!lib) return fail(0, "Couldn't load the synth library");
    // Closes the library on every return from here on, after the last call into it.
    struct Closer {
        const SynthStackAccess& a;
        void* lib;
        ~Closer() { a.close(lib); }
    } closer{a, lib};
    for (const char* name : kEntries)
        if (!a.symbol(lib, name)) return fail(0, "Couldn't find a synth entry");
    auto newSettings = reinterpret_cast<NewSettings>(a.symbol(lib, "new_fluid_settings"));
    auto deleteSettings = reinterpret_cast<DeleteSettings>(a.symbol(lib, "delete_fluid_settings"));
    auto setStr = reinterpret_cast<SetStr>(a.symbol(lib, "fluid_settings_setstr"));
    auto newSynth = reinterpret_cast<NewSynth>(a.symbol(lib, "new_fluid_synth"));
    auto deleteSynth = reinterpret_cast<DeleteSynth>(a.symbol(lib, "delete_fluid_synth"));
    auto isSoundFont = reinterpret_cast<IsSoundFont>(a.symbol(lib, "fluid_is_soundfont"));
    void* settings = newSettings();
    if (!settings) return fail(0x100, "Couldn't create the synth settings");
    void* synth = newSynth(settings);
    const bool wave = setStr(settings, "audio.file.type", "wav") == 0;  // FLUID_OK
    // The synth goes before the settings it was made from, and both go before the results are
    // judged, so that no failure below leaks them.
    if (synth) deleteSynth(synth);
    deleteSettings(settings);
    if (!synth) return fail(0x100, "Couldn't create the synth");
    if (!wave) return fail(0x300, "The synth cannot write WAVE files");
    const std::string font = a.findSoundFont ? a.findSoundFont() : std::string();
    if (font.empty()) return fail(0x600, "Couldn't find a General MIDI SoundFont");
    if (!isSoundFont(font.c_str())) return fail(0x700, "The SoundFont cannot be read");
    return 0x801;
}
