#include "core/kernel/SocketFunctions.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include "core/foundation/FileHandle.h"

void CloseSocketGracefully(CFileHandle& socket) {
    if (!socket.IsValid()) {
        return;
    }
    shutdown(socket.Get(), SHUT_RDWR);
    // After the shutdown a read ends at once: with what was still queued, then with 0. A peer
    // that keeps sending is cut off after a bounded amount (and then gets a reset).
    char buffer[4096];
    for (int reads = 0; reads < 16; ++reads) {
        if (recv(socket.Get(), buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
            break;
        }
    }
    socket.Reset();
}

uint64_t RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur;
}
