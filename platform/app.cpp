/*
 * Creates the process's QApplication if there is none and ties the event loop to it; shutdown
 * undoes this in reverse.
 */
#include "platform/app.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "platform/interaction.h"
#include "platform/messages.h"

namespace ly {
namespace {
std::unique_ptr<QApplication> g_app;
}  // namespace

void InitApplication(int& argc, char** argv) {
    // An application object made elsewhere stays out of g_app, so ShutdownApplication does not
    // destroy it.
    if (!QApplication::instance()) g_app = std::make_unique<QApplication>(argc, argv);
    detail::AttachEventLoop();
}

void InitTestApplication(int& argc, char** argv) {
    // Must precede InitApplication, because Qt picks its platform during QApplication
    // construction.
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

}  // namespace ly
