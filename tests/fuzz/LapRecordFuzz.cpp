// A lap record as a console sends an operator's edit of a lap: any bytes after the passing id.
// A record too short is refused and changes nothing; a whole one is taken field for field, so
// that the row packs the same bytes again behind its own ids.
#include "core/foundation/VxBuffer.h"
#include "core/model/BasePassing.h"
#include "server/results/LapRow.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kIds = 8;
constexpr size_t kFields = CLapRow::kPackedSize - kIds;

std::string Packed(const CLapRow& row) {
    CVxBuffer buffer(128);
    row.Pack(buffer);
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

CVxBuffer Fixed(const uint8_t* data, size_t size) {
    CVxBuffer buffer(static_cast<uint32_t>(size + 1));
    buffer.SetSize(static_cast<uint32_t>(size));
    if (size > 0) {
        std::memcpy(buffer.GetData(), data, size);
    }
    return buffer;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CLapRow row(nullptr, 12, nullptr, nullptr);
    CBasePassing passing(77);
    passing.SetTimeOfDay(36'000'000'000);
    passing.SetTransponderCode(1001);
    passing.SetBits(0x0C);
    passing.SetReserved(-500);
    row.InitFromPassing(passing, nullptr, 1u << 16, nullptr);
    const std::string whole = Packed(row).substr(kIds);
    return {std::string(), whole, whole.substr(0, kFields - 1), whole + "trailing"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLapRow row(nullptr, 12, nullptr, nullptr);
    const std::string before = Packed(row);
    CVxBuffer buffer = Fixed(data, size);
    const bool read = row.Unpack(buffer);
    FUZZ_CHECK(read == (size >= kFields));
    const std::string after = Packed(row);
    FUZZ_CHECK(after.size() == CLapRow::kPackedSize);
    // The ids are never read from the record.
    FUZZ_CHECK(after.compare(0, kIds, before, 0, kIds) == 0);
    if (read) {
        FUZZ_CHECK(buffer.GetPosition() == kFields);
        FUZZ_CHECK(after.compare(kIds, kFields, reinterpret_cast<const char*>(data), kFields) == 0);
    } else {
        FUZZ_CHECK(after == before);
    }
    return 0;
}
