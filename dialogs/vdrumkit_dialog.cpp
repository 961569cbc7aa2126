/*
 * Edits a table of keys and drum notes in a list box whose item data holds the real values, the
 * text being only for show. Changing a row is a small state machine: a button or double-click sets
 * m_bWaitingForKey or m_bChoosingInstrument, UpdateControls locks the other controls, and a later
 * key press or combo choice ends the step. Adding a row chains both steps through m_bAdding. Edits
 * go straight into the shared keyboard map, so the keys can be tried at once; OK saves the map and
 * Cancel loads the saved one again.
 */
#include "dialogs/vdrumkit_dialog.h"

#include <algorithm>
#include <iterator>

#include "platform/cstring.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/stringtable.h"
#include "score/instrument_names.h"

namespace {
// The name list of the drum sounds.
constexpr int kDrumNameList = 7;
constexpr int kNotes = CMidiKeyboardMap::kNotes;
// Tab stops of the rows, in dialog units: the key column, and one past it.
int g_tabStops[] = {80, 200};
// A new row's key.
constexpr CMidiKeyboardMap::KeyCode kNewRowKey = 'A';

// Shared by the list boxes and filled by the first one constructed. KeyName is static and reads
// them, so before that it would leave the modifier words out.
std::string g_shiftWord;
std::string g_ctrlWord;

// Note in the high 16 bits, key code in the low 16: key 0x41 with note 36 gives 0x00240041.
// GetKeyNote takes it apart the same way.
DWORD RowData(CMidiKeyboardMap::KeyCode key, int note) { return static_cast<DWORD>(note) << 16 | key; }

bool IsModifierKey(UINT vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_LCONTROL ||
           vk == VK_RCONTROL;
}
}  // namespace

// ---------------------------------------------------------------- rows

CVDKListBox::CVDKListBox() {
    if (g_shiftWord.empty())
        g_shiftWord = ly::LoadStringById(CMidiVDrumKitDialog::IDS_SHIFT).value_or("Shift");
    if (g_ctrlWord.empty()) g_ctrlWord = ly::LoadStringById(CMidiVDrumKitDialog::IDS_CTRL).value_or("Ctrl");
}

// GetKeyNameText wants the scan code in bits 16 to 23, as in the lParam of a key message, so the
// virtual key is mapped and shifted first. Modifiers follow the name, as in "A + Shift". A key
// without a name leaves the zeroed buffer as an empty string.
std::string CVDKListBox::KeyName(KeyCode key) {
    const UINT vk = key & CMidiKeyboardMap::kVirtualKeyMask;
    const UINT scan = MapVirtualKey(vk, MAPVK_VK_TO_VSC);
    char name[65] = {};
    GetKeyNameText(static_cast<LONG>((scan & 0xFF) << 16), name, 64);
    std::string text = name;
    if (key & CMidiKeyboardMap::kShiftBit) text += " + " + g_shiftWord;
    if (key & CMidiKeyboardMap::kCtrlBit) text += " + " + g_ctrlWord;
    return text;
}

std::string CVDKListBox::DrumName(int note) {
    return GetInstrumentListName(static_cast<unsigned>(note), kDrumNameList);
}

std::string CVDKListBox::RowText(KeyCode key, int note) { return DrumName(note) + "\t" + KeyName(key); }

// Keeps the rows in descending note order by inserting before the first row with a lower note.
// Equal notes go behind those already there: 40 put into 50, 40, 30 lands at index 2. Returns the
// new index, negative when the insertion failed.
int CVDKListBox::SetKeyNote(KeyCode key, int note) {
    const int count = GetCount();
    int at = count;
    for (int i = 0; i < count; ++i) {
        KeyCode k = 0;
        int n = 0;
        if (GetKeyNote(i, k, n) && n < note) {
            at = i;
            break;
        }
    }
    return InsertRow(at, key, note);
}

int CVDKListBox::InsertRow(int at, KeyCode key, int note) {
    // InsertString puts the row exactly at the given place, whereas AddString could sort it by its
    // text in a list with the sort style.
    const int index = InsertString(at, RowText(key, note).c_str());
    if (index >= 0) SetItemData(index, RowData(key, note));
    return index;
}

