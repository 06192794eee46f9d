#include "feeds/transport/TCPIPServer.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "feeds/transport/TCPIPSocket.h"

CTCPIPServer::CTCPIPServer(CVxLogWriter& logWriter, std::string name, int maximumClients,
                           int pauseStep, size_t queueLimitBytes)
    : CBaseTCPIPServer(logWriter, std::move(name), maximumClients),
      m_pauseStep(pauseStep),
      m_queueLimit(queueLimitBytes) {}

CTCPIPServer::~CTCPIPServer() {
    // The server thread calls OnAccept: it must end while this part of the object lives.
    Stop();
}

void CTCPIPServer::SendToClients(const std::string& record) {
    // Records published while no client is held are forgotten on the next pass.
    if (record.empty()) {
        return;
    }
    m_stream.Publish(std::make_shared<const std::string>(record));
    Wake();
}

void CTCPIPServer::BeforePoll() {
    m_stream.TakePublished();
    uint64_t oldest = m_stream.GetEnd();
    // The server thread is the only writer of the client vector, and this server holds only
    // the clients it made in OnAccept.
    for (const auto& client : m_clients) {
        auto& feedClient = static_cast<CTCPIPSocket&>(*client);
        feedClient.CheckBacklog();
        if (feedClient.IsConnected()) {
            oldest = std::min(oldest, feedClient.GetPosition());
        }
    }
    m_stream.DropBefore(oldest);
}

void CTCPIPServer::OnAccept() {
    uint32_t address = 0;
    const int socket = AcceptConnection(address);
    if (socket < 0) {
        return;
    }
    const size_t count = AddClient(
        std::make_unique<CTCPIPSocket>(socket, address, GetName(), GetLogWriter(), m_queueLimit,
                                       m_stream, m_stream.GetPublishedBytes()));
    if (m_pauseStep > 0 && count % static_cast<size_t>(m_pauseStep) == 0) {
        PauseAccepting(kAcceptPause);
    }
}
