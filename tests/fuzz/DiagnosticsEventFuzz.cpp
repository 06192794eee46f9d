// An event modification of the result manager as the diagnostics console receives it. Reading
// never crashes and never changes the received message; a copy, when one is made, holds a
// readable record without the server's current-event mark, the same event id, and the bytes
// after the record unchanged.
#include "console/app/Diagnostics.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BaseEvent.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstring>
#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    const std::string record =
        std::string("\x02\x00\x00\x80\x82\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 13) +
        std::string("\x06\x00\x00\x00Heat 1\x00\x00\x00\x00\x00\x00\x00\x00", 18) +
        std::string("\x00\x10\x5E\x5F\x10\x1E\x5E\x5F\x01\x00\x00\x00\x01\x00\x00\x00", 16) + "3";
    return {record, record + "\xAA\xBB", record.substr(0, 20), ""};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMessage received(DM_ModifyEvent, CDiagnostics::kModuleId, 0, 0);
    received.PutBytes(data, size);
    received.Rewind();
    std::unique_ptr<CMessage> copy = CDiagnostics::WithoutCurrentMark(received);
    FUZZ_CHECK(received.GetLength() == size);
    FUZZ_CHECK(size == 0 || std::memcmp(received.GetData(), data, size) == 0);
    FUZZ_CHECK(received.GetPosition() == 0 && !received.Failed());
    if (copy) {
        uint32_t eventId = 0;
        uint32_t receivedId = 0;
        copy->GetUInt32(eventId);
        received.GetUInt32(receivedId);
        received.Rewind();
        FUZZ_CHECK(eventId == receivedId);
        CBaseEvent record;
        record.Serialize(*copy, true);
        FUZZ_CHECK(!copy->Failed());
        FUZZ_CHECK((record.GetFlags() & CDiagnostics::kCurrentEventMark) == 0);
        // What followed the record comes after it unchanged: the copy ends as the received does.
        const uint32_t rest = copy->GetLength() - copy->GetPosition();
        FUZZ_CHECK(rest <= size);
        FUZZ_CHECK(rest == 0 || std::memcmp(copy->GetData() + copy->GetPosition(),
                                            data + size - rest, rest) == 0);
    }
    return 0;
}
