#pragma once
// The Qt widgets behind windows (platform code only).
#include <QWidget>

#include "platform/window_private.h"

namespace ly {

// A widget of a window: it knows the window's handle until the window lets it go.
class WindowWidget : public QWidget {
public:
    WindowWidget(WindowRecord* rec, QWidget* parent) : QWidget(parent), hwnd_(rec->Handle()) {}
    void Detach() { hwnd_ = nullptr; }
    HWND Hwnd() const { return hwnd_; }

protected:
    HWND hwnd_;
};

// The non-client container of a window: menu bar, own scroll bars, border, and the client.
// For a top-level window it is the window; it turns closing, activation, state changes and
// dropped files into messages.
class NcWidget : public WindowWidget {
public:
    using WindowWidget::WindowWidget;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// The client area of a painted window: shows the window's surface and turns input into
// messages.
class ClientWidget : public WindowWidget {
public:
    ClientWidget(WindowRecord* rec, QWidget* parent);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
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
