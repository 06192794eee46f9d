// The kernel peer program: a server or console process of the product for the kernel's
// multi-process tests and benchmarks. Usage: kernel_peer server|console
#include "core/kernel/KernelThread.h"
#include "tests/integration/PeerApplication.h"
#include "tests/integration/PeerProcessSetup.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    const std::string_view kind = argc == 2 ? argv[1] : "";
    if (kind != "server" && kind != "console") {
        std::fprintf(stderr, "usage: %s server|console\n", argv[0]);
        return 2;
    }
    const CPeerProcessSetup setup(kind == "server" ? CKernelThread::kServerKind
                                                   : CKernelThread::kConsoleKind);
    if (!setup.IsReady()) {
        return 2;
    }

    CPeerApplication application;
    return application.Run();
}
