#pragma once

#include "tests/fakes/WireBytes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMessage;
class FakeModule;

// The records' traffic with the data manager as the tests build and read it.

// A message of the data manager as the data store hands it on, its owner id already read: the
// request tag set, the payload as its content and the cursor at the start.
std::unique_ptr<CMessage> Incoming(uint16_t id, const Bytes& payload, int64_t tag);
// The ids of the messages the module sent, in order.
std::vector<uint16_t> SentIds(const FakeModule& module);

// A list as the data manager sends it: the count, then the buffer form of the record that `make`
// gives for each id.
template <typename Make>
Bytes RecordList(const std::vector<uint32_t>& ids, Make make) {
    CVxBuffer buffer(64);
    buffer.PutInt32(static_cast<int32_t>(ids.size()));
    for (const uint32_t id : ids) {
        auto record = make(id);
        record.Serialize(buffer, false);
    }
    return Content(buffer);
}
