#pragma once
// What converting MIDI into CD tracks needs here: FluidSynth (libfluidsynth.so.3) able to write
// WAVE files, and a General MIDI SoundFont. The probe answers in the form of the DirectX
// version it stands in for: 0x800 or more when conversion can work.
#include <functional>
#include <string>

// The probe's access to the system, replaceable for tests.
struct SynthStackAccess {
    // dlopen / dlsym / dlclose.
    std::function<void*(const char* library)> open;
    std::function<void*(void* library, const char* name)> symbol;
    std::function<void(void* library)> close;
    // The General MIDI SoundFont's path, "" when there is none.
    std::function<std::string()> findSoundFont;
    // Where the reason of a failed step goes (a line ending in "\r\n").
    std::function<void(const std::string& text)> report;
};

// The system's own access.
SynthStackAccess SystemSynthStack();

// The steps, in order (the first that fails gives its value):
//   the synth library cannot be loaded: 0; it lacks an entry the conversion calls: 0;
//   its settings or synth cannot be made: 0x100; it cannot write WAVE files: 0x300;
//   no General MIDI SoundFont: 0x600; the SoundFont is not one FluidSynth reads: 0x700;
//   all pass: 0x801.
unsigned SynthStackVersion(const SynthStackAccess& access);
