// The stored data reader program: a console process of the product with the kernel peer
// program's commands and recording module, and a console module that reads everything the server
// stores (see StoredDataModule.h), told with "tell 56 read". Usage: stored_data_reader
#include "core/kernel/KernelThread.h"
#include "tests/integration/PeerApplication.h"
#include "tests/integration/PeerProcessSetup.h"
#include "tests/integration/StoredDataModule.h"

int main() {
    const CPeerProcessSetup setup(CKernelThread::kConsoleKind);
    if (!setup.IsReady()) {
        return 2;
    }

    CPeerApplication application([](const CPeerApplication::LineSink& sink) {
        ModuleDefinition definition;
        definition.moduleId = CStoredDataModule::kModuleId;
        definition.name = CStoredDataModule::kName;
        definition.factory = [sink] { return std::make_unique<CStoredDataModule>(sink); };
        return std::vector<ModuleDefinition>{definition};
    });
    return application.Run();
}
