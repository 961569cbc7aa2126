#pragma once
// Run-time loading of the program's own libraries.
//
// A library named "X.dll" (or just "X") is the file libX.so in the program folder, loaded by its
// absolute path with RTLD_NOW | RTLD_LOCAL and never through the library search path. A name
// holding a path ('/' or '\\'), "..", or another extension is refused. Module handles are
// opaque and reference counted: loading a loaded library again gives the same handle, and the
// library is unloaded when FreeLibrary has been called as often as LoadLibrary.
//
// Tests (and stand-ins for libraries this system does not have) can register in-process
// libraries: LoadLibrary of their name then gives a module whose procedures are the registered
// addresses.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// A generic procedure address; callers cast it to the procedure's real type.
using FARPROC = void (*)();

// The module of the library NAME, or null when the name is refused or the library is missing
// or cannot be loaded (see ly::GetLastLibraryError).
HMODULE LoadLibrary(LPCSTR name);

// The address of the procedure NAME of MODULE, or of the ordinal number given in place of the
// name (a value up to 0xFFFF; only in-process libraries have ordinals). Null when absent.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// Counts one load off MODULE and unloads the library at zero. FALSE for a bad handle.
BOOL FreeLibrary(HMODULE module);

// The file path of MODULE (the running program when null) into BUFFER of SIZE bytes, always
// terminated. Returns the length copied, SIZE when the path was cut, 0 for a bad handle.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

namespace ly {

// The file name "libX.so" for the library name "X.dll" or "X"; empty when the name is refused.
std::string LibraryFileName(std::string_view name);

// The file path of MODULE (the running program when null); empty for a bad handle.
std::string GetModuleFilePath(HMODULE module);

// Why the last LoadLibrary of this thread failed ("" after a success).
std::string GetLastLibraryError();

// Registers an in-process library under NAME (same naming as LoadLibrary) with procedures by
// name and by ordinal. A registered name is found before any file.
void RegisterInProcessLibrary(std::string_view name, std::map<std::string, void*> procs,
                              std::map<int, void*> ordinals = {});
void UnregisterInProcessLibrary(std::string_view name);

// Registers a library that holds only resources: LoadLibrary of NAME gives a module whose
// resources (cursors ...) are the built-in ones under RESOURCEFOLDER.
void RegisterResourceLibrary(std::string_view name, std::string_view resourceFolder);
// The resource folder of a module registered with RegisterResourceLibrary ("" for others).
std::string ModuleResourceFolder(HMODULE module);

// The load count of MODULE; 0 for a bad handle.
int GetLibraryLoadCount(HMODULE module);

// A library the system provides (a distribution package), by its file name "libX.so" or
// "libX.so.N...": loaded by absolute path from the system's library folders, in their order,
// never through the search path (LD_LIBRARY_PATH, the current folder). An in-process library
// registered under "X" stands in for it. Null when the name is refused or no folder holds the
// library (GetLastLibraryError says why). The module works with GetProcAddress, FreeLibrary and
// GetModuleFileName like any other.
HMODULE LoadSystemLibrary(std::string_view fileName);

// The folders LoadSystemLibrary searches: those of the service below when it is set, else the
// system's own ("/usr/lib/<architecture>/", "/lib/<architecture>/", "/usr/lib/", "/lib/").
std::vector<std::string> SystemLibraryFolders();
struct SystemLibraryFoldersService {
    using Value = std::optional<std::vector<std::string>>;
};

}  // namespace ly
