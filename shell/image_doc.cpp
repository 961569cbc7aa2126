/*
 * Keeps the pages of an image file in memory from opening through editing to saving. The
 * constructor restores the tool settings and binds the menu commands to handlers; opening copies
 * the file's images into m_pages, and the handlers then act on the current page. Pages, floating
 * image and snapshots are raw pointers the document owns, so one handed over must be nulled or
 * overwritten at once. Undo and redo swap a snapshot with the current page, so turning or deleting
 * a page drops both. Saving runs from DoSave through CheckSaveFormat and, where needed, SaveAs to
 * OnSaveDocument.
 */
#include "shell/image_doc.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "images/image_files.h"
#include "images/pdf_to_tiff.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/rcdata.h"
#include "shell/image_view.h"
#include "shell/image_wait.h"
#include "shell/lyrano_app.h"
#include "shell/startup_hooks.h"

IMPLEMENT_DYNCREATE(CImageDoc, CDocument)

namespace {

// Keys into the application's settings. The constructor reads the first four and the destructor
// writes them back, so a new document starts with the tools of the last one closed.
constexpr int kToolSetting = 194;
constexpr int kLineWidthSetting = 195;
constexpr int kSelectionModeSetting = 196;
constexpr int kPenColourSetting = 197;
constexpr int kSaveFolderSetting = 268;

constexpr UINT kUndo = 57643;
constexpr UINT kRedo = 57644;
constexpr UINT kDeletePage = 365;
constexpr UINT kOpaqueCommand = 32801;
constexpr UINT kTransparentCommand = 32797;
constexpr UINT kBlackPen = 32798;
constexpr UINT kWhitePen = 32802;
constexpr UINT kPenToggle = 33173;
constexpr UINT kLineWidthCombo = 19;
constexpr UINT kNextPage = 32808;
constexpr UINT kPreviousPage = 32807;
constexpr UINT kInvert = 32771;
constexpr UINT kRotateAny = 141;
constexpr UINT kRotateLeft = 142;
constexpr UINT kRotateRight = 143;
constexpr UINT kConvertToBilevel = 34107;
constexpr UINT kImageInformation = 32815;

constexpr UINT kCompressedBmpMessage = 63057;
constexpr UINT kNotBilevelOrGreyMessage = 63052;
constexpr UINT kGreyAsGroup4Message = 63058;
constexpr UINT kMultiPageBmpMessage = 63059;
constexpr UINT kSaveFailedMessage = 24680;
constexpr UINT kIdpFailedToOpenDoc = 61697;
constexpr UINT IDR_SAVE_FILTERS = 65;

// The Save As dialog's types, by index from 1.
struct SaveType {
    int code;
    const char* extension;
};
// SaveAs uses the dialog's filter index to pick an entry, so the order here must match the filter
// list loaded from IDR_SAVE_FILTERS.
constexpr SaveType kSaveTypes[] = {
    {ly::kFormatTiffNone, ".TIF"},
    {ly::kFormatTiffPackBits, ".TIF"},
    {ly::kFormatTiffGroup4, ".TIF"},
    {ly::kFormatBmp, ".BMP"},
};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

bool IsBilevel(const ly::RasterImage* image) { return ly::GetImageBitCount(image) == 1; }

}  // namespace

