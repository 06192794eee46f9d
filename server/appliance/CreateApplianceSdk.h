#pragma once

#include <memory>
#include <string>

class CApplianceSdk;
class CClock;
class CVxLogWriter;
class CZelSettings;

// The SDK the appliance link works with, chosen by the module setting "KTX/Sdk": absent or
// "simulated" gives a simulated appliance of its own, configured by "KTX/Simulator/Scenario" (a
// JSON file; a relative path is taken from baseFolder; empty: the built-in appliance), with its
// traffic generator running; "none" gives null (the link stays unconfigured). Any other value is
// logged and taken as "none". A scenario that cannot be used is logged and the built-in
// appliance serves.
std::unique_ptr<CApplianceSdk> CreateApplianceSdk(CZelSettings& settings,
                                                  const std::string& baseFolder, CVxLogWriter& log,
                                                  CClock& clock);
// The same from the two settings' values ("KTX/Sdk" absent is "simulated").
std::unique_ptr<CApplianceSdk> CreateApplianceSdk(const std::string& choice,
                                                  const std::string& scenarioPath,
                                                  const std::string& baseFolder, CVxLogWriter& log,
                                                  CClock& clock);
