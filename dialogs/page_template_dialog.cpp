/*
 * Edits one page template by typed lengths, spin buttons, paper and orientation lists, or by
 * dragging margin lines in a scaled preview. The public pageTemplate is the model: each input
 * writes its lengths there in page units, then refreshes the other views from it. Because the
 * dialog also writes its own edits and lists, two flags, writingEdits_ and selectingLists_, keep
 * those writes from being handled as user input. The name is held apart in name_ and joins the
 * template only on OK.
 */
#include "dialogs/page_template_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "operations/properties.h"
#include "platform/cstring.h"
#include "platform/cursor.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/stringtable.h"

namespace {

constexpr int kPreview = 1091;
constexpr int kPaperList = 1137;
constexpr int kOrientationList = 1138;
constexpr int kNameEdit = 1185;
constexpr UINT kInchesString = 52000;
constexpr UINT kCentimetresString = 52001;

// The six lengths in the order of their edits 1152-1157 and spins 1168-1173.
enum Length { kWidth, kHeight, kLeft, kRight, kTop, kBottom, kLengths };
// A length's number is added to these to get its edit and spin, so the enum order and the control
// ids must stay in step.
constexpr int kFirstEdit = 1152;
constexpr int kFirstSpin = 1168;
// 1091 is left out because it is the preview control.
constexpr int kUnitLabels[] = {1088, 1089, 1090, 1092, 1093, 1094};

// The list position is stored as the paper type and the type is used as the position to select, so
// the order must follow the paper codes. The orientation names below work the same way.
constexpr const char* kPaperNames[] = {"Letter (8.5 × 11 in.)", "A4 (210 × 297 mm)", "Legal (8.5 × 14 in.)",
                                       "Custom"};
constexpr const char* kOrientationNames[] = {"Portrait", "Landscape"};

// Any setting but 1, or no settings at all, means inches.
bool MetricUnits() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings && settings->GetPreferenceInt(ly::kPageUnitsSetting) == 1;
}

// Page units in a centimetre or an inch; 9144 / 3600 is 2.54, so both describe the same length
// scale.
double UnitLength(bool metric) { return metric ? 3600.0 : 9144.0; }

// A typed number of units in page units, truncated (a hair of tolerance for decimal fractions).
std::int32_t FromUnits(double value, bool metric) {
    const double units = value * UnitLength(metric);
    // Keeps the value inside the 32-bit range, as converting a larger double would be undefined.
    const double held = std::clamp(units, -2.0e9, 2.0e9);
    // Rounds towards zero on both sides: 8.3 in. is 75895.2 and becomes 75895. A product that
    // falls just short, say 2519.9999999, still becomes 2520.
    return static_cast<std::int32_t>(held < 0 ? std::ceil(held - 1e-6) : std::floor(held + 1e-6));
}

// Tenths of the unit, the spins' positions.
int ToTenths(std::int32_t length, bool metric) {
    // 77724 units in inches give 77724 / 914.4 = 85, shown as 8.5.
    return static_cast<int>(std::lround(length / (UnitLength(metric) / 10.0)));
}

}  // namespace

// ---------------------------------------------------------------- CPagePreviewWnd

void CPagePreviewWnd::SetPage(std::int32_t width, std::int32_t height, std::int32_t top, std::int32_t bottom,
                              std::int32_t left, std::int32_t right) {
    paperWidth_ = width;
    paperHeight_ = height;
    top_ = top;
    bottom_ = bottom;
    left_ = left;
    right_ = right;
    // The values may be set before the window exists; they are then simply there for the first
    // paint.
    if (m_hWnd) Invalidate(FALSE);
}

void CPagePreviewWnd::SetBackground(bool background) {
    background_ = background;
    if (m_hWnd) Invalidate(FALSE);
}

// Pixels per page unit, the smaller of the two fits so that the whole page shows, with 5% left
// free. A page of 77724 × 100584 in a 200 × 300 client area is limited by its width and comes out
// 190 pixels wide. The result 0 means there is nothing to draw or convert.
double CPagePreviewWnd::GetScale() const {
    if (!m_hWnd || paperWidth_ <= 0 || paperHeight_ <= 0) return 0.0;
    CRect client;
    GetClientRect(&client);
    return 0.95 * std::min(double(client.Width()) / paperWidth_, double(client.Height()) / paperHeight_);
}

