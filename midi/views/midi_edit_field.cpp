/*
 * Keeps the last accepted text of an edit so that a refused change can be undone in full, and
 * holds two digit checks.
 */
#include "midi/views/midi_edit_field.h"

#include <algorithm>
#include <climits>

#include "platform/controls.h"
#include "platform/interaction.h"

std::string MidiEditField::Text(const CEdit* edit) {
    CString text;
    if (edit) edit->GetWindowText(text);
    return text;
}

void MidiEditField::Accept(CEdit* edit) {
    if (!edit) return;
    m_accepted = Text(edit);
    // Otherwise an undo in the edit could bring back text from before this one.
    edit->EmptyUndoBuffer();
}

void MidiEditField::Refuse(CEdit* edit) const {
    if (!edit) return;
    // The undo buffer is emptied before the selection, which emptying it would drop.
    edit->SetWindowText(m_accepted.c_str());
    edit->EmptyUndoBuffer();
    MessageBeep(MB_ICONEXCLAMATION);
    edit->SetSel(0, -1);
}

void MidiEditField::Show(CEdit* edit, const std::string& text) {
    m_accepted = text;
    if (!edit) return;
    edit->SetWindowText(text.c_str());
    edit->EmptyUndoBuffer();
}

// "007" passes, while "000" and "-5" do not.
bool IsPositiveDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           text.find_first_not_of('0') != std::string::npos;
}

// "12ab" gives 12. Holding the value at INT_MAX after each digit keeps the next multiplication
// within long long, however many digits follow.
int LeadingNumber(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}
