/*
 * Runs the Ghostscript interpreter from a dynamically loaded library, looking up its entries by
 * name on each run. A run creates an instance, installs the stdio callbacks, passes the arguments,
 * exits and deletes the instance, in that order. Error output is gathered in a string local to the
 * run and handed to the caller at the end.
 */
#include "platform/ghostscript.h"

#include <algorithm>
#include <cstddef>

namespace ly {

namespace {

// The interpreter's entries, as its API declares them.
using NewInstance = int (*)(void** instance, void* callerHandle);
using DeleteInstance = void (*)(void* instance);
using InitWithArgs = int (*)(void* instance, int argc, char** argv);
using Exit = int (*)(void* instance);
using StdioIn = int (*)(void* callerHandle, char* buffer, int length);
using StdioOut = int (*)(void* callerHandle, const char* text, int length);
using SetStdio = int (*)(void* instance, StdioIn in, StdioOut out, StdioOut err);
using SetArgEncoding = int (*)(void* instance, int encoding);
constexpr int kArgEncodingUtf8 = 1;
constexpr std::size_t kMaxErrorText = 64 * 1024;

// The instance is created with a null caller handle, so the callbacks find the current run's
// string through this pointer, one per thread.
thread_local std::string* t_errors = nullptr;

int NoInput(void*, char*, int) { return 0; }
int DropOutput(void*, const char*, int length) { return length; }
int KeepErrors(void*, const char* text, int length) {
    // Text beyond the limit is dropped, yet the full length is returned so that the interpreter
    // sees a complete write.
    if (t_errors && text && length > 0 && t_errors->size() < kMaxErrorText)
        t_errors->append(
            text, static_cast<std::size_t>(std::min<std::size_t>(length, kMaxErrorText - t_errors->size())));
    return length;
}

template <class F>
F Entry(HMODULE library, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(library, name));
}

}  // namespace

HMODULE LoadGhostscript() { return LoadSystemLibrary(kGhostscriptLibrary); }

int RunGhostscript(HMODULE library, const std::vector<std::string>& args, std::string* errors) {
    const auto newInstance = Entry<NewInstance>(library, "gsapi_new_instance");
    const auto deleteInstance = Entry<DeleteInstance>(library, "gsapi_delete_instance");
    const auto exit = Entry<Exit>(library, "gsapi_exit");
    const auto initWithArgs = Entry<InitWithArgs>(library, "gsapi_init_with_args");
    if (!newInstance || !deleteInstance || !exit || !initWithArgs) return kGhostscriptMissingEntry;
    void* instance = nullptr;
    int result = newInstance(&instance, nullptr);
    if (result < 0) return result;
    // Kept and put back at the end, so t_errors never points at a string that is gone.
    std::string* previous = t_errors;
    std::string collected;
    t_errors = &collected;
    if (const auto setStdio = Entry<SetStdio>(library, "gsapi_set_stdio"))
        setStdio(instance, &NoInput, &DropOutput, &KeepErrors);
    if (const auto setEncoding = Entry<SetArgEncoding>(library, "gsapi_set_arg_encoding"))
        setEncoding(instance, kArgEncodingUtf8);
    // The interpreter takes writable char pointers. They stay valid because copies is not changed
    // after argv is filled; the closing null is not counted in argc.
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int init = initWithArgs(instance, static_cast<int>(copies.size()), argv.data());
    const int ended = exit(instance);
    // exit is called even after a failed start, but then the start's code is the one returned.
    result = init == 0 || init == kGhostscriptQuit ? ended : init;
    deleteInstance(instance);
    t_errors = previous;
    if (errors) *errors = std::move(collected);
    return result;
}

}  // namespace ly
