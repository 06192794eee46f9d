/*
 * A client without a send queue gives fixed answers here, which a derived client can override to
 * send data of its own. Description and removal work for both kinds: WriteClientRecord fills the
 * record from the current counters, and the destructor logs before it closes.
 */
#include "feeds/transport/BaseTCPIPSocket.h"

#include <cstdio>
#include <utility>

#include "core/foundation/VxBuffer.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/VxLogWriter.h"

CBaseTCPIPSocket::CBaseTCPIPSocket(int socket, uint32_t address, std::string serverName,
                                   CVxLogWriter& logWriter)
    : m_socket(socket),
      m_address(address),
      m_serverName(std::move(serverName)),
      m_logWriter(logWriter) {}

CBaseTCPIPSocket::~CBaseTCPIPSocket() {
    char text[64];
    std::snprintf(text, sizeof text, "Closing and removing socket (handle=0x%x)",
                  static_cast<unsigned>(m_socket.Get()));
    // Logged while the handle is still open: once closed, the system may give its number to
    // another connection.
    LogSocket(text);
    CloseSocketGracefully(m_socket);
}

int CBaseTCPIPSocket::SendQueued() {
    return 0;
}

void CBaseTCPIPSocket::Describe(CVxBuffer& buffer) {
    WriteClientRecord(buffer);
}

bool CBaseTCPIPSocket::IsQueueEmpty() {
    return true;
}

void CBaseTCPIPSocket::LogSocket(const std::string& text) {
    m_logWriter.WriteLog("socket", text, 100, 0);
}

void CBaseTCPIPSocket::WriteClientRecord(CVxBuffer& buffer) {
    // Host name and port describe a client that we connected to; an accepted one has neither.
    buffer.PutString(std::string());
    buffer.PutInt32(0);
    buffer.PutUInt32(m_address);
    buffer.PutUInt32(static_cast<uint32_t>(m_socket.Get()));
    // The record's counters are 32 bits wide: totals past 4 GiB wrap.
    buffer.PutInt32(static_cast<int32_t>(static_cast<uint32_t>(m_bytesQueued.load())));
    // The cast through uint32_t keeps the low 32 bits, so 3 GiB sent goes out as -1073741824 and 5
    // GiB as 1 GiB.
    buffer.PutInt32(static_cast<int32_t>(static_cast<uint32_t>(m_bytesSent.load())));
}
