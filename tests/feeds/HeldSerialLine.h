#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/PseudoTerminal.h"

class COutputStream;

// A pseudo-terminal standing in for a stream's COM port, and a way to hold the line up: a
// record larger than the terminal holds keeps the line's writer busy until the test reads, so
// the records queued meanwhile wait and leave in key order.
class HeldSerialLine {
public:
    // COM<comPort> leads to the terminal while the line lives.
    explicit HeldSerialLine(int comPort);
    ~HeldSerialLine();
    HeldSerialLine(const HeldSerialLine&) = delete;
    HeldSerialLine& operator=(const HeldSerialLine&) = delete;

    // Sends the blocking record (a line of its own) with `send` and waits until the writer took
    // it from the stream's queue; false when it did not.
    bool Hold(COutputStream& stream, const std::function<void(const std::string&)>& send);
    // What the line carried after the blocking record, once `count` bytes of it arrived.
    std::string Received(size_t count);
    // The bytes waiting in the stream's serial queue, from its status.
    static uint32_t QueuedBytes(COutputStream& stream);

    // The blocking record.
    const std::string& GetBlocker() const { return m_blocker; }
    PseudoTerminal& GetTerminal() { return m_pty; }

private:
    const std::string m_variable;
    const std::string m_blocker;
    PseudoTerminal m_pty;
};
