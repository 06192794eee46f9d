/*
 * Names the status record and hands both directions of its binary form to the shared walk over its
 * fields.
 */
#include "core/model/BaseCameraStatus.h"

#include "core/model/WireFieldWalk.h"

CBaseCameraStatus::CBaseCameraStatus() {
    SetName("camerastatus");
}

CBaseCameraStatus::~CBaseCameraStatus() = default;

void CBaseCameraStatus::Exchange(CParameters&, bool, int) {}

void CBaseCameraStatus::Serialize(CVxBuffer& buffer, bool read) {
    SerializeWireFields(*this, buffer, read);
}
