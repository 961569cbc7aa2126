// Documents, views, the scrolling view and document templates.
#include "platform/docview.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/print.h"
#include "platform/splitter.h"
#include "platform/stringtable.h"

namespace {
// These are string table ids, so a number changed here must change in the string resources too.
constexpr UINT kIdsUntitled = 61440;
constexpr UINT kIdpFailedToOpenDoc = 61697;
constexpr UINT kIdpFailedToSaveDoc = 61698;
constexpr UINT kIdpAskToSave = 61699;
constexpr UINT kIdpFailedToCreateDoc = 61700;
constexpr UINT kIdsSaveFile = 61710;
}  // namespace

// ---------------------------------------------------------------- CDocument

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() {
    // The handlers call virtual methods through this, so a derived document changes a command by
    // overriding OnFileClose and the like, without mapping it again.
    MapCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
    MapCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

// Views that outlive the document lose their back pointer here; otherwise ~CView would call
// RemoveView on a destroyed object.
CDocument::~CDocument() {
    for (CView* v : m_viewList) v->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR title) {
    m_strTitle = title ? title : "";
    UpdateFrameCounts();
}

// A null path counts as empty. SetTitle runs on the way, so the frame titles are refreshed as
// well.
void CDocument::SetPathName(LPCTSTR path, BOOL addToMRU) {
    m_strPathName = path ? path : "";
    SetTitle(::GetFileNameOfPath(m_strPathName).c_str());
    if (addToMRU)
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName.c_str());
}

POSITION CDocument::GetFirstViewPosition() const { return ly::FirstPositionIn(m_viewList); }

CView* CDocument::GetNextView(POSITION& pos) const { return ly::NextIn(m_viewList, pos); }

// Null and already listed views are ignored, so the list never holds a view twice through this
// method.
void CDocument::AddView(CView* view) {
    if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    // The back pointer is cleared before OnChangedViewList, because that call may delete this
    // document when the last view has gone. Nothing here, nor in a caller, may touch the document
    // afterwards unless m_bAutoDelete is known to be off.
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    // An OnUpdate may add or remove views, so the loop walks a copy and checks that each view is
    // still listed before calling it.
    std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        if (v != sender && std::find(m_viewList.begin(), m_viewList.end(), v) != m_viewList.end())
            v->OnUpdate(sender, hint, hintObject);
}

// Collects the distinct frames of the visible views in view order; views without a window or
// hidden ones don't count. A single frame gets 0, several get 1, 2 and so on: three views spread
// over two frames give those frames 1 and 2.
void CDocument::UpdateFrameCounts() {
    std::vector<CFrameWnd*> frames;
    for (CView* v : m_viewList) {
        if (!v->m_hWnd || !(v->GetStyle() & WS_VISIBLE)) continue;
        CFrameWnd* f = v->GetParentFrame();
        if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i]->m_nWindow = frames.size() == 1 ? 0 : static_cast<int>(i + 1);
    for (CFrameWnd* f : frames) f->OnUpdateFrameTitle(TRUE);
}

