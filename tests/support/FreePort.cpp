#include "tests/support/FreePort.h"

#include "core/foundation/FileHandle.h"
#include "tests/support/LoopbackAddress.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

CFileHandle TcpSocket() {
    return CFileHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

}  // namespace

int FreeLoopbackPort() {
    // A port closed at once is free again for the next bind to an unnamed port, and two tests
    // running side by side were given the same one. A connection whose accepted end closes
    // first leaves the port in TIME_WAIT, which keeps it from every bind that does not reuse
    // addresses while a reusing listener may still take it.
    CFileHandle listener = TcpSocket();
    CFileHandle client = TcpSocket();
    if (!listener.IsValid() || !client.IsValid()) {
        return 0;
    }
    const int on = 1;
    ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t size = sizeof address;
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), 1) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return 0;
    }
    CFileHandle accepted(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted.IsValid()) {
        return 0;
    }
    accepted.Reset();
    return ntohs(address.sin_port);
}
