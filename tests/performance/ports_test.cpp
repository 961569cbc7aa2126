// The MIDI port manager: device records, the device names kept in the profile, channel slots,
// registration and the assignment of a document's instruments to ports and channels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/ports.h"
#include "operations/properties.h"
#include "platform/dynlib.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "score/score.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/linked_score.h"
#include "tests/support/score_grid.h"

namespace ports_test {

using miditest::Document;

// Voices, channel mask and support differ from the mapper's 16, 0xFFFF and 2, so a test can tell a
// record filled from the device from the mapper's own.
ly::MidiDeviceInfo Device(const std::string& name, WORD technology = MOD_MIDIPORT) {
    ly::MidiDeviceInfo info;
    info.name = name;
    info.technology = technology;
    info.voices = 24;
    info.notes = 8;
    info.channelMask = 0x00FF;
    info.support = MIDICAPS_VOLUME;
    return info;
}

// A fixed device list and an empty profile of their own.
struct Devices {
    // Declare a Devices before the manager under test: the manager takes its ports from the source
    // and its masks from the profile when it is built.
    ly::ScopedMemoryProfile profile;
    ly::ScopedService<ly::MidiDeviceSourceService> source;
    explicit Devices(std::vector<ly::MidiDeviceInfo> outputs = {Device("Synth A"), Device("Synth B")},
                     std::vector<ly::MidiDeviceInfo> inputs = {Device("Keys"), Device("Pads")})
        : source(std::make_shared<ly::FixedMidiDevices>(std::move(outputs), std::move(inputs))) {}
};

// A port manager whose ports and masks a test may set.
struct Manager : CMidiPortManager {
    using CMidiPortManager::m_dwInputMask;
    using CMidiPortManager::m_dwOutputMask;
    using CMidiPortManager::m_ports;
    // The index is the port number, with the mapper at 0 and device n at n + 1. It is not checked
    // against the list.
    CMidiOutPort& Port(int port) { return m_ports[static_cast<std::size_t>(port)]; }
};

// A stand-in timer library that records its command words and answers StopEcho as told.
struct Library {
    // The library's entries are plain function pointers without an object, so what they record has
    // to be static. The constructor empties it, or one test would see the words of the test
    // before.
    static inline std::vector<std::pair<DWORD, DWORD>> messages;
    static inline int echoRunning = 0;
    static inline std::vector<std::pair<DWORD, DWORD>> echoStarts;
    static int InitializeDll(HWND) { return 1; }
    // The comma operator records the word first and then answers 1.
    static int MidiMessage(DWORD word, DWORD mask) { return messages.emplace_back(word, mask), 1; }
    static int StopEcho() { return echoRunning; }
    static int StartEcho(DWORD inputs, DWORD outputs) { return echoStarts.emplace_back(inputs, outputs), 1; }

    ly::MessageTarget window;
    Library() {
        messages.clear();
        echoStarts.clear();
        echoRunning = 0;
        ly::RegisterInProcessLibrary("PortsTimer",
                                     {{"InitializeDll", reinterpret_cast<void*>(&InitializeDll)},
                                      {"MidiMessage", reinterpret_cast<void*>(&MidiMessage)},
                                      {"StopEcho", reinterpret_cast<void*>(&StopEcho)},
                                      {"StartEcho", reinterpret_cast<void*>(&StartEcho)}});
        EXPECT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "PortsTimer"));
    }
    // The library is let go before its name is unregistered, the reverse of the order in the
    // constructor.
    ~Library() {
        FreeMidiLibrary();
        ly::UnregisterInProcessLibrary("PortsTimer");
    }
};

// An instrument of the document's list: program, transposition, percussion, lock, port, channel,
// uses (0: not in use, 1: in use without notes, 2: sounding).
struct InstrumentRow {
    // The rows use designated initializers, so they must name the fields in this order. What a row
    // leaves out is melodic, unlocked, on port 0 and channel 0, and sounding.
    int program = 0;
    int transposition = 0;
    bool percussion = false;
    bool locked = false;
    int port = 0;
    int channel = 0;
    int uses = 2;
};

// The instrument is created through the document's list, so the order of the Make calls is the
// order in which the instruments were added. The tests do not delete it themselves.
CMidiInstrument* Make(Document& doc, const InstrumentRow& s) {
    CMidiInstrument* instrument = doc.instruments.CreateInstrument();
    instrument->SetProgramOverride(s.program);
    instrument->SetTransposition(s.transposition);
    instrument->SetPercussion(s.percussion);
    instrument->SetLocked(s.locked);
    instrument->SetPort(s.port);
    instrument->SetChannel(s.channel);
    // With 0 no use is added at all, 1 adds a use without notes and 2 a sounding one. The
    // assignment treats the three differently.
    if (s.uses > 0) instrument->AddUse(s.uses == 2);
    return instrument;
}

// The pairs are (port, channel) in the order of the argument, so they can be compared with a table
// whatever order the assignment worked in.
std::vector<std::pair<int, int>> Places(const std::vector<CMidiInstrument*>& instruments) {
    std::vector<std::pair<int, int>> places;
    for (const CMidiInstrument* i : instruments) places.emplace_back(i->GetPort(), i->GetChannel());
    return places;
}

