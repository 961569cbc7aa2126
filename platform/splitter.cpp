// The splitter window.
#include "platform/splitter.h"

#include <algorithm>

#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/input.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::CSplitterWnd() { m_cxBorder = m_cyBorder = 0; }

// The splitter owns its scroll bar objects. An entry can be null where a bar could not be made,
// which delete accepts.
CSplitterWnd::~CSplitterWnd() {
    for (CScrollBar* b : m_hbars) delete b;
    for (CScrollBar* b : m_vbars) delete b;
}

// Makes a splitter that the user can split. It starts with one pane, and later panes use the same
// view class, so the context must name one. If the first view fails, the window is destroyed
// again.
BOOL CSplitterWnd::Create(CWnd* parent, int maxRows, int maxCols, SIZE minSize, CCreateContext* context,
                          DWORD style, UINT id) {
    if (!parent || !context || !context->m_pNewViewClass || maxRows < 1 || maxCols < 1) return FALSE;
    m_nMaxRows = maxRows;
    m_nMaxCols = maxCols;
    m_sizeMin = CSize(minSize.cx, minSize.cy);
    m_bDynamic = TRUE;
    m_pDynamicViewClass = context->m_pNewViewClass;
    m_bHasHScroll = (style & WS_HSCROLL) != 0;
    m_bHasVScroll = (style & WS_VSCROLL) != 0;
    // Every row and column up to the maximum gets its record now: SplitRow and SplitColumn read
    // the record of the next one before it exists.
    m_rows.assign(static_cast<size_t>(maxRows), RowColInfo{static_cast<int>(minSize.cy), 0, 0});
    m_cols.assign(static_cast<size_t>(maxCols), RowColInfo{static_cast<int>(minSize.cx), 0, 0});
    m_nRows = m_nCols = 1;
    // The scroll styles are taken off because the bars are child controls from MakeScrollBars, not
    // the window's own. The flags above remember them.
    const DWORD wndStyle =
        (style & ~(WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT)) | WS_CHILD | WS_CLIPCHILDREN;
    if (!CreateEx(0, "LyWnd", nullptr, wndStyle, 0, 0, 0, 0, parent->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id))))
        return FALSE;
    MakeScrollBars();
    if (!CreateView(0, 0, context->m_pNewViewClass, CSize(0, 0), context)) {
        DestroyWindow();
        return FALSE;
    }
    // The view was made with an empty rectangle; this gives it its place.
    RecalcLayout();
    return TRUE;
}

// Makes a splitter with a fixed grid, all of whose rows and columns count at once. The cells start
// empty and are filled with CreateView. The limit of 16 comes from the pane ids, which hold the
// column in a 16-wide step (see IsChildPane).
BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id) {
    if (!parent || rows < 1 || cols < 1 || rows > 16 || cols > 16) return FALSE;
    m_nRows = m_nMaxRows = rows;
    m_nCols = m_nMaxCols = cols;
    m_bDynamic = FALSE;
    m_bHasHScroll = (style & WS_HSCROLL) != 0;
    m_bHasVScroll = (style & WS_VSCROLL) != 0;
    m_rows.assign(static_cast<size_t>(rows), RowColInfo{0, 0, 0});
    m_cols.assign(static_cast<size_t>(cols), RowColInfo{0, 0, 0});
    const DWORD wndStyle = (style & ~(WS_HSCROLL | WS_VSCROLL)) | WS_CHILD | WS_CLIPCHILDREN;
    if (!CreateEx(0, "LyWnd", nullptr, wndStyle, 0, 0, 0, 0, parent->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id))))
        return FALSE;
    MakeScrollBars();
    return TRUE;
}

