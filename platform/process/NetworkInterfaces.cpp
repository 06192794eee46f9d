/*
 * Reads the system's interface list and walks it once per call, either collecting the IPv4 entries
 * or looking for a usable hardware address. The list has one entry per address, so an interface
 * can appear several times, under different address families. Each walk owns its list through a
 * smart pointer, which frees it on every return path.
 */
#include "platform/process/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};
using IfAddrsList = std::unique_ptr<ifaddrs, IfAddrsDeleter>;

int ReadInterfaceList(IfAddrsList& list) {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return errno;
    }
    list.reset(raw);
    return 0;
}

// The caller must have checked for AF_INET; the value stays in network byte order.
uint32_t Ipv4Of(const sockaddr* address) {
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
}

}  // namespace

int ListIpv4Interfaces(std::vector<NetworkInterface>& interfaces) {
    interfaces.clear();
    IfAddrsList list;
    if (const int error = ReadInterfaceList(list); error != 0) {
        return error;
    }
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        NetworkInterface item;
        item.address = Ipv4Of(entry->ifa_addr);
        // Without a mask the address counts as a network of its own, and the computed broadcast
        // below equals the address.
        item.netmask = entry->ifa_netmask != nullptr ? Ipv4Of(entry->ifa_netmask) : 0xFFFFFFFFu;
        item.flags = entry->ifa_flags;
        // The flag must be tested first, because on a point-to-point link the same field holds the
        // peer's address. The fallback sets the host bits: a last byte of 10 under a mask byte of
        // 0 becomes 255.
        if ((entry->ifa_flags & IFF_BROADCAST) != 0 && entry->ifa_broadaddr != nullptr &&
            entry->ifa_broadaddr->sa_family == AF_INET) {
            item.broadcast = Ipv4Of(entry->ifa_broadaddr);
        } else {
            item.broadcast = item.address | ~item.netmask;
        }
        interfaces.push_back(item);
    }
    return 0;
}

bool GetFirstAdapterMac(std::array<uint8_t, 6>& mac) {
    IfAddrsList list;
    if (ReadInterfaceList(list) != 0) {
        return false;
    }
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Link-layer addresses vary in length; only six-byte ones fit the result.
        if (link->sll_halen != mac.size()) {
            continue;
        }
        if (std::all_of(link->sll_addr, link->sll_addr + mac.size(),
                        [](unsigned char b) { return b == 0; })) {
            continue;
        }
        std::copy(link->sll_addr, link->sll_addr + mac.size(), mac.begin());
        return true;
    }
    return false;
}
