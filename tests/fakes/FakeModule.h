#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The recording module of the tests: it keeps every message handed to KernelSendMessage, log
// items included, and with BindRecordingHooks serves its settings from a map. It is bound to no
// container; a module made with kUnbound has no hooks until a test binds it.
class FakeModule : public CBaseModule {
public:
    static constexpr uint16_t kModuleId = 0x20;
    static constexpr uint16_t kLogItem = 0x3A;

    struct Unbound {};
    static constexpr Unbound kUnbound{};

    // Bound as module kModuleId with a hook that keeps the messages sent.
    FakeModule();
    explicit FakeModule(Unbound) {}

    // Binds hooks that keep every message sent, read and write the settings map and save it.
    void BindRecordingHooks(uint16_t moduleId);

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;

    // The messages sent other than log items, in the order they were sent.
    std::vector<CMessage*> Sent() const;
    // Forgets every message sent so far.
    void ClearSent() { m_sent.clear(); }

    std::vector<std::unique_ptr<CMessage>> m_sent;
    std::map<std::string, std::string> m_settings;
    // The settings as the last save-now left them in the file.
    std::map<std::string, std::string> m_savedSettings;

private:
    KernelHooks SendHook();
};
