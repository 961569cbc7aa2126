/*
 * Lets the user link pages of image files to the pages of a score. Loading a file adds one
 * heap-allocated entry per image page to m_entries and a row in the lower list that points to it;
 * associating copies that entry into the caller's record behind the selected upper row, then
 * discards the entry. The rows of both lists hold raw pointers, so the caller's vector must not be
 * resized while the dialog is open, and a lower row must go before its entry does. The preview
 * follows the lower list's selection.
 */
#include "shell/associate_dlg.h"

#include <algorithm>

#include "images/image_files.h"
#include "images/pdf_to_tiff.h"
#include "operations/properties.h"
#include "platform/commdlg.h"
#include "platform/paths.h"
#include "platform/rcdata.h"
#include "platform/stringtable.h"

namespace {

constexpr UINT kEnfColumn = 66;
constexpr UINT kImageColumn = 68;
constexpr UINT kOpenTitle = 25;
constexpr UINT kPartPage = 24731;
constexpr UINT kPage = 24732;
constexpr UINT kImageFilters = 67;
// One buffer receives the names of all files picked together, so this limits the whole selection,
// not a single path.
constexpr int kNamesBuffer = 4096;

std::string Text(UINT id) { return ly::LoadStringById(id).value_or(std::string()); }

}  // namespace

// The records are held by reference and must outlive the dialog.
CAssociateDlg::CAssociateDlg(std::vector<PageImageEntry>& records, int parts, CWnd* parent)
    : CDialog(kTemplate, parent),
      m_records(records),
      m_nPages(static_cast<int>(records.size())),
      m_nParts(parts) {
    MapControl(BN_CLICKED, kLoadImage, [this] { OnLoadImage(); });
    MapControl(BN_CLICKED, kAssociate, [this] { OnAssociate(); });
    MapControl(BN_CLICKED, kPreviewCheck, [this] { RefreshPreview(); });
    MapControl(LBN_SELCHANGE, kImageList, [this] { RefreshPreview(); });
}

CAssociateDlg::~CAssociateDlg() = default;

CString CAssociateDlg::PageText(const PageImageEntry& record, int parts) {
    CString text;
    if (parts < 2)
        text.Format(Text(kPage).c_str(), record.pageIndex + 1);
    else
        text.Format(Text(kPartPage).c_str(), record.partIndex + 1, record.pageIndex + 1);
    return text;
}

CString CAssociateDlg::ImageText(const PageImageEntry& record) {
    // A page count of zero or less marks a record that has no image yet.
    if (record.pageCount <= 0) return CString();
    const CString name = GetFileNameOfPath(record.path);
    if (record.pageCount == 1) return name;
    CString text;
    text.Format("%s, p. %hd", name.c_str(), static_cast<short>(record.pageNumber));
    return text;
}

BOOL CAssociateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pageList.SubclassDlgItem(kPageList, this);
    m_imageList.SubclassDlgItem(kImageList, this);
    m_preview.SubclassDlgItem(kPreview, this);
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    const CPropertySet* set = settings ? settings->GetSettingSet() : nullptr;
    // The box starts ticked when the settings are unavailable or do not hold this one.
    const bool preview = set && set->Find(kPreviewSetting) ? settings->GetSettingBool(kPreviewSetting) : true;
    CheckDlgButton(kPreviewCheck, preview ? BST_CHECKED : BST_UNCHECKED);

    CRect client;
    m_pageList.GetClientRect(&client);
    m_pageList.InsertColumn(0, Text(kEnfColumn).c_str(), LVCFMT_LEFT, 80);
    m_pageList.InsertColumn(1, Text(kImageColumn).c_str(), LVCFMT_LEFT, client.Width() - 100);
    for (int i = 0; i < static_cast<int>(m_records.size()); ++i) {
        PageImageEntry& record = m_records[static_cast<std::size_t>(i)];
        const int row = m_pageList.InsertItem(i, PageText(record, m_nParts).c_str());
        m_pageList.SetItemText(row, 1, ImageText(record).c_str());
        // OnAssociate gets back to the caller's record through this pointer.
        m_pageList.SetItemData(row, reinterpret_cast<DWORD_PTR>(&record));
    }
    if (!m_records.empty())
        m_pageList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

int CAssociateDlg::AddImageFile(const std::string& given) {
    std::string path = given;
    if (ly::EqualsNoCase(ly::GetExtension(path), "pdf")) {
        const std::string tiff = ly::ReplaceExtension(path, "tif");
        // The TIFF takes the PDF's path with the extension changed, and the entries refer to the
        // TIFF from here on.
        if (!ConvertPdfToTiff(path, tiff)) return 0;
        path = tiff;
    }
    int pages = 0;
    // An image that cannot be opened adds nothing, quietly.
    if (ly::GetImagePageCount(path, &pages) != 0 || pages < 1) return 0;
    for (int page = 1; page <= pages; ++page) {
        auto entry = std::make_unique<PageImageEntry>();
        entry->path = path;
        entry->pageNumber = page;
        entry->pageCount = pages;
        const int index = m_imageList.AddString(ImageText(*entry).c_str());
        // The row keeps the address of the heap object, which stays the same when m_entries grows.
        // It has to be read before the move below empties entry.
        m_imageList.SetItemDataPtr(index, entry.get());
        m_entries.push_back(std::move(entry));
    }
    UpdateExtent();
    return pages;
}

