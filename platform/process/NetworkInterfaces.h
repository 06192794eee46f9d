#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One IPv4 address of a network interface. Addresses are in network byte order.
struct NetworkInterface {
    uint32_t address = 0;
    uint32_t netmask = 0;
    uint32_t broadcast = 0;
    uint32_t flags = 0;  // the interface's IFF_* flags
};

// Every IPv4 address of every interface, in the order the system lists them. Returns 0, or the
// system's error when the list can't be read.
int ListIpv4Interfaces(std::vector<NetworkInterface>& interfaces);

// The hardware address of the first adapter that has one (loopback and all-zero addresses are
// passed over); false when there is none.
bool GetFirstAdapterMac(std::array<uint8_t, 6>& mac);
