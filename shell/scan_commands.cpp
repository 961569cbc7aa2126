// Scanning from the application: Acquire through the scan dialog or the scanner's own interface,
// Select Scanner, the choice between the two interfaces, and the three ways to dispose of
// scanned pages (save and recognise, open as an image document, drop).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dialogs/scan_dialog.h"
#include "images/gear.h"
#include "images/grey_levels.h"
#include "images/scan_acquire.h"
#include "images/skew_estimate.h"
#include "platform/checked_message_box.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/rcdata.h"
#include "platform/stringtable.h"
#include "shell/doc_templates.h"
#include "shell/image_doc.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"

namespace {

constexpr int kScannerOptionsSetting = 208;
// One bit of the options setting: set means the scanner's own interface, clear means the program's
// scan dialog.
constexpr DWORD kScannerOwnInterface = 0x8;
constexpr int kImageFolderSetting = 268;
constexpr UINT IDR_SCAN_SAVE_FILTERS = 68;
constexpr UINT IDS_IMPROPER_RESOLUTION = 170;
constexpr UINT IDS_SHOULD_SCAN_AT = 306;
constexpr UINT IDS_RESET = 24748;
constexpr UINT IDS_IGNORE = 24600;
constexpr int kImageLayout = 3;

// The save type of the scanned pages' filter N (1 uncompressed TIFF, 2 CCITT Group 4 TIFF).
int SaveTypeOfFilter(DWORD filter) { return filter == 1 ? 0x28 : 0x40028; }

}  // namespace

// Gives the resolution at which the staff spacing would come to about 23 pixels, or 0 for no
// advice. Spacings of 19 to 27 are accepted, and 0 or less means nothing was measured. At 300 dpi
// a spacing of 12 gives 300 * 23 / 12 = 575; a spacing of 10 gives 690, limited to 600.
int ScanAdviceResolution(int resolution, int spacing) {
    if (spacing <= 0 || std::abs(spacing - 23) <= 4) return 0;
    return std::clamp(resolution * 23 / spacing, 150, 600);
}

// The two interface commands change only their own bit and write the other option bits back as
// they were. The radio marks read the setting afresh at each update, so they need no state here.
void CLyrano4App::MapScanCommands() {
    MapCommand(kAcquire, [this] { OnAcquire(); });
    MapCommand(kSelectScanner, [] { SelectScanner(); });
    auto present = [this](CCmdUI* ui) { ui->Enable((m_dwAppFlags & APPF_TWAIN_PRESENT) != 0); };
    MapUpdateUI(kAcquire, present);
    MapUpdateUI(kSelectScanner, present);
    MapCommand(kOwnScanInterface, [this] {
        SetSettingDword(kScannerOptionsSetting,
                        GetSettingDword(kScannerOptionsSetting) & ~kScannerOwnInterface);
    });
    MapCommand(kScannerInterface, [this] {
        SetSettingDword(kScannerOptionsSetting,
                        GetSettingDword(kScannerOptionsSetting) | kScannerOwnInterface);
    });
    MapUpdateUI(kOwnScanInterface, [this](CCmdUI* ui) {
        ui->SetRadio((GetSettingDword(kScannerOptionsSetting) & kScannerOwnInterface) == 0);
    });
    MapUpdateUI(kScannerInterface, [this](CCmdUI* ui) {
        ui->SetRadio((GetSettingDword(kScannerOptionsSetting) & kScannerOwnInterface) != 0);
    });
}

