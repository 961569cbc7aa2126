#pragma once
// The list of the staff-list dialogs: owner-drawn rows that keep their strings, drawn as
// tab-separated columns; rows and columns can be greyed, text too wide for its column is
// shortened with "...", and every scroll, key and click is told to the parent dialog (as a
// vertical scroll, or the click at the parent's coordinates) so that it keeps the controls it
// lays beside and over the rows in step.
//
// The dialogs subclass the list of their layout (LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
// LBS_USETABSTOPS). Each row carries a record {colour, enabled} as its item data, made when the
// row is added and freed when it goes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

class CScrollListBox : public CListBox {
    DECLARE_DYNAMIC(CScrollListBox)
public:
    // Style flags.
    static constexpr DWORD kRowColours = 0x1;   // text in each row's own colour
    static constexpr DWORD kRowOrColumn = 0x2;  // a cell is normal when its row or its column is enabled
    static constexpr DWORD kNoDisabledHighlight = 0x4;  // a disabled row shows no selection
    static constexpr DWORD kKeepTextColour = 0x8;       // selected rows keep their text colour
    static constexpr DWORD kShortenText = 0x10;         // "..." where the text does not fit
    static constexpr DWORD kNoRepaint = 0x10000;        // SetStyleFlags repaints nothing

    struct ItemRecord {
        COLORREF colour = 0;
        int enabled = 1;
    };

    CScrollListBox();
    ~CScrollListBox() override;

    // Tab stops in dialog units of the parent; 1 when the platform took them, else 0.
    BOOL SetTabStops(int count, LPINT stops);
    int SetRowEnabled(int row, int value);
    int SetRowColour(int row, COLORREF colour);
    // The row's enabled value, -1 for a row without a record.
    int IsRowEnabled(int row) const;
    // COLUMN (0 .. tab count) enabled or not; -1 for a column that does not exist.
    int SetColumnEnabled(int column, int value);
    void SetBackgroundColourIndex(int index);
    // The previous margin; -1 (nothing changed) for a negative one.
    int SetCellMargin(int pixels);
    void SetStyleFlags(DWORD flags);
    DWORD GetStyleFlags() const { return m_styleFlags; }
    // TEXT in place of row ROW's, keeping its colour and the selection; ROW, or -1 for a row
    // that does not exist.
    int ReplaceRowText(int row, const std::string& text);
    // The column edges in pixels.
    const std::vector<int>& GetTabStopPixels() const { return m_tabStops; }

    // TEXT as drawn in WIDTH pixels with DC's font: whole when it fits, else the longest
    // beginning that leaves room for "..." followed by "...".
    static std::string ShortenText(CDC& dc, const std::string& text, int width);

    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnDestroy() override;

private:
    ItemRecord* RecordOf(int row) const;
    void FreeRecords();
    // The colour of a cell's text.
    COLORREF CellColour(const ItemRecord& row, int column, bool selected) const;
    // Whether the cell is drawn as enabled (row and column, or either with kRowOrColumn).
    bool CellEnabled(const ItemRecord& row, int column) const;
    void RepaintRow(int row);

    std::vector<int> m_tabStops;
    std::vector<ItemRecord> m_columns{ItemRecord{}};
    DWORD m_styleFlags = 0;
    int m_backgroundColourIndex = 5;  // COLOR_WINDOW
    int m_cellMargin = 0;
};
