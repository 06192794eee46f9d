#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A module whose kernel hooks record what it sends and serve its settings from a map.
class CTestModule : public CBaseModule {
public:
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}

    // Binds hooks that keep every message sent and read and write the settings map.
    void BindRecordingHooks(uint16_t moduleId) {
        KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            sent.push_back(std::move(message));
            return 1u;
        };
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string&) {
            const auto it = settings.find(key);
            if (it == settings.end()) {
                return false;
            }
            value = it->second;
            return true;
        };
        hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
            settings[key] = value;
            return true;
        };
        // Any non-null container marks the module as bound.
        Bind(reinterpret_cast<CModuleContainer*>(this), moduleId, std::move(hooks));
    }

    std::vector<std::unique_ptr<CMessage>> sent;
    std::map<std::string, std::string> settings;
};