CImageDoc::CImageDoc() {
    m_nTool = g_pApp ? g_pApp->GetSettingInt(kToolSetting) : kSelection;
    m_nLineWidth = g_pApp ? g_pApp->GetSettingInt(kLineWidthSetting) : 1;
    m_crPen = g_pApp ? g_pApp->GetSettingDword(kPenColourSetting) : 0;
    m_dwSelectionMode = g_pApp ? g_pApp->GetSettingDword(kSelectionModeSetting) : kOpaque;
    // Stored settings may be out of range: a tool of 9 becomes the selection tool, and a line
    // width of 0 becomes 1.
    if (m_nTool < kNoTool || m_nTool > kZoom) m_nTool = kSelection;
    if (m_nLineWidth < 1) m_nLineWidth = 1;

    MapCommand(kUndo, [this] { OnUndo(); });
    MapUpdateUI(kUndo, [this](CCmdUI* ui) { ui->Enable(m_pUndo != nullptr); });
    MapCommand(kRedo, [this] { OnRedo(); });
    MapUpdateUI(kRedo, [this](CCmdUI* ui) { ui->Enable(m_pRedo != nullptr); });
    MapCommand(kDeletePage, [this] { OnDeletePage(); });
    MapUpdateUI(kDeletePage, [this](CCmdUI* ui) { UpdateDeletePage(ui); });
    // The tool is the offset from the first command id: command 373 gives 3, the brush.
    MapCommandRange(kFirstToolCommand, kFirstToolCommand + kZoom,
                    [this](UINT id) { SetTool(static_cast<int>(id - kFirstToolCommand)); });
    MapUpdateUIRange(kFirstToolCommand, kFirstToolCommand + kZoom, [this](CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetRadio(static_cast<int>(ui->m_nID - kFirstToolCommand) == m_nTool);
    });
    MapCommand(kOpaqueCommand, [this] { SetSelectionMode(kOpaque); });
    MapCommand(kTransparentCommand, [this] { SetSelectionMode(kTransparent); });
    for (const UINT id : {kOpaqueCommand, kTransparentCommand})
        MapUpdateUI(id, [this](CCmdUI* ui) {
            // The two modes can be chosen on a bilevel page only; on a grey page the mode is set
            // to opaque when the file is opened or the page is turned.
            ui->Enable(IsCurrentPageBilevel());
            ui->SetRadio(m_dwSelectionMode == (ui->m_nID == kOpaqueCommand ? kOpaque : kTransparent));
        });
    MapCommand(kBlackPen, [this] { SetPenColor(0); });
    MapCommand(kWhitePen, [this] { SetPenColor(0xFFFFFF); });
    for (const UINT id : {kBlackPen, kWhitePen})
        MapUpdateUI(id, [this](CCmdUI* ui) {
            ui->Enable(TRUE);
            ui->SetRadio(m_crPen == (ui->m_nID == kBlackPen ? 0u : 0xFFFFFFu));
        });
    // The exclusive or swaps black and white: 0 becomes 0xFFFFFF and 0xFFFFFF becomes 0.
    MapCommand(kPenToggle, [this] { SetPenColor(m_crPen ^ 0xFFFFFF); });
    MapUpdateUI(kPenToggle, [this](CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(m_crPen == 0xFFFFFF);
    });
    // The id's offset is an index into kLineWidths, not a width: command 955 gives index 5, which
    // is width 7.
    MapCommandRange(kFirstLineWidthCommand, kFirstLineWidthCommand + kLineWidths.size() - 1,
                    [this](UINT id) { SetLineWidth(kLineWidths[id - kFirstLineWidthCommand]); });
    MapUpdateUIRange(kFirstLineWidthCommand, kFirstLineWidthCommand + kLineWidths.size() - 1,
                     [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapUpdateUI(kLineWidthCombo, [this](CCmdUI* ui) { UpdateLineWidthCombo(ui); });
    MapCommand(kNextPage, [this] { ChangePage(1); });
    MapUpdateUI(kNextPage, [this](CCmdUI* ui) { ui->Enable(m_nCurrentPage + 1 < m_nPageCount); });
    MapCommand(kPreviousPage, [this] { ChangePage(-1); });
    MapUpdateUI(kPreviousPage, [this](CCmdUI* ui) { ui->Enable(m_nCurrentPage > 0 && m_nPageCount > 0); });

    MapCommand(kInvert, [this] { OnInvert(); });
    MapCommand(kRotateLeft, [this] { OnRotateLeft(); });
    MapCommand(kRotateRight, [this] { OnRotateRight(); });
    MapCommand(kRotateAny, [this] { OnRotateAny(); });
    for (const UINT id : {kInvert, kRotateLeft, kRotateRight, kRotateAny})
        MapUpdateUI(id, [this](CCmdUI* ui) { ui->Enable(m_pFloating == nullptr && GetCurrentPage()); });
    MapCommand(kConvertToBilevel, [this] { OnConvertToBilevel(); });
    MapUpdateUI(kConvertToBilevel,
                [this](CCmdUI* ui) { ui->Enable(GetCurrentPage() != nullptr && !IsCurrentPageBilevel()); });
    MapCommand(kImageInformation, [this] { OnImageInformation(); });
    MapUpdateUI(kImageInformation, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

CImageDoc::~CImageDoc() {
    if (g_pApp) {
        g_pApp->SetSettingInt(kToolSetting, m_nTool);
        g_pApp->SetSettingInt(kLineWidthSetting, m_nLineWidth);
        g_pApp->SetSettingDword(kPenColourSetting, m_crPen);
        g_pApp->SetSettingDword(kSelectionModeSetting, m_dwSelectionMode);
    }
    CImageDoc::DeleteContents();
}

// Frees all 32 slots, not just the counted ones, and nulls each pointer so that a second call, as
// from the destructor, frees nothing twice. It relies on FreeImage accepting null, since empty
// slots are passed too.
void CImageDoc::DeleteContents() {
    for (int i = 0; i < kMaxPages; ++i) {
        ly::FreeImage(m_pages[i]);
        m_pages[i] = nullptr;
    }
    m_nPageCount = 0;
    m_nCurrentPage = 0;
    for (ly::RasterImage** image : {&m_pFloating, &m_pUndo, &m_pRedo}) {
        ly::FreeImage(*image);
        *image = nullptr;
    }
}

// Null stands for "no such page"; the command handlers test for it instead of checking the index
// themselves.
ly::RasterImage* CImageDoc::GetPage(int index) const {
    return index >= 0 && index < m_nPageCount ? m_pages[index] : nullptr;
}

ly::RasterImage* CImageDoc::GetCurrentPage() const { return GetPage(m_nCurrentPage); }

bool CImageDoc::IsCurrentPageBilevel() const { return IsBilevel(GetCurrentPage()); }

// An empty document answers true, as there is no page to speak against it.
bool CImageDoc::AreAllPagesBilevel() const {
    for (int i = 0; i < m_nPageCount; ++i)
        if (!IsBilevel(m_pages[i])) return false;
    return true;
}

// ---------------------------------------------------------------- opening

BOOL CImageDoc::OnOpenDocument(LPCTSTR path) {
    const std::string given = path ? path : "";
    // A PDF answers FALSE even when its conversion succeeds: the pages are then opened through the
    // application as another document, and this one stays empty.
    if (ly::EqualsNoCase(ly::GetExtension(given), "pdf")) {
        // The TIFF file is a document of its own; the PDF file never gets a window.
        const std::string tiff = ly::ReplaceExtension(given, "tif");
        if (tiff.size() >= 4096) {
            ::AfxMessageBox(kIdpFailedToOpenDoc, MB_ICONEXCLAMATION | MB_OK);
            return FALSE;
        }
        if (ConvertPdfToTiff(given, tiff))
            if (CWinApp* app = AfxGetApp()) app->OpenDocumentFile(tiff.c_str());
        return FALSE;
    }
    if (!CDocument::OnOpenDocument(path)) return FALSE;

    int code = 0;
    bool opened = false;
    const std::string usable = ly::ToUsablePath(given);
    // Opening and closing the file first shows whether it can be read at all. If not, no page is
    // loaded and the failure branch below reports it.
    const int fd = ::open(usable.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        ly::ImageShell* list = ly::OpenImageFile(usable, &code);
        // The low 16 bits become the format for a later save, while the test for a compressed BMP
        // below compares the whole code.
        m_nFormat = code & 0xFFFF;
        // Pages beyond the fixed slots are left out: a file of 40 images gives 32 pages.
        const int count = std::min(ly::GetImageCount(list), kMaxPages);
        opened = list && count > 0;
        for (int i = 0; opened && i < count; ++i) {
            int width = 0;
            int height = 0;
            ly::RasterImage* source = ly::GetImageAt(list, i);
            ly::GetImageSize(source, &width, &height);
            // A crop at full size serves as a copy. The document needs its own image because the
            // list with the source images is freed after the loop.
            m_pages[i] = ly::CropImage(source, 0, 0, width, height);
            opened = m_pages[i] != nullptr;
            // A page is counted only once its copy exists, so the count never covers a null slot.
            // One failed copy ends the loop and fails the whole opening.
            if (opened) m_nPageCount = i + 1;
        }
        ly::FreeImageList(list);
    }
    if (!opened) {
        // Pages copied before the failure are dropped, so a failed opening leaves no partial
        // document.
        DeleteContents();
        const CString text =
            LoadText(code == ly::kFormatBmpCompressed ? kCompressedBmpMessage : kNotBilevelOrGreyMessage);
        ::MessageBox(MainWindow(), text.c_str(), "", MB_ICONWARNING);
        return FALSE;
    }
    m_nCurrentPage = 0;
    if (!IsCurrentPageBilevel()) m_dwSelectionMode = kOpaque;
    SetMainFrameViewKind(32);
    return TRUE;
}

// ---------------------------------------------------------------- saving

BOOL CImageDoc::CheckSaveFormat(bool reset, bool report) {
    // The default is PackBits for up to one page and Group 4 for more. The choice is still tested
    // below: three pages with a grey one among them get Group 4 and the answer FALSE.
    if (reset) m_nFormat = m_nPageCount <= 1 ? ly::kFormatTiffPackBits : ly::kFormatTiffGroup4;
    UINT message = 0;
    switch (m_nFormat) {
        case ly::kFormatTiffNone:
        case ly::kFormatTiffPackBits:
            return TRUE;
        case ly::kFormatTiffGroup4:
            // Group 4 compression codes black and white pixels only, so a single grey page rules
            // it out.
            if (AreAllPagesBilevel()) return TRUE;
            message = kGreyAsGroup4Message;
            break;
        case ly::kFormatBmp:
            if (m_nPageCount == 1) return TRUE;
            message = kMultiPageBmpMessage;
            break;
        default:
            // An unknown code is replaced by one that fits the pages, yet the answer is FALSE
            // without a message. DoSave then opens the Save As dialog with the replacement already
            // selected.
            m_nFormat =
                m_nPageCount > 1 && AreAllPagesBilevel() ? ly::kFormatTiffGroup4 : ly::kFormatTiffPackBits;
            return FALSE;
    }
    if (report) ::AfxMessageBox(LoadText(message).c_str(), MB_OK);
    return FALSE;
}

BOOL CImageDoc::OnSaveDocument(LPCTSTR path) {
    if (!path || m_nPageCount < 1) return FALSE;
    const int rc = ly::SaveImages(ly::ToUsablePath(path), m_pages.data(), m_nPageCount, m_nFormat);
    if (rc != 0) return FALSE;
    // The flag is cleared only after a successful write, so a failed save leaves the document
    // marked as modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CImageDoc::DoSave(LPCTSTR path, BOOL replace) {
    if (!GetCurrentPage()) return FALSE;
    CString target = path ? path : "";
    // Without a name, the reset picks the format the dialog will propose, and the comma expression
    // discards the answer, so the dialog comes up in either case. With a name, the present format
    // is tested and a misfit is reported before the dialog opens.
    bool acceptable = target.IsEmpty() ? (CheckSaveFormat(true, false), false) : CheckSaveFormat(false, true);
    for (;;) {
        if (!target.IsEmpty() && acceptable) {
            if (!OnSaveDocument(target.c_str())) {
                ::AfxMessageBox(LoadText(kSaveFailedMessage).c_str(), MB_ICONWARNING);
                return FALSE;
            }
            // The document takes the new path only after the file is written; a failure above
            // leaves the old one in place.
            SetPathName(target.c_str(), replace);
            return TRUE;
        }
        if (!SaveAs(target, replace)) return FALSE;
        // The type picked in the dialog may not fit either, such as BMP for three pages. The
        // message is shown and the loop asks again, now proposing the path just chosen.
        acceptable = CheckSaveFormat(false, true);
    }
}

BOOL CImageDoc::SaveAs(CString& path, BOOL replace) {
    // An empty proposal falls back to the document's own path. If that yields no name and the
    // document is to take the new path, its title is proposed.
    const std::string given = path.IsEmpty() ? m_strPathName.str() : path.str();
    std::string name = ly::RemoveExtension(::GetFileNameOfPath(given).str());
    if (name.empty() && replace) name = m_strTitle.str();

    // The dialog counts its types from 1, so Group 4 at array index 2 gives 3. A format that is
    // not in the table keeps 2, PackBits.
    int index = 2;
    for (int i = 0; i < static_cast<int>(std::size(kSaveTypes)); ++i)
        if (kSaveTypes[i].code == m_nFormat) index = i + 1;
    const std::string filter = FileDialogFilter(IDR_SAVE_FILTERS);
    // The added 1 skips the dot, so ".TIF" is passed as "TIF".
    CFileDialog dlg(FALSE, kSaveTypes[index - 1].extension + 1, name.c_str(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), AfxGetMainWnd());
    // The dialog structure keeps a bare pointer into this string, so it must live until DoModal
    // has returned.
    const CString folder = g_pApp ? CString(g_pApp->GetSettingString(kSaveFolderSetting)) : CString();
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder.c_str();
    dlg.m_ofn.nFilterIndex = static_cast<DWORD>(index);
    if (dlg.DoModal() != IDOK) return FALSE;

    const std::string chosen = dlg.GetPathName().str();
    if (g_pApp) g_pApp->SetSettingString(kSaveFolderSetting, ::GetFolderOfPath(chosen).str());
    const int chosenIndex = static_cast<int>(dlg.m_ofn.nFilterIndex);
    // An index outside 1 to 4 selects PackBits rather than reading past the table.
    const SaveType& type = kSaveTypes[chosenIndex >= 1 && chosenIndex <= 4 ? chosenIndex - 1 : 1];
    m_nFormat = type.code;
    // The type's extension replaces the chosen one; a name the dialog did not confirm is asked
    // about before it is replaced.
    const std::string out = ly::RemoveExtension(chosen) + type.extension;
    // The comparison is case-sensitive: "scan.tif" becomes "scan.TIF", which counts as another
    // name and goes to ConfirmFileReplace.
    if (out != chosen && !ConfirmFileReplace(out)) return FALSE;
    path = out;
    return TRUE;
}

// ---------------------------------------------------------------- pages, undo, tools

BOOL CImageDoc::AppendPage(ly::RasterImage** image) {
    // After a refusal the caller still owns the image; after success its pointer is null and the
    // document frees the page.
    if (!image || !*image || m_nPageCount >= kMaxPages) return FALSE;
    m_pages[m_nPageCount++] = *image;
    *image = nullptr;
    return TRUE;
}

BOOL CImageDoc::ReplacePage(int index, const ly::RasterImage* image) {
    if (index < 0 || index > m_nPageCount || index >= kMaxPages || !image) return FALSE;
    // The copy is made before the old page is freed, so a failure leaves the page intact, and
    // IMAGE may even be the page being replaced.
    ly::RasterImage* copy = ly::NewEmptyImage();
    if (!copy || ly::CopyImage(copy, image) != ly::kImageOk) {
        ly::FreeImage(copy);
        return FALSE;
    }
    if (index == m_nPageCount) {
        m_pages[m_nPageCount++] = copy;
    } else {
        ly::FreeImage(m_pages[index]);
        m_pages[index] = copy;
    }
    return TRUE;
}

// FRESH belongs to this method in every case: with a bad slot it is freed here. It must be neither
// null, which would leave a hole among the counted pages, nor the image already in the slot, which
// is freed first.
void CImageDoc::PutPage(int slot, ly::RasterImage* fresh) {
    if (slot < 0 || slot >= m_nPageCount) {
        ly::FreeImage(fresh);
        return;
    }
    ly::FreeImage(m_pages[slot]);
    m_pages[slot] = fresh;
}

// Moves the index alone. Snapshots, selections and views are left as they are, unlike in
// ChangePage.
BOOL CImageDoc::SetCurrentPage(int index) {
    if (index < 0 || index >= m_nPageCount) return FALSE;
    m_nCurrentPage = index;
    return TRUE;
}

void CImageDoc::SetTool(int tool) {
    m_nTool = tool;
    UpdateAllViews(nullptr);
}

void CImageDoc::RevertModalTool() {
    if (m_nTool == kDeskew)
        SetTool(kSelection);
    else if (m_nTool == kZoom)
        SetTool(kBrush);
}

// Both old snapshots go first. A new change ends the redo, and if the copy fails there is nothing
// to undo rather than an outdated state.
BOOL CImageDoc::SaveUndo() {
    ly::FreeImage(m_pRedo);
    m_pRedo = nullptr;
    ly::FreeImage(m_pUndo);
    m_pUndo = nullptr;
    ly::RasterImage* page = GetCurrentPage();
    if (!page) return FALSE;
    ly::RasterImage* copy = ly::NewEmptyImage();
    if (!copy || ly::CopyImage(copy, page) != ly::kImageOk) {
        ly::FreeImage(copy);
        return FALSE;
    }
    m_pUndo = copy;
    return TRUE;
}

BOOL CImageDoc::DropFloatingImage() {
    if (!m_pFloating) return FALSE;
    ly::FreeImage(m_pFloating);
    m_pFloating = nullptr;
    UpdateAllViews(nullptr);
    return TRUE;
}

// Exchanges pointers without copying pixels: the present page becomes the redo image and the
// snapshot becomes the page. Nulling m_pUndo matters, since the page slot now owns that image.
void CImageDoc::OnUndo() {
    if (!m_pUndo || !GetCurrentPage()) return;
    ly::FreeImage(m_pRedo);
    m_pRedo = m_pages[m_nCurrentPage];
    m_pages[m_nCurrentPage] = m_pUndo;
    m_pUndo = nullptr;
    UpdateAllViews(nullptr);
}

void CImageDoc::OnRedo() {
    if (!m_pRedo || !GetCurrentPage()) return;
    ly::FreeImage(m_pUndo);
    m_pUndo = m_pages[m_nCurrentPage];
    m_pages[m_nCurrentPage] = m_pRedo;
    m_pRedo = nullptr;
    UpdateAllViews(nullptr);
}

void CImageDoc::ClearViewSelections() {
    for (POSITION pos = GetFirstViewPosition(); pos;)
        if (auto* view = dynamic_cast<CImageView*>(GetNextView(pos))) view->ClearSelection();
}

void CImageDoc::ChangePage(int step) {
    CImageWait wait;
    const int index = m_nCurrentPage + step;
    if (index < 0 || index >= m_nPageCount) return;
    // A floating image stays with the document across the page turn, so the views keep their
    // selections while there is one.
    if (!m_pFloating) ClearViewSelections();
    // These are snapshots of the page being left; if kept, an undo would put that page's image in
    // the place of the new one.
    ly::FreeImage(m_pUndo);
    m_pUndo = nullptr;
    ly::FreeImage(m_pRedo);
    m_pRedo = nullptr;
    m_nCurrentPage = index;
    if (!IsCurrentPageBilevel()) m_dwSelectionMode = kOpaque;
    UpdateAllViews(nullptr);
}

void CImageDoc::UpdateDeletePage(CCmdUI* ui) { ui->Enable(m_nPageCount > 1); }

void CImageDoc::OnDeletePage() {
    if (m_nPageCount < 2) return;
    ly::FreeImage(m_pages[m_nCurrentPage]);
    // Later pages move down one slot: with five pages and index 1 deleted, slots 2 to 4 move to 1
    // to 3.
    for (int i = m_nCurrentPage; i + 1 < m_nPageCount; ++i) m_pages[i] = m_pages[i + 1];
    // The last slot still holds a pointer that was moved down; without the null, DeleteContents
    // would free that image twice.
    m_pages[--m_nPageCount] = nullptr;
    // Deleting the last page makes the first one current, not the one before it.
    if (m_nCurrentPage >= m_nPageCount) m_nCurrentPage = 0;
    // The snapshots were of the deleted page.
    ly::FreeImage(m_pUndo);
    m_pUndo = nullptr;
    ly::FreeImage(m_pRedo);
    m_pRedo = nullptr;
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
    RevertModalTool();
}

void CImageDoc::SetLineWidth(int width) {
    m_nLineWidth = width;
    RevertModalTool();
}

void CImageDoc::SetPenColor(COLORREF colour) {
    m_crPen = colour;
    RevertModalTool();
}

void CImageDoc::SetSelectionMode(DWORD mode) {
    m_dwSelectionMode = mode;
    UpdateAllViews(nullptr);
}

// Works in both directions. A combo without a selection is set from m_nLineWidth; once it has one,
// each update reads the width back from the selected item.
void CImageDoc::UpdateLineWidthCombo(CCmdUI* ui) {
    auto* combo = dynamic_cast<CComboBox*>(ui->m_pOther);
    if (!combo) return;
    const int selected = combo->GetCurSel();
    if (selected < 0) {
        const auto found = std::find(kLineWidths.begin(), kLineWidths.end(), m_nLineWidth);
        combo->SetCurSel(found == kLineWidths.end() ? 0 : static_cast<int>(found - kLineWidths.begin()));
        return;
    }
    CString text;
    combo->GetLBText(selected, text);
    // The width is the character code of the item's first character, not a number in digits: code
    // 7 means width 7. Codes above 127 turn negative as signed char and end as width 1.
    const int code = text.IsEmpty() ? 0 : static_cast<signed char>(text[0]);
    m_nLineWidth = code > 0 ? code : 1;
}
