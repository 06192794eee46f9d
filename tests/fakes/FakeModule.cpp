/*
 * Binds a module to hooks that store what it sends, so that a test can look at the messages. Both
 * ways of binding share the send hook; the recording one adds setting hooks that work on
 * m_settings, where a save copies the whole map to m_savedSettings. The hooks capture this, so the
 * module must stay at its address while they are in use.
 */
#include "tests/fakes/FakeModule.h"

#include <utility>

FakeModule::FakeModule() {
    // Any non-null container marks the module as bound.
    Bind(reinterpret_cast<CModuleContainer*>(this), kModuleId, SendHook());
}

FakeModule::KernelHooks FakeModule::SendHook() {
    KernelHooks hooks;
    hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
        m_sent.push_back(std::move(message));
        return 1u;
    };
    return hooks;
}

void FakeModule::BindRecordingHooks(uint16_t moduleId) {
    KernelHooks hooks = SendHook();
    hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                    const std::string&) {
        // An unknown key returns false and leaves value untouched; the third argument is ignored.
        const auto it = m_settings.find(key);
        if (it == m_settings.end()) {
            return false;
        }
        value = it->second;
        return true;
    };
    hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
        m_settings[key] = value;
        return true;
    };
    hooks.kernelSaveSettings = [this] {
        m_savedSettings = m_settings;
        return true;
    };
    Bind(reinterpret_cast<CModuleContainer*>(this), moduleId, std::move(hooks));
}

std::unique_ptr<CMessage> FakeModule::HandleMessage(CMessage&) {
    return nullptr;
}

void FakeModule::NotifyClients(const CMessage&, uint32_t) {}

// The messages stay owned by m_sent, so the pointers are invalid after ClearSent.
std::vector<CMessage*> FakeModule::Sent() const {
    std::vector<CMessage*> sent;
    for (const auto& message : m_sent) {
        if (message->GetId() != kLogItem) {
            sent.push_back(message.get());
        }
    }
    return sent;
}