// Also serves as the check for "no selection": an index of -1 returns false and leaves both
// outputs untouched.
bool CVDKListBox::GetKeyNote(int index, KeyCode& key, int& note) const {
    if (index < 0 || index >= GetCount()) return false;
    const auto data = static_cast<DWORD>(GetItemData(index));
    key = static_cast<KeyCode>(data & 0xFFFF);
    note = static_cast<int>(data >> 16);
    return true;
}

// A row is changed by deleting it and inserting it again, so the selection is lost and the caller
// must set it from the returned index. A new note can move the row to keep the order; a new key
// alone leaves it in place.
int CVDKListBox::ReplaceRow(int index, DWORD key, int note) {
    KeyCode oldKey = 0;
    int oldNote = 0;
    if (!GetKeyNote(index, oldKey, oldNote)) return -1;
    const KeyCode newKey = key == kKeepKey ? oldKey : static_cast<KeyCode>(key);
    const int newNote = note == kKeepNote ? oldNote : note;
    if (DeleteString(static_cast<UINT>(index)) < 0) return -1;
    return newNote != oldNote ? SetKeyNote(newKey, newNote) : InsertRow(index, newKey, newNote);
}

std::vector<CMidiKeyboardMap::Row> CVDKListBox::GetRows() const {
    std::vector<CMidiKeyboardMap::Row> rows;
    for (int i = 0; i < GetCount(); ++i) {
        KeyCode key = 0;
        int note = 0;
        if (GetKeyNote(i, key, note)) rows.emplace_back(key, note);
    }
    return rows;
}

void CVDKListBox::SetRows(const std::vector<CMidiKeyboardMap::Row>& rows) {
    ResetContent();
    // Going through SetKeyNote sorts the rows whatever order they come in.
    for (const auto& [key, note] : rows) SetKeyNote(key, note);
}

// ---------------------------------------------------------------- dialog

CMidiVDrumKitDialog::CMidiVDrumKitDialog(CWnd* parent) : CDialog(kTemplate, parent) {
    m_pMap = GetKeyboardNoteMap();
    MapControl(BN_CLICKED, kChangeKey, [this] { OnChangeKey(); });
    MapControl(BN_CLICKED, kChangeInstrument, [this] { OnChooseInstrument(); });
    MapControl(BN_CLICKED, kAdd, [this] { OnAdd(); });
    MapControl(BN_CLICKED, kDelete, [this] { OnDelete(); });
    MapControl(BN_CLICKED, kDefault, [this] { OnDefault(); });
    MapControl(LBN_SELCHANGE, kRows, [this] { UpdateControls(); });
    MapControl(LBN_DBLCLK, kRows, [this] { OnRowsDoubleClick(); });
    MapControl(CBN_SELCHANGE, kInstrumentCombo, [this] { OnInstrumentChosen(); });
}

CMidiVDrumKitDialog::~CMidiVDrumKitDialog() {
    // The pointer is followed only while it is still the current instance, so a map that has been
    // replaced in the meantime is not touched.
    if (m_pMap && CMidiKeyboardMap::Instance() == m_pMap) m_pMap->Disable();
}

void CMidiVDrumKitDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kKeyLabel, m_keyLabel);
    DDX_Control(dx, kInstrumentCombo, m_instrumentCombo);
    DDX_Control(dx, kPrompt, m_prompt);
    DDX_Control(dx, IDOK, m_okButton);
    DDX_Control(dx, kRows, m_rows);
    DDX_Control(dx, kDelete, m_deleteButton);
    DDX_Control(dx, kAdd, m_addButton);
    DDX_Control(dx, kChangeInstrument, m_changeInstrumentButton);
    DDX_Control(dx, kChangeKey, m_changeKeyButton);
    DDX_Control(dx, kDefault, m_defaultButton);
}

