#include "core/model/RunPassingsForm.h"

#include "core/foundation/VxBuffer.h"

void CRunPassingsForm::WriteHead(CVxBuffer& buffer, uint32_t runId, size_t count) {
    buffer.PutUInt32(runId).PutUInt32(static_cast<uint32_t>(count));
}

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