// Makes only the bars still missing, so it can be called again after a split: with two horizontal
// bars and three columns it adds the one at index 2. The counts must be raised before the call.
void CSplitterWnd::MakeScrollBars() {
    auto make = [&](DWORD sbs, UINT id) {
        auto* bar = new CScrollBar;
        // A bar that cannot be made is stored as null, which keeps each index equal to its row or
        // column.
        if (!bar->Create(WS_CHILD | WS_VISIBLE | sbs, CRect(0, 0, 0, 0), this, id)) {
            delete bar;
            return static_cast<CScrollBar*>(nullptr);
        }
        return bar;
    };
    if (m_bHasHScroll)
        for (int c = static_cast<int>(m_hbars.size()); c < m_nCols; ++c)
            m_hbars.push_back(make(SBS_HORZ, AFX_IDW_HSCROLL_FIRST + static_cast<UINT>(c)));
    if (m_bHasVScroll)
        for (int r = static_cast<int>(m_vbars.size()); r < m_nRows; ++r)
            m_vbars.push_back(make(SBS_VERT, AFX_IDW_VSCROLL_FIRST + static_cast<UINT>(r)));
}

// Gives null for an index out of range as well as for a bar that could not be made, so callers
// test the result.
CScrollBar* CSplitterWnd::GetScrollBar(int bar, int index) const {
    const auto& v = bar == SB_HORZ ? m_hbars : m_vbars;
    return index >= 0 && index < static_cast<int>(v.size()) ? v[static_cast<size_t>(index)] : nullptr;
}

// Creates the window for one empty cell and gives it the id by which GetPane finds it. A cell that
// is outside the grid or already filled is refused. MADECONTEXT tells the caller that no context
// was passed in and one was put together here.
CWnd* CSplitterWnd::CreatePaneView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                                   CCreateContext* context, bool* madeContext) {
    if (madeContext) *madeContext = false;
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols || !viewClass || GetPane(row, col))
        return nullptr;
    m_rows[static_cast<size_t>(row)].nIdealSize = sizeInit.cy;
    m_cols[static_cast<size_t>(col)].nIdealSize = sizeInit.cx;
    // Lives on this function's stack, so a view may use it only while it is being created.
    CCreateContext made;
    if (!context) {
        // A pane made by splitting shows the active pane's document.
        CView* active = dynamic_cast<CView*>(GetActivePane());
        if (!active) active = dynamic_cast<CView*>(GetPane(0, 0));
        if (active) {
            made.m_pCurrentDoc = active->GetDocument();
            made.m_pNewDocTemplate = made.m_pCurrentDoc ? made.m_pCurrentDoc->GetDocTemplate() : nullptr;
        }
        made.m_pCurrentFrame = GetParentFrame();
        context = &made;
        if (madeContext) *madeContext = true;
    }
    CObject* obj = viewClass->CreateObject();
    auto* wnd = dynamic_cast<CWnd*>(obj);
    // A class that is not a window makes no pane, and the object just made is deleted.
    if (!wnd) {
        delete obj;
        return nullptr;
    }
    if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                     static_cast<UINT>(IdFromRowCol(row, col)), context))
        return nullptr;
    return wnd;
}

// Acts only when the frame has no active view, so panes added later do not take activation from
// the one in use.
void CSplitterWnd::ActivateFirstView(CWnd* wnd) {
    if (CFrameWnd* frame = GetParentFrame(); frame && !frame->GetActiveView())
        if (auto* view = dynamic_cast<CView*>(wnd)) frame->SetActiveView(view, FALSE);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                              CCreateContext* context) {
    bool sendInitialUpdate = false;
    CWnd* wnd = CreatePaneView(row, col, viewClass, sizeInit, context, &sendInitialUpdate);
    if (!wnd) return FALSE;
    // Sent only when the context was made here, as for a split. With a context from the caller,
    // the first update is left to the caller.
    if (sendInitialUpdate) wnd->SendMessage(WM_INITIALUPDATE);
    ActivateFirstView(wnd);
    return TRUE;
}

// Panes are kept in no list: the child window's id alone says which cell it fills. That is why
// DeleteRow and DeleteColumn can move panes by changing ids.
CWnd* CSplitterWnd::GetPane(int row, int col) const {
    HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return h ? CWnd::FromHandle(h) : nullptr;
}