// Owns the scanned pages until one of three calls takes them: save, open as image or discard. Each
// of these frees the handles and sets the count to 0, except a save that returns 0.
void CLyrano4App::OnAcquire() {
    ly::ImageHandle pages[CScanDlg::kMaxPages] = {};
    int count = 0;
    if (GetSettingDword(kScannerOptionsSetting) & kScannerOwnInterface) {
        ScanWithScannerInterface(pages, count);
        return;
    }
    CScanDlg scan(m_pMainWnd);
    if (scan.DoModal() != IDOK) return;
    count = scan.TakePages(pages);
    CPostScanDlg post(m_pMainWnd);
    const INT_PTR answer = post.DoModal();
    if (answer == IDOK) {
        // A result of 0 means the pages are still held here, for instance after a cancelled file
        // dialog, so they have to be freed.
        if (!SaveScannedPagesAndRecognize(pages, count, true)) DiscardScannedPages(pages, count);
    } else if (answer == CPostScanDlg::kOpenPages) {
        OpenScannedPagesAsImage(pages, count);
    } else {
        DiscardScannedPages(pages, count);
    }
}

// Each pass scans one page and asks what to do next. The loop goes on for a next page or a
// repeated scan; any other answer disposes of all pages and returns. PAGES must have room for
// kMaxPages handles.
void CLyrano4App::ScanWithScannerInterface(ly::ImageHandle* pages, int& count) {
    const HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    for (;;) {
        if (count >= CScanDlg::kMaxPages) break;
        ly::ImageHandle page = nullptr;
        // Any result but 0 ends the whole session: pages scanned earlier are freed too, not just
        // this one.
        if (ScanPage(main, true, &page, false) != 0) {
            ly::FreeImageHandle(&page);
            DiscardScannedPages(pages, count);
            return;
        }
        // A grey or colour page is reduced with an automatic threshold before the staff spacing is
        // estimated, and it is this reduced page that is kept.
        if (ly::GetImageBitCount(*page) > 1) ly::ThresholdImageHandle(page, ly::AutoThresholdLevel(*page));
        const int resolution = ly::GetHandleResolution(page).y;
        // Starts at 0, so if the estimate finds no spacing, no advice is given.
        int spacing = 0;
        ly::EstimateSkewAndStaffSpace(page, true, &spacing, resolution);
        if (const int advised = ScanAdviceResolution(resolution, spacing)) {
            char text[512];
            // The resource string is the format and has to take exactly one int. Longer text is
            // cut to fit the buffer.
            std::snprintf(text, sizeof text, ly::LoadStringById(IDS_SHOULD_SCAN_AT).value_or("").c_str(),
                          advised);
            CCheckedMessageBox box(m_pMainWnd);
            // The page is freed without being counted, so the next scan takes its place in the
            // set.
            if (box.AskTwoButtons(IDS_IMPROPER_RESOLUTION, text, IDS_RESET, IDS_IGNORE) == IDYES) {
                ly::FreeImageHandle(&page);
                continue;
            }
        }
        // From here the array owns the page, and the calls below free it along with the rest.
        pages[count++] = page;
        CPostScanUIDlg post(m_pMainWnd);
        const INT_PTR answer = post.DoModal();
        if (answer == CPostScanUIDlg::kNextPage) continue;
        if (answer == IDOK) {
            if (!SaveScannedPagesAndRecognize(pages, count, true)) DiscardScannedPages(pages, count);
        } else if (answer == CPostScanUIDlg::kOpenPages) {
            OpenScannedPagesAsImage(pages, count);
        } else {
            DiscardScannedPages(pages, count);
        }
        return;
    }
    // A full set of pages goes to an image document.
    OpenScannedPagesAsImage(pages, count);
}