TEST(MidiPorts, RecordsOfTheMapperAndTheDevices) {
    Devices devices({Device("Synth A", MOD_SWSYNTH)}, {Device("Keys")});
    const MidiOutPortList ports = EnumerateMidiOutDevices();
    ASSERT_EQ(ports.size(), 2u);
    const MIDIOUTCAPSA& mapper = ports[0].GetCaps();
    // The mapper is not one of the source's devices. It is put in front with the id -1, which is
    // why one device gives two records.
    EXPECT_EQ(ports[0].GetDeviceId(), -1);
    EXPECT_EQ(ports[0].GetPortNumber(), 0);
    EXPECT_EQ(ports[0].GetName(), "MIDI Mapper");
    // The mapper's record is filled with fixed values: 5 is MOD_MAPPER and a support of 2 is
    // MIDICAPS_LRVOLUME.
    EXPECT_EQ(mapper.wTechnology, 5);
    EXPECT_EQ(mapper.wVoices, 16);
    EXPECT_EQ(mapper.wNotes, 1);
    EXPECT_EQ(mapper.wChannelMask, 0xFFFF);
    EXPECT_EQ(mapper.dwSupport, 2u);
    EXPECT_EQ(ports[1].GetPortNumber(), 1);
    EXPECT_EQ(ports[1].GetName(), "Synth A");
    EXPECT_EQ(ports[1].GetCaps().wTechnology, MOD_SWSYNTH);
    EXPECT_EQ(ports[1].GetCaps().wVoices, 24);
    EXPECT_EQ(ports[1].GetCaps().dwSupport, MIDICAPS_VOLUME);
    // A device the system does not know leaves zeroes.
    const CMidiOutPort missing(4);
    // The source has only output 0, so id 4 is unknown. The record is still built, with an empty
    // name.
    EXPECT_EQ(missing.GetName(), "");
    EXPECT_EQ(missing.GetCaps().wTechnology, 0);
    EXPECT_EQ(missing.GetCaps().wVoices, 0);
    const CMidiInDevice missingInput(1);
    EXPECT_EQ(missingInput.GetName(), "");
    const MidiInDeviceList inputs = EnumerateMidiInDevices();
    ASSERT_EQ(inputs.size(), 1u);
    // Inputs have no mapper in front, so here the position in the list is the device id.
    EXPECT_EQ(inputs[0].GetDeviceId(), 0);
    EXPECT_EQ(inputs[0].GetName(), "Keys");
    // A new port: levels 0xCCCC, one group (0, 6, 0x0200), 16 free slots; only channel 9 drums.
    const CMidiOutPort& port = ports[1];
    EXPECT_EQ(port.m_wLevelA, 0xCCCC);
    EXPECT_EQ(port.m_wLevelB, 0xCCCC);
    ASSERT_EQ(port.m_groups.size(), 1u);
    EXPECT_EQ(port.m_groups[0].value1, 0u);
    EXPECT_EQ(port.m_groups[0].value2, 6u);
    EXPECT_EQ(port.m_groups[0].mask, 0x0200u);
    for (int c = 0; c < 16; ++c) {
        const CMidiOutPort::ChannelSlot& slot = port.m_slots[static_cast<std::size_t>(c)];
        EXPECT_EQ(slot.group, 0);
        EXPECT_EQ(slot.program, 255);
        EXPECT_EQ(slot.volume, 100);
        EXPECT_EQ(slot.pan, 64);
        EXPECT_EQ(slot.transposition, 0);
        // The slot names the group and bit c of the group's mask decides: 0x0200 is 1 << 9.
        EXPECT_EQ(port.IsPercussionChannel(c), c == 9) << c;
    }
    // Channels outside 0 to 15 have no slot and answer false.
    EXPECT_FALSE(port.IsPercussionChannel(16));
    EXPECT_FALSE(port.IsPercussionChannel(-1));
}

// The devices of an earlier run are found by their exact names; without any the mapper plays
// and the first input records, unless the user chose no input.
TEST(MidiPorts, DeviceNamesFromTheProfile) {
    const struct {
        const char* outputs;  // null: nothing stored
        const char* inputs;
        // In both masks device n has bit n + 1. For outputs bit 0 is the mapper, and inputs count
        // the same way, so Keys is 0x2 and Pads 0x4. "Synth A" and "Port" are devices 0 and 2,
        // which gives 0x2 | 0x8 = 0xA.
        DWORD outputMask, inputMask;
    } table[] = {
        {nullptr, nullptr, 0x1, 0x2},
        {"", "", 0x1, 0x0},  // no input chosen stays so
        {"Synth B\n", "Pads\n", 0x4, 0x4},
        {"Synth A\nPort\n", "Keys\nPads\n", 0xA, 0x6},
        {"synth a\n", "keys\n", 0x1, 0x2},          // case counts
        {"Gone\nPort\n", "Gone\nPads", 0x8, 0x4},   // an unknown name is skipped
        {"\n\nSynth B\n\n", "\nKeys\n", 0x4, 0x2},  // empty lines are skipped
        {"MIDI Mapper\nSynth A\n", "", 0x3, 0x0},
        {"Twin\n", "Pads\nPads\n", 0x10, 0x4},  // the first device of a name
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.outputs ? row.outputs : "(none)") + " / " +
                     (row.inputs ? row.inputs : "(none)"));
        Devices devices(
            {Device("Synth A"), Device("Synth B"), Device("Port"), Device("Twin"), Device("Twin")},
            {Device("Keys"), Device("Pads")});
        // A null leaves the entry unwritten, which is not the same as storing an empty string.
        // Without an entry the first input is chosen (0x2), while an empty entry chooses none
        // (0x0). Stored names of which none matches fall back like a missing entry.
        if (row.outputs) WriteProfileString("Midi Devs", "OutDevNames", row.outputs);
        if (row.inputs) WriteProfileString("Midi Devs", "InpDevNames", row.inputs);
        EXPECT_EQ(LoadOutputDeviceNames(), row.outputMask);
        EXPECT_EQ(LoadInputDeviceNames(), row.inputMask);
        // Built only now, because the manager reads the stored names in its constructor. Its masks
        // must agree with the two loading functions.
        Manager manager;
        EXPECT_EQ(manager.GetOutputMask(), row.outputMask);
        EXPECT_EQ(manager.GetInputDeviceMask(), row.inputMask);
        // Five devices and the mapper. Both devices named "Twin" are listed, though a stored name
        // finds only the first.
        EXPECT_EQ(manager.GetOutputPortCount(), 6);
        EXPECT_EQ(manager.GetInputDevices().size(), 2u);
    }
}

