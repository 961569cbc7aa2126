/*
 * Keeps the table of MIDI output ports with sixteen channel slots each, tracks which instruments
 * play on which port and channel, and spreads a piece's instruments over the channels of the
 * chosen ports. Ports are indexed by number throughout: port 0 is the MIDI Mapper and port n is
 * device n - 1, so the output list must keep that order. Registration counts users of an
 * instrument and ties it to a slot. Assignment places locked instruments first, then melodic ones,
 * then percussion, and sends the setups at the end. Slot setters change the slot and reload the
 * instruments on it, while registering copies the other way, from instrument to slot.
 */
#include "midi/performance/ports.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "operations/properties.h"
#include "platform/profile.h"
#include "score/midi_instrument.h"
#include "score/staff.h"

namespace {

// The manager constructed last. Its constructor stores it here and its destructor clears it only
// if it is still the one stored.
CMidiPortManager* g_portManager = nullptr;

constexpr int kChannels = 16;
// The setting number of channel 0's colour; the other channels follow consecutively, so channel 3
// reads setting 1287.
constexpr std::int32_t kFirstChannelColour = 1284;

// Channels count from 0, so 15 is the last valid one and 16 is refused.
bool IsChannel(int channel) { return channel >= 0 && channel < kChannels; }

// Use and notes are counted separately: only instruments in use are given channels, and when
// channels run short those that also have notes go first.
bool InUse(const CMidiInstrument& instrument) { return instrument.GetUseCount() > 0; }
bool Sounding(const CMidiInstrument& instrument) { return instrument.GetNoteCount() > 0; }

// Does nothing when no notifier service is set. A null instrument is passed on as a null CMidi.
void NotifyConsole(CMidiInstrument* instrument, int kind) {
    if (MidiConsoleNotifier notify = ly::GetService<MidiConsoleNotifierService>())
        notify(instrument ? GetInstrumentMidi(*instrument) : nullptr, kind);
}

// The names in TEXT, one a line, empty lines left out.
std::vector<std::string> SplitNames(std::string_view rest) {
    std::vector<std::string> names;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!line.empty()) names.emplace_back(line);
        // The last line has no newline, so END is npos here; without this break, npos + 1 would
        // wrap to 0, nothing would be removed and the loop would not end.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return names;
}

// The mask of the devices whose names are stored under VALUE (the first device of a name);
// the first device's bit when none is found.
template <class List>
DWORD MaskOfStoredNames(const List& devices, const char* value, bool emptyChoosesNone) {
    const std::optional<std::string> stored = ly::GetProfileStore()->ReadValue(kMidiDevicesSection, value);
    DWORD mask = 0;
    // SplitNames copies each name into its own string, so the names stay valid after the temporary
    // text from value_or is gone.
    for (const std::string& name : SplitNames(stored.value_or(""))) {
        for (const auto& device : devices) {
            if (device.GetName() == name) {
                // A device past the mask's 32 bits cannot be chosen.
                mask |= PortMaskBit(device.GetDeviceId());
                break;
            }
        }
    }
    // An empty list of inputs the user stored chose none; only names that are not there fall
    // back.
    const bool choseNone = emptyChoosesNone && stored && stored->empty();
    if (mask == 0 && !devices.empty() && !choseNone) mask = PortMaskBit(devices.front().GetDeviceId());
    return mask;
}

}  // namespace

// ---------------------------------------------------------------- ports and devices

CMidiOutPort::CMidiOutPort(int deviceId) : m_nDeviceId(deviceId) {
    // The mapper's capabilities are written here by hand. The channel mask 0xFFFF sets sixteen
    // bits, one for each channel.
    if (deviceId == -1) {
        std::strcpy(m_caps.szPname, "MIDI Mapper");
        m_caps.wTechnology = MOD_MAPPER;
        m_caps.wVoices = 16;
        m_caps.wNotes = 1;
        m_caps.wChannelMask = 0xFFFF;
        m_caps.dwSupport = MIDICAPS_LRVOLUME;
    } else if (deviceId < 0 || midiOutGetDevCapsA(static_cast<UINT_PTR>(deviceId), &m_caps, sizeof m_caps) !=
                                   MMSYSERR_NOERROR) {
        // A negative id other than -1, or a failed query, leaves cleared capabilities. Such a port
        // has an empty name, which no stored name can match because SplitNames drops empty lines.
        m_caps = MIDIOUTCAPSA{};
    }
}

