#include "core/comm/DMComm.h"
#include "core/kernel/ClientList.h"
#include "server/app/MessageContainer.h"
#include "server/app/TwoWayManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int64_t kStart = 1'800'000'000'000'000;
constexpr int64_t kTimeout = 60'000'000;

// 10,000 accepted messages of one decoder with a one-minute time-out. Without a decoder manager
// connected, no request is built: the figure is the sweep's own.
void HoldMessages(CMessageContainer& container, int count) {
    for (int i = 0; i < count; ++i) {
        auto message = std::make_unique<CWM2WayMessage>();
        message->SetTimeout(kTimeout);
        message->SetPayload({1, 2, 3, 4});
        container.Add(std::move(message));
    }
    for (int i = 1; i <= count; ++i) {
        CDM2WayMessage notice;
        notice.SetNumber(static_cast<uint32_t>(i));
        notice.SetStatusTime(kStart);
        container.OnAccepted(notice);
    }
}

// The half-second step over held messages none of which has expired.
void BM_ExpirySweepNoneExpired(benchmark::State& state) {
    C2WayManager module;
    CClientList clients(&module);
    CMessageContainer container(clients, module.GetDecoderManagerClient(), 0x21);
    HoldMessages(container, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        container.ExpireMessages(kStart + kTimeout / 2);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExpirySweepNoneExpired)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The step over messages that all expired and whose withdrawal waits (for its back-off, or, as
// here without a decoder manager, for the message's next status): the steady state while the
// decoder side does not answer.
void BM_ExpirySweepAllWithdrawalsPending(benchmark::State& state) {
    C2WayManager module;
    CClientList clients(&module);
    CMessageContainer container(clients, module.GetDecoderManagerClient(), 0x21);
    HoldMessages(container, static_cast<int>(state.range(0)));
    const int64_t expired = kStart + kTimeout + 1;
    container.ExpireMessages(expired);
    for (auto _ : state) {
        container.ExpireMessages(expired + 500'000);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExpirySweepAllWithdrawalsPending)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
