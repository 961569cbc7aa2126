/*
 * Edits the staff gaps and line distances of the current system, along with its system spacing and
 * top offset, and shows each change in the score at once. Typing and spin clicks both end in
 * OnValueChanged, which records the value in m_changes; ApplySpacing then aborts the open
 * transaction and replays everything recorded. OK ends the transaction and Cancel aborts it.
 * m_nEditedRow is the row under in-place edit, or -1, and m_bReady and m_nSetting keep the
 * dialog's own writes to its fields from being taken for user input.
 */
#include "dialogs/spacing_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/combo_rows.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "score/layout_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"

namespace {

// The list's columns: number, name, abbreviation, top, bottom and line distance.
int g_tabStops[] = {15, 66, 94, 143, 200, 255, 0};
// Columns from here on are editable; subtracting this from a column gives its index in kRowFields
// and in a row's recorded changes.
constexpr int kTopColumn = 3;
constexpr int kFields = 3;
// Per field: its in-place edit, its spin, the spin's positions per unit and its range.
struct Field {
    int edit;
    int spin;
    double scale;
    int low, high;
};
// A spin holds whole numbers, so its position is the value times the scale. Positions 1 to 1000
// mean 0.1 to 100.0 for the two gaps but 0.01 to 10.00 for the line distance.
constexpr Field kRowFields[kFields] = {
    {CENFSpacingDlg::kTopEdit, CENFSpacingDlg::kTopSpin, 10.0, 1, 1000},
    {CENFSpacingDlg::kBottomEdit, CENFSpacingDlg::kBottomSpin, 10.0, 1, 1000},
    {CENFSpacingDlg::kLineEdit, CENFSpacingDlg::kLineSpin, 100.0, 1, 1000},
};
constexpr Field kSystemSpacingField{CENFSpacingDlg::kSystemSpacingEdit, CENFSpacingDlg::kSystemSpacingSpin,
                                    10.0, 1, 1000};
constexpr Field kTopOffsetField{CENFSpacingDlg::kTopOffsetEdit, CENFSpacingDlg::kTopOffsetSpin, 1.0, -3200,
                                3200};

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double Rounded(double value, double step) { return std::round(value / step) * step; }

// The text of an edit as a number; false when it is not one.
bool ReadNumber(CWnd* dialog, int id, double& value) {
    // A missing control leaves the text empty, which then fails as not a number.
    CString text;
    if (CWnd* edit = dialog->GetDlgItem(id)) edit->GetWindowText(text);
    const char* begin = text.c_str();
    while (*begin == ' ') ++begin;
    char* end = nullptr;
    value = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ') ++end;
    // Only spaces may follow the number. "12." passes as 12, while "-", "12x" and "inf" are
    // refused.
    return *end == '\0' && std::isfinite(value);
}

// Value i (0 top, 1 bottom, 2 line distance) of ROW.
std::int32_t RowValue(const LineStaff& row, int i) {
    return i == 0 ? row.GetGapAbove() : i == 1 ? row.GetGapBelow() : row.GetLineDistance();
}

}  // namespace

CENFSpacingDlg::CENFSpacingDlg(CWnd* parent) : CEMFPrevNextDialog(kTemplate, parent) {
    // The handlers run long after this loop, so each captures its id by value; that id is how the
    // shared handler knows which field changed.
    for (int id : {kTopEdit, kBottomEdit, kLineEdit, kSystemSpacingEdit, kTopOffsetEdit})
        MapControl(EN_CHANGE, UINT(id), [this, id] { OnValueChanged(id); });
    for (int spin : {kTopSpin, kBottomSpin, kLineSpin, kSystemSpacingSpin, kTopOffsetSpin})
        MapNotify(UDN_DELTAPOS, UINT(spin),
                  [this, spin](NMHDR* header, LRESULT* result) { OnSpin(spin, header, result); });
    MapControl(BN_CLICKED, kCopy, [this] { OnCopy(); });
}

// One millimetre is 360 layout units, and the other unit is 2.54 times as long. 1800 units show as
// 5.0 or as about 1.97.
double CENFSpacingDlg::ToDialogUnit(std::int32_t units, bool millimetres) {
    return millimetres ? units / 360.0 : units / 914.4;
}

std::int32_t CENFSpacingDlg::ToLayoutUnits(double value, bool millimetres) {
    const double units = std::round(value * (millimetres ? 360.0 : 914.4));
    // Clamped while still a double, because casting a value outside the range of int32 is
    // undefined. ReadNumber has already refused NaN and infinity.
    return static_cast<std::int32_t>(std::clamp(units, double(INT32_MIN), double(INT32_MAX)));
}

