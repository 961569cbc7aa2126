#pragma once
// "Virtual Drum Kit Definition": edits the PC-keyboard note map, which computer key (with Shift
// and Ctrl) plays which drum sound. The rows show the map; Add, Delete, Change Key and Change
// Instrument edit them and the map follows every change; a mapped key sounds its drum while the
// dialog is open. OK refuses duplicate keys and drums, then saves the map; Cancel puts back the
// saved map.
#include <string>
#include <vector>

#include "midi/performance/keyboard_map.h"
#include "platform/controls.h"
#include "platform/dialog.h"

// The rows: item data note << 16 | key code, text the drum name, a tab and the key name, kept in
// descending note order.
class CVDKListBox : public CListBox {
public:
    using KeyCode = CMidiKeyboardMap::KeyCode;
    // Key and note values that keep a row's current one.
    static constexpr DWORD kKeepKey = 0xFFFF;
    static constexpr int kKeepNote = 255;

    // Loads the modifier words once for the program.
    CVDKListBox();

    // Inserts a row before the first row with a lower note; its index.
    int SetKeyNote(KeyCode key, int note);
    bool GetKeyNote(int index, KeyCode& key, int& note) const;
    // Changes a row's key and note (kKeepKey, kKeepNote: unchanged); a row whose note changed
    // moves to its place. Its index, -1 for an index out of range.
    int ReplaceRow(int index, DWORD key, int note);

    // The rows as the map takes them, and the rows made afresh from the map's.
    std::vector<CMidiKeyboardMap::Row> GetRows() const;
    void SetRows(const std::vector<CMidiKeyboardMap::Row>& rows);

    // The system's name of the key, then " + Shift" and " + Ctrl" as the code has them.
    static std::string KeyName(KeyCode key);
    // The drum sound of NOTE.
    static std::string DrumName(int note);
    static std::string RowText(KeyCode key, int note);

private:
    // A row at index AT; its index, or -1 when the list refuses.
    int InsertRow(int at, KeyCode key, int note);
};

class CMidiVDrumKitDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 223;
    static constexpr int kKeyLabel = 1089;
    static constexpr int kInstrumentCombo = 1136;
    static constexpr int kPrompt = 1088;
    static constexpr int kRows = 1120;
    static constexpr int kDelete = 1028;
    static constexpr int kAdd = 1027;
    static constexpr int kChangeInstrument = 1026;
    static constexpr int kChangeKey = 1025;
    static constexpr int kDefault = 1024;
    // The strings of the modifier words and of the two refusals of OK.
    static constexpr UINT IDS_SHIFT = 298;
    static constexpr UINT IDS_CTRL = 299;
    static constexpr UINT IDS_DUPLICATE_KEYS = 300;
    static constexpr UINT IDS_DUPLICATE_DRUMS = 301;

    explicit CMidiVDrumKitDialog(CWnd* parent = nullptr);
    ~CMidiVDrumKitDialog() override;

    bool IsAdding() const { return m_bAdding != 0; }
    bool IsChoosingInstrument() const { return m_bChoosingInstrument != 0; }
    bool IsWaitingForKey() const { return m_bWaitingForKey != 0; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The prompt stands over the rows on a background of its own.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    void OnChangeKey();
    void OnChooseInstrument();
    void OnAdd();
    void OnDelete();
    void OnDefault();
    void OnRowsDoubleClick();
    void OnInstrumentChosen();
    // Ends the key change with CODE (kKeepKey: the key stays).
    void EndKeyChange(DWORD code);
    // Ends the instrument choice with NOTE (kKeepNote: the note stays).
    void EndInstrumentChoice(int note);
    // Shows, hides, enables and disables the controls for the current mode.
    void UpdateControls();
    // The map takes the rows.
    void RebuildMap();
    // The list's and row INDEX's rectangles in the dialog's client coordinates.
    void PlaceOfRow(int index, CRect& list, CRect& row);
    // The selected row takes KEY and NOTE (kKeepKey, kKeepNote keep them) and the map follows.
    void ReplaceSelectedRow(DWORD key, int note);
    // False, after telling the user, when two rows share a key or a drum.
    bool CheckDuplicates();

    CStatic m_keyLabel;
    CComboBox m_instrumentCombo;
    CStatic m_prompt;
    CButton m_okButton;
    CVDKListBox m_rows;
    CButton m_deleteButton, m_addButton, m_changeInstrumentButton, m_changeKeyButton, m_defaultButton;
    // Prompt, OK, rows, Delete, Add, Change Instrument, Change Key, Default, instrument combo.
    CWnd* m_enabling[9] = {};
    CMidiKeyboardMap* m_pMap = nullptr;
    int m_bAdding = 0;
    int m_bChoosingInstrument = 0;
    int m_bWaitingForKey = 0;
};
