#include "platform/process/ProcessProbe.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr const char* kListenState = "0A";

// The inodes of the sockets listening on the port, from a table of the form of /proc/net/tcp:
// "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode",
// the local address ending in ":" and the port in four hexadecimal digits.
void AddListeningInodes(const char* table, int port, std::set<std::string>& inodes) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        const std::string::size_type colon = local.rfind(':');
        if (state != kListenState || colon == std::string::npos) {
            continue;
        }
        try {
            if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) {
                inodes.insert(inode);
            }
        } catch (const std::exception&) {
        }
    }
}

std::string ProcessFolder(int64_t processId) {
    return "/proc/" + std::to_string(processId);
}

}  // namespace

bool ProcessProbe::HasEnded(int64_t processId) {
    if (processId <= 0) {
        return true;
    }
    std::ifstream in(ProcessFolder(processId) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) {
        return true;
    }
    // "pid (name) state ...": the name may hold anything, the state follows its last ')'.
    const std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) {
        return true;
    }
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X' || state == 'x';
}

bool ProcessProbe::ListensOnTcpPort(int64_t processId, int port) {
    std::set<std::string> inodes;
    AddListeningInodes("/proc/net/tcp", port, inodes);
    AddListeningInodes("/proc/net/tcp6", port, inodes);
    if (inodes.empty() || processId <= 0) {
        return false;
    }
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(ProcessFolder(processId) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // "socket:[inode]"
        if (!error && target.size() > 9 && target.compare(0, 8, "socket:[") == 0 &&
            inodes.count(target.substr(8, target.size() - 9)) != 0) {
            return true;
        }
    }
    return false;
}
