/*
 * Moves a section result to and from a buffer; Serialize picks the direction, and both ways follow
 * the one Fields list, so writer and reader keep the same order.
 */
#include "core/comm/RMSectionResult.h"

#include "core/foundation/PayloadFields.h"
#include "core/foundation/VxBuffer.h"

CRMSectionResult::~CRMSectionResult() = default;

void CRMSectionResult::Exchange(CParameters&, bool, int) {}

void CRMSectionResult::Serialize(CVxBuffer& buffer, bool read) {
    if (read) {
        ReadFrom(buffer);
    } else {
        WriteTo(buffer);
    }
}

void CRMSectionResult::WriteTo(CVxBuffer& buffer) const {
    WritePayload(*this, buffer);
}

bool CRMSectionResult::ReadFrom(CVxBuffer& buffer) {
    return ReadPayload(*this, buffer);
}
