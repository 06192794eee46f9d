// The port a test reserves for a server it starts and starts again: the server listens on it each
// time, and in between no other process is given it.
#include "core/foundation/FileHandle.h"
#include "core/kernel/SocketFunctions.h"
#include "tests/integration/HeldPort.h"
#include "tests/support/LoopbackAddress.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace {

CFileHandle TcpSocket() {
    return CFileHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

// The server's listener as the kernel opens it; errno, 0 once it listens.
int Listen(CFileHandle& listener, uint16_t port) {
    if (!OpenListenSocket(listener)) {
        return errno;
    }
    uint16_t bound = 0;
    if (!BindToAnyAddress(listener.Get(), port, bound) || ::listen(listener.Get(), 4) != 0) {
        return errno;
    }
    EXPECT_EQ(bound, port);
    return 0;
}

// The client closes first, as a console that ends before the server does: the server's end of
// the connection keeps no wait state on the port.
void ConnectAndCloseFirst(CFileHandle& listener, uint16_t port) {
    CFileHandle client = TcpSocket();
    const sockaddr_in address = LoopbackAddress(port);
    ASSERT_EQ(::connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0)
        << "errno " << errno;
    CFileHandle accepted(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(accepted.IsValid()) << "errno " << errno;
    client.Reset();
    char byte = 0;
    EXPECT_EQ(::recv(accepted.Get(), &byte, 1, 0), 0);
}

// errno of a bind of the port that does not reuse addresses (another test's listener, or a
// connection's own end), 0 when it got the port.
int PlainBind(uint16_t port) {
    CFileHandle other = TcpSocket();
    const sockaddr_in address = LoopbackAddress(port);
    return ::bind(other.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
               ? 0
               : errno;
}

TEST(HeldPortTest, AReservedPortTakesTheServerAgainAndNoOtherBindBetween) {
    const HeldPort reserved(HeldPort::Kind::kReservedTcp);
    ASSERT_NE(reserved.Port(), 0);
    EXPECT_EQ(PlainBind(reserved.Port()), EADDRINUSE) << "before the server";
    for (int start = 1; start <= 2; ++start) {
        CFileHandle server;
        ASSERT_EQ(Listen(server, reserved.Port()), 0) << "start " << start;
        ConnectAndCloseFirst(server, reserved.Port());
        server.Reset();
        EXPECT_EQ(PlainBind(reserved.Port()), EADDRINUSE) << "after start " << start;
    }
}

}  // namespace
