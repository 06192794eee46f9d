#include "core/model/RunPassingsForm.h"

#include "core/foundation/VxBuffer.h"

void CRunPassingsForm::WriteHead(CVxBuffer& buffer, uint32_t runId, size_t count) {
    buffer.PutUInt32(runId).PutUInt32(static_cast<uint32_t>(count));
}

void CRunPassingsForm::WritePassing(CVxBuffer& buffer, const CBasePassing& passing) {
    // The record's one routine writes and reads; it takes a record it may change.
    CBasePassing copy(passing);
    copy.Serialize(buffer, false);
}
