#pragma once
// The process's memory as the kernel reports it.
#include <fstream>
#include <string>

namespace bench {

// Kilobytes of a "/proc/self/status" line (VmRSS, VmHWM).
inline double StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
    return 0;
}

}  // namespace bench
