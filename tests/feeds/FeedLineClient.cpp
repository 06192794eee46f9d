/*
 * Splits what a TCP client receives into CR LF lines and uses a marker record sent through the
 * same stream to find where to stop.
 */
#include "tests/feeds/FeedLineClient.h"

#include <gtest/gtest.h>

#include <utility>

#include "feeds/stream/OutputStream.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr const char* kMarker = "$MARK";

}  // namespace

// The count must be taken before m_client connects, or the new client could already be in it and
// the wait would time out.
FeedLineClient::FeedLineClient(COutputStream& stream, SendRecord sendRecord)
    : m_sendRecord(std::move(sendRecord)),
      m_clientsBefore(stream.GetClientCount()),
      m_client(stream.GetListeningPort()) {
    // Records published before the server took the client never reach it.
    EXPECT_TRUE(WaitUntil([&] { return stream.GetClientCount() > m_clientsBefore; }));
}

bool FeedLineClient::ReadLine(std::string& line) {
    line.clear();
    while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
        // Reading single bytes leaves the start of the next line in the connection.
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

std::vector<std::string> FeedLineClient::Lines() {
    m_sendRecord(std::string(kMarker) + "\r\n");
    std::vector<std::string> lines;
    std::string line;
    // The marker is consumed but not returned.
    while (ReadLine(line) && line != kMarker) {
        lines.push_back(line);
    }
    return lines;
}
