/*
 * Gathers image pages in a list, lets the user order, preview and group them into score parts or
 * save them as one TIFF, and on OK hands them to the job list. Each list entry carries a pointer
 * to a heap-allocated item, either a page or a group with a member list. The entries own these
 * items until OK passes them on; removing, cancelling or destroying the dialog deletes them
 * instead. Changes to the list are followed by a refresh of the buttons and the scroll width,
 * since both are worked out from the entries.
 */
#include "shell/recognition_dialog.h"

#include <algorithm>
#include <map>
#include <memory>

#include "dialogs/part_name_dialog.h"
#include "images/image_files.h"
#include "images/pdf_to_tiff.h"
#include "operations/properties.h"
#include "platform/app_utils.h"
#include "platform/commdlg.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "platform/rcdata.h"
#include "platform/stringtable.h"
#include "platform/winapp.h"
#include "recognition/recog_jobs.h"
#include "shell/lyrano_app.h"

namespace {

constexpr int kList = 1120;
constexpr int kTabs = 1121;
constexpr int kPreview = 1088;
constexpr int kAddFiles = 1024;
constexpr int kRemoveFiles = 1025;
constexpr int kMoveUp = 1026;
constexpr int kMoveDown = 1027;
constexpr int kSaveAs = 1028;
constexpr int kGroup = 1029;
constexpr int kPreviewTab = 0;
constexpr int kOptionsTab = 1;
// Only this many selected entries take part in the buttons' work.
constexpr int kMaxSelected = 128;
// One buffer takes the folder and all the file names of a multiple choice.
constexpr DWORD kNamesBuffer = 4096;

constexpr UINT IDR_IMAGE_FILE_FILTERS = 67;
constexpr UINT IDR_TIFF_SAVE_FILTERS = 68;
constexpr UINT kPartPrefix = 24620;
constexpr UINT kSelectFolder = 24621;
constexpr UINT kPreviewTitle = 63030;
constexpr UINT kOptionsTitle = 63031;
constexpr UINT kNotBlackAndWhite = 63041;
constexpr UINT kMergeFailed = 63048;
constexpr UINT kCompressedBitmap = 63057;
constexpr UINT kFirstInstrumentName = 22001;
constexpr std::int32_t kFilterSetting = 527;
constexpr std::int32_t kFolderSetting = 269;
// File dialogs count their filters from 1, so this is the first one.
constexpr int kUncompressedFilter = 1;

std::string Text(UINT id) { return ly::LoadStringById(id).value_or(std::string()); }

// GetKeyState sets the high bit while a key is down.
bool ShiftAndCtrlHeld() { return (::GetKeyState(VK_SHIFT) & 0x8000) && (::GetKeyState(VK_CONTROL) & 0x8000); }

// TEXT up to its last '.', or all of it.
std::string WithoutLastExtension(const std::string& text) {
    // "song.v2.tif" gives "song.v2".
    const std::size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// PATH with the extension of its file name (not of a folder) replaced by EXTENSION.
std::string WithExtension(const std::string& path, const std::string& extension) {
    // The dot counts only after the last slash: "scans.old/page" with ".tif" becomes
    // "scans.old/page.tif" and keeps its folder.
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool inName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (inName ? path.substr(0, dot) : path) + extension;
}

// A dot in a folder name is no extension here either, and capitals make no difference. The cast to
// unsigned char is needed because tolower is undefined for negative values.
bool IsPdf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "pdf";
}

IPropertiesOwner* Settings() { return ly::GetWritableProgramSettings(); }

}  // namespace

// JOBS is kept by reference and filled in OnOK, so it has to outlive the dialog.
CRecognitionDlg::CRecognitionDlg(CRecogList& jobs, CWnd* parent)
    : CRecogOpt(kTemplate, parent), m_jobs(jobs) {
    MapControl(LBN_SELCHANGE, kList, [this] { OnSelectionChange(); });
    MapControl(LBN_DBLCLK, kList, [this] { ShowInPreview(m_list.GetCaretIndex()); });
    MapControl(BN_CLICKED, kAddFiles, [this] { OnAddFiles(); });
    MapControl(BN_CLICKED, kRemoveFiles, [this] { OnRemoveFiles(); });
    MapControl(BN_CLICKED, kMoveUp, [this] { OnMove(true); });
    MapControl(BN_CLICKED, kMoveDown, [this] { OnMove(false); });
    MapControl(BN_CLICKED, kSaveAs, [this] { OnSaveAs(); });
    MapControl(BN_CLICKED, kGroup, [this] { OnGroup(); });
    MapNotify(TCN_SELCHANGE, kTabs, [this](NMHDR*, LRESULT*) {
        if (auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs))) ShowTab(tabs->GetCurSel());
    });
}