TEST(MidiPorts, NoInputDevicesAndInputsPastTheMaskBits) {
    {
        // The block ends this empty device list and its profile before the next ones are
        // installed.
        Devices devices({}, {});
        EXPECT_EQ(LoadInputDeviceNames(), 0u);
        // The mapper exists without any device, so there is still an output to fall back on, but
        // no input.
        EXPECT_EQ(LoadOutputDeviceNames(), 0x1u);
        Manager manager;
        EXPECT_EQ(manager.GetOutputPortCount(), 1);
        EXPECT_EQ(manager.GetFirstSelectedPort(), 0);
    }
    // Input 31 would need bit 32: it is never chosen.
    std::vector<ly::MidiDeviceInfo> inputs;
    for (int i = 0; i < 33; ++i) inputs.push_back(Device("In" + std::to_string(i)));
    Devices devices({}, inputs);
    WriteProfileString("Midi Devs", "InpDevNames", "In31\nIn32\nIn30\n");
    // Input n has bit n + 1, so In30 gets bit 31, the last of the 32. In31 and In32 are skipped
    // without disturbing the name after them.
    EXPECT_EQ(LoadInputDeviceNames(), 0x80000000u);
    WriteProfileString("Midi Devs", "InpDevNames", "In31\n");
    // With In31 alone nothing can be chosen, and the first input is taken as for an unknown name.
    EXPECT_EQ(LoadInputDeviceNames(), 0x2u);
}

TEST(MidiPorts, QueriesOfSelectionDrumChannelsAndColours) {
    Devices devices;
    IPropertiesOwner settings;
    settings.NewSettingSet();
    // Sixteen items, one for each channel, with values that differ in the last digit, so the
    // colour returned shows which item was read.
    for (int i = 0; i < 16; ++i) settings.AddDwordItem(1284 + i, false, 0x10000u + static_cast<unsigned>(i));
    ly::ScopedService<ly::ProgramSettingsService> guard(&settings);
    Manager manager;
    EXPECT_EQ(manager.GetChannelColor(0), 0x10000u);
    // The channel wraps at 16: 17 gives the colour of channel 1.
    EXPECT_EQ(manager.GetChannelColor(17), 0x10001u);
    EXPECT_EQ(manager.GetChannelColor(15), 0x1000Fu);
    manager.m_dwOutputMask = 0x6;
    // The lowest set bit wins: 0x6 has bits 1 and 2.
    EXPECT_EQ(manager.GetFirstSelectedPort(), 1);
    manager.m_dwOutputMask = 0;
    // With no port selected the answer is -1, which must not be used as an index into the ports.
    EXPECT_EQ(manager.GetFirstSelectedPort(), -1);
    EXPECT_TRUE(manager.IsChannelEnabled(2, 9));
    EXPECT_FALSE(manager.IsChannelEnabled(2, 8));
    // Two devices and the mapper make ports 0 to 2, so port 3 does not exist and the answer is
    // false.
    EXPECT_FALSE(manager.IsChannelEnabled(3, 9));
    // A channel refers to a group; the group's mask says which channels play drums.
    manager.Port(1).m_groups.push_back({1, 2, 0x0003});
    manager.Port(1).m_slots[0].group = 1;
    manager.Port(1).m_slots[9].group = 1;
    // Both slots now refer to group 1, whose mask 0x0003 holds channels 0 and 1. Channel 0
    // therefore plays drums and channel 9 no longer does, although group 0 still has its bit.
    EXPECT_TRUE(manager.IsChannelEnabled(1, 0));
    EXPECT_FALSE(manager.IsChannelEnabled(1, 9));
    manager.Port(1).m_slots[1].group = 7;  // no such group
    EXPECT_FALSE(manager.IsChannelEnabled(1, 1));
}

TEST(MidiPorts, ChannelSearchOverTheSelectedPorts) {
    Devices devices;
    Manager manager;
    manager.m_dwOutputMask = 0x6;               // ports 1 and 2
    manager.Port(1).m_groups[0].mask = 0xFFFF;  // port 1: drums only
    int port = -1, channel = -1;
    // The search goes through the selected ports in ascending order. Port 1 has no melodic channel
    // left, so the first one is channel 0 of port 2.
    ASSERT_TRUE(manager.FindChannel(false, port, channel));
    EXPECT_EQ(std::make_pair(port, channel), std::make_pair(2, 0));
    ASSERT_TRUE(manager.FindPercussionChannel(port, channel));
    EXPECT_EQ(std::make_pair(port, channel), std::make_pair(1, 0));
    int melodic = 0, percussion = 0;
    manager.CountChannels({}, melodic, percussion);
    // Port 1 gives 16 drum channels and port 2 gives one, together 17. The 15 melodic ones are all
    // on port 2.
    EXPECT_EQ(melodic, 15);
    EXPECT_EQ(percussion, 17);
    // The keys are (port, channel), and the instruments may be null since only the places matter
    // here. (2, 1) takes a melodic channel, while (2, 9) and (1, 3) take drum channels, which
    // leaves 14 and 15.
    const MidiChannelAssignment taken = {{{2, 1}, nullptr}, {{2, 9}, nullptr}, {{1, 3}, nullptr}};
    manager.CountChannels(taken, melodic, percussion);
    EXPECT_EQ(melodic, 14);
    EXPECT_EQ(percussion, 15);
    port = 2, channel = 0;
    // The place passed in is where the search starts from, and it is not itself a candidate: after
    // (2, 0) comes (2, 1), which is taken, so the answer is (2, 2).
    ASSERT_TRUE(manager.NextFreeChannel(false, taken, port, channel));
    EXPECT_EQ(std::make_pair(port, channel), std::make_pair(2, 2));
    port = 1, channel = 2;
    ASSERT_TRUE(manager.NextFreeChannel(true, taken, port, channel));
    EXPECT_EQ(std::make_pair(port, channel), std::make_pair(1, 4));
    port = 1, channel = 15;
    // From the last channel of port 1 the search goes on to port 2, whose only drum channel is
    // taken.
    EXPECT_FALSE(manager.NextFreeChannel(true, taken, port, channel)) << "(2, 9) is taken";
    port = 2, channel = 15;
    // The search does not wrap round: (2, 0) and (2, 2) are free but lie before the starting
    // place.
    EXPECT_FALSE(manager.NextFreeChannel(false, taken, port, channel));
    // Free slots: the program is 255.
    manager.Port(2).m_slots[0].program = 4;
    // This search looks at the programs in the slots and not at an assignment. Slot (2, 0) now has
    // program 4, so (2, 1) is the first free one.
    ASSERT_TRUE(manager.FindFreeChannelSlot(false, port, channel));
    EXPECT_EQ(std::make_pair(port, channel), std::make_pair(2, 1));
    for (auto& slot : manager.Port(2).m_slots) slot.program = 0;
    // Program 0 is a real program, so these slots count as occupied. A failed search still sets
    // the place to (0, 0), even though port 0 is not selected here, so the caller has to look at
    // the result.
    EXPECT_FALSE(manager.FindFreeChannelSlot(false, port, channel));
    EXPECT_EQ(std::make_pair(port, channel), std::make_pair(0, 0));
}