bool CENFSpacingDlg::Millimetres() const {
    return ly::PreferenceIntOr(ly::GetProgramSettings(), kPageUnitPreference, 0) != 0;
}

// Null without an editor, or when its layout stamp check fails, so callers must test the result.
// They ask again after each update rather than keep the pointer.
ScoreLine* CENFSpacingDlg::Line() const {
    return m_pEditor && m_pEditor->CheckLayoutStamp() ? m_pEditor->GetCurrentLine() : nullptr;
}

void CENFSpacingDlg::DoDataExchange(CDataExchange* dx) {
    CEMFPrevNextDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kCopyTarget, m_nCopyTarget);
    // The dialog writes the values itself (in its own formats); reading them validates them.
    if (!dx->m_bSaveAndValidate) return;
    DDX_Text(dx, kTopEdit, m_dTopDistance);
    DDX_Text(dx, kBottomEdit, m_dBottomDistance);
    DDX_Text(dx, kLineEdit, m_dLineDistance);
    DDX_Text(dx, kSystemSpacingEdit, m_dSystemSpacing);
    DDX_Text(dx, kTopOffsetEdit, m_dTopOffset);
}

BOOL CENFSpacingDlg::OnInitDialog() {
    // The entries have to exist before data exchange selects one by index. Their order matters,
    // since OnCopy compares that index with kNextSystems.
    ly::FillComboOnce(*this, kCopyTarget, {"Next systems", "All systems"});
    CEMFPrevNextDialog::OnInitDialog();
    m_list.SubclassDlgItem(kList, this);
    m_list.ResetContent();
    // The closing zero of g_tabStops is not a tab stop, hence the minus one.
    m_list.SetTabStops(static_cast<int>(std::size(g_tabStops)) - 1, g_tabStops);
    m_list.SetStyleFlags(0x10015);
    m_list.SetBackgroundColourIndex(COLOR_BTNFACE);
    m_list.SetCellMargin(6);
    FillRows();
    for (const Field& f : {kRowFields[0], kRowFields[1], kRowFields[2], kSystemSpacingField, kTopOffsetField})
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(f.spin))) spin->SetRange32(f.low, f.high);
    // Has to be set before Refresh, which opens the transaction that later edits are recorded in.
    m_pTransaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    Refresh();
    // Set last, so that change messages sent while the fields are first filled are ignored.
    m_bReady = true;
    return TRUE;
}

// Setting an edit's text sends EN_CHANGE before the call returns. While the count is above zero
// OnValueChanged ignores it, so showing a value does not record it as a change.
void CENFSpacingDlg::SetText(int id, const char* text) {
    ++m_nSetting;
    SetDlgItemText(id, text);
    --m_nSetting;
}

// Starts over on the current line: drops the recorded changes, opens a transaction and reloads the
// fields. An earlier transaction should be closed by then, as OnCopy does through
// CommitPendingEdit.
void CENFSpacingDlg::Refresh() {
    m_changes = Changes{};
    if (m_pTransaction) m_pTransaction->Begin(kChangeSpacingName);
    const ScoreLine* line = Line();
    // Remembered so that FollowLineOf can return to this system after an update of the layout.
    m_pLineBar = CurrentLineBar();
    const bool mm = Millimetres();
    // Rounded to the decimals shown, so that the member and the text in the edit agree.
    m_dSystemSpacing = line ? Rounded(ToDialogUnit(line->GetTopGap(), mm), 0.1) : 0.0;
    m_dTopOffset = line ? std::round(ToDialogUnit(line->GetHeaderGap(), mm)) : 0.0;
    FillRows();
    PutValues();
    SetSpinPositions();
}

void CENFSpacingDlg::PutValues() {
    SetText(kTopEdit, Fixed(m_dTopDistance, 1).c_str());
    SetText(kBottomEdit, Fixed(m_dBottomDistance, 1).c_str());
    SetText(kLineEdit, Fixed(m_dLineDistance, 2).c_str());
    SetText(kSystemSpacingEdit, Fixed(m_dSystemSpacing, 1).c_str());
    SetText(kTopOffsetEdit, Fixed(m_dTopOffset, 0).c_str());
}

