/*
 * Drives a scanner from a dialog: an optional low-resolution prescan, a selection drawn on its
 * thumbnail, then the real scan, whose pages the dialog holds until TakePages hands them over. The
 * prescan also yields the skew angle and staff spacing, from which the deskewing and the
 * recommended resolution follow. With the feeder, one call fetches a whole stack through a
 * temporary file. By hand, one call fetches one page, and the batch goes on when the scan command
 * comes in again, so its state lives in members between calls.
 */
#include "dialogs/scan_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "images/scan_acquire.h"
#include "images/skew_estimate.h"
#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/ddx.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/stringtable.h"
#include "platform/units.h"

namespace {

constexpr int kResolutionSetting = 209;
constexpr int kBrightnessSetting = 210;
constexpr int kSourceSetting = 213;
constexpr int kOptionsSetting = 208;
constexpr DWORD kOptDeskew = 0x2;
constexpr DWORD kOptPreview = 0x4;
constexpr DWORD kOptCropping = 0x10;
constexpr DWORD kOptInvert = 0x20;
constexpr DWORD kOptAutoResolution = 0x80;
constexpr DWORD kOptMultiple = 0x100;
constexpr int kMinResolution = 150;
constexpr int kMaxResolution = 600;
constexpr int kPreviewResolution = 100;
constexpr UINT IDS_CAPTION_SCANNING = 333;
constexpr UINT IDS_SHOULD_SCAN_AT = 306;
constexpr UINT IDS_RESET = 24748;
constexpr UINT IDS_IGNORE = 24600;
constexpr UINT IDS_MANUAL = 24622;
constexpr UINT IDS_AUTOMATIC = 24623;
constexpr UINT IDS_INITIALIZING = 24624;
constexpr UINT IDS_SCANNING_FEEDER = 24625;
constexpr UINT IDS_NOT_READY_MULTIPAGE = 24626;
constexpr UINT IDS_LOADING_ERROR = 24628;
constexpr UINT IDS_LOADING_PAGE = 24629;
constexpr UINT IDS_DESKEWING_IMAGES = 24630;
constexpr UINT IDS_SCANNING_PAGE_OF = 24631;
constexpr UINT IDS_SCANNING = 24632;
constexpr UINT IDS_NOT_READY = 24633;
constexpr UINT IDS_PRESCANNING = 24635;
constexpr UINT IDS_DESKEWING_PAGE = 24685;

// A missing string gives an empty text, not a failure.
std::string Text(UINT id) { return ly::LoadStringById(id).value_or(""); }

void Box(UINT id) { AfxMessageBox(Text(id), MB_OK | MB_ICONINFORMATION); }

// The pattern comes from the string table and must take exactly two unsigned values; the result is
// cut at 255 characters.
CString Format2(UINT id, unsigned a, unsigned b) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, Text(id).c_str(), a, b);
    return buffer;
}

CScrollBar* Bar(const CDialog& dialog, int id) { return static_cast<CScrollBar*>(dialog.GetDlgItem(id)); }

}  // namespace

// Aims at 23 pixels between staff lines. The spacing was measured at 100 dpi, so the resolution
// wanted is 100 * 23 / spacing, rounded down to tens: spacing 7 gives 328, then 320. Spacing 3
// gives 760 and is clamped to 600. 0 means no recommendation.
int RecommendedPreviewResolution(int spacing) {
    if (spacing <= 0) return 0;
    return std::clamp(2300 / spacing / 10 * 10, kMinResolution, kMaxResolution);
}

// Gives 0 when no change is advised: the spacing is unknown or within 4 pixels of 23, that is 19
// to 27. Otherwise the resolution is scaled to reach 23: 350 dpi with spacing 35 gives 230. The
// arithmetic is in tens of dpi, so results below 150 become 150 and those of 600 or more become
// 600.
int AdvisedScanResolution(int resolution, int spacing) {
    if (spacing <= 0 || std::abs(spacing - 23) <= 4) return 0;
    const int o = resolution * 23 / spacing / 10;
    return o <= 14 ? kMinResolution : o >= 60 ? kMaxResolution : o * 10;
}

CScanDlg::CScanDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    // These command ids are also posted by the dialog itself, to start the first preview and to
    // continue a batch.
    MapCommand(kPreviewButton, [this] { OnPreview(); });
    MapCommand(kScanButton, [this] { OnScan(); });
    MapCommand(kDefaultButton, [this] { OnDefault(); });
    MapControl(BN_CLICKED, kDeskew, [this] { OnDeskew(); });
    MapControl(BN_CLICKED, kCropping, [this] { OnCropping(); });
    MapControl(BN_CLICKED, kInvert, [this] { OnInvert(); });
    MapControl(BN_CLICKED, kAutoResolution, [this] { OnResolutionAuto(); });
    MapControl(BN_CLICKED, kMultiple, [this] { OnMultiple(); });
}

