/*
 * Moves a score editor by part, page and line from six buttons, and gives derived dialogs the
 * tools to edit list cells in place. A click runs OnNavigate, which asks CommitPendingEdit for
 * leave, moves the editor, redraws the view, calls Refresh and recomputes which buttons are
 * enabled. CommitPendingEdit, Refresh, ApplyChanges and FormatRow do nothing useful here and are
 * meant to be overridden. OnNavigate does not call QueryApplyChanges itself, so an override has to
 * do so where pending changes must be settled first.
 */
#include "dialogs/emf_prev_next_dialog.h"

#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/ddx.h"
#include "platform/input.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"

namespace {

// The six ids run without a gap from kPrevPart to kNextPart, and the loops below rely on this;
// m_navigation has the same size.
constexpr int kButtons = 6;
// Answers of the message box in QueryApplyChanges; a different answer counts as cancelling.
constexpr int kApplyAnswer = 6;
constexpr int kDiscardAnswer = 7;

// Whether the editor can move as button ID moves it.
bool CanMove(CScoreEditor& editor, int id) {
    switch (id) {
        case CEMFPrevNextDialog::kPrevPart:
            return editor.HasPreviousPart();
        case CEMFPrevNextDialog::kPrevPage:
            return editor.HasPreviousPage();
        case CEMFPrevNextDialog::kPrevSystem:
            return editor.HasPreviousLine();
        case CEMFPrevNextDialog::kNextSystem:
            return editor.HasNextLine();
        case CEMFPrevNextDialog::kNextPage:
            return editor.HasNextPage();
        case CEMFPrevNextDialog::kNextPart:
            return editor.HasNextPart();
        default:
            return false;
    }
}

// Does not test whether the move is possible; that is left to CanMove, which disables the buttons.
// The two switches have to pair the same ids with the same directions.
void Move(CScoreEditor& editor, int id) {
    switch (id) {
        case CEMFPrevNextDialog::kPrevPart:
            editor.GoToPreviousPart();
            break;
        case CEMFPrevNextDialog::kPrevPage:
            editor.GoToPreviousPage();
            break;
        case CEMFPrevNextDialog::kPrevSystem:
            editor.GoToPreviousLine();
            break;
        case CEMFPrevNextDialog::kNextSystem:
            editor.GoToNextLine();
            break;
        case CEMFPrevNextDialog::kNextPage:
            editor.GoToNextPage();
            break;
        case CEMFPrevNextDialog::kNextPart:
            editor.GoToNextPart();
            break;
        default:
            break;
    }
}

}  // namespace

CEMFPrevNextDialog::CEMFPrevNextDialog(UINT templateId, CWnd* parent) : CEMFDialog(templateId, parent) {
    for (int i = 0; i < kButtons; ++i)
        MapControl(BN_CLICKED, UINT(kPrevPart + i), [this, i] { OnNavigate(kPrevPart + i); });
}

BOOL CEMFPrevNextDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableNavigationButtons(true);
    return TRUE;
}

void CEMFPrevNextDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // A derived dialog's template may leave buttons out; their m_navigation entries then stay
    // unattached.
    for (int i = 0; i < kButtons; ++i)
        if (GetDlgItem(kPrevPart + i)) DDX_Control(dx, kPrevPart + i, m_navigation[i]);
}

void CEMFPrevNextDialog::OnNavigate(int id) {
    // A refusal leaves the editor, the rows and the buttons as they are.
    if (!CommitPendingEdit()) return;
    if (m_pEditor) {
        Move(*m_pEditor, id);
        RedrawEditorView();
        Refresh();
    }
    // The new place may be the first or last of its kind, so the buttons are worked out again
    // after the move.
    EnableNavigationButtons(true);
}

void CEMFPrevNextDialog::EnableNavigationButtons(bool enable) {
    for (int i = 0; i < kButtons; ++i) {
        CWnd* button = GetDlgItem(kPrevPart + i);
        if (!button) continue;
        // Without an editor there is nowhere to go.
        const bool on = enable && m_pEditor && CanMove(*m_pEditor, kPrevPart + i);
        button->EnableWindow(on ? TRUE : FALSE);
    }
}

void CEMFPrevNextDialog::FollowLineOf(const CSystem* bar) {
    if (!m_pEditor || !bar || !m_pEditor->CheckLayoutStamp()) return;
    const ScoreLine* now = m_pEditor->GetCurrentLine();
    // Already on the right line: the cursor is not moved.
    if (now && now->GetFirstBar() == bar) return;
    // The line is looked up in the current part alone. MoveCursorTo takes indexes, so the line is
    // turned into its page's place in the score and its own place on that page.
    CPart* part = m_pEditor->GetCurrentPart();
    ScoreLine* line = part ? part->FindLineOfObject(bar) : nullptr;
    ScorePage* page = line ? line->GetPage() : nullptr;
    CScore* score = m_pEditor->GetScore();
    if (!page || !score) return;
    m_pEditor->MoveCursorTo(score->IndexOfPage(page), page->IndexOfLine(line));
}

// CSystem stands for a bar here, not for a line of the score. The bar returned can be handed to
// FollowLineOf after a new layout to find the line again. The result is null when the line's first
// object is not a CSystem.
CSystem* CEMFPrevNextDialog::CurrentLineBar() const {
    if (!m_pEditor || !m_pEditor->CheckLayoutStamp()) return nullptr;
    const ScoreLine* line = m_pEditor->GetCurrentLine();
    return line ? dynamic_cast<CSystem*>(line->GetFirstBar()) : nullptr;
}

void CEMFPrevNextDialog::RedrawEditorView() {
    if (m_pEditor) m_pEditor->RedrawView();
}

