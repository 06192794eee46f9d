/*
 * Binds a socket to port 0 on every local address, so that the system picks a free port, and reads
 * the chosen number back for the test.
 */
#include "tests/integration/HeldPort.h"

#include <netinet/in.h>
#include <sys/socket.h>

HeldPort::HeldPort(Kind kind) {
    // Kept from the processes the test starts.
    const int type = (kind == Kind::kSharedUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC;
    m_socket.Reset(socket(AF_INET, type, 0));
    if (!m_socket.IsValid()) {
        return;
    }
    const int one = 1;
    if (kind != Kind::kListeningTcp) {
        setsockopt(m_socket.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof local;
    if (bind(m_socket.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (kind == Kind::kListeningTcp && listen(m_socket.Get(), 1) != 0) ||
        getsockname(m_socket.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        // The port stays 0, the only sign of a failure, so a test must check Port before using it.
        return;
    }
    m_port = ntohs(local.sin_port);
}
