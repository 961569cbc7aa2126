#pragma once
// What every fuzz target shares. A target is one file fuzz/<name>.cpp that defines
// LLVMFuzzerTestOneInput (and, when it needs set-up, LLVMFuzzerInitialize); its corpus and the
// inputs that once made it fail are kept in fuzz/corpus/<name>/.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace lyfuzz {

// Stops the run when a property the target checks does not hold.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char* what) {
    if (!holds) Fail(what);
}

}  // namespace lyfuzz
