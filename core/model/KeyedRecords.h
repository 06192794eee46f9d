#pragma once

#include "core/foundation/ObjectMap.h"
#include "core/kernel/Message.h"

#include <cstdint>
#include <memory>

// Reads a record that travels as its 32-bit id followed by its fields. A record the map holds
// under the id is read in place, so that whoever holds it keeps a valid one; otherwise `make(id)`
// gives a new one, which is read and, when it read whole, put in the map (which then owns it).
// `read(record)` reads the fields. Null, with nothing added, when the message runs short or is
// corrupt; `added` tells whether the record is a new one.
template <typename Record, typename Make, typename Read>
Record* ReadKeyedRecord(CMessage& message, CObjectMap<uint32_t, Record>& map, bool& added,
                        Make make, Read read) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        return nullptr;
    }
    if (Record* held = map.Lookup(id)) {
        read(*held);
        added = false;
        return message.Failed() ? nullptr : held;
    }
    std::unique_ptr<Record> record = make(id);
    read(*record);
    if (message.Failed()) {
        return nullptr;
    }
    map.SetAt(id, record.get());
    added = true;
    return record.release();
}

// Reads a record's 32-bit id into `id`: the record the map holds under it, or null when the
// message ran short or the map holds none.
template <typename Record>
Record* FindKeyedRecord(CMessage& message, const CObjectMap<uint32_t, Record>& map, uint32_t& id) {
    message.GetUInt32(id);
    return message.Failed() ? nullptr : map.Lookup(id);
}
