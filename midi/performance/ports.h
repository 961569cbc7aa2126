#pragma once
// The MIDI output ports and input devices the program plays on and records from, the user's
// choice of them (kept by device name in the profile), the state of each port's 16 channels, and
// which port and channel each instrument of a document plays on. User-interface thread only.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "midi/model/midi_services.h"
#include "midi/performance/command_words.h"
#include "platform/mididevices.h"
#include "platform/services.h"

class CMidi;
class CMidiInstrument;
class CWnd;

// The profile section and values that keep the chosen devices' names, each followed by "\n".
inline constexpr char kMidiDevicesSection[] = "Midi Devs";
inline constexpr char kInputDeviceNamesValue[] = "InpDevNames";
inline constexpr char kOutputDeviceNamesValue[] = "OutDevNames";

// One output port: the mapper (device -1, port 0) or device d (port d + 1).
class CMidiOutPort {
public:
    // A group of channels: two values the instrument settings carry, and the channel mask of the
    // group's percussion channels.
    struct ChannelGroup {
        DWORD value1 = 0;
        DWORD value2 = 6;
        DWORD mask = 0x0200;
    };
    struct ChannelSlot {
        WORD group = 0;
        BYTE program = 255;  // 255: free
        std::int32_t volume = 100;
        std::int32_t pan = 64;
        std::int8_t transposition = 0;
    };
    static constexpr WORD kInitialLevel = 0xCCCC;

    // Queries the device's capabilities (zeroed when that fails; a built-in record for the
    // mapper) and starts with one channel group and 16 free slots.
    explicit CMidiOutPort(int deviceId);

    int GetDeviceId() const { return m_nDeviceId; }
    int GetPortNumber() const { return m_nDeviceId + 1; }
    const MIDIOUTCAPSA& GetCaps() const { return m_caps; }
    std::string GetName() const;
    bool IsPercussionChannel(int channel) const;
    // Sends the port's levels (commands 0x83, 0x84, 0x85) to the timer library.
    void SendPortLevels() const;

    WORD m_wLevelA = kInitialLevel;
    WORD m_wLevelB = kInitialLevel;
    std::vector<ChannelGroup> m_groups{ChannelGroup{}};
    std::array<ChannelSlot, 16> m_slots{};

private:
    int m_nDeviceId;
    MIDIOUTCAPSA m_caps{};
};

// One input device.
class CMidiInDevice {
public:
    explicit CMidiInDevice(int deviceId);
    int GetDeviceId() const { return m_nDeviceId; }
    const MIDIINCAPSA& GetCaps() const { return m_caps; }
    std::string GetName() const;

private:
    int m_nDeviceId;
    MIDIINCAPSA m_caps{};
};

using MidiOutPortList = std::vector<CMidiOutPort>;
using MidiInDeviceList = std::vector<CMidiInDevice>;
// (port, channel) to instrument, ordered by port then channel.
using MidiChannelAssignment = std::multimap<std::pair<int, int>, CMidiInstrument*>;

// The mapper, then every output device.
MidiOutPortList EnumerateMidiOutDevices();
// Every input device.
MidiInDeviceList EnumerateMidiInDevices();

// The masks of the devices chosen in an earlier run, found by name in the profile.
DWORD LoadInputDeviceNames();
DWORD LoadOutputDeviceNames();

// The devices dialog, installed by the program: runs on the two lists with the two masks and
// answers true on OK, with the chosen masks in OUTPUTMASK and INPUTMASK.
using MidiDevicesDialogRunner = bool (*)(CWnd* parent, const MidiOutPortList& outputs,
                                         const MidiInDeviceList& inputs, DWORD& outputMask, DWORD& inputMask);
struct MidiDevicesDialogService {
    using Value = MidiDevicesDialogRunner;
};
// The instrument settings dialog: edits the channel groups of PORTS; true on OK.
using MidiInstrumentSettingsRunner = bool (*)(CWnd* parent, MidiOutPortList& ports);
struct MidiInstrumentSettingsService {
    using Value = MidiInstrumentSettingsRunner;
};
// The playback console, installed by the program: hears that an instrument of MIDI changed its
// volume (15), pan (16), transposition (17) or program (18).
using MidiConsoleNotifier = void (*)(CMidi* midi, int kind);
struct MidiConsoleNotifierService {
    using Value = MidiConsoleNotifier;
};

class CMidiPortManager : public ly::IMidiPortManager {
public:
    // Enumerates the devices, takes the masks of the previous run and becomes the port manager
    // of the MIDI model.
    CMidiPortManager();
    ~CMidiPortManager() override;
    static CMidiPortManager* Instance();

