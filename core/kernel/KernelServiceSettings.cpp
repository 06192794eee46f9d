/*
 * Collects the ports, addresses and own link identity from the process package, then lets
 * environment variables replace some of them. Each override helper writes its target only after
 * the text has parsed completely, so an unset, empty or malformed variable leaves the earlier
 * value in force.
 */
#include "core/kernel/KernelServiceSettings.h"

#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

void OverridePort(const char* variable, uint16_t& port) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return;
    const char* end = value + std::strlen(value);
    unsigned number = 0;
    const auto [stop, error] = std::from_chars(value, end, number);
    // The whole text must be a number: "80x" stops before the end, "65536" exceeds 16 bits and
    // "-1" does not parse as unsigned, so all three are refused, while "0" is accepted.
    if (error != std::errc() || stop != end || number > 0xFFFF) {
        DebugPrint("Ignoring %s: \"%s\" is not a port\r\n", variable, value);
        return;
    }
    port = static_cast<uint16_t>(number);
}

void OverrideAddress(const char* variable, uint32_t& address) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return;
    in_addr parsed{};
    if (inet_pton(AF_INET, value, &parsed) != 1) {
        DebugPrint("Ignoring %s: \"%s\" is not an IPv4 address\r\n", variable, value);
        return;
    }
    // inet_pton delivers the address in network byte order, and it is stored that way without
    // conversion.
    address = parsed.s_addr;
}

}  // namespace

KernelServiceSettings KernelServiceSettings::FromEnvironment(const CPackage& package) {
    KernelServiceSettings settings;
    const int kind = package.GetProcessKind();
    settings.connectionPort = static_cast<uint16_t>(package.GetConnectionPort(kind, 255));
    settings.timeServicePort = static_cast<uint16_t>(package.GetTimeServicePort());
    settings.discovery.broadcastAddress = package.GetBroadcastAddress();

    LinkHandshake& own = settings.link.own;
    own.packageWord = package.GetLinkVersion();
    own.productNumber = static_cast<uint8_t>(package.GetProductNumber());
    own.processKind = kind;
    own.computerId = package.GetMacAddress();
    own.processId = package.GetProcessId();
    own.hostName = package.GetHostName();
    settings.link.ownAddress = package.GetAddress();

    // The overrides come last, since the assignments above would otherwise overwrite them. The
    // discovery port is not taken from the package, so without its variable it keeps the default
    // of DiscoverySettings.
    OverridePort("TRAMOX_CONNECTION_PORT", settings.connectionPort);
    OverridePort("TRAMOX_TIME_SERVICE_PORT", settings.timeServicePort);
    OverridePort("TRAMOX_DISCOVERY_PORT", settings.discovery.port);
    OverrideAddress("TRAMOX_DISCOVERY_ADDRESS", settings.discovery.broadcastAddress);
    return settings;
}