void CPagePreviewWnd::GetPageRect(double& left, double& top, double& right, double& bottom) const {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    const double scale = GetScale();
    const double width = paperWidth_ * scale, height = paperHeight_ * scale;
    // Centres the page: 190 pixels in a 200 pixel client area start at 5. With scale 0 the
    // rectangle shrinks to the centre point.
    left = (client.Width() - width) / 2.0;
    top = (client.Height() - height) / 2.0;
    right = left + width;
    bottom = top + height;
}

void CPagePreviewWnd::ClientToPage(CPoint point, double& x, double& y) const {
    const double scale = GetScale();
    double left, top, right, bottom;
    GetPageRect(left, top, right, bottom);
    // The inverse of the drawing transform, measured from the page's top left corner. Points
    // beside the page are not clamped, so they give values below 0 or beyond the paper size.
    x = scale > 0 ? (point.x - left) / scale : 0.0;
    y = scale > 0 ? (point.y - top) / scale : 0.0;
}

// Reports the background as done, since Draw fills the whole client area; erasing first would only
// flicker.
BOOL CPagePreviewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPagePreviewWnd::OnPaint() {
    PaintBuffered(this, [this](CDC& mem, const CRect& client) { Draw(mem, client); });
}

void CPagePreviewWnd::Draw(CDC& mem, const CRect& client) const {
    mem.FillSolidRect(&client, GetSysColor(background_ ? COLOR_BTNFACE : COLOR_WINDOW));
    const double scale = GetScale();
    if (scale > 0) {
        double l, t, r, b;
        GetPageRect(l, t, r, b);
        const CRect page(int(std::lround(l)), int(std::lround(t)), int(std::lround(r)), int(std::lround(b)));
        // Drawn before the page, which covers it except for the strip of 4 pixels at the right and
        // bottom.
        if (background_) {
            CRect shadow = page;
            shadow.OffsetRect(4, 4);
            mem.FillSolidRect(&shadow, GetSysColor(COLOR_BTNSHADOW));
        }
        mem.FillSolidRect(&page, RGB(255, 255, 255));
        CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        CPen* oldPen = mem.SelectObject(&pen);
        // Margins larger than the paper are held at the page's edge instead of being drawn outside
        // it. The last pixel is right - 1 because a rectangle's right and bottom edges are
        // exclusive.
        auto clampX = [&](double x) { return std::clamp(int(std::lround(x)), page.left, page.right - 1); };
        auto clampY = [&](double y) { return std::clamp(int(std::lround(y)), page.top, page.bottom - 1); };
        // Right and bottom margins count inwards from their own edges, so they are subtracted.
        const int xl = clampX(l + scale * left_), xr = clampX(r - scale * right_);
        const int yt = clampY(t + scale * top_), yb = clampY(b - scale * bottom_);
        mem.MoveTo(xl, page.top);
        mem.LineTo(xl, page.bottom);
        mem.MoveTo(xr, page.top);
        mem.LineTo(xr, page.bottom);
        mem.MoveTo(page.left, yt);
        mem.LineTo(page.right, yt);
        mem.MoveTo(page.left, yb);
        mem.LineTo(page.right, yb);
        // The old pen goes back before pen is destroyed at the end of the block; a pen still
        // selected into a device context must not be deleted.
        mem.SelectObject(oldPen);
    }
}

// ---------------------------------------------------------------- CPageTemplateSettings

CPageTemplateSettings::CPageTemplateSettings(CWnd* parent) : CDialog(kTemplate, parent) {
    // Gives the dialog a usable template even if the caller sets none before DoModal.
    pageTemplate.SetDefaults();
    // Each handler captures its own field number, so one pair of methods serves all six lengths.
    for (int field = 0; field < kLengths; ++field) {
        MapControl(EN_CHANGE, kFirstEdit + field, [this, field] { OnLengthEdit(field); });
        MapNotify(UDN_DELTAPOS, kFirstSpin + field,
                  [this, field](NMHDR* header, LRESULT* result) { OnSpin(field, header, result); });
    }
    MapControl(CBN_SELCHANGE, kPaperList, [this] { OnPaperKind(); });
    MapControl(CBN_SELCHANGE, kOrientationList, [this] { OnOrientation(); });
}

void CPageTemplateSettings::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Ties preview_ to its control; until then it has no window, and its scale is 0.
    DDX_Control(dx, kPreview, preview_);
}

