/*
 * Shows the staves of the current part as rows, lets the user check the rows that the current
 * system's staves should move to, and carries the move out as one transaction. LoadRows rebuilds
 * the whole row state from the editor and runs after each change; BindCheckBoxes then lays a fixed
 * set of check boxes over whichever rows are scrolled into view. Check states therefore live in
 * m_rowChecked, not in the boxes. Applying needs as many checked rows as there are shown staves,
 * and a refusal leaves the user's checks in place.
 */
#include "dialogs/relink_dialog.h"

#include <algorithm>

#include "dialogs/combo_rows.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// SetTabStops gets the array size less one, so 86 and 140 are passed and the closing 0 is not.
int g_tabStops[] = {86, 140, 0};
// Indexed by the selection in "Apply To", so the order must match the texts put in the combo box
// by OnInitDialog.
constexpr int kApplyCodes[] = {CRelinkDlg::kApplySystem, CRelinkDlg::kApplyFollowing};

}  // namespace

CRelinkDlg::CRelinkDlg(CWnd* parent) : CEMFPrevNextDialog(kTemplate, parent) {
    // The handler captures the box number, not a row: which row a box stands for depends on the
    // scroll position at the time of the click.
    for (int k = 0; k < kChecks; ++k)
        MapControl(BN_CLICKED, UINT(kFirstCheck + k), [this, k] { OnRowCheck(k); });
    MapControl(BN_CLICKED, kApply, [this] {
        if (ApplyChanges()) EnableNavigationButtons(true);
    });
}

void CRelinkDlg::DoDataExchange(CDataExchange* dx) {
    CEMFPrevNextDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kApplyTo, m_nApplyTo);
    DDX_Check(dx, kMergeWith, m_bMergeWith);
}

BOOL CRelinkDlg::OnInitDialog() {
    // Filled before the base initialisation, so that index 0 has an entry to select when the data
    // exchange runs.
    ly::FillComboOnce(*this, kApplyTo, {"System", "System +"});
    m_nApplyTo = 0;  // "System"
    CEMFPrevNextDialog::OnInitDialog();
    m_list.SubclassDlgItem(kList, this);
    m_list.SetTabStops(static_cast<int>(std::size(g_tabStops)) - 1, g_tabStops);
    m_list.SetStyleFlags(0x10010);
    m_list.SetBackgroundColourIndex(COLOR_BTNFACE);
    m_list.SetCellMargin(6);
    for (int id : {kNameCombo, kNameEdit})
        if (CWnd* hidden = GetDlgItem(id)) hidden->ShowWindow(SW_HIDE);
    LoadRows();
    return TRUE;
}

std::string CRelinkDlg::FormatRow(int row) {
    // A row out of range or without a staff gives an empty text instead of an access past the
    // vector.
    if (row < 0 || row >= static_cast<int>(m_staves.size()) || !m_staves[std::size_t(row)]) return {};
    const CStaff* staff = m_staves[std::size_t(row)];
    return staff->GetName() + "\t" + staff->GetAbbreviation();
}

void CRelinkDlg::LoadRows() {
    m_staves.clear();
    m_nShownCount = 0;
    // When the layout stamp check fails there is no line to read: the rows still appear, but none
    // is checked and the shown count stays 0.
    const ScoreLine* line =
        m_pEditor && m_pEditor->CheckLayoutStamp() ? m_pEditor->GetCurrentLine() : nullptr;
    CPart* part = m_pEditor ? m_pEditor->GetCurrentPart() : nullptr;
    const CSystemManager* grid = part ? part->GetGrid() : nullptr;
    m_nRowCount = grid ? grid->CountNormalStaves() : 0;
    for (int n = 0; n < m_nRowCount; ++n) m_staves.push_back(grid->GetNormalStaff(n));
    // Both vectors start out equal; ApplyRelink later compares them to see whether the user really
    // changed something.
    m_rowChecked.assign(std::size_t(m_nRowCount), 0);
    m_rowInSystem.assign(std::size_t(m_nRowCount), 0);
    if (line && grid)
        for (int n = 0; n < line->CountVisibleStaves(); ++n) {
            const LineStaff* row = line->GetVisibleStaff(n);
            const auto* staff = row ? dynamic_cast<const CStaff*>(row->GetStaff()) : nullptr;
            // A shown ossia staff goes along with its staff: it marks no row and is not counted.
            if (!staff || staff->GetOssiaKind() != CStaff::kNormal) continue;
            const int index = grid->IndexAmongNormalStaves(staff);
            // A staff that has no row in this part is passed over before it is counted, as the
            // count is what the checked rows must match.
            if (index < 0 || index >= m_nRowCount) continue;
            ++m_nShownCount;
            m_rowChecked[std::size_t(index)] = 1;
            m_rowInSystem[std::size_t(index)] = 1;
        }
    m_nCheckedCount = m_nShownCount;
    m_bModified = 0;
    if (m_list.m_hWnd) {
        m_list.ResetContent();
        for (int row = 0; row < m_nRowCount; ++row) m_list.AddString(FormatRow(row).c_str());
    }
    BindCheckBoxes();
}

