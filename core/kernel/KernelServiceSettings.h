#pragma once

#include "core/kernel/DiscoverySettings.h"
#include "core/kernel/LinkSettings.h"

#include <cstdint>

class CPackage;

// Where the kernel's services listen and how its links behave. The ports come from the process
// package; each can be replaced through the environment at start-up, so that tests and a second
// installation on one machine never meet the fixed ports:
//   TRAMOX_CONNECTION_PORT    the connection service of a server (0: any free port)
//   TRAMOX_TIME_SERVICE_PORT  the time service and the time queries of a console
//   TRAMOX_DISCOVERY_PORT     server discovery
//   TRAMOX_DISCOVERY_ADDRESS  where discovery queries go (dotted IPv4 address)
// A value that does not read as a port or address is ignored with a debug line.
struct KernelServiceSettings {
    uint16_t connectionPort = 0;
    uint16_t timeServicePort = 0;
    DiscoverySettings discovery;
    LinkSettings link;

    static KernelServiceSettings FromEnvironment(const CPackage& package);
};