BOOL CMidiVDrumKitDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CWnd* const table[] = {&m_prompt,          &m_okButton,      &m_rows,
                           &m_deleteButton,    &m_addButton,     &m_changeInstrumentButton,
                           &m_changeKeyButton, &m_defaultButton, &m_instrumentCombo};
    // A filled first entry also tells UpdateControls that the controls are attached; until then it
    // returns at once.
    std::copy(std::begin(table), std::end(table), m_enabling);
    m_rows.SetTabStops(static_cast<int>(std::size(g_tabStops)), g_tabStops);
    if (m_pMap) {
        m_rows.SetRows(m_pMap->Rows());
        m_pMap->Enable(false);
    }
    // The combo index doubles as the note number in OnChooseInstrument and OnInstrumentChosen, so
    // the names must stay in this order, unsorted.
    for (int note = 0; note < kNotes; ++note)
        m_instrumentCombo.AddString(CVDKListBox::DrumName(note).c_str());
    UpdateControls();
    return TRUE;
}

// Brings the controls in line with the state. While a step is running only its own control is
// enabled, which also blocks OK; otherwise both step controls are hidden and the row buttons
// depend on a selection.
void CMidiVDrumKitDialog::UpdateControls() {
    if (!m_enabling[0]) return;
    if (m_bWaitingForKey || m_bChoosingInstrument) {
        CWnd* active = m_bWaitingForKey ? static_cast<CWnd*>(&m_prompt) : &m_instrumentCombo;
        for (CWnd* w : m_enabling) w->EnableWindow(w == active);
        m_prompt.ShowWindow(m_bWaitingForKey ? SW_SHOW : SW_HIDE);
        m_instrumentCombo.ShowWindow(m_bChoosingInstrument ? SW_SHOW : SW_HIDE);
    } else {
        const bool selected = m_rows.GetCurSel() >= 0;
        for (CWnd* w : {static_cast<CWnd*>(&m_prompt), static_cast<CWnd*>(&m_instrumentCombo)}) {
            w->EnableWindow(FALSE);
            w->ShowWindow(SW_HIDE);
        }
        for (CWnd* w : {static_cast<CWnd*>(&m_okButton), static_cast<CWnd*>(&m_rows),
                        static_cast<CWnd*>(&m_addButton), static_cast<CWnd*>(&m_defaultButton)})
            w->EnableWindow(TRUE);
        for (CWnd* w : {static_cast<CWnd*>(&m_deleteButton), static_cast<CWnd*>(&m_changeInstrumentButton),
                        static_cast<CWnd*>(&m_changeKeyButton)})
            w->EnableWindow(selected);
    }
    // A control that was just disabled or hidden may have had the focus, so the dialog takes it. A
    // caller that wants it elsewhere must set it after this call.
    SetFocus();
}

void CMidiVDrumKitDialog::RebuildMap() {
    if (m_pMap) m_pMap->LoadFromRows(m_rows.GetRows());
}

// Gives both rectangles in the dialog's client coordinates, which SetWindowPos expects for a child
// window. The row starts in the list's own coordinates and so goes by way of the screen.
void CMidiVDrumKitDialog::PlaceOfRow(int index, CRect& list, CRect& row) {
    m_rows.GetWindowRect(&list);
    ScreenToClient(&list);
    m_rows.GetItemRect(index, &row);
    m_rows.ClientToScreen(&row);
    ScreenToClient(&row);
}

void CMidiVDrumKitDialog::ReplaceSelectedRow(DWORD key, int note) {
    const int sel = m_rows.GetCurSel();
    if (sel < 0) return;
    const int index = m_rows.ReplaceRow(sel, key, note);
    // The next step of an added row works on the selection, so it has to follow the row to its new
    // place.
    if (index >= 0) m_rows.SetCurSel(index);
    RebuildMap();
}

