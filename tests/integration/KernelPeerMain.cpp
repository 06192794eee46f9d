// The kernel peer program: a server or console process of the product for the kernel's
// multi-process tests and benchmarks. Usage: kernel_peer server|console
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"
#include "core/kernel/KernelThread.h"
#include "tests/integration/PeerApplication.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    const std::string_view kind = argc == 2 ? argv[1] : "";
    if (kind != "server" && kind != "console") {
        std::fprintf(stderr, "usage: %s server|console\n", argv[0]);
        return 2;
    }
    CProductPackage package;
    package.SetProcessKind(kind == "server" ? CKernelThread::kServerKind
                                            : CKernelThread::kConsoleKind);
    // The package takes its product's terms from the installed table.
    CLanguages languages;
    languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), package.GetPath(0));
    CLanguages::SetCurrent(&languages);
    if (!package.Init() || !package.DiscoverNetwork()) {
        std::fprintf(stderr, "the process environment could not be set up\n");
        CLanguages::SetCurrent(nullptr);
        return 2;
    }
    CPackage::SetCurrent(&package);

    int result = 0;
    {
        CPeerApplication application;
        result = application.Run();
    }
    CLanguages::SetCurrent(nullptr);
    CPackage::SetCurrent(nullptr);
    return result;
}
