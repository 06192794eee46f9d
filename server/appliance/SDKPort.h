#pragma once

#include "core/model/DMPort.h"

#include <cstdint>
#include <string>

// A decoder port that the appliance link reaches over the network, kept by the connector and
// sent to consoles in the port list.
class CSDKPort : public CDMPort {
public:
    explicit CSDKPort(uint32_t id);

    // The IPv4 address (network byte order) in dotted form as the host.
    void SetAddress(uint32_t address, uint16_t tcpPort);
    // An open TCP/IP port to the host.
    void SetHost(const std::string& host, uint16_t tcpPort);
};
