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

namespace {

// The fields of /proc/<pid>/stat from the given one (counted from 1) on; empty when it cannot
// be read.
std::istringstream StatFieldsFrom(pid_t pid, int first) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may hold spaces: the fields are counted after its end (the name
    // is the 2nd).
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::istringstream();
    }
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    for (int index = 3; index < first && fields >> field; ++index) {
    }
    return fields;
}

}  // namespace

long MinorFaults(pid_t pid) {
    // minflt is the 10th field.
    std::istringstream fields = StatFieldsFrom(pid, 10);
    long faults = 0;
    return fields >> faults ? faults : -1;
}

double CpuSeconds(pid_t pid) {
    // utime and stime are the 14th and 15th fields.
    std::istringstream fields = StatFieldsFrom(pid, 14);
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
