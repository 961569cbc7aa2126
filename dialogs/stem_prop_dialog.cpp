/*
 * Moves a note's or rest's properties between public members and controls. The lists go through
 * DoDataExchange, while the performance marks are handled by hand, because one set of slider,
 * number and check boxes serves all the tabs. m_nCurrent is the kind those shared controls show,
 * -1 for none. SaveTab reads them into that kind's Tab and LoadTab fills them from a Tab, so
 * SaveTab has to run before m_nCurrent changes and before OK closes the dialog.
 */
#include "dialogs/stem_prop_dialog.h"

#include <algorithm>
#include <string>

#include "dialogs/combo_rows.h"
#include "platform/ddx.h"
#include "platform/stringtable.h"

namespace {

// In KindInfo's order: minimum and maximum percent, offset, factory byte, reversed slider. The
// factory byte is stored without the offset, so tenuto's 30 means 130 percent.
constexpr CStemPropDlg::KindInfo kInfo[CStemPropDlg::kKinds] = {
    {25, 90, 0, 50, false},      // staccato: shorten
    {105, 150, 100, 30, false},  // tenuto: lengthen
    {25, 90, 0, 50, true},       // fermata: slow the tempo
    {110, 200, 100, 25, false},  // accents: louder
};
// Strings by kind: the tab's name, its caption, "Don't use" and "apply to all".
constexpr UINT kTabName[CStemPropDlg::kKinds] = {63010, 63011, 63012, 63013};
constexpr UINT kCaptionText[CStemPropDlg::kKinds] = {63014, 63017, 63020, 63023};
constexpr UINT kDontUseText[CStemPropDlg::kKinds] = {63015, 63018, 63021, 63024};
constexpr UINT kApplyText[CStemPropDlg::kKinds] = {63016, 63019, 63022, 63025};
constexpr UINT kTurnCaption = 52038;
constexpr UINT kMordentCaption = 52039;

std::string Text(UINT id) { return ly::LoadStringById(id).value_or(std::string()); }

int PercentOf(int kind, int value) {
    // Bit 7 is masked off before the offset is added. A tenuto byte of 158 gives 30, then 130
    // percent; a byte of 0 gives 100, which is raised to the minimum of 105.
    const CStemPropDlg::KindInfo& info = CStemPropDlg::Info(kind);
    return std::clamp((value & 0x7F) + info.offset, info.minimum, info.maximum);
}

}  // namespace

// A kind out of range gets the nearest valid row, so the reference is always valid.
const CStemPropDlg::KindInfo& CStemPropDlg::Info(int kind) { return kInfo[std::clamp(kind, 0, kKinds - 1)]; }

int CStemPropDlg::TypeToFlag(int type) {
    switch (type) {
        case 1:
            return 128;
        case 2:
            return 32;
        case 3:
            return 8;
        default:
            return 0;
    }
}

// The inverse of TypeToFlag. An unknown code shows as row 0, and OK then stores 0 for it if its
// list is shown.
int CStemPropDlg::FlagToType(int flag) {
    switch (flag) {
        case 8:
            return 3;
        case 32:
            return 2;
        case 128:
            return 1;
        default:
            return 0;
    }
}

CStemPropDlg::CStemPropDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    for (int kind = 0; kind < kKinds; ++kind) {
        m_tabs[std::size_t(kind)].value = kInfo[kind].factory;
        m_tabs[std::size_t(kind)].userDefault = kInfo[kind].factory;
    }
    MapNotify(TCN_SELCHANGE, kTabs, [this](NMHDR*, LRESULT*) { OnTabChange(); });
    MapControl(BN_CLICKED, kDontUse, [this] { OnDontUse(); });
    MapControl(BN_CLICKED, kBackToDefault, [this] {
        if (m_nCurrent < 0) return;
        Tab& tab = m_tabs[std::size_t(m_nCurrent)];
        // SaveTab, called first, keeps the check boxes as the user set them, since LoadTab
        // rewrites them from the tab. Only the value is then replaced, including its "Don't use"
        // bit.
        SaveTab();
        tab.value = tab.userDefault;
        LoadTab();
    });
    MapControl(BN_CLICKED, kResetDefaults, [this] {
        if (m_nCurrent < 0) return;
        Tab& tab = m_tabs[std::size_t(m_nCurrent)];
        // Only the default changes here; the value on show stays until "Back to default" is
        // pressed. resetPressed records the press for the owner of the dialog.
        tab.userDefault = kInfo[m_nCurrent].factory;
        tab.resetPressed = true;
    });
}

