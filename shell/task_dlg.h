#pragma once
// The task window: a modal start page of picture buttons for the usual first steps.
#include "platform/cstring.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

// From a task button to its window: wParam 0 the mouse entered the button, 1 it left; lParam
// the button's id.
constexpr UINT WM_TASKBUTTON_NOTICE = WM_USER + 1;

// A 60 x 60 picture button that shows one of three bitmaps (normal, pressed, hot) and posts
// WM_COMMAND with its id to its parent when clicked.
class CTaskButton : public CWnd {
public:
    enum { kNormal = 0, kPressed = 1, kHot = 2 };
    static constexpr int kSize = 60;

    CTaskButton() = default;
    // Loads the three bitmaps and makes the visible child window at (X, Y) with ID as its
    // control id; FALSE when a bitmap or the window cannot be made.
    BOOL Create(CWnd* parent, UINT id, int x, int y, UINT normal, UINT pressed, UINT hot);
    int GetState() const { return m_nState; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

private:
    void SetState(int state);
    void Notify(WPARAM notice);

    UINT m_nCommandId = 0;
    int m_nState = kNormal;
    CBitmap m_bitmaps[3];
};

class CTaskDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 348;
    static constexpr UINT kFirstButton = 100;
    static constexpr int kButtons = 8;

    explicit CTaskDlg(CWnd* parent = nullptr);
    ~CTaskDlg() override;

    BOOL OnInitDialog() override;
    // The button with command id ID (100 to 107), or null.
    CTaskButton* Button(UINT id);
    // The id of the button whose description is shown (0 none), and the description.
    UINT ShownId() const { return m_nShownId; }
    const CString& Description() const { return m_strDescription; }

protected:
    void OnOK() override;
    void OnCancel() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnTask(UINT id);
    void OnButtonNotice(WPARAM notice, UINT id);
    void Forget();

    CTaskButton m_buttons[kButtons];
    CFont m_titleFont;
    CString m_strDescription;
    UINT m_nShownId = 0;
};

// The open task window, or null.
CTaskDlg* GetOpenTaskWindow();

// Closes the open task window, if any.
void CloseTaskWindow();
