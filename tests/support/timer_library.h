#pragma once
// The timer library loaded from the program folder, with its entry points and test control.
#include "platform/dynlib.h"
#include "platform/ly5timer/ly5timer.h"

namespace lytest {

struct TimerLibrary {
    HMODULE module = nullptr;
#define LY5_ENTRY(name, type) type name = nullptr;
    LY5TIMER_ENTRY_POINTS(LY5_ENTRY)
#undef LY5_ENTRY
    const ly5TestControl* test = nullptr;

    // Loads and binds; false (with the reason in ADD_FAILURE) when anything is missing.
    bool Load();
    // BeforeFreeDll, then the library goes.
    void Unload();
};

}  // namespace lytest
