/*
 * Picks an appliance SDK from two setting values; the overload that takes the settings only reads
 * them and passes them on. A scenario, loaded or built in, becomes a simulated appliance, whose
 * generator is started before the SDK takes the appliance over.
 */
#include "server/appliance/CreateApplianceSdk.h"

#include <chrono>
#include <filesystem>

#include "core/kernel/VxLogWriter.h"
#include "core/kernel/ZelSettings.h"
#include "server/appliance/ApplianceSdk.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"

namespace {

constexpr uint8_t kErrorLevel = 10;
constexpr uint8_t kInfoLevel = 100;
// How often the simulated appliance reports the traffic that fell due.
constexpr std::chrono::milliseconds kGeneratorPeriod{50};

}  // namespace

std::unique_ptr<CApplianceSdk> CreateApplianceSdk(CZelSettings& settings,
                                                  const std::string& baseFolder, CVxLogWriter& log,
                                                  CClock& clock) {
    std::string choice;
    settings.GetString("KTX/Sdk", choice, "simulated");
    std::string path;
    settings.GetString("KTX/Simulator/Scenario", path, "");
    return CreateApplianceSdk(choice, path, baseFolder, log, clock);
}

std::unique_ptr<CApplianceSdk> CreateApplianceSdk(const std::string& choice,
                                                  const std::string& scenarioPath,
                                                  const std::string& baseFolder, CVxLogWriter& log,
                                                  CClock& clock) {
    // Null is a regular result that callers must expect: "none" gives it without a log line, an
    // unknown choice after logging one.
    if (choice == "none") {
        return nullptr;
    }
    if (choice != "simulated") {
        log.WriteLog("sdk", "Unknown appliance SDK '" + choice + "': the appliance link stays off",
                     kErrorLevel, 0);
        return nullptr;
    }
    std::string path = scenarioPath;
    std::optional<SimulatorScenario> scenario;
    if (!path.empty()) {
        // Refused files are named by the loader; the built-in appliance is named below.
        std::filesystem::path file(path);
        // With an empty baseFolder a relative path stays relative.
        if (file.is_relative() && !baseFolder.empty()) {
            file = std::filesystem::path(baseFolder) / file;
        }
        scenario = SimulatorScenario::Load(file.string(), log);
        if (!scenario) {
            // Emptied so that the log line below does not name a file that is not in use.
            path.clear();
            log.WriteLog("simulator", "The built-in simulated appliance serves instead",
                         kErrorLevel, 0);
        }
    }
    // Covers both an unset path and a failed load; the code below dereferences scenario unchecked.
    if (!scenario) {
        scenario = SimulatorScenario::BuiltIn();
    }
    // Reads the name before the scenario is moved into the appliance.
    log.WriteLog("simulator",
                 "Simulated appliance '" + GetSdkText(scenario->appliance.name) + "'" +
                     (path.empty() ? std::string() : " from '" + path + "'"),
                 kInfoLevel, 0);
    auto appliance = std::make_shared<CSimulatedAppliance>(std::move(*scenario), clock);
    appliance->StartGenerator(kGeneratorPeriod);
    return std::make_unique<CSimulatedSdk>(std::move(appliance));
}