// Keeps the spins in step with the values, so that the next arrow click starts from what was
// typed. lround matters because products can fall just short: 0.29 * 100 is slightly under 29 and
// would be cut to 28.
void CENFSpacingDlg::SetSpinPositions() {
    const double values[] = {m_dTopDistance, m_dBottomDistance, m_dLineDistance, m_dSystemSpacing,
                             m_dTopOffset};
    const Field fields[] = {kRowFields[0], kRowFields[1], kRowFields[2], kSystemSpacingField,
                            kTopOffsetField};
    for (int i = 0; i < 5; ++i)
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(fields[i].spin)))
            spin->SetPos32(static_cast<int>(std::lround(values[i] * fields[i].scale)));
}

void CENFSpacingDlg::FillRows() {
    // The list may not be attached to its window yet.
    if (!m_list.m_hWnd) return;
    const int top = m_list.GetTopIndex();
    m_list.ResetContent();
    const ScoreLine* line = Line();
    if (!line) return;
    const bool mm = Millimetres();
    // List rows follow the order of GetRows, which lets StartEdit use a list index as the index of
    // the staff row.
    for (const auto& row : line->GetRows()) {
        const auto* staff = dynamic_cast<const CStaff*>(row->GetStaff());
        CString text;
        text.Format("%i.\t%s\t%s\t%.1lf\t%.1lf\t%.2lf", row->GetStaffNumber() + 1,
                    staff ? staff->GetName() : std::string(),
                    staff ? staff->GetAbbreviation() : std::string(), ToDialogUnit(row->GetGapAbove(), mm),
                    ToDialogUnit(row->GetGapBelow(), mm), ToDialogUnit(row->GetLineDistance(), mm));
        const int index = m_list.AddString(text);
        m_list.SetRowEnabled(index, 1);
    }
    // Refilling resets the scroll position, so the old one is restored if that row still exists.
    if (top > 0 && top < m_list.GetCount()) m_list.SetTopIndex(top);
}

void CENFSpacingDlg::OnLButtonDown(UINT flags, CPoint point) {
    CEMFPrevNextDialog::OnLButtonDown(flags, point);
    // Closes any edit in progress first. That refills and enables the list, so the tests below see
    // it in its normal state.
    EndInPlaceEdit();
    if (!m_list.m_hWnd || !m_list.IsWindowEnabled()) return;
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    // The click is in dialog client coordinates, so the list's screen rectangle is converted to
    // match.
    ScreenToClient(&listRect);
    if (!listRect.PtInRect(point)) return;
    // The row under the mouse is selected (a click that reached the dialog past a disabled list
    // too).
    CPoint inList = point;
    MapWindowPoints(&m_list, &inList, 1);
    BOOL outside = FALSE;
    const int row = static_cast<int>(m_list.ItemFromPoint(inList, outside));
    if (outside || row < 0 || row >= m_list.GetCount()) return;
    if (m_list.GetCurSel() != row) m_list.SetCurSel(row);
    ListCell cell;
    CRect rect;
    if (GetListCellUnderCursor(m_list, g_tabStops, cell, &rect, true) < 0) return;
    if (m_list.IsRowEnabled(cell.row) != 1) return;
    // Number, name and abbreviation cannot be edited; only the three distance columns open an
    // edit.
    if (cell.column < kTopColumn || cell.column >= kTopColumn + kFields) return;
    StartEdit(cell.column, cell.row, rect);
}

// Loads all three distances of the row, though only the clicked column's edit is opened, because
// PutValues and SetSpinPositions write every field.
void CENFSpacingDlg::StartEdit(int column, int row, const CRect& cell) {
    const ScoreLine* line = Line();
    const LineStaff* staffRow = line ? line->GetRow(row) : nullptr;
    if (!staffRow) return;
    m_nEditedRow = row;
    const bool mm = Millimetres();
    m_dTopDistance = Rounded(ToDialogUnit(staffRow->GetGapAbove(), mm), 0.1);
    m_dBottomDistance = Rounded(ToDialogUnit(staffRow->GetGapBelow(), mm), 0.1);
    m_dLineDistance = Rounded(ToDialogUnit(staffRow->GetLineDistance(), mm), 0.01);
    m_list.Invalidate();
    PutValues();
    const Field& field = kRowFields[column - kTopColumn];
    BeginEdit(m_list, field.edit, cell);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(field.spin));
    if (spin) {
        spin->SetBuddy(GetDlgItem(field.edit));
        spin->ShowWindow(SW_SHOW);
    }
    SetSpinPositions();
}

