#pragma once

#include "core/comm/FeedPayloads.h"
#include "core/comm/KeyedWalk.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDatafeedComm;
class CMessage;

// One output queue of a feed's stream: the serial port's, or a TCP client's.
struct QueueInfo_t {
    std::string name;        // the client's text; empty for the serial port
    uint32_t key = 0;        // the serial port number, or the client key
    int32_t port = -1;       // the serial port number, -1 for a TCP client
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    uint32_t clientKey = 0;
    std::array<uint32_t, 3> counters{};  // the third: recent bits per second
    bool seen = false;
};

// The console's mirror of one feed of a feed module: its settings and the state of its output
// queues; it sends the console's changes back through the module's client.
class CFeedComm {
public:
    CFeedComm(CDatafeedComm* owner, int32_t defaultTcpPort);
    virtual ~CFeedComm();
    CFeedComm(const CFeedComm&) = delete;
    CFeedComm& operator=(const CFeedComm&) = delete;

    // The settings answer: the common settings and the feed's own.
    virtual bool ReadSettings(CMessage& message);
    // A message to the module holding the common settings; null while not connected.
    virtual std::unique_ptr<CMessage> NewSettingsMessage(uint16_t id);
    virtual bool ReadExtraSettings(CMessage& message) = 0;
    virtual bool SendSettings() = 0;
    virtual bool RequestSettings() = 0;

    // Applies a status answer: entries it no longer lists go, new ones come.
    bool ReadStatus(CMessage& message);

    QueueInfo_t* FindQueue(uint32_t key);
    QueueInfo_t* GetFirstQueue();
    QueueInfo_t* GetNextQueue();
    QueueInfo_t* GetLastQueue();
    size_t GetQueueCount() const { return m_queues.size(); }
    uint32_t GetClientCount() const { return m_clientCount; }

    FeedCommonSettings& GetSettings() { return m_settings; }
    std::string GetVersionInfo() const { return m_settings.versionInfo; }
    void SetVersionInfo(const std::string& text) { m_settings.versionInfo = text; }

protected:
    CDatafeedComm* m_owner;
    FeedCommonSettings m_settings;

private:
    uint32_t m_clientCount = 0;
    std::map<uint32_t, std::unique_ptr<QueueInfo_t>> m_queues;
    CKeyedWalk<uint32_t> m_queueWalk;
};
