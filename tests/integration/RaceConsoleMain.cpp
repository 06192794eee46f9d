// The race console program: a console process of the product with the kernel peer program's
// commands and recording module, and a console module that plays the operator of a race (see
// RaceConsoleModule.h), told its commands with "tell 56 <command>". Usage: race_console
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"
#include "core/kernel/KernelThread.h"
#include "tests/integration/PeerApplication.h"
#include "tests/integration/RaceConsoleModule.h"

#include <cstdio>

int main() {
    CProductPackage package;
    package.SetProcessKind(CKernelThread::kConsoleKind);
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
        CPeerApplication application([](const CPeerApplication::LineSink& sink) {
            ModuleDefinition definition;
            definition.moduleId = CRaceConsoleModule::kModuleId;
            definition.name = CRaceConsoleModule::kName;
            definition.factory = [sink] { return std::make_unique<CRaceConsoleModule>(sink); };
            return std::vector<ModuleDefinition>{definition};
        });
        result = application.Run();
    }
    CLanguages::SetCurrent(nullptr);
    CPackage::SetCurrent(nullptr);
    return result;
}
