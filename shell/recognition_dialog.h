#pragma once
// "Begin Recognition": the list of page images to recognise. Image files (TIFF, BMP, PDF) are
// added, removed, reordered, merged into one multi-page TIFF file and grouped into score parts;
// a "Preview" tab shows a page, an "Options" tab the recognition options. Begin Recognition hands
// the list over as score parts followed by their pages.
#include <string>

#include "images/preview_wnd.h"
#include "platform/controls.h"
#include "shell/recog_options_dialog.h"

class CRecogItem;
class CRecogList;

class CRecognitionDlg : public CRecogOpt {
public:
    static constexpr UINT kTemplate = 11007;
    // JOBS receives the score parts and pages on Begin Recognition.
    explicit CRecognitionDlg(CRecogList& jobs, CWnd* parent = nullptr);
    ~CRecognitionDlg() override;

    // Appends one entry per page of the image file PATH (a PDF file is converted to a TIFF file
    // beside it first): the number of pages added, 0 when the file could not be read (the user is
    // told why).
    int AddFileToList(const std::string& path);

    CListBox m_list;
    CPreviewWnd m_preview;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnDropFiles(HDROP drop) override;

private:
    CRecogItem* ItemAt(int index) const;
    // The selected entries, the first 128 at most, in list order.
    std::vector<int> Selected() const;
    bool PreviewTabShown() const;
    void ShowTab(int tab);
    void ShowInPreview(int index);
    void UpdateButtons();
    void UpdateExtent();
    void FreeEntries();
    void Select(int index);

    void OnSelectionChange();
    void OnAddFiles();
    void OnRemoveFiles();
    void OnMove(bool up);
    void OnSaveAs();
    void OnGroup();

    CRecogList& m_jobs;
    int m_nHiddenTextCount = 0;
};
