/*
 * Creates the child window and keeps its caption current, refreshing the main frame's title first
 * and then joining the document title, window number and suffix.
 */
#include "editing/child_frame.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

int CChildFrame::OnCreate(LPCREATESTRUCT cs) { return OnCreateFrame(cs); }

int CChildFrame::OnCreateFrame(LPCREATESTRUCT cs) { return CMDIChildWnd::OnCreate(cs) == -1 ? -1 : 0; }

void CChildFrame::OnUpdateFrameTitle(BOOL addToTitle) {
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(addToTitle);
    if (!(GetStyle() & FWS_ADDTOTITLE) || !addToTitle) return;
    CDocument* document = GetActiveDocument();
    CString text = document ? document->GetTitle() : GetTitle();
    if (text.size() >= static_cast<std::size_t>(kMaxTitle)) text = text.substr(0, kMaxTitle - 1);
    if (m_nWindow > 0) {
        const CString number = ":" + std::to_string(m_nWindow);
        // A number that does not fit is left out whole, never cut.
        if (text.size() + number.size() < static_cast<std::size_t>(kMaxTitle)) text += number;
    }
    text += m_strTitleSuffix;
    CString current;
    GetWindowText(current);
    // Setting only a changed caption avoids needless repainting.
    if (current != text) SetWindowText(text.c_str());
}