TEST(MidiPorts, LevelsGoOutAsCommandWords) {
    Devices devices;
    Library library;
    Manager manager;
    manager.m_dwOutputMask = 0x5;  // the mapper and Synth B
    manager.Port(2).m_wLevelA = 0xFFFF;
    manager.Port(2).m_wLevelB = 0x8000;
    // Sending for one port does not ask whether it is selected: port 1 is not in the mask, yet its
    // three words come first.
    manager.Port(1).SendPortLevels();
    // This one sends only for the selected ports, in ascending order, here 0 and 2.
    manager.ResendPortLevels();
    // (max(A, B) * 100 / 0xFFFF): 0xCCCC -> 80, 0xFFFF -> 100.
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {0x8301CCCC, 0}, {0x8401CCCC, 0}, {0x85010050, 0}, {0x8300CCCC, 0}, {0x8400CCCC, 0},
        {0x85000050, 0}, {0x8302FFFF, 0}, {0x84028000, 0}, {0x85020064, 0},
    };
    // The top byte is the command, the next one the port and the low 16 bits the value. For port 2
    // the larger level counts: 0xFFFF * 100 / 0xFFFF = 100 = 0x64, whatever the lower level 0x8000
    // is.
    EXPECT_EQ(Library::messages, expected);
}

// The devices dialog works on the manager's lists and masks; OK takes the new masks and
// restarts thru when it was running.
namespace dialog {
// What the manager handed to the dialog, copied before the dialog changes the masks.
struct Seen {
    std::vector<std::string> outputs, inputs;
    DWORD outputMask = 0, inputMask = 0;
};
inline Seen seen;
inline bool answer = true;
// Both masks are changed whatever the answer will be. A refused dialog thus shows that the manager
// drops the new masks, and an accepted one that it takes them.
bool Run(CWnd*, const MidiOutPortList& outputs, const MidiInDeviceList& inputs, DWORD& outputMask,
         DWORD& inputMask) {
    seen = {};
    for (const CMidiOutPort& port : outputs) seen.outputs.push_back(port.GetName());
    for (const CMidiInDevice& device : inputs) seen.inputs.push_back(device.GetName());
    seen.outputMask = outputMask;
    seen.inputMask = inputMask;
    outputMask = 0x4;
    inputMask = 0x0;
    return answer;
}
}  // namespace dialog

TEST(MidiPorts, DevicesDialog) {
    Devices devices;
    Library library;
    IPropertiesOwner settings;
    settings.NewSettingSet();
    settings.AddBoolItem(1429, false, true);
    ly::ScopedService<ly::ProgramSettingsService> guard(&settings);
    WriteProfileString("Midi Devs", "OutDevNames", "Synth A\n");
    Manager manager;
    // Without the service there is nothing to run, and the call answers false as if the dialog had
    // been cancelled.
    EXPECT_FALSE(manager.ShowDevicesDialog(nullptr)) << "no dialog installed";
    ly::ScopedService<MidiDevicesDialogService> runner(&dialog::Run);
    // Thru stops while the dialog runs and starts again on the devices then chosen.
    const struct {
        bool ok;
        int echoRunning;
        DWORD outputMask, inputMask;
        std::size_t echoStarts;
    } table[] = {
        {false, 1, 0x2, 0x2, 1},
        {true, 0, 0x4, 0x0, 0},
        {true, 1, 0x4, 0x0, 1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.ok << " " << row.echoRunning);
        // Set again for each row, since an accepted row leaves 0x4 and 0x0 behind.
        manager.m_dwOutputMask = 0x2;
        manager.m_dwInputMask = 0x2;
        // StopEcho answers this value, which tells the manager whether thru was running and has to
        // be started again. Cancelling the dialog does not change that: the first row restarts
        // thru on the old output mask 0x2.
        Library::echoRunning = row.echoRunning;
        Library::echoStarts.clear();
        dialog::answer = row.ok;
        EXPECT_EQ(manager.ShowDevicesDialog(nullptr), row.ok);
        EXPECT_EQ(dialog::seen.outputs, (std::vector<std::string>{"MIDI Mapper", "Synth A", "Synth B"}));
        EXPECT_EQ(dialog::seen.inputs, (std::vector<std::string>{"Keys", "Pads"}));
        EXPECT_EQ(dialog::seen.outputMask, 0x2u);
        EXPECT_EQ(dialog::seen.inputMask, 0x2u);
        EXPECT_EQ(manager.GetOutputMask(), row.outputMask);
        EXPECT_EQ(manager.GetInputMask(), row.inputMask);
        ASSERT_EQ(Library::echoStarts.size(), row.echoStarts);
        // The second value of a start is the output mask. The second row has no start, so there is
        // no element to look at.
        if (row.echoStarts) EXPECT_EQ(Library::echoStarts[0].second, row.outputMask);
    }
}