// Only closes the edit; the value was already applied while it was typed. Does nothing when no row
// is being edited.
void CENFSpacingDlg::EndInPlaceEdit() {
    if (m_nEditedRow < 0) return;
    const int row = m_nEditedRow;
    // Cleared before the controls are hidden, so that a late change message from a row field is
    // dropped by OnValueChanged.
    m_nEditedRow = -1;
    for (const Field& f : kRowFields) {
        CWnd* edit = GetDlgItem(f.edit);
        if (edit && edit->IsWindowVisible()) {
            edit->ShowWindow(SW_HIDE);
            if (CWnd* spin = GetDlgItem(f.spin)) spin->ShowWindow(SW_HIDE);
        }
    }
    // Shows the applied values in the list. Refilling drops the selection, so it is set again
    // afterwards.
    FillRows();
    m_list.SetCurSel(row);
    m_list.EnableWindow(TRUE);
}

void CENFSpacingDlg::OnValueChanged(int id) {
    if (!m_bReady || m_nSetting) return;
    const bool rowField = id == kTopEdit || id == kBottomEdit || id == kLineEdit;
    // Without a row under edit the index would be -1, and the map would gain an entry for a row
    // that does not exist.
    if (rowField && m_nEditedRow < 0) return;
    double value = 0.0;
    // A text that is not a number yet (while it is typed) changes nothing.
    if (!ReadNumber(this, id, value)) return;
    const std::int32_t units = ToLayoutUnits(value, Millimetres());
    switch (id) {
        case kTopEdit:
            m_dTopDistance = value;
            // Creates the row's entry on first use and leaves its other two values empty, so that
            // only distances the user touched are written back. Typing 5 in millimetres on row 1
            // stores 1800 in rows[1][0].
            m_changes.rows[m_nEditedRow][0] = units;
            break;
        case kBottomEdit:
            m_dBottomDistance = value;
            m_changes.rows[m_nEditedRow][1] = units;
            break;
        case kLineEdit:
            m_dLineDistance = value;
            m_changes.rows[m_nEditedRow][2] = units;
            break;
        case kSystemSpacingEdit:
            m_dSystemSpacing = value;
            m_changes.systemSpacing = units;
            break;
        case kTopOffsetEdit:
            m_dTopOffset = value;
            m_changes.topOffset = units;
            break;
        default:
            return;
    }
    ApplySpacing();
    SetSpinPositions();
}

void CENFSpacingDlg::ApplySpacing() {
    if (!m_pTransaction || !m_pEditor) return;
    // Takes back what was applied so far, then everything in m_changes is applied to the original
    // state. Typing 1, 12 and 12.5 in turn thus leaves a single change to 12.5 instead of three
    // stacked ones.
    m_pTransaction->Abort();
    m_pTransaction->Begin(kChangeSpacingName);
    // The abort may have changed the layout, so the edited system is found again through its bar
    // before Line is asked; the same is done after the update below.
    FollowLineOf(m_pLineBar);
    if (ScoreLine* line = Line()) {
        for (const auto& [index, values] : m_changes.rows) {
            LineStaff* row = line->GetRow(index);
            if (!row) continue;
            // The setter names do not follow the columns: First takes the gap above, the plain one
            // the gap below and Last the line distance. Empty entries are skipped.
            if (values[0]) row->SetMeasureSpacingFirst(*m_pTransaction, *values[0]);
            if (values[1]) row->SetMeasureSpacing(*m_pTransaction, *values[1]);
            if (values[2]) row->SetMeasureSpacingLast(*m_pTransaction, *values[2]);
        }
        if (m_changes.systemSpacing)
            line->SetBarParam(*m_pTransaction, ly::kBarTopGap, *m_changes.systemSpacing, false);
        if (m_changes.topOffset) line->SetFirstBarHeaderGap(*m_pTransaction, *m_changes.topOffset);
    }
    m_pEditor->UpdateAfterEdit();
    FollowLineOf(m_pLineBar);
    RedrawEditorView();
}

