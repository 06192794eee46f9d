#pragma once

#include "tests/integration/feedclients/FeedConnection.h"
#include "tests/integration/feedclients/FeedLineSplitter.h"
#include "tests/support/LoopbackClient.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A client of a feed that reads only its bytes: a TCP connection to the feed's port, or the
// master side of the pty its serial line writes to. Every record is kept as it arrives, read
// by the Reader (SorvaneLineReader, VandrelFrameReader); a record that does not read is kept
// as a fault with why. Waits have a time-out and say what arrived.
template <typename Reader>
class FeedClient {
public:
    using Record = typename Reader::Record;
    using Clock = std::chrono::steady_clock;
    // A descriptor to read, which stays the caller's and must outlive the client.
    struct Descriptor {
        int fd;
    };

    // Connects to the feed's port on the loopback address.
    FeedClient(int port, Reader reader)
        : m_reader(std::move(reader)), m_socket(std::make_unique<LoopbackClient>(port)) {
        if (m_socket->IsConnected()) {
            Listen(m_socket->Fd());
        } else {
            m_closed = true;
        }
    }
    FeedClient(Descriptor source, Reader reader) : m_reader(std::move(reader)) {
        Listen(source.fd);
    }
    ~FeedClient() { m_connection.reset(); }
    FeedClient(const FeedClient&) = delete;
    FeedClient& operator=(const FeedClient&) = delete;

    // The number of records so far: a mark to wait from.
    size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_records.size();
    }
    std::vector<Record> Records(size_t from = 0) const {
        std::lock_guard lock(m_mutex);
        return from < m_records.size()
                   ? std::vector<Record>(m_records.begin() + static_cast<std::ptrdiff_t>(from),
                                         m_records.end())
                   : std::vector<Record>{};
    }
    std::vector<std::string> Faults() const {
        std::lock_guard lock(m_mutex);
        return m_faults;
    }
    size_t Bytes() const {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }
    bool IsClosed() const {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    // The first record from the mark on that the condition takes; nothing after the time-out.
    std::optional<Record> WaitFor(const std::function<bool(const Record&)>& condition, size_t from,
                                  std::chrono::milliseconds timeout) const {
        std::unique_lock lock(m_mutex);
        size_t next = from;
        std::optional<Record> found;
        m_changed.wait_for(lock, timeout, [&] {
            for (; next < m_records.size(); ++next) {
                if (condition(m_records[next])) {
                    found = m_records[next];
                    return true;
                }
            }
            return m_closed;
        });
        return found;
    }
    // True once the peer closed the connection, within the time-out.
    bool WaitForClose(std::chrono::milliseconds timeout) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_closed; });
    }
    // Holds until the condition holds over every record so far; false after the time-out.
    bool WaitUntil(const std::function<bool(const std::vector<Record>&)>& condition,
                   std::chrono::milliseconds timeout) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return condition(m_records); });
    }

    // How long each read of the connection came after its bytes had arrived (microseconds):
    // this client's own delay, which the records' arrival instants leave out. Empty for a pty.
    std::vector<int64_t> ReadDelays() const {
        return m_connection != nullptr ? m_connection->ReadDelays() : std::vector<int64_t>{};
    }

    // The last records, one a line, and the faults: what arrived, for a failure message.
    std::string Tail(size_t count = 20) const {
        std::lock_guard lock(m_mutex);
        std::string text = std::to_string(m_records.size()) + " records" +
                           (m_closed ? ", closed" : "") + "; the last:";
        const size_t first = m_records.size() > count ? m_records.size() - count : 0;
        for (size_t i = first; i < m_records.size(); ++i) {
            text += "\n  " + m_records[i].Describe();
        }
        for (const std::string& fault : m_faults) {
            text += "\n  fault: " + fault;
        }
        return text;
    }

private:
    void Listen(int fd) {
        m_connection = std::make_unique<FeedConnection>(
            fd, [this](std::string_view bytes, Clock::time_point at) { Take(bytes, at); },
            [this] {
                std::lock_guard lock(m_mutex);
                m_closed = true;
                m_changed.notify_all();
            });
    }

    void Take(std::string_view bytes, Clock::time_point at) {
        std::vector<FeedLineSplitter::Line> lines;
        std::vector<std::string> faults;
        m_splitter.Feed(bytes, at, lines, faults);
        std::lock_guard lock(m_mutex);
        m_bytes += bytes.size();
        for (FeedLineSplitter::Line& line : lines) {
            std::string why;
            auto record = m_reader.Read(line.bytes, why);
            if (!record) {
                m_faults.push_back(why);
                continue;
            }
            record->arrived = line.arrived;
            m_records.push_back(std::move(*record));
        }
        m_faults.insert(m_faults.end(), faults.begin(), faults.end());
        m_changed.notify_all();
    }

    Reader m_reader;
    std::unique_ptr<LoopbackClient> m_socket;
    FeedLineSplitter m_splitter;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Record> m_records;
    std::vector<std::string> m_faults;
    size_t m_bytes = 0;
    bool m_closed = false;
    // Last: its thread ends before the rest goes.
    std::unique_ptr<FeedConnection> m_connection;
};