CRecognitionDlg::~CRecognitionDlg() = default;

// Until this has bound the list, m_list has no window; that is why several methods test m_hWnd
// first.
void CRecognitionDlg::DoDataExchange(CDataExchange* dx) {
    CRecogOpt::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kPreview, m_preview);
}

BOOL CRecognitionDlg::OnInitDialog() {
    CRecogOpt::OnInitDialog();
    if (auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs))) {
        tabs->InsertItem(kPreviewTab, Text(kPreviewTitle).c_str());
        tabs->InsertItem(kOptionsTab, Text(kOptionsTitle).c_str());
        tabs->SetCurSel(kOptionsTab);
    }
    // Selecting a tab from code sends no TCN_SELCHANGE, so the page has to be switched by hand
    // here.
    ShowTab(kOptionsTab);
    DragAcceptFiles(TRUE);
    // An image path already held by the application goes into the list at once. AddFileToList
    // refreshes the buttons but not the scroll width, hence the call after it.
    if (g_pApp && !g_pApp->m_strRecognizeImagePath.IsEmpty())
        AddFileToList(g_pApp->m_strRecognizeImagePath.str());
    UpdateExtent();
    UpdateButtons();
    return TRUE;
}

// Gives null for an index outside the list, such as the -1 that stands for no entry.
CRecogItem* CRecognitionDlg::ItemAt(int index) const {
    if (!m_list.m_hWnd || index < 0 || index >= m_list.GetCount()) return nullptr;
    return static_cast<CRecogItem*>(m_list.GetItemDataPtr(index));
}

// The result is in ascending order; callers rely on front() being the topmost entry and back() the
// lowest. An error from GetSelItems is negative and becomes an empty result.
std::vector<int> CRecognitionDlg::Selected() const {
    std::vector<int> items(kMaxSelected, 0);
    const int n = m_list.m_hWnd ? m_list.GetSelItems(kMaxSelected, items.data()) : 0;
    items.resize(static_cast<std::size_t>(std::max(0, n)));
    std::sort(items.begin(), items.end());
    return items;
}

bool CRecognitionDlg::PreviewTabShown() const {
    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs));
    return tabs && tabs->GetCurSel() == kPreviewTab;
}

// The options and the preview take turns. The selection may have changed while the options were
// shown, so the preview is loaded again from the entry with the caret.
void CRecognitionDlg::ShowTab(int tab) {
    const bool preview = tab == kPreviewTab;
    ShowOptions(!preview);
    if (m_preview.m_hWnd) m_preview.ShowWindow(preview ? SW_SHOW : SW_HIDE);
    if (preview) ShowInPreview(m_list.m_hWnd ? m_list.GetCaretIndex() : -1);
}

// A group or an index without an item clears the preview.
void CRecognitionDlg::ShowInPreview(int index) {
    const CRecogItem* item = ItemAt(index);
    if (item && !item->IsGroup())
        m_preview.SetImage(item->GetPath().c_str(), item->GetPage());
    else
        m_preview.SetImage(nullptr, 0);
}

void CRecognitionDlg::OnSelectionChange() {
    const std::vector<int> selected = Selected();
    if (PreviewTabShown()) {
        // Only a single selected page is previewed; several entries or a group clear the image.
        const CRecogItem* item = selected.size() == 1 ? ItemAt(selected.front()) : nullptr;
        ShowInPreview(item && !item->IsGroup() ? selected.front() : -1);
    }
    UpdateButtons();
}

// Works everything out from the list and the selection, so it can be called after any change.
// Grouping needs a selection made up of pages only.
void CRecognitionDlg::UpdateButtons() {
    if (!m_list.m_hWnd) return;
    const std::vector<int> selected = Selected();
    const int count = m_list.GetCount();
    int groups = 0;
    for (int i = 0; i < count; ++i) groups += ItemAt(i) && ItemAt(i)->IsGroup();
    bool allPages = !selected.empty();
    for (int i : selected) allPages = allPages && ItemAt(i) && !ItemAt(i)->IsGroup();
    auto enable = [this](int id, bool on) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    };
    enable(kRemoveFiles, !selected.empty());
    // One selected entry at the top blocks the whole move: with entries 0 and 3 selected, neither
    // can go up.
    enable(kMoveUp, !selected.empty() && selected.front() != 0);
    enable(kMoveDown, !selected.empty() && selected.back() != count - 1);
    enable(kSaveAs, count > 0);
    enable(kGroup, allPages);
    // Only score parts or only pages, and something to recognise.
    enable(IDOK, count > 0 && (groups == count || groups == 0));
    UpdateOptionEnables();
}

