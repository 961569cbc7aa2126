#pragma once
// Process-wide start of the windowing system and the main loop.
#include <string>

namespace ly {

// Starts the windowing system for this process (once; safe to call again) and makes the
// calling thread the user-interface thread that runs the message queue.
void InitApplication(int& argc, char** argv);

// Starts the windowing system headless for tests (offscreen unless a platform is set);
// blocking interactions then never show windows (see platform/interaction.h).
void InitTestApplication(int& argc, char** argv);

// Ends the windowing system started by InitApplication (before main returns).
void ShutdownApplication();

// Shows an empty main window titled TITLE and runs the main loop until it closes.
int RunMainWindow(const std::string& title);

}  // namespace ly
