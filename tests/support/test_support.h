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

// Sets (or, with a null VALUE, removes) an environment variable while it lives; the former
// value comes back when it goes away.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// Where test output meant for people (PNG, PDF) goes: <build>/test-output, created on demand.
std::filesystem::path OutputDir();

}  // namespace lytest