// Tells whether WND is a direct child in a current cell. Windows deeper inside a pane do not
// count, and ROW and COL are written only on success.
BOOL CSplitterWnd::IsChildPane(CWnd* wnd, int* row, int* col) const {
    if (!wnd || !wnd->m_hWnd || ::GetParent(wnd->m_hWnd) != m_hWnd) return FALSE;
    const int id = wnd->GetDlgCtrlID() - static_cast<int>(AFX_IDW_PANE_FIRST);
    if (id < 0 || id > 255) return FALSE;
    // The id's offset is row * 16 + column: offset 18 is row 1, column 2.
    const int r = id / 16;
    const int c = id % 16;
    if (r >= m_nRows || c >= m_nCols) return FALSE;
    if (row) *row = r;
    if (col) *col = c;
    return TRUE;
}

// A row out of range leaves both results untouched, so a caller should set them beforehand.
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    cyCur = m_rows[static_cast<size_t>(row)].nCurSize;
    cyMin = m_rows[static_cast<size_t>(row)].nMinSize;
}

// Only stores the sizes; the panes move at the next RecalcLayout. The ideal size of the last row
// has no effect there, since that row takes what is left.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_rows[static_cast<size_t>(row)].nIdealSize = cyIdeal;
    m_rows[static_cast<size_t>(row)].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    if (col < 0 || col >= static_cast<int>(m_cols.size())) return;
    cxCur = m_cols[static_cast<size_t>(col)].nCurSize;
    cxMin = m_cols[static_cast<size_t>(col)].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    if (col < 0 || col >= static_cast<int>(m_cols.size())) return;
    m_cols[static_cast<size_t>(col)].nIdealSize = cxIdeal;
    m_cols[static_cast<size_t>(col)].nMinSize = cxMin;
}

// The frame's active view comes first; when it is not one of these panes, the window with the
// focus is tried. Null means that neither is a pane, and ROW and COL are then unchanged.
CWnd* CSplitterWnd::GetActivePane(int* row, int* col) {
    CFrameWnd* frame = GetParentFrame();
    CWnd* view = frame ? frame->GetActiveView() : nullptr;
    if (!view || !IsChildPane(view, row, col)) {
        view = CWnd::GetFocus();
        if (!view || !IsChildPane(view, row, col)) return nullptr;
    }
    return view;
}

// A given WND wins over ROW and COL. Views are activated through the frame, so that it knows the
// active one; other windows just get the focus.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* wnd) {
    CWnd* pane = wnd ? wnd : GetPane(row, col);
    if (!pane) return;
    CFrameWnd* frame = GetParentFrame();
    if (auto* view = dynamic_cast<CView*>(pane); view && frame)
        frame->SetActiveView(view);
    else
        pane->SetFocus();
}

// The client area without the strips for the scroll bars, from which all pane positions are
// reckoned. In a window smaller than the strips the rectangle becomes empty instead of turning
// negative.
void CSplitterWnd::GetInsideRect(CRect& rect) const {
    GetClientRect(&rect);
    const int extent = GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHasVScroll) rect.right -= extent;
    if (m_bHasHScroll) rect.bottom -= extent;
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
}

namespace {
// Sizes of the rows (or columns) of a splitter: each but the last its ideal size (none when
// below its minimum), the last what is left; split bars between them.
void Layout(std::vector<int>& sizes, int count, const std::vector<int>& ideal,
            const std::vector<int>& minimum, int total, int bar) {
    // With a total of 300, a bar of 7 and two rows, an ideal of 100 gives 100 and 193. An ideal of
    // 10 under a minimum of 20 gives 0 and 293, so a row too small is hidden rather than squeezed.
    sizes.assign(static_cast<size_t>(count), 0);
    int left = std::max(0, total);
    for (int i = 0; i < count - 1; ++i) {
        int s = ideal[static_cast<size_t>(i)] < minimum[static_cast<size_t>(i)]
                    ? 0
                    : ideal[static_cast<size_t>(i)];
        // Room for the bar is kept first: an ideal of 400 in a total of 300 is cut to 293 and
        // leaves 0 for the last.
        s = std::min(s, std::max(0, left - bar));
        sizes[static_cast<size_t>(i)] = s;
        left = std::max(0, left - s - bar);
    }
    sizes[static_cast<size_t>(count - 1)] = left;
}
}  // namespace

