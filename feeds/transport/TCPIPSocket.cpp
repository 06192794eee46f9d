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

namespace {

// Records gathered into one send.
constexpr size_t kPiecesPerSend = 128;

}  // namespace

CTCPIPSocket::CTCPIPSocket(int socket, uint32_t address, std::string serverName,
                           CVxLogWriter& logWriter, size_t queueLimitBytes)
    : CBaseTCPIPSocket(socket, address, std::move(serverName), logWriter),
      m_queueLimit(queueLimitBytes) {}

void CTCPIPSocket::Queue(Record record) {
    if (!record || record->empty() || !IsConnected()) {
        return;
    }
    const auto size = static_cast<int64_t>(record->size());
    {
        std::lock_guard lock(m_lock);
        if (m_bytesQueued.load() + size <= static_cast<int64_t>(m_queueLimit)) {
            m_queue.push_back(std::move(record));
            m_bytesQueued += size;
            return;
        }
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
    {
        std::lock_guard lock(m_lock);
        for (Record& record : m_queue) {
            m_sending.push_back(std::move(record));
        }
        m_queue.clear();
    }
    while (!m_sending.empty() && IsConnected()) {
        iovec pieces[kPiecesPerSend];
        size_t count = 0;
        size_t wanted = 0;
        for (auto it = m_sending.begin(); it != m_sending.end() && count < kPiecesPerSend; ++it) {
            const size_t skip = count == 0 ? m_sentOfFirst : 0;
            pieces[count].iov_base = const_cast<char*>((*it)->data() + skip);
            pieces[count].iov_len = (*it)->size() - skip;
            wanted += pieces[count].iov_len;
            ++count;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        const ssize_t sent = sendmsg(GetSocket(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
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
        Consume(static_cast<size_t>(sent));
        if (static_cast<size_t>(sent) < wanted) {
            break;  // the socket is full; the rest goes when it can take more
        }
    }
    return 1;
}

void CTCPIPSocket::Consume(size_t bytes) {
    const auto moved = static_cast<int64_t>(bytes);
    m_bytesSent += moved;
    m_bytesSinceSample += moved;
    m_bytesQueued -= moved;
    while (bytes > 0) {
        const size_t left = m_sending.front()->size() - m_sentOfFirst;
        if (bytes < left) {
            m_sentOfFirst += bytes;
            return;
        }
        bytes -= left;
        m_sending.pop_front();
        m_sentOfFirst = 0;
    }
}

void CTCPIPSocket::Describe(CVxBuffer& buffer) {
    const auto bytes = static_cast<uint32_t>(m_bytesSinceSample.exchange(0));
    const int32_t throughput = m_throughput.Sample(bytes, CClock::Current().GetClockTimeUs());
    WriteClientRecord(buffer);
    buffer.PutInt32(throughput);
}

bool CTCPIPSocket::IsQueueEmpty() {
    return m_bytesQueued.load() == 0;
}
