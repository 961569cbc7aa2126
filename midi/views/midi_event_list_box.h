#pragma once
// The grid of the event list: the events of one track, one row per event in up to ten columns,
// filtered by kind. Only the rows in sight are drawn (a track of tens of thousands of events
// opens at once); the rows keep the model's selection flags in step, the selected caret row
// opens in-place editors over its cells, and the grid commits what they hold, inserts new events
// and opens the event dialog on a double click.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/wnd.h"

class CMidi;
class CMidiParam;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiEventListBox : public CWnd {
    DECLARE_DYNAMIC(CMidiEventListBox)
public:
    static constexpr int kColumns = 10;
    static constexpr UINT kId = 20891;
    static constexpr UINT kNewEvent = 20901;
    static constexpr UINT kApply = 20900;
    static constexpr UINT kCancel = 20904;
    // What an in-place editor posts when its value is confirmed (lParam: the field).
    static constexpr UINT kParamChanged = WM_USER + 100;
    // The first editor's control id; column i has kEditorId + i.
    static constexpr UINT kEditorId = 20800;
    // Filter bits by status; everything but note-offs at first.
    static constexpr std::uint32_t kNotesOn = 0x001, kNotesOff = 0x002, kControl = 0x004, kMeta = 0x008,
                                   kSysEx = 0x010, kProgram = 0x020, kKeyPressure = 0x040,
                                   kChannelPressure = 0x080, kPitchBend = 0x100, kOther = 0x200;
    static constexpr std::uint32_t kControlBits = 0x1E4;
    static constexpr std::uint32_t kDefaultFilter = 0x7FFD;
    static constexpr std::int32_t kUndoMoveNote = 44154;
    static constexpr std::int32_t kUndoChangeEvent = 44149;
    static constexpr std::int32_t kUndoInsertEvent = 44181;
    // Selection notifications go to the parent (the view) as this command after the grid's own.
    static constexpr WORD kSelChange = 1;

    CMidiEventListBox();
    ~CMidiEventListBox() override;

    BOOL Create(const CRect& rect, CWnd* parent);

    // The filter bit of an event's status.
    static std::uint32_t FilterBit(std::int32_t status);

    // ---- what the view sets
    void SetTrack(CMidiTrack* track) { m_pTrack = track; }
    CMidiTrack* GetTrack() const { return m_pTrack; }
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    std::uint32_t GetFilter() const { return m_nFilter; }
    void SetFilter(std::uint32_t filter) { m_nFilter = filter; }
    void SetColumnRect(int column, const CRect& rect);
    const CRect& GetColumnRect(int column) const { return m_columns[static_cast<std::size_t>(column)]; }
    // The font, pens and brushes; the row height follows the font.
    void CreateGraphics();
    int GetRowHeight() const { return m_nRowHeight; }

    // ---- rows
    void RebuildRows();
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    CMidiTrackEvent* GetRowEvent(int row) const;
    // The row of EVENT searched outwards from START, or -1.
    int FindRowOfEvent(const CMidiTrackEvent* event, int start) const;
    int GetTopIndex() const { return m_nTop; }
    void SetTopIndex(int row);
    // The rows that fit in the window.
    int GetPageRows() const;
    // The first row at or after TICK becomes the top row (the last row when none, or TICK < -1).
    void ScrollToTick(std::int32_t tick);

    // ---- selection
    int GetCaretIndex() const { return m_nCaret; }
    bool IsRowSelected(int row) const;
    int GetSelCount() const;
    // A click on ROW as the list takes it: alone, with Shift (a range from the anchor) or with
    // Ctrl (toggled); then the grid's selection handling.
    void ClickRow(int row, bool shift, bool control);
    // The grid's handling of a changed selection (partner rows, model, editors).
    void OnSelectionChanged();
    void TakeOverModelSelection();
    void PutSelectionIntoModel();
    // Every row, then the model (ends an edit first).
    void SelectAllRows();
    // Before a command that changes events: ends the edit, puts the selection into the model and
    // keeps the main tempo event out of it. False when the grid cannot edit.
    bool PrepareForCommand();
    // The edited event, else the caret row's, else none.
    CMidiTrackEvent* GetInsertionEvent() const;
    // The selected rows as text: six header texts, then ten tab-separated fields a row.
    std::string SelectionText(const std::array<std::string, 6>& header) const;

    // ---- editing
    bool CanEdit() const;
    void BeginEdit(int row);
    void EndEdit(bool commit);
    CMidiTrackEvent* GetEditedEvent() const { return m_pEdited; }
    CWnd* GetEditor(int column) const { return m_editors[static_cast<std::size_t>(column)].get(); }
    CMidiParam* GetField(int column) const { return m_fields[static_cast<std::size_t>(column)].get(); }
    bool IsBusy() const { return m_bBusy; }
    void SetBusy(bool busy) { m_bBusy = busy; }
    // An editor confirmed FIELD's value (what kParamChanged carries).
    void OnParamChanged(CMidiParam* field);
    // "&New": the new-event dialog, then the event at the insertion point in one step.
    void InsertNewEvent();
    // Inserts an event of STATUS (and SUBTYPE for controllers and meta events) at the insertion
    // point as one undo step; false when nothing was inserted.
    bool InsertEvent(std::int32_t status, std::int32_t subtype);
    // Commits the fields' values (taken from their editors where there are some) into EVENT;
    // true when anything changed. Notes of a score change directly and the notation made from
    // them is the undo step "Move note pitch/time"; other events change in the document's
    // transaction (the caller's open step, else "Change midi event").
    static bool ApplyEventParams(CMidiTrackEvent* event, CMidiParam* const* fields, CWnd* const* editors);
    // Suspends (false) or resumes drawing.
    void SetRedraw(bool on);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void DrawRow(CDC& dc, int row, const CRect& rect);
    CRect RowRect(int row) const;
    void UpdateScrollBar();
    void MoveEditors();
    void DestroyEditors();
    void AfterScroll();
    // Moves the caret by DELTA rows as the arrow and page keys do.
    void MoveCaret(int delta, bool shift);
    void NotifyParent();
    void UpdateAllViews() const;
    // The cell of COLUMN (of COUNT fields) in ROW.
    CRect CellRect(int column, int count, const CRect& row) const;
    CMidi* GetMidi() const;

    CMidiTrack* m_pTrack = nullptr;
    CFont m_font;
    CPen m_separatorPen;
    CPen m_rulePen;
    CBrush m_normalBrush;
    CBrush m_selectedBrush;
    int m_nMode = 1;
    int m_nRowHeight = 16;
    int m_nLeftMargin = 4;
    int m_nRightMargin = 4;
    bool m_bCreated = false;
    bool m_bRedraw = true;
    std::array<CRect, kColumns> m_columns{};
    std::array<std::unique_ptr<CWnd>, kColumns> m_editors{};
    std::array<std::unique_ptr<CMidiParam>, kColumns> m_fields;
    CMidiTrackEvent* m_pEdited = nullptr;
    bool m_bBusy = false;
    std::uint32_t m_nFilter = kDefaultFilter;

    std::vector<CMidiTrackEvent*> m_rows;
    std::vector<char> m_selected;
    int m_nCaret = -1;
    int m_nAnchor = -1;
    int m_nTop = 0;
};