BOOL CPageTemplateSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    metric_ = MetricUnits();
    const std::string unit = ly::LoadStringById(metric_ ? kCentimetresString : kInchesString).value_or("");
    for (int label : kUnitLabels) SetDlgItemText(label, unit.c_str());
    selectingLists_ = true;
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kPaperList))) {
        list->ResetContent();
        for (const char* text : kPaperNames) list->AddString(text);
    }
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kOrientationList))) {
        list->ResetContent();
        for (const char* text : kOrientationNames) list->AddString(text);
    }
    selectingLists_ = false;
    // Must precede FillControls, which writes the name edit from name_.
    name_ = pageTemplate.name;
    preview_.SetBackground(true);
    FillControls();
    UpdatePreview();
    return TRUE;
}

// Returns a reference, so callers read and write the template through it. The default case serves
// kBottom.
std::int32_t& CPageTemplateSettings::Field(int field) {
    switch (field) {
        case kWidth:
            return pageTemplate.paperWidth;
        case kHeight:
            return pageTemplate.paperHeight;
        case kLeft:
            return pageTemplate.leftMargin;
        case kRight:
            return pageTemplate.rightMargin;
        case kTop:
            return pageTemplate.topMargin;
        default:
            return pageTemplate.bottomMargin;
    }
}

void CPageTemplateSettings::ShowLength(int field) {
    CString text;
    text.Format("%.1f", Field(field) / UnitLength(metric_));
    // The edit's change notification must not be taken as typing, because the text is rounded: a
    // width of 75600 units shows as 8.3 in., and read back it would become 75895.
    writingEdits_ = true;
    SetDlgItemText(kFirstEdit + field, text.c_str());
    writingEdits_ = false;
    SendDlgItemMessage(kFirstSpin + field, UDM_SETPOS32, 0, ToTenths(Field(field), metric_));
}

void CPageTemplateSettings::FillControls() {
    for (int field = 0; field < kLengths; ++field) {
        const bool size = field == kWidth || field == kHeight;
        // Limits in tenths of the unit: paper sides run from 10.0 to 40.0 cm or 4.0 to 16.0 in.,
        // and margins start at 0. They bind the spins; typed lengths are not checked against them.
        // The range is set before ShowLength sets the position, since the control holds its
        // position within the range.
        const int low = size ? (metric_ ? 100 : 40) : 0;
        const int high = metric_ ? 400 : 160;
        SendDlgItemMessage(kFirstSpin + field, UDM_SETRANGE32, low, high);
        ShowLength(field);
    }
    selectingLists_ = true;
    // A type beyond the known ones selects nothing.
    SendDlgItemMessage(kPaperList, CB_SETCURSEL,
                       pageTemplate.paperType <= ly::kPaperCustom ? pageTemplate.paperType : -1, 0);
    SendDlgItemMessage(kOrientationList, CB_SETCURSEL,
                       pageTemplate.orientation <= ly::kLandscape ? pageTemplate.orientation : -1, 0);
    selectingLists_ = false;
    writingEdits_ = true;
    SetDlgItemText(kNameEdit, name_.c_str());
    writingEdits_ = false;
    // The other paper kinds fix the size, so width and height are open only for Custom.
    const BOOL custom = pageTemplate.paperType == ly::kPaperCustom;
    for (int id : {kFirstEdit + kWidth, kFirstEdit + kHeight, kFirstSpin + kWidth, kFirstSpin + kHeight})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(custom);
}

void CPageTemplateSettings::UpdatePreview() {
    const PageTemplate& t = pageTemplate;
    preview_.SetPage(t.paperWidth, t.paperHeight, t.topMargin, t.bottomMargin, t.leftMargin, t.rightMargin);
}

void CPageTemplateSettings::OnLengthEdit(int field) {
    if (writingEdits_) return;
    char text[64] = {};
    GetDlgItemText(kFirstEdit + field, text, sizeof text);
    // Text that does not start with a number, an empty edit included, counts as 0. The edit itself
    // is not rewritten, so the user's typing is left alone; only the spin and the preview follow.
    Field(field) = FromUnits(std::atof(text), metric_);
    SendDlgItemMessage(kFirstSpin + field, UDM_SETPOS32, 0, ToTenths(Field(field), metric_));
    UpdatePreview();
}

