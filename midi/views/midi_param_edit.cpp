#include "midi/views/midi_param_edit.h"

#include "midi/model/params.h"
#include "midi/views/midi_param_editor.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"

IMPLEMENT_DYNAMIC(CMidiParamEdit, CEdit)

namespace {

// The keys that edit the text: they stay with the edit whatever characters it takes.
bool IsEditingKey(WPARAM key) {
    switch (key) {
        case VK_DELETE:
        case VK_BACK:
        case VK_HOME:
        case VK_END:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_INSERT:
            return true;
        default:
            return false;
    }
}

// The character a key types by itself (letters and digits), or 0.
unsigned KeyCharacter(WPARAM key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return static_cast<unsigned>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<unsigned>('0' + (key - VK_NUMPAD0));
    return 0;
}

}  // namespace

CMidiParamEdit::~CMidiParamEdit() {
    if (m_hWnd) DestroyWindow();
}

int CMidiParamEdit::OnCreate(LPCREATESTRUCT cs) {
    const int result = CEdit::OnCreate(cs);
    if (result != -1 && m_pField) SetWindowText(m_pField->Format().c_str());
    return result;
}

void CMidiParamEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (m_pField && !MidiParamAllows(*m_pField, ch)) {
        ::MessageBeep(static_cast<UINT>(-1));
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
}

BOOL CMidiParamEdit::PreTranslateMessage(MSG* msg) {
    if (!m_pField || !msg ||
        (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP && msg->message != WM_CHAR))
        return CEdit::PreTranslateMessage(msg);
    switch (msg->wParam) {
        case VK_RETURN:
            if (msg->message == WM_KEYDOWN) {
                // A refused text leaves the field's value as it was; the owner applies that.
                if (!TakeMidiParamEditorValue(*m_pField, *this)) ::MessageBeep(static_cast<UINT>(-1));
                PostMidiParamChanged(*this, m_pField);
            }
            return TRUE;
        case VK_ESCAPE:
            if (msg->message == WM_KEYDOWN) {
                // The text goes back too, so that a later commit cannot take what Escape undid.
                m_pField->Refresh();
                ShowMidiParamValue(*m_pField, *this);
            }
            return TRUE;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
            if (msg->message != WM_CHAR) {
                ::PostMessage(::GetParent(m_hWnd), msg->message, msg->wParam, msg->lParam);
                return TRUE;
            }
            break;
        default:
            break;
    }
    if (msg->message != WM_KEYDOWN) return CEdit::PreTranslateMessage(msg);
    const unsigned ch = KeyCharacter(msg->wParam);
    if (IsEditingKey(msg->wParam) || (ch && MidiParamAllows(*m_pField, ch)) ||
        m_pField->GetAllowedChars().empty()) {
        // Straight to the edit: such keys never reach the program's shortcuts.
        ::TranslateMessage(msg);
        ::DispatchMessage(msg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

BOOL CMidiParamEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
        OnLeave(::GetFocus());
        return FALSE;
    }
    return CEdit::OnChildNotify(message, wParam, lParam, result);
}

void CMidiParamEdit::OnLeave(HWND newFocus) {
    if (!m_pField) return;
    if (TakeMidiParamEditorValue(*m_pField, *this)) return;
    ::MessageBeep(static_cast<UINT>(-1));
    // The focus comes back only from another window of the same grid; elsewhere the event's
    // value returns and the focus goes.
    const HWND grid = ::GetParent(m_hWnd);
    if (newFocus && newFocus != m_hWnd && (newFocus == grid || ::GetParent(newFocus) == grid)) {
        SetFocus();
        return;
    }
    m_pField->Refresh();
    ShowMidiParamValue(*m_pField, *this);
}