// Returns 0 with the pages untouched and still the caller's, or 1 with all of them freed and COUNT
// at 0. The caller must discard them after a 0.
int CLyrano4App::SaveScannedPagesAndRecognize(ly::ImageHandle* pages, int& count, bool recognize) {
    if (count <= 0) return 0;
    if (recognize && m_pScoreTemplate && CountDocumentsOfTemplates(TEMPLATE_SCORE) > 0) {
        // With a score view active, or no view at all, the user is asked whether to close the open
        // scores. With an image view active they are closed without that question, and with any
        // other view they stay open.
        const bool scoreOrNothing = IsActiveViewOfKind(TEMPLATE_SCORE) != 0 || !GetActiveView();
        bool close = !scoreOrNothing && IsActiveViewOfKind(TEMPLATE_IMAGE) != 0;
        if (scoreOrNothing) {
            CPostScanCloseENFDlg ask(m_pMainWnd);
            close = ask.DoModal() == IDOK;
        }
        // If saving the modified scores is refused, they stay open and the scanned pages are still
        // saved.
        if (close && m_pScoreTemplate->SaveAllModified()) m_pScoreTemplate->CloseAllDocuments(FALSE);
    }
    m_strRecognitionJob.Empty();
    const std::string filter = FileDialogFilter(IDR_SCAN_SAVE_FILTERS);
    CFileDialog dlg(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(),
                    m_pMainWnd);
    dlg.m_ofn.nFilterIndex = 2;
    // Must live until DoModal returns, since the dialog structure holds only a pointer to its
    // text.
    const CString folder = GetSettingString(kImageFolderSetting);
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder.c_str();
    if (dlg.DoModal() != IDOK) return 0;
    std::filesystem::path path(dlg.GetPathName().str());
    SetSettingString(kImageFolderSetting, path.parent_path().string().c_str());
    // The extension is the file name's own (a dot in a folder name is no extension).
    path.replace_extension(".TIF");
    const std::string file = path.string();
    // The pages are added to the file one after another, so an existing file has to go first. Only
    // the first Save passes 0 as its last argument; the later ones pass 1.
    ly::DeleteFile(file);
    const int type = SaveTypeOfFilter(dlg.m_ofn.nFilterIndex);
    for (int i = 0; i < count; ++i) {
        CGear gear;
        gear.SetImageFromHandle(pages[i]);
        gear.Save(file, type, i > 0 ? 1 : 0);
        ly::FreeImageHandle(&pages[i]);
    }
    count = 0;
    AddToRecentFileList(file.c_str());
    // Has to be set before the score document is created below, as no path is passed to
    // OpenDocumentFile. The flag is raised only around that call, and the job is emptied
    // afterwards so that a later new document doesn't pick it up.
    m_strRecognitionJob = file.c_str();
    if (recognize && m_pScoreTemplate) {
        m_dwAppFlags |= APPF_FROM_RECOGNITION;
        m_pScoreTemplate->OpenDocumentFile(nullptr);
        m_dwAppFlags &= ~APPF_FROM_RECOGNITION;
    }
    m_strRecognitionJob.Empty();
    return 1;
}

// Takes over the pages in every case: they are freed and COUNT is 0 even when no document could be
// created. The result is always 1.
int CLyrano4App::OpenScannedPagesAsImage(ly::ImageHandle* pages, int& count) {
    auto* doc =
        m_pImageTemplate ? dynamic_cast<CImageDoc*>(m_pImageTemplate->OpenDocumentFile(nullptr)) : nullptr;
    bool all = true;
    for (int i = 0; i < count; ++i) {
        // A page the document has no room for is freed.
        if (!doc || !doc->AppendPage(pages[i])) all = false;
        ly::FreeImageHandle(&pages[i]);
    }
    count = 0;
    if (!doc) return 1;
    // Runs only if the document took every page.
    if (all) doc->NormalizePages();
    doc->SetCurrentPage(0);
    doc->UpdateAllViews(nullptr);
    // The pages exist only in memory so far, so the document is marked modified and closing it
    // will ask about saving.
    doc->SetModifiedFlag(TRUE);
    if (CMainFrame* frame = MainFrame()) frame->SetLayout(kImageLayout, true);
    doc->SetTool(CImageDoc::kSelection);
    return 1;
}

// Harmless with a count of 0, so pages already taken over can't be freed twice through here.
int CLyrano4App::DiscardScannedPages(ly::ImageHandle* pages, int& count) {
    for (int i = count - 1; i >= 0; --i) ly::FreeImageHandle(&pages[i]);
    count = 0;
    return 1;
}
