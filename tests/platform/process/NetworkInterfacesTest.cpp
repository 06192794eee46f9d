/*
 * Checks the list of IPv4 interfaces against the loopback address, and that an adapter address, if
 * one is found, isn't all zeros.
 */
#include "platform/process/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>

namespace {

TEST(NetworkInterfacesTest, ListsTheLoopbackAddress) {
    std::vector<NetworkInterface> interfaces;
    ASSERT_EQ(ListIpv4Interfaces(interfaces), 0);
    bool loopback = false;
    for (const NetworkInterface& item : interfaces) {
        // Addresses and masks are held in network byte order, hence htonl. The mask 0xFF000000 is
        // 255.0.0.0.
        if (item.address == htonl(INADDR_LOOPBACK)) {
            loopback = true;
            EXPECT_NE(item.flags & IFF_LOOPBACK, 0u);
            EXPECT_EQ(item.netmask, htonl(0xFF000000));
        }
        // The broadcast address lies in the interface's subnet.
        EXPECT_EQ(item.broadcast & item.netmask, item.address & item.netmask);
    }
    EXPECT_TRUE(loopback);
}

TEST(NetworkInterfacesTest, AdapterAddressIsNeverZero) {
    std::array<uint8_t, 6> mac{};
    // Finding no adapter is accepted, as a machine may have none.
    if (GetFirstAdapterMac(mac)) {
        EXPECT_NE(mac, (std::array<uint8_t, 6>{}));
    }
}

}  // namespace
