/*
 * Writes a run's passings as run id, count and records, either from a range of known size or
 * through Writer, which puts 0 for the count and overwrites it in End.
 */
#include "core/model/RunPassingsForm.h"

#include "core/foundation/VxBuffer.h"

void CRunPassingsForm::WriteHead(CVxBuffer& buffer, uint32_t runId, size_t count) {
    buffer.PutUInt32(runId).PutUInt32(static_cast<uint32_t>(count));
}

// The product is 64-bit so that the cast cannot truncate it; above UINT32_MAX no room is made
// ahead.
void CRunPassingsForm::MakeRoom(CVxBuffer& buffer, size_t count) {
    const uint64_t bytes = uint64_t{count} * CBasePassing::kPackedSize;
    // The cursor stays: the records are written over the room.
    if (bytes <= UINT32_MAX) {
        buffer.EnsureSpace(static_cast<uint32_t>(bytes));
    }
}

void CRunPassingsForm::WritePassing(CVxBuffer& buffer, const CBasePassing& passing) {
    // The record's one routine writes and reads; it takes a record it may change.
    CBasePassing copy(passing);
    copy.Serialize(buffer, false);
}

// The count's place is taken before the head is written: from position 10, the run id fills 10 to
// 13 and the count starts at 14.
CRunPassingsForm::Writer::Writer(CVxBuffer& buffer, uint32_t runId)
    : m_buffer(buffer), m_countAt(buffer.GetPosition() + sizeof(uint32_t)) {
    WriteHead(buffer, runId, 0);
}

void CRunPassingsForm::Writer::Reserve(size_t count) {
    const uint64_t bytes = uint64_t{count} * CBasePassing::kPackedSize;
    if (bytes <= UINT32_MAX) {
        m_buffer.EnsureCapacity(static_cast<uint32_t>(bytes));
    }
}

void CRunPassingsForm::Writer::Add(const CBasePassing& passing) {
    WritePassing(m_buffer, passing);
    ++m_count;
}

void CRunPassingsForm::Writer::End() {
    // SetPosition gives back the position it replaces, here the end of the records.
    const uint32_t end = m_buffer.SetPosition(m_countAt);
    m_buffer.PutUInt32(static_cast<uint32_t>(m_count));
    m_buffer.SetPosition(end);
}
