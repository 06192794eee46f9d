#pragma once

#include <cstdint>

class CFileHandle;

// Helpers of the TCP feed transports. Any thread may call them.

// Shuts the socket down in both directions, reads and drops what the peer still had in flight
// (so that the close is not turned into a reset), closes it and leaves the handle invalid.
void CloseSocketGracefully(CFileHandle& socket);

// Raises this process's limit of open files to the highest the system allows it (the soft
// limit to the hard limit), so that thousands of clients can be held. Returns the limit in
// force afterwards.
uint64_t RaiseOpenFileLimit();
