/*
 * Sends one client the part of a shared record stream that lies past its own byte position.
 * CheckBacklog measures the distance from that position to the stream's end and closes a client
 * over the limit; SendQueued gathers pieces, sends them and moves the position by what the socket
 * took. The queued-bytes counter is set by the first and lowered by the second, so IsQueueEmpty
 * answers as of the last count, without asking the stream.
 */
#include "feeds/transport/TCPIPSocket.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/foundation/Clock.h"
#include "core/foundation/LastErrorText.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "feeds/transport/RecordStream.h"

namespace {

// Records gathered into one send.
constexpr size_t kPiecesPerSend = 128;

}  // namespace

CTCPIPSocket::CTCPIPSocket(int socket, uint32_t address, std::string serverName,
                           CVxLogWriter& logWriter, size_t queueLimitBytes,
                           const CRecordStream& stream, uint64_t position)
    : CBaseTCPIPSocket(socket, address, std::move(serverName), logWriter),
      m_queueLimit(queueLimitBytes),
      m_stream(stream),
      m_position(position) {
    // A new client has none of the records sent before it came: its owner sends them all again.
    m_renewal.store(true);
}

void CTCPIPSocket::CheckBacklog() {
    const uint64_t end = m_stream.GetEnd();
    // A new client starts at the published length, which can lie past the taken end until the next
    // take. Unsigned subtraction would then wrap to a huge backlog and drop it, so such a client
    // counts as waiting for 0 bytes.
    const uint64_t waiting = end > m_position ? end - m_position : 0;
    m_bytesQueued.store(static_cast<int64_t>(waiting));
    if (waiting <= m_queueLimit || !IsConnected()) {
        return;
    }
    MarkClosed();
    char text[160];
    std::snprintf(text, sizeof text,
                  "Dropping client (handle=0x%x, IP=%s): more than %zu bytes waiting to be sent",
                  static_cast<unsigned>(GetSocket()), FormatIpAddress(GetAddress()).c_str(),
                  m_queueLimit);
    LogSocket(text);
}

int CTCPIPSocket::SendQueued() {
    while (IsConnected()) {
        iovec pieces[kPiecesPerSend];
        const size_t count = m_stream.Gather(m_position, pieces, kPiecesPerSend);
        if (count == 0) {
            break;
        }
        size_t wanted = 0;
        for (size_t i = 0; i < count; ++i) {
            wanted += pieces[i].iov_len;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        const ssize_t sent = sendmsg(GetSocket(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            // An interrupted call moved nothing, so the same pieces are gathered again.
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            MarkClosed();
            LogSocket("TCP/IP-server: " + GetLastErrorText());
            break;
        }
        const auto moved = static_cast<int64_t>(sent);
        // The position may now lie inside a record: with 1000 bytes wanted and 600 taken, the next
        // gather starts 600 bytes further on.
        m_position += static_cast<uint64_t>(sent);
        m_bytesSent += moved;
        m_bytesSinceSample += moved;
        m_bytesQueued -= moved;
        if (static_cast<size_t>(sent) < wanted) {
            break;  // the socket is full; the rest goes when it can take more
        }
    }
    return 1;
}

void CTCPIPSocket::Describe(CVxBuffer& buffer) {
    // Reading and zeroing in one step keeps bytes sent meanwhile for the next sample.
    const auto bytes = static_cast<uint32_t>(m_bytesSinceSample.exchange(0));
    const int32_t throughput = m_throughput.Sample(bytes, CClock::Current().GetClockTimeUs());
    WriteClientRecord(buffer);
    buffer.PutInt32(throughput);
}

bool CTCPIPSocket::IsQueueEmpty() {
    return m_bytesQueued.load() == 0;
}
