#pragma once
// Helpers shared by the tests.
#include <filesystem>
#include <string>
#include <vector>

class CWinApp;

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

// Runs a program (looked up on PATH) with ARGS (ARGS[0] is the program) and waits for it: its
// exit code, -1 when it could not start or did not exit.
int RunProgram(const std::vector<std::string>& args);

// The bytes of the file at PATH; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Where test output meant for people (PNG, PDF) goes: <build>/test-output, created on demand.
std::filesystem::path OutputDir();

// Destroys APP's main window when it has one and forgets it. Its end posts the quit message,
// which a real program's loop takes; a test drops it, so that the next test's modal loops run,
// then delivers what is left and deletes the temporary window objects.
void CloseMainWindow(CWinApp& app);

}  // namespace lytest
