#pragma once
// Inside of the controls (platform code only; it includes Qt headers): the Qt widgets behind a
// control, its input, notifications and fonts.
//
// A control's widget passes its input events through the window layer first: each becomes a
// message for the control's window, which goes through pre-translation and the window's
// procedure (the object of a subclass first, then the control's own procedure). The control's
// procedure hands the message back to the widget (ForwardInput), so the widget does what it
// does with the event only when nobody swallowed the message. A key that types a character is
// handed back with its WM_CHAR instead of its WM_KEYDOWN, so a subclass that filters characters
// in OnChar keeps them out.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <string>

#include "platform/controls.h"
#include "platform/window_private.h"

class QPaintEvent;

namespace ly {

// What reaches the window layer from WIDGET: mouse (unless MOUSE is false), wheel, keys and
// focus become messages of HWND. DELIVER hands an event back to the widget (a scroll area's
// viewport: its view's viewportEvent); by default the widget's own event().
void InstallControlInput(HWND hwnd, QWidget* widget, bool mouse = true,
                         std::function<void(QEvent*)> deliver = nullptr);
// For an input message in a control's procedure: lets the widget handle the event it came from.
// True when there was one.
bool ForwardInput(HWND hwnd, UINT message);
// Whether HWND's procedure is handling a message that came from the window system's input.
bool HasNativeInput(HWND hwnd);

// The procedure every control's own procedure ends in: input messages handed back to the widget,
// fonts, enabling, then DefWindowProc.
LRESULT ControlDefProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Notifications to the parent (or the owner a control was given).
HWND NotifyTarget(HWND control);
void NotifyCommand(HWND control, WORD code);
// Fills HDR's sender fields and sends WM_NOTIFY; the parent's answer.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr);

// The Qt font of a GDI font (the same font file and pixel size).
QFont QFontOf(HFONT font);
// The font every control starts with (the dialog font, "MS Shell Dlg" 8).
HFONT DefaultControlFont();
void ApplyFont(QWidget* widget, HFONT font);
// Height of a line of text in FONT (its tmHeight).
int FontLineHeight(HFONT font);

// Pictures: a bitmap or an icon as an image (null image when there is none).
QImage BitmapImage(HBITMAP bitmap);
QImage IconImage(HICON icon);

// Text shown by a control: "\r\n" and lone "\r" become line breaks; with PREFIX a single '&'
// (the mnemonic mark) is dropped and "&&" becomes '&'.
QString DisplayText(const std::string& text, bool prefix);

// Byte offsets of UTF-8 text and the window system's character positions.
int ByteToCharPos(const QString& text, int bytes);
int CharToBytePos(const QString& text, int chars);

// Paints WIDGET (a control's widget) through its window: WM_PAINT goes to the window's
// procedure; when it reaches the control's own procedure (ControlPaintNative) the widget paints
// itself (the function returns false), otherwise what the window painted is shown.
bool PaintThroughWindow(HWND hwnd, QWidget* widget, QPaintEvent* e);
void ControlPaintNative(HWND hwnd);

// The parent's colours for CONTROL (MESSAGE: WM_CTLCOLORSTATIC, WM_CTLCOLORLISTBOX ...): TEXT
// starts as the control's text colour and takes the one the parent chose; the background the
// parent's brush gives, invalid when it gives DEFAULTBACKGROUND's colour or no solid brush.
QColor ParentBackground(HWND control, UINT message, int defaultBackground, COLORREF& text);

// Copies TEXT into the WM_GETTEXT buffer (WPARAM size, LPARAM buffer); the length copied.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer);

// Windows' comparison of list entries for sorted lists: ignoring case.
int CompareNoCase(const std::string& a, const std::string& b);

// Owner drawing: asks the parent to draw ITEM of CONTROL into IMAGE (WM_DRAWITEM) and to measure
// it (WM_MEASUREITEM); MEASURE returns the height.
void OwnerDraw(HWND control, UINT ctlType, int item, UINT action, UINT state, ULONG_PTR data, QImage& image);
int OwnerMeasure(HWND control, UINT ctlType, int item, ULONG_PTR data, int defaultHeight);

// A control window's class registration.
void RegisterControlClass(const char* name, WNDPROC proc,
                          std::function<void(WindowRecord&, const CREATESTRUCT&)> build,
                          std::function<CWnd*()> makeTemporary, HCURSOR cursor = nullptr);
void RegisterButtonClasses();
void RegisterEditClass();
void RegisterListClasses();
void RegisterCommonControlClasses();
void RegisterDialogClass();

// User actions of a test script, done the way the user's input does them (with the
// notifications the control sends for its user). False when the control cannot take it.
bool UserSetText(HWND control, const std::string& text);
bool UserClick(HWND control);
// A left click at POINT of the control's client area, through the window system's input.
bool UserClickAt(HWND control, POINT point);
bool UserSelect(HWND control, int index);
bool UserSelectItems(HWND control, const std::vector<int>& items);
bool UserSetPos(HWND control, int pos);
bool UserSpin(HWND control, int clicks);
bool ComboSetTextAsUser(HWND control, const std::string& text);
bool ListSelectAsUser(HWND control, int index);
// Drags the list's scroll bar until entry TOP is the top entry; false when it cannot be.
bool ListScrollAsUser(HWND control, int top);
bool ListSelectItemsAsUser(HWND control, const std::vector<int>& items);

// Set by the base DrawItem / MeasureItem of the control classes: a reflected WM_DRAWITEM or
// WM_MEASUREITEM that reaches them goes back to the parent's own handler.
extern thread_local bool t_reflectUnhandled;
// Offers a reflected owner-draw message to CALL (the control's DrawItem or MeasureItem); TRUE
// when the control drew (or measured) the item itself.
template <class F>
BOOL ReflectOwnerDraw(F&& call, LRESULT* result) {
    const bool saved = t_reflectUnhandled;
    t_reflectUnhandled = false;
    call();
    const bool unhandled = t_reflectUnhandled;
    t_reflectUnhandled = saved;
    if (unhandled) return FALSE;
    if (result) *result = TRUE;
    return TRUE;
}

// The state of an up-down control's buddy: an edit whose arrow keys step it.
HWND UpDownOfBuddy(HWND buddy);

}  // namespace ly
