/*
 * Tries three sources in turn and returns at the first that gives a non-empty name. The two that
 * may hold a path share a helper that cuts the path down to the zone.
 */
#include "server/appliance/ComputerTimeZone.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The part of a path below "zoneinfo/"; the text itself when it is no path.
std::string BelowZoneInfo(const std::string& path) {
    const std::string marker = "zoneinfo/";
    const size_t at = path.find(marker);
    if (at != std::string::npos) {
        return path.substr(at + marker.size());
    }
    // An absolute path outside a zoneinfo folder names no zone; empty sends the caller on to its
    // next source.
    return path.empty() || path.front() == '/' ? std::string() : path;
}

}  // namespace

std::string GetComputerTimeZoneName() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        name = BelowZoneInfo(name);
        if (!name.empty()) {
            return name;
        }
    }
    // With an error code, a missing file or one that is no link does not throw.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error) {
        const std::string name = BelowZoneInfo(target.string());
        if (!name.empty()) {
            return name;
        }
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (file && std::getline(file, line) && !line.empty()) {
        return line;
    }
    return {};
}
