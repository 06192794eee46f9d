#pragma once

#include <cstdint>
#include <string>

class CVxBuffer;

// Where a result row's live messages and log lines go: the run's lap subscribers and their log
// writer. The result table forwards them to its clients; tests record them.
//
// Used on the result manager's thread.
class CRowMessageSink {
public:
    virtual ~CRowMessageSink() = default;

    // One live message with its payload, for every lap subscriber of the run.
    virtual void SendToSubscribers(uint16_t messageId, const CVxBuffer& payload) = 0;
    virtual void Log(const std::string& category, int level, const std::string& line) = 0;
};
