#pragma once

#include <string>
#include <vector>

#include "tests/support/LoopbackClient.h"

class COutputStreamSorvane;

// A scoreboard on the stream's TCP port that reads records line by line. Lines() sends a marker
// heartbeat through the stream (it counts as a record sent) and returns what arrived before it,
// so a test sees everything the stream sent so far and nothing is waited for by time.
class ScoreboardClient {
public:
    // The stream listens; the client is connected and counted when this returns.
    explicit ScoreboardClient(COutputStreamSorvane& stream);

    bool IsConnected() const { return m_client.IsConnected(); }
    // The records sent since the last call, each without its CR LF (every one must end so).
    std::vector<std::string> Lines();

private:
    // False when the stream ended or stalled first.
    bool ReadLine(std::string& line);

    COutputStreamSorvane& m_stream;
    LoopbackClient m_client;
};
