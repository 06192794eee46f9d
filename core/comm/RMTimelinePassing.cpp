/*
 * Carries a timeline passing over the wire through its Fields list; Serialize drops ReadFrom's
 * result, so its caller can learn of a short buffer only from the buffer itself.
 */
#include "core/comm/RMTimelinePassing.h"

#include "core/foundation/PayloadFields.h"
#include "core/foundation/VxBuffer.h"

CRMTimelinePassing::~CRMTimelinePassing() = default;

void CRMTimelinePassing::Exchange(CParameters&, bool, int) {}

void CRMTimelinePassing::Serialize(CVxBuffer& buffer, bool read) {
    if (read) {
        ReadFrom(buffer);
    } else {
        WriteTo(buffer);
    }
}

void CRMTimelinePassing::WriteTo(CVxBuffer& buffer) const {
    WritePayload(*this, buffer);
}

bool CRMTimelinePassing::ReadFrom(CVxBuffer& buffer) {
    return ReadPayload(*this, buffer);
}
