/*
 * Maps opaque module handles to libraries, which are either files opened with dlopen or in-process
 * tables of registered addresses. A load checks the name, takes g_mutex, prefers a registered
 * in-process library and falls back to a file; a library already loaded only has its count raised.
 * GetProcAddress, FreeLibrary and the query functions then find the module again by its handle.
 * One mutex guards the module table, the registrations and the token counter, while the error text
 * is kept per thread. Helpers ending in Locked expect the caller to hold that mutex, which is not
 * recursive.
 */
#include "platform/dynlib.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/services.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

struct InProcessLibrary {
    std::map<std::string, void*> procs;
    std::map<int, void*> ordinals;
    std::string resourceFolder;  // built-in resources of a resource-only library
};

struct Module {
    std::string path;        // the file (or, for an in-process library, where it would be)
    std::string key;         // what identifies the library: its path or its in-process name
    void* handle = nullptr;  // from dlopen
    // Set for in-process modules, where handle stays null. It points into g_inProcess, whose
    // std::map nodes stay put while other names are added or removed.
    const InProcessLibrary* inProcess = nullptr;
    int loadCount = 0;
};

std::mutex g_mutex;
std::map<std::uintptr_t, Module> g_modules;
std::map<std::string, InProcessLibrary> g_inProcess;  // by lower-case base name
// The counter only grows, so the handle of an unloaded module is not handed out again and a stale
// one fails the lookup.
std::uintptr_t g_nextToken = 0x1000;
thread_local std::string t_lastError;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The base name "X" of "X.dll" or "X"; empty when refused.
std::string BaseName(std::string_view name) {
    if (name.empty() || name.find_first_of("/\\*?") != std::string_view::npos ||
        name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return {};
    // The length test leaves a bare ".dll" whole, and the dot test below then refuses it;
    // "a.b.dll" becomes "a.b" and is refused too.
    if (name.size() > 4 && ly::EqualsNoCase(name.substr(name.size() - 4), ".dll")) name.remove_suffix(4);
    if (name.empty() || name.find('.') != std::string_view::npos) return {};
    return std::string(name);
}

// The handle is only a number to look up and is never dereferenced, so an unknown value gives null
// instead of a bad access.
Module* FindLocked(HMODULE module) {
    if (!module) return nullptr;
    auto it = g_modules.find(reinterpret_cast<std::uintptr_t>(module));
    return it == g_modules.end() ? nullptr : &it->second;
}

// A hit also counts as a load, so this is only for callers that hand the handle out.
HMODULE FindByKeyLocked(const std::string& key) {
    for (auto& [token, m] : g_modules)
        if (m.key == key) {
            ++m.loadCount;
            return reinterpret_cast<HMODULE>(token);
        }
    return nullptr;
}

HMODULE AddLocked(Module m) {
    // The first token is (0x1000 << 4) | 8 = 0x10008 and the next 0x10018, so handles are distinct
    // and not null.
    std::uintptr_t token = (g_nextToken++ << 4) | 0x8;
    m.loadCount = 1;
    g_modules.emplace(token, std::move(m));
    return reinterpret_cast<HMODULE>(token);
}

HMODULE Fail(const std::string& why) {
    t_lastError = why;
    return nullptr;
}

// An in-process stand-in registered under BASE, or null (with the lock held).
HMODULE LoadInProcessLocked(const std::string& base, const std::string& path) {
    auto inProcess = g_inProcess.find(Lower(base));
    if (inProcess == g_inProcess.end()) return nullptr;
    std::string key = "in-process:" + inProcess->first;
    t_lastError.clear();
    if (HMODULE h = FindByKeyLocked(key)) return h;
    Module m;
    m.path = path;
    m.key = key;
    m.inProcess = &inProcess->second;
    return AddLocked(std::move(m));
}

// Loads the library file PATH (with the lock held).
HMODULE LoadFileLocked(const std::string& path) {
    if (HMODULE h = FindByKeyLocked(path)) return t_lastError.clear(), h;
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // rather than a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        return Fail(err ? err : ("Cannot load " + path));
    }
    Module m;
    m.path = path;
    m.key = path;
    m.handle = handle;
    t_lastError.clear();
    return AddLocked(std::move(m));
}

// "X" of a system library's file name "libX.so" or "libX.so.N[.M...]"; empty when refused.
std::string SystemLibraryBase(std::string_view name) {
    if (name.size() < 7 || name.substr(0, 3) != "lib" ||
        name.find_first_of("/\\*?") != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return {};
    const std::size_t so = name.find(".so");
    if (so == std::string_view::npos || so <= 3) return {};
    std::string_view version = name.substr(so + 3);
    // Each pass takes one dot and its digits off the front: ".1.2" leaves ".2", then nothing. A
    // dot without digits, or other trailing text, is refused.
    while (!version.empty()) {
        if (version[0] != '.' || version.size() < 2) return {};
        std::size_t digits = 1;
        while (digits < version.size() && version[digits] >= '0' && version[digits] <= '9') ++digits;
        if (digits == 1) return {};
        version.remove_prefix(digits);
    }
    const std::string_view base = name.substr(3, so - 3);
    if (base.find('.') != std::string_view::npos) return {};
    return std::string(base);
}

}  // namespace

