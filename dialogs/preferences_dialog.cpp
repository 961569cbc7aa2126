/*
 * Builds a settings dialog at run time from a CPropertySet: groups fill the list on the left, and
 * each group's pages become group boxes full of controls. EditInDialog prepares the set and runs
 * the dialog; OnInitDialog creates the windows for all groups at once, and ShowGroup shows those
 * of the selected one. Controls exchange with the items' edit copies, and only Apply commits those
 * and saves the profile. Font and colour buttons change an edit copy directly, so RefreshSwatches
 * has to follow them. CDPMExceptionalBehavior adds the two dependencies between controls that the
 * property set does not drive.
 */
#include "dialogs/preferences_dialog.h"

#include <algorithm>
#include <set>

#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/ddx.h"
#include "platform/numbers.h"
#include "platform/winapp.h"

namespace {

constexpr int kCompanionBit = 0x4000;
// Id for windows that are not looked up by id: the page boxes, and spins whose natural id is
// taken. Several windows may share it.
constexpr int kOtherControl = 0xFFFF;
// Controls sit this far right of and below their page box's corner.
constexpr int kPageInsetX = 9;
constexpr int kPageInsetY = 20;
// The page area starts this far right of the group list and below the header.
constexpr int kAreaGapX = 23;
constexpr int kAreaGapY = 15;
constexpr int kSpinWidth = 16;
constexpr CPoint kHeaderText{9, 8};

constexpr DWORD kStaticStyle = WS_CHILD;
constexpr DWORD kPushStyle = WS_CHILD | WS_TABSTOP;
constexpr DWORD kCheckStyle = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kRadioStyle = WS_CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kEditStyle = WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL;
// Without UDS_SETBUDDYINT the spin does not write into its edit; OnSpin does that.
constexpr DWORD kSpinStyle = WS_CHILD | WS_BORDER | UDS_AUTOBUDDY | UDS_ALIGNRIGHT;
constexpr DWORD kListStyle = WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS;

constexpr double kInchesToCm = 2.54;
constexpr double kCmToInches = 0.39370078740157477;

// A static control that its dialog paints (the header, the swatches).
class CPaintedStatic : public CWnd {
public:
    using Painter = std::function<void(CDC& dc, const CRect& client)>;
    explicit CPaintedStatic(Painter paint) : m_paint(std::move(paint)) {}

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        m_paint(dc, client);
    }
    // Nothing is erased, which avoids flicker, so the painter has to cover the whole client area
    // itself.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    Painter m_paint;
};

// Exchanges a copy of ITEM's edit copy through EXCHANGE, writing it back when reading.
template <class Item, class Exchange>
void ExchangeEdit(CDataExchange* dx, CPropertyItem& item, Exchange exchange) {
    // The cast is unchecked: the caller must have compared the item's type code with Item's first.
    auto& typed = static_cast<Item&>(item);
    auto value = typed.GetEdit();
    exchange(value);
    // A number that the exchange refuses leaves by exception before this line, so the item keeps
    // its previous edit copy.
    if (dx->m_bSaveAndValidate) typed.SetEdit(value);
}

// The same for the edit copy of a bool or int item (a check box, a radio group).
template <class Exchange>
void ExchangeIntLike(CDataExchange* dx, CPropertyItem& item, Exchange exchange) {
    // An item of another type is left out of the exchange without any message.
    if (item.GetTypeCode() == CPropertyItem_bool::kTypeCode)
        ExchangeEdit<CPropertyItem_bool>(dx, item, exchange);
    else if (item.GetTypeCode() == CPropertyItem_int::kTypeCode)
        ExchangeEdit<CPropertyItem_int>(dx, item, exchange);
}