// Turns the stored ideal sizes into current ones and moves panes and scroll bars to match. It does
// nothing before the window exists, so a size message during creation does no harm. Changes to
// counts or ideal sizes show only after this call.
void CSplitterWnd::RecalcLayout() {
    if (!m_hWnd || m_nRows < 1 || m_nCols < 1) return;
    CRect inside;
    GetInsideRect(inside);
    CRect client;
    GetClientRect(&client);
    std::vector<int> ideal;
    std::vector<int> minimum;
    std::vector<int> heights;
    std::vector<int> widths;
    for (int r = 0; r < m_nRows; ++r) {
        ideal.push_back(m_rows[static_cast<size_t>(r)].nIdealSize);
        minimum.push_back(m_rows[static_cast<size_t>(r)].nMinSize);
    }
    Layout(heights, m_nRows, ideal, minimum, inside.Height(), m_cySplitter);
    ideal.clear();
    minimum.clear();
    for (int c = 0; c < m_nCols; ++c) {
        ideal.push_back(m_cols[static_cast<size_t>(c)].nIdealSize);
        minimum.push_back(m_cols[static_cast<size_t>(c)].nMinSize);
    }
    Layout(widths, m_nCols, ideal, minimum, inside.Width(), m_cxSplitter);
    // Painting, hit testing and the split checks all read these current sizes, so they must match
    // the places given to the panes below.
    for (int r = 0; r < m_nRows; ++r)
        m_rows[static_cast<size_t>(r)].nCurSize = heights[static_cast<size_t>(r)];
    for (int c = 0; c < m_nCols; ++c)
        m_cols[static_cast<size_t>(c)].nCurSize = widths[static_cast<size_t>(c)];

    const int extent = GetSystemMetrics(SM_CXVSCROLL);
    // While another row can still be added, the split box sits above the first vertical scroll
    // bar.
    const bool box = m_bDynamic && m_nRows < m_nMaxRows;
    int y = inside.top;
    for (int r = 0; r < m_nRows; ++r) {
        int x = inside.left;
        const int h = heights[static_cast<size_t>(r)];
        for (int c = 0; c < m_nCols; ++c) {
            const int w = widths[static_cast<size_t>(c)];
            if (CWnd* pane = GetPane(r, c)) pane->MoveWindow(x, y, w, h);
            // A column has one horizontal bar for all its rows, so it is placed only once, with
            // the last row.
            if (r == m_nRows - 1 && m_bHasHScroll)
                if (CScrollBar* sb = GetScrollBar(SB_HORZ, c)) sb->MoveWindow(x, inside.bottom, w, extent);
            x += w + m_cxSplitter;
        }
        if (m_bHasVScroll)
            if (CScrollBar* sb = GetScrollBar(SB_VERT, r)) {
                // Only the top moves down for the split box; the bar's lower end stays level with
                // the row. For a row from 0 to 200 and a box of 7 the bar begins at 7 and is 193
                // high.
                const int top = (r == 0 && box) ? y + m_cySplitter : y;
                sb->MoveWindow(inside.right, top, extent, std::max(0, y + h - top));
            }
        y += h + m_cySplitter;
    }
    // The split bars are not windows but are drawn by OnPaint, so they must be painted again at
    // their new places.
    Invalidate();
}

// Splits the last row, with CYBEFORE measured from its top, and fills the new row below with one
// view per column. In a row 300 high with a bar of 7, a split at 120 leaves 300 - 120 - 7 = 173
// for the new row. If either part is under its minimum, nothing has been changed yet.
BOOL CSplitterWnd::SplitRow(int cyBefore) {
    if (!m_bDynamic || m_nRows >= m_nMaxRows || !m_pDynamicViewClass) return FALSE;
    const int rowNew = m_nRows;
    const int last = m_rows[static_cast<size_t>(rowNew - 1)].nCurSize;
    const int cyNew = last - cyBefore - m_cySplitter;
    if (cyBefore < m_rows[static_cast<size_t>(rowNew - 1)].nMinSize ||
        cyNew < m_rows[static_cast<size_t>(rowNew)].nMinSize)
        return FALSE;
    // Raised before any view is made: CreatePaneView refuses rows beyond the count, and
    // MakeScrollBars makes bars up to it.
    ++m_nRows;
    m_rows[static_cast<size_t>(rowNew - 1)].nIdealSize = cyBefore;
    m_rows[static_cast<size_t>(rowNew)].nIdealSize = cyNew;
    MakeScrollBars();
    for (int c = 0; c < m_nCols; ++c) {
        if (!CreateView(rowNew, c, m_pDynamicViewClass, CSize(m_cols[static_cast<size_t>(c)].nCurSize, cyNew),
                        nullptr)) {
            // Takes back the half-made row: the views of the earlier columns, the count and the
            // new scroll bar. The changed ideal size of the row above does not matter, as that row
            // is the last again.
            for (int k = 0; k < c; ++k) DeleteView(rowNew, k);
            --m_nRows;
            if (m_bHasVScroll && static_cast<int>(m_vbars.size()) > m_nRows) {
                delete m_vbars.back();
                m_vbars.pop_back();
            }
            RecalcLayout();
            return FALSE;
        }
    }
    RecalcLayout();
    return TRUE;
}

