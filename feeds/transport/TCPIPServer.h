#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "feeds/transport/BaseTCPIPServer.h"

// The feed server of text records: every client is a CTCPIPSocket with its own send queue, and
// the owner hands each record over once for all of them.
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

    // Queues the record for every client and wakes the server thread; returns at once. Any
    // thread.
    void SendToClients(const std::string& record);

protected:
    void OnAccept() override;

private:
    const int m_pauseStep;
    const size_t m_queueLimit;
};