// RECT filled with FILL inside a one-pixel OUTLINE.
void FillOutlined(CDC& dc, const CRect& rect, COLORREF fill, COLORREF outline) {
    CBrush brush(fill);
    CPen pen(PS_SOLID, 1, outline);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Rectangle(&rect);
    // Pen and brush must be out of the device context before their destructors run, since GDI does
    // not delete an object that is still selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

// A drop-down list and a string: the selected entry's text when reading (nothing without a
// selection); when filling, the first entry that equals the text exactly, else none.
void ExchangeListText(CDataExchange* dx, int id, std::string& value) {
    HWND handle = dx->PrepareCtrl(id);
    if (!handle) return;
    auto* list = static_cast<CComboBox*>(CWnd::FromHandle(handle));
    CString text;
    if (dx->m_bSaveAndValidate) {
        const int selected = list->GetCurSel();
        // VALUE stays as it was, so a stored string that is missing from the list survives an
        // exchange in which the user picks nothing.
        if (selected < 0) return;
        list->GetLBText(selected, text);
        value = text.str();
        return;
    }
    // Case counts: the list's own exact search ignores it.
    int match = -1;
    for (int i = 0; i < list->GetCount() && match < 0; ++i) {
        list->GetLBText(i, text);
        if (text.str() == value) match = i;
    }
    list->SetCurSel(match);
}

// Every control id the layout gives (main controls, companions, radio buttons).
std::set<int> LayoutIds(const CPropertySet::Items& items) {
    // MakeControls collects these before it creates the first window, so that a spin cannot take
    // the id of a control that comes later in the layout.
    std::set<int> ids;
    for (const auto& [id, item] : items)
        for (const auto& control : item->GetControls()) ids.insert(control->controlId);
    return ids;
}

// A swatch shows its colour; the companion of a colour item shows the item's edit copy inside a
// black outline.
void PaintSwatch(CDC& dc, const CRect& rect, const CPropertyControl& control, const CPropertyItem& item) {
    if (control.swatch) FillOutlined(dc, rect, control.swatchColour, control.swatchColour);
    // The colour item is drawn last, so it covers the plain swatch when both apply. Reading the
    // edit copy at paint time shows a newly picked colour before it is applied.
    if (item.GetTypeCode() == CPropertyItem_dword::kTypeCode)
        FillOutlined(dc, rect, static_cast<const CPropertyItem_dword&>(item).GetEdit(), RGB(0, 0, 0));
}

}  // namespace

// ---------------------------------------------------------------------------- exceptional behaviour

int CDPMExceptionalBehavior::CheckedAutosaveButton() const {
    // The four buttons have consecutive ids, and the offset from the first is the value; -1 means
    // none is checked.
    for (int value = 0; value < 4; ++value)
        if (::IsDlgButtonChecked(m_pDialog->m_hWnd, kFirstAutosaveButton + value) == BST_CHECKED)
            return value;
    return -1;
}

// Compares the units list and the autosave buttons with the state of the previous call and acts on
// a change. INITIAL is for controls that were just filled from the items: it forces the enabling
// and skips the conversion, because the calibration text then already fits the units shown.
void CDPMExceptionalBehavior::Refresh(bool initial) {
    const HWND dialog = m_pDialog->m_hWnd;
    const HWND units = ::GetDlgItem(dialog, kUnitsList);
    const int selection = units ? static_cast<int>(::SendMessage(units, CB_GETCURSEL, 0, 0)) : -1;
    const int autosave = CheckedAutosaveButton();
    if (!initial && selection != m_nLastUnits && ::GetDlgItem(dialog, kCalibrationEdit)) {
        double factor = 0;
        // Entry 0 is inches and entry 1 centimetres. Any other change, such as from no selection
        // (-1), leaves the factor at 0 and the text alone.
        if (m_nLastUnits == 0 && selection == 1) factor = kInchesToCm;
        if (m_nLastUnits == 1 && selection == 0) factor = kCmToInches;
        if (factor != 0) {
            char text[64] = {};
            ::GetDlgItemText(dialog, kCalibrationEdit, text, sizeof text);
            CString converted;
            // Going from inches to centimetres turns "2.00" into "5.08", and going back gives
            // "2.00" again. Only the text changes here; the item's edit copy follows when the
            // dialog is next read.
            converted.Format("%.2lf", ly::StrToD(text) * factor);
            ::SetDlgItemText(dialog, kCalibrationEdit, converted.c_str());
        }
    }
    if (initial || autosave != m_nLastAutosave) {
        // Value 0 uses the minutes, 1 the actions and 2 both; 3 or no checked button disables both
        // edits, together with their spins.
        const bool minutes = autosave == 0 || autosave == 2;
        const bool actions = autosave == 1 || autosave == 2;
        for (const auto& [id, enable] :
             {std::pair{kMinutesEdit, minutes}, std::pair{kActionsEdit, actions}}) {
            if (HWND edit = ::GetDlgItem(dialog, id)) ::EnableWindow(edit, enable);
            if (CWnd* spin = m_pDialog->GetSpin(id)) spin->EnableWindow(enable);
        }
    }
    // Remembered on the initial call too, otherwise the first real change of units would have no
    // starting point to convert from.
    m_nLastUnits = selection;
    m_nLastAutosave = autosave;
}

