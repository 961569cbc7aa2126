#pragma once
// The window system (headless) for the fuzz targets that draw or show dialogs: started once, its
// end registered after the font caches that the first text brings along, so that it ends after
// them.
#include <cstdlib>

#include "platform/app.h"
#include "platform/gdi.h"

namespace lyfuzz {

inline void StartWindowSystem(int& argc, char** argv) {
    ly::InitTestApplication(argc, argv);
    CDC dc;
    if (ly::CreateMemoryDC(dc, 8, 8)) dc.TextOut(0, 0, "a", 1);
    std::atexit(ly::ShutdownApplication);
}

}  // namespace lyfuzz
