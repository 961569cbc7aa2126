#pragma once
// Helpers shared by the tests.
#include <filesystem>
#include <string>

namespace lytest {

// A fresh empty folder for one test, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Where test output meant for people (PNG, PDF) goes: <build>/test-output, created on demand.
std::filesystem::path OutputDir();

}  // namespace lytest
