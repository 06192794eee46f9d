#include "feeds/transport/TCPIPServer.h"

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
    const auto shared = std::make_shared<const std::string>(record);
    {
        std::lock_guard lock(m_clientLock);
        if (m_clients.empty()) {
            return;
        }
        for (const auto& client : m_clients) {
            if (auto* feedClient = dynamic_cast<CTCPIPSocket*>(client.get())) {
                feedClient->Queue(shared);
            }
        }
    }
    Wake();
}

void CTCPIPServer::OnAccept() {
    uint32_t address = 0;
    const int socket = AcceptConnection(address);
    if (socket < 0) {
        return;
    }
    const size_t count = AddClient(
        std::make_unique<CTCPIPSocket>(socket, address, GetName(), GetLogWriter(), m_queueLimit));
    if (m_pauseStep > 0 && count % static_cast<size_t>(m_pauseStep) == 0) {
        PauseAccepting(kAcceptPause);
    }
}
