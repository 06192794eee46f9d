#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "feeds/transport/BaseTCPIPServer.h"
#include "feeds/transport/RecordStream.h"

// The feed server of text records: the owner publishes each record once into the server's record
// stream, and every client (a CTCPIPSocket) is sent the stream from its own position.
class CTCPIPServer : public CBaseTCPIPServer {
public:
    // How far a client may fall behind before it is dropped, in bytes waiting to be sent.
    static constexpr size_t kDefaultQueueLimitBytes = 16u << 20;
    // How long accepting rests after every pause step's client.
    static constexpr std::chrono::milliseconds kAcceptPause{1000};

    // pauseStep: after the client that makes the number of clients a multiple of it, accepting
    // rests for kAcceptPause (0: never), so that a crowd reconnecting at once is taken in
    // steps; the clients already held go on receiving meanwhile.
    CTCPIPServer(CVxLogWriter& logWriter, std::string name, int maximumClients, int pauseStep,
                 size_t queueLimitBytes = kDefaultQueueLimitBytes);
    ~CTCPIPServer() override;

    // Publishes the record for every client and wakes the server thread; returns at once,
    // whatever the number of clients. Any thread.
    void SendToClients(const std::string& record);

protected:
    void OnAccept() override;
    // Takes the newly published records, checks each client's backlog and forgets the records
    // that every client has been sent.
    void BeforePoll() override;

private:
    const int m_pauseStep;
    const size_t m_queueLimit;
    CRecordStream m_stream;
};