// Frees the pages that were not handed over; after TakePages there are none left here.
CScanDlg::~CScanDlg() {
    ReleasePreview();
    DropPages(0);
}

// Ownership passes to the caller, whose array needs room for the pages held. Clearing the slots
// and the count keeps the destructor from freeing them a second time.
int CScanDlg::TakePages(ly::ImageHandle* pages) {
    const int count = m_nPagesHeld;
    for (int i = 0; i < count; ++i) {
        pages[i] = m_pages[std::size_t(i)];
        m_pages[std::size_t(i)] = nullptr;
    }
    m_nPagesHeld = 0;
    return count;
}

void CScanDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPane, m_pane);
    DDX_Text(dx, kPagesEdit, m_nPagesRequested);
    // The upper limit also bounds the number of pages ScanFeeder loads into m_pages.
    DDV_MinMaxInt(dx, m_nPagesRequested, 1, kMaxPages);
    DDX_CBIndex(dx, kSource, m_nSource);
    DDX_Check(dx, kDeskew, m_bDeskew);
    DDX_Check(dx, kAutoResolution, m_bAutoResolution);
    DDX_Check(dx, kMultiple, m_bMultiple);
    DDX_Check(dx, kCropping, m_bCropping);
    DDX_Check(dx, kPreviewCheck, m_bPreview);
    DDX_Check(dx, kInvert, m_bInvert);
}

void CScanDlg::LoadSettings() {
    // Stored numbers are clamped on reading, so a value out of range in the profile cannot reach
    // the scroll bars or the scanner.
    m_nResolution =
        std::clamp<int>(ly::ProgramSettingIntOr(kResolutionSetting, 350), kMinResolution, kMaxResolution);
    // The user's own resolution is kept apart, to return to when the automatic one is switched
    // off.
    m_nManualResolution = m_nResolution;
    m_nBrightness = std::clamp<int>(ly::ProgramSettingIntOr(kBrightnessSetting, -15), -100, 100);
    m_nSource = std::clamp<int>(ly::ProgramSettingIntOr(kSourceSetting, 0), 0, 1);
    // Without a stored option word 0x196 is used: 0x100 + 0x80 + 0x10 + 0x4 + 0x2, which turns on
    // everything here except inverting.
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    m_dwOptions = settings && settings->GetSettingSet() && settings->GetSettingSet()->Find(kOptionsSetting)
                      ? settings->GetSettingDword(kOptionsSetting)
                      : 0x196;
    m_bDeskew = (m_dwOptions & kOptDeskew) != 0;
    m_bPreview = (m_dwOptions & kOptPreview) != 0;
    m_bCropping = (m_dwOptions & kOptCropping) != 0;
    m_bInvert = (m_dwOptions & kOptInvert) != 0;
    m_bAutoResolution = (m_dwOptions & kOptAutoResolution) != 0;
    m_bMultiple = (m_dwOptions & kOptMultiple) != 0;
}

void CScanDlg::SaveSettings() {
    IPropertiesOwner* settings = ly::GetWritableProgramSettings();
    if (!settings || !settings->GetSettingSet()) return;
    auto bit = [](int on, DWORD mask) { return on ? mask : 0; };
    // Bits of the option word that have no box in this dialog are written back as they were read.
    DWORD options = m_dwOptions & ~(kOptDeskew | kOptPreview | kOptCropping | kOptInvert |
                                    kOptAutoResolution | kOptMultiple);
    options |= bit(m_bDeskew, kOptDeskew) | bit(m_bPreview, kOptPreview) | bit(m_bCropping, kOptCropping) |
               bit(m_bInvert, kOptInvert) | bit(m_bAutoResolution, kOptAutoResolution) |
               bit(m_bMultiple, kOptMultiple);
    // An automatic resolution belongs to the page just previewed, so the manual one is stored in
    // its place.
    settings->SetSettingInt(kResolutionSetting, m_bAutoResolution ? m_nManualResolution : m_nResolution);
    settings->SetSettingInt(kBrightnessSetting, m_nBrightness);
    settings->SetSettingDword(kOptionsSetting, options);
}

// Frees from the end until n pages remain; the count drops first, so it is also the index of the
// page to free.
void CScanDlg::DropPages(int n) {
    while (m_nPagesHeld > n) {
        --m_nPagesHeld;
        ly::FreeImageHandle(&m_pages[std::size_t(m_nPagesHeld)]);
    }
}

void CScanDlg::ReleasePreview() {
    if (m_preview || m_deskewed) {
        // The pane lets go of the image before it is freed.
        if (m_pane.m_hWnd) m_pane.ShowImage(nullptr);
        // Both names can stand for the same image when AfterPreview could not make a copy; it must
        // then be freed once.
        if (m_deskewed != m_preview) ly::FreeImageHandle(&m_deskewed);
        ly::FreeImageHandle(&m_preview);
    }
    m_deskewed = m_preview = m_shown = nullptr;
    m_selection.SetRectEmpty();
}