void CDocument::OnChangedViewList() {
    // Losing the last view closes an auto-deleted document. OnCloseDocument ends in "delete this",
    // hence the return without touching any member.
    if (m_viewList.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    // The path is emptied directly, since SetPathName would also overwrite the title that
    // OpenDocumentFile has just set.
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR path) {
    // The file is opened only to prove that it can be read. DeleteContents comes after that check,
    // so a missing file or a null path leaves the present contents and the modified flag as they
    // were.
    std::FILE* f = path ? std::fopen(ly::ToUsablePath(path).c_str(), "rb") : nullptr;
    if (!f) {
        ::AfxMessageBox(kIdpFailedToOpenDoc, MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    std::fclose(f);
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR path) {
    auto result = ly::AtomicWriteFile(path ? path : "", std::string_view());
    if (!result) {
        ::AfxMessageBox(kIdpFailedToSaveDoc, MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    // The flag is cleared only after a successful write, so after a failed save SaveModified still
    // asks.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Destroys the frame of the first view again and again until no view is left. An auto-deleted
// document is gone on return, so callers must not use it afterwards.
void CDocument::OnCloseDocument() {
    const BOOL autoDelete = m_bAutoDelete;
    // With the flag on, removal of the last view would reach OnChangedViewList, which would call
    // this method again and delete the document inside the loop.
    m_bAutoDelete = FALSE;  // the document stays while its frames go
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else {
            view->DestroyWindow();
        }
        // Makes sure each pass shortens the list. A deleted view has already taken itself out in
        // ~CView, so one still at the front is alive and can be removed by hand.
        if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

// Only the last frame showing the document leads to the save question; while another one remains,
// closing this frame loses nothing.
BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
    for (CView* v : m_viewList) {
        CFrameWnd* f = v->GetParentFrame();
        if (f && f != frame) return TRUE;  // another frame still shows the document
    }
    return SaveModified();
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : CString(::GetFileNameOfPath(m_strPathName));
    CString prompt;
    AfxFormatString1(prompt, kIdpAskToSave, name.c_str());
    switch (::AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDCANCEL:
            return FALSE;
        case IDYES:
            return DoFileSave();
        // Declining to save lets the caller go on, with the modified flag still set.
        default:
            return TRUE;
    }
}

// An empty path counts as null and leads to the file name prompt. The result is FALSE when the
// prompt returns false or the save fails, and the document then keeps its old path and title.
BOOL CDocument::DoSave(LPCTSTR path, BOOL replace) {
    CString newName = path ? path : "";
    if (newName.IsEmpty()) {
        newName = m_strPathName;
        // A document that was never saved gets a proposed name: its title cut at the first
        // character not allowed in file names, plus the first filter extension. The title "a/b"
        // with the filter ".enf;.txt" gives "a.enf". Without REPLACE the proposal stays empty.
        if (replace && newName.IsEmpty()) {
            newName = m_strTitle;
            std::size_t bad = newName.find_first_of("/\\:*?\"<>|");
            if (bad != std::string::npos) newName.resize(bad);
            CString ext;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) &&
                !ext.IsEmpty()) {
                std::size_t semi = ext.find(';');
                newName += ext.substr(0, semi);
            }
        }
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(newName, kIdsSaveFile, 0, FALSE, m_pDocTemplate)) return FALSE;
    }
    ly::DoWaitCursor(1);
    const BOOL saved = OnSaveDocument(newName.c_str());
    ly::DoWaitCursor(-1);
    if (!saved) return FALSE;
    // Renaming waits until the file is written. It also puts the path on the recent-file list,
    // through SetPathName's default argument.
    if (replace) SetPathName(newName.c_str());
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    if (m_strPathName.IsEmpty()) return DoSave(nullptr);
    std::string usable = ly::ToUsablePath(m_strPathName);
    // An existing file that can't be written leads to the name prompt instead of a failed save. A
    // file that has disappeared does not: it is written again at its old path.
    if (::access(usable.c_str(), F_OK) == 0 && ::access(usable.c_str(), W_OK) != 0) return DoSave(nullptr);
    return DoSave(m_strPathName.c_str());
}

// Commands go on from the document to its template. CView::OnCmdMsg passes them here, so the order
// is view, document, template.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
    if (!SaveModified()) return;
    // This may delete the document, so it has to stay the last statement.
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

// A null document, or one without views, is ignored. The inner frame is activated first, then the
// frame that contains it.
void ActivateDocumentFrame(CDocument* doc) {
    POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
    if (CView* view = pos ? doc->GetNextView(pos) : nullptr)
        if (CFrameWnd* frame = view->GetParentFrame()) {
            frame->ActivateFrame();
            if (CFrameWnd* top = frame->GetParentFrame()) top->ActivateFrame();
        }
}

// ---------------------------------------------------------------- CView

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() = default;

// For the last view of an auto-deleted document, RemoveView closes and deletes the document too.
// This is how destroying the last frame takes the document with it.
CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = "LyFrameOrView";
    cs.style |= WS_CLIPSIBLINGS;
    // A plain border is exchanged for the sunken client edge, so the view never gets both.
    if (cs.style & WS_BORDER) {
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
        cs.style &= ~static_cast<LONG>(WS_BORDER);
    }
    return TRUE;
}

// Ties the view to its document while the window is being created, so lpCreateParams must be null
// or point to a CCreateContext. A result of -1 makes the creation fail.
int CView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    // The frame must forget this view before the window goes, because PostNcDestroy then deletes
    // the object and the frame would keep a dangling pointer.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

// The view deletes itself once its window is gone, so views must be made with new and must not be
// deleted again by their creator.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
    CPaintDC dc(this);
    // This has to precede OnDraw: a scroll view shifts the origin here, and OnDraw then works in
    // document coordinates.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) {
    int result = CWnd::OnMouseActivate(topParent, hitTest, message);
    // When the base refuses activation, the frame's active view and the keyboard focus stay as
    // they are.
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this)
        frame->SetActiveView(this);
    else if (m_hWnd && ::GetFocus() != m_hWnd)
        // The active view clicked after another window took the keyboard takes it back.
        SetFocus();
    return result;
}

