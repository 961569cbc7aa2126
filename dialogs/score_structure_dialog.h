#pragma once
// "Score Structure": the open score documents as four columns of boxes joined by lines, edited
// with buttons, a context menu and drag and drop; "Apply to New" hands the edited structure back.
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/score_structure.h"

// The picture of the grid: one column of boxes per visible column, lines from each box to its
// parent, scrolled vertically.
class CScrStrucCtrl : public CStatic {
public:
    static constexpr int kRowHeight = 19;
    static constexpr int kColumnGap = 40;

    void SetGrid(const CScrStrucGrid* grid) { grid_ = grid; }
    void SetColumnWidth(int width) { columnWidth_ = width; }
    int GetColumnWidth() const { return columnWidth_; }
    void SetScrollOffset(int offset) { scrollOffset_ = offset; }
    int GetScrollOffset() const { return scrollOffset_; }
    // The item's box in client pixels (its rows, inset by one pixel).
    CRect ItemRect(int column, const CScrStrucItem& item) const;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    void Draw(CDC& dc, const CRect& client) const;

    const CScrStrucGrid* grid_ = nullptr;
    int columnWidth_ = 1;
    int scrollOffset_ = 0;
};

// "Item Properties": the name of one box (not editable for voices) and where it comes from.
class CScrStrucInfoDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 133;

    explicit CScrStrucInfoDlg(CWnd* parent = nullptr);

    std::string name;
    std::string information;
    bool nameEditable = true;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CScrStrucDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 132;

    explicit CScrStrucDlg(CWnd* parent = nullptr);

    // Filled by the builder before the dialog opens; after OK it holds the edited structure.
    CScrStrucGrid& GetReferenceGrid() { return reference_; }
    CScrStrucGrid& GetEditedGrid() { return edited_; }
    const CScrStrucCtrl& GetControl() const { return control_; }

    // The information text of the item at POS of the edited grid.
    std::string ItemInformation(ScrStrucPos pos) const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    // The cell under a point of the dialog's client area: column -1 when it is none.
    struct Cell {
        int column = -1;
        int row = -1;
        bool operator==(const Cell&) const = default;
    };
    Cell HitCell(CPoint point) const;
    ScrStrucPos ItemAt(Cell cell) const;

    void OnAdd();
    void OnInsert(UINT id);
    void OnRemove();
    void OnDuplicate();
    void OnReset();
    void OnArrange();
    void OnMerge();
    void OnJoin();
    void OnShowVoices();
    void OnProperties();
    // Runs the command chosen in a popup.
    void RunPopup(int index, CPoint screen);

    void UpdateButtons();
    void UpdateScrollBar();
    // Rows, scroll bar and picture after a change.
    void Refresh();
    void Redraw();
    // Moves the view just enough to show ROW; whether it moved.
    bool ScrollRowIntoView(int row);
    int ScrollRange() const;
    int PageHeight() const;
    void SetScroll(int position);
    void SelectOnly(ScrStrucPos pos);

    CScrStrucGrid reference_;
    CScrStrucGrid edited_;
    CScrStrucCtrl control_;

    // The drag state, from a button down on an item to the next button up.
    ScrStrucPos pressed_;
    Cell hovered_;
    int selectedAtPress_ = 0;
    int dragFlags_ = 0;  // kPressedWasSelected | kDragChanged
    bool mixingRefused_ = false;
};
