/*
 * Points a COM port's environment variable at a pseudo-terminal and blocks the line with one
 * oversized record. Hold sends that record and waits for the queue to empty; Received later drains
 * the terminal and cuts the record off the front.
 */
#include "tests/feeds/HeldSerialLine.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>

#include "core/comm/FeedPayloads.h"
#include "core/foundation/VxBuffer.h"
#include "feeds/stream/OutputStream.h"
#include "tests/support/WaitUntil.h"

// The blocker is 262,144 filler bytes plus CR LF, 262,146 in all.
HeldSerialLine::HeldSerialLine(int comPort)
    : m_variable("TRAMOX_COM" + std::to_string(comPort)),
      m_blocker(std::string(256 * 1024, '#') + "\r\n") {
    setenv(m_variable.c_str(), m_pty.SlavePath().c_str(), 1);
}

HeldSerialLine::~HeldSerialLine() {
    unsetenv(m_variable.c_str());
}

bool HeldSerialLine::Hold(COutputStream& stream,
                          const std::function<void(const std::string&)>& send) {
    send(m_blocker);
    return WaitUntil([&] { return QueuedBytes(stream) == 0; });
}

uint32_t HeldSerialLine::QueuedBytes(COutputStream& stream) {
    CVxBuffer status(1024);
    stream.WriteStatus(status);
    status.Rewind();
    FeedStatus read;
    EXPECT_TRUE(read.ReadFrom(status));
    return read.serialCounters[0];
}

std::string HeldSerialLine::Received(size_t count) {
    const std::string all = m_pty.ReadAtLeast(m_blocker.size() + count, std::chrono::seconds(20));
    EXPECT_GE(all.size(), m_blocker.size());
    // Bytes beyond count are returned too.
    return all.size() > m_blocker.size() ? all.substr(m_blocker.size()) : std::string();
}
