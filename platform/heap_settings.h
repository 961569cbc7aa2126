#pragma once
// The C library's heap, set for a program that builds large documents out of many small blocks:
// the heap in transparent huge pages (a 38,400-note score otherwise takes some 28,000 page
// faults to load and print), each arena grown 64 MB at a time; threads keep arenas of their own,
// so pages recognised side by side do not queue for one. The settings are read only when a
// process starts, so the program starts itself once more with them.

namespace ly {

// The settings the program runs with, in the C library's own form.
extern const char kHeapSettings[];

// Starts this process's program again, with its own arguments and the heap settings, unless the
// environment already names settings of its own. Call it first, before anything is opened or
// written. Returns when it does not restart (already restarted, settings of the user's, or the
// restart failed); a restarted process takes the settings out of the environment again, so the
// programs it starts in turn keep the library's defaults.
void RunWithHeapSettings();

}  // namespace ly