    // ---------------------------------------------------------------- devices
    const MidiOutPortList& GetOutputPorts() const { return m_ports; }
    // The record of output port number PORT (device id + 1, 0 the mapper), or null.
    CMidiOutPort* FindOutputPort(int port);
    const MidiInDeviceList& GetInputDevices() const { return m_inputs; }
    int GetOutputPortCount() const { return static_cast<int>(m_ports.size()); }
    DWORD GetOutputMask() const { return m_dwOutputMask; }
    DWORD GetInputMask() const { return m_dwInputMask; }
    DWORD GetInputDeviceMask() const { return m_dwInputMask; }
    // Reads the devices afresh (a device plugged in since is offered), then runs the devices
    // dialog; on OK takes both masks over. Thru, stopped meanwhile, runs again after either answer.
    bool ShowDevicesDialog(CWnd* parent);
    // The device lists read again from the MIDI system. The chosen devices stay chosen by name
    // (a mapper choice stays; a chosen output that is gone leaves the mapper) and a port still
    // there keeps its channels and levels. Not while thru runs or anything plays or records.
    void RefreshDevices();
    // Runs the instrument settings on a copy of the ports; on OK copies the channel groups back.
    bool ShowInstrumentSettings(CWnd* parent);
    // SendPortLevels of every selected port.
    void ResendPortLevels();

    // ---------------------------------------------------------------- queries
    int GetFirstSelectedPort() const override;
    std::uint32_t GetChannelColor(int channel) const override;
    bool HasInstrument(const CMidiInstrument* instrument) const override;
    bool HasAnyInstrument() const override { return !m_registered.empty(); }
    bool IsChannelEnabled(int port, int channel) const override;
    ly::MidiPortSlot GetSlot(int port, int channel) const override;
    // The number of registrations of INSTRUMENT (0: not registered).
    int GetRegisterCount(const CMidiInstrument* instrument) const;
    const MidiChannelAssignment& GetAssignment() const { return m_assigned; }

    // ---------------------------------------------------------------- channel search
    // Over the selected ports, in port order then channel order, for channels whose percussion
    // setting is PERCUSSION. Each answers the port and channel found through PORT and CHANNEL.
    bool FindChannel(bool percussion, int& port, int& channel) const;
    bool FindPercussionChannel(int& port, int& channel) const;
    // The first such channel whose slot is free; port 0, channel 0 and false when none is.
    bool FindFreeChannelSlot(bool percussion, int& port, int& channel) const;
    // The melodic and percussion channels that TAKEN does not hold.
    void CountChannels(const MidiChannelAssignment& taken, int& melodic, int& percussion) const;
    // The next such channel after PORT and CHANNEL (port -1: from the start) that TAKEN does not
    // hold.
    bool NextFreeChannel(bool percussion, const MidiChannelAssignment& taken, int& port, int& channel) const;

    // ---------------------------------------------------------------- slot changes
    void SetInstrumentVolume(int value, CMidiInstrument* instrument) override;
    void SetInstrumentPan(int value, CMidiInstrument* instrument) override;
    void SetInstrumentTransposition(int value, CMidiInstrument* instrument) override;
    void SetInstrumentProgram(int program, CMidiInstrument* instrument) override;
    bool ReassignInstrument(CMidiInstrument* instrument, int port, int channel);

    // ---------------------------------------------------------------- registration
    void Register(CMidiInstrument* instrument);
    bool RegisterAll(CMidi* midi);
    void Unregister(CMidiInstrument* instrument);
    void UnregisterAll(CMidi* midi);
    // False for a port outside the list or a channel outside 0-15.
    bool AssignSlot(int port, int channel, CMidiInstrument* instrument);
    // Places the instruments of MIDI's document in use on channels of the selected ports (locked
    // ones keep theirs) and sends their setups; true when each got a channel of its own, false
    // when some had to share one.
    bool AssignInstruments(CMidi* midi) override;

protected:
    MidiOutPortList m_ports;
    DWORD m_dwOutputMask = 0;
    MidiInDeviceList m_inputs;
    DWORD m_dwInputMask = 0;
    std::map<const CMidiInstrument*, int> m_registered;
    // (port, channel) to instrument, ordered by port then channel.
    MidiChannelAssignment m_assigned;

private:
    bool IsPortSelected(int port) const;
    // Where the index holds INSTRUMENT; false when it does not.
    bool FindAssigned(const CMidiInstrument* instrument, std::pair<int, int>& key) const;
    void RemoveAssigned(const CMidiInstrument* instrument);
    // Applies CHANGE to a registered instrument's slot, and every instrument on that port and
    // channel takes the slot's values again; false for an instrument that is not registered.
    template <class Change>
    bool ChangeSlot(CMidiInstrument* instrument, Change change);
    // Gives an instrument a port and channel; the index follows a registered one.
    void Place(CMidiInstrument* instrument, int port, int channel);
    // AssignInstruments for the melodic or the percussion instruments, with TAKEN the channels
    // held so far.
    bool AssignKind(CMidi* midi, bool percussion, MidiChannelAssignment& taken);

    ly::IMidiPortManager* m_pPreviousService = nullptr;
};

// The port manager, made on first use; null when it could not be made.
CMidiPortManager* GetMidiPortManager();
