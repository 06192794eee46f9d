/*
 * Builds the appliance connector around a factory that reads the SDK settings only when it is
 * called with a module.
 */
#include "server/appliance/CreateApplianceConnector.h"

#include "core/foundation/Clock.h"
#include "core/kernel/BaseModule.h"
#include "server/appliance/ApplianceSdk.h"
#include "server/appliance/CreateApplianceSdk.h"
#include "server/appliance/KTXConnector.h"

std::unique_ptr<CKTXConnectorInterface> CreateApplianceConnector(
    CKTXConnectorInterface::Owner& owner, const std::string& baseFolder) {
    // Holds its own copy of baseFolder, since the factory may run after the caller's string is
    // gone.
    return std::make_unique<CKTXConnector>(owner, [baseFolder](CBaseModule& module) {
        std::string choice;
        std::string scenario;
        module.KernelGetSetting("KTX/Sdk", choice, "simulated");
        module.KernelGetSetting("KTX/Simulator/Scenario", scenario, "");
        return CreateApplianceSdk(choice, scenario, baseFolder, module, CClock::Current());
    });
}
