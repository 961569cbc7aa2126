/*
 * Builds the in-place control for an event field, checks what is typed or picked in it, and
 * carries the value between control and field. A confirmed value goes through
 * TakeMidiParamEditorValue, which fills the field, and then PostMidiParamChanged, which tells the
 * owner. The event itself is not written here, so Refresh on the field followed by
 * ShowMidiParamValue brings the event's value back. List entries keep the order of GetItems,
 * because field and list exchange plain indices.
 */
#include "midi/views/midi_param_editor.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/model/params.h"
#include "midi/model/trackevent.h"
#include "midi/views/midi_color_param_combo.h"
#include "midi/views/midi_event_list_box.h"
#include "midi/views/midi_param_combo.h"
#include "midi/views/midi_param_edit.h"
#include "platform/controls.h"
#include "platform/input.h"

namespace {

// Entries shown in an open list below the field.
constexpr int kListRows = 12;

template <class Combo>
void FillCombo(Combo& combo, const CMidiParam& field);

template <>
void FillCombo(CMidiParamCombo& combo, const CMidiParam& field) {
    for (const MidiParamItem& item : field.GetItems()) combo.AddString(item.text.c_str());
}

template <>
void FillCombo(CMidiColorParamCombo& combo, const CMidiParam& field) {
    for (const MidiParamItem& item : field.GetItems()) combo.AddItem(item.color, CString(item.text));
}

template <class Combo>
std::unique_ptr<CWnd> MakeCombo(CMidiParam& field, const CRect& cell, CWnd* parent, UINT id, CFont* font) {
    auto combo = std::make_unique<Combo>(&field);
    CRect r(cell);
    // The height given to a drop-down combo covers the closed field plus its open list: a cell 20
    // pixels high gives 20 * 13 = 260, one row for the field and twelve for the list.
    r.bottom = r.top + cell.Height() * (kListRows + 1);
    if (!combo->Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, r, parent, id)) return nullptr;
    if (font) combo->SetFont(font, FALSE);
    FillCombo(*combo, field);
    // The list must be filled before an entry can be selected. SetCurSel sends no CBN_SELCHANGE,
    // so opening the editor confirms nothing.
    combo->SetCurSel(field.GetSelectedItem());
    return combo;
}

}  // namespace

std::unique_ptr<CWnd> MakeMidiParamEditor(CMidiParam& field, const CRect& cell, CWnd* parent, UINT id,
                                          CFont* font) {
    switch (field.GetEditorKind()) {
        case MidiParamEditor::kEdit: {
            auto edit = std::make_unique<CMidiParamEdit>(&field);
            if (!edit->CreateEx(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, cell,
                                parent, id))
                return nullptr;
            if (font) edit->SetFont(font, FALSE);
            edit->SetWindowText(field.Format().c_str());
            return edit;
        }
        case MidiParamEditor::kCombo:
            return MakeCombo<CMidiParamCombo>(field, cell, parent, id, font);
        case MidiParamEditor::kColorCombo:
            return MakeCombo<CMidiColorParamCombo>(field, cell, parent, id, font);
        default:
            return nullptr;
    }
}