void CENFSpacingDlg::OnSpin(int spinId, NMHDR* header, LRESULT* result) {
    // Zero lets the spin control go ahead with its own move.
    if (result) *result = 0;
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(spinId));
    if (!change || !spin) return;
    int low = 0, high = 0;
    spin->GetRange(low, high);
    // The message arrives before the move, so the new position is the old one plus the step. The
    // limits are ordered first because a spin's range may be given reversed, and clamp needs low
    // before high.
    const int position = std::clamp(change->iPos + change->iDelta, std::min(low, high), std::max(low, high));
    std::string text;
    int edit = 0;
    // The factors here undo the scales in the Field tables and must change with them: position 125
    // gives 12.5 for a gap and 1.25 for a line distance. The text is then set without SetText,
    // whose count would make OnValueChanged ignore it.
    if (spinId == kLineSpin) {
        text = Fixed(position * 0.01, 2);
        edit = kLineEdit;
    } else if (spinId == kTopOffsetSpin) {
        text = Fixed(position, 0);
        edit = kTopOffsetEdit;
    } else {
        text = Fixed(position * 0.1, 1);
        edit = spinId == kTopSpin ? kTopEdit : spinId == kBottomSpin ? kBottomEdit : kSystemSpacingEdit;
    }
    // The new text applies the value as typed text does.
    SetDlgItemText(edit, text.c_str());
}

void CENFSpacingDlg::OnCopy() {
    // Ends the in-place edit but keeps m_changes, which are still needed below.
    EndInPlaceEdit();
    if (!UpdateData(TRUE) || !m_pTransaction || !m_pEditor) return;
    ScoreLine* line = Line();
    if (!line) return;
    // The system's values as they now stand, to the end of the part or in every system.
    const std::int32_t spacing = m_changes.systemSpacing.value_or(line->GetTopGap());
    struct RowValues {
        CStaff* staff;
        int index;
        std::int32_t v[kFields];
    };
    // All values are gathered before anything is written, so the copy does not read back its own
    // changes.
    std::vector<RowValues> rows;
    for (int i = 0; i < static_cast<int>(line->GetRows().size()); ++i) {
        const LineStaff* row = line->GetRow(i);
        // The staff is null when the row's staff is not a CStaff; copying to all systems skips
        // such rows.
        RowValues values{const_cast<CStaff*>(dynamic_cast<const CStaff*>(row->GetStaff())), i, {}};
        for (int f = 0; f < kFields; ++f) {
            const auto found = m_changes.rows.find(i);
            const std::optional<std::int32_t> changed =
                found != m_changes.rows.end() ? found->second[std::size_t(f)] : std::nullopt;
            values.v[f] = changed.value_or(RowValue(*row, f));
        }
        rows.push_back(values);
    }
    if (m_nCopyTarget == kNextSystems) {
        for (const RowValues& r : rows)
            line->SetStaffSpacing(*m_pTransaction, r.index, r.v[0], r.v[1], r.v[2], true);
        line->SetBarParam(*m_pTransaction, ly::kBarTopGap, spacing, true);
    } else if (CPart* part = m_pEditor->GetCurrentPart()) {
        part->SetBarParam0(*m_pTransaction, spacing);
        for (const RowValues& r : rows)
            if (r.staff) r.staff->SetSpacingAll(*m_pTransaction, r.v[0], r.v[1], r.v[2]);
    }
    // Ends the transaction with the copy in it, so a later Cancel does not take the copy back.
    // Refresh then opens a new transaction for further edits.
    CommitPendingEdit();
    m_pEditor->UpdateAfterEdit();
    FollowLineOf(m_pLineBar);
    Refresh();
    RedrawEditorView();
    EnableNavigationButtons(true);
}

BOOL CENFSpacingDlg::CommitPendingEdit() {
    EndInPlaceEdit();
    m_nEditedRow = -1;
    if (m_pTransaction && m_pTransaction->IsOpen()) m_pTransaction->End();
    // Forgets the recorded changes, so that a later ApplySpacing does not replay them on another
    // system.
    m_changes = Changes{};
    return TRUE;
}

BOOL CENFSpacingDlg::QueryApplyChanges() { return CommitPendingEdit(); }

void CENFSpacingDlg::OnOK() {
    // While a cell is being edited, OK only closes that edit; a second OK closes the dialog.
    if (m_nEditedRow >= 0) {
        EndInPlaceEdit();
        return;
    }
    // A field that fails validation keeps the dialog and its transaction open.
    if (!UpdateData(TRUE)) return;
    if (m_pTransaction && m_pTransaction->IsOpen()) m_pTransaction->End();
    EndDialog(IDOK);
}

void CENFSpacingDlg::OnCancel() {
    // Takes back only what was done since the last Begin; anything ended earlier by a copy or an
    // applied change stays. The editor is then updated so that the view shows the restored values.
    if (m_pTransaction) m_pTransaction->Abort();
    if (m_pEditor) {
        m_pEditor->UpdateAfterEdit();
        FollowLineOf(m_pLineBar);
    }
    RedrawEditorView();
    EndDialog(IDCANCEL);
}