// A list box does not work out its own horizontal scroll range, so the widest text is measured
// here after changes.
void CRecognitionDlg::UpdateExtent() {
    if (!m_list.m_hWnd) return;
    CClientDC dc(&m_list);
    // A new device context starts with the system font; measuring without the list's own font
    // would give a wrong width.
    CFont* old = m_list.GetFont() ? dc.SelectObject(m_list.GetFont()) : nullptr;
    int widest = 0;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CString text;
        m_list.GetText(i, text);
        widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    }
    // The list's font must be out of the context before the context is released.
    if (old) dc.SelectObject(old);
    m_list.SetHorizontalExtent(widest);
}

void CRecognitionDlg::Select(int index) {
    // Index -1 stands for every entry, so this clears the selection. An INDEX outside the list
    // leaves it cleared.
    m_list.SetSel(-1, FALSE);
    if (index >= 0 && index < m_list.GetCount()) {
        m_list.SetSel(index, TRUE);
        m_list.SetCaretIndex(index);
    }
}

// Adds one entry for each page and returns their number, or 0 if the file gave none.
int CRecognitionDlg::AddFileToList(const std::string& given) {
    std::string path = given;
    if (IsPdf(path)) {
        // A PDF is converted to a TIFF of the same name beside it, and the entries refer to that
        // TIFF from then on.
        const std::string tiff = WithExtension(path, ".tif");
        if (!ConvertPdfToTiff(path, tiff)) return 0;
        path = tiff;
    }
    int pages = 0;
    const int rc = ly::GetImagePageCount(path, &pages);
    if (rc != 0 || pages < 1) {
        const std::string text = Text(rc == ly::kImageCompressedBmp ? kCompressedBitmap : kNotBlackAndWhite);
        MessageBox(text.c_str(), path.c_str(), MB_OK | MB_ICONWARNING);
        return 0;
    }
    const std::string name = ::GetFileNameOfPath(path).str();
    // Pages count from 1. A file of one page shows just its name; the third page of "song.tif"
    // reads "song.tif p  3".
    for (int page = 1; page <= pages; ++page) {
        CString text(name);
        if (pages > 1) {
            CString number;
            number.Format(" p %2d", page);
            text += number;
        }
        const int index = m_list.AddString(text);
        // From here on the entry owns the item; deleting the entry alone would leave the item
        // behind.
        m_list.SetItemDataPtr(index, new CRecogItem(path, page));
    }
    UpdateButtons();
    return pages;
}

void CRecognitionDlg::OnAddFiles() {
    IPropertiesOwner* settings = Settings();
    const std::string filter = FileDialogFilter(IDR_IMAGE_FILE_FILTERS);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    filter.c_str(), this);
    // The dialog writes into this buffer and the chosen paths are read back from it, so it has to
    // live beyond DoModal.
    std::vector<char> names(kNamesBuffer, '\0');
    dlg.m_ofn.lpstrFile = names.data();
    dlg.m_ofn.nMaxFile = kNamesBuffer;
    dlg.m_ofn.nFilterIndex = static_cast<DWORD>(ly::ProgramSettingIntOr(kFilterSetting, 0));
    CString folder;
    // With Shift and Ctrl held, a folder is asked for first. If none is chosen there, the folder
    // of the last successful choice is used.
    if (ShiftAndCtrlHeld()) {
        ::MessageBeep(0);
        if (BrowseForFolder(kSelectFolder, folder) != 1) folder.Empty();
    }
    if (folder.IsEmpty() && settings) folder = settings->GetSettingString(kFolderSetting);
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder.c_str();
    const INT_PTR answer = dlg.DoModal();
    // The file type is remembered even after Cancel, the folder only after OK.
    if (settings) settings->SetSettingInt(kFilterSetting, static_cast<std::int32_t>(dlg.m_ofn.nFilterIndex));
    if (answer != IDOK) return;
    std::vector<std::string> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos;) paths.push_back(dlg.GetNextPathName(pos).str());
    for (const std::string& path : paths) {
        AddFileToList(path);
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path.c_str());
    }
    UpdateExtent();
    UpdateButtons();
    if (settings) settings->SetSettingString(kFolderSetting, dlg.GetFolderPath().str());
}