BOOL CView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The initial update arrives as a window message and ends here; CWnd doesn't see it.
    if (message == WM_INITIALUPDATE) {
        OnInitialUpdate();
        if (result) *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
    // When GetMaxPage gives 0xFFFF, only page 1 is set to continue, and page 2 gets FALSE. An
    // override printing further pages then has to set the flag itself after calling this. Any
    // other maximum gives TRUE for each page.
    if (info) info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView*, CView*) {
    if (activate && m_hWnd) {
        CWnd* top = GetTopLevelParent();
        // The focus is taken only while the view's top-level window is the active one, so
        // activating a view in the background doesn't pull the keyboard away from another window.
        if (top && top->m_hWnd == ::GetActiveWindow()) SetFocus();
    }
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

// Looks at the direct parent only, so a view nested deeper inside a pane gets null. The second
// argument has no effect.
CSplitterWnd* CView::GetParentSplitter(const CWnd* wnd, BOOL) {
    if (!wnd || !wnd->m_hWnd) return nullptr;
    return dynamic_cast<CSplitterWnd*>(CWnd::FromHandlePermanent(::GetParent(wnd->m_hWnd)));
}

CScrollBar* CView::GetScrollBarCtrl(int bar) const {
    CSplitterWnd* splitter = GetParentSplitter(this, TRUE);
    if (!splitter) return nullptr;
    int row = 0;
    int col = 0;
    if (!splitter->IsChildPane(const_cast<CView*>(this), &row, &col)) return nullptr;
    // Splitter panes share bars: one horizontal bar for each column and one vertical bar for each
    // row. Outside a splitter the result is null.
    return bar == SB_HORZ ? splitter->GetScrollBar(SB_HORZ, col) : splitter->GetScrollBar(SB_VERT, row);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---------------------------------------------------------------- CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

CScrollView::CScrollView() = default;

// Negative totals become 0, and the mode doesn't scale anything: device sizes equal logical ones.
// A zero page or line is derived from the total: 1000 gives a page of 100 and a line of 10, while
// 50 gives a page of 5 and a line of 1, the minimum that still moves.
void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    m_nMapMode = mapMode;
    m_totalLog = CSize(std::max(0, static_cast<int>(total.cx)), std::max(0, static_cast<int>(total.cy)));
    m_totalDev = m_totalLog;
    m_pageDev = CSize(page.cx, page.cy);
    m_lineDev = CSize(line.cx, line.cy);
    if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0) m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
    if (m_lineDev.cy == 0) m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
    if (m_hWnd) UpdateBars();
}