// ---------------------------------------------------------------------------- the dialog

CDialogPropertiesManager::CDialogPropertiesManager(CPropertySet& set, CWnd* owner)
    : CDialog(kTemplate, owner), m_set(set), m_items(set.GetItems()), m_pOwner(owner), m_behavior(this) {
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "MS SANS SERIF");
    // Every button, the dialog's own ones included.
    MapCommandRange(0, 0xFFFF, [this](UINT id) { OnButtonClicked(id); });
    MapControl(LBN_SELCHANGE, kGroupList, [this] {
        // The list index is used as the group key, so groups must be keyed 0, 1, 2 and so on in
        // list order. The header is repainted because PaintHeader takes its caption from the
        // selection.
        ShowGroup(static_cast<int>(SendDlgItemMessage(kGroupList, LB_GETCURSEL)));
        if (CWnd* header = GetDlgItem(kHeader)) header->Invalidate(TRUE);
    });
    MapControl(CBN_SELCHANGE, CDPMExceptionalBehavior::kUnitsList, [this] { m_behavior.Refresh(false); });
}

CDialogPropertiesManager::~CDialogPropertiesManager() = default;

CWnd* CDialogPropertiesManager::GetSpin(int id) const {
    // The key is the item's id, not the spin's own window id; an item without a spin gives null.
    auto it = m_spins.find(id);
    return it == m_spins.end() ? nullptr : CWnd::FromHandle(it->second);
}

// The order matters: controls must exist before the tab order is arranged and before they are
// filled, and Refresh reads the autosave buttons only after UpdateData has checked one. The
// exchange that the base call runs finds no item controls yet and passes over them, hence the
// second one here.
BOOL CDialogPropertiesManager::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strTitle.c_str());
    auto header = std::make_unique<CPaintedStatic>([this](CDC& dc, const CRect& r) { PaintHeader(dc, r); });
    // The object must live as long as the window it subclasses, so m_painted keeps it; if
    // subclassing fails it is simply destroyed.
    if (header->SubclassDlgItem(kHeader, this)) m_painted.push_back(std::move(header));
    MakeControls();
    // Tab order: the groups, the page's controls, then the dialog's buttons.
    for (int id : {kRestoreDefault, IDOK, IDCANCEL, kApply})
        if (HWND button = ::GetDlgItem(m_hWnd, id))
            ::SetWindowPos(button, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const auto& [key, group] : m_set.GetGroups())
        SendDlgItemMessage(kGroupList, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(group->GetCaption().c_str()));
    SendDlgItemMessage(kGroupList, LB_SETCURSEL, 0);
    ShowGroup(0);
    RefreshSwatches();
    UpdateData(FALSE);
    m_behavior.Refresh(true);
    return TRUE;
}

