/*
 * Shows the undo or redo steps of a document in a drop-down and performs those picked. The command
 * and owner are set from outside, FillList and PlaceList prepare the list, and mouse messages from
 * it keep the text line in step with the item under the mouse. A pick repeats single steps on the
 * owner's active document, refreshes the score once at the end and closes; losing activation
 * closes the window without a pick.
 */
#include "shell/undo_redo_list.h"

#include <algorithm>

#include "platform/ddx.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "platform/stringtable.h"
#include "score/score.h"
#include "shell/lyrano_doc.h"

namespace {

constexpr UINT kUndoActions = 61600;
constexpr UINT kRedoActions = 61601;
constexpr UINT kUndoOneAction = 61602;
constexpr UINT kRedoOneAction = 61603;

// The list box rows as the undo list fills them.
class ListRows : public ly::IDropDownList {
public:
    // Keeps only a reference, so it must not outlive the box; FillList makes one for a single
    // call.
    explicit ListRows(CListBox& box) : box_(box) {}
    void ResetContent() override { box_.ResetContent(); }
    void AddString(const std::string& text) override { box_.AddString(text.c_str()); }

private:
    CListBox& box_;
};

}  // namespace

void UpdateScoreAfterUndo(CLyrano4Doc* document) {
    if (!document) return;
    if (CScore* score = document->GetScore(); score && document->HasOwnScore()) {
        // Without a measuring DC the metrics stay as they were, but the layout still runs.
        if (CDC* dc = document->GetMeasureDC()) {
            score->UpdateStaffMetrics(dc);
            document->ReleaseMeasureDC(dc);
        }
        score->Paginate(nullptr);
        score->Paginate(nullptr);
        score->RecomputeAllTimes();
    }
    document->UpdateAllViews(nullptr);
}

CDialogUndoRedo::CDialogUndoRedo(CWnd* parent) : CDialog(kTemplate, parent) {}

void CDialogUndoRedo::FillList(CLyrano4Doc* document) {
    // The list has a window only once the data exchange has attached it, so earlier calls do
    // nothing.
    if (!m_list.m_hWnd) return;
    if (!document) {
        m_list.ResetContent();
        return;
    }
    ListRows rows(m_list);
    document->GetUndoList()->FillDropDown(rows, m_nCommand);
}

void CDialogUndoRedo::PlaceList(const CRect& anchor, int count) {
    count = std::clamp(count, 0, kMaxRows);
    if (!m_hWnd || !m_list.m_hWnd) return;
    const int itemHeight = m_list.GetItemHeight(0);
    MoveWindow(anchor.left, anchor.bottom, kWidth, (count + 1) * itemHeight + 19);
    const int listBottom = count * itemHeight;
    m_list.MoveWindow(0, 0, kWidth, listBottom);
    if (CWnd* text = GetDlgItem(kText)) text->MoveWindow(0, listBottom + 8, kWidth, 14);
}

CString CDialogUndoRedo::TextForItem(int item) const {
    const bool redo = m_nCommand == kRedo;
    CString text;
    // Items count from 0, so item 0 gives the text for one action, item 4 the text with the number
    // 5, and -1 an empty text.
    if (item == 0)
        AfxLoadString(redo ? kRedoOneAction : kUndoOneAction, text);
    else if (item > 0)
        text.Format(redo ? kRedoActions : kUndoActions, item + 1);
    return text;
}

void CDialogUndoRedo::PerformSteps(CLyrano4Doc* document, int command, int item) {
    if (!document) return;
    CUndoList* steps = document->GetUndoList();
    const bool redo = command == kRedo;
    // The picked item is included: item 2 means three steps, and -1 means none.
    for (int i = 0; i <= item; ++i) {
        // Fewer steps than asked for: stop at the last one.
        if ((redo ? steps->RedoCount() : steps->UndoCount()) == 0) break;
        if (redo)
            steps->Redo();
        else
            steps->Undo();
    }
    UpdateScoreAfterUndo(document);
}

void CDialogUndoRedo::Pick(int item) {
    PerformSteps(ActiveDocument(), m_nCommand, item);
    Close(IDOK);
}

// A missing frame or a document of another type gives null, which PerformSteps ignores.
CLyrano4Doc* CDialogUndoRedo::ActiveDocument() const {
    auto* frame = dynamic_cast<CFrameWnd*>(m_pOwner ? m_pOwner : m_pParentWnd);
    if (!frame) return nullptr;
    CFrameWnd* active = frame->GetActiveFrame();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    return dynamic_cast<CLyrano4Doc*>(doc);
}

void CDialogUndoRedo::Close(int result) {
    if (::GetCapture() == m_hWnd || (m_list.m_hWnd && ::GetCapture() == m_list.m_hWnd)) ::ReleaseCapture();
    // Once the window is hidden, a later deactivation cannot replace the result already given.
    if (m_hWnd && IsWindowVisible()) EndDialog(result);
}

BOOL CDialogUndoRedo::OnInitDialog() {
    CDialog::OnInitDialog();
    // Has to follow the base call, which attaches m_list through DoDataExchange.
    m_list.SetOwnerWindow(this);
    return TRUE;
}

BOOL CDialogUndoRedo::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT dummy = 0;
    if (!result) result = &dummy;
    switch (message) {
        case WM_MOUSEMOVE: {
            // The list reports the item under the mouse at x 65535; anything else is no item.
            const int item = LOWORD(lParam) == 0xFFFF ? static_cast<int>(HIWORD(lParam)) : -1;
            SetDlgItemText(kText, TextForItem(item));
            *result = 0;
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kList && HIWORD(wParam) == 1) {
                Pick(m_list.GetHotIndex());
                *result = 0;
                return TRUE;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                Close(IDCANCEL);
            } else if (m_list.m_hWnd) {
                // The list shows the item under the mouse at once.
                POINT pt{};
                ::GetCursorPos(&pt);
                m_list.ScreenToClient(&pt);
                m_list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
            }
            break;
        default:
            break;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CDialogUndoRedo::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}