std::string CMidiOutPort::GetName() const {
    // The length is bounded by MAXPNAMELEN, so a name that fills the array without a terminator is
    // not read past its end.
    return std::string(m_caps.szPname, strnlen(m_caps.szPname, MAXPNAMELEN));
}

bool CMidiOutPort::IsPercussionChannel(int channel) const {
    if (!IsChannel(channel)) return false;
    // The slot holds the index of a group, and the group's mask has one bit per channel. With mask
    // 0x0200, channel 9 gives 0x0200 >> 9 & 1 = 1, percussion; channel 8 gives 0. A group index
    // past the end of the list makes the channel melodic.
    const std::size_t group = m_slots[static_cast<std::size_t>(channel)].group;
    return group < m_groups.size() && (m_groups[group].mask >> channel & 1) != 0;
}

// The leading :: picks the free function; without it the name would resolve to this member, which
// takes no arguments.
void CMidiOutPort::SendPortLevels() const { ::SendPortLevels(GetPortNumber(), m_wLevelA, m_wLevelB); }

CMidiInDevice::CMidiInDevice(int deviceId) : m_nDeviceId(deviceId) {
    if (deviceId < 0 ||
        midiInGetDevCapsA(static_cast<UINT_PTR>(deviceId), &m_caps, sizeof m_caps) != MMSYSERR_NOERROR)
        m_caps = MIDIINCAPSA{};
}

std::string CMidiInDevice::GetName() const {
    return std::string(m_caps.szPname, strnlen(m_caps.szPname, MAXPNAMELEN));
}

MidiOutPortList EnumerateMidiOutDevices() {
    MidiOutPortList ports;
    const UINT count = midiOutGetNumDevs();
    ports.reserve(count + 1);
    // The mapper must come first, since the manager uses port numbers as indexes into this list.
    // With two devices the ids are -1, 0 and 1, at indexes 0, 1 and 2.
    ports.emplace_back(-1);
    for (UINT d = 0; d < count; ++d) ports.emplace_back(static_cast<int>(d));
    return ports;
}

MidiInDeviceList EnumerateMidiInDevices() {
    MidiInDeviceList devices;
    const UINT count = midiInGetNumDevs();
    devices.reserve(count);
    for (UINT d = 0; d < count; ++d) devices.emplace_back(static_cast<int>(d));
    return devices;
}

DWORD LoadInputDeviceNames() {
    // An empty stored list is respected here and leaves no input chosen; a value never stored
    // falls back to the first input.
    return MaskOfStoredNames(EnumerateMidiInDevices(), kInputDeviceNamesValue, true);
}

DWORD LoadOutputDeviceNames() {
    // For outputs an empty stored list is not a choice of none: it falls back to the first entry,
    // which is the mapper.
    return MaskOfStoredNames(EnumerateMidiOutDevices(), kOutputDeviceNamesValue, false);
}

// ---------------------------------------------------------------- port manager

CMidiPortManager::CMidiPortManager() {
    m_ports = EnumerateMidiOutDevices();
    m_dwOutputMask = LoadOutputDeviceNames();
    // Some output has to stay chosen, because the channel searches skip every port whose bit is
    // clear and would find nothing with an empty mask.
    if (m_dwOutputMask == 0) m_dwOutputMask = PortMaskBit(-1);
    m_inputs = EnumerateMidiInDevices();
    m_dwInputMask = LoadInputDeviceNames();
    g_portManager = this;
    // The service that was set before is kept so that the destructor can put it back.
    m_pPreviousService = ly::SetService<ly::MidiPortManagerService>(this);
}

CMidiPortManager::~CMidiPortManager() {
    // Restored only while this manager is still the one set; otherwise a service set later would
    // be overwritten.
    if (ly::GetService<ly::MidiPortManagerService>() == this)
        ly::SetService<ly::MidiPortManagerService>(m_pPreviousService);
    if (g_portManager == this) g_portManager = nullptr;
}

CMidiPortManager* CMidiPortManager::Instance() { return g_portManager; }

