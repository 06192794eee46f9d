#pragma once

#include "core/foundation/PayloadFields.h"

// Reads (read set) or writes a record through its one list of wire fields, a member template
// `template <typename F> void WireFields(F& f)`. A short read sets the buffer's error flag; the
// fields read so far are then partly replaced and unusable.
template <typename Record>
void SerializeWireFields(Record& record, CVxBuffer& buffer, bool read) {
    if (read) {
        CPayloadReader reader(buffer);
        record.WireFields(reader);
    } else {
        CPayloadWriter writer(buffer);
        record.WireFields(writer);
    }
}
