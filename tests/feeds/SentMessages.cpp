/*
 * Splits a list in one pass into the matching messages, which are returned, and the others, which
 * stay.
 */
#include "tests/feeds/SentMessages.h"

#include "core/kernel/Message.h"

#include <utility>

std::vector<std::unique_ptr<CMessage>> TakeSent(std::vector<std::unique_ptr<CMessage>>& sent,
                                                uint16_t id, uint16_t destinationModule) {
    std::vector<std::unique_ptr<CMessage>> taken;
    std::vector<std::unique_ptr<CMessage>> others;
    for (auto& message : sent) {
        const bool wanted =
            message->GetId() == id && message->GetDestinationModule() == destinationModule;
        (wanted ? taken : others).push_back(std::move(message));
    }
    // The loop left null pointers in sent, so the whole list is replaced.
    sent = std::move(others);
    return taken;
}
