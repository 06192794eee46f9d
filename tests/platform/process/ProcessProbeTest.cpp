/*
 * Tests two questions about a process id: whether the process has ended, and whether it listens on
 * a given TCP port. The first is tried on a real child before and after it is collected, the
 * second on sockets that this process opens itself.
 */
#include "platform/process/ProcessProbe.h"

#include "tests/support/FreePort.h"
#include "tests/support/LoopbackAddress.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A TCP socket bound to the loopback address's port; listening when asked.
class BoundSocket {
public:
    // Failure to bind or listen doesn't throw; it shows in Ready(), which a test must check before
    // it relies on the socket.
    BoundSocket(int port, bool listening) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in address = LoopbackAddress(port);
        m_ready = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                  (!listening || ::listen(m_fd, 1) == 0);
    }
    ~BoundSocket() { ::close(m_fd); }
    // The object owns its descriptor, and a copy would close it a second time.
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    bool Ready() const { return m_ready; }

private:
    int m_fd;
    bool m_ready = false;
};

TEST(ProcessProbeTest, AProcessHasEndedOnceItIsAZombieOrGone) {
    EXPECT_FALSE(ProcessProbe::HasEnded(::getpid()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    // Not yet collected: the process table still lists it, as ended.
    siginfo_t info{};
    // WEXITED waits until the child has ended, and WNOWAIT leaves it uncollected, so it is certain
    // to be a zombie at the next check. The waitpid after that removes it from the process table.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(ProcessProbe::HasEnded(child));
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(ProcessProbe::HasEnded(child));
    EXPECT_TRUE(ProcessProbe::HasEnded(0));
    EXPECT_TRUE(ProcessProbe::HasEnded(-1));
}

TEST(ProcessProbeTest, OnlyAListeningSocketOfTheProcessOnThePortCounts) {
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    {
        // This socket holds the port without listening. It is closed at the end of the block,
        // which frees the port for the listening one.
        BoundSocket bound(port, false);
        ASSERT_TRUE(bound.Ready());
        EXPECT_FALSE(ProcessProbe::ListensOnTcpPort(::getpid(), port));
    }
    BoundSocket listening(port, true);
    ASSERT_TRUE(listening.Ready());
    EXPECT_TRUE(ProcessProbe::ListensOnTcpPort(::getpid(), port));
    // Tries a neighbouring port, going down from 65535 because no higher port exists.
    EXPECT_FALSE(ProcessProbe::ListensOnTcpPort(::getpid(), port == 65535 ? 65534 : port + 1));
    // The parent of this process does not hold the socket.
    EXPECT_FALSE(ProcessProbe::ListensOnTcpPort(::getppid(), port));
    EXPECT_FALSE(ProcessProbe::ListensOnTcpPort(0, port));
}

}  // namespace
