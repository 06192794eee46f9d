/*
 * Finds other kernels on the network by UDP broadcast and answers their searches. The receive
 * thread polls the socket, feeds each accepted datagram to the K5 parser, and gets the parsed
 * records back in OnRecords, which sorts them into queries for Answer and answers for TakeAnswer.
 * The same thread sends a query when m_searchRequested is set. A time stamp ties the two
 * directions together: SendQuery stores it, Answer echoes it, and TakeAnswer accepts an answer
 * only if it matches the latest query. Results leave through Report as messages to the kernel
 * queue.
 */
#include "core/kernel/UDPServer.h"

#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/ZelMessageQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr uint8_t kLastAnsweredField = 15;

// The fields of an answer, by field type.
enum AnswerField : uint8_t {
    kHostName = 1,
    kAddress = 2,
    kNetmask = 3,
    kPort = 4,
    kComputerId = 5,
    kProductNumber = 6,
    kLanguage = 7,
    kPackageWord = 8,
    kVersionWord = 9,
    kProcessKind = 10,
    kShortName = 11,
    kVersionText = 12,
    kText3 = 13,
    kText4 = 14,
};

// Writes the value for one requested field. The default branch writes the stamp: Answer passes
// only types 1 to 15, and 1 to 14 have their own cases.
void WriteAnswerField(CK5Field& field, uint8_t type, const CKernelInfo& self, int64_t stamp) {
    switch (type) {
        case kHostName:
            field.PutString(self.m_hostName);
            break;
        case kAddress:
            field.PutUInt32(self.m_address);
            break;
        case kNetmask:
            field.PutUInt32(self.m_netmask);
            break;
        case kPort:
            field.PutUInt32(self.m_port);
            break;
        case kComputerId:
            field.PutUInt64(self.m_computerId);
            break;
        case kProductNumber:
            field.PutUInt8(self.m_productNumber);
            break;
        case kLanguage:
            field.PutUInt32(self.m_languageNumber);
            break;
        case kPackageWord:
            field.PutUInt32(self.m_kernelVersion);
            break;
        case kVersionWord:
            field.PutUInt32(self.m_productVersion);
            break;
        case kProcessKind:
            field.PutUInt32(self.m_processKind);
            break;
        case kShortName:
            field.PutString(self.m_shortName);
            break;
        case kVersionText:
            field.PutString(self.m_versionText);
            break;
        case kText3:
        case kText4:
            field.PutString(std::string());
            break;
        default:
            field.PutInt64(stamp);
            break;
    }
}

// Reads one answer field into the information; the field's buffer records a read past its end.
void ReadAnswerField(CK5Field& field, CKernelInfo& info, int64_t& stamp) {
    switch (field.GetType()) {
        case kHostName:
            field.GetString(info.m_hostName);
            break;
        case kAddress:
            field.GetUInt32(info.m_address);
            break;
        case kNetmask:
            field.GetUInt32(info.m_netmask);
            break;
        case kPort:
            field.GetUInt16(info.m_port);
            break;
        case kComputerId:
            field.GetUInt64(info.m_computerId);
            break;
        case kProductNumber:
            field.GetUInt8(info.m_productNumber);
            break;
        case kLanguage:
            field.GetUInt32(info.m_languageNumber);
            break;
        case kPackageWord:
            field.GetUInt32(info.m_kernelVersion);
            break;
        case kVersionWord:
            field.GetUInt32(info.m_productVersion);
            break;
        case kProcessKind:
            field.GetUInt32(info.m_processKind);
            break;
        case kShortName:
            field.GetString(info.m_shortName);
            break;
        case kVersionText:
            field.GetString(info.m_versionText);
            break;
        case kText3:
            field.GetString(info.m_text3);
            break;
        case kText4:
            field.GetString(info.m_text4);
            break;
        case CUDPServer::kStampField:
            field.GetInt64(stamp);
            break;
        // Unknown types are skipped without failing, so an answer with additional fields can still
        // be used.
        default:
            break;
    }
}

}  // namespace

CUDPServer::CUDPServer(CZelMessageQueue* kernel, const DiscoverySettings& settings,
                       SelfDescription describeSelf)
    : m_kernel(kernel), m_settings(settings), m_describeSelf(std::move(describeSelf)) {}

