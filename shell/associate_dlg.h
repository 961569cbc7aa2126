#pragma once
// Associate Image Files: the score's pages with the image each came from (upper list), the pages
// of image files the user loads (lower list) and a preview of the selected image page;
// "Associate" links the selected image page to the selected score page. The records of the
// score's pages are the caller's and are edited in place.
#include <memory>
#include <string>
#include <vector>

#include "images/preview_wnd.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/part_images.h"

class CAssociateDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 207;
    static constexpr int kPreviewCheck = 1040;
    static constexpr int kLoadImage = 1024;
    static constexpr int kAssociate = 1025;
    static constexpr int kPreview = 1119;
    static constexpr int kImageList = 1120;
    static constexpr int kPageList = 1121;
    // Program setting: the Preview box.
    static constexpr std::int32_t kPreviewSetting = 96;

    CAssociateDlg(std::vector<PageImageEntry>& records, int parts, CWnd* parent = nullptr);
    ~CAssociateDlg() override;

    // The text of a score page's row ("page %d", or "part %d, page %d" for two parts or more).
    static CString PageText(const PageImageEntry& record, int parts);
    // The text of an image page: the file's name, with ", p. %hd" for a file of several pages;
    // empty without an image.
    static CString ImageText(const PageImageEntry& record);

    // One entry per page of the image file PATH appended to the image-page list (a PDF file
    // converted to a TIFF file first); the number of pages, 0 when nothing was added.
    int AddImageFile(const std::string& path);
    // The selected image page linked to the selected score page.
    void OnAssociate();
    void OnLoadImage();
    // The preview shows the selected image page when Preview is ticked.
    void RefreshPreview();

    CListCtrl m_pageList;
    CListBox m_imageList;
    CPreviewWnd m_preview;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;

private:
    void FreeEntries();
    void UpdateExtent();
    PageImageEntry* SelectedEntry() const;

    std::vector<PageImageEntry>& m_records;
    int m_nPages = 0;
    int m_nParts = 0;
    std::vector<std::unique_ptr<PageImageEntry>> m_entries;
};
