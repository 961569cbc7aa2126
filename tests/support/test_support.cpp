/*
 * Implements the shared test helpers: scoped objects that undo their change to the disk or
 * environment in the destructor, a program runner that bypasses the shell, file and folder access,
 * and the window cleanup between tests.
 */
#include "tests/support/test_support.h"

#include "platform/messages.h"
#include "platform/winapp.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace lytest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lytest-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer, so path_ can be set only
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv; had_
    // tells an empty value from an unset variable.
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

int RunProgram(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    // These pointers borrow from args, which outlives the spawn and the wait.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path OutputDir() {
    std::filesystem::path dir = std::filesystem::current_path() / ".." / "test-output";
    std::filesystem::create_directories(dir);
    return std::filesystem::weakly_canonical(dir);
}

void CloseMainWindow(CWinApp& app) {
    if (app.m_pMainWnd && ::IsWindow(app.m_pMainWnd->m_hWnd)) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    MSG msg;
    // The filter takes WM_QUIT alone, leaving other messages for PumpMessages.
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ly::PumpMessages();
    CWnd::DeleteTempMap();
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace lytest
