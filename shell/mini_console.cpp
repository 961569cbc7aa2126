/*
 * Builds a small tool box of four transport buttons over a tempo slider and steers the playback of
 * whichever score document is active. A click looks up the document behind the active view and
 * calls its transport method; no document is stored between calls. State flows back two ways:
 * notifications set the check marks on play and record, while the idle update enables or greys the
 * controls. The flag set by EnableButtons governs the controls except record, which follows the
 * availability of MIDI. Create must run first, since it makes the controls the other methods go
 * through.
 */
#include "shell/mini_console.h"

#include <algorithm>

#include "midi/model/midi.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/winapp.h"
#include "shell/lyrano_doc.h"

IMPLEMENT_DYNAMIC(CLYMiniConsole, CLYToolBox)

namespace {

constexpr const char* kWindowClass = "Toolbar";

struct TransportButton {
    int id;
    int width;
    int height;
    UINT normal, hot, disabled, pressed;
};

// The row order here is the order on screen, because LayoutConsole places controls as they were
// added. The last four numbers follow the struct: play/pause is 653 normal, 655 hot, 654 disabled
// and 652 pressed.
constexpr TransportButton kButtons[] = {
    {CLYMiniConsole::kPlayPause, 29, 24, 653, 655, 654, 652},
    {CLYMiniConsole::kStop, 29, 24, 665, 667, 666, 664},
    {CLYMiniConsole::kRewind, 31, 24, 661, 663, 662, 660},
    {CLYMiniConsole::kRecord, 31, 24, 657, 659, 658, 656},
};

void RegisterToolbarClass() {
    WNDCLASS wc;
    // Registers once: a second console finds the class already there.
    if (::GetClassInfo(AfxGetInstanceHandle(), kWindowClass, &wc)) return;
    wc = WNDCLASS{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kWindowClass;
    ::RegisterClass(&wc);
}

// The document's transport commands.
void DocumentRewind(CLyrano4Doc* document) { document->OnPlaybackRewind(); }
void DocumentStop(CLyrano4Doc* document) { document->OnPlaybackStop(); }
void DocumentPlayPause(CLyrano4Doc* document) { document->OnPlaybackPlay(); }
void DocumentRecord(CLyrano4Doc* document) { document->OnPlaybackRecord(); }

}  // namespace

BOOL CLYMiniConsole::Create(CFrameWnd* frame, DWORD style, UINT id) {
    RegisterToolbarClass();
    if (!CreateWithClass(frame, style, id, kWindowClass)) return FALSE;
    for (const TransportButton& b : kButtons) {
        // AddButton takes no size, so the size members have to be set before each call.
        m_nButtonWidth = b.width;
        m_nButtonHeight = b.height;
        if (!AddButton(b.id, b.normal, b.hot, b.disabled, b.pressed)) return FALSE;
    }
    if (!AddSlider(kTempoSlider)) return FALSE;
    LayoutConsole();
    return TRUE;
}

// Buttons start at x 2 and stand side by side: 2 + 29 + 29 + 31 + 31 = 122, which leaves 2 of the
// width of 124 as right margin. The slider is placed from the bottom edge and does not advance x.
CSize CLYMiniConsole::LayoutConsole() {
    int x = 2;
    for (auto& control : m_controls) {
        if (control->GetId() == kTempoSlider) {
            if (control->m_hWnd)
                control->MoveWindow(2, kHeight - 2 - control->m_nHeight, control->m_nWidth,
                                    control->m_nHeight);
            continue;
        }
        if (control->m_hWnd) control->MoveWindow(x, 2, control->m_nWidth, control->m_nHeight);
        x += control->m_nWidth;
    }
    m_size = CSize(kWidth, kHeight);
    return m_size;
}

CSize CLYMiniConsole::CalcFixedLayout(BOOL, BOOL) { return LayoutConsole(); }
CSize CLYMiniConsole::CalcDynamicLayout(int, DWORD) { return LayoutConsole(); }

// Remembers the state as well as applying it, because the idle update reads the flag again. Record
// is switched here too, but the next update sets it by its own rule.
void CLYMiniConsole::EnableButtons(bool enable) {
    m_bEnabled = enable;
    for (auto& control : m_controls)
        if (control->m_hWnd) {
            control->EnableWindow(enable ? TRUE : FALSE);
            control->Invalidate();
        }
}

void CLYMiniConsole::UpdateButtons(CLyrano4Doc* document) {
    CMidi* midi = document ? document->GetMidi() : nullptr;
    if (!midi) return;
    if (CLYToolBoxCtrl* play = FindButton(kPlayPause)) {
        // A paused playback shows as not pressed, so the button offers to go on.
        play->SetCheck(midi->IsPlaying() && !midi->IsPaused());
        if (play->m_hWnd) play->Invalidate();
    }
    if (CLYToolBoxCtrl* record = FindButton(kRecord)) {
        record->SetCheck(midi->IsRecording() || midi->HasRecordView());
        if (record->m_hWnd) record->Invalidate();
    }
}

void CLYMiniConsole::OnDocumentNotify(CLyrano4Doc* document, int code) {
    if (code == kPlayStateChanged && document && document->GetMidi()) UpdateButtons(document);
}

void CLYMiniConsole::OnCommand(UINT id) {
    // Without an active score document the click is dropped.
    CLyrano4Doc* document = ActiveDocument();
    if (!document) return;
    switch (id) {
        case kRewind:
            DocumentRewind(document);
            break;
        case kStop:
            DocumentStop(document);
            break;
        case kPlayPause:
            DocumentPlayPause(document);
            break;
        case kRecord:
            DocumentRecord(document);
            break;
        default:
            break;
    }
}

void CLYMiniConsole::OnUpdateCommand(CCmdUI* ui) {
    CLyrano4Doc* document = ActiveDocument();
    if (!document) {
        ui->Enable(FALSE);
        return;
    }
    // Record ignores m_bEnabled, so it can be available while the other buttons are grey.
    if (ui->m_nID == static_cast<UINT>(kRecord))
        ui->Enable(document->IsMidiAvailable() ? TRUE : FALSE);
    else
        ui->Enable(m_bEnabled ? TRUE : FALSE);
}

void CLYMiniConsole::OnUpdateCmdUI(CFrameWnd*, BOOL) {
    for (auto& control : m_controls) {
        const int id = control->GetId();
        if (id == kTempoSlider) {
            // The slider has no update handler, so it is compared with the flag here and repainted
            // only on a difference, not at each idle pass.
            if (control->m_hWnd && (control->IsWindowEnabled() != 0) != m_bEnabled) {
                control->EnableWindow(m_bEnabled ? TRUE : FALSE);
                control->Invalidate();
            }
            continue;
        }
        // Relies on the four button ids being consecutive, 1171 to 1174; a button with an id
        // outside that range would not be updated.
        if (id < kRewind || id > kRecord) continue;
        CLYToolCmdUI ui;
        ui.m_pCtrl = control.get();
        ui.m_pOther = this;
        ui.m_nID = static_cast<UINT>(id);
        OnUpdateCommand(&ui);
    }
}

BOOL CLYMiniConsole::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Scroll messages end here with result 0 and do not reach the base class.
    if (message == WM_HSCROLL) {
        if (result) *result = 0;
        return TRUE;
    }
    return CLYToolBox::OnWndMsg(message, wParam, lParam, result);
}

CLyrano4Doc* CLYMiniConsole::ActiveDocument() const {
    // Falls back to the main window while the console has no frame. Any missing link, or a view of
    // another document type, gives null.
    auto* frame = dynamic_cast<CFrameWnd*>(m_pFrame ? static_cast<CWnd*>(m_pFrame) : AfxGetMainWnd());
    if (!frame) return nullptr;
    CFrameWnd* active = frame->GetActiveFrame();
    CView* view = active ? active->GetActiveView() : nullptr;
    return view ? dynamic_cast<CLyrano4Doc*>(view->GetDocument()) : nullptr;
}