bool CMidiPortManager::ShowDevicesDialog(CWnd* parent) {
    MidiDevicesDialogRunner run = ly::GetService<MidiDevicesDialogService>();
    if (!run) return false;
    // Thru holds its inputs open: it stops while the devices are listed and chosen, and runs again
    // on the devices chosen.
    const bool thru = timerlib::StopEcho() != 0;
    RefreshDevices();
    // The dialog works on copies of the lists and masks. Cancelling therefore leaves the manager's
    // choice as it was, though the refresh above has already taken effect.
    const MidiOutPortList outputs = m_ports;
    const MidiInDeviceList inputs = m_inputs;
    DWORD outputMask = m_dwOutputMask;
    DWORD inputMask = m_dwInputMask;
    const bool ok = run(parent, outputs, inputs, outputMask, inputMask);
    if (ok) {
        m_dwOutputMask = outputMask;
        m_dwInputMask = inputMask;
    }
    if (thru) StartEchoIfEnabled();
    return ok;
}

// Lists the devices anew and carries the choice and the port state over by name, since a device's
// id can change when others come or go. If "Synth" was device 1 and is now device 0, its levels,
// groups and slots move from port 2 to port 1 and the mask bit follows. During playback or
// recording it returns at once and the old list stays.
void CMidiPortManager::RefreshDevices() {
    const CMidiPlayback* playback = CMidiPlayback::Instance();
    if (playback && (playback->IsPlaying() || playback->IsRecording())) return;
    RescanMidiDevices();
    std::vector<std::string> chosenOutputs, chosenInputs;
    for (const CMidiOutPort& port : m_ports)
        if (port.GetDeviceId() >= 0 && PortMaskHas(port.GetDeviceId(), m_dwOutputMask))
            chosenOutputs.push_back(port.GetName());
    for (const CMidiInDevice& device : m_inputs)
        if (PortMaskHas(device.GetDeviceId(), m_dwInputMask)) chosenInputs.push_back(device.GetName());
    const bool mapper = PortMaskHas(-1, m_dwOutputMask);

    MidiOutPortList ports = EnumerateMidiOutDevices();
    // Marks old ports whose state has been handed on, so two devices of the same name take the
    // state of two different old ports, in list order.
    std::vector<bool> taken(m_ports.size(), false);
    for (CMidiOutPort& port : ports) {
        for (std::size_t i = 0; i < m_ports.size(); ++i) {
            const CMidiOutPort& old = m_ports[i];
            // The mapper is matched only with the mapper, even if a real device bears the same
            // name.
            if (taken[i] || (old.GetDeviceId() < 0) != (port.GetDeviceId() < 0) ||
                old.GetName() != port.GetName())
                continue;
            taken[i] = true;
            port.m_wLevelA = old.m_wLevelA;
            port.m_wLevelB = old.m_wLevelB;
            port.m_groups = old.m_groups;
            port.m_slots = old.m_slots;
            break;
        }
    }
    // The first device of each chosen name.
    auto maskOf = [](const auto& devices, const std::vector<std::string>& names) {
        DWORD mask = 0;
        for (const std::string& name : names)
            for (const auto& device : devices)
                if (device.GetDeviceId() >= 0 && device.GetName() == name) {
                    mask |= PortMaskBit(device.GetDeviceId());
                    break;
                }
        return mask;
    };
    // The old list can be replaced only now, after the chosen names and the port state have been
    // read from it.
    m_ports = std::move(ports);
    // A chosen mapper makes the new mask the mapper's bit alone. Otherwise the mask is built from
    // the names found again, and falls back to the mapper when none of them is left. The inputs
    // below have no such fallback and can end up with none chosen.
    m_dwOutputMask = mapper ? PortMaskBit(-1) : maskOf(m_ports, chosenOutputs);
    if (m_dwOutputMask == 0) m_dwOutputMask = PortMaskBit(-1);
    m_inputs = EnumerateMidiInDevices();
    m_dwInputMask = maskOf(m_inputs, chosenInputs);
}

bool CMidiPortManager::ShowInstrumentSettings(CWnd* parent) {
    MidiInstrumentSettingsRunner run = ly::GetService<MidiInstrumentSettingsService>();
    if (!run) return false;
    MidiOutPortList ports = m_ports;
    if (!run(parent, ports)) return false;
    // Only the groups are taken back from the edited copies, matched by port number; other changes
    // made to the copies are dropped. The groups decide which channels count as percussion, so
    // later channel searches follow the edit.
    for (const CMidiOutPort& edited : ports)
        for (CMidiOutPort& port : m_ports)
            if (port.GetPortNumber() == edited.GetPortNumber()) port.m_groups = edited.m_groups;
    return true;
}

