// The PC-keyboard note map: the notes a held key sends, Shift and Ctrl as part of the key, the
// keys the message loop hands it, its settings and its default keys.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "midi/performance/keyboard_map.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/ports.h"
#include "operations/properties.h"
#include "platform/dynlib.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/mididevices.h"
#include "platform/profile.h"

namespace keyboard_map_test {

// A stand-in timer library that keeps what it is sent.
struct Library {
    static inline std::vector<std::pair<DWORD, DWORD>> messages;
    static int InitializeDll(HWND) { return 1; }
    static int MidiMessage(DWORD word, DWORD mask) { return messages.emplace_back(word, mask), 1; }
};

ly::MidiDeviceInfo Device(const std::string& name) {
    ly::MidiDeviceInfo info;
    info.name = name;
    info.technology = MOD_MIDIPORT;
    info.channelMask = 0xFFFF;
    return info;
}

// Program settings with the 128 key settings, two output devices of which the user chose the
// first (port 1), the stand-in library and the map.
struct KeyboardMap : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    IPropertiesOwner settings;
    std::unique_ptr<ly::ScopedService<ly::ProgramSettingsService>> settingsGuard;
    std::unique_ptr<ly::ScopedService<ly::MidiDeviceSourceService>> devices;
    std::unique_ptr<CMidiPortManager> ports;
    ly::MessageTarget window;
    std::unique_ptr<CMidiKeyboardMap> map;

    void SetUp() override {
        settings.NewSettingSet();
        for (int n = 0; n < 128; ++n) settings.AddDwordItem(1301 + n, true, 0);
        settingsGuard = std::make_unique<ly::ScopedService<ly::ProgramSettingsService>>(&settings);
        devices = std::make_unique<ly::ScopedService<ly::MidiDeviceSourceService>>(
            std::make_shared<ly::FixedMidiDevices>(
                std::vector<ly::MidiDeviceInfo>{Device("Synth A"), Device("Synth B")},
                std::vector<ly::MidiDeviceInfo>{}));
        WriteProfileString("Midi Devs", "OutDevNames", "Synth A\n");
        ports = std::make_unique<CMidiPortManager>();
        ly::RegisterInProcessLibrary("KeyboardMapTimer",
                                     {{"InitializeDll", reinterpret_cast<void*>(&Library::InitializeDll)},
                                      {"MidiMessage", reinterpret_cast<void*>(&Library::MidiMessage)}});
        ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "KeyboardMapTimer"));
        Library::messages.clear();
        map = std::make_unique<CMidiKeyboardMap>();
    }
    void TearDown() override {
        ly::SetKeyStateForTest(VK_SHIFT, false);
        ly::SetKeyStateForTest(VK_CONTROL, false);
        map.reset();
        FreeMidiLibrary();
        ly::UnregisterInProcessLibrary("KeyboardMapTimer");
    }
    std::vector<std::pair<DWORD, DWORD>> Sent() { return std::exchange(Library::messages, {}); }
};

TEST_F(KeyboardMap, AHeldKeySendsOneNoteOnAndItsReleaseOneNoteOff) {
    map->LoadFromRows({{'C', 38}});
    map->Enable(false);
    EXPECT_EQ(map->GetOutputPort(), 1);
    map->OnKeyDown('C', 1, 0);
    // Auto-repeat: the key was already down.
    map->OnKeyDown('C', 1, 0x4000);
    map->OnKeyDown('C', 1, 0x4000);
    map->OnKeyUp('C', 1, 0xC000);
    // Note 38 at velocity 85 on channel 10 of port 1, to port 1.
    const std::vector<std::pair<DWORD, DWORD>> expected = {{0x01552699, 0x2}, {0x01552689, 0x2}};
    EXPECT_EQ(Sent(), expected);
    // An unmapped key, and any key while note input is off, send nothing.
    map->OnKeyDown('Q', 1, 0);
    map->Disable();
    map->OnKeyDown('C', 1, 0);
    map->OnKeyUp('C', 1, 0xC000);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KeyboardMap, WhileRecordingTheKeysGoInAsChannelTenInputThroughTheMessageLoop) {
    map->LoadFromRows({{'C', 38}, {' ', 40}});
    const MSG down{nullptr, WM_KEYDOWN, 'C', 1 | 0x2E << 16, 0};
    const MSG up{nullptr, WM_KEYUP, 'C', static_cast<LPARAM>(static_cast<LONG>(0xC02E0001u)), 0};
    const MSG space{nullptr, WM_KEYDOWN, VK_SPACE, 1 | 0x39 << 16, 0};
    const MSG character{nullptr, WM_CHAR, 'c', 1, 0};

    // Sounding only: the message loop keeps its keys.
    map->Enable(false);
    EXPECT_FALSE(map->PreTranslate(&down));
    EXPECT_TRUE(Sent().empty());

    map->Enable(true);
    EXPECT_TRUE(map->PreTranslate(&down));
    EXPECT_TRUE(map->PreTranslate(&up));
    EXPECT_FALSE(map->PreTranslate(&space)) << "the space bar is never taken, mapped or not";
    EXPECT_FALSE(map->PreTranslate(&character));
    const std::vector<std::pair<DWORD, DWORD>> expected = {{0x9E552699, 0x2}, {0x9E552689, 0x2}};
    EXPECT_EQ(Sent(), expected);
}

