/*
 * Builds passing ranges and fills them from messages, with the server's time as their opening.
 */
#include "server/data/DMRange.h"

#include "core/foundation/TimeTexts.h"
#include "core/foundation/VxBuffer.h"

CDMRange::CDMRange(uint32_t first, uint32_t last) {
    SetFirst(first);
    SetLast(last);
    SetCreated(0);
}

CDMRange::~CDMRange() = default;

bool CDMRange::ReadAdded(CVxBuffer& buffer) {
    Serialize(buffer, true);
    if (buffer.Failed()) {
        return false;
    }
    // Set after Serialize, which reads the sender's own opening time into the range.
    SetCreated(static_cast<uint32_t>(GetCurrentTimeSeconds()));
    return true;
}
