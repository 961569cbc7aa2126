#pragma once
// The PC-keyboard note map: which computer key (with Shift and Ctrl) plays which MIDI note, kept
// in program settings 1301-1428. While note input is on, a mapped key sounds its note on the
// first percussion channel of the selected ports, or, while the drum kit is being recorded, goes
// to the timer library as MIDI input on channel 9. One map for the program, made on first use by
// GetKeyboardNoteMap and deleted by the application at exit. User-interface thread only.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/wintypes.h"

class CMidiKeyboardMap {
public:
    // A key code: the virtual key in bits 0-13, kShiftBit and kCtrlBit for the modifiers.
    using KeyCode = std::uint16_t;
    // One row of the map as the drum kit dialog's list shows it.
    using Row = std::pair<KeyCode, int>;

    static constexpr std::int32_t kFirstKeySetting = 1301;
    static constexpr int kNotes = 128;
    static constexpr KeyCode kShiftBit = 0x4000;
    static constexpr KeyCode kCtrlBit = 0x8000;
    static constexpr KeyCode kVirtualKeyMask = 0x3FFF;
    static constexpr std::int32_t kVelocity = 85;
    // The auto-repeat bit of a key message's flags (the high word of its lParam).
    static constexpr UINT kRepeatFlag = 0x4000;

    // An empty, disabled map that then loads the settings.
    CMidiKeyboardMap();
    virtual ~CMidiKeyboardMap();
    // The existing map, or null (never makes one).
    static CMidiKeyboardMap* Instance();

    // The default key code of NOTE on the current keyboard layout; 0 for notes without a
    // default and for characters the layout cannot type.
    static KeyCode VirtualKeyForChar(int note);
    // The key code of virtual key VK with the Shift and Ctrl states of the message being handled.
    static KeyCode KeyCodeOf(UINT vk);

    // The map from the settings: a non-zero setting 1301 + n maps that key to n (a later note
    // takes a key over from an earlier one).
    void Load();
    // Every setting to 0, then each entry's key code into its note's setting.
    void Save() const;
    void LoadDefaults();

    // The entries in key-code order, and the map rebuilt from rows (what the dialog's list box
    // fills itself from and gives back).
    std::vector<Row> Rows() const;
    void LoadFromRows(const std::vector<Row>& rows);

    // The note of KEY, or -1.
    int NoteOf(KeyCode key) const;
    // The key code of NOTE, 0 when none.
    DWORD GetKey(int note) const;

    // Note input on: keys sound (RECORDING: they go to the recording instead) on the first
    // selected output port; no port selected, nothing is sent.
    void Enable(bool recording);
    void Disable() { m_bEnabled = false; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsRecording() const { return m_bRecording; }
    // The port the notes go to, -1 for none.
    int GetOutputPort() const { return m_nOutputPort; }

    // While recording: a key going down (not the space bar) or up is played and consumed.
    bool PreTranslate(const MSG* msg);
    // FLAGS are the high word of the key message's lParam.
    void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    void OnKeyUp(UINT vk, UINT repeat, UINT flags);

private:
    // Sends NOTE's message (ON: note-on) as note input sends it.
    void Send(int note, bool on) const;

    std::map<KeyCode, int> m_map;
    bool m_bEnabled = false;
    bool m_bRecording = false;
    int m_nOutputPort = -1;
};

// The map, made on first use; null when it could not be made.
CMidiKeyboardMap* GetKeyboardNoteMap();
