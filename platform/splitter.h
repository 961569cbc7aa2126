#pragma once
// A splitter window: panes in rows and columns divided by split bars that the user drags.
//
// A dynamic splitter starts with one pane and splits at most into its maximum rows and columns
// (the program uses 2 rows by 1 column); the user splits it with the split box above the
// vertical scroll bar and drags the split bar to move it or, dragged to an edge, to remove a
// pane. With WS_HSCROLL / WS_VSCROLL the splitter owns the scroll bars, one per column and one
// per row, which the panes' views use (CView::GetScrollBarCtrl): panes in one column share the
// horizontal bar and scroll together.
#include <vector>

#include "platform/docview.h"
#include "platform/wnd.h"

constexpr DWORD SPLS_DYNAMIC_SPLIT = 0x0001;

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    // A dynamic splitter with one pane (a view of CONTEXT's view class) of id
    // AFX_IDW_PANE_FIRST; panes never get smaller than MINSIZE.
    using CWnd::Create;
    BOOL Create(CWnd* parent, int maxRows, int maxCols, SIZE minSize, CCreateContext* context,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                UINT id = AFX_IDW_PANE_FIRST);
    // A static splitter of ROWS x COLS panes that the caller fills with CreateView.
    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST);
    // Makes the view of pane ROW, COL (of VIEWCLASS) with SIZEINIT as its ideal size.
    virtual BOOL CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                            CCreateContext* context);
    // Splits into two rows, the upper CYBEFORE pixels high; FALSE when it cannot.
    virtual BOOL SplitRow(int cyBefore);
    virtual BOOL SplitColumn(int cxBefore);
    virtual void DeleteRow(int row);
    virtual void DeleteColumn(int col);
    virtual void DeleteView(int row, int col);
    virtual void RecalcLayout();
    // Draws a split bar, split box or border (TYPE) in RECT; with a null DC only invalidates.
    enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
    virtual void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect);

    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* wnd, int* row, int* col) const;
    int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetMaxRowCount() const { return m_nMaxRows; }
    int GetMaxColumnCount() const { return m_nMaxCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    CWnd* GetActivePane(int* row = nullptr, int* col = nullptr);
    void SetActivePane(int row, int col, CWnd* wnd = nullptr);
    // The inside of the splitter without its scroll bars.
    void GetInsideRect(CRect& rect) const;
    CScrollBar* GetScrollBar(int bar, int index) const;
    int GetSplitterBarHeight() const { return m_cySplitter; }

    int m_cxSplitter = 7;
    int m_cySplitter = 7;
    int m_cxBorderShare = 0;
    int m_cyBorderShare = 0;
    int m_cxSplitterGap = 7;
    int m_cySplitterGap = 7;
    int m_cxBorder = 2;
    int m_cyBorder = 2;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    struct RowColInfo {
        int nMinSize = 0;
        int nIdealSize = 0;
        int nCurSize = 0;
    };
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    // Where a point is: 0 none, 1 the split box, 2 the split bar of row 0 / column 0.
    int HitTest(CPoint point) const;
    void MakeScrollBars();
    // The view window of pane ROW, COL (null when it could not be made). Without CONTEXT the
    // active pane's document is shown, and *MADECONTEXT tells so (the view then waits for its
    // initial update).
    CWnd* CreatePaneView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                         CCreateContext* context, bool* madeContext);
    // WND becomes the frame's active view when the frame has none.
    void ActivateFirstView(CWnd* wnd);

    int m_nMaxRows = 1;
    int m_nMaxCols = 1;
    int m_nRows = 0;
    int m_nCols = 0;
    CSize m_sizeMin{10, 10};
    BOOL m_bHasHScroll = FALSE;
    BOOL m_bHasVScroll = FALSE;
    BOOL m_bDynamic = FALSE;
    const CRuntimeClass* m_pDynamicViewClass = nullptr;
    std::vector<RowColInfo> m_rows;
    std::vector<RowColInfo> m_cols;
    std::vector<CScrollBar*> m_hbars;  // one per column (owned)
    std::vector<CScrollBar*> m_vbars;  // one per row (owned)
    int m_tracking = 0;                // 1 splitting from the box, 2 moving the bar
    int m_trackPos = 0;
};
