/*
 * Keeps subscribers in one vector in the order they were added and sends through the owner's
 * KernelSendMessage. The overloads that take a message use its source address, so a module
 * subscribes, is looked up and leaves by the message it sent. Lookups and sends walk the whole
 * vector, comparing all three key parts exactly; no part acts as a wildcard.
 */
#include "core/kernel/ClientList.h"

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"

#include <algorithm>

CClientList::CClientList(CBaseModule* owner) : m_owner(owner) {}

CClientList::~CClientList() = default;

CClient* CClientList::AddClientAddress(uint16_t module, uint32_t process, ComputerId computer,
                                       int32_t key1, int32_t key2, int32_t key3) {
    // Subscribing twice with the same address and key gives back the first entry, so a repeated
    // request does not lead to double deliveries. The same address under keys (1,0,0) and (2,0,0)
    // makes two entries.
    if (CClient* existing = FindClientAddress(module, process, computer, key1, key2, key3)) {
        return existing;
    }
    auto client = std::make_unique<CClient>();
    client->Init(module, process, computer, key1, key2, key3);
    m_clients.push_back(std::move(client));
    // The vector holds pointers, so the returned client keeps its address when the vector grows.
    // It is valid until that client is removed.
    return m_clients.back().get();
}

CClient* CClientList::AddClient(const CMessage& message, int32_t key1, int32_t key2, int32_t key3) {
    return AddClientAddress(message.GetSourceModule(), message.GetSourceProcess(),
                            message.GetSourceComputer(), key1, key2, key3);
}

CClient* CClientList::FindClientAddress(uint16_t module, uint32_t process, ComputerId computer,
                                        int32_t key1, int32_t key2, int32_t key3) {
    for (const auto& client : m_clients) {
        if (client->HasAddress(module, process, computer) && client->HasKey(key1, key2, key3)) {
            return client.get();
        }
    }
    return nullptr;
}

CClient* CClientList::FindClient(const CMessage& message, int32_t key1, int32_t key2,
                                 int32_t key3) {
    return FindClientAddress(message.GetSourceModule(), message.GetSourceProcess(),
                             message.GetSourceComputer(), key1, key2, key3);
}

// Counts entries of the key whatever their address; 0 tells an owner that a message for this key
// would reach nobody.
size_t CClientList::CountClients(int32_t key1, int32_t key2, int32_t key3) const {
    return static_cast<size_t>(
        std::count_if(m_clients.begin(), m_clients.end(),
                      [&](const auto& client) { return client->HasKey(key1, key2, key3); }));
}

bool CClientList::RemoveClientAddress(uint16_t module, uint32_t process, ComputerId computer,
                                      int32_t key1, int32_t key2, int32_t key3) {
    const auto it = std::find_if(m_clients.begin(), m_clients.end(), [&](const auto& client) {
        return client->HasAddress(module, process, computer) && client->HasKey(key1, key2, key3);
    });
    if (it == m_clients.end()) {
        return false;
    }
    // One erase is enough because AddClientAddress files an address and key once. The order of the
    // others is kept, and pointers to the removed client become invalid.
    m_clients.erase(it);
    return true;
}

bool CClientList::RemoveClient(const CMessage& message, int32_t key1, int32_t key2, int32_t key3) {
    return RemoveClientAddress(message.GetSourceModule(), message.GetSourceProcess(),
                               message.GetSourceComputer(), key1, key2, key3);
}

void CClientList::RemoveAll() {
    m_clients.clear();
}

void CClientList::SendToClients(const CMessage& message, int32_t key1, int32_t key2, int32_t key3) {
    Send(message, nullptr, key1, key2, key3);
}

void CClientList::SendToClients(std::unique_ptr<CMessage> message, int32_t key1, int32_t key2,
                                 int32_t key3) {
    // The last match has to be known before sending starts, because the original can be given away
    // only after all copies have been made from it. With clients A, B and C, where A and C have
    // the key, A gets a copy, B is passed over and C gets the original.
    const CClient* last = nullptr;
    for (const auto& client : m_clients) {
        if (client->HasKey(key1, key2, key3)) {
            last = client.get();
        }
    }
    for (const auto& client : m_clients) {
        if (client.get() == last) {
            break;
        }
        if (client->HasKey(key1, key2, key3)) {
            m_owner->KernelSendMessage(client->CreateMessage(*message));
        }
    }
    // Without a match the message is not sent and is deleted on return.
    if (last != nullptr) {
        // As the copy would be: addressed to the client, read from the start.
        message->SetDestination(last->m_module, last->m_process, last->m_computer);
        message->Rewind();
        m_owner->KernelSendMessage(std::move(message));
    }
}

void CClientList::SendToClientsExcept(const CMessage& message, uint16_t module, uint32_t process,
                                      ComputerId computer, int32_t key1, int32_t key2,
                                      int32_t key3) {
    // Serves only to carry the address into Send, which compares no key of it. Other modules of
    // the same process still get the message, since all three address parts must match.
    CClient except;
    except.Init(module, process, computer, key1, key2, key3);
    Send(message, &except, key1, key2, key3);
}

void CClientList::SendToClientsExceptSender(const CMessage& message, const CMessage& sender,
                                            int32_t key1, int32_t key2, int32_t key3) {
    SendToClientsExcept(message, sender.GetSourceModule(), sender.GetSourceProcess(),
                        sender.GetSourceComputer(), key1, key2, key3);
}

std::vector<std::unique_ptr<CMessage>> CClientList::MakeCopies(const CMessage& message,
                                                               int32_t key1, int32_t key2,
                                                               int32_t key3) const {
    // The copies fix both receivers and content at this moment: a client added or removed before
    // the owner sends them changes nothing.
    std::vector<std::unique_ptr<CMessage>> copies;
    for (const auto& client : m_clients) {
        if (client->HasKey(key1, key2, key3)) {
            copies.push_back(client->CreateMessage(message));
        }
    }
    return copies;
}

void CClientList::Send(const CMessage& message, const CClient* except, int32_t key1, int32_t key2,
                       int32_t key3) {
    for (const auto& client : m_clients) {
        if (!client->HasKey(key1, key2, key3)) {
            continue;
        }
        // A null except means nobody is skipped, which is how SendToClients uses it. An address
        // that is not in the list also skips nobody.
        if (except != nullptr &&
            client->HasAddress(except->m_module, except->m_process, except->m_computer)) {
            continue;
        }
        m_owner->KernelSendMessage(client->CreateMessage(message));
    }
}