bool MidiParamTextIsValue(const CMidiParam& field, const std::string& text) {
    if (!field.Validate(text)) return false;
    // A percentage may keep the sign it is shown with ("67 %").
    const auto* bound = dynamic_cast<const CMidiNumericBoundParam*>(&field);
    std::string checked = text;
    if (bound && bound->InPercent()) {
        // For blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
        // is erased and back() must wait for the empty check. "67 %" becomes "67 " here; the blank
        // left behind is cut off with the digits below.
        checked.erase(checked.find_last_not_of(' ') + 1);
        if (!checked.empty() && checked.back() == '%') checked.pop_back();
    }
    // Only the characters the field takes, and a time or a length has digits.
    const std::string allowed = field.GetAllowedChars();
    if (!allowed.empty() && checked.find_first_not_of(allowed + ' ') != std::string::npos) return false;
    if (dynamic_cast<const CMidiTimeParam*>(&field) && text.find_first_of("0123456789") == std::string::npos)
        return false;
    const auto* number = dynamic_cast<const CMidiNumericParam*>(&field);
    if (number && !dynamic_cast<const CMidiTimeParam*>(&field)) {
        // A whole number of the field's radix (a plus sign allowed), within its range.
        std::size_t from = checked.find_first_not_of(' ');
        const std::size_t to = checked.find_last_not_of(' ');
        if (from == std::string::npos) return false;
        // from_chars reads a minus sign but not a plus, so the plus is stepped over; a lone "+"
        // leaves no digits and fails below.
        if (checked[from] == '+') ++from;
        const std::string digits = checked.substr(from, to + 1 - from);
        std::int64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, number->GetRadix());
        // A number too large for 64 bits sets the error, and "12 3" stops at the blank before the
        // end, so neither passes.
        if (error != std::errc() || end != digits.data() + digits.size()) return false;
        if (bound && bound->InPercent()) return value >= 0 && value <= 100;
        return !bound || (value >= bound->GetMinimum() && value <= bound->GetMaximum());
    }
    if (const auto* hex = dynamic_cast<const CMidiHexDataParam*>(&field)) {
        // A system-exclusive message: 7-bit data closed by F7.
        const CMidiTrackEvent* event = hex->GetEvent();
        if (!event || event->GetStatusField() != kStatusSysEx) return true;
        // The text is parsed into a throwaway field, so the check leaves the real one as it was.
        CMidiHexDataParam probe(0, nullptr, nullptr, hex->GetColumn(), {});
        if (!probe.Parse(text)) return false;
        const std::vector<std::uint8_t>& bytes = probe.GetValue();
        if (bytes.empty() || bytes.back() != 0xF7) return false;
        // Bytes 43 10 F7 pass; 43 90 F7 fails at 90, and a leading F0 would fail too, not being
        // below 80 hex.
        return std::all_of(bytes.begin(), bytes.end() - 1, [](std::uint8_t b) { return b < 0x80; });
    }
    return true;
}

bool TakeMidiParamEditorValue(CMidiParam& field, CWnd& editor) {
    if (auto* combo = dynamic_cast<CComboBox*>(&editor)) {
        const int index = combo->GetCurSel();
        // The index is -1 while nothing is selected and must not reach ReadFromList.
        return index >= 0 && field.ReadFromList(index);
    }
    CString text;
    editor.GetWindowText(text);
    if (!MidiParamTextIsValue(field, text)) return false;
    if (!field.ReadFromEdit(std::string(text))) return false;
    // A time before the start of the piece is no time.
    if (const auto* time = dynamic_cast<const CMidiTimeParam*>(&field); time && time->GetValue() < 0) {
        // ReadFromEdit has already stored the negative time, so the field is reloaded to keep the
        // promise that a refusal changes nothing.
        field.Refresh();
        return false;
    }
    return true;
}

void ShowMidiParamValue(CMidiParam& field, CWnd& editor) {
    if (auto* combo = dynamic_cast<CComboBox*>(&editor))
        combo->SetCurSel(field.GetSelectedItem());
    else
        editor.SetWindowText(field.Format().c_str());
}

bool MidiParamAllows(const CMidiParam& field, unsigned ch) {
    // Backspace and Ctrl combinations arrive as codes below 32; tested against the set, they would
    // stop working in the edit.
    if (ch < 32 || ch == 127) return true;
    const std::string allowed = field.GetAllowedChars();
    return allowed.empty() || allowed.find(static_cast<char>(ch)) != std::string::npos;
}

// The message is posted, not sent, so the owner handles it after the current key or notification
// has returned; the field must still exist by then.
void PostMidiParamChanged(CWnd& editor, CMidiParam* field) {
    HWND owner = editor.m_hWndOwner ? editor.m_hWndOwner : ::GetParent(editor.m_hWnd);
    if (owner) ::PostMessage(owner, CMidiEventListBox::kParamChanged, 0, reinterpret_cast<LPARAM>(field));
}

bool HandleMidiParamComboKey(CWnd& combo, CMidiParam& field, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR) return false;
    if (msg.wParam == VK_RETURN) {
        // Key-up and character messages of Enter are taken as well but do nothing, so one press
        // confirms once. A refused value also swallows the key, without a post.
        if (msg.message == WM_KEYDOWN && TakeMidiParamEditorValue(field, combo))
            PostMidiParamChanged(combo, &field);
        return true;
    }
    if (msg.wParam == VK_ESCAPE) {
        if (msg.message == WM_KEYDOWN) {
            field.Refresh();
            ShowMidiParamValue(field, combo);
        }
        return true;
    }
    return false;
}

bool HandleMidiParamComboNotify(CWnd& combo, CMidiParam& field, UINT message, WPARAM wParam) {
    if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return false;
    if (TakeMidiParamEditorValue(field, combo)) PostMidiParamChanged(combo, &field);
    return true;
}
