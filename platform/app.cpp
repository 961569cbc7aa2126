#include "platform/app.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>
#include <memory>

#include "platform/interaction.h"
#include "platform/messages.h"

namespace ly {
namespace {
std::unique_ptr<QApplication> g_app;

// The main window as a message target: owner of boxes, closed by WM_CLOSE.
class MainWindowTarget : public MessageTarget {
public:
    explicit MainWindowTarget(QMainWindow* window) : window_(window) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) {
            window_->close();
            return 0;
        }
        return MessageTarget::WindowProc(message, wParam, lParam);
    }
    void* NativeWidget() const override { return window_; }

private:
    QMainWindow* window_;
};
}  // namespace

void InitApplication(int& argc, char** argv) {
    if (!QApplication::instance()) g_app = std::make_unique<QApplication>(argc, argv);
    detail::AttachEventLoop();
}

void InitTestApplication(int& argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetInteractiveUi(false);
    InitApplication(argc, argv);
}

void ShutdownApplication() {
    detail::DetachEventLoop();
    // Widgets of windows destroyed inside their own events go now.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_app.reset();
}

int RunMainWindow(const std::string& title) {
    QMainWindow w;
    w.setWindowTitle(QString::fromStdString(title));
    w.resize(1024, 768);
    MainWindowTarget target(&w);
    SetMainWindowHandle(target.GetSafeHwnd());
    w.show();
    int rc = QApplication::exec();
    SetMainWindowHandle(nullptr);
    return rc;
}

}  // namespace ly
