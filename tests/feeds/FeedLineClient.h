#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/LoopbackClient.h"

class COutputStream;

// A client on a feed stream's TCP port that reads records line by line. Lines() sends a marker
// record through the stream (with the stream's own send, given at construction) and returns
// what arrived before it, so a test sees everything the stream sent so far and nothing is
// waited for by time.
class FeedLineClient {
public:
    // Sends a whole record through the stream as the stream's most urgent kind.
    using SendRecord = std::function<void(const std::string& record)>;

    // The stream listens; the client is connected and counted when this returns.
    FeedLineClient(COutputStream& stream, SendRecord sendRecord);

    bool IsConnected() const { return m_client.IsConnected(); }
    // The records sent since the last call, each without its CR LF (every one must end so).
    std::vector<std::string> Lines();

private:
    // False when the stream ended or stalled first.
    bool ReadLine(std::string& line);

    SendRecord m_sendRecord;
    // The stream's clients before this one: its serial line counts as one while it is open.
    const int32_t m_clientsBefore;
    LoopbackClient m_client;
};