void CMidiPortManager::ResendPortLevels() {
    for (const CMidiOutPort& port : m_ports)
        if (IsPortSelected(port.GetPortNumber())) port.SendPortLevels();
}

// ---------------------------------------------------------------- queries

bool CMidiPortManager::IsPortSelected(int port) const {
    // The mask is asked by device id, one less than the port number: port 0 asks for device -1,
    // the mapper, and port 3 for device 2.
    return port >= 0 && port < GetOutputPortCount() && PortMaskHas(port - 1, m_dwOutputMask);
}

int CMidiPortManager::GetFirstSelectedPort() const {
    // The bit's position is itself the port number. The result is -1 when no bit is set, which
    // callers must test before using it as a port.
    for (int bit = 0; bit < 32; ++bit)
        if (m_dwOutputMask >> bit & 1) return bit;
    return -1;
}

std::uint32_t CMidiPortManager::GetChannelColor(int channel) const {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    // The channel is folded into 0 to 15, so 17 reads the colour of channel 1. Without program
    // settings the colour is 0.
    return settings ? settings->GetSettingDword(kFirstChannelColour + (channel & 15)) : 0;
}

bool CMidiPortManager::HasInstrument(const CMidiInstrument* instrument) const {
    return instrument && m_registered.count(instrument) != 0;
}

// Answers whether the channel is a percussion channel of that port. Whether the port is chosen
// plays no part.
bool CMidiPortManager::IsChannelEnabled(int port, int channel) const {
    return port >= 0 && port < GetOutputPortCount() &&
           m_ports[static_cast<std::size_t>(port)].IsPercussionChannel(channel);
}

ly::MidiPortSlot CMidiPortManager::GetSlot(int port, int channel) const {
    // A port or channel out of range gives a default slot instead of an error.
    if (port < 0 || port >= GetOutputPortCount() || !IsChannel(channel)) return {};
    const CMidiOutPort::ChannelSlot& slot =
        m_ports[static_cast<std::size_t>(port)].m_slots[static_cast<std::size_t>(channel)];
    return {slot.program, slot.volume, slot.pan, slot.transposition};
}

int CMidiPortManager::GetRegisterCount(const CMidiInstrument* instrument) const {
    const auto found = m_registered.find(instrument);
    return found == m_registered.end() ? 0 : found->second;
}

// Searches by value, since the map is keyed by port and channel and several instruments may share
// one key. KEY is left untouched when the instrument is not found.
bool CMidiPortManager::FindAssigned(const CMidiInstrument* instrument, std::pair<int, int>& key) const {
    for (const auto& [at, assigned] : m_assigned) {
        if (assigned == instrument) {
            key = at;
            return true;
        }
    }
    return false;
}

void CMidiPortManager::RemoveAssigned(const CMidiInstrument* instrument) {
    std::erase_if(m_assigned, [instrument](const auto& entry) { return entry.second == instrument; });
}

// ---------------------------------------------------------------- channel search

bool CMidiPortManager::FindChannel(bool percussion, int& port, int& channel) const {
    // Port -1 with the last channel stands just before the first position, so the search starts at
    // port 0, channel 0. Nothing is passed as taken, so this gives the first channel of the kind
    // even if instruments already play there.
    port = -1;
    channel = kChannels - 1;
    return NextFreeChannel(percussion, {}, port, channel);
}

bool CMidiPortManager::FindPercussionChannel(int& port, int& channel) const {
    return FindChannel(true, port, channel);
}

// Here a channel is free when its slot holds no program, unlike NextFreeChannel, which goes by the
// map it is given. On failure port and channel are both set to 0, and Register goes on to use
// them.
bool CMidiPortManager::FindFreeChannelSlot(bool percussion, int& port, int& channel) const {
    for (int p = 0; p < GetOutputPortCount(); ++p) {
        if (!IsPortSelected(p)) continue;
        const CMidiOutPort& record = m_ports[static_cast<std::size_t>(p)];
        for (int c = 0; c < kChannels; ++c) {
            if (record.IsPercussionChannel(c) == percussion &&
                record.m_slots[static_cast<std::size_t>(c)].program == CMidiInstrument::kNoProgram) {
                port = p;
                channel = c;
                return true;
            }
        }
    }
    port = 0;
    channel = 0;
    return false;
}

