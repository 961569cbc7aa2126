/*
 * Tells hints, questions and file errors to the user, through the message dialog where a choice
 * has to be stored or answered and otherwise through a plain message box. A caller's flag is
 * written here but not tested, so callers check it first.
 */
#include "cdwriter/lycd_hints.h"

#include "cdwriter/lycd_msg_dlg.h"
#include "cdwriter/lycd_resources.h"
#include "platform/cursor.h"
#include "platform/interaction.h"

namespace {

constexpr UINT IDS_EXCLAMATION = 147;
constexpr UINT IDS_QUESTION = 201;
// Plain boxes carry the library's name, as its application title.
constexpr const char* kLibraryTitle = "LYCD";

HWND Owner(CWnd* parent) { return parent ? parent->GetSafeHwnd() : nullptr; }

}  // namespace

void ShowHintText(CWnd* parent, const CString& text, int* flag) {
    CLYCDResourceScope scope;
    if (!flag) {
        ::MessageBox(Owner(parent), text.c_str(), kLibraryTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CLYCDMsgDlg dialog(parent, IDS_EXCLAMATION, text, IDI_EXCLAMATION, TRUE);
    dialog.DoModal();
    *flag = dialog.ticked ? 0 : 1;
}

void ShowHintBox(CWnd* parent, UINT message, int* flag) { ShowHintText(parent, LycdString(message), flag); }

bool AskContinue(CWnd* parent, const CString& text, int* flag) {
    CLYCDResourceScope scope;
    // Without a flag the question is still asked, only the tick box is left out.
    CLYCDMsgDlg dialog(parent, IDS_QUESTION, text, IDI_QUESTION, flag != nullptr);
    dialog.questionMode = TRUE;
    const INT_PTR result = dialog.DoModal();
    if (flag) *flag = dialog.ticked ? 0 : 1;
    // Any other result, such as closing the box, counts as a refusal.
    return result == IDOK;
}

void ShowFileError(CWnd* parent, const CString& path, UINT reason) {
    CString text;
    text.Format("%s\n%s", path, LycdString(reason));
    ::MessageBox(Owner(parent), text.c_str(), kLibraryTitle, MB_OK | MB_ICONERROR);
}