BOOL CScanDlg::OnInitDialog() {
    // Comes before the base initialisation, whose data exchange shows these members in the
    // controls.
    LoadSettings();
    m_nPagesRequested = 1;
    m_dSkew = 0;
    CDialog::OnInitDialog();
    // Cropping to the page content depends on this; without paper sizes OnCropping leaves the
    // selection empty.
    m_bPaperSizes = GetPaperWidthInches(0) > 0 && GetPaperHeightInches(0) > 0;
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kPagesSpin))) spin->SetRange(1, kMaxPages);
    if (auto* source = static_cast<CComboBox*>(GetDlgItem(kSource))) {
        source->ResetContent();
        source->AddString(Text(IDS_MANUAL).c_str());
        source->AddString(Text(IDS_AUTOMATIC).c_str());
        source->SetCurSel(m_nSource);
    }
    if (CScrollBar* brightness = Bar(*this, kBrightnessBar)) {
        brightness->SetScrollRange(-100, 100, FALSE);
        brightness->SetScrollPos(m_nBrightness);
    }
    ShowBrightness();
    // The preview area in dialog coordinates.
    if (m_pane.m_hWnd) {
        m_pane.GetWindowRect(&m_previewArea);
        ScreenToClient(&m_previewArea);
    }
    m_selection.SetRectEmpty();
    UpdateData(FALSE);
    OnDeskew();
    GetDlgItem(kCropping)->EnableWindow(m_bPreviewPresent);
    // Makes OnShowWindow start a preview the first time the dialog appears.
    m_bPreviewOnShow = true;
    if (CScrollBar* resolution = Bar(*this, kResolutionBar)) {
        resolution->SetScrollRange(kMinResolution, kMaxResolution, FALSE);
        resolution->SetScrollPos(m_nResolution);
    }
    // Without a preview there is nothing to recommend yet.
    GetDlgItem(kAutoResolution)->EnableWindow(FALSE);
    OnResolutionAuto();
    GetDlgItem(kPagesEdit)->EnableWindow(!m_bMultiple);
    return TRUE;
}

void CScanDlg::SetStatusText(const CString& text) { SetDlgItemText(kStatus, text); }
void CScanDlg::SetStatus(UINT id) { SetStatusText(id ? CString(Text(id).c_str()) : CString()); }

void CScanDlg::EnableButtons(bool enable) {
    for (int id : {kPreviewButton, kScanButton, kDefaultButton, IDCANCEL})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
    // During a batch the brightness and the source stay as they were.
    const bool settings = enable && !m_bBatch;
    for (int id : {kBrightnessText, kBrightnessBar, kSource})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(settings);
}

// Also moves the scroll bar, because the value may come from a recommendation or an advice instead
// of the bar.
void CScanDlg::ShowResolution() {
    char text[32];
    std::snprintf(text, sizeof text, "%u dpi", unsigned(m_nResolution));
    SetDlgItemText(kResolutionText, text);
    if (CScrollBar* bar = Bar(*this, kResolutionBar)) bar->SetScrollPos(m_nResolution);
}

void CScanDlg::ShowBrightness() {
    char text[32];
    // Zero is shown bare; other values carry a sign, such as "+10 %" or "-15 %".
    if (m_nBrightness == 0)
        std::snprintf(text, sizeof text, "0");
    else
        std::snprintf(text, sizeof text, "%+d %%", m_nBrightness);
    SetDlgItemText(kBrightnessText, text);
    if (CScrollBar* bar = Bar(*this, kBrightnessBar)) bar->SetScrollPos(m_nBrightness);
}

HWND CScanDlg::ScannerWindow() {
    CWnd* w = GetDlgItem(kScannerWindow);
    return w ? w->m_hWnd : m_hWnd;
}

void CScanDlg::BuildScanCapabilities(bool preview, bool feeder) {
    AddScanCapability(kScanContrast, 0);
    // The scanner value is ten times the percentage: -15 becomes -150.
    AddScanCapability(kScanBrightness, m_nBrightness * 10);
    const int resolution = preview ? kPreviewResolution : m_nResolution;
    AddScanCapability(kScanXResolution, resolution);
    AddScanCapability(kScanYResolution, resolution);
    AddScanCapability(kScanBitDepth, 8);
    // A selection counts only for a page scanned by hand. The preview has to show the whole page,
    // and the feeder's sheets do not share one selection.
    if (preview || feeder || m_selection.IsRectEmpty()) {
        AddScanFrame(0, 0, 32767, 32767);
        return;
    }
    const TwainFrame f = SelectionToFrame();
    AddScanFrame(f.left, f.top, f.right, f.bottom);
}

