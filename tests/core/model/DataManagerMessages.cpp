/*
 * Builds tagged messages that a handler can read from the start, and collects the ids of sent
 * ones.
 */
#include "tests/core/model/DataManagerMessages.h"

#include "core/kernel/Message.h"
#include "tests/fakes/FakeModule.h"

std::unique_ptr<CMessage> Incoming(uint16_t id, const Bytes& payload, int64_t tag) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    message->SetRequestTag(tag);
    // An empty vector's data() may be null, so nothing is put for an empty payload.
    if (!payload.empty()) {
        message->PutBytes(payload.data(), payload.size());
    }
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
