/*
 * Times how two client-side classes, CDMComm and C2WayComm, take in messages from the server
 * modules. Both benchmarks serialize their payloads before the timed loop, then wrap the bytes in
 * a new CMessage, rewind it and pass it to HandleMessage. Building that message is therefore part
 * of the measured time.
 */
#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/TwoWayComm.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "core/model/DMCommObserver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Does no more than add up the passings it is handed, so that the observer's own work hardly
// weighs in the time.
class CountingObserver : public CDMCommObserver {
public:
    void OnPassings(const std::vector<CBasePassing>& passings) override {
        count += passings.size();
    }
    size_t count = 0;
};

// One VDM_Passings message of a full batch, as module 3 sends it, decoded and handed to an
// observer.
void BM_DecoderManagerPassingBatch(benchmark::State& state) {
    const uint32_t batch = static_cast<uint32_t>(state.range(0));
    CVxBuffer payload(batch * 80 + 16);
    // Two words go ahead of the passings, the second being their number; it must match the loop
    // below.
    payload.PutUInt32(0xFFFFFFFF).PutUInt32(batch);
    for (uint32_t id = 0; id < batch; ++id) {
        CBasePassing passing(id);
        passing.SetTransponderCode(1000 + id % 50);
        passing.SetUtcTime(3'600'000'000LL + id * 1000);
        passing.Serialize(payload, false);
    }
    CDMComm comm(nullptr, 0);
    // Declared after comm and so destroyed before it, which keeps comm alive for as long as the
    // observer is attached.
    CountingObserver observer;
    observer.AttachComm(&comm);
    for (auto _ : state) {
        CMessage message(DecoderManagerMessageIds::VDM_Passings, 0x38, 0, 0);
        message.PutBytes(payload.GetData(), payload.GetLength());
        message.Rewind();
        comm.HandleMessage(message);
    }
    // Summed over the iterations: 10 iterations of 1,000 passings show 10,000 when every passing
    // arrives.
    state.counters["delivered"] = static_cast<double>(observer.count);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * batch);
}
BENCHMARK(BM_DecoderManagerPassingBatch)->Arg(1000);

// 100,000 two-way messages added one message at a time, as module 8 reports them, all of one
// status: from the 501st on every add trims the oldest.
void BM_TwoWayAddsWithTrimming(benchmark::State& state) {
    const int64_t adds = state.range(0);
    std::vector<std::unique_ptr<CVxBuffer>> payloads;
    for (int64_t id = 1; id <= adds; ++id) {
        auto payload = std::make_unique<CVxBuffer>(64);
        C2WayMessage message(id);
        message.SetStatus(C2WayMessage::kAdded);
        message.SetPayload({1, 2, 3, 4});
        // The count of messages that follow, one in each payload.
        payload->PutUInt32(1);
        message.Write(*payload);
        payloads.push_back(std::move(payload));
    }
    for (auto _ : state) {
        // A new client for each iteration starts with nothing held, so the trimming sets in at the
        // same add each time. Its construction and destruction are timed too.
        C2WayComm comm(nullptr);
        for (const auto& payload : payloads) {
            CMessage message(TwoWayMessageIds::TWOWAY_AddMessage, 0x38, 0, 0);
            message.PutBytes(payload->GetData(), payload->GetLength());
            message.Rewind();
            comm.HandleMessage(message);
        }
        benchmark::DoNotOptimize(comm.GetHeldCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * adds);
}
BENCHMARK(BM_TwoWayAddsWithTrimming)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
