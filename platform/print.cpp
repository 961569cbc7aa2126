// Printing: the print dialog, printers, the PDF printer and the view's print loop.
#include "platform/print.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstring>
#include <map>

#include "platform/docview.h"
#include "platform/frame.h"
#include "platform/gdi_private.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "platform/winapp.h"
#include "platform/window_private.h"

namespace {

constexpr UINT kIdpFailedToStartPrint = 61711;
constexpr UINT kIdpNoPrinter = 61712;
// Lets OnFilePrint tell a declined file name from a real failure of StartDoc, so that a cancelled
// job shows no error message.
thread_local bool t_pdfCancelled = false;

// Printer device contexts handed out as handles (CreateDC / DeleteDC).
std::map<HDC, std::unique_ptr<CDC>>& HandleDCs() {
    static std::map<HDC, std::unique_ptr<CDC>> m;
    return m;
}

// The application's own choice comes first, then the system default, then the PDF printer, so the
// result is never empty.
std::string ChosenPrinter() {
    CWinApp* app = AfxGetApp();
    if (app && !app->m_strPrinterName.IsEmpty()) return app->m_strPrinterName;
    std::string d = ly::DefaultPrinter();
    return d.empty() ? std::string(ly::PdfPrinterName()) : d;
}

}  // namespace

namespace ly {

// This name is also the key by which ListPrinters and CPrintDialog::DoModal recognize the PDF
// printer.
const char* PdfPrinterName() { return "PDF995"; }

std::vector<std::string> ListPrinters() {
    // A registered service replaces the whole list, including the PDF entry added below.
    if (std::optional<std::vector<std::string>> given = GetService<PrinterListService>()) return *given;
    std::vector<std::string> out;
    if (QCoreApplication::instance())
        for (const QPrinterInfo& p : QPrinterInfo::availablePrinters()) {
            std::string name = p.printerName().toStdString();
            // A system printer of the same name is left out, so the PDF printer appears once, at
            // the end.
            if (name != PdfPrinterName()) out.push_back(name);
        }
    out.push_back(PdfPrinterName());
    return out;
}

std::string DefaultPrinter() {
    // Without a Qt application object the system is not asked, and ChosenPrinter falls back to the
    // PDF printer.
    if (!QCoreApplication::instance()) return {};
    QPrinterInfo d = QPrinterInfo::defaultPrinter();
    return d.isNull() ? std::string() : d.printerName().toStdString();
}

// The path comes from a running script, else from a file dialog. With neither, or with an empty
// answer, the result is empty and counts as cancelled.
std::string AskPdfOutputPath(const std::string& docName) {
    t_pdfCancelled = false;
    std::string path;
    if (ScriptedInteractions* script = ScriptedInteractions::Current()) {
        auto answer = script->Take("PdfOutputFile");
        Interaction rec;
        rec.kind = "PdfOutputFile";
        rec.text = docName;
        // A script without an answer cancels here, whereas the print dialog takes a missing answer
        // as OK.
        rec.result = answer ? answer->result : IDCANCEL;
        rec.reply = answer ? answer->reply : std::string();
        script->Record(rec);
        if (rec.result == IDOK) path = rec.reply;
    } else if (IsInteractiveUi() && QApplication::instance()) {
        QString suggested = QString::fromStdString(docName.empty() ? "document" : docName) + ".pdf";
        path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save as PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf)"))
                   .toStdString();
    }
    if (path.empty()) t_pdfCancelled = true;
    return path;
}

}  // namespace ly

HDC CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR port, const void* mode) {
    auto dc = std::make_unique<CDC>();
    if (!dc->CreateDC(driver, device, nullptr, mode)) return nullptr;
    (void)port;
    // The handle is read before the move empties dc. Only a context that was created successfully
    // enters the map; a failed one is freed by the unique_ptr.
    HDC h = dc->m_hDC;
    HandleDCs()[h] = std::move(dc);
    return h;
}

BOOL DeleteDC(HDC hdc) {
    auto it = HandleDCs().find(hdc);
    // A handle that CreateDC did not hand out is refused and left alone.
    if (it == HandleDCs().end()) return FALSE;
    it->second->DeleteDC();
    HandleDCs().erase(it);
    return TRUE;
}

// ---------------------------------------------------------------- printers

