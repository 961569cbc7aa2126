#pragma once
// The Ghostscript interpreter library (the system's libgs, loaded at run time through
// LoadSystemLibrary): one interpreter instance run with an argument vector, in process, never
// through a shell.
#include <string>
#include <vector>

#include "platform/dynlib.h"

namespace ly {

// The file name of the interpreter library.
inline constexpr const char* kGhostscriptLibrary = "libgs.so.10";
// The interpreter's "quit" code, which counts as a normal end of its initialisation.
inline constexpr int kGhostscriptQuit = -101;
// RunGhostscript's result when the library lacks one of the entries it needs.
inline constexpr int kGhostscriptMissingEntry = -1000;

// Loads the interpreter library (null when it is not installed; GetLastLibraryError says why).
// The module stays loaded.
HMODULE LoadGhostscript();

// Runs one interpreter instance of LIBRARY with ARGS (ARGS[0] names the program): creates it,
// initialises it with the arguments and ends it. The result: a negative result of the instance's
// creation; else, when the initialisation returned 0 or kGhostscriptQuit, the result of ending
// the interpreter, otherwise the initialisation's. What the interpreter writes to its error
// output goes to ERRORS (when given; at most 64 KiB); its normal output is dropped.
int RunGhostscript(HMODULE library, const std::vector<std::string>& args, std::string* errors);

}  // namespace ly