// Creates one child of the dialog and records it under GROUP, so that ShowGroup can show or hide
// it. With OBJECT the window belongs to that CWnd, whose message handlers then apply; without it a
// bare window is made. Returns null on failure, and then nothing is recorded.
HWND CDialogPropertiesManager::MakeWindow(DWORD exStyle, const char* className, const std::string& text,
                                          DWORD style, const CRect& rect, int id, int group, CWnd* object) {
    HWND made = nullptr;
    // Windows start hidden whatever the style says; otherwise the controls of all groups would
    // appear on top of each other until ShowGroup runs.
    style &= ~WS_VISIBLE;
    if (object) {
        if (object->CreateEx(exStyle, className, text.c_str(), style, rect, this, static_cast<UINT>(id)))
            made = object->m_hWnd;
    } else {
        made = ::CreateWindowEx(exStyle, className, text.c_str(), style, rect.left, rect.top, rect.Width(),
                                rect.Height(), m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }
    if (!made) return nullptr;
    CWnd::FromHandle(made)->SetFont(&m_font, FALSE);
    m_windows.push_back({made, group});
    return made;
}

void CDialogPropertiesManager::MakeControls() {
    CRect list, header;
    if (CWnd* w = GetDlgItem(kGroupList)) w->GetWindowRect(&list);
    if (CWnd* w = GetDlgItem(kHeader)) w->GetWindowRect(&header);
    // Only the sizes of the two windows count, so their screen coordinates need no conversion. A
    // list 120 wide and a header 30 high put the page area at (143, 45).
    const CPoint origin(list.Width() + kAreaGapX, header.Height() + kAreaGapY);
    const std::set<int> taken = LayoutIds(m_items);
    for (const auto& [groupKey, group] : m_set.GetGroups()) {
        for (const auto& [pageKey, page] : group->GetPages()) {
            CRect box(page->GetRect());
            box.OffsetRect(origin);
            // The box is recorded under the same group key as its controls, so they appear and
            // disappear together.
            MakeWindow(0, WC_BUTTON, page->GetCaption(), WS_CHILD | BS_GROUPBOX, box, kOtherControl,
                       groupKey);
            for (const auto& [id, item] : page->GetItems()) MakeItemControls(*item, box, groupKey, taken);
        }
    }
}

void CDialogPropertiesManager::MakeItemControls(const CPropertyItem& item, const CRect& box, int group,
                                                const std::set<int>& taken) {
    for (const auto& control : item.GetControls()) {
        CRect rect(control->rect);
        // Layout positions are relative to the page: in a box at (143, 45), a control at (0, 0)
        // lands at (152, 65).
        rect.OffsetRect(box.left + kPageInsetX, box.top + kPageInsetY);
        // The first text is the caption of a static, button, check box or radio button. A combo
        // box takes all texts as entries, and an edit ignores them.
        const std::string text = control->texts.empty() ? std::string() : control->texts.front();
        const int id = control->controlId;
        switch (control->kind) {
            case kPropertyStatic: {
                // A swatch, or the colour of a colour item, is painted; any other text shows itself.
                std::unique_ptr<CPaintedStatic> painted;
                const bool companion = (id & kCompanionBit) != 0;
                if (companion && (control->swatch || item.GetTypeCode() == CPropertyItem_dword::kTypeCode)) {
                    // The painter keeps plain pointers into the property set, so the set must
                    // outlive the dialog and its controls must not be rebuilt while it is open.
                    const CPropertyControl* c = control.get();
                    const CPropertyItem* owner = &item;
                    painted = std::make_unique<CPaintedStatic>(
                        [c, owner](CDC& dc, const CRect& r) { PaintSwatch(dc, r, *c, *owner); });
                }
                // Ownership moves to m_painted only once the window exists; after a failure the
                // object goes away at the end of this block.
                if (MakeWindow(0, WC_STATIC, text, kStaticStyle, rect, id, group, painted.get()) && painted)
                    m_painted.push_back(std::move(painted));
                break;
            }
            case kPropertyButton:
                MakeWindow(0, WC_BUTTON, text, kPushStyle, rect, id, group);
                break;
            case kPropertyCheck:
                MakeWindow(0, WC_BUTTON, text, kCheckStyle, rect, id, group);
                break;
            case kPropertyRadio:
                // The button for value 0 opens the radio group. DDX_Radio counts from it, and
                // DoDataExchange looks for the same WS_GROUP bit.
                MakeWindow(0, WC_BUTTON, text, kRadioStyle | (control->radioValue == 0 ? WS_GROUP : 0), rect,
                           id, group);
                break;
            case kPropertyEdit: {
                HWND edit = MakeWindow(WS_EX_CLIENTEDGE, WC_EDIT, "", kEditStyle, rect, id, group);
                if (!edit || !control->hasSpin) break;
                // The spin takes the next id unless the layout uses it (then it has none of its own).
                const int spinId = taken.count(id + 1) ? kOtherControl : id + 1;
                const CRect spinRect(rect.right - kSpinWidth, rect.top, rect.right, rect.bottom);
                HWND spin = MakeWindow(0, UPDOWN_CLASS, "", kSpinStyle, spinRect, spinId, group);
                if (!spin) break;
                // UDS_AUTOBUDDY picks the preceding window in z-order, normally the edit just
                // made; any other result is corrected here.
                if (reinterpret_cast<HWND>(::SendMessage(spin, UDM_GETBUDDY, 0, 0)) != edit)
                    ::SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
                ::SendMessage(spin, UDM_SETRANGE32, static_cast<WPARAM>(control->spinMinimum),
                              control->spinMaximum);
                // OnSpin uses this key as the id of the edit to write to, so an edit item's id
                // must equal the id of its main control.
                m_spins[item.GetId()] = spin;
                break;
            }
            case kPropertyCombo: {
                HWND list = MakeWindow(0, WC_COMBOBOX, "", kListStyle | (control->sorted ? CBS_SORT : 0),
                                       rect, id, group);
                if (list)
                    for (const std::string& entry : control->texts)
                        ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
                break;
            }
            default:
                break;
        }
    }
}

void CDialogPropertiesManager::ShowGroup(int group) {
    // The windows of every group stay alive while hidden, so text typed in one group is still
    // there after visiting another, and Apply reads all of them.
    for (const MadeWindow& w : m_windows)
        if (::IsWindow(w.hwnd)) ::ShowWindow(w.hwnd, w.group == group ? SW_SHOWNA : SW_HIDE);
}

// Moves the edit copies of all items to the controls or back, choosing the exchange by main
// control kind and value type. Unsupported pairs are passed over. If a value is refused when
// reading, items handled before it already have their new edit copies, but Apply then commits
// nothing.
void CDialogPropertiesManager::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (const auto& [itemId, owned] : m_items) {
        // A plain copy: the lambdas below capture it (clang takes no structured binding there).
        const int id = itemId;
        CPropertyItem& item = *owned;
        HWND control = ::GetDlgItem(m_hWnd, id);
        // Also the normal case during the base class's OnInitDialog, when no item control has been
        // made yet.
        if (!control) continue;
        const char type = item.GetTypeCode();
        switch (item.GetMainControlKind()) {
            case kPropertyCheck:
                ExchangeIntLike(dx, item, [&](std::int32_t& v) { DDX_Check(dx, id, v); });
                break;
            case kPropertyRadio:
                // Only the first button of a radio group carries the value for the whole group;
                // DDX_Radio must not start from a later one.
                if (::GetWindowLong(control, GWL_STYLE) & WS_GROUP)
                    ExchangeIntLike(dx, item, [&](std::int32_t& v) { DDX_Radio(dx, id, v); });
                break;
            case kPropertyEdit:
                if (type == CPropertyItem_double::kTypeCode) {
                    ExchangeEdit<CPropertyItem_double>(dx, item, [&](double& v) { DDX_Text(dx, id, v); });
                } else if (type == CPropertyItem_int::kTypeCode) {
                    ExchangeEdit<CPropertyItem_int>(dx, item, [&](std::int32_t& v) {
                        DDX_Text(dx, id, v);
                        CWnd* spin = GetSpin(id);
                        // Filling moves the spin along with the text, so its first click steps
                        // from the number shown.
                        if (!dx->m_bSaveAndValidate && spin && spin->SendMessage(UDM_GETPOS32) != v)
                            spin->SendMessage(UDM_SETPOS32, 0, v);
                    });
                } else if (type == CPropertyItem_string::kTypeCode) {
                    ExchangeEdit<CPropertyItem_string>(dx, item, [&](std::string& v) {
                        CString text(v);
                        DDX_Text(dx, id, text);
                        v = text;
                    });
                }
                break;
            case kPropertyCombo:
                // An int item holds the index of the entry as the list displays it, so in a sorted
                // list it counts the sorted order.
                if (type == CPropertyItem_int::kTypeCode)
                    ExchangeEdit<CPropertyItem_int>(dx, item,
                                                    [&](std::int32_t& v) { DDX_CBIndex(dx, id, v); });
                else if (type == CPropertyItem_string::kTypeCode)
                    ExchangeEdit<CPropertyItem_string>(dx, item,
                                                       [&](std::string& v) { ExchangeListText(dx, id, v); });
                break;
            default:
                break;
        }
    }
}

