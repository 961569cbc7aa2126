#pragma once
// SANE's "test" backend. A test program's scanner library finds only that device (its private
// SANE configuration, see private_folders.h), never the user's scanners or configuration; a test
// that scans with the real library says so by holding this object, which checks that
// configuration is in place.
#include <cstdlib>
#include <filesystem>

namespace lytest {

class SaneTestBackend {
public:
    SaneTestBackend() {
        const char* folder = std::getenv("SANE_CONFIG_DIR");
        if (!folder || !std::filesystem::exists(std::filesystem::path(folder) / "dll.conf")) std::abort();
    }
};

}  // namespace lytest
