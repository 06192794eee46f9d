// The records the camera server sends, read from any bytes: a record that reads, written again,
// reads back into a fresh record that writes the same bytes, and a frame block has one line
// header for each whole 32 header bytes. The keyed records (box, day) are read from after their
// key, as the client reads them.
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseCameraBox.h"
#include "core/model/BaseCameraStatus.h"
#include "core/model/BaseDateData.h"
#include "core/model/BaseFrameData.h"
#include "core/model/BaseFrameDataEvent.h"
#include "core/model/BaseFrameHeaderInfo.h"
#include "tests/fakes/FrameRecordBuilder.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

#include <string>
#include <vector>

namespace {

enum Kind : uint8_t { kBox, kStatus, kDay, kBlock, kHeader, kEvent };
constexpr uint8_t kKinds = 6;

// Checks the round trip of a record whose writer puts `keyBytes` of key before the read form.
template <typename T, typename Make>
void CheckRecord(const std::string& bytes, Make make, uint32_t keyBytes) {
    CheckRoundTrip<T>(
        bytes, make,
        [](T& record, CVxBuffer& buffer) {
            record.Serialize(buffer, true);
            FUZZ_CHECK(buffer.GetPosition() <= buffer.GetLength());
            return !buffer.Failed();
        },
        [keyBytes](T& record, CVxBuffer& buffer) {
            CVxBuffer whole(64);
            record.Serialize(whole, false);
            FUZZ_CHECK(whole.GetLength() >= keyBytes);
            buffer.PutBytes(whole.GetData() + keyBytes, whole.GetLength() - keyBytes);
        });
}

void CheckBlock(const std::string& bytes) {
    CVxBuffer input(64);
    FillBuffer(input, bytes);
    CBaseFrameData block;
    block.Serialize(input, true);
    if (input.Failed()) {
        return;
    }
    block.BuildLineHeaders();
    FUZZ_CHECK(block.GetLineHeaders().size() ==
               block.headerBytes.size() / CBaseFrameHeaderInfo::kSize);
    CheckRecord<CBaseFrameData>(
        bytes, [] { return CBaseFrameData(); }, 0);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    const FrameRecordBuilder lines(1'000'000, 1000, 3);
    auto seed = [](Kind kind, CVxObject& record, uint32_t keyBytes) {
        CVxBuffer buffer(64);
        record.Serialize(buffer, false);
        return std::string(1, static_cast<char>(kind)) + BufferBytes(buffer).substr(keyBytes);
    };
    CBaseCameraBox box(1);
    CBaseCameraStatus status;
    CBaseDateData day(20'000);
    CBaseFrameData block = lines.Block(7);
    CBaseFrameHeaderInfo header = lines.Header(2);
    CBaseFrameDataEvent event = lines.Event(3, CBaseFrameDataEvent::kPassing, 1, "1234");
    return {seed(kBox, box, 8),     seed(kStatus, status, 0), seed(kDay, day, 4),
            seed(kBlock, block, 0), seed(kHeader, header, 0), seed(kEvent, event, 0)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t kind = input.Byte() % kKinds;
    const std::string bytes = input.Rest();
    switch (kind) {
        case kBox:
            CheckRecord<CBaseCameraBox>(
                bytes, [] { return CBaseCameraBox(1); }, 8);
            break;
        case kStatus:
            CheckRecord<CBaseCameraStatus>(
                bytes, [] { return CBaseCameraStatus(); }, 0);
            break;
        case kDay:
            CheckRecord<CBaseDateData>(
                bytes, [] { return CBaseDateData(20'000); }, 4);
            break;
        case kBlock:
            CheckBlock(bytes);
            break;
        case kHeader:
            CheckRecord<CBaseFrameHeaderInfo>(
                bytes, [] { return CBaseFrameHeaderInfo(0, 0, 0); }, 0);
            break;
        case kEvent:
            CheckRecord<CBaseFrameDataEvent>(
                bytes, [] { return CBaseFrameDataEvent(); }, 0);
            break;
    }
    return 0;
}
