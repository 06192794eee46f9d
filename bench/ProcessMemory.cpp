/*
 * Reads and resets the process's own memory figures through Linux's /proc files.
 */
#include "bench/ProcessMemory.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0) {
            // strtol skips the blanks and stops at the unit: "VmRSS:    1234 kB" gives 1234. The
            // key must include the colon, or the result is 0.
            return std::strtol(line.c_str() + length, nullptr, 10);
        }
    }
    return 0;
}

void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
