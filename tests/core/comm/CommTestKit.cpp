/*
 * Builds messages that look as if the server had sent them, and reads back what a fake module
 * sent: the message ids, the number of log items and their texts.
 */
#include "tests/core/comm/CommTestKit.h"

#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"

namespace commtest {

std::unique_ptr<CMessage> FromServer(uint16_t id, uint16_t module, const Bytes& payload) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    message->SetSource(module, kServerProcess, kRemoteComputer);
    message->PutRawVector(payload);
    // Writing leaves the position behind the payload, so the receiver needs it back at the start.
    message->Rewind();
    return message;
}

std::vector<uint16_t> SentIds(const FakeModule& module) {
    std::vector<uint16_t> ids;
    for (const CMessage* message : module.Sent()) {
        ids.push_back(message->GetId());
    }
    return ids;
}

size_t LogItemCount(const FakeModule& module) {
    size_t count = 0;
    for (const auto& message : module.m_sent) {
        count += message->GetId() == FakeModule::kLogItem ? 1 : 0;
    }
    return count;
}

std::vector<std::string> LogTexts(const FakeModule& module) {
    std::vector<std::string> texts;
    for (const auto& message : module.m_sent) {
        if (message->GetId() == FakeModule::kLogItem) {
            CLogItem item;
            // The item is read from the beginning wherever the position stood, so the texts can be
            // fetched more than once.
            message->Rewind();
            ReadVxObject(*message, item);
            texts.push_back(item.GetText());
        }
    }
    return texts;
}

}  // namespace commtest
