/*
 * Lays published records end to end as one byte stream, so that a position is enough to resume
 * sending. Publish hands records over under the lock, TakePublished gives them positions, Gather
 * points at the bytes from a position on and DropBefore releases those behind it. These three use
 * m_records without the lock and must not overlap.
 */
#include "feeds/transport/RecordStream.h"

#include <algorithm>
#include <utility>

void CRecordStream::Publish(Record record) {
    std::lock_guard lock(m_lock);
    m_published += record->size();
    m_incoming.push_back(std::move(record));
}

void CRecordStream::TakePublished() {
    {
        std::lock_guard lock(m_lock);
        m_incoming.swap(m_taken);
    }
    for (Record& record : m_taken) {
        const uint64_t begin = m_end;
        m_end += record->size();
        m_records.push_back({begin, std::move(record)});
    }
    m_taken.clear();
}

size_t CRecordStream::Gather(uint64_t position, iovec* pieces, size_t count) const {
    // The first record that ends after the position.
    auto it = std::upper_bound(m_records.begin(), m_records.end(), position,
                               [](uint64_t at, const Entry& entry) { return at < entry.begin; });
    if (it == m_records.begin()) {
        return 0;  // before the first record held: nothing is sent from there
    }
    --it;
    size_t written = 0;
    for (; it != m_records.end() && written < count; ++it) {
        const std::string& text = *it->record;
        // With records at 0 (10 bytes) and 10 (5 bytes), position 12 lands in the second: skip is
        // 2, leaving one 3-byte piece.
        const uint64_t skip = position > it->begin ? position - it->begin : 0;
        if (skip >= text.size()) {
            continue;
        }
        // Nothing is copied: the piece is usable only while its record is held.
        pieces[written].iov_base = const_cast<char*>(text.data() + skip);
        pieces[written].iov_len = text.size() - skip;
        ++written;
    }
    return written;
}

void CRecordStream::DropBefore(uint64_t position) {
    // A record that is only partly behind the position stays whole.
    while (!m_records.empty() &&
           m_records.front().begin + m_records.front().record->size() <= position) {
        m_records.pop_front();
    }
}