void CDialogPropertiesManager::OnButtonClicked(UINT id) {
    switch (id) {
        case IDOK:
            OnOK();
            return;
        case IDCANCEL:
            OnCancel();
            return;
        case kApply:
            Apply();
            return;
        case kRestoreDefault:
            RestoreDefaults();
            return;
        default:
            break;
    }
    // A click on a check box or radio button reaches this point too, but only items whose main
    // control is a push button have an action.
    auto it = m_items.find(static_cast<std::int32_t>(id));
    if (it != m_items.end() && it->second->GetMainControlKind() == kPropertyButton) OnItemButton(*it->second);
    const int first = CDPMExceptionalBehavior::kFirstAutosaveButton;
    // Four consecutive ids belong to the autosave choice; a click on one may change which edits
    // are enabled.
    if (static_cast<int>(id) >= first && static_cast<int>(id) < first + 4) m_behavior.Refresh(false);
    RefreshSwatches();
    if (m_hWnd) Invalidate(TRUE);
}

// Font and colour go into the edit copy only, so they take effect with the next Apply.
void CDialogPropertiesManager::OnItemButton(CPropertyItem& item) {
    switch (item.GetTypeCode()) {
        case CPropertyItem_font::kTypeCode: {
            auto& font = static_cast<CPropertyItem_font&>(item);
            CFontDialog dialog(&font.GetEdit(), CF_SCREENFONTS, nullptr, this);
            if (dialog.DoModal() == IDOK) font.SetEdit(dialog.m_lf);
            break;
        }
        case CPropertyItem_dword::kTypeCode: {
            auto& colour = static_cast<CPropertyItem_dword&>(item);
            CColorDialog dialog(colour.GetEdit(), 0, this);
            if (dialog.DoModal() == IDOK) colour.SetEdit(dialog.GetColor());
            break;
        }
        default:
            if (auto* command = dynamic_cast<CPropertyItem_command*>(&item)) {
                // The command goes to the owner given at construction, or to the main window
                // without one. SendMessage returns only after it has been handled, and the dialog
                // stays open.
                CWnd* target = m_pOwner ? m_pOwner : AfxGetMainWnd();
                if (target && target->m_hWnd) target->SendMessage(WM_COMMAND, command->GetCommandId(), 0);
            }
            break;
    }
}