// Reads the stored tabs and not the controls, so the checks of the tab on show count only after
// SaveTab.
int CStemPropDlg::GetGroupState(int kind, int index) const {
    if (kind < 0 || kind >= kKinds || !m_tabs[std::size_t(kind)].present) return 0;
    const Tab& tab = m_tabs[std::size_t(kind)];
    switch (index) {
        case 0:
            return (tab.value & kDontUseBit) ? 1 : 0;
        case 1:
            return tab.applyToAll;
        case 2:
            return tab.futureFiles;
        default:
            return 0;
    }
}

// The index counts down on present kinds only. With staccato and fermata present, index 1 drops to
// 0 at staccato, skips tenuto and matches fermata, kind 2. A negative index never reaches 0 and
// gives -1.
int CStemPropDlg::KindOfTab(int index) const {
    for (int kind = 0; kind < kKinds; ++kind)
        if (m_tabs[std::size_t(kind)].present && index-- == 0) return kind;
    return -1;
}

void CStemPropDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kSlider, m_slider);
    DDX_CBIndex(dx, kDuration, m_nTypeIndex);
    DDX_CBIndex(dx, kDots, m_nDots);
    // A member of -1 means the list is hidden, so the exchange is skipped and the -1 survives OK.
    if (m_nHalfBeam >= 0) DDX_CBIndex(dx, kHalfBeam, m_nHalfBeam);
    if (m_nHeadShape >= 0) DDX_CBIndex(dx, kHeadShape, m_nHeadShape);
    int up = FlagToType(m_nUp), down = FlagToType(m_nDown);
    DDX_CBIndex(dx, kUp, up);
    DDX_CBIndex(dx, kDown, down);
    if (dx->m_bSaveAndValidate) {
        // A hidden list must not write back, so the member keeps its code even if the lists have
        // no row for it.
        if (m_bUpShown) m_nUp = TypeToFlag(up);
        if (m_bDownShown) m_nDown = TypeToFlag(down);
    }
}

BOOL CStemPropDlg::OnInitDialog() {
    // The lists are filled before the base class call, whose data exchange selects rows in them.
    ly::FillComboOnce(*this, kDuration,
                      {"Double", "Whole", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"});
    ly::FillComboOnce(*this, kDots, {"None", "1", "2", "3", "4", "5", "6"});
    ly::FillComboOnce(*this, kHalfBeam, {"Left beam", "Right Beam"});
    ly::FillComboOnce(*this, kHeadShape,
                      {"Default", "Full triangle", "Empty Triangle", "FullDiamond", "EmptyDiamond", "X"});
    for (int id : {kUp, kDown}) ly::FillComboOnce(*this, id, {"None", "Sharp", "Flat", "Natural"});
    CDialog::OnInitDialog();
    auto show = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    for (int id : {kHalfBeam, kHalfBeamLabel}) show(id, m_nHalfBeam >= 0);
    if (CWnd* list = GetDlgItem(kHalfBeam)) list->EnableWindow(m_bHalfBeamEnabled ? TRUE : FALSE);
    for (int id : {kHeadShape, kHeadShapeLabel}) show(id, m_nHeadShape >= 0);
    // Both accidentals make it a turn, a single one a mordent; with neither, the group is hidden.
    const bool turn = m_bUpShown && m_bDownShown;
    show(kOrnamentGroup, m_bUpShown || m_bDownShown);
    SetDlgItemText(kOrnamentGroup, Text(turn ? kTurnCaption : kMordentCaption).c_str());
    for (int id : {kUp, kUpLabel}) show(id, m_bUpShown);
    for (int id : {kDown, kDownLabel}) show(id, m_bDownShown);

    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs));
    int count = 0;
    // Tabs are inserted in kind order without gaps, which KindOfTab relies on to turn a tab index
    // back into a kind.
    for (int kind = 0; kind < kKinds; ++kind)
        if (m_tabs[std::size_t(kind)].present && tabs)
            tabs->InsertItem(count++, Text(kTabName[kind]).c_str());
    const bool anyTab = count > 0;
    for (int id : {kTabs, kSlider, kPercent, kPercentSign, kDontUse, kApplyToAll, kFutureFiles, kCaption,
                   kResetDefaults, kBackToDefault})
        show(id, anyTab);
    // Without tabs this is -1, and LoadTab, SaveTab and ShowPercent then return at once.
    m_nCurrent = KindOfTab(0);
    if (tabs && anyTab) tabs->SetCurSel(0);
    LoadTab();
    return TRUE;
}

