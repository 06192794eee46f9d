#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "feeds/transport/BaseTCPIPSocket.h"
#include "feeds/transport/ThroughputRing.h"

class CRecordStream;

// A feed client that reads the server's record stream from a position of its own. The server
// thread sends it what lies past its position, as much as the socket takes, continuing a record
// where the previous send stopped. A client whose waiting bytes pass the queue limit has fallen
// too far behind: the drop is logged and the client is marked closed, so the server removes it
// while the others go on.
class CTCPIPSocket : public CBaseTCPIPSocket {
public:
    // The stream must outlive the client, which starts reading at `position`. The client is made
    // with its renewal flag raised: it waits for everything sent before it came.
    CTCPIPSocket(int socket, uint32_t address, std::string serverName, CVxLogWriter& logWriter,
                 size_t queueLimitBytes, const CRecordStream& stream, uint64_t position);

    // Server thread, after the stream took its new records: counts the bytes waiting for this
    // client and drops it when they pass the queue limit.
    void CheckBacklog();
    // Server thread: where the client reads the stream.
    uint64_t GetPosition() const { return m_position; }

    int SendQueued() override;
    // Takes a throughput sample and writes the client record followed by the throughput in bits
    // per second.
    void Describe(CVxBuffer& buffer) override;
    bool IsQueueEmpty() override;

private:
    const size_t m_queueLimit;
    const CRecordStream& m_stream;
    uint64_t m_position;           // server thread only: bytes of the stream sent
    CThroughputRing m_throughput;  // guarded by the server's client lock (Describe)
};
