#pragma once
// Dialogs: windows made from a layout (platform/dialog_template.h), their keyboard handling
// and CDialog.
//
// A dialog's sizes are dialog units of its font: a horizontal unit is a quarter of the font's
// average character width (the width of "A".."Z" "a".."z" over 52, rounded), a vertical unit an
// eighth of its height (MapDialogRect). "MS Shell Dlg" 8 (Liberation Sans at 11 pixels) gives
// 6 x 12 pixels per 4 x 8 units. A dialog's window rectangle has a frame and a caption around
// the client area (SM_CXDLGFRAME, SM_CYCAPTION), as on Windows.
//
// The keyboard works as the Windows dialog manager makes it work: Tab and Shift+Tab move through
// the controls with WS_TABSTOP, the arrow keys within a group (WS_GROUP starts one), Enter
// presses the focused push button or else the default button (DM_GETDEFID; IDOK when there is
// none), Esc sends IDCANCEL, Alt with a letter (or the letter alone where the focused control
// types no characters) presses the control whose text has that letter after '&'. A control that
// asks for keys in WM_GETDLGCODE keeps them.
//
// A modal dialog (CDialog::DoModal) disables its owner and runs until EndDialog. Under a
// ly::ScriptedInteractions script (and, without a script, in test applications) nobody types:
// the dialog is made and shown as usual, then the script's answer for it (QueueDialog, by the
// layout's id) is carried out step by step as the user's input; a dialog without an answer, or
// still open after its steps, gets Enter. A dialog still open after that runs on while it has a
// timer (one that ends itself), then gets Esc, and as a last resort ends with IDCANCEL. Each
// scripted dialog is recorded (kind "Dialog": text = its name, caption, result, its controls'
// texts).
#include <optional>
#include <string>

#include "platform/dialog_template.h"
#include "platform/interaction.h"
#include "platform/wnd.h"

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
constexpr WORD DC_HASDEFID = 0x534B;

// The window class of dialogs.
inline constexpr const char* WC_DIALOG = "#32770";

// Dialog units of the system font (the dialog font "MS Shell Dlg" 8): MAKELONG(cx, cy).
LONG GetDialogBaseUnits();
// Dialog units of DIALOG's font to pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int size);
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text);
// The control's text as a number: leading and trailing spaces, a sign when SIGNED, digits;
// anything else (or an overflow) fails with *TRANSLATED FALSE and 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks LAST..FIRST's button CHECK and unchecks the others of the range.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure of the dialog class: default button, focus, the background, closing.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace ly {

// Average character width and height of FONT: the pixels of 4 x 8 dialog units.
CSize DialogBaseUnits(HFONT font);
// The font of a layout: FACE at POINTS (shared, never deleted).
HFONT DialogFont(const std::string& face, int points);
// Makes the window of layout T (hidden until its style or the caller shows it), with its
// controls and font, and sends WM_INITDIALOG. WND (optional) becomes the window's object;
// OWNER is the owner of a top-level dialog or the parent of a child one (DS_CONTROL or
// WS_CHILD). Null when a control cannot be made or WM_INITDIALOG's handler ended the dialog.
HWND CreateDialogFromTemplate(const DialogTemplate& t, HWND owner, CWnd* wnd, LPARAM initParam = 0);
// Runs the modal loop of DIALOG (made and not yet shown) named NAME for the test script, until
// EndDialog; returns its result. The owner is disabled meanwhile.
INT_PTR RunModalDialog(HWND dialog, HWND owner, const std::string& name);
// Carries out the steps of ANSWER in DIALOG as the user's input; stops when DONE says so. An
// error message for a step that could not be done, else empty.
std::string RunDialogSteps(HWND dialog, const DialogAnswer& answer, const std::function<bool()>& done);
// Whether the dialog has ended (EndDialog) and with which result.
bool DialogEnded(HWND dialog, INT_PTR* result = nullptr);
// The layout id a dialog was made from (0 for none).
UINT DialogTemplateId(HWND dialog);

}  // namespace ly

class CDataExchange;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modal: the result EndDialog gave, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Modeless: makes the dialog (a child of PARENT when its layout is a child's); FALSE when
    // it cannot be made.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const ly::DialogTemplate& layout, CWnd* parent = nullptr);
    // Makes DoModal use LAYOUT instead of the one by id.
    BOOL InitModalIndirect(const ly::DialogTemplate& layout, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT rect) const;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The layout in use (after it was loaded).
    const ly::DialogTemplate* GetTemplate() const { return m_template ? &*m_template : nullptr; }

    UINT m_nIDTemplate = 0;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;
    int m_nModalResult = -1;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The window that owns the modal dialog: the parent given, else the main window.
    HWND OwnerWindow() const;
    bool LoadTemplate();

    std::optional<ly::DialogTemplate> m_template;
};