BOOL EnumPrinters(DWORD, LPTSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
    // Fills the buffer with the fixed-size records first and packs the texts they point to behind
    // them, so the pointers are valid only as long as the caller keeps the buffer.
    if (level != 4 && level != 5) return FALSE;
    std::vector<std::string> names = ly::ListPrinters();
    const std::size_t record = level == 4 ? sizeof(PRINTER_INFO_4) : sizeof(PRINTER_INFO_5);
    std::size_t total = record * names.size();
    // Level 5 adds 5 bytes for each port text, "LPT1" and its null. Two names of 6 and 8
    // characters need 7 + 5 + 9 + 5 = 26 bytes after the two records.
    for (const std::string& n : names) total += n.size() + 1 + (level == 5 ? 5 : 0);  // name, port "LPT1:"
    if (needed) *needed = static_cast<DWORD>(total);
    if (returned) *returned = 0;
    // A caller can first pass no buffer, read the size from NEEDED, and call again with enough
    // room.
    if (!buffer || size < total) return FALSE;
    char* text = reinterpret_cast<char*>(buffer) + record * names.size();
    const std::string def = ly::DefaultPrinter();
    for (std::size_t i = 0; i < names.size(); ++i) {
        char* name = text;
        std::memcpy(text, names[i].c_str(), names[i].size() + 1);
        text += names[i].size() + 1;
        const DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | (names[i] == def ? PRINTER_ATTRIBUTE_DEFAULT : 0);
        if (level == 4) {
            auto* p = reinterpret_cast<PRINTER_INFO_4*>(buffer) + i;
            p->pPrinterName = name;
            p->pServerName = nullptr;
            p->Attributes = attributes;
        } else {
            char* port = text;
            std::memcpy(text, "LPT1", 5);
            text += 5;
            auto* p = reinterpret_cast<PRINTER_INFO_5*>(buffer) + i;
            p->pPrinterName = name;
            p->pPortName = port;
            p->Attributes = attributes;
            p->DeviceNotSelectedTimeout = 15000;
            p->TransmissionRetryTimeout = 45000;
        }
    }
    if (returned) *returned = static_cast<DWORD>(names.size());
    return TRUE;
}

// The low byte 6 is the major and the next byte 2 the minor version. The high word 0x23F0 is 9200,
// and its clear top bit marks the NT family.
DWORD GetVersion() { return 0x23F00206; }  // 6.2, build 9200: the NT family

// ---------------------------------------------------------------- CPrintDialog

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : m_bPrintSetupOnly(printSetupOnly), m_pParentWnd(parent) {
    // Printer setup only chooses a printer, so it does not ask for a device context.
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
    m_pd.hwndOwner = parent ? parent->m_hWnd : nullptr;
}

CPrintDialog::~CPrintDialog() = default;

// Does the work of the dialog without showing it, for previews and direct printing.
BOOL CPrintDialog::GetDefaults() {
    m_strPrinterName = ChosenPrinter();
    if (m_strPrinterName.IsEmpty()) return FALSE;
    // A page range or selection from an earlier use must not limit this job.
    m_pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION);
    if (m_pd.Flags & PD_RETURNDC) {
        // The previous context is released first, so repeated calls do not pile up contexts.
        if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
        m_pd.hDC = CreatePrinterDC();
        return m_pd.hDC ? TRUE : FALSE;
    }
    return TRUE;
}

HDC CPrintDialog::CreatePrinterDC() {
    return ::CreateDC(nullptr, m_strPrinterName.c_str(), nullptr, nullptr);
}

int CPrintDialog::DoModal() {
    int result = IDOK;
    std::string printer = ChosenPrinter();
    // -1 means that no range was given; the test near the end then leaves the whole document
    // selected.
    int from = -1;
    int to = -1;
    if (ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current()) {
        auto answer = script->Take("PrintDialog");
        ly::Interaction rec;
        rec.kind = "PrintDialog";
        rec.text = printer;
        rec.type = m_bPrintSetupOnly ? 1 : 0;
        rec.result = answer ? answer->result : IDOK;
        rec.reply = answer ? answer->reply : std::string();
        script->Record(rec);
        result = rec.result;
        std::string reply = rec.reply;
        // A scripted reply has the form "printer|from-to". "|2-5" keeps the chosen printer and
        // prints pages 2 to 5; a name alone sets no range; "|3" leaves TO at -1, so the range is
        // ignored.
        std::size_t bar = reply.find('|');
        if (bar != std::string::npos) {
            std::string range = reply.substr(bar + 1);
            reply.resize(bar);
            std::sscanf(range.c_str(), "%d-%d", &from, &to);
        }
        if (!reply.empty()) printer = reply;
    } else if (ly::IsInteractiveUi() && QApplication::instance()) {
        QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
        QPrinter qp(info, QPrinter::HighResolution);
        if (printer == ly::PdfPrinterName()) qp.setOutputFormat(QPrinter::PdfFormat);
        QPrintDialog dlg(&qp);
        // An unknown page count of 0xFFFF appears as 9999 in the dialog.
        dlg.setMinMax(std::max<int>(1, m_pd.nMinPage), std::max<int>(1, std::min<int>(m_pd.nMaxPage, 9999)));
        if (m_bPrintSetupOnly) dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dlg.exec() != QDialog::Accepted) return IDCANCEL;
        // PDF output is no system printer, so it is mapped to the name used for it elsewhere.
        printer = qp.outputFormat() == QPrinter::PdfFormat ? std::string(ly::PdfPrinterName())
                                                           : qp.printerName().toStdString();
        if (qp.printRange() == QPrinter::PageRange) {
            from = qp.fromPage();
            to = qp.toPage();
        }
    }
    // A cancelled dialog leaves the printer name, the range and the context as they were.
    if (result != IDOK) return result;
    m_strPrinterName = printer;
    // A range that runs backwards, such as 5-2, is ignored.
    if (from > 0 && to >= from) {
        m_pd.Flags |= PD_PAGENUMS;
        m_pd.nFromPage = static_cast<WORD>(from);
        m_pd.nToPage = static_cast<WORD>(to);
    }
    if ((m_pd.Flags & PD_RETURNDC) && !m_bPrintSetupOnly) {
        if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
        m_pd.hDC = CreatePrinterDC();
        if (!m_pd.hDC) return IDCANCEL;
    }
    return IDOK;
}

