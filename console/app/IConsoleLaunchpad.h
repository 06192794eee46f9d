#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <string>

class CKernelInfo;

// The launchpad's side of the console's connection: what a console in launchpad mode tells it.
// User interface thread.
class IConsoleLaunchpad {
public:
    struct Server {
        uint8_t product = 0;
        uint32_t processKind = 0;
        std::string host;
        ComputerId computer = 0;
        uint32_t address = 0;
        uint32_t process = 0;
    };

    virtual ~IConsoleLaunchpad() = default;
    virtual void OnServerConnected(const Server& server) = 0;
    // reason: the operator's words for why the attempt failed.
    virtual void OnConnectionFailed(uint32_t address, const std::string& reason) = 0;
    virtual void OnServerDisconnected(const Server& server) = 0;
    virtual void OnKernelFound(const CKernelInfo& info) = 0;
};
