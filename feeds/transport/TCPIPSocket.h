#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "feeds/transport/BaseTCPIPSocket.h"
#include "feeds/transport/ThroughputRing.h"

// A feed client with a send queue of text records. The owner's threads queue records (through
// CTCPIPServer::SendToClients); the server thread sends them, as much as the socket takes,
// continuing a record where the previous send stopped. A client whose waiting bytes would pass
// the queue limit has fallen too far behind: the record is not queued, the drop is logged and
// the client is marked closed, so the server removes it while the others go on.
class CTCPIPSocket : public CBaseTCPIPSocket {
public:
    // Records are shared between the queues of all clients, never changed once queued.
    using Record = std::shared_ptr<const std::string>;

    CTCPIPSocket(int socket, uint32_t address, std::string serverName, CVxLogWriter& logWriter,
                 size_t queueLimitBytes);

    // Appends the record at the back of the send queue. An empty record, or one for a client
    // that is closed already, is dropped. Any thread; the server calls it under its client lock.
    void Queue(Record record);

    int SendQueued() override;
    // Takes a throughput sample and writes the client record followed by the throughput in bits
    // per second.
    void Describe(CVxBuffer& buffer) override;
    bool IsQueueEmpty() override;

private:
    // Accounts for bytes that left: whole records leave the sending queue.
    void Consume(size_t bytes);

    const size_t m_queueLimit;
    std::deque<Record> m_queue;    // guarded by m_lock: records not yet taken for sending
    std::deque<Record> m_sending;  // server thread only: records being sent, oldest first
    size_t m_sentOfFirst = 0;      // server thread only: bytes of m_sending.front() sent
    CThroughputRing m_throughput;  // guarded by the server's client lock (Describe)
};
