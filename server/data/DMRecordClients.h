#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <memory>

class CClientList;
class CDataManager;
class CMessage;

// The clients that have one event, run or merge open: they alone hear of the changes to its
// competitors, announcements and rows. The list exists only while someone has the record open.
//
// Used only on the data manager's thread.
class CDMRecordClients {
public:
    explicit CDMRecordClients(CDataManager& manager);
    ~CDMRecordClients();
    CDMRecordClients(const CDMRecordClients&) = delete;
    CDMRecordClients& operator=(const CDMRecordClients&) = delete;

    // The message's source opens the record; false when it had it open already.
    bool Open(const CMessage& message);
    // The client at the address closes the record; false when it did not have it open.
    bool Close(uint16_t module, uint32_t process, ComputerId computer);
    bool Close(const CMessage& message);
    bool IsOpen() const;
    size_t GetCount() const;

    // A copy of the message to every client that has the record open.
    void Send(const CMessage& message);

private:
    CDataManager& m_manager;
    std::unique_ptr<CClientList> m_clients;  // null while nobody has the record open
};
