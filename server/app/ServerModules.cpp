#include "server/app/ServerModules.h"

#include "core/comm/Data.h"
#include "core/foundation/Package.h"
#include "feeds/sorvane/ScoreboardFeed.h"
#include "feeds/vandrel/KDSFeed.h"
#include "feeds/vandrel/VandrelFeed.h"
#include "server/app/DatafeedModule.h"
#include "server/app/TwoWayManager.h"
#include "server/app/VirtualDecoderManager.h"
#include "server/app/WebFileManager.h"
#include "server/appliance/CreateApplianceConnector.h"
#include "server/appliance/J6DataManager.h"
#include "server/data/DataManager.h"
#include "server/results/ResultManager.h"
#include "server/views/ViewGenerator.h"

#include <memory>
#include <vector>

namespace {

// The decoder manager's link to the appliance; a scenario file of the simulated appliance named
// by a relative path is taken from the data folder.
std::unique_ptr<CKTXConnectorInterface> MakeApplianceConnector(
    CKTXConnectorInterface::Owner& owner) {
    const CPackage* package = CPackage::Current();
    return CreateApplianceConnector(owner, package != nullptr ? package->GetPath(1) : "");
}

// Module 5's named views, made once its store and practice table exist.
std::unique_ptr<CViewRequests> MakeViewGenerator(CBaseModule& owner, CData& data,
                                                 CPracticeTable& practice) {
    return std::make_unique<CViewGenerator>(&owner, &data, &practice);
}

// Module 32's output feeds, in the order it steps them.
std::vector<std::unique_ptr<CDataFeed>> MakeOutputFeeds(CBaseModule& host, CRMComm& rmComm) {
    std::vector<std::unique_ptr<CDataFeed>> feeds;
    feeds.push_back(CreateScoreboardFeed(host, rmComm));
    feeds.push_back(CreateVandrelFeed(host, rmComm));
    feeds.push_back(CreateKDSFeed(host, rmComm));
    return feeds;
}

}  // namespace

std::vector<ModuleDefinition> GetServerModules() {
    // One line per module, in start order: file server (1), data manager (4), result manager
    // (5), virtual decoder manager (3), J6 data manager (19), two-way manager (8), feed module
    // (32). A module joins here when it is built.
    return {
        GetFileServerModuleInfo(),
        GetDataManagerModuleInfo(),
        GetResultManagerModuleInfo(MakeViewGenerator),
        GetVirtualDecoderManagerModuleInfo(MakeApplianceConnector),
        GetJ6DataManagerModuleInfo(),
        Get2WayManagerModuleInfo(),
        GetDatafeedModuleInfo(MakeOutputFeeds),
    };
}
