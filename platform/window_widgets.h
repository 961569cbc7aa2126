#pragma once
// The Qt widgets behind windows (platform code only).
#include <QWidget>

#include "platform/window_private.h"

namespace ly {

// The non-client container of a window: menu bar, own scroll bars, border, and the client.
// For a top-level window it is the window; it turns closing, activation, state changes and
// dropped files into messages.
class NcWidget : public QWidget {
public:
    NcWidget(WindowRecord* rec, QWidget* parent);
    void Detach() { hwnd_ = nullptr; }
    HWND Hwnd() const { return hwnd_; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    HWND hwnd_;
};

// The client area of a painted window: shows the window's surface and turns input into
// messages.
class ClientWidget : public QWidget {
public:
    ClientWidget(WindowRecord* rec, QWidget* parent);
    void Detach() { hwnd_ = nullptr; }
    HWND Hwnd() const { return hwnd_; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    HWND hwnd_;
};

// Input of any widget that stands for window HWND (controls made by a class builder) turned
// into messages: the same handling as a client widget's, for widgets that are not ours.
// Returns true when the event was consumed.
bool HandleInputEvent(HWND hwnd, QWidget* widget, QEvent* e);

// Closing, state changes and activation of an outer widget that is not an NcWidget (an MDI
// sub-window).
void InstallOuterFilter(QWidget* outer, WindowRecord* rec);

// Tells the window layer about activation changes of a top-level window.
void NoteActivated(HWND hwnd, bool active);

}  // namespace ly
