#pragma once

#include <sys/uio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The records a feed server publishes, as one stream of bytes that each client reads from a
// position of its own. A publisher appends under a short lock and never touches a client, so
// publishing costs the same for two clients as for two thousand; the server thread takes what
// was appended into its own part, sends each client what lies past its position, and forgets
// the records that every client has passed.
class CRecordStream {
public:
    // Records are shared by every client, never changed once published.
    using Record = std::shared_ptr<const std::string>;

    CRecordStream() = default;
    CRecordStream(const CRecordStream&) = delete;
    CRecordStream& operator=(const CRecordStream&) = delete;

    // Appends the record. Any thread.
    void Publish(Record record);
    // The stream's length so far, records not yet taken included; a client that starts here
    // receives the records published after this call. Any thread.
    uint64_t GetPublishedBytes() const { return m_published.load(); }

    // Server thread: takes the records published since the last call.
    void TakePublished();
    // Server thread: where the taken records end.
    uint64_t GetEnd() const { return m_end; }
    // Server thread: the taken bytes from the position on, as up to `count` pieces; the number of
    // pieces written.
    size_t Gather(uint64_t position, iovec* pieces, size_t count) const;
    // Server thread: forgets the records that end at or before the position.
    void DropBefore(uint64_t position);

private:
    struct Entry {
        uint64_t begin;
        Record record;
    };

    std::mutex m_lock;
    std::vector<Record> m_incoming;  // guarded by m_lock
    std::vector<Record> m_taken;     // server thread: swapped with m_incoming, kept for its room
    std::atomic<uint64_t> m_published{0};
    std::deque<Entry> m_records;  // server thread
    uint64_t m_end = 0;           // server thread
};