// Decides which bars are needed and sets their range, page and position. It must run whenever the
// contents or the window change size.
void CScrollView::UpdateBars() {
    CRect client;
    GetClientRect(&client);
    // The client with no bars shown.
    SCROLLINFO h;
    SCROLLINFO v;
    const int extent = GetSystemMetrics(SM_CXVSCROLL);
    const bool hShown = ::GetScrollInfo(m_hWnd, SB_HORZ, &(h = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL})) &&
                        (GetStyle() & WS_HSCROLL) && h.nMax > h.nMin &&
                        static_cast<int>(h.nPage) <= h.nMax - h.nMin;
    const bool vShown = ::GetScrollInfo(m_hWnd, SB_VERT, &(v = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL})) &&
                        (GetStyle() & WS_VSCROLL) && v.nMax > v.nMin &&
                        static_cast<int>(v.nPage) <= v.nMax - v.nMin;
    // The client size excludes bars already on show, so their thickness is added back. Otherwise
    // the decision would depend on the previous state of the bars.
    int w = client.Width() + (vShown ? extent : 0);
    int hgt = client.Height() + (hShown ? extent : 0);
    bool needH = m_totalDev.cx > w;
    bool needV = m_totalDev.cy > hgt;
    // One bar takes room from the other direction and may force the second. With a client of 100 x
    // 100, bars 16 thick and contents of 150 x 90, the width needs a bar; that leaves a height of
    // 84, less than 90, so both are needed.
    if (needH && !needV) needV = m_totalDev.cy > hgt - extent;
    if (needV && !needH) needH = m_totalDev.cx > w - extent;
    if (needV) w -= extent;
    if (needH) hgt -= extent;
    CPoint pos = GetScrollPosition();
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range counts pixels from 0, so its last value is the size minus one. In the example
    // above the maximum is 149, the page 84 and the largest position 150 - 84 = 66. A direction
    // that fits gets an empty range and position 0.
    si.nMax = needH ? m_totalDev.cx - 1 : 0;
    si.nPage = needH ? static_cast<UINT>(std::max(0, w)) : 0;
    si.nPos = needH ? std::min(pos.x, std::max(0, m_totalDev.cx - w)) : 0;
    SetScrollInfo(SB_HORZ, &si, TRUE);
    si.nMax = needV ? m_totalDev.cy - 1 : 0;
    si.nPage = needV ? static_cast<UINT>(std::max(0, hgt)) : 0;
    si.nPos = needV ? std::min(pos.y, std::max(0, m_totalDev.cy - hgt)) : 0;
    SetScrollInfo(SB_VERT, &si, TRUE);
    CPoint now = GetScrollPosition();
    // A larger window or smaller contents can pull the position back. Everything drawn then sits
    // at a wrong offset, so the whole view is repainted.
    if (now != pos) Invalidate();
}

CPoint CScrollView::GetScrollPosition() const { return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)); }
CPoint CScrollView::GetDeviceScrollPosition() const { return GetScrollPosition(); }

// Limits the target to the scroll range and hands the difference to OnScrollBy, so an override of
// that method sees these moves too.
void CScrollView::ScrollToPosition(POINT point) {
    CPoint cur = GetScrollPosition();
    int x = std::clamp(static_cast<int>(point.x), 0, std::max(0, GetScrollLimit(SB_HORZ)));
    int y = std::clamp(static_cast<int>(point.y), 0, std::max(0, GetScrollLimit(SB_VERT)));
    OnScrollBy(CSize(x - cur.x, y - cur.y), TRUE);
}

