#include "tests/fakes/FakeDMComm.h"

#include "core/kernel/Message.h"
#include "core/model/DMDecoderList.h"

std::unique_ptr<CMessage> FakeDMComm::NewMessage(uint16_t id) {
    return std::make_unique<CMessage>(id, kDecoderManagerModule, kServerProcess, kServerComputer);
}

CDMCommObserver* FakeDMComm::GetFirstObserver() {
    m_next = 0;
    return GetNextObserver();
}

CDMCommObserver* FakeDMComm::GetNextObserver() {
    return m_next < m_observers.size() ? m_observers[m_next++] : nullptr;
}

CDMDecoder* FakeDMComm::FindDecoder(uint32_t decoderId) {
    return m_decoders == nullptr ? nullptr : m_decoders->FindDecoder(decoderId);
}
