/*
 * Loads the timer library at run time and fills one function pointer per listed entry point,
 * reporting failures to the running test.
 */
#include "tests/support/timer_library.h"

#include <gtest/gtest.h>

namespace lytest {

bool TimerLibrary::Load() {
    module = LoadLibrary("ly5Timer.dll");
    if (!module) {
        ADD_FAILURE() << "cannot load the timer library: " << ly::GetLastLibraryError();
        return false;
    }
    // A missing export does not stop the binding, so one run names each of them.
    bool all = true;
#define LY5_BIND(name, type)                                         \
    name = reinterpret_cast<type>(GetProcAddress(module, #name));    \
    if (!name) {                                                     \
        ADD_FAILURE() << "the timer library does not export " #name; \
        all = false;                                                 \
    }
    LY5TIMER_ENTRY_POINTS(LY5_BIND)
#undef LY5_BIND
    auto control = reinterpret_cast<PFN_ly5TimerTestControl>(GetProcAddress(module, "ly5TimerTestControl"));
    if (!control) {
        ADD_FAILURE() << "the timer library has no test control";
        // The module stays loaded here, so Unload is still needed after a failed Load.
        return false;
    }
    test = control();
    return all;
}

void TimerLibrary::Unload() {
    if (!module) return;
    // Null when its binding failed.
    if (BeforeFreeDll) BeforeFreeDll();
    FreeLibrary(module);
    module = nullptr;
}

}  // namespace lytest
