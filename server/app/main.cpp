// The timing server. Runs in the foreground until SIGTERM or SIGINT (a second signal forces the
// stop); one server per data folder.
//   tramox-server [--no-tray] [--trace]
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelThread.h"
#include "server/app/ServerFrontEnd.h"
#include "server/app/ServerInstanceLock.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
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
            case CServerInstanceLock::Result::kAcquired:
                result = RunServerFrontEnd(argc, argv, options);
                break;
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
