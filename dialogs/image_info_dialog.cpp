/*
 * Shows the facts of one page image and converts its size and resolution between units.
 * ShowImageInfo opens the file and passes one page to ShowImageInfoOf, which makes a black and
 * white copy for the preview where needed, fills the dialog and runs it. SetImage or SetGear,
 * SetBitsPerPixel and SetFile have to be called before DoModal, because OnInitDialog reads what
 * they stored. From then on a click on a unit button runs UpdateUnits, which works the numbers out
 * again from the page's bitmap header. The dialog only borrows its page, so the caller keeps it
 * alive until DoModal returns.
 */
#include "dialogs/image_info_dialog.h"

#include <cctype>
#include <cmath>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "operations/properties.h"
#include "platform/ddx.h"
#include "platform/stringtable.h"

namespace {
constexpr int kPreview = 1119;
constexpr int kTitle = 1088;
constexpr int kPage = 1089;
constexpr int kType = 1090;
constexpr int kFolder = 1091;
constexpr int kBits = 1093;
constexpr int kWidth = 1094;
constexpr int kWidthUnit = 1095;
constexpr int kHeight = 1096;
constexpr int kHeightUnit = 1097;
constexpr int kXResolution = 1098;
constexpr int kXResolutionUnit = 1099;
constexpr int kYResolution = 1100;
constexpr int kYResolutionUnit = 1101;
// The unit buttons have consecutive ids in the order of the Unit enum: 1056 pixels, 1057 inches,
// 1058 millimetres. CheckedUnit and OnInitDialog rely on this when they add the unit to
// kPixelRadio.
constexpr int kPixelRadio = 1056;
constexpr int kMillimetreRadio = 1058;
constexpr UINT kPixels = 24712;
constexpr UINT kDpi = 24713;
constexpr UINT kInches = 24714;
constexpr UINT kMm = 24715;
constexpr UINT kDpmm = 24716;

std::string Text(UINT id) { return ly::LoadStringById(id).value_or(std::string()); }
}  // namespace

CImageInfoDlg::CImageInfoDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    for (int id = kPixelRadio; id <= kMillimetreRadio; ++id)
        MapControl(BN_CLICKED, id, [this] { UpdateUnits(); });
}

// Splits at the last slash and the last dot: "C:\scans\page.tif" gives the folder "C:\scans", the
// title "page" and the type "TIF". A path with no slash, or with its only slash in front, leaves
// the folder empty and goes into the title whole.
void CImageInfoDlg::SetFile(const std::string& path, int page) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string title;
    if (slash == std::string::npos || slash == 0) {
        m_strFolder.Empty();
        title = path;
    } else {
        m_strFolder = path.substr(0, slash);
        title = path.substr(slash + 1);
    }
    const std::size_t dot = title.rfind('.');
    // A dot in first place does not start a type, so ".tif" stays the title and the type is empty.
    if (dot != std::string::npos && dot > 0) {
        std::string type = title.substr(dot + 1);
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char above 127 can have.
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        m_strType = type;
        title.erase(dot);
    } else {
        m_strType.Empty();
    }
    m_strTitle = title;
    m_nPage = page;
}

void CImageInfoDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPreview, m_preview);
    DDX_Text(dx, kTitle, m_strTitle);
    DDX_Text(dx, kPage, m_nPage);
    DDX_Text(dx, kType, m_strType);
    DDX_Text(dx, kFolder, m_strFolder);
}

BOOL CImageInfoDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which ties m_preview to its control, so it has to come
    // before ShowGear or ShowImage.
    CDialog::OnInitDialog();
    if (m_pGear)
        m_preview.ShowGear(m_pGear, false);
    else if (!m_pImage)
        return TRUE;
    else
        m_preview.ShowImage(m_pImage);
    // The stored setting is clamped to 0..2, so that an odd value still checks one of the three
    // buttons.
    const int unit = std::clamp(static_cast<int>(ly::ProgramSettingIntOr(kUnitSetting, kPixel)), 0, 2);
    CheckRadioButton(kPixelRadio, kMillimetreRadio, kPixelRadio + unit);
    // Checking a button from code sends no BN_CLICKED, so the fields are filled here for the first
    // time.
    UpdateUnits();
    return TRUE;
}

int CImageInfoDlg::CheckedUnit() const {
    for (int i = 0; i <= kMillimetre; ++i)
        if (IsDlgButtonChecked(kPixelRadio + i)) return i;
    return kPixel;
}

// Prefers the page object over the image record, as OnInitDialog does, so that the numbers and the
// preview describe the same page.
const BITMAPINFOHEADER* CImageInfoDlg::Header() const {
    if (m_pGear) return m_pGear->GetHeader();
    return m_pImage ? ly::GetImageHeader(m_pImage) : nullptr;
}

