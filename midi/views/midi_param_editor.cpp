#include "midi/views/midi_param_editor.h"

#include <string>

#include "midi/model/params.h"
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
    r.bottom = r.top + cell.Height() * (kListRows + 1);
    if (!combo->Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, r, parent, id)) return nullptr;
    if (font) combo->SetFont(font, FALSE);
    FillCombo(*combo, field);
    combo->SetCurSel(field.GetSelectedItem());
    return combo;
}

}  // namespace

std::unique_ptr<CWnd> MakeMidiParamEditor(CMidiParam& field, const CRect& cell, CWnd* parent, UINT id, CFont* font) {
    switch (field.GetEditorKind()) {
        case MidiParamEditor::kEdit: {
            auto edit = std::make_unique<CMidiParamEdit>(&field);
            if (!edit->CreateEx(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, cell, parent, id))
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

bool TakeMidiParamEditorValue(CMidiParam& field, CWnd& editor) {
    if (auto* combo = dynamic_cast<CComboBox*>(&editor)) {
        const int index = combo->GetCurSel();
        return index >= 0 && field.ReadFromList(index);
    }
    CString text;
    editor.GetWindowText(text);
    return field.ReadFromEdit(std::string(text));
}

void ShowMidiParamValue(CMidiParam& field, CWnd& editor) {
    if (auto* combo = dynamic_cast<CComboBox*>(&editor))
        combo->SetCurSel(field.GetSelectedItem());
    else
        editor.SetWindowText(field.Format().c_str());
}

bool MidiParamAllows(const CMidiParam& field, unsigned ch) {
    if (ch < 32 || ch == 127) return true;
    const std::string allowed = field.GetAllowedChars();
    return allowed.empty() || allowed.find(static_cast<char>(ch)) != std::string::npos;
}

void PostMidiParamChanged(CWnd& editor, CMidiParam* field) {
    HWND owner = editor.m_hWndOwner ? editor.m_hWndOwner : ::GetParent(editor.m_hWnd);
    if (owner)
        ::PostMessage(owner, CMidiEventListBox::kParamChanged, 0, reinterpret_cast<LPARAM>(field));
}

bool HandleMidiParamComboKey(CWnd& combo, CMidiParam& field, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR) return false;
    if (msg.wParam == VK_RETURN) {
        if (msg.message == WM_KEYDOWN && TakeMidiParamEditorValue(field, combo)) PostMidiParamChanged(combo, &field);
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