void CScrollView::FillOutsideRect(CDC* dc, CBrush* brush) {
    CRect client;
    GetClientRect(&client);
    CPoint org = GetScrollPosition();
    // The contents in client coordinates. With a client of 200 x 100, contents of 150 x 80 and no
    // scrolling, the strip on the right covers x 150 to 200 at full height and the one below
    // covers x 0 to 150, y 80 to 100. They don't overlap.
    CRect inside(-org.x, -org.y, m_totalDev.cx - org.x, m_totalDev.cy - org.y);
    CRect right(inside.right, 0, client.right, client.bottom);
    CRect below(0, inside.bottom, std::min<LONG>(inside.right, client.right), client.bottom);
    // The device context is prepared (scrolled); fill in its coordinates.
    right.OffsetRect(org.x, org.y);
    below.OffsetRect(org.x, org.y);
    if (!right.IsRectEmpty()) dc->FillRect(&right, brush);
    if (!below.IsRectEmpty()) dc->FillRect(&below, brush);
}

BOOL CScrollView::OnScroll(UINT code, UINT pos, BOOL doScroll) {
    CPoint cur = GetScrollPosition();
    int x = cur.x;
    int y = cur.y;
    // Serves both directions, as the horizontal codes have the same values as the vertical ones.
    // The result may lie outside the range, such as INT_MAX for the end, and is clamped below.
    auto step = [&](UINT c, int value, LONG line, LONG page, int bar) {
        switch (c) {
            case SB_TOP:
                return 0;
            case SB_BOTTOM:
                return INT_MAX;
            case SB_LINEUP:
                return value - static_cast<int>(line);
            case SB_LINEDOWN:
                return value + static_cast<int>(line);
            case SB_PAGEUP:
                return value - static_cast<int>(page);
            case SB_PAGEDOWN:
                return value + static_cast<int>(page);
            case SB_THUMBTRACK: {
                SCROLLINFO si;
                // The position in a scroll message holds only 16 bits, so the full tracking
                // position is asked for first and the message value is just the fallback.
                if (GetScrollInfo(bar, &si, SIF_TRACKPOS)) return si.nTrackPos;
                return static_cast<int>(pos);
            }
            // Covers 0xFF, the code for a direction that doesn't move, and other codes not listed.
            default:
                return value;
        }
    };
    x = step(LOBYTE(code), x, m_lineDev.cx, m_pageDev.cx, SB_HORZ);
    y = step(HIBYTE(code), y, m_lineDev.cy, m_pageDev.cy, SB_VERT);
    x = std::clamp(x, 0, std::max(0, GetScrollLimit(SB_HORZ)));
    y = std::clamp(y, 0, std::max(0, GetScrollLimit(SB_VERT)));
    return OnScrollBy(CSize(x - cur.x, y - cur.y), doScroll);
}

// The common end of bar, wheel and programmed scrolling. It returns FALSE when clamping leaves no
// movement; with DOSCROLL off it only reports whether there would be one.
BOOL CScrollView::OnScrollBy(CSize size, BOOL doScroll) {
    CPoint cur = GetScrollPosition();
    int x = std::clamp(static_cast<int>(cur.x + size.cx), 0, std::max(0, GetScrollLimit(SB_HORZ)));
    int y = std::clamp(static_cast<int>(cur.y + size.cy), 0, std::max(0, GetScrollLimit(SB_VERT)));
    if (x == cur.x && y == cur.y) return FALSE;
    if (doScroll) {
        // The contents move against the position: going from 10 to 30 shifts the pixels by -20.
        ScrollWindow(cur.x - x, cur.y - y);
        if (x != cur.x) SetScrollPos(SB_HORZ, x);
        if (y != cur.y) SetScrollPos(SB_VERT, y);
    }
    return TRUE;
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    if (dc && !dc->IsPrinting()) {
        CPoint pos = GetScrollPosition();
        // With a vertical position of 30, something drawn at y 100 appears at 70. Printing skips
        // this, so a page doesn't depend on how far the window is scrolled.
        dc->SetViewportOrg(-pos.x, -pos.y);
    }
    CView::OnPrepareDC(dc, info);
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // The mode is 0 until SetScrollSizes sets one, and sizes arriving before that leave the bars
    // alone.
    if (m_nMapMode) UpdateBars();
}