void CMidiVDrumKitDialog::OnChangeKey() {
    const int sel = m_rows.GetCurSel();
    if (sel < 0) return;
    CRect list, row, prompt;
    PlaceOfRow(sel, list, row);
    m_prompt.GetWindowRect(&prompt);
    const int height = prompt.Height();
    // The prompt goes below the row if it fits inside the list, otherwise above. With a row from
    // 100 to 116, a height of 20 and a list ending at 130, 136 is too low and the top becomes 80.
    const int top = row.bottom + height <= list.bottom ? row.bottom : row.top - height;
    m_prompt.SetWindowPos(nullptr, list.left + 2, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_bWaitingForKey = 1;
    UpdateControls();
    SetFocus();
}

void CMidiVDrumKitDialog::OnChooseInstrument() {
    const int sel = m_rows.GetCurSel();
    CMidiKeyboardMap::KeyCode key = 0;
    int note = 0;
    if (!m_rows.GetKeyNote(sel, key, note)) return;
    m_instrumentCombo.SetCurSel(note);
    CRect list, row;
    PlaceOfRow(sel, list, row);
    m_instrumentCombo.SetWindowPos(nullptr, list.left + 2, row.top - 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_bChoosingInstrument = 1;
    UpdateControls();
    // Must come after UpdateControls, which enables the combo and gives the focus to the dialog.
    m_instrumentCombo.SetFocus();
}

void CMidiVDrumKitDialog::OnRowsDoubleClick() {
    const DWORD pos = GetMessagePos();
    // The casts to SHORT keep the sign, since screen coordinates are negative on a monitor left of
    // or above the main one.
    CPoint point(static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos)));
    const CPoint screen = point;
    m_rows.ScreenToClient(&point);
    BOOL outside = TRUE;
    m_rows.ItemFromPoint(point, outside);
    if (outside) return;
    CRect label;
    m_keyLabel.GetWindowRect(&label);
    // The left edge of the key column's label divides the row: a double-click left of it changes
    // the drum, one right of it the key. Both values are in screen coordinates.
    if (screen.x < label.left)
        OnChooseInstrument();
    else
        OnChangeKey();
}

void CMidiVDrumKitDialog::OnInstrumentChosen() {
    if (!m_bChoosingInstrument) return;
    const int chosen = m_instrumentCombo.GetCurSel();
    EndInstrumentChoice(chosen >= 0 && chosen < kNotes ? chosen : CVDKListBox::kKeepNote);
}

// Ends the wait for a key; kKeepKey leaves the row as it was. The flag is cleared before going on
// because UpdateControls would otherwise still treat the prompt as the active control. For a new
// row the drum choice follows even when the key was kept.
void CMidiVDrumKitDialog::EndKeyChange(DWORD code) {
    if (code != CVDKListBox::kKeepKey) ReplaceSelectedRow(code, CVDKListBox::kKeepNote);
    m_bWaitingForKey = 0;
    if (m_bAdding)
        OnChooseInstrument();
    else
        UpdateControls();
}

void CMidiVDrumKitDialog::EndInstrumentChoice(int note) {
    if (note != CVDKListBox::kKeepNote) ReplaceSelectedRow(CVDKListBox::kKeepKey, note);
    m_bChoosingInstrument = 0;
    m_bAdding = 0;
    UpdateControls();
}

// The row is inserted with key A and note 0 before anything is asked, so it stays in the list even
// if both steps are cancelled.
void CMidiVDrumKitDialog::OnAdd() {
    const int index = m_rows.SetKeyNote(kNewRowKey, 0);
    if (index < 0) return;
    m_rows.SetCurSel(index);
    OnChangeKey();
    // Setting this after OnChangeKey is early enough: that call only starts the wait and returns,
    // and the key arrives with a later message.
    m_bAdding = 1;
    RebuildMap();
}

void CMidiVDrumKitDialog::OnDelete() {
    const int sel = m_rows.GetCurSel();
    if (sel < 0) return;
    m_rows.DeleteString(static_cast<UINT>(sel));
    const int count = m_rows.GetCount();
    // Selects the row that moved up, or the new last one: deleting index 2 of three rows selects
    // index 1.
    if (count > 0) m_rows.SetCurSel(std::min(sel, count - 1));
    UpdateControls();
    RebuildMap();
}

void CMidiVDrumKitDialog::OnDefault() {
    if (!m_pMap) return;
    m_pMap->LoadDefaults();
    // Refilling the list drops the selection, so the row buttons have to be updated afterwards.
    m_rows.SetRows(m_pMap->Rows());
    UpdateControls();
}

// During a step, cancelling ends just that step and the dialog stays open.
void CMidiVDrumKitDialog::OnCancel() {
    if (m_bWaitingForKey) {
        EndKeyChange(CVDKListBox::kKeepKey);
        return;
    }
    if (m_bChoosingInstrument) {
        EndInstrumentChoice(CVDKListBox::kKeepNote);
        return;
    }
    // The rows went into the map while they were edited: the saved map comes back.
    if (m_pMap) m_pMap->Load();
    CDialog::OnCancel();
}