// Turns thumbnail pixels into inches. The thumbnail is the 100 dpi preview reduced by the factor,
// so factor 4 leaves 25 pixels per inch. A thumbnail 212 wide is a page of 8.48 inches, and a left
// edge at 56 gives (56 - 106) / 25 + 4.24 = 2.24 inches. Results are held within the page.
TwainFrame CScanDlg::SelectionToFrame() const {
    const CSize thumb = m_pane.GetThumbnailSize();
    const int factor = std::max(1, m_pane.GetFactor());
    TwainFrame f;
    if (thumb.cx <= 0 || thumb.cy <= 0) return f;
    const double pageWidth = thumb.cx * factor * 0.01;
    const double pageHeight = thumb.cy * factor * 0.01;
    const double perInch = double(kPreviewResolution) / factor;
    CRect s = m_selection;
    s.NormalizeRect();
    const double cx = thumb.cx / 2.0, cy = thumb.cy / 2.0;
    f.left = std::max(0.0, (s.left - cx) / perInch + pageWidth / 2);
    f.top = std::max(0.0, (s.top - cy) / perInch + pageHeight / 2);
    f.right = std::min(pageWidth, (s.right - cx) / perInch + pageWidth / 2);
    f.bottom = std::min(pageHeight, (s.bottom - cy) / perInch + pageHeight / 2);
    return f;
}

void CScanDlg::ShowSelection() {
    // A copy is normalised, not the member: during a drag the edges may be crossed, and swapping
    // them there would move the wrong one next.
    CRect s = m_selection;
    s.NormalizeRect();
    m_pane.SetFrameRect(s);
    if (m_pane.m_hWnd) m_pane.Invalidate(FALSE);
}

void CScanDlg::OnPreview() {
    UpdateData(TRUE);
    m_dSkew = 0;
    ReleasePreview();
    // Cleared along with the images, so that after a failed prescan the click handlers do not
    // reach for a freed picture.
    m_bPreviewPresent = false;
    SetStatus(IDS_INITIALIZING);
    // The settings have to be in place before ScanPage.
    BuildScanCapabilities(true, false);
    SetStatus(IDS_PRESCANNING);
    for (int id : {kPreviewButton, kScanButton, IDCANCEL, kBrightnessText})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    BringWindowToTop();
    ly::ImageHandle preview = nullptr;
    if (ScanPage(ScannerWindow(), false, &preview, true) != 0) {
        // A failed scan may have left something in the handle, so it is released before the
        // message appears.
        ly::FreeImageHandle(&preview);
        SetStatus(0);
        Box(IDS_NOT_READY);
        EnableButtons(true);
        return;
    }
    BeginWaitCursor();
    // Reduced to two levels before the skew and staff spacing are estimated.
    ly::ThresholdImageHandle(preview, ly::AutoThresholdLevel(*preview));
    EndWaitCursor();
    SetStatus(0);
    EnableButtons(true);
    m_preview = preview;
    AfterPreview();
}

void CScanDlg::AfterPreview() {
    m_deskewed = nullptr;
    // The deskewed picture is a separate copy, so that the box can switch between both. If the
    // copy fails, both names share the preview, and the rotation below is skipped to keep the
    // original as scanned.
    if (ly::CreateImageHandle(0, 0, ly::GetHandleHeader(m_preview), &m_deskewed) != 0 || !m_deskewed) {
        ly::FreeImageHandle(&m_deskewed);
        m_deskewed = m_preview;
    }
    int spacing = 0;
    const double skew = ly::EstimateSkewAndStaffSpace(m_deskewed, true, &spacing, m_nResolution);
    m_nRecommended = m_nResolution;
    // Staff lines were found, so a resolution can be recommended and the automatic box becomes
    // available.
    if (spacing > 0) {
        m_nRecommended = RecommendedPreviewResolution(spacing);
        GetDlgItem(kAutoResolution)->EnableWindow(TRUE);
    } else {
        GetDlgItem(kAutoResolution)->EnableWindow(FALSE);
        // Must be cleared before UpdateData shows it, since OnResolutionAuto reads the state back
        // from the box.
        m_bAutoResolution = 0;
    }
    UpdateData(FALSE);
    OnResolutionAuto();
    // Kept for ScanManual, which turns the real page by the angle found here.
    m_dSkew = skew;
    if (skew != 0 && m_deskewed != m_preview) ly::RotateImageHandle(m_deskewed, skew, 0);
    m_shown = m_bDeskew ? m_deskewed : m_preview;
    m_pane.ShowImageRecord(*m_shown, true);
    m_bPreviewPresent = true;
    m_selection.SetRectEmpty();
    GetDlgItem(kCropping)->EnableWindow(TRUE);
    // Called after m_bPreviewPresent is set, as it selects the page content only when there is a
    // preview.
    OnCropping();
}

void CScanDlg::OnDeskew() {
    m_bDeskew = IsDlgButtonChecked(kDeskew) ? 1 : 0;
    if (!m_bPreviewPresent) return;
    // Both pictures already exist, so switching just changes which one is shown; the selection
    // stays.
    m_shown = m_bDeskew ? m_deskewed : m_preview;
    m_pane.ShowImageRecord(*m_shown, true);
    ShowSelection();
}

