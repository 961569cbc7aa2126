/*
 * Ties the wait state to the lifetime of a CImageWait object, so that a command's early returns
 * end it too. The texts come from the string table and reach the status bar through
 * SetMainStatusPane, which ShowString calls for pane 0.
 */
#include "shell/image_wait.h"

#include "platform/controlbar.h"
#include "platform/cstring.h"
#include "platform/frame.h"
#include "platform/winapp.h"

namespace {
constexpr UINT kPleaseWait = 63056;
constexpr UINT kReady = 57345;

void ShowString(UINT id) {
    CString text;
    text.LoadString(id);
    SetMainStatusPane(0, text.c_str());
}
}  // namespace

void SetMainStatusPane(int pane, const char* text) {
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (auto* bar = frame ? dynamic_cast<CStatusBar*>(frame->GetMessageBar()) : nullptr)
        bar->SetPaneText(pane, text);
}

CImageWait::CImageWait() {
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
    ShowString(kPleaseWait);
}

CImageWait::~CImageWait() {
    ShowString(kReady);
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}
