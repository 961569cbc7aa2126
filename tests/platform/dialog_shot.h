#pragma once
// Pictures of dialogs for people to look at: the window as the screen shows it (under Xvfb:
// scripts/screenshots.sh), else as its widgets draw themselves.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/messages.h"
#include "platform/window_private.h"
#include "tests/support/test_support.h"

namespace lytest {

// A window of the window system's own (a common dialog), as the screen shows it.
inline QImage ShotOfWidget(QWidget* w) {
    QImage image;
    if (QScreen* screen = w->screen()) image = screen->grabWindow(w->winId()).toImage();
    if (image.isNull() || image.width() < 10) image = w->grab().toImage();
    return image;
}

inline QImage Shot(HWND dialog) {
    ly::WindowRecord* r = ly::Record(dialog);
    if (!r || !r->outer) return {};
    QWidget* w = r->outer;
    // On a real display the window is drawn some time after it was shown.
    ly::PumpUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 3000);
    const DWORD shown = GetTickCount();
    ly::PumpUntil([shown] { return GetTickCount() - shown > 300; }, 1000);
    return ShotOfWidget(w);
}

// The share of pixels of IMAGE that differ from its top-left pixel: a blank picture has none.
inline double Drawn(const QImage& image) {
    const QRgb ground = image.pixel(0, 0);
    long differ = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground) ++differ;
    return static_cast<double>(differ) / (static_cast<double>(image.width()) * image.height());
}

inline void SaveShot(const QImage& image, const char* name) {
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Drawn(image), 0.01) << name;
    EXPECT_TRUE(image.save(QString::fromStdString((OutputDir() / name).string())));
}

}  // namespace lytest
