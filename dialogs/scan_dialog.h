#pragma once
// "Scan": where the user scans music. An optional 100-dpi preview shows in a preview pane with a
// rectangle to crop to; the resolution, brightness, deskew, inversion, the number of pages (or
// open-ended multiple pages) and the source (page by page, or the document feeder) are chosen
// here. The dialog collects up to 32 black-and-white pages and ends with OK when they are ready;
// the caller takes them with TakePages. Also the small dialogs shown after scanning.
#include <array>

#include "images/image_handles.h"
#include "images/preview_wnd.h"
#include "images/twain_session.h"
#include "platform/cstring.h"
#include "platform/dialog.h"

// The resolution a preview (100 dpi) with staff lines SPACING pixels apart asks for: 2300 /
// SPACING rounded down to tens, within 150 ... 600; 0 without a spacing.
int RecommendedPreviewResolution(int spacing);
// The resolution to advise for a page scanned at RESOLUTION whose staff lines are SPACING pixels
// apart: 0 (no advice) unless the spacing is known and more than 4 pixels off 23; else 150 or 600
// at the ends and the tens in between.
int AdvisedScanResolution(int resolution, int spacing);

class CScanDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 130;
    static constexpr int kMaxPages = 32;
    // Command ids of the dialog.
    static constexpr int kPreviewButton = 1025;
    static constexpr int kScanButton = 1024;
    static constexpr int kDefaultButton = 1026;
    static constexpr int kDeskew = 1040;
    static constexpr int kPreviewCheck = 1041;
    static constexpr int kCropping = 1042;
    static constexpr int kInvert = 1043;
    static constexpr int kAutoResolution = 1045;
    static constexpr int kMultiple = 1046;
    static constexpr int kPane = 1088;
    static constexpr int kResolutionText = 1089;
    static constexpr int kStatus = 1094;
    static constexpr int kScannerWindow = 1095;
    static constexpr int kBrightnessText = 1097;
    static constexpr int kSource = 1137;
    static constexpr int kPagesEdit = 1152;
    static constexpr int kPagesSpin = 1168;
    static constexpr int kResolutionBar = 1169;
    static constexpr int kBrightnessBar = 1170;

    explicit CScanDlg(CWnd* parent = nullptr);
    ~CScanDlg() override;

    // Moves the scanned pages into PAGES (room for kMaxPages) and returns how many there were.
    int TakePages(ly::ImageHandle* pages);
    int GetPagesHeld() const { return m_nPagesHeld; }

    void LoadSettings();
    void SaveSettings();
    // Frees pages from the last down until N remain.
    void DropPages(int n);
    void ReleasePreview();
    void BuildScanCapabilities(bool preview, bool feeder);
    TwainFrame SelectionToFrame() const;
    void DeskewPages();
    void AfterPreview();

    void OnPreview();
    void OnScan();
    void OnDefault();
    void OnDeskew();
    void OnCropping();
    void OnInvert();
    void OnResolutionAuto();
    void OnMultiple();

    // The dialog's data.
    int m_nPagesRequested = 1;
    int m_nSource = 0;
    int m_nResolution = 300;
    int m_nBrightness = 0;
    int m_bDeskew = 0;
    int m_bAutoResolution = 0;
    int m_bMultiple = 0;
    int m_bCropping = 0;
    int m_bPreview = 0;
    int m_bInvert = 0;
    DWORD m_dwOptions = 0;

    // What the dialog holds (open for tests).
    double m_dSkew = 0;
    bool m_bPreviewPresent = false;
    int m_nRecommended = 0;
    int m_nManualResolution = 300;
    int m_nAdviceCount = 0;
    bool m_bBatch = false;
    int m_nBatchSize = 0;
    CRect m_selection;
    CPreviewWnd m_pane;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

private:
    void SetStatus(UINT id);
    void SetStatusText(const CString& text);
    void EnableButtons(bool enable);
    void ShowResolution();
    void ShowBrightness();
    HWND ScannerWindow();
    // The point in the pane's thumbnail coordinates, clamped to the preview area.
    CPoint ToThumbnail(CPoint dialogPoint) const;
    int HitEdges(CPoint thumbPoint) const;
    void ShowSelection();
    void EndWithPages();
    void CancelBatch();
    void ScanManual();
    void ScanFeeder();

    std::array<ly::ImageHandle, kMaxPages> m_pages{};
    int m_nPagesHeld = 0;
    ly::ImageHandle m_preview = nullptr;
    ly::ImageHandle m_deskewed = nullptr;
    ly::ImageHandle m_shown = nullptr;
    CRect m_previewArea;
    bool m_bDragging = false;
    int m_nDragEdges = 0;
    CPoint m_dragStart;
    bool m_bPreviewOnShow = true;
    bool m_bPaperSizes = true;
};

// After the scan dialog: "Save As and Begin Recognition" (IDOK), "Open Pages in Image Editor"
// (kOpenPages) or Cancel.
class CPostScanDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 182;
    static constexpr int kOpenPages = 1024;
    explicit CPostScanDlg(CWnd* parent = nullptr);
};

// After a page scanned with the scanner's own interface: "Scan Next Page" (kNextPage), "Open
// Pages in Image Editor" (kOpenPages), "Save As and Begin Recognition" (IDOK) or Cancel.
class CPostScanUIDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 20780;
    static constexpr int kOpenPages = 1024;
    static constexpr int kNextPage = 1025;
    explicit CPostScanUIDlg(CWnd* parent = nullptr);
};

// Before recognising scanned pages while scores are open: OK saves and closes them.
class CPostScanCloseENFDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 193;
    explicit CPostScanCloseENFDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};

// Between two pages of a batch: "Next Page" (IDOK), "Finish" (kFinish) or Cancel.
class CScanNextPage : public CDialog {
public:
    static constexpr UINT kTemplate = 204;
    static constexpr int kFinish = 1024;
    explicit CScanNextPage(CWnd* parent = nullptr);
    int m_nPages = 0;

protected:
    BOOL OnInitDialog() override;
};
