#pragma once

#include <cstdint>
#include <string>

// Turns a host name the operator typed into an address. The console asks the system's resolver;
// tests give a scripted one. User interface thread.
class IHostResolver {
public:
    virtual ~IHostResolver() = default;

    // The first IPv4 address of the name, in network byte order; false when the name does not
    // resolve.
    virtual bool Resolve(const std::string& host, uint32_t& address) = 0;
};
