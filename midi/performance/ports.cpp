#include "midi/performance/ports.h"

#include <new>

namespace {
CMidiPortManager* g_portManager = nullptr;
}  // namespace

// ---------------------------------------------------------------- ports and devices

CMidiOutPort::CMidiOutPort(int deviceId) : m_nDeviceId(deviceId) {}

std::string CMidiOutPort::GetName() const { return m_caps.szPname; }

bool CMidiOutPort::IsPercussionChannel(int) const { return false; }

void CMidiOutPort::SendPortLevels() const {}

CMidiInDevice::CMidiInDevice(int deviceId) : m_nDeviceId(deviceId) {}

std::string CMidiInDevice::GetName() const { return m_caps.szPname; }

MidiOutPortList EnumerateMidiOutDevices() { return {}; }

MidiInDeviceList EnumerateMidiInDevices() { return {}; }

DWORD LoadInputDeviceNames() { return 0; }

DWORD LoadOutputDeviceNames() { return 0; }

// ---------------------------------------------------------------- port manager

CMidiPortManager::CMidiPortManager() {
    g_portManager = this;
    m_pPreviousService = ly::SetService<ly::MidiPortManagerService>(this);
}

CMidiPortManager::~CMidiPortManager() {
    if (ly::GetService<ly::MidiPortManagerService>() == this)
        ly::SetService<ly::MidiPortManagerService>(m_pPreviousService);
    if (g_portManager == this) g_portManager = nullptr;
}

CMidiPortManager* CMidiPortManager::Instance() { return g_portManager; }

bool CMidiPortManager::ShowDevicesDialog(CWnd*) { return false; }

bool CMidiPortManager::ShowInstrumentSettings(CWnd*) { return false; }

void CMidiPortManager::ResendPortLevels() {}

int CMidiPortManager::GetFirstSelectedPort() const { return -1; }

std::uint32_t CMidiPortManager::GetChannelColor(int) const { return 0; }

bool CMidiPortManager::HasInstrument(const CMidiInstrument*) const { return false; }

bool CMidiPortManager::IsChannelEnabled(int, int) const { return false; }

ly::MidiPortSlot CMidiPortManager::GetSlot(int, int) const { return {}; }

void CMidiPortManager::SetInstrumentVolume(int, CMidiInstrument*) {}

void CMidiPortManager::SetInstrumentPan(int, CMidiInstrument*) {}

void CMidiPortManager::SetInstrumentTransposition(int, CMidiInstrument*) {}

void CMidiPortManager::SetInstrumentProgram(int, CMidiInstrument*) {}

bool CMidiPortManager::ReassignInstrument(CMidiInstrument*, int, int) { return false; }

void CMidiPortManager::Register(CMidiInstrument*) {}

bool CMidiPortManager::RegisterAll(CMidi*) { return false; }

void CMidiPortManager::Unregister(CMidiInstrument*) {}

void CMidiPortManager::UnregisterAll(CMidi*) {}

void CMidiPortManager::AssignSlot(int, int, CMidiInstrument*) {}

bool CMidiPortManager::AssignInstruments(CMidi*) { return false; }

CMidiPortManager* GetMidiPortManager() {
    if (!g_portManager) new (std::nothrow) CMidiPortManager;
    return g_portManager;
}