// The dialog reads the devices afresh: a device plugged in since the start is offered, and the
// chosen devices stay chosen by name though their numbers changed.
TEST(MidiPorts, TheDevicesDialogListsDevicesPluggedInSinceTheStart) {
    Devices devices;
    Manager manager;
    // PortMaskBit takes the device id, not the port number: Synth B is device 1 and port 2.
    manager.m_dwOutputMask = PortMaskBit(1);  // Synth B
    manager.m_dwInputMask = PortMaskBit(0);   // Keys
    // A level unlike the initial one marks the port, so that it can be followed to its new number.
    manager.Port(2).m_wLevelA = 0x1234;
    // This source replaces the one of Devices until the end of the test. The new devices come
    // before Synth B and Keys, which moves Synth B from device 1 to 2 and Keys from 0 to 1.
    ly::ScopedService<ly::MidiDeviceSourceService> plugged(std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{Device("Synth A"), Device("New Synth"), Device("Synth B")},
        std::vector<ly::MidiDeviceInfo>{Device("New Keys"), Device("Keys")}));
    ly::ScopedService<MidiDevicesDialogService> runner(&dialog::Run);
    dialog::answer = false;
    EXPECT_FALSE(manager.ShowDevicesDialog(nullptr));
    EXPECT_EQ(dialog::seen.outputs,
              (std::vector<std::string>{"MIDI Mapper", "Synth A", "New Synth", "Synth B"}));
    EXPECT_EQ(dialog::seen.inputs, (std::vector<std::string>{"New Keys", "Keys"}));
    // The masks are translated by name before the dialog sees them. Keeping the old bits would
    // have selected New Synth and New Keys.
    EXPECT_EQ(dialog::seen.outputMask, PortMaskBit(2));
    EXPECT_EQ(dialog::seen.inputMask, PortMaskBit(1));
    // Synth B keeps its levels on its new port.
    ASSERT_EQ(manager.GetOutputPortCount(), 4);
    EXPECT_EQ(manager.Port(3).GetName(), "Synth B");
    EXPECT_EQ(manager.Port(3).m_wLevelA, 0x1234);
    // Port 2 is New Synth now and starts with the initial level, not with the 0x1234 that stood
    // under the same number.
    EXPECT_EQ(manager.Port(2).m_wLevelA, CMidiOutPort::kInitialLevel);
    // The answer is shared by the tests here, so its starting value is put back.
    dialog::answer = true;
}

namespace settingsdialog {
inline bool answer = true;
bool Run(CWnd*, MidiOutPortList& ports) {
    // Every port gets the same two groups. The slots are not touched and go on referring to group
    // 0.
    for (CMidiOutPort& port : ports) port.m_groups = {{3, 4, 0x0001}, {5, 6, 0x0400}};
    ports[0].m_wLevelA = 1;  // only the groups are taken back
    return answer;
}
}  // namespace settingsdialog

TEST(MidiPorts, InstrumentSettingsTakeTheChannelGroupsBack) {
    Devices devices;
    Manager manager;
    EXPECT_FALSE(manager.ShowInstrumentSettings(nullptr));
    ly::ScopedService<MidiInstrumentSettingsService> runner(&settingsdialog::Run);
    settingsdialog::answer = false;
    EXPECT_FALSE(manager.ShowInstrumentSettings(nullptr));
    // Run had already replaced the groups, so the single group left here shows that it worked on a
    // copy which cancelling throws away.
    EXPECT_EQ(manager.Port(1).m_groups.size(), 1u);
    settingsdialog::answer = true;
    EXPECT_TRUE(manager.ShowInstrumentSettings(nullptr));
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(manager.Port(p).m_groups.size(), 2u);
        EXPECT_EQ(manager.Port(p).m_groups[1].mask, 0x0400u);
        // The slots still refer to group 0, whose mask is now 0x0001, so channel 0 plays drums and
        // channel 9 does not. The second group has no slot and has no effect.
        EXPECT_TRUE(manager.IsChannelEnabled(p, 0));
        EXPECT_FALSE(manager.IsChannelEnabled(p, 9));
    }
    EXPECT_EQ(manager.Port(0).m_wLevelA, 0xCCCC);
}

