#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "feeds/transport/KeyedRecordQueue.h"
#include "feeds/transport/ThroughputRing.h"
#include "platform/serial/SerialLine.h"

class CVxBuffer;
class CVxLogWriter;

// The serial transport of one output feed: a COM port opened with the feed's line settings, a
// queue that holds one record per key (a newer record replaces a waiting one with the same key)
// and a writer thread that sends the records in ascending key order, each record drained from
// the line before the next one starts. The feed's thread only queues, so a slow line holds up
// nobody but the writer.
//
// A driver that takes bytes faster than the line sends them and says they left at once (a
// pseudo-terminal, a USB adapter with a deep buffer) would let the records pile up below the
// queue, where a heartbeat can no longer overtake them. So the writer also keeps the line's own
// pace: after a record the driver took without making it wait, it takes the next one only when
// the line, at its speed and character size, would have sent the last.
//
// A key is 64 bits: the stream's 32-bit order key (urgency and record kind) in the high half,
// and below it the item a record is about, so that the records of different competitors or
// announcements of one kind each keep their own place while the latest of each waits.
//
// Threads: the owner's thread calls every public operation; the writer thread sends. The lock
// guards the queue; the writer holds it only to take a record, never while
// writing to the line.
class CDFSerialPort {
public:
    // The log writer must outlive the port; the name is the first word of every log line.
    CDFSerialPort(CVxLogWriter& logWriter, std::string name);
    virtual ~CDFSerialPort();
    CDFSerialPort(const CDFSerialPort&) = delete;
    CDFSerialPort& operator=(const CDFSerialPort&) = delete;

    // Opens COM port n (its device: ComPortDeviceName) with the baud rate, parity index (0 none,
    // 1 even, 2 odd, 3 mark, 4 space), data bits and stop bits index (0 one, 1 one and a half,
    // 2 two), no flow control, and starts the writer with an empty queue. A port that was open
    // is closed first.
    // False, with a "porterror" line, when the device can't be opened or won't take the
    // settings; the port is closed then.
    bool Open(uint8_t portNumber, uint32_t baudRate, int parityIndex, int dataBits,
              int stopBitsIndex);
    // Drops the waiting records, stops the writer (cutting short a record on its way) and closes
    // the port. Nothing when it is closed.
    void Close();
    bool IsOpen() const { return m_line.IsOpen(); }

    // The queue key of a record: the stream's order key above the item.
    static constexpr uint64_t MakeKey(uint32_t orderKey, uint32_t item = 0) {
        return (uint64_t{orderKey} << 32) | item;
    }

    // Queue, when the port is open; otherwise nothing.
    void SendIfOpen(uint64_t key, const std::string& record);
    // Queues the record under the key, replacing a record still waiting under it. An empty
    // record is ignored.
    void Queue(uint64_t key, const std::string& record);
    void ClearQueue();
    // Takes a throughput sample and writes four 32-bit values: the port number (0 while the
    // port is closed), bytes queued, bytes sent, throughput in bits per second.
    void WriteThroughput(CVxBuffer& buffer);

    // The time one character takes on a line with these settings: start bit, data bits, parity
    // bit and stop bits at the speed (0 for a speed of 0).
    static std::chrono::nanoseconds CharacterTime(const CSerialLine::LineSettings& settings);

private:
    void WriterMain();
    // Makes the writer end (interrupting a record on the line) and joins it.
    void StopWriter();
    void LogPortError(const std::string& text);

    CVxLogWriter& m_logWriter;
    const std::string m_name;
    uint8_t m_portNumber = 0;
    std::string m_device;  // the device of the port number, shown in error texts
    CSerialLine m_line;    // opened and closed by the owner while no writer runs
    std::chrono::nanoseconds m_characterTime{0};  // set while no writer runs

    std::mutex m_lock;
    std::condition_variable m_dataReady;
    CKeyedRecordQueue<uint64_t> m_queue;  // guarded by m_lock
    bool m_stopWriter = false;            // guarded by m_lock
    std::thread m_writer;

    std::atomic<int64_t> m_bytesSent{0};         // written by the writer
    std::atomic<int64_t> m_bytesSinceSample{0};  // written by the writer, taken by samples
    CThroughputRing m_throughput;                // owner thread
};