TEST_F(KeyboardMap, ShiftAndCtrlArePartOfTheKey) {
    map->LoadFromRows({{'Z', 35}, {0x4000 | 'Z', 36}, {0x8000 | 'X', 37}});
    map->Enable(false);
    const struct {
        bool shift, ctrl;
        UINT vk;
        int note;  // -1: nothing sounds
    } table[] = {
        {false, false, 'Z', 35}, {true, false, 'Z', 36}, {false, true, 'Z', -1},
        {false, false, 'X', -1}, {false, true, 'X', 37}, {true, true, 'X', -1},
    };
    for (const auto& row : table) {
        ly::SetKeyStateForTest(VK_SHIFT, row.shift);
        ly::SetKeyStateForTest(VK_CONTROL, row.ctrl);
        map->OnKeyDown(row.vk, 1, 0);
        const auto sent = Sent();
        if (row.note < 0) {
            EXPECT_TRUE(sent.empty()) << row.vk << row.shift << row.ctrl;
        } else {
            ASSERT_EQ(sent.size(), 1u) << row.vk << row.shift << row.ctrl;
            EXPECT_EQ(sent[0].first, 0x01550099u | static_cast<DWORD>(row.note) << 8);
        }
    }
}

TEST_F(KeyboardMap, SaveAndLoadKeepTheMapAndUnmappedNotesAreZero) {
    settings.SetSettingDword(1301 + 50, 'P');
    map->LoadFromRows({{'C', 38}, {0x4000 | 'Z', 36}, {0xC000 | 'K', 81}});
    map->Save();
    std::map<int, std::uint32_t> stored;
    for (int n = 0; n < 128; ++n)
        if (settings.GetSettingDword(1301 + n)) stored[n] = settings.GetSettingDword(1301 + n);
    EXPECT_EQ(stored, (std::map<int, std::uint32_t>{{36, 0x405A}, {38, 'C'}, {81, 0xC04B}}));

    const auto rows = map->Rows();
    CMidiKeyboardMap loaded;
    EXPECT_EQ(loaded.Rows(), rows);

    // A later note takes a key over from an earlier one.
    settings.SetSettingDword(1301 + 40, 'C');
    loaded.Load();
    EXPECT_EQ(loaded.NoteOf('C'), 40);
    EXPECT_EQ(loaded.GetKey(38), 0u);
}

TEST_F(KeyboardMap, DefaultKeysComeFromTheLayout) {
    const std::map<int, std::uint32_t> us = {
        {35, 'Z'},  {36, 'X'}, {38, 'C'}, {40, 'V'}, {41, 'A'}, {42, 'N'}, {44, 'M'}, {45, 'S'},
        {46, 0xBC}, {48, 'D'}, {49, 'J'}, {51, 'H'}, {54, 'B'}, {63, 'G'}, {64, 'F'}, {81, 'K'},
    };
    std::map<int, std::uint32_t> found;
    for (int n = 0; n < 128; ++n)
        if (const auto key = CMidiKeyboardMap::VirtualKeyForChar(n)) found[n] = key;
    EXPECT_EQ(found, us);
    map->LoadDefaults();
    EXPECT_EQ(map->Rows().size(), us.size());
    EXPECT_EQ(map->NoteOf(0xBC), 46);

    // A layout that types 'x' with Shift+Y and has no 'z': Shift becomes the key's Shift bit and
    // a character without a key gives no default.
    ly::ScopedService<ly::KeyboardLayoutService> layout([](char c) -> SHORT {
        if (c == 'z') return -1;
        if (c == 'x') return 0x0159;
        return ly::UsLayoutKeyScan(c);
    });
    EXPECT_EQ(CMidiKeyboardMap::VirtualKeyForChar(35), 0u);
    EXPECT_EQ(CMidiKeyboardMap::VirtualKeyForChar(36), 0x4059u);
}

}  // namespace keyboard_map_test
