#pragma once

#include <cstdlib>
#include <memory>

#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "server/data/DataManager.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TempDir.h"

// The data manager module on its own temporary data folder for a whole fuzz run, bound as its
// container would bind it; what it sends is dropped.
class FuzzDataManager {
public:
    FuzzDataManager() {
        // The package takes its data folder from the variable when it is made.
        setenv("TRAMOX_DATA", m_folder.Path().c_str(), 1);
        m_package = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_package.get());
        m_manager = std::make_unique<CDataManager>();
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CDataManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
    }
    CDataManager& Manager() { return *m_manager; }

private:
    TempDir m_folder;
    std::unique_ptr<CTestPackage> m_package;
    std::unique_ptr<CDataManager> m_manager;
};
