#pragma once
// Printing: the print dialog's data, the print-job description handed to a view, the printers
// of the system, and the PDF printer.
//
// The printers are the system's print queues (CUPS) plus the PDF printer "PDF995", always
// present, which writes PDF files: its device asks for the file when a document starts
// (kind "PdfOutputFile" of the test script: reply the path; headless without a script the
// document does not start), unless the document names its output.
//
// A view prints with the framework's print loop (CView::OnFilePrint): OnPreparePrinting,
// OnBeginPrinting, then OnPrepareDC and OnPrint for each page from the first to the last one
// asked for (while m_bContinuePrinting), and OnEndPrinting. The print dialog asks the test
// script (kind "PrintDialog": IDOK or IDCANCEL, reply "printer" or "printer|from-to").
// Print preview (CView::OnFilePrintPreview) shows the pages in the main frame with Print,
// Next Page, Prev Page, One/Two Page, Zoom In, Zoom Out and Close buttons.
#include <optional>
#include <string>
#include <vector>

#include "platform/docview.h"
#include "platform/globalmem.h"
#include "platform/wnd.h"

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

struct PRINTDLG {
    DWORD lStructSize = sizeof(PRINTDLG);
    HWND hwndOwner = nullptr;
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    HDC hDC = nullptr;
    DWORD Flags = 0;
    WORD nFromPage = 0;
    WORD nToPage = 0;
    WORD nMinPage = 0;
    WORD nMaxPage = 0;
    WORD nCopies = 1;
};
using LPPRINTDLG = PRINTDLG*;

// The print (or print setup) dialog.
class CPrintDialog {
public:
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                        PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* parent = nullptr);
    virtual ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    // IDOK (with the printer chosen and, with PD_RETURNDC, its device context in m_pd.hDC) or
    // IDCANCEL.
    virtual int DoModal();
    // The device context of the chosen printer (owned by the dialog's data; the caller
    // deletes it with DeleteDC when it took it from m_pd.hDC).
    HDC GetPrinterDC() const { return m_pd.hDC; }
    HDC CreatePrinterDC();
    CString GetDeviceName() const { return m_strPrinterName; }
    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }
    BOOL PrintAll() const { return !(m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    // The system's default printer (or the application's chosen one) without asking.
    BOOL GetDefaults();

    PRINTDLG m_pd;
    CString m_strPrinterName;
    BOOL m_bPrintSetupOnly;
    CWnd* m_pParentWnd;

private:
    CDC* ownedDC_ = nullptr;
};

// One print job, from OnPreparePrinting to OnEndPrinting.
struct CPrintInfo {
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    CPrintDialog* m_pPD;
    BOOL m_bDocObject = FALSE;
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CString m_strPageDesc;
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw;

    void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = static_cast<WORD>(page); }
    void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(page); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    UINT GetFromPage() const;
    UINT GetToPage() const;
    UINT GetOffsetPage() const { return m_nCurPage - GetFromPage(); }
};

// Saved frame state while print preview runs.
struct CPrintPreviewState {
    std::vector<std::pair<HWND, BOOL>>
        hidden;  // windows hidden for the preview, and whether they were visible
    HMENU menu = nullptr;
    HWND preview = nullptr;
    CView* viewActiveOld = nullptr;  // the frame's active view before the preview
};

// ---- printers
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;

struct PRINTER_INFO_4 {
    LPTSTR pPrinterName;
    LPTSTR pServerName;
    DWORD Attributes;
};
struct PRINTER_INFO_5 {
    LPTSTR pPrinterName;
    LPTSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};

// A device context for the printer DEVICE (the driver and port are not used); delete it with
// DeleteDC.
HDC CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR port, const void* mode);
BOOL DeleteDC(HDC dc);

// Levels 4 and 5: the records, followed by their texts, in BUFFER. Too small a buffer: FALSE
// with *NEEDED set (ERROR_INSUFFICIENT_BUFFER).
BOOL EnumPrinters(DWORD flags, LPTSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned);
// The Windows version word: the top bit is clear (the NT family).
DWORD GetVersion();

// The print preview: the pages of a view drawn as they will print, in the main frame, with
// the preview commands (AFX_ID_PREVIEW_*) on a bar of buttons along its top. It ends with Close
// (or Esc), or with Print, which then prints the view.
class CPreviewView : public CView {
    DECLARE_DYNAMIC(CPreviewView)
public:
    CPreviewView(CView* source, CPrintInfo* info, CPrintPreviewState* state, CFrameWnd* frame);
    ~CPreviewView() override;
    void OnDraw(CDC* dc) override;
    // The page shown first, the number shown (1 or 2) and the zoom (1 fits the window).
    UINT CurrentPage() const { return page_; }
    int PagesShown() const { return pages_; }
    int Zoom() const { return zoom_; }
    CPrintPreviewState* State() const { return state_; }
    // Ends the preview (the source view's OnEndPrintPreview).
    void Close();
    // Makes OUT a memory device context holding page PAGE drawn WIDTH pixels across (paper
    // included); false when the view has no such page.
    bool RenderPage(UINT page, int width, CDC& out);

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void PostNcDestroy() override;

private:
    struct Button {
        UINT id;
        const char* text;
        CRect rect;
    };
    std::vector<Button> Buttons() const;
    bool Enabled(UINT id) const;
    bool PageExists(UINT page);
    CView* source_;
    CPrintInfo* info_;
    CPrintPreviewState* state_;
    CFrameWnd* frame_;
    UINT page_ = 1;
    int pages_ = 1;
    int zoom_ = 1;
    bool closing_ = false;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

namespace ly {
// The PDF printer's name.
const char* PdfPrinterName();
// The printers, the PDF printer included.
std::vector<std::string> ListPrinters();
// A printer list that replaces the system's: when set, ListPrinters and EnumPrinters report
// exactly these names, in this order (the PDF printer only when it is among them).
struct PrinterListService {
    using Value = std::optional<std::vector<std::string>>;
};
// The system's default printer ("" without one).
std::string DefaultPrinter();
// The file a PDF printer document goes to (asked when the document starts); "" cancels.
std::string AskPdfOutputPath(const std::string& docName);
}  // namespace ly