void CPageTemplateSettings::OnSpin(int field, NMHDR* header, LRESULT* result) {
    *result = 1;  // the dialog moves the spin itself
    const auto* step = reinterpret_cast<const NMUPDOWN*>(header);
    int low = 0, high = 0;
    SendDlgItemMessage(kFirstSpin + field, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                       reinterpret_cast<LPARAM>(&high));
    const int next = step->iPos + step->iDelta;
    // A step beyond the range is refused, not cut to the limit. The limits are ordered first
    // because a spin control's range may run downwards.
    if (next < std::min(low, high) || next > std::max(low, high)) return;
    CString text;
    text.Format("%.1f", next * 0.1);
    writingEdits_ = true;
    SetDlgItemText(kFirstEdit + field, text.c_str());
    writingEdits_ = false;
    // Goes through the shown text, so a step gives the same length as typing it: from 85, one step
    // up is 86, "8.6", and 78638 units in inches.
    Field(field) = FromUnits(std::atof(text.c_str()), metric_);
    // The control's own move was cancelled through the result, so the new position is set here.
    SendDlgItemMessage(kFirstSpin + field, UDM_SETPOS32, 0, next);
    UpdatePreview();
}

void CPageTemplateSettings::ApplyOrientation() {
    std::int32_t& w = pageTemplate.paperWidth;
    std::int32_t& h = pageTemplate.paperHeight;
    // Both values are taken before w or h is written, since these refer to the template's own
    // fields. Ordering the sides instead of swapping them makes repeated calls harmless: 8.5 × 14
    // in landscape becomes 14 × 8.5 and stays so.
    const std::int32_t small = std::min(w, h), large = std::max(w, h);
    if (pageTemplate.orientation == ly::kPortrait) {
        w = small;
        h = large;
    } else if (pageTemplate.orientation == ly::kLandscape) {
        w = large;
        h = small;
    }
}

void CPageTemplateSettings::TakeName() {
    char text[512] = {};
    GetDlgItemText(kNameEdit, text, sizeof text);
    name_ = text;
}

void CPageTemplateSettings::OnPaperKind() {
    if (selectingLists_) return;
    // Refilling the controls shows the name again: what was typed is kept.
    TakeName();
    const int kind = static_cast<int>(SendDlgItemMessage(kPaperList, CB_GETCURSEL, 0, 0));
    if (kind < 0) return;
    pageTemplate.paperType = std::uint8_t(kind);
    static constexpr std::int32_t kSizes[3][2] = {{ly::kLetterWidth, ly::kLetterHeight},
                                                  {ly::kA4Width, ly::kA4Height},
                                                  {ly::kLegalWidth, ly::kLegalHeight}};
    // Custom has no size of its own and starts from the one that was set before.
    if (kind < 3) {
        pageTemplate.paperWidth = kSizes[kind][0];
        pageTemplate.paperHeight = kSizes[kind][1];
    }
    // The table holds one way round for each size, so the orientation is applied before the
    // preview and the controls read the sides.
    ApplyOrientation();
    UpdatePreview();
    FillControls();
}

void CPageTemplateSettings::OnOrientation() {
    if (selectingLists_) return;
    // Read before FillControls writes name_ back into the edit, as otherwise typing since the last
    // read would be lost.
    TakeName();
    const int orientation = static_cast<int>(SendDlgItemMessage(kOrientationList, CB_GETCURSEL, 0, 0));
    if (orientation < 0) return;
    pageTemplate.orientation = std::uint8_t(orientation);
    ApplyOrientation();
    UpdatePreview();
    FillControls();
}

bool CPageTemplateSettings::InPreview(CPoint point, CPoint& inPreview) const {
    if (!preview_.m_hWnd) return false;
    // The point arrives in the dialog's client coordinates and is converted to the preview's,
    // which ClientToPage expects. It is set even when the result is false because the point lies
    // outside.
    inPreview = point;
    ::MapWindowPoints(m_hWnd, preview_.m_hWnd, &inPreview, 1);
    CRect client;
    preview_.GetClientRect(&client);
    return client.PtInRect(inPreview) != FALSE;
}