void CRecognitionDlg::OnRemoveFiles() {
    // With Shift and Ctrl held, nothing is removed. The count goes up before it is used, so a
    // count of 3 shows string 22005.
    if (ShiftAndCtrlHeld()) {
        ::MessageBeep(0);
        ++m_nHiddenTextCount;
        SetDlgItemText(kPreview, Text(kFirstInstrumentName + static_cast<UINT>(m_nHiddenTextCount)).c_str());
        return;
    }
    const std::vector<int> selected = Selected();
    if (selected.empty()) return;
    // Bottom to top, so the indexes still to come stay valid. The item goes first, because its
    // pointer is read from the entry.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        delete ItemAt(*it);
        m_list.DeleteString(static_cast<UINT>(*it));
    }
    // Selects the entry that moved into the first gap, or the last one. An emptied list gives -1,
    // which selects nothing.
    Select(std::min(selected.front(), m_list.GetCount() - 1));
    UpdateExtent();
    OnSelectionChange();
}

void CRecognitionDlg::OnMove(bool up) {
    std::vector<int> selected = Selected();
    // The entry nearest the target edge has to move first. With A, B, C and the last two going up,
    // B changes places with A, then C with A, which gives B, C, A; the other order would break up
    // the selection.
    if (!up) std::reverse(selected.begin(), selected.end());
    const int count = m_list.GetCount();
    for (int index : selected) {
        const int other = up ? index - 1 : index + 1;
        // At the edge the whole move ends, so entries further back do not close up on the first.
        if (other < 0 || other >= count) break;
        CString text, otherText;
        m_list.GetText(index, text);
        m_list.GetText(other, otherText);
        void* item = m_list.GetItemDataPtr(index);
        void* otherItem = m_list.GetItemDataPtr(other);
        // Read before the entries are replaced, because a new entry starts unselected.
        const bool otherSelected = m_list.GetSel(other) > 0;
        // Text, item pointer and selection change places in two steps, each deleting an entry and
        // inserting one at the same index. The indexes still to come are therefore unaffected, and
        // no item is freed.
        m_list.DeleteString(static_cast<UINT>(index));
        m_list.InsertString(index, otherText);
        m_list.SetItemDataPtr(index, otherItem);
        m_list.SetSel(index, otherSelected);
        m_list.DeleteString(static_cast<UINT>(other));
        m_list.InsertString(other, text);
        m_list.SetItemDataPtr(other, item);
        m_list.SetSel(other, TRUE);
    }
    OnSelectionChange();
}

void CRecognitionDlg::OnSaveAs() {
    const std::string filter = FileDialogFilter(IDR_TIFF_SAVE_FILTERS);
    CFileDialog dlg(FALSE, "TIF", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), this);
    dlg.m_ofn.nFilterIndex = 2;
    if (dlg.DoModal() != IDOK) return;
    // Whatever extension was typed is replaced by ".TIF".
    const std::string target = WithExtension(dlg.GetPathName().str(), ".TIF");
    const int code =
        dlg.m_ofn.nFilterIndex == kUncompressedFilter ? ly::kFormatTiffNoneAlt : ly::kFormatTiffGroup4Alt;

    // Every page, in list order and the parts' pages in theirs, as its file holds it. The
    // target is written whole in one step, so a listed page that is the target itself is read
    // before it is replaced, and a page that cannot be read changes nothing.
    std::vector<const CRecogItem*> pages;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CRecogItem* item = ItemAt(i);
        if (!item) continue;
        if (!item->IsGroup()) {
            // Only borrowed: the list entries and their groups keep the items.
            pages.push_back(item);
        } else if (CRecogList* members = item->GetMembers()) {
            for (CRecogItem* member = members->GetFirst(); member; member = members->GetNext())
                pages.push_back(member);
        }
    }
    std::map<std::string, ly::ImageShell*> files;
    ly::ImageShell* merged = ly::NewImageList();
    bool complete = merged != nullptr;
    for (const CRecogItem* page : pages) {
        if (!complete) break;
        // Each file is opened once, however many of its pages are listed, and stays loaded until
        // the last page is copied.
        auto [at, added] = files.try_emplace(page->GetPath(), nullptr);
        if (added) at->second = ly::OpenImageFileBilevel(page->GetPath(), false, nullptr);
        // Items count pages from 1, images from 0: page 3 is image 2.
        const ly::RasterImage* source = ly::GetImageAt(at->second, page->GetPage() - 1);
        // The merged list gets a copy, since the source image belongs to a list that is freed
        // separately.
        ly::RasterImage copy;
        complete = source && ly::CopyImage(&copy, source) == ly::kImageOk &&
                   ly::PutInShell(merged, &copy) == ly::kImageOk;
        ly::ReleaseImageData(&copy);
    }
    // Runs after a failure too, so the loop above may stop at the first bad page without leaving
    // loaded files behind.
    for (auto& [path, list] : files) ly::FreeImageList(list);
    if (complete) complete = ly::SaveImageList(target, merged, code) == ly::kImageOk;
    ly::FreeImageList(merged);
    if (!complete) {
        AfxMessageBox(Text(kMergeFailed), MB_OK | MB_ICONERROR);
        return;
    }
    // The entries give way to the pages of the new file, in the order just saved. Groups are not
    // kept: their pages come back as single entries.
    FreeEntries();
    AddFileToList(target);
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(target.c_str());
    UpdateExtent();
    OnSelectionChange();
}