void CScanDlg::OnCropping() {
    m_bCropping = IsDlgButtonChecked(kCropping) ? 1 : 0;
    // A selection drawn by hand is dropped whether the box was switched on or off. An empty
    // selection makes the scan take the full frame.
    m_selection.SetRectEmpty();
    RECT content{};
    if (m_bPreviewPresent && m_bCropping && m_bPaperSizes && m_pane.GetContentRect(&content))
        m_selection = content;
    ShowSelection();
}

void CScanDlg::OnInvert() {
    m_bInvert = IsDlgButtonChecked(kInvert) ? 1 : 0;
    if (m_bPreviewPresent) m_pane.SetInverted(m_bInvert != 0);
}

void CScanDlg::OnResolutionAuto() {
    m_bAutoResolution = IsDlgButtonChecked(kAutoResolution) ? 1 : 0;
    // With 320 recommended and 350 set by hand, the box switches the resolution between 320 and
    // 350; without a recommendation the manual value stays in use.
    const bool automatic = m_bAutoResolution && m_nRecommended > 0;
    m_nResolution = automatic ? m_nRecommended : m_nManualResolution;
    ShowResolution();
    GetDlgItem(kResolutionBar)->EnableWindow(!m_bAutoResolution);
    GetDlgItem(kResolutionText)->EnableWindow(!m_bAutoResolution);
}

void CScanDlg::OnMultiple() {
    m_bMultiple = IsDlgButtonChecked(kMultiple) ? 1 : 0;
    GetDlgItem(kPagesEdit)->EnableWindow(!m_bMultiple);
}

void CScanDlg::OnDefault() {
    m_nResolution = m_nManualResolution = 350;
    m_nBrightness = -15;
    ShowResolution();
    ShowBrightness();
    static_cast<CComboBox*>(GetDlgItem(kSource))->SetCurSel(0);
    // CheckDlgButton sends no click notification, so the handlers are called directly after
    // setting the boxes.
    CheckDlgButton(kDeskew, BST_CHECKED);
    OnDeskew();
    CheckDlgButton(kCropping, BST_CHECKED);
    OnCropping();
    CheckDlgButton(kMultiple, BST_CHECKED);
    m_bMultiple = 1;
    // The round trip takes the new control states into the members; if the page number does not
    // validate, the controls are left as they stand.
    if (UpdateData(TRUE)) UpdateData(FALSE);
    GetDlgItem(kPagesEdit)->EnableWindow(FALSE);
}

void CScanDlg::OnCancel() {
    ReleasePreview();
    // Pages already scanned are given up, so the opener finds none after a cancel.
    DropPages(0);
    CDialog::OnCancel();
}

void CScanDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!bar) return;
    const int id = bar->GetDlgCtrlID();
    if (id == kResolutionBar) {
        int v = m_nResolution;
        switch (code) {
            case SB_LINELEFT:
            case SB_LEFT:
                --v;
                break;
            case SB_LINERIGHT:
            case SB_RIGHT:
                ++v;
                break;
            case SB_PAGELEFT:
                // Pages move between multiples of 25. Subtracting 1 first makes an exact multiple
                // move too: 360 goes to 350, and 350 to 325.
                v = (v - 1) / 25 * 25;
                break;
            case SB_PAGERIGHT:
                // The next multiple above: 360 and 350 both go to 375.
                v = (v / 25 + 1) * 25;
                break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK:
                v = static_cast<int>(pos);
                break;
            default:
                return;
        }
        // Moving the bar is a manual choice, so both values change; the clamp also covers steps
        // past the ends.
        m_nResolution = m_nManualResolution = std::clamp(v, kMinResolution, kMaxResolution);
        ShowResolution();
    } else if (id == kBrightnessBar) {
        int v = m_nBrightness;
        switch (code) {
            case SB_LINELEFT:
            case SB_LEFT:
                --v;
                break;
            case SB_LINERIGHT:
            case SB_RIGHT:
                ++v;
                break;
            case SB_PAGELEFT:
                v -= 10;
                break;
            case SB_PAGERIGHT:
                v += 10;
                break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK:
                // The position arrives as 16 unsigned bits, so -15 comes in as 65521; the cast to
                // short restores the sign.
                v = static_cast<int>(static_cast<short>(pos));
                break;
            default:
                return;
        }
        m_nBrightness = std::clamp(v, -100, 100);
        ShowBrightness();
    }
}

void CScanDlg::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    // Posted, not called, so that the dialog can finish appearing before the scanner takes over.
    // The flag is then cleared, so showing the dialog again starts nothing.
    if (show && m_bPreviewOnShow && IsDlgButtonChecked(kPreviewCheck))
        PostMessage(WM_COMMAND, kPreviewButton);
    if (show) m_bPreviewOnShow = false;
}

// ---- scanning

void CScanDlg::OnScan() {
    // An invalid page count stops here, before the scanner is touched.
    if (!UpdateData(TRUE)) return;
    SetStatus(IDS_INITIALIZING);
    BuildScanCapabilities(false, m_nSource == 1);
    SetStatus(0);
    if (m_nSource == 1)
        ScanFeeder();
    else
        ScanManual();
}

