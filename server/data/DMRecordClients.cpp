/*
 * Tracks who has a record open: the first Open makes the list, the Close that empties it drops it,
 * and Send reaches those on it, at once or through the manager's held echoes.
 */
#include "server/data/DMRecordClients.h"

#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "server/data/DataManager.h"

CDMRecordClients::CDMRecordClients(CDataManager& manager) : m_manager(manager) {}

CDMRecordClients::~CDMRecordClients() = default;

bool CDMRecordClients::Open(const CMessage& message) {
    if (!m_clients) {
        m_clients = std::make_unique<CClientList>(&m_manager);
    }
    if (m_clients->FindClient(message) != nullptr) {
        return false;
    }
    m_clients->AddClient(message);
    return true;
}

bool CDMRecordClients::Close(uint16_t module, uint32_t process, ComputerId computer) {
    if (!m_clients || !m_clients->RemoveClientAddress(module, process, computer)) {
        return false;
    }
    // IsOpen tests only the pointer, so an emptied list left in place would keep the record open
    // for nobody.
    if (m_clients->CountClients() == 0) {
        m_clients.reset();
    }
    return true;
}

bool CDMRecordClients::Close(const CMessage& message) {
    return Close(message.GetSourceModule(), message.GetSourceProcess(),
                 message.GetSourceComputer());
}

bool CDMRecordClients::IsOpen() const {
    return m_clients != nullptr;
}

size_t CDMRecordClients::GetCount() const {
    return m_clients ? m_clients->CountClients() : 0;
}

void CDMRecordClients::Send(const CMessage& message) {
    if (!m_clients) {
        return;
    }
    // While echoes are held, the copies are still made now, from the clients listed at this
    // moment.
    if (m_manager.IsHoldingEchoes()) {
        m_manager.HoldEchoes(m_clients->MakeCopies(message));
    } else {
        m_clients->SendToClients(message);
    }
}
