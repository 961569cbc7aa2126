// The probe that gates converting MIDI: each step's answer, by injection, and this machine's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "cdwriter/directx_probe.h"

namespace probe_test {

// A synth library that is there as far as the test says.
struct FakeSynth {
    bool loads = true;
    // Name of the one entry the symbol lookup refuses to find; it may be any entry, also one that
    // has a fake function below.
    std::string missing;
    bool settings = true, synth = true, wave = true;
    std::string font = "/fonts/gm.sf2";
    bool fontReadable = true;
    std::vector<std::string> reports;
    int closed = 0;
};

// The fake entries are plain functions and cannot capture anything, so they reach the current fake
// through this pointer. Access sets it, which allows one fake at a time.
FakeSynth* g_synth = nullptr;
// Only the addresses are used, as handles that are not null.
int g_settings = 0, g_synthObject = 0;

void* NewSettings() { return g_synth->settings ? &g_settings : nullptr; }
void DeleteSettings(void*) {}
// Refuses just the file type setting, and only when the fake has no WAVE support; other settings
// are accepted with 0.
int SetStr(void*, const char* name, const char*) {
    return std::strcmp(name, "audio.file.type") == 0 && !g_synth->wave ? -1 : 0;
}
void* NewSynth(void*) { return g_synth->synth ? &g_synthObject : nullptr; }
void DeleteSynth(void*) {}
int IsSoundFont(const char*) { return g_synth->fontReadable ? 1 : 0; }
// Gives the remaining entries an address so that they count as found. An entry the probe really
// calls needs a function of its own with the right signature.
void Other() {}

// The callbacks keep a reference to the fake, so it has to outlive the object returned here.
SynthStackAccess Access(FakeSynth& s) {
    g_synth = &s;
    SynthStackAccess a;
    // Static, because its address is the library handle and is still used after this function has
    // returned.
    static int library = 0;
    a.open = [&s](const char* name) -> void* {
        return s.loads && std::string(name) == "libfluidsynth.so.3" ? &library : nullptr;
    };
    a.symbol = [&s](void*, const char* name) -> void* {
        // Tested before the names below, so that a faked entry can be missing too.
        if (s.missing == name) return nullptr;
        const std::string n = name;
        if (n == "new_fluid_settings") return reinterpret_cast<void*>(&NewSettings);
        if (n == "delete_fluid_settings") return reinterpret_cast<void*>(&DeleteSettings);
        if (n == "fluid_settings_setstr") return reinterpret_cast<void*>(&SetStr);
        if (n == "new_fluid_synth") return reinterpret_cast<void*>(&NewSynth);
        if (n == "delete_fluid_synth") return reinterpret_cast<void*>(&DeleteSynth);
        if (n == "fluid_is_soundfont") return reinterpret_cast<void*>(&IsSoundFont);
        return reinterpret_cast<void*>(&Other);
    };
    a.close = [&s](void*) { ++s.closed; };
    a.findSoundFont = [&s] { return s.font; };
    a.report = [&s](const std::string& text) { s.reports.push_back(text); };
    return a;
}

TEST(CdProbe, EachStepGivesItsAnswer) {
    const struct {
        const char* what;
        std::function<void(FakeSynth&)> make;
        unsigned version;
    } table[] = {
        {"no synth library", [](FakeSynth& s) { s.loads = false; }, 0},
        {"an entry missing", [](FakeSynth& s) { s.missing = "new_fluid_file_renderer"; }, 0},
        {"no settings", [](FakeSynth& s) { s.settings = false; }, 0x100},
        {"no synth", [](FakeSynth& s) { s.synth = false; }, 0x100},
        {"no WAVE files", [](FakeSynth& s) { s.wave = false; }, 0x300},
        {"no SoundFont", [](FakeSynth& s) { s.font.clear(); }, 0x600},
        {"an unreadable SoundFont", [](FakeSynth& s) { s.fontReadable = false; }, 0x700},
        {"everything there", [](FakeSynth&) {}, 0x801},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        FakeSynth synth;
        row.make(synth);
        SynthStackOverride() = std::make_shared<SynthStackAccess>(Access(synth));
        // Takes the override away at the end of each row, also when a check leaves early. Declared
        // after synth, it is destroyed before it, so the override does not outlast the fake it
        // refers to.
        struct Reset {
            ~Reset() { SynthStackOverride().reset(); }
        } reset;
        const unsigned version = GetDirectXVersion();
        EXPECT_EQ(version, row.version);
        // Of the table's answers only 0x801 reaches the 0x800 limit; 0x700, with the SoundFont
        // unreadable, still falls short.
        EXPECT_EQ(version >= 0x800, row.version == 0x801);
        // Every failure says why once; the library is let go whenever it was loaded.
        EXPECT_EQ(synth.reports.size(), row.version == 0x801 ? 0u : 1u);
        for (const std::string& r : synth.reports) EXPECT_TRUE(r.ends_with("\r\n")) << r;
        // A library that did not load gave no handle, so there is nothing to close.
        EXPECT_EQ(synth.closed, synth.loads ? 1 : 0);
    }
}

// With FluidSynth and a General MIDI SoundFont installed (scripts/setup.sh), conversion works.
TEST(CdProbe, ThisMachinesSynthConverts) {
    if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2"))
        GTEST_SKIP() << "no General MIDI SoundFont";
    // No override is set here, so the probe asks the installed libraries.
    EXPECT_GE(GetDirectXVersion(), 0x800u);
}

}  // namespace probe_test
