#include "tests/feeds/sorvane/ScoreboardClient.h"

#include <gtest/gtest.h>

#include "feeds/sorvane/OutputStreamSorvane.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr const char* kMarker = "$MARK";

}  // namespace

ScoreboardClient::ScoreboardClient(COutputStreamSorvane& stream)
    : m_stream(stream), m_client(stream.GetListeningPort()) {
    EXPECT_TRUE(WaitUntil([&] { return m_stream.GetClientCount() >= 1; }));
}

bool ScoreboardClient::ReadLine(std::string& line) {
    line.clear();
    while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
        const std::string byte = m_client.Read(1);
        if (byte.empty()) {
            ADD_FAILURE() << "the stream ended or stalled inside a line: " << line;
            return false;
        }
        line += byte;
    }
    line.resize(line.size() - 2);
    return true;
}

std::vector<std::string> ScoreboardClient::Lines() {
    // A heartbeat passes a hold too.
    m_stream.SendRecord(COutputStreamSorvane::kKindHeartbeat, std::string(kMarker) + "\r\n");
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(line) && line != kMarker) {
        lines.push_back(line);
    }
    return lines;
}
