/*
 * Sends messages that carry a single record id and logs the messages a record has refused. Both
 * functions accept a null module, so a record without one can call them freely.
 */
#include "core/model/RecordMessages.h"

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// A data manager's message is worth telling the operator about, but is no service failure.
constexpr uint8_t kRefusedPriority = 50;

}  // namespace

bool SendRecordIdMessage(CBaseModule* module, CBaseDataCommInterface* dataStore, uint16_t id,
                         uint32_t recordId) {
    if (module == nullptr || dataStore == nullptr) {
        return false;
    }
    std::unique_ptr<CMessage> message = dataStore->NewMessage(id);
    if (!message) {
        return false;
    }
    message->PutUInt32(recordId);
    // Ownership passes to the module with the move, and a result of 0 is reported as not sent.
    return module->KernelSendMessage(std::move(message)) != 0;
}

void LogRefusedMessage(CBaseModule* module, const CMessage& message, const char* what) {
    if (module == nullptr) {
        return;
    }
    char text[128];
    // A long `what` is cut off at the buffer's size, never written past it.
    std::snprintf(text, sizeof text, "Refused a short or corrupt %s message 0x%04X", what,
                  message.GetId());
    module->WriteLog("refusedmessage", text, kRefusedPriority, 0);
}
