// The multi-loop stream: framing one result record of 22 fields (numbers, times, a plain number
// and a name with a letter outside ASCII) from its values to the whole record text; and the serial
// line's queue keyed by 64 bits (the order key above the record's item) beside the same queue keyed
// by 32 bits (the item in the order key's low bits), each taking 100,000 records under 2,000 keys
// while handing out one record for every 50 taken, then handing out the rest.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "feeds/stream/FeedText.h"
#include "feeds/transport/DFSerialPort.h"
#include "feeds/transport/KeyedRecordQueue.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"

namespace {

constexpr int kRecords = 100'000;
constexpr uint32_t kItems = 2'000;
constexpr int kTakeEvery = 50;
constexpr uint32_t kOrderKey =
    (COutputStreamVDFeed::kPriorityChanged << 28) | (COutputStreamVDFeed::kTypeC << 20);

// The stream's owner; the stream stays closed, so nothing reaches the kernel.
class BenchHost : public CBaseModule {
public:
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}
};

void BM_FrameResultRecord(benchmark::State& state) {
    BenchHost host;
    COutputStreamVDFeed stream(host, "DataFeed", "Vandrel", 0);
    const std::string number = "12";
    const std::string name = "Anna S\xC3\xA6ther-Lind";
    const int64_t second = 1'000'000;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = stream.JoinFields({
            FormatHex(0x00010003),
            stream.FormatText(number),
            FormatHex(0x105),
            FormatHex(12),
            FormatHexTime(754 * second + 123'456, true),
            FormatHexTime(62 * second + 345'678, true),
            "T",
            FormatHexTime(61 * second + 987'654, true),
            FormatHex(9),
            FormatHexTime(3 * second + 210'000, true),
            FormatHex(0),
            FormatHexTime(1 * second + 5'000, true),
            FormatHex(0),
            FormatHex(0x00010003),
            FormatHexTime(61 * second + 987'654, true),
            "Active",
            "G",
            FormatHex(1),
            FormatHex(7),
            FormatHex(4),
            FormatHex(6),
            stream.FormatText(name),
        });
        const std::string record =
            stream.FrameRecord('C', 'U', FormatHex(0x01050000 | 12), "Race 1", body);
        bytes += record.size();
        benchmark::DoNotOptimize(record.data());
    }
    state.counters["bytes/record"] = static_cast<double>(bytes) / state.iterations();
}
BENCHMARK(BM_FrameResultRecord);

template <typename Key>
Key KeyOf(uint32_t item);

// The order key with the item in the low 20 bits (the sub id of the order key).
template <>
uint32_t KeyOf<uint32_t>(uint32_t item) {
    return kOrderKey | (item & 0xFFFFF);
}

template <>
uint64_t KeyOf<uint64_t>(uint32_t item) {
    return CDFSerialPort::MakeKey(kOrderKey, item);
}

template <typename Key>
void BM_SerialQueue(benchmark::State& state) {
    std::vector<std::string> records;
    for (uint32_t item = 0; item < kItems; ++item) {
        records.push_back("$C\xA6U\xA6" + std::to_string(item) + std::string(60, '='));
    }
    std::string taken;
    for (auto _ : state) {
        CKeyedRecordQueue<Key> queue;
        size_t handedOut = 0;
        for (int i = 0; i < kRecords; ++i) {
            const uint32_t item = static_cast<uint32_t>(i * 7919) % kItems;
            queue.Put(KeyOf<Key>(item), records[item]);
            if (i % kTakeEvery == 0 && queue.Take(taken)) {
                ++handedOut;
            }
        }
        while (queue.Take(taken)) {
            ++handedOut;
        }
        benchmark::DoNotOptimize(handedOut);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_TEMPLATE(BM_SerialQueue, uint32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SerialQueue, uint64_t)->Unit(benchmark::kMillisecond);

}  // namespace
