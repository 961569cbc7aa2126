#pragma once
// The program's own control bar: a box of small child controls (bitmap buttons, separators and
// a spring-back slider) laid out in columns or by width. Palettes, their fly-outs, the tool
// bars of the main window and the mini console are tool boxes.
#include <memory>
#include <utility>
#include <vector>

#include "platform/controlbar.h"
#include "platform/gdi.h"

class CLYToolBox;

// One control of a tool box.
class CLYToolBoxCtrl : public CWnd {
public:
    CLYToolBoxCtrl(int width, int height) : m_nWidth(width), m_nHeight(height) {}
    ~CLYToolBoxCtrl() override = default;

    virtual int GetId() const { return -1; }
    virtual void SetCheck(BOOL) {}
    virtual BOOL GetCheck() const { return FALSE; }
    // The shape the control takes in a layout by columns / by width.
    virtual void OrientForColumns() {}
    virtual void OrientForWidth() {}
    // A fly-out holding ID hands it to its parent button; a button with ID as its own id
    // becomes its box's choice.
    virtual void PressTool(int) {}
    virtual void CloseFlyOuts() {}
    virtual CLYToolBox* GetFlyOut() const { return nullptr; }

    int m_nWidth;
    int m_nHeight;
    CRect m_placed;  // where the box's layout put the window last

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    // Sends MESSAGE with POINT (client) to the parent, in the parent's client coordinates.
    void ForwardToParent(UINT message, UINT flags, CPoint point);
};

// A bitmap button, optionally with a fly-out box of further tools.
class CLYToolBoxBtn : public CLYToolBoxCtrl {
public:
    // Visual states.
    enum { kNormal = 0, kHot = 1, kPressed = 3 };

    CLYToolBoxBtn(CLYToolBox* box, int id, int width, int height, UINT normal, UINT hot, UINT disabled,
                  UINT pressed);
    ~CLYToolBoxBtn() override;

    int GetId() const override { return m_nId; }
    void SetCheck(BOOL check) override;
    BOOL GetCheck() const override { return m_bChecked; }
    void PressTool(int id) override;
    void CloseFlyOuts() override;
    CLYToolBox* GetFlyOut() const override { return m_pFlyOut.get(); }

    // Gives the button a hidden fly-out box with control id ID, of the button's size.
    CLYToolBox* CreateFlyOut(CFrameWnd* frame, UINT id);
    // Takes another button's four pictures, id and checked state (a fly-out's choice).
    void Adopt(const CLYToolBoxBtn& other);
    // New pictures (the main frame's voice buttons, the rehearsal-mark style).
    void SetBitmaps(UINT normal, UINT hot, UINT disabled, UINT pressed);
    UINT GetBitmapId(int which) const { return m_bitmapIds[which]; }
    int GetVisualState() const { return m_nState; }
    BOOL IsHeld() const { return m_bHeld; }
    CLYToolBox* GetBox() const { return m_pBox; }
    // The tip from the string with the button's id (with CBRS_TOOLTIPS on its box).
    void UpdateTip();
    // Takes the four pictures from their ids; each is loaded when it is first drawn (most are
    // never: fly-outs and the pressed look), and one that cannot be loaded stays empty.
    void LoadBitmaps();

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnMouseLeave() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    // Floats the fly-out under the button and shows it.
    void OpenFlyOut();
    void SetState(int state);
    // The fly-out button under the screen point, or null.
    CLYToolBoxBtn* FlyOutButtonAt(CPoint screen) const;

    // The picture of LOOK (0-3), loaded now if it is not yet.
    CBitmap& Picture(int look);

    CBitmap m_bitmaps[4];  // normal, hot, disabled, pressed or checked
    bool m_loaded[4] = {};
    UINT m_bitmapIds[4] = {};
    CBitmap m_marker;  // the fly-out marker
    int m_nState = kNormal;
    int m_nId;
    BOOL m_bChecked = FALSE;
    BOOL m_bHeld = FALSE;
    std::unique_ptr<CLYToolBox> m_pFlyOut;
    CRect m_flyOutRect;  // where the fly-out was opened (screen)
    CLYToolBox* m_pBox;
    CFrameWnd* m_pFrame = nullptr;
};

class CLYToolBoxSeparator : public CLYToolBoxCtrl {
public:
    explicit CLYToolBoxSeparator(int height) : CLYToolBoxCtrl(10, height) {}
    void OrientForColumns() override;
    void OrientForWidth() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// A slider that springs back to its middle when released.
class CLYToolBoxSlider : public CLYToolBoxCtrl {
public:
    explicit CLYToolBoxSlider(int id);
    int GetId() const override { return m_nId; }
    void SetValue(int value);
    int GetValue() const { return m_nValue; }
    // The two levels (first, second) for VALUE in [minimum, maximum].
    static std::pair<int, int> Levels(int minimum, int maximum, int value);

    int m_nMinimum = 0;
    int m_nMaximum = 100;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Sends the levels of the current value to every port of the timer library.
    void SendLevels();

    int m_nValue = 50;
    BOOL m_bPressed = FALSE;
    BOOL m_bHot = FALSE;
    int m_nId;
    CBitmap m_thumb[3];  // normal, hot, disabled
    CBitmap m_track[2];  // enabled, disabled
};

// Updates one tool box control from the command routing.
class CLYToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;
    CLYToolBoxCtrl* m_pCtrl = nullptr;
};

class CLYToolBox : public CControlBar {
    DECLARE_DYNAMIC(CLYToolBox)
public:
    CLYToolBox();
    ~CLYToolBox() override;

    // Caption from the string ID; a child of FRAME with control id ID.
    virtual BOOL Create(CFrameWnd* frame, DWORD style, UINT id);
    // The same with a window class of the caller's choice.
    BOOL CreateWithClass(CFrameWnd* frame, DWORD style, UINT id, LPCTSTR className);
    // A button of the box's button size (command ID, -1 for an inert cell).
    CLYToolBoxBtn* AddButton(int id, UINT normal, UINT hot, UINT disabled, UINT pressed);
    CLYToolBoxCtrl* AddSeparator();
    CLYToolBoxSlider* AddSlider(int id);
    // The control with command ID here or in a fly-out, or null.
    CLYToolBoxCtrl* FindButton(int id) const;
    void PressTool(int id);
    void CloseFlyOuts();
    // Lays the controls out by columns (COLUMNS) or by width and moves their windows.
    CSize LayoutByColumns();
    CSize LayoutByWidth();

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    std::vector<std::unique_ptr<CLYToolBoxCtrl>> m_controls;
    CSize m_size{40, 40};
    int m_nButtonWidth = 40;
    int m_nButtonHeight = 40;
    int m_nColumns = 0x7FFFFFFF;
    CLYToolBoxBtn* m_pParentButton = nullptr;  // a fly-out's button
    CFrameWnd* m_pFrame = nullptr;

protected:
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    // A docked box is moved by its margins and separators.
    BOOL HitGripper(CPoint point) const override;
};
