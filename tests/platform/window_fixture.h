#pragma once
// Helpers for the window tests: a window that records its messages, and input sent to a window
// as the window system would send it.
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/window_private.h"
#include "platform/wnd.h"

namespace lytest {

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A shared log for the order of messages across windows.
inline std::vector<Logged>& SharedLog() {
    static std::vector<Logged> log;
    return log;
}

class RecordingWnd : public CWnd {
public:
    std::vector<Logged> log;
    // Runs first; returns true when it handled the message (with *RESULT).
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> hook;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        log.push_back({m_hWnd, message, wParam, lParam});
        SharedLog().push_back({m_hWnd, message, wParam, lParam});
        LRESULT r = 0;
        if (hook && hook(message, wParam, lParam, &r)) return r;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message) const {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const Logged& l) { return l.message == message; }));
    }
    const Logged* Last(UINT message) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
    // The messages of interest in the order they came.
    std::vector<UINT> Sequence(std::initializer_list<UINT> of) const {
        std::vector<UINT> out;
        for (const Logged& l : log)
            if (std::find(of.begin(), of.end(), l.message) != of.end()) out.push_back(l.message);
        return out;
    }
};

inline QWidget* ClientOf(HWND hwnd) {
    ly::WindowRecord* r = ly::Record(hwnd);
    return r ? r->client.data() : nullptr;
}

inline void Mouse(HWND hwnd, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                  QPoint local, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = ClientOf(hwnd);
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

inline void Key(HWND hwnd, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                const QString& text = QString(), bool autoRepeat = false) {
    QWidget* w = ClientOf(hwnd);
    QKeyEvent e(type, key, mods, text, autoRepeat);
    QCoreApplication::sendEvent(w, &e);
}

inline void Wheel(HWND hwnd, QPoint local, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = ClientOf(hwnd);
    QWheelEvent e(QPointF(local), QPointF(w->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

// What the window shows (its client area), after painting what is pending.
inline QImage Grab(HWND hwnd) {
    QWidget* w = ClientOf(hwnd);
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace lytest
