#include "tests/integration/ProcessFigures.h"

#include "tests/support/WaitUntil.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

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

double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may hold spaces: the fields are counted after its end.
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    // utime and stime are the 14th and 15th fields; the name was the 2nd.
    for (int index = 3; index < 14 && fields >> field; ++index) {
    }
    long user = 0;
    long system = 0;
    if (!(fields >> user >> system)) {
        return -1;
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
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
