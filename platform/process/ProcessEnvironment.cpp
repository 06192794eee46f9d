/*
 * Answers each query straight from the system, through C library calls, environment variables or
 * files, and caches nothing. Helpers at the top do the shared work: the password entry serves both
 * the home folder and the login name, and one clock reader serves both time functions. Failures
 * are folded into empty, zero or false results, so error codes don't reach the caller.
 */
#include "platform/process/ProcessEnvironment.h"

#include <arpa/inet.h>
#include <linux/magic.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

namespace {

// Reads the password entry of the effective user; false when there is none.
bool ReadPasswordEntry(std::string& name, std::string& home) {
    // This size is only a hint and may be -1. The buffer doubles while the entry doesn't fit, from
    // 16384 up to at most 1048576 bytes when there is no hint.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    int error = 0;
    while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result)) ==
               ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // A missing user is not an error to getpwuid_r: it returns 0 and leaves result null.
    if (error != 0 || result == nullptr) {
        return false;
    }
    // The entry's texts lie inside the buffer, so they are copied before it goes away.
    name = entry.pw_name != nullptr ? entry.pw_name : "";
    home = entry.pw_dir != nullptr ? entry.pw_dir : "";
    return true;
}

int64_t ReadClockUs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    // Seconds are widened before multiplying, and the rest is cut to whole microseconds: 5 s and
    // 250999 ns give 5000250.
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool ReadMachineIdFile(const char* path, std::array<uint8_t, 16>& id) {
    std::ifstream file(path);
    std::string line;
    // Text after the 32 digits is ignored.
    if (!file || !std::getline(file, line) || line.size() < 32) {
        return false;
    }
    for (size_t i = 0; i < id.size(); ++i) {
        const int high = HexDigitValue(line[2 * i]);
        const int low = HexDigitValue(line[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Two digits make one byte, high half first: "3f" gives 3 * 16 + 15 = 63. The id is
        // complete only when the function returns true.
        id[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

}  // namespace

std::string GetExecutablePath() {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
    // counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        return {};
    }
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string GetEnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string GetHomeFolder() {
    std::string home = GetEnvironmentText("HOME");
    // A HOME that is set but empty also falls back to the password entry; if that fails too, home
    // stays empty.
    if (home.empty()) {
        std::string name;
        ReadPasswordEntry(name, home);
    }
    return home;
}

std::string GetLoginName() {
    std::string name;
    std::string home;
    // The password entry comes before USER, which any parent process can set differently.
    if (ReadPasswordEntry(name, home) && !name.empty()) {
        return name;
    }
    return GetEnvironmentText("USER");
}

std::string GetLocalHostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, so the text is terminated even if the name is
    // cut.
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) {
        return {};
    }
    return buffer;
}

bool ResolveHostName(const std::string& host, std::string& canonicalName, uint32_t& address) {
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
        return false;
    }
    canonicalName = list->ai_canonname != nullptr ? list->ai_canonname : host;
    address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    return true;
}

uint32_t GetCurrentProcessId() {
    return static_cast<uint32_t>(getpid());
}

int64_t GetMonotonicTimeUs() {
    return ReadClockUs(CLOCK_MONOTONIC);
}

int64_t GetUniversalTimeUs() {
    return ReadClockUs(CLOCK_REALTIME);
}

int64_t GetCurrentTimeZoneBiasUs() {
    tzset();
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    // tm_gmtoff counts seconds east of UTC, daylight saving included, hence the minus: two hours
    // east is 7200 and gives -7200000000.
    return -static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
}

bool ReadMachineId(std::array<uint8_t, 16>& id) {
    return ReadMachineIdFile("/etc/machine-id", id) ||
           ReadMachineIdFile("/var/lib/dbus/machine-id", id);
}

bool IsRootFileSystemFat() {
    struct statfs info {};
    return statfs("/", &info) == 0 && info.f_type == MSDOS_SUPER_MAGIC;
}