void CImageInfoDlg::UpdateUnits() {
    const BITMAPINFOHEADER* h = Header();
    // Without a page there is nothing to convert, and before the window exists there are no fields
    // to fill.
    if (!h || !m_hWnd) return;
    const long w = h->biWidth, height = h->biHeight;
    // The header's value as the pixels per metre it stands for.
    const double px = ly::TruePelsPerMetre(h->biXPelsPerMeter);
    const double py = ly::TruePelsPerMetre(h->biYPelsPerMeter);
    // Pixels per metre times 0.0254 gives dots per inch, rounded to the nearest whole: 11811 gives
    // 299.9994, shown as 300.
    const long dpiX = static_cast<long>(std::trunc(px * 0.0254 + 0.5));
    const long dpiY = static_cast<long>(std::trunc(py * 0.0254 + 0.5));
    // ShowImageInfoOf sets the bit count itself, because the header of its black and white copy
    // would give that copy's depth instead of the page's.
    SetDlgItemInt(kBits, static_cast<UINT>(m_nBitsPerPixel ? m_nBitsPerPixel : h->biBitCount), FALSE);
    CString width, heightText, xRes, yRes;
    std::string sizeUnit, resolutionUnit;
    switch (CheckedUnit()) {
        case kInch:
            // A page without a resolution has no size in inches.
            width.Format("%.1f", dpiX > 0 ? double(w) / dpiX : 0.0);
            heightText.Format("%.1f", dpiY > 0 ? double(height) / dpiY : 0.0);
            xRes.Format("%ld", dpiX);
            yRes.Format("%ld", dpiY);
            sizeUnit = Text(kInches);
            resolutionUnit = Text(kDpi);
            break;
        case kMillimetre:
            // Pixels over pixels per metre is metres, times 1000 millimetres: 2480 pixels at 11811
            // come to 209.97, rounded to 210. A resolution of 0 would divide by zero, so the size
            // is then shown as 0.
            width.Format("%ld", px > 0 ? static_cast<long>(std::trunc(w / px * 1000 + 0.5)) : 0L);
            heightText.Format("%ld", py > 0 ? static_cast<long>(std::trunc(height / py * 1000 + 0.5)) : 0L);
            // Adding 500 before the division rounds to whole dots per millimetre: 11811 becomes
            // 12311 / 1000, shown as 12.
            xRes.Format("%ld", static_cast<long>(std::trunc((px + 500) / 1000)));
            yRes.Format("%ld", static_cast<long>(std::trunc((py + 500) / 1000)));
            sizeUnit = Text(kMm);
            resolutionUnit = Text(kDpmm);
            break;
        default:
            width.Format("%ld", w);
            heightText.Format("%ld", height);
            xRes.Format("%ld", dpiX);
            yRes.Format("%ld", dpiY);
            sizeUnit = Text(kPixels);
            resolutionUnit = Text(kDpi);
            break;
    }
    SetDlgItemText(kWidth, width);
    SetDlgItemText(kHeight, heightText);
    SetDlgItemText(kXResolution, xRes);
    SetDlgItemText(kYResolution, yRes);
    SetDlgItemText(kWidthUnit, sizeUnit.c_str());
    SetDlgItemText(kHeightUnit, sizeUnit.c_str());
    SetDlgItemText(kXResolutionUnit, resolutionUnit.c_str());
    SetDlgItemText(kYResolutionUnit, resolutionUnit.c_str());
}

void CImageInfoDlg::OnOK() {
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetSettingInt(kUnitSetting, CheckedUnit());
    CDialog::OnOK();
}

void ShowImageInfo(const std::string& path, int pageIndex) {
    if (path.empty()) return;
    int code = 0;
    ly::ImageShell* list = ly::OpenImageFile(path, &code);
    ShowImageInfoOf(ly::GetImageAt(list, pageIndex), path, pageIndex);
    // The page belongs to the list, so the list is freed only after the modal dialog has closed.
    ly::FreeImageList(list);
}

void ShowImageInfoOf(const ly::RasterImage* page, const std::string& path, int pageIndex) {
    if (!page) return;
    const int bits = ly::GetImageBitCount(page);
    ly::RasterImage* bilevel = nullptr;
    // A page of one bit is shown as it is; bilevel then stays null and the page itself goes to the
    // dialog.
    if (bits > 1) {
        // The preview shows pages black and white.
        bilevel = ly::NewBilevelFromGrey(page, ly::AutoThresholdLevel(page));
        if (!bilevel) return;
    }
    CImageInfoDlg dialog;
    dialog.SetImage(bilevel ? bilevel : page);
    dialog.SetBitsPerPixel(bits);
    dialog.SetFile(path, pageIndex + 1);
    dialog.DoModal();
    // The copy is owned here and the dialog holds a bare pointer to it, so it is freed after
    // DoModal.
    ly::FreeImage(bilevel);
}