void CPageTemplateSettings::ShowDragCursor() const {
    LPCTSTR cursor = IDC_ARROW;
    // OnMouseMove sets at most one horizontal and one vertical bit, so the cases below cover each
    // side and each corner; 0 keeps the arrow.
    switch (dragMode_) {
        case kDragBottom:
        case kDragTop:
            cursor = IDC_SIZENS;
            break;
        case kDragRight:
        case kDragLeft:
            cursor = IDC_SIZEWE;
            break;
        case kDragBottom | kDragRight:
        case kDragTop | kDragLeft:
            cursor = IDC_SIZENWSE;
            break;
        case kDragTop | kDragRight:
        case kDragLeft | kDragBottom:
            cursor = IDC_SIZENESW;
            break;
        default:
            break;
    }
    ::SetCursor(::LoadCursor(nullptr, cursor));
}

BOOL CPageTemplateSettings::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (dragMode_ != 0) {
        ShowDragCursor();
        // TRUE ends the handling here; the default would put the ordinary cursor back over the
        // sizing one.
        return TRUE;
    }
    return CDialog::OnSetCursor(wnd, hitTest, message);
}

void CPageTemplateSettings::OnMouseMove(UINT flags, CPoint point) {
    CPoint at;
    const bool inside = InPreview(point, at);
    double x = 0, y = 0;
    if (inside) preview_.ClientToPage(at, x, y);
    const PageTemplate& t = pageTemplate;
    // With the button up, the move only works out which lines are in reach; with it down, the mode
    // found last is kept, so a drag holds on to its lines wherever the pointer goes.
    if (!(flags & MK_LBUTTON)) {
        dragMode_ = 0;
        if (inside) {
            // One reach serves both directions: a paper width of 77724 gives 9715.5 units, a
            // little over an inch.
            const double tol = t.paperWidth / 8.0;
            const double left = t.leftMargin, right = double(t.paperWidth) - t.rightMargin;
            const double top = t.topMargin, bottom = double(t.paperHeight) - t.bottomMargin;
            // A vertical line can be grasped only along the stretch between the top and bottom
            // margins, widened by the reach. Near a corner both this test and the next succeed,
            // and two margins move together. Where opposite lines are both in reach, left and top
            // win.
            if (y >= top - tol && y <= bottom + tol) {
                if (std::abs(x - left) <= tol)
                    dragMode_ |= kDragLeft;
                else if (std::abs(x - right) <= tol)
                    dragMode_ |= kDragRight;
            }
            if (x >= left - tol && x <= right + tol) {
                if (std::abs(y - top) <= tol)
                    dragMode_ |= kDragTop;
                else if (std::abs(y - bottom) <= tol)
                    dragMode_ |= kDragBottom;
            }
        }
        ShowDragCursor();
    } else if (inside && dragMode_ != 0) {
        auto held = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -2.0e9, 2.0e9)); };
        if (dragMode_ & kDragTop) {
            pageTemplate.topMargin = held(y);
            ShowLength(kTop);
        } else if (dragMode_ & kDragBottom) {
            // Measured from the bottom edge: with a height of 100584, a pointer at 91440 gives
            // 9144, one inch. ShowLength rounds only the shown text; the template keeps the
            // dragged length.
            pageTemplate.bottomMargin = held(t.paperHeight - y);
            ShowLength(kBottom);
        }
        if (dragMode_ & kDragLeft) {
            pageTemplate.leftMargin = held(x);
            ShowLength(kLeft);
        } else if (dragMode_ & kDragRight) {
            pageTemplate.rightMargin = held(t.paperWidth - x);
            ShowLength(kRight);
        }
        UpdatePreview();
        ShowDragCursor();
    }
    CDialog::OnMouseMove(flags, point);
}

void CPageTemplateSettings::OnLButtonDown(UINT flags, CPoint point) {
    CPoint at;
    // Capture keeps the moves coming when the pointer leaves the dialog during a drag. Moves
    // outside the preview change no margin, so the last value inside it stands.
    if (dragMode_ != 0 && InPreview(point, at)) ::SetCapture(m_hWnd);
    CDialog::OnLButtonDown(flags, point);
}

void CPageTemplateSettings::OnLButtonUp(UINT flags, CPoint point) {
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CPoint at;
    // Released inside the preview, the mode stays until the next move tests the position afresh;
    // outside it is cleared at once so the arrow returns.
    if (!InPreview(point, at)) {
        dragMode_ = 0;
        ShowDragCursor();
    }
    CDialog::OnLButtonUp(flags, point);
}

void CPageTemplateSettings::OnOK() {
    // The lengths are already in pageTemplate, but the name is not, so it is fetched while the
    // edit still exists, before the base call ends the dialog.
    TakeName();
    pageTemplate.name = name_;
    CDialog::OnOK();
}
