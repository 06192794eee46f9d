/*
 * Gives tests a decoder manager client that builds addressed messages and keeps a plain observer
 * list. The observers and the decoder list are held as raw pointers, so the test must keep them
 * alive while they are in use.
 */
#include "tests/fakes/FakeDMComm.h"

#include "core/kernel/Message.h"
#include "core/model/DMDecoderList.h"

#include <algorithm>

std::unique_ptr<CMessage> FakeDMComm::NewMessage(uint16_t id) {
    return std::make_unique<CMessage>(id, kDecoderManagerModule, kServerProcess, kServerComputer);
}

void FakeDMComm::ForEachObserver(const std::function<void(CDMCommObserver&)>& call) {
    // The size is read again on each pass, so an observer added during a call is reached in the
    // same round.
    for (size_t i = 0; i < m_observers.size(); ++i) {
        call(*m_observers[i]);
    }
}

void FakeDMComm::AddObserver(CDMCommObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void FakeDMComm::RemoveObserver(CDMCommObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

CDMDecoder* FakeDMComm::FindDecoder(uint32_t decoderId) {
    // Without a decoder list every id counts as unknown.
    return m_decoders == nullptr ? nullptr : m_decoders->FindDecoder(decoderId);
}