// The same for columns: the last one is split and the new one lies to its right, with one view per
// row. Column 500 wide, split at 200 with a bar of 7, leaves 293.
BOOL CSplitterWnd::SplitColumn(int cxBefore) {
    if (!m_bDynamic || m_nCols >= m_nMaxCols || !m_pDynamicViewClass) return FALSE;
    const int colNew = m_nCols;
    const int last = m_cols[static_cast<size_t>(colNew - 1)].nCurSize;
    const int cxNew = last - cxBefore - m_cxSplitter;
    if (cxBefore < m_cols[static_cast<size_t>(colNew - 1)].nMinSize ||
        cxNew < m_cols[static_cast<size_t>(colNew)].nMinSize)
        return FALSE;
    // As in SplitRow, the count goes up before the scroll bars and views, which depend on it.
    ++m_nCols;
    m_cols[static_cast<size_t>(colNew - 1)].nIdealSize = cxBefore;
    m_cols[static_cast<size_t>(colNew)].nIdealSize = cxNew;
    MakeScrollBars();
    for (int r = 0; r < m_nRows; ++r)
        if (!CreateView(r, colNew, m_pDynamicViewClass, CSize(cxNew, m_rows[static_cast<size_t>(r)].nCurSize),
                        nullptr)) {
            --m_nCols;
            RecalcLayout();
            return FALSE;
        }
    RecalcLayout();
    return TRUE;
}

// Destroys the pane of one cell, leaving the counts and sizes alone. An empty cell is ignored.
void CSplitterWnd::DeleteView(int row, int col) {
    CWnd* pane = GetPane(row, col);
    if (!pane) return;
    // The active pane is changed while the old one still exists, so the frame is not left with a
    // destroyed view. The first other pane, row by row, takes over.
    int activeRow = -1;
    int activeCol = -1;
    if (GetActivePane(&activeRow, &activeCol) == pane) {
        // Another pane becomes the active one.
        for (int r = 0; r < m_nRows; ++r)
            for (int c = 0; c < m_nCols; ++c)
                if ((r != row || c != col) && GetPane(r, c)) {
                    SetActivePane(r, c);
                    // Ends the outer loop as well; the break leaves only the inner one.
                    r = m_nRows;
                    break;
                }
    }
    pane->DestroyWindow();
}

// Removes a row and moves the ones below it up by changing their ids. The last remaining row
// cannot be removed.
void CSplitterWnd::DeleteRow(int rowDelete) {
    if (m_nRows <= 1 || rowDelete < 0 || rowDelete >= m_nRows) return;
    for (int c = 0; c < m_nCols; ++c) {
        DeleteView(rowDelete, c);
        // Goes downwards, so each id is free when it is taken: after row 0 of three is gone, row 1
        // takes its id, and then row 2 takes that of row 1. In the other order two panes would
        // share an id.
        for (int r = rowDelete + 1; r < m_nRows; ++r)
            if (CWnd* pane = GetPane(r, c)) pane->SetDlgCtrlID(IdFromRowCol(r - 1, c));
    }
    // The spare record at the end keeps the array at its full length, so a later split finds one
    // for the new row.
    m_rows.erase(m_rows.begin() + rowDelete);
    m_rows.push_back(RowColInfo{static_cast<int>(m_sizeMin.cy), 0, 0});
    --m_nRows;
    if (m_bHasVScroll && static_cast<int>(m_vbars.size()) > m_nRows) {
        // The bars keep their row ids: the last one goes.
        CScrollBar* gone = m_vbars.back();
        m_vbars.pop_back();
        gone->DestroyWindow();
        delete gone;
    }
    RecalcLayout();
}

