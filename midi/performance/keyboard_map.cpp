/*
 * Translates key presses into MIDI messages through a map from key code to note. A key message
 * enters at PreTranslate or directly at the key handlers, gets its modifier bits from KeyCodeOf,
 * is looked up by NoteOf and leaves through Send. Enable must come first, since it turns the
 * handlers on and picks the output port. The map is filled from settings, from defaults or from
 * edited rows, and reaches the settings again when Save is called.
 */
#include "midi/performance/keyboard_map.h"

#include <new>

#include "midi/model/midinote.h"
#include "midi/performance/command_words.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/ports.h"
#include "operations/properties.h"
#include "platform/input.h"
#include "platform/messages.h"

namespace {
// Set by the constructor and cleared by the destructor; not an owning pointer.
CMidiKeyboardMap* g_keyboardMap = nullptr;

// The characters of the default drum keys.
struct DrumKey {
    int note;
    char character;
};
constexpr DrumKey kDrumKeys[] = {
    {35, 'z'}, {36, 'x'}, {38, 'c'}, {40, 'v'}, {41, 'a'}, {42, 'n'}, {44, 'm'}, {45, 's'},
    {46, ','}, {48, 'd'}, {49, 'j'}, {51, 'h'}, {54, 'b'}, {63, 'g'}, {64, 'f'}, {81, 'k'},
};
}  // namespace

CMidiKeyboardMap::CMidiKeyboardMap() {
    g_keyboardMap = this;
    Load();
}

CMidiKeyboardMap::~CMidiKeyboardMap() {
    // The test keeps the destruction of an older map from clearing the pointer to a newer one.
    if (g_keyboardMap == this) g_keyboardMap = nullptr;
}

CMidiKeyboardMap* CMidiKeyboardMap::Instance() { return g_keyboardMap; }

CMidiKeyboardMap::KeyCode CMidiKeyboardMap::VirtualKeyForChar(int note) {
    for (const DrumKey& k : kDrumKeys) {
        if (k.note != note) continue;
        // VkKeyScan gives the virtual key in the low byte and the shift state in the high byte, or
        // -1 when the layout has no key for the character.
        const SHORT scan = VkKeyScan(k.character);
        if (scan == -1) return 0;
        // The layout's shift state (1 Shift, 2 Ctrl) becomes the key code's modifier bits.
        const auto bits = static_cast<unsigned>(static_cast<unsigned short>(scan));
        KeyCode code = static_cast<KeyCode>(bits & 0xFF);
        if (bits & 0x100) code |= kShiftBit;
        if (bits & 0x200) code |= kCtrlBit;
        return code;
    }
    return 0;
}

CMidiKeyboardMap::KeyCode CMidiKeyboardMap::KeyCodeOf(UINT vk) {
    KeyCode code = static_cast<KeyCode>(vk & kVirtualKeyMask);
    // A negative GetKeyState result means the key is down.
    if (GetKeyState(VK_SHIFT) < 0) code |= kShiftBit;
    if (GetKeyState(VK_CONTROL) < 0) code |= kCtrlBit;
    return code;
}

void CMidiKeyboardMap::Load() {
    m_map.clear();
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    if (!settings) return;
    for (int n = 0; n < kNotes; ++n)
        if (const auto key = static_cast<KeyCode>(settings->GetSettingDword(kFirstKeySetting + n)))
            m_map[key] = n;
}

void CMidiKeyboardMap::Save() const {
    IPropertiesOwner* settings = ly::GetWritableProgramSettings();
    if (!settings) return;
    // Clearing first removes the keys of notes that are no longer mapped. If two keys play one
    // note, the higher key code is written last and is the one kept: with 0x41 and 0x4041 both on
    // note 38, setting 1339 ends as 0x4041.
    for (int n = 0; n < kNotes; ++n) settings->SetSettingDword(kFirstKeySetting + n, 0);
    for (const auto& [key, note] : m_map) settings->SetSettingDword(kFirstKeySetting + note, key);
}