void CMidiVDrumKitDialog::OnOK() {
    if (!CheckDuplicates()) return;
    RebuildMap();
    if (m_pMap) m_pMap->Save();
    CDialog::OnOK();
}

void CMidiVDrumKitDialog::OnDestroy() {
    if (m_pMap && CMidiKeyboardMap::Instance() == m_pMap) m_pMap->Disable();
    CDialog::OnDestroy();
}

// Returns false after a message if two rows share a key or a drum. A reported mark on a later row
// means its value is already listed, so each is named once: with keys A, B, A, A the first row
// lists A and marks the third and fourth. Duplicate drums are shown only when no keys are
// duplicated.
bool CMidiVDrumKitDialog::CheckDuplicates() {
    const std::vector<CMidiKeyboardMap::Row> rows = m_rows.GetRows();
    const size_t count = rows.size();
    std::vector<bool> keyReported(count, false), noteReported(count, false);
    std::string keys, drums;
    for (size_t i = 0; i < count; ++i) {
        if (keyReported[i] && noteReported[i]) continue;
        bool keyListed = keyReported[i], noteListed = noteReported[i];
        for (size_t j = i + 1; j < count; ++j) {
            if (!keyReported[i] && rows[j].first == rows[i].first) {
                if (!keyListed) keys += "   " + CVDKListBox::KeyName(rows[i].first);
                keyListed = true;
                keyReported[j] = true;
            }
            if (!noteReported[i] && rows[j].second == rows[i].second) {
                if (!noteListed) drums += "\n   " + CVDKListBox::DrumName(rows[i].second);
                noteListed = true;
                noteReported[j] = true;
            }
        }
    }
    const UINT id = !keys.empty() ? IDS_DUPLICATE_KEYS : !drums.empty() ? IDS_DUPLICATE_DRUMS : 0;
    if (!id) return true;
    CString text;
    text.Format(ly::LoadStringById(id).value_or("%s"), !keys.empty() ? keys : drums);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return false;
}

BOOL CMidiVDrumKitDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == m_prompt.GetSafeHwnd()) {
        // Gives the prompt the tooltip background. The brush belongs to the system and must not be
        // deleted.
        if (result) *result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

// Takes key presses and releases before the controls see them, so Enter, Tab and the arrows do not
// navigate the dialog but go to the map like other keys.
BOOL CMidiVDrumKitDialog::PreTranslateMessage(MSG* msg) {
    if (!msg) return FALSE;
    const auto vk = static_cast<UINT>(msg->wParam);
    const auto repeat = static_cast<UINT>(LOWORD(static_cast<DWORD_PTR>(msg->lParam)));
    const auto flags = static_cast<UINT>(HIWORD(static_cast<DWORD_PTR>(msg->lParam)));
    switch (msg->message) {
        case WM_KEYDOWN:
            if (m_bWaitingForKey) {
                // A modifier alone keeps the wait going, so that a combination can be pressed.
                // Space is swallowed too and cannot be assigned here.
                if (IsModifierKey(vk) || vk == VK_SPACE) return TRUE;
                EndKeyChange(vk == VK_ESCAPE ? CVDKListBox::kKeepKey : CMidiKeyboardMap::KeyCodeOf(vk));
            } else if (vk == VK_ESCAPE) {
                OnCancel();
            } else if (m_pMap) {
                m_pMap->OnKeyDown(vk, repeat, flags);
            }
            return TRUE;
        case WM_KEYUP:
            if (!m_bWaitingForKey && vk != VK_ESCAPE && m_pMap) m_pMap->OnKeyUp(vk, repeat, flags);
            return TRUE;
        case WM_SYSKEYDOWN:
            // Alt combinations are swallowed during the wait, so Alt+F4 does not close the dialog
            // in the middle of it.
            if (m_bWaitingForKey) return TRUE;
            break;
        default:
            break;
    }
    return CDialog::PreTranslateMessage(msg);
}
