#include "shell/image_doc.h"

#include "platform/interaction.h"

namespace {
constexpr UINT kIdpFailedToOpenDoc = 61697;
}  // namespace

IMPLEMENT_DYNCREATE(CImageDoc, CDocument)

BOOL CImageDoc::OnOpenDocument(LPCTSTR) {
    ::AfxMessageBox(kIdpFailedToOpenDoc, MB_ICONEXCLAMATION | MB_OK);
    return FALSE;
}
