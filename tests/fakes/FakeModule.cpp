#include "tests/fakes/FakeModule.h"

#include <utility>

FakeModule::FakeModule() {
    KernelHooks hooks;
    hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
        m_sent.push_back(std::move(message));
        return 1u;
    };
    // The module is bound to no container; any non-null one marks it as bound.
    Bind(reinterpret_cast<CModuleContainer*>(this), kModuleId, std::move(hooks));
}

std::unique_ptr<CMessage> FakeModule::HandleMessage(CMessage&) {
    return nullptr;
}

void FakeModule::NotifyClients(const CMessage&, uint32_t) {}

std::vector<CMessage*> FakeModule::Sent() const {
    std::vector<CMessage*> sent;
    for (const auto& message : m_sent) {
        if (message->GetId() != kLogItem) {
            sent.push_back(message.get());
        }
    }
    return sent;
}