void CEMFPrevNextDialog::BeginEdit(CListBox& list, int controlId, const CRect& cell) {
    CWnd* control = GetDlgItem(controlId);
    if (!control) return;
    control->MoveWindow(cell.left, cell.top, cell.Width(), cell.Height(), TRUE);
    control->BringWindowToTop();
    control->ShowWindow(SW_SHOW);
    control->SendMessage(EM_SETSEL, 0, -1);
    control->SendMessage(EM_SCROLLCARET, 0, 0);
    // The focus leaves the list before the list is disabled, because a disabled window takes no
    // keyboard input.
    control->SetFocus();
    control->Invalidate();
    list.EnableWindow(FALSE);
    // The selection is lost here, so the caller has to remember the row and pass it to EndEdit,
    // which also enables the list again.
    list.SetCurSel(-1);
}

void CEMFPrevNextDialog::EndEdit(CListBox& list, int controlId, int column, int row) {
    (void)column;
    // A list box cannot change the text of a row in place, so the row is deleted and inserted
    // again at the same index. A row out of range leaves the texts alone.
    if (row >= 0 && row < list.GetCount()) {
        list.DeleteString(UINT(row));
        list.InsertString(row, FormatRow(row).c_str());
    }
    if (CWnd* control = GetDlgItem(controlId)) control->ShowWindow(SW_HIDE);
    list.SetCurSel(row);
    list.EnableWindow(TRUE);
}

// The base version returns an empty text, so a dialog that uses EndEdit without overriding this
// gets a blank row.
std::string CEMFPrevNextDialog::FormatRow(int row) {
    (void)row;
    return {};
}

BOOL CEMFPrevNextDialog::CommitPendingEdit() { return TRUE; }

void CEMFPrevNextDialog::Refresh() {}

BOOL CEMFPrevNextDialog::ApplyChanges() { return TRUE; }

BOOL CEMFPrevNextDialog::QueryApplyChanges() {
    if (!m_bModified) return TRUE;
    const std::int32_t setting = ly::PreferenceIntOr(ly::GetProgramSettings(), kPendingChangesPreference, 0);
    // An apply that is refused keeps the editor on this system with the changes still pending.
    if (setting == 1) return ApplyChanges();
    // Other nonzero settings let the dialog go on without asking or applying.
    if (setting != 0) return TRUE;
    int check = 0;
    const int answer =
        ShowCheckedMessageBoxButtons(kApplicationTitle, kPendingChangesText, kDontShowAgain, kApplyCaption,
                                     kDiscardCaption, kCancelCaption, MB_ICONEXCLAMATION, &check, 1);
    auto remember = [check](std::int32_t value) {
        if (check) ly::StoreProgramPreferenceInt(kPendingChangesPreference, value);
    };
    if (answer == kApplyAnswer) {
        // The choice is remembered after the apply has succeeded, so a refused one does not become
        // the standing preference. Clearing m_bModified is left to ApplyChanges on this path.
        if (!ApplyChanges()) return FALSE;
        remember(1);
        return TRUE;
    }
    if (answer == kDiscardAnswer) {
        m_bModified = 0;
        remember(2);
        return TRUE;
    }
    // On cancel a ticked box is ignored and no preference is stored.
    return FALSE;
}

int CEMFPrevNextDialog::DialogUnitsToPixels(int width) const {
    CRect r(0, 0, width, 0);
    // The conversion depends on the dialog's font: with a horizontal base unit of 6 pixels, 40
    // dialog units become 60 pixels.
    MapDialogRect(&r);
    return r.right;
}

int CEMFPrevNextDialog::GetListCellUnderCursor(CListBox& list, const int* tabStops, ListCell& cell,
                                               CRect* rectOut, bool byMouse) {
    const int row = list.GetCurSel();
    if (row < 0) return -1;
    // This is the mouse position of the last message retrieved, in screen coordinates, so a call
    // by mouse belongs in the handling of that mouse message.
    const DWORD pos = ::GetMessagePos();
    CPoint mouse(GET_X_LPARAM(LPARAM(pos)), GET_Y_LPARAM(LPARAM(pos)));
    list.ScreenToClient(&mouse);
    CRect rowRect;
    list.GetItemRect(row, &rowRect);
    const int rowRight = rowRect.right;

    CRect found(0, rowRect.top, 0, rowRect.bottom);
    int column = 0;
    bool stopped = false;
    int left = 0;
    for (const int* stop = tabStops; stop && *stop; ++stop, ++column) {
        const int right = DialogUnitsToPixels(*stop);
        // Cells include their left edge but not their right. With edges at 60 and 150 pixels, x =
        // 60 or 80 gives column 1, and x = 200 runs out of stops and gives column 2.
        const bool here = byMouse ? (mouse.x >= left && mouse.x < right) : column == cell.column;
        if (here) {
            found.left = left;
            found.right = right;
            stopped = true;
            break;
        }
        left = right;
    }
    if (!stopped) {
        // Past the last tab stop: the cell reaches the row's right edge.
        found.left = left;
        found.right = rowRight;
    }
    // The rectangle goes from list to screen to dialog coordinates, since the edit control is a
    // child of the dialog and not of the list.
    list.ClientToScreen(&found);
    ScreenToClient(&found);
    // Makes room for the control's border: a cell of 60 to 150 across and 100 to 116 down becomes
    // 58 to 147 and 98 to 118.
    found.top -= 2;
    found.bottom += 2;
    found.right -= 1;
    found.OffsetRect(-2, 0);
    if (rectOut) *rectOut = found;
    if (byMouse) {
        cell.column = column;
        cell.row = row;
    }
    return column;
}
