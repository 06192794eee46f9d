/*
 * Mirrors one feed: its settings and a map of output queues holding the serial port's entry beside
 * those of the TCP clients. Settings answers replace the common part, then pass the rest of the
 * message to the derived feed. Each status answer refreshes the queues, which the lookup and walk
 * methods then hand out as pointers the map still owns.
 */
#include "core/comm/FeedComm.h"

#include "core/comm/DatafeedComm.h"
#include "core/kernel/Message.h"

#include <utility>

CFeedComm::CFeedComm(CDatafeedComm* owner, int32_t defaultTcpPort) : m_owner(owner) {
    m_settings.tcpPort = defaultTcpPort;
}

CFeedComm::~CFeedComm() = default;

bool CFeedComm::ReadSettings(CMessage& message) {
    // Read into a local first, so a message that runs short in the common part leaves the held
    // settings untouched.
    FeedCommonSettings settings;
    if (!settings.ReadFrom(message)) {
        return false;
    }
    m_settings = std::move(settings);
    return ReadExtraSettings(message);
}

std::unique_ptr<CMessage> CFeedComm::NewSettingsMessage(uint16_t id) {
    std::unique_ptr<CMessage> message = m_owner->NewMessage(id);
    if (message) {
        m_settings.WriteTo(*message);
    }
    return message;
}

bool CFeedComm::ReadStatus(CMessage& message) {
    FeedStatus status;
    if (!status.ReadFrom(message)) {
        return false;
    }
    // Mark and sweep: with clients 7 and 9 held, a status listing just 9 leaves 7 unmarked, and
    // the erase below drops it.
    for (auto& [key, queue] : m_queues) {
        queue->seen = false;
    }
    std::unique_ptr<QueueInfo_t>& serial = m_queues[status.serialPort];
    if (!serial) {
        serial = std::make_unique<QueueInfo_t>();
        serial->key = status.serialPort;
        serial->port = static_cast<int32_t>(status.serialPort);
    }
    serial->counters = status.serialCounters;
    serial->seen = true;
    m_clientCount = static_cast<uint32_t>(status.clients.size());
    for (const FeedQueueStatus& client : status.clients) {
        std::unique_ptr<QueueInfo_t>& entry = m_queues[client.clientKey];
        // The name and valueB are taken when the entry is made; later statuses refresh valueA and
        // the counters.
        if (!entry) {
            entry = std::make_unique<QueueInfo_t>();
            entry->name = client.name;
            entry->key = client.clientKey;
            entry->clientKey = client.clientKey;
            entry->valueB = client.valueB;
        }
        entry->valueA = client.valueA;
        entry->counters = client.counters;
        entry->seen = true;
    }
    // Destroys the unlisted entries, so pointers to them from earlier lookups dangle; surviving
    // entries keep their address.
    std::erase_if(m_queues, [](const auto& entry) { return !entry.second->seen; });
    return true;
}

QueueInfo_t* CFeedComm::FindQueue(uint32_t key) {
    const auto found = m_queues.find(key);
    return found == m_queues.end() ? nullptr : found->second.get();
}

QueueInfo_t* CFeedComm::GetFirstQueue() {
    return m_queueWalk.First(m_queues);
}

QueueInfo_t* CFeedComm::GetNextQueue() {
    return m_queueWalk.Next(m_queues);
}

QueueInfo_t* CFeedComm::GetLastQueue() {
    return m_queues.empty() ? nullptr : m_queues.rbegin()->second.get();
}
