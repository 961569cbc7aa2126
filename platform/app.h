#pragma once
// Process-wide start of the windowing system and the main loop.
namespace ly {

// Starts the windowing system for this process (once; safe to call again) and makes the
// calling thread the user-interface thread that runs the message queue.
void InitApplication(int& argc, char** argv);

// Starts the windowing system headless for tests (offscreen unless a platform is set);
// blocking interactions then never show windows (see platform/interaction.h).
void InitTestApplication(int& argc, char** argv);

// Ends the windowing system started by InitApplication (before main returns).
void ShutdownApplication();

}  // namespace ly