// What AssignInstruments makes of the instruments of one document on the ports selected.
TEST(MidiPorts, AssignInstruments) {
    // The rows go from enough channels to too few. While there are enough, each instrument in use
    // gets its own. When they run short, instruments share: with two melodic channels the two of
    // program 5 go to channel 0 despite different transpositions, and program 7 goes to 1. With
    // three channels the transpositions are kept apart as well, and the places follow the program,
    // so program 5 comes before 7 although it stands later in the list.
    const struct {
        const char* name;
        // 0x1 leaves only the mapper's 16 channels, and 0x4 only port 2. In the last row the
        // locked instruments keep their channels 3 and 9 but move to port 2.
        DWORD selected;
        // A set bit takes the channel away from the melodic instruments: 0xFFFE leaves one of
        // them, 0xFFFC two and 0xFFF8 three. This is how a row makes channels scarce.
        DWORD drums;  // the drum channels of every port
        // With a score the same four instruments are placed differently: program 7 keeps its place
        // at the front of the list and gets channel 0, and both of program 5 share channel 1
        // though their transpositions differ.
        bool score;
        // Sounding instruments are served before those without notes, which then share one
        // channel: with programs 1 and 3 silent, 2 and 4 take channels 0 and 1, and both silent
        // ones go to 2. Drums follow the same order among the drum channels, but two sounding
        // drums share the first one even if a second is free.
        std::vector<InstrumentRow> instruments;
        // In the order of the instruments. One that is not in use keeps the place it had, as (0,
        // 7) in the first row.
        std::vector<std::pair<int, int>> places;
        // True when each instrument in use got a channel of its own, false as soon as two of them
        // share, even if neither sounds.
        bool result;
    } table[] = {
        {"own channels after the locked one's",
         0x1,
         0x0200,
         false,
         {{.locked = true, .channel = 0},
          {.program = 1},
          {.program = 2, .uses = 1},
          {.percussion = true},
          {.program = 3, .channel = 7, .uses = 0}},
         {{0, 0}, {0, 1}, {0, 2}, {0, 9}, {0, 7}},
         true},
        {"two sounding on one channel",
         0x1,
         0xFFFE,
         false,
         {{.program = 1, .channel = 4}, {.program = 2, .channel = 5}},
         {{0, 0}, {0, 0}},
         false},
        {"two not sounding on one channel",
         0x1,
         0xFFFE,
         false,
         {{.program = 1, .channel = 4, .uses = 1}, {.program = 1, .channel = 5, .uses = 1}},
         {{0, 0}, {0, 0}},
         false},
        {"sharing by program without a score",
         0x1,
         0xFFFC,
         false,
         {{.program = 5}, {.program = 5, .transposition = 12}, {.program = 7}, {.program = 9, .uses = 1}},
         {{0, 0}, {0, 0}, {0, 1}, {0, 1}},
         false},
        {"sharing by program and transposition without a score",
         0x1,
         0xFFF8,
         false,
         {{.program = 7}, {.program = 5, .transposition = 12}, {.program = 5}, {.program = 9, .uses = 1}},
         {{0, 2}, {0, 1}, {0, 0}, {0, 2}},
         false},
        {"sharing with a score",
         0x1,
         0xFFF8,
         true,
         {{.program = 7}, {.program = 5, .transposition = 12}, {.program = 5}, {.program = 9, .uses = 1}},
         {{0, 0}, {0, 1}, {0, 1}, {0, 2}},
         false},
        {"sounding ones first, the rest share the next",
         0x1,
         0xFFF8,
         false,
         {{.program = 1, .uses = 1}, {.program = 2}, {.program = 3, .uses = 1}, {.program = 4}},
         {{0, 2}, {0, 0}, {0, 2}, {0, 1}},
         false},
        {"drums share the locked drum channel",
         0x1,
         0x0200,
         false,
         {{.percussion = true, .locked = true, .channel = 9},
          {.percussion = true, .channel = 3},
          {.percussion = true, .channel = 4}},
         {{0, 9}, {0, 9}, {0, 9}},
         false},
        {"drums share the first drum channel",
         0x1,
         0x0600,
         false,
         {{.percussion = true}, {.percussion = true}, {.percussion = true, .uses = 1}},
         {{0, 9}, {0, 9}, {0, 9}},
         false},
        {"sounding drums first, the rest share the next",
         0x1,
         0x0600,
         false,
         {{.percussion = true, .uses = 1}, {.percussion = true}, {.percussion = true, .uses = 1}},
         {{0, 10}, {0, 9}, {0, 10}},
         false},
        {"a locked instrument on a port not selected moves",
         0x4,
         0x0200,
         false,
         {{.program = 1},
          {.locked = true, .port = 1, .channel = 3},
          {.percussion = true, .locked = true, .port = 0, .channel = 9}},
         {{2, 0}, {2, 3}, {2, 9}},
         true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Devices devices;
        Manager manager;
        manager.m_dwOutputMask = row.selected;
        // All slots of a new port refer to group 0, so changing its mask is enough to set the drum
        // channels.
        for (int p = 0; p < 3; ++p) manager.Port(p).m_groups[0].mask = row.drums;
        Document doc;
        CScore score;
        if (row.score) doc.midi.SetPeer(&score);
        std::vector<CMidiInstrument*> instruments;
        for (const InstrumentRow& setup : row.instruments) instruments.push_back(Make(doc, setup));
        EXPECT_EQ(manager.AssignInstruments(&doc.midi), row.result);
        EXPECT_EQ(Places(instruments), row.places);
        // The score is declared after the document and is destroyed first, so the document has to
        // let go of it here.
        if (row.score) doc.midi.UnlinkScorePeer();
    }
}

// With a score, sounding instruments that share are grouped by the staff they play on first.
TEST(MidiPorts, AssignInstrumentsGroupsByStaffWithAScore) {
    Devices devices;
    Manager manager;
    manager.Port(0).m_groups[0].mask = 0xFFF8;  // three melodic channels
    lytest::ScoreGrid<perftest::Document> grid(3, 1);
    // The CMidi, its document and the score are tied together by hand, since the assignment has to
    // find the score to group by staff.
    CMidi midi;
    midi.SetDocument(&grid.doc);
    grid.doc.midi = &midi;
    midi.SetScore(&grid.score);
    // (staff, voice, program): by staff and program there are four groups, by staff three.
    const int table[][3] = {{0, 0, 5}, {0, 1, 7}, {1, 0, 5}, {2, 0, 9}};
    std::vector<CMidiInstrument*> instruments;
    for (const auto& row : table) {
        CMidiInstrument* instrument = grid.doc.instruments.CreateInstrument();
        instrument->SetStaff(grid.Staff(row[0]), row[1]);
        instrument->SetProgramOverride(row[2]);
        // Bit 15 is in the drum mask, so none of the expected places can be a channel that was
        // merely kept.
        instrument->SetChannel(15);
        instrument->AddUse(true);
        instruments.push_back(instrument);
    }
    EXPECT_FALSE(manager.AssignInstruments(&midi));
    // Four groups do not fit three channels, so the programs of staff 0 are merged on channel 0
    // and staves 1 and 2 get their own. Grouping by program alone would also need three channels
    // but would put the third instrument with the first.
    EXPECT_EQ(Places(instruments), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 1}, {0, 2}}));
    // The score and the instruments are detached while the CMidi still exists: it is declared
    // after the grid and is destroyed before it.
    midi.SetScore(nullptr);
    grid.doc.instruments.Clear();
}