void CDialogPropertiesManager::OnOK() {
    // A refused value keeps the dialog open.
    if (Apply()) CDialog::OnOK();
}

bool CDialogPropertiesManager::Apply() {
    RefreshSwatches();
    // Reading comes before any commit, so one refused value leaves the committed values and the
    // profile as they were.
    if (!UpdateData(TRUE)) return false;
    m_set.CommitAll(true);
    m_set.SaveAllToProfile();
    // Runs after the commit and the save, so the callback already finds the new values; it runs on
    // each successful Apply, not just on OK.
    if (m_afterApply) m_afterApply();
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return true;
}

// Refills the controls from the defaults but calls neither CommitAll nor SaveAllToProfile; that
// waits for Apply.
void CDialogPropertiesManager::RestoreDefaults() {
    m_set.ResetAllEditsToDefault();
    RefreshSwatches();
    UpdateData(FALSE);
    // The defaults may check another autosave rule.
    m_behavior.Refresh(true);
    Invalidate(TRUE);
}

void CDialogPropertiesManager::RefreshSwatches() {
    for (const auto& [id, item] : m_items)
        for (const auto& control : item->GetControls()) {
            // Only companion statics show an item's value; ordinary labels are left alone.
            if (control->kind != kPropertyStatic || !(control->controlId & kCompanionBit)) continue;
            CWnd* window = GetDlgItem(control->controlId);
            if (!window) continue;
            if (item->GetTypeCode() == CPropertyItem_font::kTypeCode) {
                const char* face = static_cast<const CPropertyItem_font&>(*item).GetEdit().lfFaceName;
                CString shown;
                window->GetWindowText(shown);
                // The text is set only when the face name differs, which spares a needless repaint
                // on every click.
                if (shown != face) window->SetWindowText(face);
            } else if (control->swatch || item->GetTypeCode() == CPropertyItem_dword::kTypeCode) {
                window->Invalidate(TRUE);
            }
        }
}