void CStemPropDlg::ShowPercent(int percent) {
    if (m_nCurrent < 0) return;
    const KindInfo& info = kInfo[m_nCurrent];
    if (m_slider.m_hWnd) {
        // A reversed slider mirrors the value within its range: fermata at 50 percent sits at 25 +
        // 90 - 50 = 65.
        const int position = info.reversed ? info.minimum + info.maximum - percent : percent;
        if (m_slider.GetPos() != position) m_slider.SetPos(position);
    }
    SetDlgItemInt(kPercent, static_cast<UINT>(percent), FALSE);
}

void CStemPropDlg::LoadTab() {
    if (m_nCurrent < 0) return;
    const Tab& tab = m_tabs[std::size_t(m_nCurrent)];
    const KindInfo& info = kInfo[m_nCurrent];
    // The range is set before the position, because a trackbar limits its position to the current
    // range.
    if (m_slider.m_hWnd) m_slider.SetRange(info.minimum, info.maximum, TRUE);
    ShowPercent(PercentOf(m_nCurrent, tab.value));
    SetDlgItemText(kCaption, Text(kCaptionText[m_nCurrent]).c_str());
    SetDlgItemText(kDontUse, Text(kDontUseText[m_nCurrent]).c_str());
    SetDlgItemText(kApplyToAll, Text(kApplyText[m_nCurrent]).c_str());
    CheckDlgButton(kDontUse, (tab.value & kDontUseBit) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kApplyToAll, tab.applyToAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kFutureFiles, tab.futureFiles ? BST_CHECKED : BST_UNCHECKED);
    // Setting a check box from code sends no click, so the enabled state is refreshed here.
    OnDontUse();
}

void CStemPropDlg::SaveTab() {
    if (m_nCurrent < 0) return;
    Tab& tab = m_tabs[std::size_t(m_nCurrent)];
    const KindInfo& info = kInfo[m_nCurrent];
    // Text that is not a number reads as 0, and the clamp below raises it to the kind's minimum.
    const int percent = static_cast<int>(GetDlgItemInt(kPercent, nullptr, FALSE));
    const int clamped = std::clamp(percent, info.minimum, info.maximum);
    // The reverse of PercentOf: tenuto at 130 percent stores 30, or 158 with "Don't use". The
    // largest result is 100, for accents at 200 percent, so the percentage never reaches bit 7.
    tab.value = (clamped - info.offset) | (IsDlgButtonChecked(kDontUse) ? kDontUseBit : 0);
    tab.applyToAll = IsDlgButtonChecked(kApplyToAll) ? 1 : 0;
    tab.futureFiles = IsDlgButtonChecked(kFutureFiles) ? 1 : 0;
}

void CStemPropDlg::OnTabChange() {
    // The tab control has already switched, but the shared controls still show the old kind, so
    // they are saved before m_nCurrent moves.
    SaveTab();
    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs));
    m_nCurrent = tabs ? KindOfTab(tabs->GetCurSel()) : -1;
    LoadTab();
}

void CStemPropDlg::OnDontUse() {
    const BOOL on = IsDlgButtonChecked(kDontUse) ? FALSE : TRUE;
    for (int id : {kSlider, kPercent, kPercentSign})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on);
}

BOOL CStemPropDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_HSCROLL && m_nCurrent >= 0 && m_slider.m_hWnd &&
        reinterpret_cast<HWND>(lParam) == m_slider.m_hWnd) {
        const KindInfo& info = kInfo[m_nCurrent];
        // Mirroring twice gives the value back, so the formula of ShowPercent also serves here:
        // position 65 for fermata reads as 50 percent.
        const int position = m_slider.GetPos();
        SetDlgItemInt(kPercent,
                      static_cast<UINT>(info.reversed ? info.minimum + info.maximum - position : position),
                      FALSE);
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CStemPropDlg::OnOK() {
    // The tab on show is not part of DoDataExchange, so it is saved separately; the other tabs
    // were saved when the user left them.
    SaveTab();
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}