// Registration fills the slots; an instrument that leaves frees its slot unless another still
// plays there.
TEST(MidiPorts, RegisterAndUnregister) {
    Devices devices;
    Manager manager;
    Document doc;
    CMidiInstrument* a = Make(doc, {.program = 5, .locked = true, .channel = 3});
    CMidiInstrument* b = Make(doc, {.program = 7, .transposition = -2, .locked = true, .channel = 3});
    CMidiInstrument* c = Make(doc, {.program = 9});
    CMidiInstrument* d = Make(doc, {.percussion = true, .channel = 2});
    a->SetVolume(90);
    manager.Register(a);
    // Registration is counted: the second call raises the count to 2, and two Unregister calls are
    // needed before the instrument leaves.
    manager.Register(a);
    EXPECT_EQ(manager.GetRegisterCount(a), 2);
    EXPECT_EQ(manager.GetSlot(0, 3).program, 5);
    EXPECT_EQ(manager.GetSlot(0, 3).volume, 90);
    manager.Register(b);
    const ly::MidiPortSlot shared = manager.GetSlot(0, 3);
    // The slot holds the values of the instrument registered last, so b replaces the program of a
    // and also its volume of 90.
    EXPECT_EQ(shared.program, 7);
    EXPECT_EQ(shared.transposition, -2);
    EXPECT_EQ(shared.volume, 100);
    manager.Register(c);  // the first free melodic slot
    manager.Register(d);  // the first free drum slot
    EXPECT_EQ(std::make_pair(c->GetPort(), c->GetChannel()), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(d->GetPort(), d->GetChannel()), std::make_pair(0, 9));
    EXPECT_EQ(manager.GetSlot(0, 0).program, 9);
    EXPECT_TRUE(manager.HasInstrument(d));
    // Two instruments can stand at one place. The one registered twice has a single entry there,
    // so the count is 2 and not 3.
    EXPECT_EQ(manager.GetAssignment().count({0, 3}), 2u);

    manager.Unregister(b);
    EXPECT_FALSE(manager.HasInstrument(b));
    // The values of b stay in the slot after it has left. They are not set back to those of a.
    EXPECT_EQ(manager.GetSlot(0, 3).program, 7) << "a still plays there";
    manager.Unregister(a);
    // The count of a went from 2 to 1, so it still holds the slot.
    EXPECT_EQ(manager.GetSlot(0, 3).program, 7);
    EXPECT_TRUE(manager.HasInstrument(a));
    manager.Unregister(a);
    EXPECT_FALSE(manager.HasInstrument(a));
    // The last instrument at the place has gone, and 255 marks the slot free again.
    EXPECT_EQ(manager.GetSlot(0, 3).program, 255);
    manager.UnregisterAll(&doc.midi);
    EXPECT_FALSE(manager.HasInstrument(c));
    EXPECT_EQ(manager.GetSlot(0, 0).program, 255);
    EXPECT_EQ(manager.GetSlot(0, 9).program, 255);
    EXPECT_TRUE(manager.GetAssignment().empty());
    // A slot freed by hand; bad places are refused.
    EXPECT_TRUE(manager.AssignSlot(0, 5, c));
    EXPECT_EQ(manager.GetSlot(0, 5).program, 9);
    // A null instrument frees the slot.
    EXPECT_TRUE(manager.AssignSlot(0, 5, nullptr));
    EXPECT_EQ(manager.GetSlot(0, 5).program, 255);
    // Ports run from 0 to 2 here and channels from 0 to 15, so both calls are one past the end.
    EXPECT_FALSE(manager.AssignSlot(3, 0, c));
    EXPECT_FALSE(manager.AssignSlot(0, 16, c));
}

TEST(MidiPorts, RegisterWithoutAFreeSlotTakesPortZeroChannelZero) {
    Devices devices;
    Manager manager;
    manager.m_dwOutputMask = 0x4;
    manager.Port(2).m_groups[0].mask = 0xFFFE;  // one melodic channel
    Document doc;
    CMidiInstrument* a = Make(doc, {.program = 1, .channel = 6});
    CMidiInstrument* b = Make(doc, {.program = 2, .channel = 6});
    manager.Register(a);
    manager.Register(b);
    // An unlocked instrument does not keep its channel 6, which is a drum channel here. It takes
    // the only melodic slot of the selected port.
    EXPECT_EQ(std::make_pair(a->GetPort(), a->GetChannel()), std::make_pair(2, 0));
    // The place is the one a failed search for a free slot leaves behind, although port 0 is not
    // selected.
    EXPECT_EQ(std::make_pair(b->GetPort(), b->GetChannel()), std::make_pair(0, 0));
}

TEST(MidiPorts, RegisterAllGivesEveryInstrumentInUseItsSlot) {
    Devices devices;
    Manager manager;
    Document doc;
    CMidiInstrument* a = Make(doc, {.program = 3, .channel = 6});
    CMidiInstrument* idle = Make(doc, {.program = 4, .channel = 6, .uses = 0});
    CMidiInstrument* drums = Make(doc, {.percussion = true, .channel = 2});
    EXPECT_TRUE(manager.RegisterAll(&doc.midi));
    EXPECT_TRUE(manager.HasInstrument(a));
    // An instrument without uses is passed over and takes no slot.
    EXPECT_FALSE(manager.HasInstrument(idle));
    EXPECT_EQ(std::make_pair(a->GetPort(), a->GetChannel()), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(drums->GetPort(), drums->GetChannel()), std::make_pair(0, 9));
    EXPECT_EQ(manager.GetSlot(0, 0).program, 3);
    // Program 0 is the program of the drums, so the slot is occupied; a free one would hold 255.
    EXPECT_EQ(manager.GetSlot(0, 9).program, 0);
    manager.UnregisterAll(&doc.midi);
    EXPECT_FALSE(manager.HasInstrument(a));
    EXPECT_FALSE(manager.HasInstrument(drums));
}