void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar != GetScrollBarCtrl(SB_HORZ)) return;
    // The other direction gets 0xFF rather than 0, because 0 is SB_LINEUP and would scroll it.
    OnScroll(MAKEWORD(code, 0xFF), pos, TRUE);
}

void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar != GetScrollBarCtrl(SB_VERT)) return;
    OnScroll(MAKEWORD(0xFF, code), pos, TRUE);
}

BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint) {
    // One wheel notch is 120 and moves three lines: 120 gives -3, which is upwards. Multiplying
    // first keeps part notches of 40 or more; 30 gives 0 lines and FALSE.
    const int lines = -delta * 3 / WHEEL_DELTA;
    if (lines == 0 || m_totalDev.cy <= 0) return FALSE;
    return OnScrollBy(CSize(0, lines * m_lineDev.cy), TRUE);
}

// ---------------------------------------------------------------- templates

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT idResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(idResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
    // GetDocString reads this loaded text only, so it returns FALSE for each field until this has
    // run. A second call doesn't load it again.
    if (m_strDocStrings.IsEmpty()) AfxLoadString(m_nIDResource, m_strDocStrings);
}

// Walks the fields from the start. In "Main\nDoc\n\nText", index 1 gives "Doc", index 5 runs out
// of fields and returns FALSE, and so does index 2, because an empty field counts as missing.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
    out.Empty();
    std::size_t b = 0;
    for (int i = 0; i <= static_cast<int>(index); ++i) {
        std::size_t e = m_strDocStrings.find('\n', b);
        if (i == static_cast<int>(index)) {
            out = m_strDocStrings.substr(b, e == std::string::npos ? std::string::npos : e - b);
            break;
        }
        if (e == std::string::npos) return FALSE;
        b = e + 1;
    }
    return out.IsEmpty() ? FALSE : TRUE;
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR path, CDocument*& match) {
    match = nullptr;
    if (!path) return noAttempt;
    // Open documents are checked before the extension, so a file already open is found even if its
    // extension isn't the template's.
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* doc = GetNextDoc(pos);
        if (ly::EqualsNoCase(doc->GetPathName(), path)) {
            match = doc;
            return yesAlreadyOpen;
        }
    }
    if (HasFilterExtension(path)) return yesAttemptNative;
    return yesAttemptForeign;
}

// With the filter ".enf;.txt" the file "b.TXT" matches on the second entry. A name without a dot
// never matches, and empty entries, as after a trailing ";", are skipped.
BOOL CDocTemplate::HasFilterExtension(LPCTSTR path) const {
    CString exts;
    if (!path || !GetDocString(exts, filterExt)) return FALSE;
    const std::string file = ::GetFileNameOfPath(path);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) return FALSE;
    const std::string ext = file.substr(dot);
    for (std::size_t b = 0;;) {
        const std::size_t e = exts.find(';', b);
        const std::string one = exts.substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (!one.empty() && ly::EqualsNoCase(one, ext)) return TRUE;
        if (e == std::string::npos) return FALSE;
        b = e + 1;
    }
}

