/*
 * Builds loopback socket addresses and opens TCP connections to them; the connecting function
 * takes its address from the other one.
 */
#include "tests/support/LoopbackAddress.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port goes in network byte order, and the cast keeps its low 16 bits.
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

int ConnectLoopback(int port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Set before connecting, because TCP agrees on the window scaling during the handshake.
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