namespace console {
// The notifier is a plain function, so what it hears is kept outside the test, which has to clear
// it first.
inline std::vector<std::pair<CMidi*, int>> heard;
void Notify(CMidi* midi, int kind) { heard.emplace_back(midi, kind); }
}  // namespace console

// A value set for a registered instrument goes into its slot, every instrument there takes it,
// and the console hears of it.
TEST(MidiPorts, SlotChanges) {
    Devices devices;
    Manager manager;
    ly::ScopedService<MidiConsoleNotifierService> notifier(&console::Notify);
    console::heard.clear();
    Document doc;
    // Both are locked to channel 3 so that they share one slot. Unlocked, each would get the next
    // free one.
    CMidiInstrument* a = Make(doc, {.program = 5, .locked = true, .channel = 3});
    CMidiInstrument* b = Make(doc, {.program = 7, .locked = true, .channel = 3});
    CMidiInstrument* loose = Make(doc, {.program = 2, .channel = 4});
    manager.Register(a);
    manager.Register(b);
    manager.SetInstrumentVolume(90, a);
    // Set through the other instrument, to show that a change reaches both from either side.
    manager.SetInstrumentPan(20, b);
    manager.SetInstrumentTransposition(-5, a);
    manager.SetInstrumentProgram(12, a);
    const ly::MidiPortSlot slot = manager.GetSlot(0, 3);
    EXPECT_EQ(slot.volume, 90);
    EXPECT_EQ(slot.pan, 20);
    EXPECT_EQ(slot.transposition, -5);
    EXPECT_EQ(slot.program, 12);
    for (const CMidiInstrument* i : {a, b}) {
        EXPECT_EQ(i->GetVolume(), 90);
        EXPECT_EQ(i->GetPan(), 20);
        EXPECT_EQ(i->GetTransposition(), -5);
        EXPECT_EQ(i->GetCurrentProgram(), 12);
    }
    // Volume, pan, transposition and program have the kinds 15 to 18, in the order of the calls
    // above. Each change is told once, though two instruments take it.
    const std::vector<std::pair<CMidi*, int>> heard = {
        {&doc.midi, 15}, {&doc.midi, 16}, {&doc.midi, 17}, {&doc.midi, 18}};
    EXPECT_EQ(console::heard, heard);
    // Not registered: nothing, except a program, which places the document's instruments.
    console::heard.clear();
    manager.SetInstrumentVolume(30, loose);
    manager.SetInstrumentPan(30, loose);
    manager.SetInstrumentTransposition(3, loose);
    EXPECT_TRUE(console::heard.empty());
    // The slot of the unregistered instrument's channel keeps its initial volume.
    EXPECT_EQ(manager.GetSlot(0, 4).volume, 100);
    manager.SetInstrumentProgram(40, loose);
    // Channel 3 belongs to the locked instruments, so channel 0 is the first melodic one free.
    EXPECT_EQ(loose->GetChannel(), 0) << "placed by AssignInstruments";
    // The instrument has been placed but still not registered, so its program does not go into the
    // slot of its former channel.
    EXPECT_EQ(manager.GetSlot(0, 4).program, 255);
    EXPECT_EQ(console::heard, (std::vector<std::pair<CMidi*, int>>{{&doc.midi, 18}}));
}

TEST(MidiPorts, ReassignInstrument) {
    Devices devices;
    Library library;
    Manager manager;
    Document doc;
    CMidiInstrument* a = Make(doc, {.program = 5, .locked = true, .channel = 3});
    manager.Register(a);
    // Drops whatever registering sent, so that the list holds only the words of the moves.
    Library::messages.clear();
    // The channel is tried on both sides of 0 to 15 and the port on both sides of 0 to 2. A
    // refused move must leave place, drum flag and assignment as they were and send nothing.
    for (auto [port, channel] : {std::pair{0, 16}, std::pair{0, -1}, std::pair{3, 0}, std::pair{-1, 0}}) {
        EXPECT_FALSE(manager.ReassignInstrument(a, port, channel)) << port << " " << channel;
        EXPECT_EQ(std::make_pair(a->GetPort(), a->GetChannel()), std::make_pair(0, 3));
        EXPECT_FALSE(a->GetPercussionFlag());
    }
    EXPECT_TRUE(Library::messages.empty());
    EXPECT_EQ(manager.GetAssignment().count({0, 3}), 1u);
    // Key (0, 3) = 0x003 to key (1, 9) = 0x019.
    EXPECT_TRUE(manager.ReassignInstrument(a, 1, 9));
    // A key is the port times 16 plus the channel. The word has the command 0x9C in the top byte,
    // the old key 0x003 above the low 12 bits and the new key 0x019 in them.
    EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{0x9C003019, 0}}), Library::messages);
    EXPECT_EQ(std::make_pair(a->GetPort(), a->GetChannel()), std::make_pair(1, 9));
    // The drum flag follows the new place: channel 9 is the drum channel of port 1.
    EXPECT_TRUE(a->GetPercussionFlag());
    // The entry moves with the instrument; left at the old key, it would keep that slot from being
    // freed.
    EXPECT_EQ(manager.GetAssignment().count({0, 3}), 0u);
    EXPECT_EQ(manager.GetAssignment().count({1, 9}), 1u);
    // An instrument not registered only takes the place.
    CMidiInstrument* b = Make(doc, {.program = 2, .percussion = true, .channel = 9});
    Library::messages.clear();
    EXPECT_TRUE(manager.ReassignInstrument(b, 2, 4));
    EXPECT_TRUE(Library::messages.empty());
    EXPECT_EQ(std::make_pair(b->GetPort(), b->GetChannel()), std::make_pair(2, 4));
    // The flag is cleared too when the new channel is melodic, here (2, 4), although the
    // instrument was made as percussion.
    EXPECT_FALSE(b->GetPercussionFlag());
    EXPECT_FALSE(manager.HasInstrument(b));
}

}  // namespace ports_test
