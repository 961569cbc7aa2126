#pragma once
// The lane chooser in the corner of the controllers view: VELOCITY, TEMPO and the controllers 1
// to 127 by number and name, drawn in black on white (white on black for the entry under the
// mouse in the open list).
#include <cstdint>

#include "platform/controls.h"

class CMidiControllersView;

class CGrCtControllerCmb : public CComboBox {
    DECLARE_DYNAMIC(CGrCtControllerCmb)
public:
    static constexpr UINT kId = 32972;
    // The item data of the first two entries; the others hold their controller number.
    static constexpr int kVelocity = 255;
    static constexpr int kTempo = 254;

    CGrCtControllerCmb() = default;

    // Made as a child of OWNER at its corner, WIDTH wide, its field HEIGHT high; the entries
    // are filled at once.
    BOOL Create(CMidiControllersView* owner, int width, int height);
    // The field becomes HEIGHT high and the window WIDTH wide.
    void Resize(int width, int height);
    // The text of an entry's number: "VELOCITY", "TEMPO" or the controller's name.
    static CString EntryText(int number);

    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

private:
    CMidiControllersView* m_pOwner = nullptr;
};
