// The free port a test gives the program it starts: kept from every other ask for a port until
// the program binds it, and taken at once by the system's own listeners.
#include "core/foundation/FileHandle.h"
#include "core/kernel/SocketFunctions.h"
#include "tests/support/FreePort.h"
#include "tests/support/LoopbackAddress.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <set>

namespace {

int BindLoopback(const CFileHandle& socket, int port) {
    const sockaddr_in address = LoopbackAddress(port);
    return ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
               ? 0
               : errno;
}

TEST(FreePortTest, APortGivenIsRefusedToABindThatDoesNotReuseAddresses) {
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    CFileHandle other(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(other.IsValid());
    // What another test's ask for a free port, or a connection's choice of its own port, does.
    EXPECT_EQ(BindLoopback(other, port), EADDRINUSE);
}

TEST(FreePortTest, TheSystemsListenerTakesThePortGivenAndAcceptsOnIt) {
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    CFileHandle listener;
    ASSERT_TRUE(OpenListenSocket(listener));
    uint16_t bound = 0;
    ASSERT_TRUE(BindToAnyAddress(listener.Get(), static_cast<uint16_t>(port), bound))
        << "errno " << errno;
    EXPECT_EQ(bound, port);
    ASSERT_EQ(::listen(listener.Get(), 1), 0) << "errno " << errno;
    CFileHandle client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = LoopbackAddress(bound);
    EXPECT_EQ(::connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0)
        << "errno " << errno;
}

TEST(FreePortTest, PortsAskedOneAfterAnotherAreAllDifferent) {
    std::set<int> ports;
    for (int ask = 0; ask < 200; ++ask) {
        const int port = FreeLoopbackPort();
        ASSERT_GT(port, 0);
        EXPECT_TRUE(ports.insert(port).second) << "port " << port << " given twice";
    }
}

}  // namespace