// The counterpart of DeleteRow: panes to the right move one id to the left, in rising order, so
// that no two share an id.
void CSplitterWnd::DeleteColumn(int colDelete) {
    if (m_nCols <= 1 || colDelete < 0 || colDelete >= m_nCols) return;
    for (int r = 0; r < m_nRows; ++r) {
        DeleteView(r, colDelete);
        for (int c = colDelete + 1; c < m_nCols; ++c)
            if (CWnd* pane = GetPane(r, c)) pane->SetDlgCtrlID(IdFromRowCol(r, c - 1));
    }
    m_cols.erase(m_cols.begin() + colDelete);
    // A spare record again takes the place of the erased one at the end.
    m_cols.push_back(RowColInfo{static_cast<int>(m_sizeMin.cx), 0, 0});
    --m_nCols;
    if (m_bHasHScroll && static_cast<int>(m_hbars.size()) > m_nCols) {
        // The bars match columns by index, so the last goes whichever column was deleted.
        // RecalcLayout then puts the others in place.
        CScrollBar* gone = m_hbars.back();
        m_hbars.pop_back();
        gone->DestroyWindow();
        delete gone;
    }
    RecalcLayout();
}

// Without a device context it draws nothing and asks for RECT to be repainted, which brings the
// call back through OnPaint.
void CSplitterWnd::OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) {
    if (!dc) {
        InvalidateRect(&rect, TRUE);
        return;
    }
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    dc->FillSolidRect(&rect, face);
    // The border is just a flat face. Bars and the split box also get one-pixel edges, light at
    // the top and left and dark at the bottom and right, so they look raised.
    if (type == splitBorder || rect.IsRectEmpty()) return;
    dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, light);
    dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), light);
    dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, shadow);
    dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), shadow);
}

void CSplitterWnd::OnPaint() {
    CPaintDC dc(this);
    CRect inside;
    GetInsideRect(inside);
    CRect client;
    GetClientRect(&client);
    // Finds the bars by adding up the current sizes, as RecalcLayout does when it places the
    // panes. The two walks must agree, or the bars would be drawn over the panes.
    int y = inside.top;
    for (int r = 0; r < m_nRows - 1; ++r) {
        y += m_rows[static_cast<size_t>(r)].nCurSize;
        OnDrawSplitter(&dc, splitBar, CRect(client.left, y, client.right, y + m_cySplitter));
        y += m_cySplitter;
    }
    int x = inside.left;
    for (int c = 0; c < m_nCols - 1; ++c) {
        x += m_cols[static_cast<size_t>(c)].nCurSize;
        OnDrawSplitter(&dc, splitBar, CRect(x, client.top, x + m_cxSplitter, client.bottom));
        x += m_cxSplitter;
    }
    // Fills the gap that RecalcLayout left above the first vertical scroll bar.
    if (m_bDynamic && m_nRows < m_nMaxRows && m_bHasVScroll)
        OnDrawSplitter(&dc, splitBox,
                       CRect(inside.right, inside.top, client.right, inside.top + m_cySplitter));
    // The corner where the two scroll bar strips meet is covered by no bar.
    if (m_bHasVScroll && m_bHasHScroll)
        OnDrawSplitter(&dc, splitBorder, CRect(inside.right, inside.bottom, client.right, client.bottom));
}

// Gives 1 for the split box, 2 for the bar below the first row and 0 for anything else. Bars
// between columns are drawn but cannot be grabbed, and neither can those below later rows.
int CSplitterWnd::HitTest(CPoint point) const {
    CRect inside;
    GetInsideRect(inside);
    CRect client;
    GetClientRect(&client);
    if (m_bDynamic && m_nRows < m_nMaxRows && m_bHasVScroll &&
        CRect(inside.right, inside.top, client.right, inside.top + m_cySplitter).PtInRect(point))
        return 1;
    if (m_nRows > 1) {
        // The upper end is left out: with a first row of 100 and a bar of 7, offsets 100 to 106
        // hit it.
        const int y = inside.top + m_rows[0].nCurSize;
        if (point.y >= y && point.y < y + m_cySplitter && point.x < inside.right) return 2;
    }
    return 0;
}