void CRecognitionDlg::OnGroup() {
    const std::vector<int> selected = Selected();
    if (selected.empty()) return;
    // Groups cannot be nested: one group in the selection ends the command before anything is
    // changed.
    for (int i : selected)
        if (!ItemAt(i) || ItemAt(i)->IsGroup()) return;
    CString first;
    m_list.GetText(selected.front(), first);
    CPartNameDlg ask(this);
    // The suggested name is cut at the last dot, which drops the page number too: "song.tif p  1"
    // suggests "song".
    ask.m_strName = WithoutLastExtension(first.str());
    if (ask.DoModal() != IDOK) return;
    auto* group = new CRecogItem(ask.m_strName.str(), 0);
    group->SetMembers(std::make_unique<CRecogList>());
    // The items have to be taken from the entries before these are deleted below. From then on the
    // group's member list holds them.
    for (int i : selected) group->GetMembers()->Add(ItemAt(i));
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        m_list.DeleteString(static_cast<UINT>(*it));
    // Entries above the first selected one have not moved, so its index still fits: a selection of
    // 2, 4 and 5 becomes one group at 2.
    const int at = m_list.InsertString(selected.front(), (Text(kPartPrefix) + ask.m_strName.str()).c_str());
    m_list.SetItemDataPtr(at, group);
    Select(at);
    UpdateExtent();
    OnSelectionChange();
}

void CRecognitionDlg::OnOK() {
    const int count = m_list.GetCount();
    int groups = 0;
    for (int i = 0; i < count; ++i) groups += ItemAt(i) && ItemAt(i)->IsGroup();
    // The same rule as for enabling OK: only groups or only pages, and at least one entry.
    if (count == 0 || (groups != 0 && groups != count)) return;
    if (groups == 0) {
        CString first;
        m_list.GetText(0, first);
        // Pages without a group become one part named after the first entry, and the pages follow
        // it in list order.
        auto* group = new CRecogItem(WithoutLastExtension(first.str()), 0, &m_jobs);
        group->SetMembers(std::make_unique<CRecogList>());
        for (int i = 0; i < count; ++i) m_jobs.Add(ItemAt(i));
    } else {
        for (int i = 0; i < count; ++i) {
            CRecogItem* group = ItemAt(i);
            // The job list is flat: each group is followed by its own pages, then comes the next
            // group.
            m_jobs.Add(group);
            if (CRecogList* members = group->GetMembers()) {
                for (CRecogItem* member = members->GetFirst(); member; member = members->GetNext())
                    m_jobs.Add(member);
                // The pages are in the job list now, so the group's own list is emptied and they
                // are not held in two places.
                members->RemoveAll();
            }
        }
    }
    // The items belong to the job list now.
    m_list.ResetContent();
    // The entries are gone by now, so the FreeEntries call in OnDestroy finds nothing of what was
    // handed over.
    CRecogOpt::OnOK();
}

// Emptying the list after the deletes means that a second call, as when OnDestroy follows
// OnCancel, finds no entries and deletes nothing twice.
void CRecognitionDlg::FreeEntries() {
    if (!m_list.m_hWnd) return;
    for (int i = 0; i < m_list.GetCount(); ++i) delete ItemAt(i);
    m_list.ResetContent();
}

void CRecognitionDlg::OnCancel() {
    FreeEntries();
    CRecogOpt::OnCancel();
}

// Catches items left by any other way of closing. It has to come before the base call, while the
// list can still be read.
void CRecognitionDlg::OnDestroy() {
    FreeEntries();
    CRecogOpt::OnDestroy();
}

void CRecognitionDlg::OnDropFiles(HDROP drop) {
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT files = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < files; ++i) {
        // DragQueryFile reports a length without the ending null, so one more is reserved and then
        // cut off: "page.tif" needs 9 characters and ends up with 8.
        std::string path(::DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
        path.resize(::DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size())));
        AddFileToList(path);
    }
    ::DragFinish(drop);
    // Measured once after the last file, not for each one.
    UpdateExtent();
    UpdateButtons();
}
