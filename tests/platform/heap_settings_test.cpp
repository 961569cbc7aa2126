#include "platform/heap_settings.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kProbe[] = "LY_HEAP_PROBE";

// This test program started by the test below: it asks for the heap settings, and the copy
// started again with them says what it was given and what it left, before any test runs.
const bool g_probe = [] {
    const char* probe = std::getenv(kProbe);
    if (!probe) return false;
    std::string report;
    if (std::string(probe) == "first") {
        setenv(kProbe, "again", 1);
        ly::RunWithHeapSettings();
        report = "not restarted";
    } else {
        const char* given = std::getenv("GLIBC_TUNABLES");
        report = given ? given : "-";
        ly::RunWithHeapSettings();
        report += std::getenv("GLIBC_TUNABLES") ? " kept" : " gone";
        report += std::getenv("LYRANO_HEAP_SET") ? " marked" : " clean";
    }
    report += '\n';
    if (write(1, report.data(), report.size()) < 0) _exit(2);
    _exit(0);
}();

// Runs this program as a probe with ENV added and returns what it printed.
std::string RunProbe(const std::vector<std::string>& env) {
    std::vector<std::string> keep;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("GLIBC_TUNABLES=", 0) != 0 && var.rfind("LYRANO_HEAP_SET=", 0) != 0)
            keep.push_back(var);
    }
    keep.insert(keep.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& var : keep) envp.push_back(var.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(out[0]);
    if (spawned != 0) return "not started";
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

TEST(HeapSettings, RestartsOnceWithTheSettingsAndTakesThemOutAgain) {
    EXPECT_EQ(RunProbe({"LY_HEAP_PROBE=first"}), std::string(ly::kHeapSettings) + " gone clean\n");
}

TEST(HeapSettings, SettingsOfTheUsersAreKept) {
    // The user's own settings: no restart, nothing taken out.
    EXPECT_EQ(RunProbe({"LY_HEAP_PROBE=first", "GLIBC_TUNABLES=glibc.malloc.arena_max=2"}),
              "not restarted\n");
    // A restarted process whose settings the user changed meanwhile keeps them.
    EXPECT_EQ(
        RunProbe({"LY_HEAP_PROBE=again", "GLIBC_TUNABLES=glibc.malloc.arena_max=2", "LYRANO_HEAP_SET=1"}),
        "glibc.malloc.arena_max=2 kept clean\n");
}

}  // namespace
