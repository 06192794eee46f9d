#include "tests/integration/ProcessFigures.h"

#include "tests/support/WaitUntil.h"

#include <chrono>
#include <filesystem>
#include <fstream>

long StatusFigure(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

long OpenDescriptors(pid_t pid) {
    std::error_code error;
    long count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

bool Settled(pid_t pid) {
    constexpr int kLooks = 100;
    int same = 0;
    long threads = -1;
    long descriptors = -1;
    return WaitUntil(
        [&] {
            const long nowThreads = StatusFigure(pid, "Threads");
            const long nowDescriptors = OpenDescriptors(pid);
            same = nowThreads == threads && nowDescriptors == descriptors ? same + 1 : 0;
            threads = nowThreads;
            descriptors = nowDescriptors;
            return same >= kLooks;
        },
        std::chrono::seconds(30));
}
