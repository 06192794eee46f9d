/*
 * Measures how fast CVxBuffer encodes and decodes a fixed record, in passes of 256 records. The
 * replaced operators new add to one counter, and each benchmark takes the difference of two
 * readings around its timed loop. A full pass is written before the first reading, so growth of
 * the buffer stays out of both the time and the count. A shared helper then turns the bytes and
 * allocations into rates.
 */
#include "core/foundation/VxBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

// Counts the allocations of the whole program, to show that a buffer that has grown encodes and
// decodes records without allocating.
namespace {
int64_t g_allocations = 0;

void* CountedAllocation(size_t size) {
    ++g_allocations;
    // malloc may return null for zero bytes, which the throwing operator new would take for
    // exhausted memory, so an empty request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

// The replacements pair malloc with free; GCC sees operator new inlined next to free and would
// take the pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (void* p = CountedAllocation(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

// A record of the usual mix: ids, a time, measurements and two short texts (73 bytes encoded).
struct MixedRecord {
    int32_t id = 0;
    uint8_t flags = 0;
    int64_t time = 0;
    double speed = 0;
    double distance = 0;
    std::string name;
    std::string team;
    int16_t lap = 0;
    uint32_t transponder = 0;

    // The order and width of these calls are the layout, and Read must mirror them. The numbers
    // take 4+1+8+8+8+2+4 = 35 bytes and the sample's texts 13 + 17 = 30, which leaves 4 more for
    // each text of the 73.
    void Write(CVxBuffer& buffer) const {
        buffer.PutInt32(id)
            .PutUInt8(flags)
            .PutInt64(time)
            .PutDouble(speed)
            .PutDouble(distance)
            .PutString(name)
            .PutString(team)
            .PutInt16(lap)
            .PutUInt32(transponder);
    }

    void Read(CVxBuffer& buffer) {
        buffer.GetInt32(id)
            .GetUInt8(flags)
            .GetInt64(time)
            .GetDouble(speed)
            .GetDouble(distance)
            .GetString(name)
            .GetString(team)
            .GetInt16(lap)
            .GetUInt32(transponder);
    }
};

constexpr int kRecordsPerPass = 256;

MixedRecord Sample() {
    MixedRecord record;
    record.id = 123456;
    record.flags = 0x30;
    record.time = 45'296'789'000;
    record.speed = 187.25;
    record.distance = 4318.5;
    record.name = "Competitor 12";
    record.team = "Team Alpha Racing";
    record.lap = 17;
    record.transponder = 0x00ABCDEF;
    return record;
}

void WritePass(CVxBuffer& buffer, const MixedRecord& record) {
    // Rewinding lets every pass overwrite the same bytes, so the buffer doesn't grow with the
    // iteration count.
    buffer.Rewind();
    for (int i = 0; i < kRecordsPerPass; ++i) {
        record.Write(buffer);
    }
}

// Call it after the timed loop, when the iteration count is final. One allocation in each pass
// would show as 1/256, about 0.004, so even rare ones stay visible.
void ReportPerRecord(benchmark::State& state, uint32_t bytesPerPass, int64_t allocations) {
    const int64_t records = static_cast<int64_t>(state.iterations()) * kRecordsPerPass;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerPass);
    state.counters["allocs_per_record"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(records));
}

void BM_VxBufferPutMixedRecord(benchmark::State& state) {
    const MixedRecord record = Sample();
    CVxBuffer buffer(4096);
    WritePass(buffer, record);  // grows the buffer once
    const int64_t before = g_allocations;
    for (auto _ : state) {
        WritePass(buffer, record);
        // Makes the written bytes count as used, so the optimiser can't drop the pass.
        benchmark::DoNotOptimize(buffer.GetData());
        benchmark::ClobberMemory();
    }
    ReportPerRecord(state, buffer.GetLength(), g_allocations - before);
    if (buffer.Failed()) {
        state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_VxBufferPutMixedRecord);

void BM_VxBufferGetMixedRecord(benchmark::State& state) {
    CVxBuffer buffer(4096);
    WritePass(buffer, Sample());
    MixedRecord target = Sample();  // texts already hold their capacity
    const int64_t before = g_allocations;
    for (auto _ : state) {
        buffer.Rewind();
        for (int i = 0; i < kRecordsPerPass; ++i) {
            target.Read(buffer);
        }
        benchmark::DoNotOptimize(target);
    }
    ReportPerRecord(state, buffer.GetLength(), g_allocations - before);
    // The transponder is the last field, so a read that lost its place earlier in the record would
    // most likely show here.
    if (buffer.Failed() || target.transponder != 0x00ABCDEF) {
        state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_VxBufferGetMixedRecord);

}  // namespace
