#pragma once

#include "server/app/KTXConnectorInterface.h"

#include <memory>
#include <string>

// The decoder manager's appliance connector on the SDK that the module's settings choose
// (CreateApplianceSdk, made when the module starts, with the process clock and the module's log);
// a scenario file named by a relative path is taken from baseFolder.
std::unique_ptr<CKTXConnectorInterface> CreateApplianceConnector(
    CKTXConnectorInterface::Owner& owner, const std::string& baseFolder);