// The pages stay held: they are the result the opener collects after IDOK.
void CScanDlg::EndWithPages() {
    m_bBatch = false;
    ReleasePreview();
    SaveSettings();
    EndDialog(IDOK);
}

void CScanDlg::CancelBatch() {
    // Comes before EnableButtons, which keeps the brightness and the source disabled while a batch
    // is running.
    m_bBatch = false;
    DropPages(0);
    EnableButtons(true);
}

void CScanDlg::ScanFeeder() {
    EnableButtons(false);
    SetStatus(IDS_SCANNING_FEEDER);
    // A file of its own in the temporary folder, which others share.
    const std::string path = ly::CreateTempFile("~scantmp", ".tif");
    // No temporary file is treated like a scanner failure and ends in the same message.
    const int rc = path.empty() ? -1 : ScanAdfPages(ScannerWindow(), path.c_str(), false, true);
    SetStatus(0);
    if (rc != 0) {
        Box(IDS_NOT_READY_MULTIPAGE);
        ly::DeleteFile(path);
        EnableButtons(true);
        return;
    }
    // Shared exit for a file that cannot be read: the file goes, the pages loaded so far are
    // dropped and the dialog can be used again.
    auto loadingError = [&] {
        SetStatus(0);
        Box(IDS_LOADING_ERROR);
        ly::DeleteFile(path);
        EnableButtons(true);
        DropPages(0);
    };
    int count = 0;
    if (ly::GetImagePageCount(path, &count) != 0 || count <= 0) {
        loadingError();
        return;
    }
    // The feeder may deliver more sheets than wanted: 12 in the file with 5 requested loads 5.
    const int pages = std::min(count, m_nPagesRequested);
    DropPages(0);
    for (int i = 1; i <= pages; ++i) {
        SetStatusText(Format2(IDS_LOADING_PAGE, unsigned(i), unsigned(pages)));
        ly::ImageHandle page = nullptr;
        // Pages are numbered from 1. A handle filled without an image behind it also counts as an
        // error.
        if (ly::LoadPageHandle(path.c_str(), i, &page) != 0 || !page || !*page) {
            ly::FreeImageHandle(&page);
            loadingError();
            return;
        }
        m_pages[std::size_t(m_nPagesHeld++)] = page;
    }
    // The loaded pages are held as image handles, so the file is no longer needed.
    ly::DeleteFile(path);
    if (m_bDeskew && IsDlgButtonChecked(kPreviewCheck)) {
        SetStatus(IDS_DESKEWING_IMAGES);
        DeskewPages();
    }
    EnableButtons(true);
    SetStatus(0);
    ReleasePreview();
    SaveSettings();
    EndDialog(IDOK);
}

// Each sheet gets an angle of its own, measured on the page itself, unlike the manual scan, which
// uses the angle of its preview.
void CScanDlg::DeskewPages() {
    for (int i = 0; i < m_nPagesHeld; ++i) {
        ly::ImageHandle page = m_pages[std::size_t(i)];
        const double skew = ly::EstimateSkewAndStaffSpace(page, false, nullptr, m_nResolution);
        if (skew != 0) ly::RotateImageHandle(page, skew, 0);
    }
}

