/*
 * Starts the running program a second time through execv, because glibc reads GLIBC_TUNABLES only
 * at process start. A marker variable tells the second start to clean up the environment and go on
 * instead of restarting again.
 */
#include "platform/heap_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ly {

namespace {
constexpr char kVariable[] = "GLIBC_TUNABLES";
constexpr char kRestarted[] = "LYRANO_HEAP_SET";

void Unset() {
    unsetenv(kVariable);
    unsetenv(kRestarted);
}
}  // namespace

const char kHeapSettings[] = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";

void RunWithHeapSettings() {
    if (std::getenv(kRestarted)) {
        // Ours, set for this process only.
        const char* set = std::getenv(kVariable);
        if (set && std::strcmp(set, kHeapSettings) == 0) unsetenv(kVariable);
        unsetenv(kRestarted);
        return;
    }
    if (std::getenv(kVariable)) return;

    // The arguments as the process was given them, each ended by a zero byte.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (line.empty() || line.back() != '\0') return;
    std::vector<char*> argv;
    // Each argument starts just after the previous zero byte: two arguments "a" and "bc" start at
    // offsets 0 and 2, and offset 5 ends the loop.
    for (std::size_t at = 0; at < line.size(); at = line.find('\0', at) + 1)
        argv.push_back(const_cast<char*>(line.data() + at));
    argv.push_back(nullptr);

    if (setenv(kVariable, kHeapSettings, 1) != 0 || setenv(kRestarted, "1", 1) != 0) return Unset();
    // execv returns only on failure; both variables then come out again.
    execv("/proc/self/exe", argv.data());
    Unset();
}

}  // namespace ly
