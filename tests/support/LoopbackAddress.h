#pragma once

#include <netinet/in.h>

// The IPv4 loopback address with the port given, for binding or connecting a test's socket.
sockaddr_in LoopbackAddress(int port);

// A TCP connection to the loopback port, with the receive buffer given (0: the system's); -1
// when it fails. The caller closes it.
int ConnectLoopback(int port, int receiveBuffer = 0);
