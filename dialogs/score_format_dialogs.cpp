/*
 * Four dialogs that gather options for laying out and unifying a score; they hold the choices in
 * members and leave acting on them to other code. DoDataExchange moves values between members and
 * controls, in both directions. Where a check box governs other controls, a click handler calls
 * UpdateData and then greys or enables the dependants from the box as it shows. The first such
 * pass runs in OnInitDialog, after the base call.
 */
#include "dialogs/score_format_dialogs.h"

#include <initializer_list>
#include <limits>

#include "dialogs/choose_text_font.h"
#include "platform/ddx.h"

namespace {

// Ids without a control are skipped, so a list may name items the template lacks.
void EnableItems(CWnd& dialog, std::initializer_list<int> ids, bool on) {
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
}

// Reads the button itself, not the member behind it, so the answer holds even before or without a
// successful exchange.
bool IsChecked(const CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }

}  // namespace

// ---------------------------------------------------------------- CFormatScoreDlg

namespace {
constexpr int kFirstIndentEdit = 1162;
constexpr int kOverStaffEdit = 1163;
constexpr int kBelowStaffEdit = 1164;
constexpr int kBetweenSystemsEdit = 1165;
constexpr int kMeasuresSpin = 1168;
constexpr int kMeasuresEdit = 1185;
constexpr int kSetMeasuresBox = 1158;
constexpr int kPunctuationBox = 1182;
constexpr int kIndentsBox = 2008;
constexpr int kSpacingBox = 2009;
// The indent's caption and unit, then the spacing's three units and three captions.
constexpr int kIndentCaption = 2078;
constexpr int kIndentUnit = 2079;
// The first entry is kIndentUnit, which is enabled with the indent; the other three go with the
// spacing section. EnableSections spells out the same ids, so the two lists have to change
// together.
constexpr int kUnitLabels[] = {2079, 2080, 2081, 2082};
}  // namespace

CFormatScoreDlg::CFormatScoreDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    for (int box : {kSetMeasuresBox, kPunctuationBox, kIndentsBox, kSpacingBox})
        MapControl(BN_CLICKED, static_cast<UINT>(box), [this] { OnBoxClicked(); });
}

// The boxes are exchanged before the edits because, on saving, the tests below rely on the flags
// just read.
void CFormatScoreDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kMeasuresSpin, m_spin);
    DDX_Check(dx, kSetMeasuresBox, m_bSetMeasures);
    DDX_Check(dx, kPunctuationBox, m_bPunctuation);
    DDX_Check(dx, kIndentsBox, m_bSetIndents);
    DDX_Check(dx, kSpacingBox, m_bSetSpacing);
    // A section whose box is clear keeps its values: what its disabled edits hold is not read.
    const bool save = dx->m_bSaveAndValidate != FALSE;
    // With m_nMeasures at 4, ticking the box, typing 6 and clearing the box again leaves 4: the
    // clearing click saves with m_bSetMeasures at 0 and skips the edit. Loading fills the edit
    // whatever the box says.
    if (!save || m_bSetMeasures) DDX_Text(dx, kMeasuresEdit, m_nMeasures);
    if (!save || m_bSetIndents) DDX_Text(dx, kFirstIndentEdit, m_dFirstIndent);
    if (!save || m_bSetSpacing) {
        DDX_Text(dx, kOverStaffEdit, m_dOverStaff);
        DDX_Text(dx, kBelowStaffEdit, m_dBelowStaff);
        DDX_Text(dx, kBetweenSystemsEdit, m_dBetweenSystems);
    }
    if (!save)
        for (int label : kUnitLabels) SetDlgItemText(label, m_strUnitName.c_str());
}

BOOL CFormatScoreDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_spin.m_hWnd) m_spin.SetRange(static_cast<short>(kMinMeasures), static_cast<short>(kMaxMeasures));
    EnableSections();
    return TRUE;
}

// The result of UpdateData is not needed: the greying must follow the click even if an edit holds
// text that cannot be converted.
void CFormatScoreDlg::OnBoxClicked() {
    UpdateData(TRUE);
    EnableSections();
}

void CFormatScoreDlg::EnableSections() {
    // The boxes as they show, also when a value could not be taken.
    EnableItems(*this, {kMeasuresEdit, kMeasuresSpin}, IsChecked(*this, kSetMeasuresBox));
    EnableItems(*this,
                {kOverStaffEdit, kBelowStaffEdit, kBetweenSystemsEdit, 2080, 2081, 2082, 2083, 2084, 2085},
                IsChecked(*this, kSpacingBox));
    EnableItems(*this, {kFirstIndentEdit, kIndentCaption, kIndentUnit}, IsChecked(*this, kIndentsBox));
}

// ---------------------------------------------------------------- CFirstPageDlg

namespace {
constexpr int kTitleBox = 1040;
constexpr int kComposerBox = 1041;
constexpr int kPartNameBox = 1042;
constexpr int kTitleEdit = 1152;
constexpr int kComposerEdit = 1153;
constexpr int kPartNameEdit = 1154;
constexpr int kTitleFontButton = 2012;
constexpr int kComposerFontButton = 2016;
}  // namespace

