#include "server/app/ServerModules.h"

#include "server/app/VirtualDecoderManager.h"
#include "server/app/WebFileManager.h"
#include "server/data/DataManager.h"

std::vector<ModuleDefinition> GetServerModules() {
    // One line per module, in start order: file server (1), data manager (4), result manager
    // (5), virtual decoder manager (3), J6 data manager (19), two-way manager (8), feed module
    // (32). A module joins here when it is built.
    return {
        GetFileServerModuleInfo(),
        GetDataManagerModuleInfo(),
        GetVirtualDecoderManagerModuleInfo(),
    };
}