void CRelinkDlg::BindCheckBoxes() {
    // The boxes are reused while scrolling: box k stands for row top + k, so with row 3 on top,
    // box 2 shows row 5.
    const int top = m_list.m_hWnd && m_list.GetCount() > 0 ? m_list.GetTopIndex() : 0;
    CRect client;
    if (m_list.m_hWnd) m_list.GetClientRect(&client);
    for (int k = 0; k < kChecks; ++k) {
        auto* box = static_cast<CButton*>(GetDlgItem(kFirstCheck + k));
        if (!box) continue;
        const int row = top + k;
        CRect rect;
        // Only the rows in view have a check box, each at its row's height.
        const bool shown = row < m_nRowCount && m_list.m_hWnd && m_list.GetItemRect(row, &rect) != LB_ERR &&
                           rect.bottom <= client.bottom;
        if (shown) {
            // The row's rectangle goes from list to screen to dialog coordinates. The box keeps
            // its left edge and size and is centred in the row: row top 40, row height 20 and box
            // height 14 give a top of 43.
            m_list.ClientToScreen(&rect);
            ScreenToClient(&rect);
            CRect boxRect;
            box->GetWindowRect(&boxRect);
            ScreenToClient(&boxRect);
            box->MoveWindow(boxRect.left, rect.top + (rect.Height() - boxRect.Height()) / 2, boxRect.Width(),
                            boxRect.Height(), TRUE);
            box->SetCheck(m_rowChecked[std::size_t(row)] ? BST_CHECKED : BST_UNCHECKED);
        }
        box->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

void CRelinkDlg::OnRowCheck(int box) {
    if (!m_list.m_hWnd || m_list.GetCount() == 0) {
        m_bModified = 1;
        return;
    }
    const int row = m_list.GetTopIndex() + box;
    if (row < 0 || row >= m_nRowCount) return;
    const bool on = IsDlgButtonChecked(kFirstCheck + box) == BST_CHECKED;
    // The count moves only when the stored state really flips, so a repeated notification cannot
    // push it away from the number of checked rows.
    if (bool(m_rowChecked[std::size_t(row)]) != on) m_nCheckedCount += on ? 1 : -1;
    m_rowChecked[std::size_t(row)] = on ? 1 : 0;
    m_list.SetCurSel(row);
    m_bModified = 1;
}

void CRelinkDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // The window handle in lParam tells scrolling of the list from that of other bars. After the
    // list scrolls, the boxes have to be bound to the new top row.
    const MSG* message = GetCurrentMessage();
    if (message && m_list.m_hWnd && reinterpret_cast<HWND>(message->lParam) == m_list.m_hWnd) {
        BindCheckBoxes();
        return;
    }
    CEMFPrevNextDialog::OnVScroll(code, pos, bar);
}

BOOL CRelinkDlg::ApplyRelink() {
    if (!UpdateData(TRUE)) return FALSE;
    // The staves are matched one to one with the checked rows. Three staves shown and two rows
    // checked give a difference of 1 and the "check more" text; m_bModified stays set, so the edit
    // remains pending.
    if (m_nCheckedCount != m_nShownCount) {
        const unsigned difference =
            unsigned(m_nCheckedCount < m_nShownCount ? m_nShownCount - m_nCheckedCount
                                                     : m_nCheckedCount - m_nShownCount);
        CString text;
        AfxFormatString1(text, m_nCheckedCount < m_nShownCount ? kCheckMore : kUncheckMore,
                         std::to_string(difference).c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bModified = 0;
    // Nothing moves when the checked rows are the rows the system shows.
    if (m_rowChecked == m_rowInSystem) return TRUE;
    // Collected in ascending order, so checks on rows 3, 0 and 2 give {0, 2, 3} whatever the order
    // of the clicks. The length equals the shown count by the test above.
    std::vector<int> order;
    for (int row = 0; row < m_nRowCount; ++row)
        if (m_rowChecked[std::size_t(row)]) order.push_back(row);
    ScoreLine* line = m_pEditor && m_pEditor->CheckLayoutStamp() ? m_pEditor->GetCurrentLine() : nullptr;
    CPart* part = m_pEditor ? m_pEditor->GetCurrentPart() : nullptr;
    CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    if (!line || !part || !transaction) return TRUE;
    // An index outside the two entries falls back to this system alone.
    const int code = m_nApplyTo >= 0 && m_nApplyTo < 2 ? kApplyCodes[m_nApplyTo] : kApplySystem;
    // The move, the anchor update and the removal of emptied ossia staves share one transaction,
    // so they are recorded together.
    transaction->Begin(kRelinkName);
    line->ConvertVoices(*transaction, order.data(), static_cast<int>(order.size()), code);
    part->UpdateLongChunkAnchors(*transaction);
    part->RemoveEmptyOssiaStaves(*transaction);
    transaction->End();
    return TRUE;
}

BOOL CRelinkDlg::ApplyChanges() {
    // Taken before the edit, because it is a bar, not the line, that FollowLineOf uses to find the
    // system again after reformatting.
    const CSystem* bar = CurrentLineBar();
    if (!ApplyRelink()) return FALSE;
    if (m_pEditor) {
        if (CPart* part = m_pEditor->GetCurrentPart()) part->Reformat();
        m_pEditor->UpdateAfterEdit();
        FollowLineOf(bar);
        m_pEditor->UpdateAllViews();
    }
    // Read last, from the finished layout, so that the checks show where the staves are now.
    LoadRows();
    return TRUE;
}

BOOL CRelinkDlg::CommitPendingEdit() { return QueryApplyChanges(); }

void CRelinkDlg::Refresh() { LoadRows(); }

void CRelinkDlg::OnOK() {
    // A refused relink keeps the dialog open with the checks as they are.
    if (!ApplyChanges()) return;
    EndDialog(IDOK);
}

void CRelinkDlg::OnNavigate(int id) {
    const bool system = id == kPrevSystem || id == kNextSystem;
    // The box itself is asked, since m_bMergeWith is only as recent as the last data exchange.
    if (!system || !IsDlgButtonChecked(kMergeWith)) {
        CEMFPrevNextDialog::OnNavigate(id);
        return;
    }
    // Pending checks are settled before the merge; if that is refused, the merge does not take
    // place.
    if (!CommitPendingEdit()) return;
    Merge(id == kPrevSystem);
    LoadRows();
}

void CRelinkDlg::Merge(bool previous) {
    // Looked up here and not passed in, because settling the pending checks may have changed the
    // layout.
    ScoreLine* line = m_pEditor && m_pEditor->CheckLayoutStamp() ? m_pEditor->GetCurrentLine() : nullptr;
    CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    if (!line || !transaction) return;
    // Lines of different bar counts are refused with a message.
    if (previous ? !line->CanMergeWithPrevious() : !line->CanMergeWithNext()) return;
    // The bars that stay: the previous line's when merging into it, else this line's.
    const ScorePage* page = line->GetPage();
    const ScoreLine* kept = previous && page ? page->GetPrevLine(line, true) : line;
    const CSystem* bar = kept ? dynamic_cast<const CSystem*>(kept->GetFirstBar()) : nullptr;
    transaction->Begin(kMergeName);
    const bool merged = previous ? line->MergeWithPrevious(*transaction) : line->MergeWithNext(*transaction);
    // Half-merged systems are never kept.
    if (merged)
        transaction->End();
    else
        transaction->Abort();
    // Also runs after an abort, so the editor's state is brought up to date in either case.
    m_pEditor->UpdateAfterEdit();
    FollowLineOf(bar);
    RedrawEditorView();
    EnableNavigationButtons(true);
}