// The receive thread uses this object's members and its OnRecords override, so it has to end
// before they are destroyed.
CUDPServer::~CUDPServer() {
    Stop();
}

bool CUDPServer::Start(std::string& error) {
    if (m_running.load()) {
        return true;
    }
    std::string reason;
    if (!OpenSocket(reason)) {
        DebugPrint("OpenServerSocket: %s\r\n", reason.c_str());
        DebugPrint("   - Error while starting multicast server-resolving service.\r\n");
        error = "Could not start the UDP Server: " + reason;
        return false;
    }
    DebugPrint("   - Multicast server-resolving service started.\r\n");
    // Set before the thread starts, because ReceiveThread leaves its loop as soon as it reads
    // false.
    m_running.store(true);
    m_thread = std::thread(&CUDPServer::ReceiveThread, this);
    return true;
}

bool CUDPServer::OpenSocket(std::string& error) {
    m_socket.Reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!m_socket.IsValid()) {
        error = "creating a new socket failed";
        return false;
    }
    const int on = 1;
    // Without this option the system refuses to send to a broadcast address.
    if (setsockopt(m_socket.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        error = "setsockopt SO_BROADCAST failed";
        m_socket.Reset();
        return false;
    }
    // Lets several processes on one machine bind the same discovery port, provided each sets it.
    // It has to come before the bind to have an effect.
    if (setsockopt(m_socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        error = "setsockopt SO_REUSEADDR failed";
        m_socket.Reset();
        return false;
    }
    // m_port receives the port actually bound, which Broadcast later uses as its target.
    if (!BindToAnyAddress(m_socket.Get(), m_settings.port, m_port)) {
        char text[64];
        std::snprintf(text, sizeof text, "bind failed (err=%d)", errno);
        error = text;
        m_socket.Reset();
        return false;
    }
    return true;
}

void CUDPServer::Stop() {
    if (!m_running.exchange(false)) {
        return;
    }
    // The thread must be gone before the socket is closed and m_port cleared, since it uses both.
    // The wait can last about one tick, the poll time-out. Calling Stop from the receive thread
    // itself would make it join itself.
    m_thread.join();
    m_socket.Reset();
    m_port = 0;
    DebugPrint("   - Multicast server-resolving service stopped.\r\n");
}

void CUDPServer::ReceiveThread() {
    // One byte more than a datagram may have, so that a longer one shows.
    uint8_t datagram[kMaxDatagram + 1];
    while (m_running.load()) {
        pollfd entry{m_socket.Get(), POLLIN, 0};
        // The tick bounds the wait, and so also the delay before a search request or a stop is
        // noticed.
        if (poll(&entry, 1, static_cast<int>(m_settings.tick.count())) > 0 &&
            (entry.revents & POLLIN) != 0) {
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            const ssize_t received =
                recvfrom(m_socket.Get(), datagram, sizeof datagram, MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&sender), &length);
            // A datagram of 1,024 bytes passes; a longer one fills all 1,025 bytes of the buffer
            // and is dropped whole instead of being parsed cut off. Empty datagrams and receive
            // errors are ignored too.
            if (received > 0 && static_cast<size_t>(received) <= kMaxDatagram) {
                ParseStream(datagram, static_cast<size_t>(received), sender.sin_addr.s_addr);
                // A datagram holds whole records; a fragment never joins the next datagram.
                DiscardStream();
            }
        }
        // The exchange clears the request as it reads it, so several requests within one tick lead
        // to a single query. The flag starts out true, which brings about the first search.
        if (m_searchRequested.exchange(false)) {
            SendQuery();
        }
    }
}

void CUDPServer::SendQuery() {
    // From here on, answers to earlier queries no longer match and TakeAnswer drops them.
    m_queryStamp = CClock::Current().GetClockTimeUs();
    for (auto& [key, info] : m_kernelsFound) {
        // Every known kernel is charged with a miss in advance, and an answer sets the count back
        // to 0. One that reaches the limit is reported with that count, and again in each later
        // round while it stays silent. It remains in the map.
        if (++info.m_missCount >= CKernelInfo::kMaxMissedRounds) {
            Report(info);
        }
    }
    CK5Record* query = NewRecord(kRecordType, 0);
    if (query == nullptr) {
        return;
    }
    // Fields 1 to 14 go out empty: their presence asks for the value. Only the stamp field carries
    // data.
    for (uint8_t type = kFirstField; type < kStampField; ++type) {
        query->AddField(type);
    }
    query->AddField(kStampField)->PutInt64(m_queryStamp);
    Broadcast(TakeRecordBytes());
}