CFirstPageDlg::CFirstPageDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(EN_CHANGE, kTitleEdit, [this] { OnTextChange(kTitleEdit, kTitleBox); });
    MapControl(EN_CHANGE, kComposerEdit, [this] { OnTextChange(kComposerEdit, kComposerBox); });
    MapControl(EN_CHANGE, kPartNameEdit, [this] { OnTextChange(kPartNameEdit, kPartNameBox); });
    MapControl(BN_CLICKED, kTitleFontButton, [this] { ChooseTextFont(this, m_titleFont, m_titleColour); });
    MapControl(BN_CLICKED, kComposerFontButton,
               [this] { ChooseTextFont(this, m_composerFont, m_composerColour); });
}

void CFirstPageDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kTitleEdit, m_strTitle);
    DDX_Text(dx, kComposerEdit, m_strComposer);
    DDX_Text(dx, kPartNameEdit, m_strPartName);
    DDX_Check(dx, kTitleBox, m_bShowTitle);
    DDX_Check(dx, kComposerBox, m_bShowComposer);
    DDX_Check(dx, kPartNameBox, m_bShowPartName);
}

BOOL CFirstPageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Set only after the base call, so that OnTextChange ignores change notifications arriving
    // while the edits are first filled.
    m_bInitialised = true;
    return TRUE;
}

// Acts at a length of exactly one. Typing "Sonata" ticks the box at the "S"; if the user then
// clears it, the remaining letters leave it clear. Deleting back to one character ticks it again.
void CFirstPageDlg::OnTextChange(int edit, int box) {
    if (!m_bInitialised) return;
    CWnd* control = GetDlgItem(edit);
    if (control && control->GetWindowTextLength() == 1) CheckDlgButton(box, BST_CHECKED);
}

// ---------------------------------------------------------------- CAddEmptyPagesDlg

namespace {
constexpr int kSystemsEdit = 1185;
constexpr int kSystemsSpin = 1168;
constexpr int kPageMeasuresEdit = 1162;
constexpr int kPageMeasuresSpin = 1170;
}  // namespace

CAddEmptyPagesDlg::CAddEmptyPagesDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CAddEmptyPagesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kSystemsSpin, m_systemsSpin);
    DDX_Control(dx, kPageMeasuresSpin, m_measuresSpin);
    // A count below 1 is refused; any larger one goes to the command as typed.
    DDX_Text(dx, kSystemsEdit, m_nSystems);
    // Each range check directly follows the exchange of its own edit, so that a refusal concerns
    // the control just read.
    DDV_MinMaxInt(dx, m_nSystems, kMinSystems, std::numeric_limits<int>::max());
    DDX_Text(dx, kPageMeasuresEdit, m_nMeasures);
    DDV_MinMaxInt(dx, m_nMeasures, kMinMeasures, std::numeric_limits<int>::max());
}

BOOL CAddEmptyPagesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The upper limit here binds the spin's arrows, not the typed number, which DoDataExchange
    // checks against the largest int.
    if (m_systemsSpin.m_hWnd)
        m_systemsSpin.SetRange(static_cast<short>(kMinSystems), static_cast<short>(kMaxSystems));
    if (m_measuresSpin.m_hWnd)
        m_measuresSpin.SetRange(static_cast<short>(kMinMeasures), static_cast<short>(kMaxMeasures));
    return TRUE;
}

// ---------------------------------------------------------------- CUnifyScoreDlg

namespace {
constexpr int kKeysBox = 1040;
constexpr int kTimesBox = 1041;
constexpr int kClefsBox = 1042;
// DDX_Radio numbers the buttons by their order in the group, not by id, so this lower id does not
// make it the first choice.
constexpr int kFirstMeasureRadio = 1056;
constexpr int kTopmostStaffRadio = 1057;
constexpr int kParseChangesBox = 1158;
constexpr int kNoLaunchBox = 1182;
}  // namespace

// Only these two boxes have dependent controls, so the times box needs no handler.
CUnifyScoreDlg::CUnifyScoreDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(BN_CLICKED, kKeysBox, [this] { OnBoxClicked(); });
    MapControl(BN_CLICKED, kClefsBox, [this] { OnBoxClicked(); });
}

void CUnifyScoreDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kKeysBox, m_bUnifyKeys);
    // The group starts at "Based on Topmost Staffline" (0).
    DDX_Radio(dx, kTopmostStaffRadio, m_nKeyBasis);
    DDX_Check(dx, kTimesBox, m_bUnifyTimes);
    DDX_Check(dx, kClefsBox, m_bUnifyClefs);
    DDX_Check(dx, kParseChangesBox, m_bParseChanges);
    DDX_Check(dx, kNoLaunchBox, m_bNoLaunch);
}

BOOL CUnifyScoreDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableOptions();
    return TRUE;
}

// Keeps the no-launch choice even when the dialog is cancelled; it must be read before the base
// call ends the dialog. Without the GetDlgItem test, a missing box would read as unchecked and
// reset the member to 0.
void CUnifyScoreDlg::OnCancel() {
    if (GetDlgItem(kNoLaunchBox)) m_bNoLaunch = IsChecked(*this, kNoLaunchBox) ? 1 : 0;
    CDialog::OnCancel();
}

void CUnifyScoreDlg::OnBoxClicked() {
    UpdateData(TRUE);
    EnableOptions();
}

// Disabling does not clear anything, and DoDataExchange still reads the disabled controls:
// m_bParseChanges can be 1 while m_bUnifyClefs is 0.
void CUnifyScoreDlg::EnableOptions() {
    EnableItems(*this, {kTopmostStaffRadio, kFirstMeasureRadio}, IsChecked(*this, kKeysBox));
    EnableItems(*this, {kParseChangesBox}, IsChecked(*this, kClefsBox));
}