// ---------------------------------------------------------------- CPrintInfo

CPrintInfo::CPrintInfo()
    : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)) {
    // Pages 1 to 0xFFFF mean that the length is not known yet; a view that knows it sets a lower
    // maximum.
    SetMinPage(1);
    SetMaxPage(0xFFFF);
    m_pPD->m_pd.nFromPage = 1;
    m_pPD->m_pd.nToPage = 0xFFFF;
}

// The dialog's destructor does not release the printer context, so that is done here before the
// dialog is deleted.
CPrintInfo::~CPrintInfo() {
    if (m_pPD && m_pPD->m_pd.hDC) {
        ::DeleteDC(m_pPD->m_pd.hDC);
        m_pPD->m_pd.hDC = nullptr;
    }
    delete m_pPD;
}

UINT CPrintInfo::GetFromPage() const { return m_pPD->PrintRange() ? m_pPD->m_pd.nFromPage : GetMinPage(); }
UINT CPrintInfo::GetToPage() const { return m_pPD->PrintRange() ? m_pPD->m_pd.nToPage : GetMaxPage(); }

// ---------------------------------------------------------------- the view's printing

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
    if (!info) return FALSE;
    CPrintDialog* pd = info->m_pPD;
    // Preview and direct printing ask nothing and use the default printer, unless a context is
    // already there.
    if (info->m_bPreview || info->m_bDirect) {
        if (!pd->m_pd.hDC && !pd->GetDefaults()) {
            ::AfxMessageBox(kIdpNoPrinter, MB_ICONEXCLAMATION | MB_OK);
            return FALSE;
        }
    } else if (pd->DoModal() != IDOK) {
        return FALSE;
    }
    if (!pd->m_pd.hDC) return FALSE;
    // When everything is printed, the range is set to the document's limits, so both descriptions
    // of the job agree.
    if (pd->PrintAll()) {
        pd->m_pd.nFromPage = static_cast<WORD>(info->GetMinPage());
        pd->m_pd.nToPage = static_cast<WORD>(info->GetMaxPage());
    }
    return TRUE;
}

void CView::OnFilePrint() {
    CWinApp* app = AfxGetApp();
    // Stays FALSE on each early return and becomes TRUE only after EndDoc has succeeded.
    if (app) app->m_bLastPrintSucceeded = FALSE;
    CPrintInfo info;
    const MSG* cur = GetCurrentMessage();
    // One handler serves both print commands; the message being handled tells whether the dialog
    // is to be skipped.
    if (cur && cur->message == WM_COMMAND && LOWORD(cur->wParam) == ID_FILE_PRINT_DIRECT)
        info.m_bDirect = TRUE;
    if (!OnPreparePrinting(&info)) return;
    CDC* dc = CDC::FromHandle(info.m_pPD->m_pd.hDC);
    if (!dc) return;
    CString docName = m_pDocument ? m_pDocument->GetTitle() : CString();
    OnBeginPrinting(dc, &info);
    DOCINFO di{static_cast<int>(sizeof(DOCINFO)), docName.c_str(), nullptr, nullptr, 0};
    t_pdfCancelled = false;
    if (dc->StartDoc(&di) <= 0) {
        // OnBeginPrinting has already run, so its counterpart must run on this path too, to let
        // the view free what it set up.
        OnEndPrinting(dc, &info);
        if (!t_pdfCancelled) ::AfxMessageBox(kIdpFailedToStartPrint, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    UINT from = info.GetFromPage();
    UINT to = info.GetToPage();
    // A range given backwards is printed in ascending order.
    if (from > to) std::swap(from, to);
    bool error = false;
    for (info.m_nCurPage = from; info.m_nCurPage <= to && info.m_bContinuePrinting; ++info.m_nCurPage) {
        OnPrepareDC(dc, &info);
        // The view clears the flag in OnPrepareDC when the page is past the end. Leaving before
        // StartPage avoids an extra blank sheet.
        if (!info.m_bContinuePrinting) break;
        // Set again for each page, because the view may have reduced the rectangle while printing
        // the one before.
        info.m_rectDraw.SetRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
        if (dc->StartPage() < 0) {
            error = true;
            break;
        }
        OnPrint(dc, &info);
        if (dc->EndPage() < 0) {
            error = true;
            break;
        }
        if (info.m_nCurPage == 0xFFFF) break;
    }
    // The job counts as printed only when EndDoc succeeds as well; after a page error it is
    // aborted.
    if (!error)
        error = dc->EndDoc() <= 0;
    else
        dc->AbortDoc();
    // DC is still valid here; it is released when info goes out of scope.
    OnEndPrinting(dc, &info);
    if (app && !error) app->m_bLastPrintSucceeded = TRUE;
}