void CUDPServer::OnRecords(uint32_t context) {
    while (std::unique_ptr<CK5Record> record = GetRecord()) {
        if (record->GetType() != kRecordType) {
            continue;
        }
        CK5Field* first = record->GetFirstField();
        if (first == nullptr) {
            continue;
        }
        // The first field tells the two kinds of record apart. SendQuery begins with an empty
        // field, so a first field with content marks an answer.
        if (first->GetLength() > 0) {
            TakeAnswer(*record, context);
        } else {
            Answer(*record);
        }
    }
}

void CUDPServer::Answer(CK5Record& query) {
    // Stays 0 if the query has no stamp field.
    int64_t stamp = 0;
    if (CK5Field* stampField = query.GetField(kStampField)) {
        stampField->GetInt64(stamp);
    }
    // Fetched once per query, so that all fields of an answer come from the same description.
    const CKernelInfo self = m_describeSelf();
    CK5Record* answer = NewRecord(kRecordType, 0);
    if (answer == nullptr) {
        return;
    }
    // The answer holds just the fields that were asked for, in the order of the query. Types
    // outside 1 to 15 are left out.
    for (CK5Field* field = query.GetFirstField(); field != nullptr; field = query.GetNextField()) {
        if (field->GetType() >= kFirstField && field->GetType() <= kLastAnsweredField) {
            WriteAnswerField(*answer->AddField(field->GetType()), field->GetType(), self, stamp);
        }
    }
    Broadcast(TakeRecordBytes());
}

// Reads the whole answer into a local object first, so one that turns out to be broken or foreign
// leaves the map untouched.
void CUDPServer::TakeAnswer(CK5Record& answer, uint32_t sender) {
    CKernelInfo info(0);
    int64_t stamp = 0;
    for (CK5Field* field = answer.GetFirstField(); field != nullptr;
         field = answer.GetNextField()) {
        ReadAnswerField(*field, info, stamp);
        if (field->Failed()) {
            return;
        }
    }
    // The address the datagram came from replaces whatever the answer states in its address field.
    info.m_address = sender;
    // An answer to someone else's query, or from no product at all.
    if (info.m_productNumber == 0 || stamp != m_queryStamp) {
        return;
    }
    // The port fills the low 16 bits below the computer id, so two kernels on one computer get
    // separate entries: id 5 with port 3000 gives 5 * 65,536 + 3,000 = 330,680.
    info.m_key = static_cast<int64_t>((info.m_computerId << 16) | info.m_port);
    info.m_missCount = 0;
    const auto known = m_kernelsFound.find(info.m_key);
    if (known != m_kernelsFound.end()) {
        known->second = info;
        // A known kernel is reported on every matching answer, even if nothing has changed.
        Report(known->second);
    } else if (m_kernelsFound.size() < kMaxKernelsFound) {
        Report(m_kernelsFound.emplace(info.m_key, info).first->second);
    }
}

// Used for queries and answers alike. Answers therefore reach other searching kernels too, which
// is why TakeAnswer has to compare stamps.
void CUDPServer::Broadcast(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        return;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Copied unconverted, so the setting must already be in network byte order; m_port is in host
    // order and needs htons.
    target.sin_addr.s_addr = m_settings.broadcastAddress;
    target.sin_port = htons(m_port);
    // A lost datagram is no failure: the next query asks again.
    sendto(m_socket.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

void CUDPServer::Report(const CKernelInfo& info) {
    auto message = std::make_unique<CMessage>(kKernelFoundId, 0, 0, 0);
    // The parameter is const, so a copy gives Serialize an object it may work on.
    CKernelInfo copy = info;
    copy.Serialize(*message, false);
    m_kernel->PostMessage(std::move(message));
}
