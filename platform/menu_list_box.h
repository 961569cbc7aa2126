#pragma once
// A list box that works like a drop-down menu (with LBS_EXTENDEDSEL): the mouse selects every
// item from the first down to the one under it, and its owner (the window that holds it) hears
// of each move and of the release that chooses.
#include "platform/controls.h"

// The command the owner receives, with notification code 1, when the button is released.
constexpr UINT ID_MENULISTBOX_CHOSEN = 35018;

class CMenuListBox : public CListBox {
public:
    // The window told of moves and of the choice; without one, the parent.
    void SetOwnerWindow(CWnd* owner) { owner_ = owner; }
    // The item under the mouse (0 at first).
    int GetHotIndex() const { return hot_; }

protected:
    // Below the top edge: items 0 to the one under the mouse are selected, the owner gets
    // WM_MOUSEMOVE with the same flags at (65535, hot index). Above it: nothing is selected, the
    // owner gets WM_MOUSEMOVE with flags 0 at (0, 0).
    void OnMouseMove(UINT flags, CPoint point) override;
    // The same selection, then the owner gets WM_COMMAND ID_MENULISTBOX_CHOSEN, code 1.
    void OnLButtonUp(UINT flags, CPoint point) override;
    // Swallowed: the press changes no selection.
    void OnLButtonDown(UINT flags, CPoint point) override;

private:
    void Track(UINT flags, CPoint point);
    CWnd* Owner() const;

    CWnd* owner_ = nullptr;
    int hot_ = 0;
};