void CDocTemplate::AddDocument(CDocument* doc) {
    if (doc) doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    // Another template's document keeps its link.
    if (doc && doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

// The new document is registered with the template before it is returned. An object of the wrong
// class is deleted, and the result is null.
CDocument* CDocTemplate::CreateNewDocument() {
    CObject* obj = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(obj);
    if (!doc) {
        delete obj;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
    // The context lives only during this call, so it must be read while the windows are being
    // created, as CView::OnCreate does, and its address must not be kept.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* obj = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(obj);
    if (!frame) {
        delete obj;
        return nullptr;
    }
    // A frame that fails to be created deletes itself.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible) {
    if (frame) frame->InitialUpdateFrame(doc, visible);
}

// Stops at the first document whose question is cancelled or whose save fails; those saved before
// it stay saved.
BOOL CDocTemplate::SaveAllModified() {
    for (POSITION pos = GetFirstDocPosition(); pos;)
        if (!GetNextDoc(pos)->SaveModified()) return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // Closing can delete a document, and its destructor then takes it off the template's list, so
    // the loop runs over a copy. Nothing is asked here: call SaveAllModified first if changes
    // matter.
    std::vector<CDocument*> docs;
    for (POSITION pos = GetFirstDocPosition(); pos;) docs.push_back(GetNextDoc(pos));
    for (CDocument* d : docs) d->OnCloseDocument();
}

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(UINT idResource, const CRuntimeClass* docClass,
                                     const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : CDocTemplate(idResource, docClass, frameClass, viewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    // Documents still open lose their link, or their destructors would call RemoveDocument on a
    // destroyed template. The menu and the accelerator table belong to the template and are freed
    // here.
    for (CDocument* d : m_docList) d->m_pDocTemplate = nullptr;
    if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
    if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

void CMultiDocTemplate::LoadTemplate() {
    CDocTemplate::LoadTemplate();
    // A handle already held is kept, so repeated calls don't leak; one that failed to load is
    // tried again.
    if (!m_hMenuShared) m_hMenuShared = ::LoadMenu(ly::ProgramInstance(), MAKEINTRESOURCE(m_nIDResource));
    if (!m_hAccelTable)
        m_hAccelTable = ::LoadAccelerators(ly::ProgramInstance(), MAKEINTRESOURCE(m_nIDResource));
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return ly::FirstPositionIn(m_docList); }

// A position is an index, not a pointer, so removing a document during the walk shifts the later
// ones and one would be skipped.
CDocument* CMultiDocTemplate::GetNextDoc(POSITION& pos) const { return ly::NextIn(m_docList, pos); }

void CMultiDocTemplate::AddDocument(CDocument* doc) {
    CDocTemplate::AddDocument(doc);
    if (doc && std::find(m_docList.begin(), m_docList.end(), doc) == m_docList.end())
        m_docList.push_back(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
    CDocTemplate::RemoveDocument(doc);
    // Also called from ~CDocument; a document not on the list changes nothing.
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), doc), m_docList.end());
}

// Makes the document, then its frame and view, then fills the document, and updates the views
// last. Each failure returns null with the objects made so far cleaned up.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL visible) {
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        ::AfxMessageBox(kIdpFailedToCreateDoc);
        return nullptr;
    }
    const BOOL autoDelete = doc->m_bAutoDelete;
    // A failing frame may already have attached a view. With the flag on, losing that view would
    // delete the document, and the delete below would do so a second time.
    doc->m_bAutoDelete = FALSE;  // kept if the frame fails
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        ::AfxMessageBox(kIdpFailedToCreateDoc);
        delete doc;
        return nullptr;
    }
    if (!path) {
        // The title comes before OnNewDocument, so an override can still change it.
        SetDefaultTitle(doc);
        if (!visible) doc->m_bEmbedded = TRUE;
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();  // takes the document with it
            return nullptr;
        }
        // Counted only on success, so a failed attempt doesn't use up a number.
        ++m_nUntitledCount;
    } else {
        ly::DoWaitCursor(1);
        const BOOL opened = doc->OnOpenDocument(path);
        ly::DoWaitCursor(-1);
        if (!opened) {
            frame->DestroyWindow();
            return nullptr;
        }
        // Only a file that opened gives the document its name and enters the recent-file list.
        doc->SetPathName(path);
    }
    // Comes last, so that the views' first update finds the contents loaded and the title set.
    InitialUpdateFrame(frame, doc, visible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) AfxLoadString(kIdsUntitled, name);
    // The counter is only read here and advances in OpenDocumentFile, so calling this twice in a
    // row gives the same title.
    std::string title = name.str() + std::to_string(m_nUntitledCount + 1);
    doc->SetTitle(title.c_str());
}
