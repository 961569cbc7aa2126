#include "platform/app.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>
#include <memory>

namespace ly {
namespace {
std::unique_ptr<QApplication> g_app;
}

void InitApplication(int& argc, char** argv) {
    if (!QApplication::instance()) g_app = std::make_unique<QApplication>(argc, argv);
}

void InitTestApplication(int& argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication(argc, argv);
}

void ShutdownApplication() { g_app.reset(); }

int RunMainWindow(const std::string& title) {
    QMainWindow w;
    w.setWindowTitle(QString::fromStdString(title));
    w.resize(1024, 768);
    w.show();
    return QApplication::exec();
}

}  // namespace ly
