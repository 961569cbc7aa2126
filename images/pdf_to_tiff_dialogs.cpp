/*
 * Ties the dialogs' path fields and the choice to their controls; UpdateData runs the exchange in
 * either direction.
 */
#include "images/pdf_to_tiff_dialogs.h"

#include "platform/ddx.h"

namespace {
constexpr int kPdfEdit = 1185;
constexpr int kTiffEdit = 1186;
constexpr int kExistingTiffEdit = 1185;
constexpr int kDeleteRadio = 1179;
}  // namespace

CPDFtoTIFFDlg::CPDFtoTIFFDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CPDFtoTIFFDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kPdfEdit, m_strPdfPath);
    DDX_Text(dx, kTiffEdit, m_strTiffPath);
}

CPdfToTiffFileExistDlg::CPdfToTiffFileExistDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CPdfToTiffFileExistDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kExistingTiffEdit, m_strTiffPath);
    // Transfers the zero-based position of the chosen button within the radio group that starts at
    // kDeleteRadio.
    DDX_Radio(dx, kDeleteRadio, m_nChoice);
}
