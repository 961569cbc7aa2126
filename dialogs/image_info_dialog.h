#pragma once
// "Image Info": the file, size and resolution of one page image, with a preview of the page. The
// size and resolution are shown in pixels, inches or millimetres; the unit chosen last is kept
// in program setting 193.
#include <string>

#include "images/gear.h"
#include "images/preview_wnd.h"
#include "platform/cstring.h"
#include "platform/dialog.h"

class CImageInfoDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 136;
    static constexpr int kUnitSetting = 193;
    enum Unit { kPixel = 0, kInch = 1, kMillimetre = 2 };

    explicit CImageInfoDlg(CWnd* parent = nullptr);

    // The page to show: a page object (used when set) or an image record; neither is owned.
    void SetGear(const CGear* gear) { m_pGear = gear; }
    void SetImage(const ly::RasterImage* image) { m_pImage = image; }
    // The bits per pixel shown (0: the page's own).
    void SetBitsPerPixel(int bits) { m_nBitsPerPixel = static_cast<short>(bits); }
    // The folder, title and type from PATH; PAGE (from 1) as given.
    void SetFile(const std::string& path, int page);
    // Fills the size and resolution in the checked unit.
    void UpdateUnits();

    CPreviewWnd m_preview;
    CString m_strTitle;
    int m_nPage = 0;
    CString m_strType;
    CString m_strFolder;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int CheckedUnit() const;
    const BITMAPINFOHEADER* Header() const;

    const CGear* m_pGear = nullptr;
    const ly::RasterImage* m_pImage = nullptr;
    short m_nBitsPerPixel = 0;
};

// The Image Info dialog for page PAGEINDEX (from 0) of the image file PATH; nothing for an empty
// path or a file or page that cannot be read.
void ShowImageInfo(const std::string& path, int pageIndex);
// The same for PAGE (not owned; a grey page is shown thresholded at its automatic level), as
// page PAGEINDEX (from 0) of PATH.
void ShowImageInfoOf(const ly::RasterImage* page, const std::string& path, int pageIndex);
