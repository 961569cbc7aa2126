/*
 * Edits the caller's staff groups in place: the buttons pass the selected rows to m_groups, then
 * the checked boxes decide what is mended or derived, and the list is redrawn from the same
 * object. Both boxes can be switched at any time, and checking one applies it at once. OK closes
 * the dialog only when the groups pass the check.
 */
#include "dialogs/bracket_dialog.h"

#include <string>

#include "platform/cstring.h"
#include "platform/ddx.h"
#include "score/layout_seams.h"
#include "score/staff_groups.h"

CBracketDlg::CBracketDlg(StaffBracketList& groups, CWnd* parent)
    : CDialog(kTemplate, parent), m_groups(groups) {
    // The list draws from the same groups the buttons edit, so a change needs just a repaint and
    // no refilling of rows.
    m_list.SetGroups(&m_groups);
    MapControl(BN_CLICKED, kSetBrace,
               [this] { OnSetGroup(ly::kGroupBraceMember, ly::kGroupBraceStart, ly::kGroupBraceEnd); });
    MapControl(BN_CLICKED, kSetGrand,
               [this] { OnSetGroup(ly::kGroupGrandMember, ly::kGroupGrandStart, ly::kGroupGrandEnd); });
    MapControl(BN_CLICKED, kClearBrace, [this] { OnClearGroup(ly::kGroupBraceBits); });
    MapControl(BN_CLICKED, kClearGrand, [this] { OnClearGroup(ly::kGroupGrandBits); });
    MapControl(BN_CLICKED, kClearParts, [this] { OnClearGroup(ly::kGroupBraceBits | ly::kGroupGrandBits); });
    MapControl(BN_CLICKED, kSetBarlines, [this] { OnSetBarlines(); });
    MapControl(BN_CLICKED, kClearBarlines, [this] { OnClearBarlines(); });
    MapControl(BN_CLICKED, kCorrectionBox, [this] { OnCorrectionBox(); });
    MapControl(BN_CLICKED, kBreakBarlinesBox, [this] { OnBreakBarlinesBox(); });
    MapControl(LBN_SELCHANGE, kList, [this] { EnableButtons(); });
}

void CBracketDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Check(dx, kCorrectionBox, m_bCorrection);
    DDX_Check(dx, kBreakBarlinesBox, m_bBreakBarlines);
}

BOOL CBracketDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The rows were measured before the list was ours.
    m_list.SetItemHeight(0, CBracketListBox::kRowHeight);
    const int count = static_cast<int>(m_groups.GetEntries().size());
    // Unsorted: row I is entry I.
    for (int i = 0; i < count; ++i) m_list.AddString(m_groups.GetName(i).c_str());
    EnableButtons();
    return TRUE;
}

std::vector<int> CBracketDlg::SelectedRows() const {
    // Every selected row counts, however many there are.
    const int count = m_list.m_hWnd ? m_list.GetSelCount() : 0;
    std::vector<int> rows(static_cast<std::size_t>(count > 0 ? count : 0));
    // GetSelItems returns how many rows it copied, and the vector is cut to that.
    if (!rows.empty()) rows.resize(static_cast<std::size_t>(m_list.GetSelItems(count, rows.data())));
    return rows;
}

void CBracketDlg::OnSetGroup(std::uint32_t member, std::uint32_t start, std::uint32_t end) {
    m_groups.SetGroup(SelectedRows(), member, start, end);
    AfterBracketChange();
}

void CBracketDlg::OnClearGroup(std::uint32_t mask) {
    m_groups.ClearBits(SelectedRows(), mask);
    AfterBracketChange();
}

void CBracketDlg::AfterBracketChange() {
    // The boxes are read into their members first, since the decisions below use the members.
    // Correction runs before the barlines are taken from the brackets, so that they follow the
    // mended groups.
    UpdateData(TRUE);
    if (m_bCorrection) m_groups.CheckBracketGroups(true);
    if (m_bBreakBarlines) m_groups.BarlinesFromBrackets();
    Repaint();
}

void CBracketDlg::OnSetBarlines() {
    UpdateData(TRUE);
    m_groups.SetGroup(SelectedRows(), ly::kGroupBarlineMember, ly::kGroupBarlineStart, ly::kGroupBarlineEnd);
    if (m_bCorrection) m_groups.CheckBracketGroups(true);
    // Unlike AfterBracketChange, this has a step for the unchecked box too: the barline groups
    // just set by hand are completed instead of being taken from the brackets.
    if (m_bBreakBarlines)
        m_groups.BarlinesFromBrackets();
    else
        m_groups.CompleteBarlineGroups();
    Repaint();
}

void CBracketDlg::OnClearBarlines() {
    // No rows are passed: the whole list loses its barline groups, which is why EnableButtons does
    // not ask for a selection here.
    m_groups.ClearBarlineGroups();
    Repaint();
}

void CBracketDlg::OnCorrectionBox() {
    UpdateData(TRUE);
    // Unchecking the box leaves the groups as they are.
    if (m_bCorrection) {
        m_groups.CheckBracketGroups(true);
        Repaint();
    }
    EnableButtons();
}

void CBracketDlg::OnBreakBarlinesBox() {
    UpdateData(TRUE);
    if (m_bBreakBarlines) {
        m_groups.BarlinesFromBrackets();
        Repaint();
    }
    // The two barline buttons depend on this box, so they are updated whichever way it was
    // switched.
    EnableButtons();
}

void CBracketDlg::EnableButtons() {
    const bool selected = m_list.m_hWnd && m_list.GetSelCount() > 0;
    // The control is asked directly, because a selection change arrives here without UpdateData
    // and the member may be out of date.
    const bool breakBarlines = IsDlgButtonChecked(kBreakBarlinesBox) == BST_CHECKED;
    for (int id : {kSetBrace, kClearBrace, kSetGrand, kClearGrand, kClearParts})
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(selected);
    if (CWnd* button = GetDlgItem(kSetBarlines)) button->EnableWindow(selected && !breakBarlines);
    if (CWnd* button = GetDlgItem(kClearBarlines)) button->EnableWindow(!breakBarlines);
}

void CBracketDlg::Repaint() {
    if (m_list.m_hWnd) m_list.Invalidate(TRUE);
}

void CBracketDlg::OnOK() {
    // A negative result means no fault; otherwise it is the zero-based row, so row 2 is named as
    // part 3 in the message.
    const int fault = m_groups.CheckBracketGroups(false);
    if (fault < 0) {
        CDialog::OnOK();
        return;
    }
    // The faulty staff is selected alone and named; Retry goes back to the list.
    if (m_list.m_hWnd) {
        // In a multiple-selection list box, -1 clears all rows. SetSel sends no LBN_SELCHANGE, so
        // the buttons are updated by hand.
        m_list.SetSel(-1, FALSE);
        m_list.SetSel(fault, TRUE);
        EnableButtons();
    }
    CString text;
    const std::string number = std::to_string(fault + 1);
    AfxFormatString2(text, kErrorAtPart, number.c_str(), m_groups.GetName(fault).c_str());
    // Cancel does not undo the edits: they remain in the caller's list, and IDCANCEL is what tells
    // the caller not to apply them.
    if (AfxMessageBox(text, MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) EndDialog(IDCANCEL);
}
