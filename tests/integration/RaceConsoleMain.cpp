// The race console program: a console process of the product with the kernel peer program's
// commands and recording module, and a console module that plays the operator of a race (see
// RaceConsoleModule.h), told its commands with "tell 56 <command>". Usage: race_console
#include "core/kernel/KernelThread.h"
#include "tests/integration/PeerApplication.h"
#include "tests/integration/PeerProcessSetup.h"
#include "tests/integration/RaceConsoleModule.h"

#include <cstdio>

int main() {
    const CPeerProcessSetup setup(CKernelThread::kConsoleKind);
    if (!setup.IsReady()) {
        return 2;
    }

    CPeerApplication application([](const CPeerApplication::LineSink& sink) {
        ModuleDefinition definition;
        definition.moduleId = CRaceConsoleModule::kModuleId;
        definition.name = CRaceConsoleModule::kName;
        definition.factory = [sink] { return std::make_unique<CRaceConsoleModule>(sink); };
        return std::vector<ModuleDefinition>{definition};
    });
    return application.Run();
}
