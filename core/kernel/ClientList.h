#pragma once

#include "core/kernel/Client.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBaseModule;
class CMessage;

// The subscribers of a publishing module, each filed under a three-part key, and the sending of
// a copy of a message to every subscriber of a key. Used only on the owner module's thread; it
// never sends by itself and does not notice subscribers going away (the owner removes them).
class CClientList {
public:
    // owner: the module whose KernelSendMessage sends the copies; it outlives the list.
    explicit CClientList(CBaseModule* owner);
    virtual ~CClientList();
    CClientList(const CClientList&) = delete;
    CClientList& operator=(const CClientList&) = delete;

    // The client with this address and key, added at the end when there is none yet.
    CClient* AddClientAddress(uint16_t module, uint32_t process, ComputerId computer,
                              int32_t key1 = 0, int32_t key2 = 0, int32_t key3 = 0);
    // The same with the message's source address.
    CClient* AddClient(const CMessage& message, int32_t key1 = 0, int32_t key2 = 0,
                       int32_t key3 = 0);
    CClient* FindClientAddress(uint16_t module, uint32_t process, ComputerId computer,
                               int32_t key1 = 0, int32_t key2 = 0, int32_t key3 = 0);
    CClient* FindClient(const CMessage& message, int32_t key1 = 0, int32_t key2 = 0,
                        int32_t key3 = 0);
    size_t CountClients(int32_t key1 = 0, int32_t key2 = 0, int32_t key3 = 0) const;
    // Removes the client with this address and key; false when there is none.
    bool RemoveClientAddress(uint16_t module, uint32_t process, ComputerId computer,
                             int32_t key1 = 0, int32_t key2 = 0, int32_t key3 = 0);
    bool RemoveClient(const CMessage& message, int32_t key1 = 0, int32_t key2 = 0,
                      int32_t key3 = 0);
    void RemoveAll();

    // Sends a copy of the message to every client of the key, in the order they were added;
    // the message stays with the caller.
    void SendToClients(const CMessage& message, int32_t key1 = 0, int32_t key2 = 0,
                       int32_t key3 = 0);
    // The same, the message itself going to the last client of the key instead of a copy: a
    // message of a long run's rows is copied only for a second client.
    void SendToClients(std::unique_ptr<CMessage> message, int32_t key1 = 0, int32_t key2 = 0,
                       int32_t key3 = 0);
    // The same, skipping the client at the given address (the one that caused the change).
    void SendToClientsExcept(const CMessage& message, uint16_t module, uint32_t process,
                             ComputerId computer, int32_t key1 = 0, int32_t key2 = 0,
                             int32_t key3 = 0);
    // The same, skipping the source of the other message.
    void SendToClientsExceptSender(const CMessage& message, const CMessage& sender,
                                   int32_t key1 = 0, int32_t key2 = 0, int32_t key3 = 0);
    // The copies SendToClients would send, each addressed to its client, in the same order, for
    // an owner that must send them later (once a change they tell of is stored).
    std::vector<std::unique_ptr<CMessage>> MakeCopies(const CMessage& message, int32_t key1 = 0,
                                                      int32_t key2 = 0, int32_t key3 = 0) const;

private:
    void Send(const CMessage& message, const CClient* except, int32_t key1, int32_t key2,
              int32_t key3);

    std::vector<std::unique_ptr<CClient>> m_clients;
    CBaseModule* m_owner;
};