// Changes the map in memory; the settings stay as they are until Save.
void CMidiKeyboardMap::LoadDefaults() {
    m_map.clear();
    for (int n = 0; n < kNotes; ++n)
        if (const KeyCode key = VirtualKeyForChar(n)) m_map[key] = n;
}

std::vector<CMidiKeyboardMap::Row> CMidiKeyboardMap::Rows() const { return {m_map.begin(), m_map.end()}; }

void CMidiKeyboardMap::LoadFromRows(const std::vector<Row>& rows) {
    m_map.clear();
    // Rows with a note outside 0-127 are dropped, and a later row with the same key replaces an
    // earlier one.
    for (const auto& [key, note] : rows)
        if (note >= 0 && note < kNotes) m_map[key] = note;
}

int CMidiKeyboardMap::NoteOf(KeyCode key) const {
    const auto it = m_map.find(key);
    return it == m_map.end() ? -1 : it->second;
}

DWORD CMidiKeyboardMap::GetKey(int note) const {
    // Searches in key-code order, so a note with several keys reports the lowest code.
    for (const auto& [key, n] : m_map)
        if (n == note) return key;
    return 0;
}

void CMidiKeyboardMap::Enable(bool recording) {
    m_bEnabled = true;
    m_bRecording = recording;
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    // The port is read once here; a later change of the selection takes effect at the next Enable.
    m_nOutputPort = ports ? ports->GetFirstSelectedPort() : -1;
}

bool CMidiKeyboardMap::PreTranslate(const MSG* msg) {
    if (!msg || !m_bEnabled || !m_bRecording) return false;
    if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP) return false;
    const auto vk = static_cast<UINT>(msg->wParam);
    if (vk == VK_SPACE) return false;
    const auto repeat = static_cast<UINT>(LOWORD(msg->lParam));
    const auto flags = static_cast<UINT>(HIWORD(msg->lParam));
    if (msg->message == WM_KEYDOWN)
        OnKeyDown(vk, repeat, flags);
    else
        OnKeyUp(vk, repeat, flags);
    // Unmapped keys are consumed too, so they do not act as shortcuts during recording.
    return true;
}

void CMidiKeyboardMap::OnKeyDown(UINT vk, UINT, UINT flags) {
    // Auto-repeat is ignored, so a held key strikes its note once.
    if (!m_bEnabled || (flags & kRepeatFlag)) return;
    const int note = NoteOf(KeyCodeOf(vk));
    if (note >= 0) Send(note, true);
}

void CMidiKeyboardMap::OnKeyUp(UINT vk, UINT, UINT) {
    if (!m_bEnabled) return;
    const int note = NoteOf(KeyCodeOf(vk));
    if (note >= 0) Send(note, false);
}

void CMidiKeyboardMap::Send(int note, bool on) const {
    const CMidiNote made(0, note, kVelocity, 0, 0);
    const DWORD message = made.GetMessage(on ? 1 : -1);
    DWORD word = 0;
    if (m_bRecording) {
        word = KeyboardInputCommand(message);
    } else {
        const CMidiPortManager* ports = CMidiPortManager::Instance();
        int port = 0, channel = 0;
        if (!ports || !ports->FindPercussionChannel(port, channel)) return;
        // Replaces the channel nibble and puts the port in the top byte: 0x00552690 with channel 9
        // and port 1 becomes 0x01552699.
        word =
            (message & 0xFFFFF0) | static_cast<DWORD>(channel & 0xF) | static_cast<DWORD>(port & 0xFF) << 24;
    }
    if (m_nOutputPort >= 0) timerlib::MidiMessage(word, PortMaskBit(m_nOutputPort - 1));
}

CMidiKeyboardMap* GetKeyboardNoteMap() {
    // The constructor stores the pointer itself, so the result of new is not needed; if allocation
    // fails the pointer stays null and the next call tries again.
    if (!g_keyboardMap) new (std::nothrow) CMidiKeyboardMap;
    return g_keyboardMap;
}