void CAssociateDlg::OnLoadImage() {
    const std::string filter = FileDialogFilter(kImageFilters);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    filter.c_str(), this);
    std::vector<char> names(kNamesBuffer, '\0');
    const std::string title = Text(kOpenTitle);
    // The dialog works in these buffers, so names must live until the last GetNextPathName and
    // title until DoModal returns.
    dlg.m_ofn.lpstrFile = names.data();
    dlg.m_ofn.nMaxFile = kNamesBuffer;
    dlg.m_ofn.nFilterIndex = 1;
    dlg.m_ofn.lpstrTitle = title.c_str();
    if (dlg.DoModal() != IDOK) return;
    // New rows are appended, so the old count is the index of the first new one: with 3 rows
    // before, row 3 is selected. If no file added a page, the selection stays as it was.
    const int first = m_imageList.GetCount();
    std::vector<std::string> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos;) paths.push_back(dlg.GetNextPathName(pos).str());
    for (const std::string& path : paths) AddImageFile(path);
    if (first < m_imageList.GetCount()) m_imageList.SetCurSel(first);
    RefreshPreview();
}

PageImageEntry* CAssociateDlg::SelectedEntry() const {
    const int index = m_imageList.GetCurSel();
    return index < 0 ? nullptr : static_cast<PageImageEntry*>(m_imageList.GetItemDataPtr(index));
}

void CAssociateDlg::OnAssociate() {
    PageImageEntry* entry = SelectedEntry();
    const int row = m_pageList.GetNextItem(-1, LVNI_SELECTED);
    if (!entry || row < 0) return;
    auto* record = reinterpret_cast<PageImageEntry*>(m_pageList.GetItemData(row));
    if (!record) return;
    // Just the image fields are copied; partIndex and pageIndex keep the record's own place in the
    // score. An earlier link is overwritten, and its image page does not return to the lower list.
    record->path = entry->path;
    record->pageNumber = entry->pageNumber;
    record->pageCount = entry->pageCount;
    m_pageList.SetItemText(row, 1, ImageText(*record).c_str());

    const int index = m_imageList.GetCurSel();
    m_imageList.DeleteString(static_cast<UINT>(index));
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [entry](const auto& owned) { return owned.get() == entry; }),
                    m_entries.end());
    // The following row has moved up into index, so it is selected next. Of rows 0 to 2, removing
    // 1 selects the former row 2, while removing 2 leaves nothing selected.
    m_imageList.SetCurSel(index < m_imageList.GetCount() ? index : -1);
    if (row + 1 < m_pageList.GetItemCount()) {
        // Moving on to the next score page lets repeated clicks link pages in sequence. The old
        // row is deselected because GetNextItem takes the first selected row it finds.
        m_pageList.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
        m_pageList.SetItemState(row + 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_pageList.EnsureVisible(row + 1, FALSE);
    }
    RefreshPreview();
    UpdateExtent();
}

void CAssociateDlg::RefreshPreview() {
    const PageImageEntry* entry = SelectedEntry();
    if (entry && entry->pageCount > 0 && IsDlgButtonChecked(kPreviewCheck))
        m_preview.SetImage(entry->path.c_str(), entry->pageNumber);
    else
        m_preview.SetImage(nullptr, 0);
}

void CAssociateDlg::UpdateExtent() {
    CClientDC dc(&m_imageList);
    // A list box does not work out its horizontal scroll range from its strings, so the rows are
    // measured here, in the list's own font. Going through every row again lets the range shrink
    // after a removal.
    CFont* old = dc.SelectObject(m_imageList.GetFont());
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    int widest = 0;
    for (int i = 0; i < m_imageList.GetCount(); ++i) {
        CString text;
        m_imageList.GetText(i, text);
        widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    }
    if (old) dc.SelectObject(old);
    m_imageList.SetHorizontalExtent(widest + metrics.tmAveCharWidth);
}

void CAssociateDlg::FreeEntries() {
    // The rows go first, so none is left pointing to a freed entry.
    if (m_imageList.m_hWnd)
        while (m_imageList.GetCount() > 0) m_imageList.DeleteString(0);
    m_entries.clear();
}

void CAssociateDlg::OnOK() {
    FreeEntries();
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        if (const CPropertySet* set = settings->GetSettingSet(); set && set->Find(kPreviewSetting))
            settings->SetSettingBool(kPreviewSetting, IsDlgButtonChecked(kPreviewCheck) == BST_CHECKED);
    EndDialog(IDOK);
}

void CAssociateDlg::OnCancel() {
    // This drops the unused image pages only. Links already made stay in the caller's records,
    // since OnAssociate writes them at once.
    FreeEntries();
    CDialog::OnCancel();
}

void CAssociateDlg::OnPaint() {
    // The paint DC is made before the early return, because it validates the window; without it
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    CWnd* button = GetDlgItem(kAssociate);
    if (!button) return;
    CRect rect;
    button->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // An arrow from the Associate button up towards the score's pages.
    const int middle = (rect.left + rect.right) / 2;
    const int tip = rect.top - 20;
    dc.MoveTo(rect.right + 6, (rect.top + rect.bottom) / 2);
    dc.LineTo(middle, (rect.top + rect.bottom) / 2);
    dc.LineTo(middle, tip);
    // Ten horizontal lines build the arrowhead downwards from its point. LineTo leaves out its end
    // pixel, so the widths are 1, 1, 3, 3 up to 9, 9: at i = 4 the line covers middle - 1 to
    // middle + 1, at rect.top - 17.
    for (int i = 2; i <= 11; ++i) {
        dc.MoveTo(middle - i / 2 + 1, rect.top + i - 21);
        dc.LineTo(middle + i / 2, rect.top + i - 21);
    }
}