void CMidiPortManager::CountChannels(const MidiChannelAssignment& taken, int& melodic,
                                     int& percussion) const {
    melodic = percussion = 0;
    for (int p = 0; p < GetOutputPortCount(); ++p) {
        if (!IsPortSelected(p)) continue;
        for (int c = 0; c < kChannels; ++c) {
            if (taken.count({p, c})) continue;
            // The conditional yields a reference to one of the two counters, and that counter is
            // incremented.
            ++(m_ports[static_cast<std::size_t>(p)].IsPercussionChannel(c) ? percussion : melodic);
        }
    }
}

bool CMidiPortManager::NextFreeChannel(bool percussion, const MidiChannelAssignment& taken, int& port,
                                       int& channel) const {
    for (int p = std::max(port, 0); p < GetOutputPortCount(); ++p) {
        if (!IsPortSelected(p)) continue;
        // The search resumes just after the position passed in. From port 2, channel 4 it tries
        // channel 5 onward, then starts at channel 0 on later ports; from channel 15 it goes
        // straight to the next port. Passing each result back in therefore walks all free channels
        // once.
        for (int c = p == port ? channel + 1 : 0; c < kChannels; ++c) {
            if (m_ports[static_cast<std::size_t>(p)].IsPercussionChannel(c) == percussion &&
                !taken.count({p, c})) {
                port = p;
                channel = c;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- slot changes

template <class Change>
bool CMidiPortManager::ChangeSlot(CMidiInstrument* instrument, Change change) {
    std::pair<int, int> key;
    if (!HasInstrument(instrument) || !FindAssigned(instrument, key)) return false;
    if (key.first < 0 || key.first >= GetOutputPortCount() || !IsChannel(key.second)) return false;
    change(m_ports[static_cast<std::size_t>(key.first)].m_slots[static_cast<std::size_t>(key.second)]);
    const auto [first, last] = m_assigned.equal_range(key);
    // The instruments are collected first so that no iterator into m_assigned is held while they
    // are reloaded.
    std::vector<CMidiInstrument*> instruments;
    for (auto it = first; it != last; ++it) instruments.push_back(it->second);
    for (CMidiInstrument* on : instruments) LoadInstrumentFromPortSlot(*on);
    return true;
}

void CMidiPortManager::SetInstrumentVolume(int value, CMidiInstrument* instrument) {
    // The console hears of the change only if a slot was really changed; pan and transposition
    // work the same way.
    if (ChangeSlot(instrument, [value](CMidiOutPort::ChannelSlot& slot) { slot.volume = value; }))
        NotifyConsole(instrument, 15);
}

void CMidiPortManager::SetInstrumentPan(int value, CMidiInstrument* instrument) {
    if (ChangeSlot(instrument, [value](CMidiOutPort::ChannelSlot& slot) { slot.pan = value; }))
        NotifyConsole(instrument, 16);
}

void CMidiPortManager::SetInstrumentTransposition(int value, CMidiInstrument* instrument) {
    if (ChangeSlot(instrument, [value](CMidiOutPort::ChannelSlot& slot) {
            slot.transposition = static_cast<std::int8_t>(value);
        }))
        NotifyConsole(instrument, 17);
}

void CMidiPortManager::SetInstrumentProgram(int program, CMidiInstrument* instrument) {
    if (!instrument) return;
    const bool registered = ChangeSlot(instrument, [program](CMidiOutPort::ChannelSlot& slot) {
        slot.program = static_cast<BYTE>(program);
    });
    // With no slot to change, the channels of the whole CMidi are assigned again. Unlike the other
    // setters, this one notifies the console in either case.
    if (!registered)
        if (CMidi* midi = GetInstrumentMidi(*instrument)) AssignInstruments(midi);
    NotifyConsole(instrument, 18);
}

bool CMidiPortManager::ReassignInstrument(CMidiInstrument* instrument, int port, int channel) {
    if (!instrument || port < 0 || port >= GetOutputPortCount() || !IsChannel(channel)) return false;
    const bool registered = HasInstrument(instrument);
    const int oldPort = instrument->GetPort();
    const int oldChannel = instrument->GetChannel();
    // Both messages go out while the instrument still holds its old port and channel, before Place
    // overwrites them. An unregistered instrument, or one staying where it is, needs neither.
    if (registered && PackPortChannelKey(oldPort, oldChannel) != PackPortChannelKey(port, channel)) {
        timerlib::MidiMessage(MoveChannelCommand(oldPort, oldChannel, port, channel), 0);
        SendInstrumentAllNotesOff(*instrument);
    }
    // The destination decides the kind: an instrument moved to a percussion channel becomes
    // percussion, and one moved off it becomes melodic.
    instrument->SetPercussion(m_ports[static_cast<std::size_t>(port)].IsPercussionChannel(channel));
    Place(instrument, port, channel);
    if (registered) SendInstrumentSetup(*instrument);
    return true;
}

// ---------------------------------------------------------------- registration

void CMidiPortManager::Register(CMidiInstrument* instrument) {
    if (!instrument) return;
    // Registering again only raises the count, so each Register needs its own Unregister before
    // the slot is given up.
    if (const auto found = m_registered.find(instrument); found != m_registered.end()) {
        ++found->second;
        return;
    }
    // A locked instrument keeps its own port and channel even if another plays there. If they are
    // out of range, AssignSlot refuses and the instrument stays unregistered.
    if (instrument->IsLocked()) {
        AssignSlot(instrument->GetPort(), instrument->GetChannel(), instrument);
        return;
    }
    int port = 0, channel = 0;
    FindFreeChannelSlot(instrument->IsPercussion(), port, channel);
    AssignSlot(port, channel, instrument);
}

bool CMidiPortManager::RegisterAll(CMidi* midi) {
    if (!midi) return false;
    bool ok = midi->ValidateInstruments();
    CMidiInstrumentList* list = midi->GetInstrumentList();
    if (!list) return false;
    for (CMidiInstrument* instrument : std::vector<CMidiInstrument*>(list->GetInstruments()))
        if (InUse(*instrument) && !HasInstrument(instrument))
            ok = AssignSlot(instrument->GetPort(), instrument->GetChannel(), instrument) && ok;
    return ok;
}

void CMidiPortManager::Unregister(CMidiInstrument* instrument) {
    const auto found = m_registered.find(instrument);
    if (found == m_registered.end()) return;
    if (--found->second > 0) return;
    m_registered.erase(found);
    std::pair<int, int> key;
    // The key must be looked up before RemoveAssigned erases the entry that holds it.
    const bool assigned = FindAssigned(instrument, key);
    RemoveAssigned(instrument);
    // A slot that another instrument still plays on keeps its program.
    if (assigned && !m_assigned.count(key) && key.first >= 0 && key.first < GetOutputPortCount() &&
        IsChannel(key.second))
        m_ports[static_cast<std::size_t>(key.first)].m_slots[static_cast<std::size_t>(key.second)].program =
            CMidiInstrument::kNoProgram;
}

void CMidiPortManager::UnregisterAll(CMidi* midi) {
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    if (!list) return;
    for (CMidiInstrument* instrument : list->GetInstruments()) {
        const auto found = m_registered.find(instrument);
        if (found == m_registered.end()) continue;
        // Setting the count to 1 makes the single Unregister below release the instrument, however
        // many times it was registered: a count of 3 becomes 1, then 0. Unregister erases the
        // entry, so FOUND must not be used afterwards.
        found->second = 1;
        Unregister(instrument);
    }
}

// Copies the instrument's settings into the slot and registers it there with a count of 1. If
// others already share the slot, its values become those of the instrument assigned last. A null
// instrument only clears the slot's program, which marks it free.
bool CMidiPortManager::AssignSlot(int port, int channel, CMidiInstrument* instrument) {
    if (port < 0 || port >= GetOutputPortCount() || !IsChannel(channel)) return false;
    CMidiOutPort::ChannelSlot& slot =
        m_ports[static_cast<std::size_t>(port)].m_slots[static_cast<std::size_t>(channel)];
    if (!instrument) {
        slot.program = CMidiInstrument::kNoProgram;
        return true;
    }
    instrument->SetPort(port);
    instrument->SetChannel(channel);
    slot.program = static_cast<BYTE>(instrument->GetEffectiveProgram());
    slot.transposition = static_cast<std::int8_t>(instrument->GetTransposition());
    slot.pan = instrument->GetPan();
    slot.volume = instrument->GetVolume();
    SendInstrumentSetup(*instrument);
    m_registered[instrument] = 1;
    // Removing the old entry first keeps an instrument at one position in the map, which
    // FindAssigned relies on.
    RemoveAssigned(instrument);
    m_assigned.insert({{port, channel}, instrument});
    return true;
}

// ---------------------------------------------------------------- assignment

void CMidiPortManager::Place(CMidiInstrument* instrument, int port, int channel) {
    // Only registered instruments appear in m_assigned, so only they need their entry moved. The
    // comparison has to come before SetPort and SetChannel, or the old position would be lost. The
    // slots themselves are not written here.
    if (HasInstrument(instrument) && (instrument->GetPort() != port || instrument->GetChannel() != channel)) {
        RemoveAssigned(instrument);
        m_assigned.insert({{port, channel}, instrument});
    }
    instrument->SetPort(port);
    instrument->SetChannel(channel);
}

namespace {

using ShareKey = std::pair<int, int>;

// The key by which sounding instruments share a channel when there are too few: STAGE 0 and 1
// (with a score) by shown staff, 2 and 3 by program.
ShareKey KeyOf(const CMidiInstrument& instrument, int stage) {
    const int program = instrument.GetEffectiveProgram();
    switch (stage) {
        case 0:
        case 1: {
            const CStaff* staff = instrument.GetStaff();
            const int shown = staff ? staff->GetShownIndex() : -1;
            // With shown staff 3 and program 40, stage 0 gives {3, 40} and stage 1 gives {3, 0},
            // so the second stage joins all programs of a staff. An instrument without a shown
            // staff uses its negated program, -40, in place of the staff.
            return {shown < 0 ? -program : shown, stage == 0 ? program : 0};
        }
        case 2:
            // Stage 2 still separates different transpositions of one program; stage 3 drops that
            // too and yields the fewest groups by program.
            return {program, instrument.GetTransposition()};
        default:
            return {program, 0};
    }
}

}  // namespace

// Gives channels to the unlocked instruments of one kind and adds them to TAKEN. Returns true only
// if each got a channel of its own; false means that some share one or, with no channel to be had,
// were left where they were.
bool CMidiPortManager::AssignKind(CMidi* midi, bool percussion, MidiChannelAssignment& taken) {
    CMidiInstrumentList* list = midi->GetInstrumentList();
    // The unlocked instruments of the kind in use, and the sounding ones among them, in list
    // order. Locked ones already hold their channels, which are not free.
    std::vector<CMidiInstrument*> used, sounding;
    for (CMidiInstrument* instrument : list->GetInstruments()) {
        if (instrument->IsLocked() || !InUse(*instrument) || instrument->IsPercussion() != percussion)
            continue;
        used.push_back(instrument);
        if (Sounding(*instrument)) sounding.push_back(instrument);
    }
    std::vector<std::pair<int, int>> free;
    // PORT and CHANNEL act as the cursor that NextFreeChannel advances, starting just before the
    // first position. The list is complete before anything is added to TAKEN.
    for (int port = -1, channel = kChannels - 1; NextFreeChannel(percussion, taken, port, channel);)
        free.emplace_back(port, channel);
    const std::size_t channels = free.size();
    // One channel per sounding instrument, plus one for the silent ones to share if there are any.
    // With 5 used and 3 sounding it is 4; with 3 used and all sounding it is 3.
    const std::size_t wanted = used.size() < sounding.size() + 1 ? sounding.size() : sounding.size() + 1;
    auto take = [&](CMidiInstrument* instrument, const std::pair<int, int>& at) {
        Place(instrument, at.first, at.second);
        taken.insert({at, instrument});
    };
    // The instruments in USED without a channel yet share the channel at NEXT, the last one when
    // NEXT is past the end.
    std::set<CMidiInstrument*> placed;
    auto shareRest = [&](std::size_t next) {
        // With no free channel, channels - 1 would wrap round and FREE has no element to read, so
        // the rest keep their old places.
        if (channels == 0) return;
        const std::pair<int, int> at = free[std::min(next, channels - 1)];
        for (CMidiInstrument* instrument : used)
            if (!placed.count(instrument)) take(instrument, at);
    };

    if (channels >= used.size()) {
        for (std::size_t i = 0; i < used.size(); ++i) take(used[i], free[i]);
        return true;
    }
    if (channels < wanted && percussion) {
        // Every drum instrument on one channel: the first locked one's, else the first drum
        // channel.
        std::pair<int, int> at{-1, -1};
        for (CMidiInstrument* instrument : list->GetInstruments()) {
            if (instrument->IsLocked() && InUse(*instrument) && instrument->IsPercussion()) {
                at = {instrument->GetPort(), instrument->GetChannel()};
                break;
            }
        }
        if (at.first < 0 && !FindPercussionChannel(at.first, at.second)) return false;
        for (CMidiInstrument* instrument : used) take(instrument, at);
        return false;
    }
    if (channels < wanted) {
        // Too few channels for the sounding ones: those that sound alike share one.
        const bool withScore = midi->GetScore() != nullptr;
        std::map<ShareKey, std::vector<CMidiInstrument*>> groups;
        // Each stage regroups from scratch, and the first that fits ends the search. With 3
        // channels, 5 groups at stage 0 and 3 at stage 1, stage 1 is used. Without a score the
        // staff stages are skipped. If even stage 3 has too many groups, its grouping is kept and
        // the surplus is handled below.
        for (int stage = withScore ? 0 : 2; stage < 4; ++stage) {
            groups.clear();
            for (CMidiInstrument* instrument : sounding)
                groups[KeyOf(*instrument, stage)].push_back(instrument);
            if (groups.size() <= channels) break;
        }
        std::size_t next = 0;
        for (const auto& [key, members] : groups) {
            // Groups come in key order, so those with the highest keys are left over when channels
            // run out. They go to shareRest, which then puts them on the last channel along with
            // the silent instruments.
            if (next == channels) break;
            for (CMidiInstrument* instrument : members) {
                take(instrument, free[next]);
                placed.insert(instrument);
            }
            ++next;
        }
        shareRest(next);
        return false;
    }
    // Room for the sounding ones; the others share the next channel.
    for (std::size_t i = 0; i < sounding.size(); ++i) {
        take(sounding[i], free[i]);
        placed.insert(sounding[i]);
    }
    shareRest(sounding.size());
    return false;
}

bool CMidiPortManager::AssignInstruments(CMidi* midi) {
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    if (!list) return false;
    // The locked instruments in use keep their channels; one on a port that is not selected
    // moves to the first selected port.
    MidiChannelAssignment taken;
    const int firstPort = GetFirstSelectedPort();
    for (CMidiInstrument* instrument : list->GetInstruments()) {
        if (!instrument->IsLocked() || !InUse(*instrument)) continue;
        int port = instrument->GetPort();
        int channel = instrument->GetChannel();
        if (!IsPortSelected(port) && firstPort >= 0) port = firstPort;
        if (!IsChannel(channel)) {
            // Fallback for an invalid channel, kept only if the port has no channel of the right
            // kind: 9 is the usual drum channel, channel 10 when counted from 1.
            channel = instrument->IsPercussion() ? 9 : 0;
            if (port >= 0 && port < GetOutputPortCount()) {
                const CMidiOutPort& record = m_ports[static_cast<std::size_t>(port)];
                for (int c = 0; c < kChannels; ++c) {
                    if (record.IsPercussionChannel(c) == instrument->IsPercussion()) {
                        channel = c;
                        break;
                    }
                }
            }
        }
        Place(instrument, port, channel);
        taken.insert({{port, channel}, instrument});
    }
    // Both calls are made before the results are combined; joined directly with &&, a shortage of
    // melodic channels would skip the percussion instruments.
    const bool melodic = AssignKind(midi, false, taken);
    const bool percussion = AssignKind(midi, true, taken);
    // Setups are sent only once every instrument has its final place, and locked ones are included
    // because they may have been moved too.
    for (CMidiInstrument* instrument : std::vector<CMidiInstrument*>(list->GetInstruments()))
        if (InUse(*instrument)) SendInstrumentSetup(*instrument);
    return melodic && percussion;
}

// The pointer refers into m_ports and is valid only until RefreshDevices replaces that list. Null
// means no port has the number.
CMidiOutPort* CMidiPortManager::FindOutputPort(int port) {
    for (CMidiOutPort& record : m_ports)
        if (record.GetPortNumber() == port) return &record;
    return nullptr;
}

CMidiPortManager* GetMidiPortManager() {
    // The result of new is not kept because the constructor stores the manager in g_portManager
    // itself. If the allocation fails, that stays null and null is returned.
    if (!g_portManager) new (std::nothrow) CMidiPortManager;
    return g_portManager;
}
