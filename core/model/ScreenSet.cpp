/*
 * Reads and writes a screen set through the one field list in WireFields, so both directions keep
 * the same order.
 */
#include "core/model/ScreenSet.h"

#include "core/foundation/PayloadFields.h"

#include <utility>

bool CScreenSet::Read(CVxBuffer& buffer) {
    CScreenSet read;
    CPayloadReader reader(buffer);
    read.WireFields(reader);
    // Checked before the move, so a short read discards only the temporary.
    if (buffer.Failed()) {
        return false;
    }
    *this = std::move(read);
    return true;
}

void CScreenSet::Write(CVxBuffer& buffer) const {
    CPayloadWriter writer(buffer);
    const_cast<CScreenSet&>(*this).WireFields(writer);
}