// Scans one page and returns; the next one starts through another scan command. Held pages and the
// batch flag carry the batch from call to call.
void CScanDlg::ScanManual() {
    // A full set of pages is not scanned into: it ends as Finish does.
    if (m_nPagesHeld >= kMaxPages) {
        EndWithPages();
        return;
    }
    EnableButtons(false);
    // Pages left from before are dropped at the start of a batch, not on its later pages.
    if (!m_bBatch) {
        m_bBatch = true;
        m_nBatchSize = m_nPagesRequested;
        DropPages(0);
    }
    EnableButtons(false);
    // The total is worked out afresh for each page: with 3 requested, the first call gives 0 + 3,
    // and after one page the count has dropped to 2, giving 1 + 2. The cap keeps the total within
    // kMaxPages.
    m_nBatchSize = std::min(m_nPagesHeld + m_nPagesRequested, kMaxPages);
    m_nPagesRequested = m_nBatchSize - m_nPagesHeld;
    if (m_nBatchSize == 1)
        SetStatus(IDS_SCANNING);
    else
        SetStatusText(Format2(IDS_SCANNING_PAGE_OF, unsigned(m_nPagesHeld + 1), unsigned(m_nBatchSize)));

    ly::ImageHandle page = nullptr;
    const int rc = ScanPage(ScannerWindow(), false, &page, true);
    if (rc != 0) {
        SetStatus(0);
        // Retry posts the scan command and leaves the batch as it is, so the pages held so far are
        // kept. Giving up drops them and closes the dialog through a posted cancel.
        if (AfxMessageBox(Text(IDS_NOT_READY), MB_RETRYCANCEL | MB_ICONINFORMATION) == IDRETRY) {
            EnableButtons(true);
            PostMessage(WM_COMMAND, kScanButton);
        } else {
            CancelBatch();
            PostMessage(WM_COMMAND, IDCANCEL);
        }
        return;
    }
    BeginWaitCursor();
    if (ly::ThresholdImageHandle(page, ly::AutoThresholdLevel(*page)) == 0) {
        int spacing = 0;
        ly::EstimateSkewAndStaffSpace(page, true, &spacing, m_nResolution);
        const int advised = AdvisedScanResolution(m_nResolution, spacing);
        if (advised > 0) {
            // A difference of 10 dpi or less is not worth another scan. After two accepted advices
            // the count is 2, and the page is taken as it is, so the rescans cannot go on
            // endlessly.
            if (std::abs(advised - m_nResolution) <= 10 || m_nAdviceCount > 1) {
                m_nAdviceCount = 0;
            } else {
                char text[512];
                std::snprintf(text, sizeof text, Text(IDS_SHOULD_SCAN_AT).c_str(), advised);
                CCheckedMessageBox box(this);
                if (box.AskTwoButtons(IDS_CAPTION_SCANNING, text, IDS_RESET, IDS_IGNORE) == IDYES) {
                    ++m_nAdviceCount;
                    m_nResolution = m_nManualResolution = advised;
                    ShowResolution();
                    // This page is discarded without being counted, so the posted scan repeats the
                    // same page number at the new resolution.
                    ly::FreeImageHandle(&page);
                    EndWaitCursor();
                    PostMessage(WM_COMMAND, kScanButton);
                    return;
                }
            }
        }
    }
    EndWaitCursor();
    GetDlgItem(kCropping)->EnableWindow(m_bPreviewPresent);
    SetStatus(0);

    // The preview's angle belongs to this page only.
    const double skew = m_dSkew;
    m_pane.ShowImage(nullptr);
    // The page in the scanner has been taken, so its preview no longer applies to selecting or
    // deskewing.
    m_bPreviewPresent = false;
    m_dSkew = 0;
    // Scanning reported success but gave no picture: the batch ends and the dialog closes as
    // cancelled.
    if (!page || !*page) {
        ly::FreeImageHandle(&page);
        m_bBatch = false;
        DropPages(0);
        EndDialog(IDCANCEL);
        return;
    }
    if (m_bDeskew) {
        SetStatus(IDS_DESKEWING_PAGE);
        // Without a preview the angle is 0 and the page stays as scanned.
        if (skew != 0) ly::RotateImageHandle(page, skew, 0);
        SetStatus(0);
    }
    if (IsDlgButtonChecked(kInvert)) ly::InvertImageHandle(page);
    // Stores the scan resolution with the image in pixels per metre: 350 dpi is about 13780.
    const long perMetre = ly::DpiToPelsPerMetre(m_nResolution);
    ly::SetHandleResolution(page, perMetre, 1, perMetre, 1, 2);
    m_pages[std::size_t(m_nPagesHeld++)] = page;
    if (!m_bMultiple) {
        --m_nPagesRequested;
        // OnScan reads the count back from this edit box, so the reduced number has to be written
        // there. It is held at 1 or more, because 0 would fail the range check.
        SetDlgItemInt(kPagesEdit, UINT(std::max(m_nPagesRequested, 1)), FALSE);
    }

    // In multiple mode the end is not known in advance, so the user is asked after each page until
    // the set is full.
    if (m_nPagesHeld < m_nBatchSize || m_bMultiple) {
        if (m_nPagesHeld >= kMaxPages) {
            EndWithPages();
            return;
        }
        CScanNextPage next(this);
        next.m_nPages = m_nPagesHeld;
        const INT_PTR answer = next.DoModal();
        if (answer == IDOK) {
            // The batch flag is still set, so the brightness and the source stay disabled between
            // pages. A new preview is started if wanted, and the next scan waits for the button.
            EnableButtons(true);
            if (IsDlgButtonChecked(kPreviewCheck)) PostMessage(WM_COMMAND, kPreviewButton);
        } else if (answer == CScanNextPage::kFinish) {
            EndWithPages();
        } else {
            // Other answers give up the pages but leave the dialog open.
            CancelBatch();
        }
        return;
    }
    EndWithPages();
}

// ---- selection editing

CPoint CScanDlg::ToThumbnail(CPoint p) const {
    // Clamped to the preview area, so a drag beyond it stops at the border. With the area starting
    // at 100 and the thumbnail 10 further in, x 160 becomes 50.
    p.x = std::clamp<LONG>(p.x, m_previewArea.left, m_previewArea.right);
    p.y = std::clamp<LONG>(p.y, m_previewArea.top, m_previewArea.bottom);
    const CPoint origin = m_pane.GetThumbnailPosition();
    return CPoint(p.x - m_previewArea.left - origin.x, p.y - m_previewArea.top - origin.y);
}