HMODULE LoadLibrary(LPCSTR name) {
    std::string base = BaseName(name ? std::string_view(name) : std::string_view());
    if (base.empty()) return Fail(std::string("Refused library name \"") + (name ? name : "") + "\"");
    const std::string fileName = "lib" + base + ".so";
    const std::string folder = ly::GetProgramFolder();

    std::lock_guard<std::mutex> lock(g_mutex);
    if (HMODULE h = LoadInProcessLocked(base, folder + fileName)) return h;

    std::string path = folder + fileName;
    // Without an exact match, the first non-folder entry that ListFolder gives for this file name
    // is taken, under the name it has on disk.
    if (!ly::FileExists(path)) {
        for (const ly::FolderEntry& e : ly::ListFolder(folder, fileName))
            if (!e.isFolder) {
                path = folder + e.name;
                break;
            }
    }
    if (!ly::FileExists(path)) return Fail("Library not found: " + folder + fileName);
    return LoadFileLocked(path);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Null is turned away before the ordinal test, so ordinal 0 cannot be asked for.
    if (!procName) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    Module* m = FindLocked(module);
    if (!m) return nullptr;
    const auto value = reinterpret_cast<std::uintptr_t>(procName);
    // A value up to 0xFFFF is a number, not a pointer, and must not be read as text: 17 looks up
    // ordinal 17. A module loaded from a file gives null for it.
    const bool byOrdinal = value <= 0xFFFF;
    void* address = nullptr;
    if (m->inProcess) {
        if (byOrdinal) {
            auto it = m->inProcess->ordinals.find(static_cast<int>(value));
            if (it != m->inProcess->ordinals.end()) address = it->second;
        } else {
            auto it = m->inProcess->procs.find(procName);
            if (it != m->inProcess->procs.end()) address = it->second;
        }
    } else if (!byOrdinal && procName[0] != '\0') {
        address = dlsym(m->handle, procName);
    }
    return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Module* m = FindLocked(module);
    if (!m) return FALSE;
    // Only the last release goes on. dlopen ran once for this table entry however often it was
    // loaded, so a single dlclose balances it. In-process modules have no handle to close.
    if (--m->loadCount > 0) return TRUE;
    if (m->handle) dlclose(m->handle);
    g_modules.erase(reinterpret_cast<std::uintptr_t>(module));
    return TRUE;
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string path = ly::GetModuleFilePath(module);
    if (path.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    // A full copy needs room for the NUL: a 10-byte path fits size 11 and returns 10, while size
    // 10 keeps 9 bytes and returns 10, equal to size, which marks the cut.
    if (path.size() < size) {
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
}

namespace ly {

std::string LibraryFileName(std::string_view name) {
    std::string base = BaseName(name);
    return base.empty() ? std::string() : "lib" + base + ".so";
}

std::string GetModuleFilePath(HMODULE module) {
    if (!module) return GetModuleFilePath();
    std::lock_guard<std::mutex> lock(g_mutex);
    Module* m = FindLocked(module);
    return m ? m->path : std::string();
}

std::string GetLastLibraryError() { return t_lastError; }

void RegisterInProcessLibrary(std::string_view name, std::map<std::string, void*> procs,
                              std::map<int, void*> ordinals) {
    std::string base = BaseName(name);
    if (base.empty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The entry is created or reused in place, so pointers held by loaded modules stay valid and
    // see the new addresses. A resource folder registered earlier is kept.
    InProcessLibrary& lib = g_inProcess[Lower(base)];
    lib.procs = std::move(procs);
    lib.ordinals = std::move(ordinals);
}

void UnregisterInProcessLibrary(std::string_view name) {
    std::string base = BaseName(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_inProcess.find(Lower(base));
    if (it == g_inProcess.end()) return;
    // Modules still loaded from it become bad handles.
    for (auto m = g_modules.begin(); m != g_modules.end();) {
        if (m->second.inProcess == &it->second)
            m = g_modules.erase(m);
        else
            ++m;
    }
    // Erased last, since the loop above compares module pointers with the address of this entry.
    g_inProcess.erase(it);
}

void RegisterResourceLibrary(std::string_view name, std::string_view resourceFolder) {
    std::string base = BaseName(name);
    if (base.empty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    InProcessLibrary& lib = g_inProcess[Lower(base)];
    lib.resourceFolder = std::string(resourceFolder);
}

std::string ModuleResourceFolder(HMODULE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Module* m = FindLocked(module);
    return m && m->inProcess ? m->inProcess->resourceFolder : std::string();
}

int GetLibraryLoadCount(HMODULE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Module* m = FindLocked(module);
    return m ? m->loadCount : 0;
}

std::vector<std::string> SystemLibraryFolders() {
    if (auto folders = GetService<SystemLibraryFoldersService>()) return *folders;
    std::vector<std::string> folders;
#ifdef LY_LIBRARY_ARCHITECTURE
    // sizeof counts the terminating NUL, so an empty literal gives 1 and adds no folder.
    if (sizeof(LY_LIBRARY_ARCHITECTURE) > 1) {
        folders.push_back("/usr/lib/" LY_LIBRARY_ARCHITECTURE "/");
        folders.push_back("/lib/" LY_LIBRARY_ARCHITECTURE "/");
    }
#endif
    folders.push_back("/usr/lib/");
    folders.push_back("/lib/");
    return folders;
}

HMODULE LoadSystemLibrary(std::string_view fileName) {
    const std::string base = SystemLibraryBase(fileName);
    if (base.empty()) return Fail("Refused library name \"" + std::string(fileName) + "\"");
    const std::vector<std::string> folders = SystemLibraryFolders();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (HMODULE h = LoadInProcessLocked(
            base, (folders.empty() ? std::string() : folders.front()) + std::string(fileName)))
        return h;
    for (std::string folder : folders) {
        // A relative folder would resolve against the current folder, so only absolute ones are
        // searched.
        if (folder.empty() || folder.front() != '/') continue;
        if (folder.back() != '/') folder += '/';
        const std::string path = folder + std::string(fileName);
        if (ly::FileExists(path)) return LoadFileLocked(path);
    }
    return Fail("Library not found in the system's library folders: " + std::string(fileName));
}

}  // namespace ly
