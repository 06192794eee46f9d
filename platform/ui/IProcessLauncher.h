#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Starts a program as a process of its own, with its arguments as a list (never through a
// shell) and the given variables added to the environment. The new process's id; 0, with the
// reason in error, when it could not be started. Any thread.
class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    virtual int64_t Start(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment,
                       std::string& error) = 0;
};