void CDialogPropertiesManager::PaintHeader(CDC& dc, const CRect& rect) {
    FillOutlined(dc, rect, kHeaderColour, RGB(0, 0, 0));
    auto* groups = static_cast<CListBox*>(GetDlgItem(kGroupList));
    const int selected = groups ? groups->GetCurSel() : -1;
    // Without a selected group the header stays an empty coloured bar.
    if (selected < 0) return;
    CString caption;
    groups->GetText(selected, caption);
    const std::string text = caption.str();
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOut(rect.left + kHeaderText.x, rect.top + kHeaderText.y, text.c_str(),
               static_cast<int>(text.size()));
    dc.SelectObject(oldFont);
}

BOOL CDialogPropertiesManager::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == UDN_DELTAPOS) {
        OnSpin(header);
        // A result of 0 lets the spin take its new position; a nonzero one would refuse the step.
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CDialogPropertiesManager::OnSpin(NMHDR* header) {
    // The notification names only the spin's window, and a spin may have the shared id, so the
    // search goes by handle.
    auto it = std::find_if(m_spins.begin(), m_spins.end(),
                           [header](const auto& entry) { return entry.second == header->hwndFrom; });
    if (it == m_spins.end()) return;
    const int editId = it->first;
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    int low = 0, high = 0;
    ::SendMessage(header->hwndFrom, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                  reinterpret_cast<LPARAM>(&high));
    // iPos is the position before the step. With a range of 1..60, a step of 1 from 60 gives 61,
    // which is clamped to 60. The min and max allow for a range given in reverse, which std::clamp
    // does not accept.
    const int value = std::clamp(change->iPos + change->iDelta, std::min(low, high), std::max(low, high));
    CString text;
    text.Format("%d", value);
    SetDlgItemText(editId, text.c_str());
    // Runs the same swatch refresh and repaint as a button click; an edit item has no button
    // action to trigger.
    OnButtonClicked(static_cast<UINT>(editId));
}

INT_PTR EditInDialog(CPropertySet& set, CWnd* owner, std::function<void()> afterApply) {
    CDialogPropertiesManager dialog(set, owner);
    dialog.SetAfterApply(std::move(afterApply));
    // Must come before DoModal, because OnInitDialog fills the controls from the edit copies.
    set.CommitAll(false);
    dialog.SetTitle(set.GetTitle());
    // IDCANCEL does not mean that nothing changed: Apply may have committed values, and run the
    // callback, before the dialog was cancelled.
    return dialog.DoModal();
}
