// The timing server. Runs in the foreground until SIGTERM or SIGINT (a second signal forces the
// stop); one server per data folder.
//   tramox-server [--no-tray] [--trace]
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelThread.h"
#include "server/app/SampleTracks.h"
#include "server/app/ServerFrontEnd.h"
#include "server/app/ServerInstanceLock.h"

#include <malloc.h>

#include <cstdio>
#include <string_view>

namespace {

// Arenas of the general allocator that the server's threads share.
constexpr int kAllocatorArenas = 8;

}  // namespace

int main(int argc, char** argv) {
    // Every connection's link runs on two threads of its own. Threads that allocate at the same
    // time get arenas of their own from the C library, up to eight per core, and an arena is
    // never given back: each keeps its free memory resident, so a storm of connections that
    // come and go would leave the server bigger for good. A few arenas shared by all threads
    // hold what is in use and little more; small blocks mostly go through each thread's own
    // cache without taking an arena's lock. Before any thread allocates.
    mallopt(M_ARENA_MAX, kAllocatorArenas);
    ServerFrontEndOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--no-tray") {
            options.noTray = true;
        } else if (argument == "--trace") {
            options.server.trace = true;
        } else {
            std::fprintf(stderr, "usage: %s [--no-tray] [--trace]\n", argv[0]);
            return 2;
        }
    }
    // Before any thread exists, so that only the server's signal descriptor sees them.
    if (!CServer::BlockShutdownSignals()) {
        std::fprintf(stderr, "the shutdown signals could not be blocked\n");
        return 1;
    }

    CProductPackage package;
    package.SetProcessKind(CKernelThread::kServerKind);
    CLanguages languages;
    languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), package.GetPath(0));
    CLanguages::SetCurrent(&languages);
    if (!package.Init()) {
        DebugPrint("The shared clock could not be opened; the server runs on its own counter.\r\n");
    }
    options.server.discoveryFailed = !package.DiscoverNetwork();
    CPackage::SetCurrent(&package);

    int result = 0;
    {
        CServerInstanceLock lock;
        switch (lock.Acquire(package)) {
            case CServerInstanceLock::Result::kAcquired: {
                // Before the file server can list the folder.
                std::string copied;
                if (CSampleTracks::Install(package.GetPath(0), package.GetPath(1), copied) !=
                    CSampleTracks::Result::kKept) {
                    DebugPrint("%s\r\n", copied.c_str());
                }
                result = RunServerFrontEnd(argc, argv, options);
                break;
            }
            case CServerInstanceLock::Result::kAlreadyRunning:
                std::fprintf(stderr, "There's already a server running.\n");
                result = 1;
                break;
            case CServerInstanceLock::Result::kFailed:
                std::fprintf(stderr, "%s\n", lock.GetFailure().c_str());
                result = 1;
                break;
        }
    }
    CPackage::SetCurrent(nullptr);
    CLanguages::SetCurrent(nullptr);
    return result;
}
