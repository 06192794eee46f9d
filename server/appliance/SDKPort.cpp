/*
 * Fills a port for a network host, with a numeric address first turned into text.
 */
#include "server/appliance/SDKPort.h"

#include "core/foundation/TextFunctions.h"

CSDKPort::CSDKPort(uint32_t id) {
    SetId(id);
}

void CSDKPort::SetAddress(uint32_t address, uint16_t tcpPort) {
    SetHost(FormatIpAddress(address), tcpPort);
}

void CSDKPort::SetHost(const std::string& host, uint16_t tcpPort) {
    SetKind(kTcpIpHost);
    // Unqualified, this would find only the two-argument SetHost, which hides the base one.
    CDMPort::SetHost(host);
    SetTcpPort(tcpPort);
    SetPortValueA(1);
}
