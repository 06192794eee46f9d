/*
 * Fills in a subscriber's address and key, and makes message copies whose destination is that
 * address while CopyFrom carries over the rest of the original.
 */
#include "core/kernel/Client.h"

#include "core/kernel/Message.h"

void CClient::Init(uint16_t module, uint32_t process, ComputerId computer, int32_t key1,
                   int32_t key2, int32_t key3) {
    m_module = module;
    m_process = process;
    m_computer = computer;
    m_key1 = key1;
    m_key2 = key2;
    m_key3 = key3;
}

std::unique_ptr<CMessage> CClient::CreateMessage(const CMessage& message) const {
    auto copy = std::make_unique<CMessage>(message.GetId(), m_module, m_process, m_computer);
    copy->CopyFrom(message);
    return copy;
}