// Gives the edges under the point as bits: 1 left, 2 top, 4 right, 8 bottom; a corner has two,
// such as 3 for top left. 0 means no edge or no selection.
int CScanDlg::HitEdges(CPoint p) const {
    CRect s = m_selection;
    s.NormalizeRect();
    if (s.IsRectEmpty()) return 0;
    const int side = std::min(s.Width(), s.Height()) / 4 * 4;
    // The grab distance is 8 pixels but shrinks with a small selection, so that opposite edges do
    // not overlap: a shorter side of 22 is rounded to 20 and gives 5.
    const int h = side > 28 ? 8 : side / 4;
    int hit = 0;
    const bool inY = p.y >= s.top - h && p.y <= s.bottom + h;
    const bool inX = p.x >= s.left - h && p.x <= s.right + h;
    if (inY && std::abs(p.x - s.left) <= h) hit |= 1;
    if (inX && std::abs(p.y - s.top) <= h) hit |= 2;
    if (inY && std::abs(p.x - s.right) <= h) hit |= 4;
    if (inX && std::abs(p.y - s.bottom) <= h) hit |= 8;
    return hit;
}

void CScanDlg::OnLButtonDown(UINT flags, CPoint point) {
    if (!m_bPreviewPresent || !m_previewArea.PtInRect(point)) {
        CDialog::OnLButtonDown(flags, point);
        return;
    }
    const CPoint p = ToThumbnail(point);
    m_nDragEdges = HitEdges(p);
    // A press away from the edges starts a new rectangle at that point, empty until the mouse
    // moves.
    if (m_nDragEdges == 0) m_selection = CRect(p, p);
    m_bDragging = true;
    // With the capture, moves and the release still arrive when the mouse leaves the dialog.
    SetCapture();
    ShowSelection();
}

void CScanDlg::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bDragging) {
        CDialog::OnMouseMove(flags, point);
        return;
    }
    const CPoint p = ToThumbnail(point);
    // A new rectangle keeps its left top corner where the press was; right and bottom follow the
    // mouse and may pass to the other side of it.
    if (m_nDragEdges == 0) {
        m_selection.right = p.x;
        m_selection.bottom = p.y;
    } else {
        if (m_nDragEdges & 1) m_selection.left = p.x;
        if (m_nDragEdges & 2) m_selection.top = p.y;
        if (m_nDragEdges & 4) m_selection.right = p.x;
        if (m_nDragEdges & 8) m_selection.bottom = p.y;
    }
    ShowSelection();
}

void CScanDlg::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_bDragging) {
        CDialog::OnLButtonUp(flags, point);
        return;
    }
    // Takes in the final position, which works only while m_bDragging is still set. Crossed edges
    // are put in order afterwards, when no edge is being dragged.
    OnMouseMove(flags, point);
    m_selection.NormalizeRect();
    m_bDragging = false;
    ReleaseCapture();
    ShowSelection();
}

BOOL CScanDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    if (!m_bPreviewPresent || !m_previewArea.PtInRect(cursor))
        return CDialog::OnSetCursor(wnd, hitTest, message);
    LPCTSTR shape = IDC_CROSS;
    // During a drag the shape follows the grabbed edges, even where the mouse has left them. Left
    // and top (3) or right and bottom (12) share one diagonal, top and right (6) or left and
    // bottom (9) the other.
    switch (m_bDragging ? m_nDragEdges : HitEdges(ToThumbnail(cursor))) {
        case 1:
        case 4:
            shape = IDC_SIZEWE;
            break;
        case 2:
        case 8:
            shape = IDC_SIZENS;
            break;
        case 3:
        case 12:
            shape = IDC_SIZENWSE;
            break;
        case 6:
        case 9:
            shape = IDC_SIZENESW;
            break;
        default:
            break;
    }
    ::SetCursor(::LoadCursor(nullptr, shape));
    return TRUE;
}

// ---- the dialogs after scanning

CPostScanDlg::CPostScanDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    // The button's own id becomes the dialog result, so the opener can tell it from OK and Cancel.
    MapCommand(kOpenPages, [this] { EndDialog(kOpenPages); });
}

CPostScanUIDlg::CPostScanUIDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapCommand(kOpenPages, [this] { EndDialog(kOpenPages); });
    MapCommand(kNextPage, [this] { EndDialog(kNextPage); });
}

CPostScanCloseENFDlg::CPostScanCloseENFDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CPostScanCloseENFDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ::MessageBeep(MB_ICONEXCLAMATION);
    return TRUE;
}

CScanNextPage::CScanNextPage(CWnd* parent) : CDialog(kTemplate, parent) {
    // ScanManual compares the result with this id to end the batch and keep its pages.
    MapCommand(kFinish, [this] { EndDialog(kFinish); });
}

BOOL CScanNextPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // Shows the number of pages held so far; the opener must set it before running the dialog.
    SetDlgItemInt(1088, UINT(m_nPages), FALSE);
    return TRUE;
}