BOOL CSplitterWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (wnd == this && hitTest == HTCLIENT) {
        // The message carries no position, so the pointer's place is fetched and turned into
        // client coordinates.
        CPoint p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        // During a drag the sizing cursor stays, even when the pointer has left the bar.
        if (m_tracking || HitTest(p)) {
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CSplitterWnd::OnLButtonDown(UINT flags, CPoint point) {
    const int hit = HitTest(point);
    if (!hit) {
        CWnd::OnLButtonDown(flags, point);
        return;
    }
    // Keeps the kind of hit, 1 or 2, until the button is released; any value but 0 means that a
    // drag is under way.
    m_tracking = hit;
    m_trackPos = point.y;
    // With the capture, the moves and the release reach this window even when the pointer is
    // outside it.
    SetCapture();
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
}

void CSplitterWnd::OnMouseMove(UINT flags, CPoint point) {
    if (m_tracking) {
        // Only the position is noted; rows change when the button is released.
        m_trackPos = point.y;
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
        return;
    }
    if (HitTest(point)) ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
    CWnd::OnMouseMove(flags, point);
}

void CSplitterWnd::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_tracking) {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    // The drag is ended before anything is split or moved, so messages that arrive during that
    // work no longer see one.
    const int tracking = m_tracking;
    m_tracking = 0;
    ReleaseCapture();
    CRect inside;
    GetInsideRect(inside);
    // The height the first row would get. With an inside height of 300, a bar of 7 and minimums of
    // 40, 30 removes the first row, 260 leaves 33 below and removes the second, and 150 moves the
    // bar.
    const int y = point.y - inside.top;
    if (tracking == 1) {
        // A release above the panes is dropped here; SplitRow itself refuses a place too near
        // either end.
        if (y > 0) SplitRow(y);
        return;
    }
    // Moving the bar; to an edge it removes the pane it covers.
    if (y < m_rows[0].nMinSize) {
        DeleteRow(0);
    } else if (inside.Height() - y - m_cySplitter < m_rows[1].nMinSize) {
        DeleteRow(1);
    } else {
        // The second row needs no size of its own when it is the last, since it takes the rest.
        SetRowInfo(0, y, m_rows[0].nMinSize);
        RecalcLayout();
    }
}

// Passes a scroll message from a column's shared bar to its panes. A bar that is not one of this
// splitter's is ignored.
void CSplitterWnd::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    int col = -1;
    for (std::size_t c = 0; c < m_hbars.size(); ++c)
        if (m_hbars[c] == bar) col = static_cast<int>(c);
    if (col < 0) return;
    // Every pane of the column scrolls; each starts from the same bar position.
    const int old = bar->GetScrollPos();
    for (int r = 0; r < m_nRows; ++r) {
        if (CWnd* pane = GetPane(r, col))
            pane->SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar->m_hWnd));
        // A pane may move the bar as it scrolls, so the bar is set back for the next one. After
        // the last pane it is left alone and shows that pane's position.
        if (r < m_nRows - 1) bar->SetScrollPos(old, FALSE);
    }
}

// The same for a row: its bar scrolls the panes of all columns, each from the old position, and
// the last one decides where the bar ends up.
void CSplitterWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    int row = -1;
    for (std::size_t r = 0; r < m_vbars.size(); ++r)
        if (m_vbars[r] == bar) row = static_cast<int>(r);
    if (row < 0) return;
    const int old = bar->GetScrollPos();
    for (int c = 0; c < m_nCols; ++c) {
        if (CWnd* pane = GetPane(row, c))
            pane->SendMessage(WM_VSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar->m_hWnd));
        if (c < m_nCols - 1) bar->SetScrollPos(old, FALSE);
    }
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // Runs after the base class has handled the message, so the layout is worked out from the new
    // client area.
    RecalcLayout();
}

BOOL CSplitterWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
