#include "shell/lyrano_doc.h"

#include "platform/interaction.h"

namespace {
constexpr UINT kIdpFailedToOpenDoc = 61697;
}  // namespace

IMPLEMENT_DYNCREATE(CLyrano4Doc, CDocument)

BOOL CLyrano4Doc::OnOpenDocument(LPCTSTR) {
    ::AfxMessageBox(kIdpFailedToOpenDoc, MB_ICONEXCLAMATION | MB_OK);
    return FALSE;
}
