// The appliance link's passing road: live passings from the SDK's notification (and from the
// simulated appliance through the SDK's queue processing) to VDM_Passings at three clients of
// module 3, and the traffic of a reconnect's resend.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/kernel/Message.h"
#include "server/app/VirtualDecoderManager.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"
#include "server/appliance/SimulatorScenario.h"
#include "tests/fakes/ManualClock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

constexpr int64_t kUtc = 1'709'294'400'000'000;

// Module 3 with a connector (without SDK unless a factory gives one), greeted by three consoles;
// it counts what it sends.
struct Module3 {
    // The hooks and the connector factory capture this, so a Module3 must stay where it was built;
    // the benchmarks construct it in place and never move it.
    explicit Module3(CKTXConnector::SdkFactory sdkFactory = nullptr) {
        module = std::make_unique<CVirtualDecoderManager>(
            [this, sdkFactory](CKTXConnectorInterface::Owner& owner) {
                auto made = std::make_unique<CKTXConnector>(owner, sdkFactory);
                // The module takes ownership with the return; this raw pointer is kept for direct
                // calls and is valid only while the module holds the connector.
                connector = made.get();
                return made;
            });
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            if (message->GetId() == VDM_PassingUpdate) {
                ++updates;
                // The count is the first word of an update, and reading it needs the position back
                // at the start. The hook runs once per message sent, so an update that goes to
                // three clients adds its count three times.
                message->Rewind();
                uint32_t count = 0;
                message->GetUInt32(count);
                updatePassings += count;
            } else if (message->GetId() == VDM_Passings) {
                ++passingMessages;
            }
            return 1u;
        };
        module->Bind(reinterpret_cast<CModuleContainer*>(module.get()),
                     CVirtualDecoderManager::kModuleId, std::move(hooks));
        // The greetings differ only in their process number, 4000 to 4002, which is what makes
        // them three clients and not one greeting repeated.
        for (uint32_t process = 4000; process < 4003; ++process) {
            CMessage greeting(VDM_Connect, CVirtualDecoderManager::kModuleId, 1, 0);
            greeting.SetSource(0x38, process, 0x1234);
            greeting.SetFromLink(true);
            VdmConnect connect;
            connect.WriteTo(greeting);
            module->HandleMessage(greeting);
        }
        CSDKDecoder decoder(*module);
        // The decoder has the same number, 4, as the loop in the passings that Batch makes.
        decoder.SetId(4);
        decoder.SetDecoderId(4);
        decoder.SetTimelineId(0x0104);
        connector->SetDecoderSetting(decoder);
    }

    std::unique_ptr<CVirtualDecoderManager> module;
    CKTXConnector* connector = nullptr;
    uint64_t passingMessages = 0;
    uint64_t updates = 0;
    uint64_t updatePassings = 0;
};

// Makes count passings with consecutive ids, 1,000 time units apart, spread over 200 transponders.
// Batch(1001, 1000, true) gives ids 1001 to 2000; the first has transponder 1000 + 1001 % 200 =
// 1001 and the time kUtc + 1,001,000.
std::vector<SdkEvent> Batch(uint32_t firstId, uint32_t count, bool resent) {
    std::vector<SdkEvent> batch;
    for (uint32_t i = 0; i < count; ++i) {
        SdkPassing passing;
        passing.utcTime = kUtc + (firstId + i) * 1000LL;
        passing.localTime = passing.utcTime;
        passing.passingId = firstId + i;
        passing.loopId = 4;
        passing.transponder = 1000 + (firstId + i) % 200;
        passing.strengthHundredths = -5000;
        SetSdkBit(passing.flags, sdk::kResentBit, resent);
        batch.emplace_back(passing);
    }
    return batch;
}

void BM_LivePassingsToThreeClients(benchmark::State& state) {
    CManualClock clock{kUtc};
    Module3 m3;
    // With fewer clients the run would still finish, but its time and its messages per passing
    // would be those of another load.
    if (m3.module->GetClientCount() != 3) {
        state.SkipWithError("the three consoles were not greeted");
        return;
    }
    const std::vector<SdkEvent> batch = Batch(1, 1000, false);
    for (auto _ : state) {
        // The same batch goes in at every iteration, so ids and times repeat from the second one
        // on.
        m3.connector->OnPassings(sdk::kChangeLive, batch);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
    // One message per passing and client would give 3; one message per client for the whole batch
    // would give 3 / 1000 = 0.003.
    state.counters["messages_per_passing"] = benchmark::Counter(
        static_cast<double>(m3.passingMessages) / (static_cast<double>(state.iterations()) * 1000));
}
BENCHMARK(BM_LivePassingsToThreeClients)->Unit(benchmark::kMillisecond);

// Passings that the simulated appliance reports, one notification each, through the SDK's queue
// processing of a connected module 3 to VDM_Passings at its three clients.
void BM_SimulatedPassingsThroughTheQueue(benchmark::State& state) {
    CManualClock clock{kUtc};
    std::string error;
    std::optional<SimulatorScenario> scenario = SimulatorScenario::Parse(
        R"({"devices": [{"id": 5001, "loop": 4}], "loops": [{"id": 4}]})", error);
    if (!scenario) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Shared between the SDK that the factory makes and this function, so that what Emit reports
    // below reaches the connected module.
    auto appliance = std::make_shared<CSimulatedAppliance>(std::move(*scenario), clock);
    Module3 m3([appliance](CBaseModule&) { return std::make_unique<CSimulatedSdk>(appliance); });
    m3.module->OnStart();
    CMessage connect(VDM_ConnectAppliance, CVirtualDecoderManager::kModuleId, 1, 0);
    connect.PutString("j6").PutString("127.0.0.1").PutString("tramox").PutString("quarp");
    connect.PutUInt8(255).PutInt32(0);
    // The fields were just written, so the message goes back to its start before the module reads
    // it in the same order.
    connect.Rewind();
    m3.module->HandleMessage(connect);
    CMessage process(VDM_ProcessSdk, CVirtualDecoderManager::kModuleId, 0, 0);
    // Processing runs twice before the connection is checked; without a connection the benchmark
    // stops here and does not time an idle queue.
    m3.module->HandleMessage(process);
    m3.module->HandleMessage(process);
    if (!m3.connector->IsConnected()) {
        state.SkipWithError("the appliance did not connect");
        return;
    }
    const std::vector<SdkEvent> batch = Batch(1, 1000, false);
    // Drops what was sent while connecting, so that the ratio covers the timed passings only.
    m3.passingMessages = 0;
    for (auto _ : state) {
        for (const SdkEvent& passing : batch) {
            appliance->Emit(passing);
        }
        // One processing message follows 1,000 emitted passings, so an iteration times both the
        // emitting and the working off of the queue. The message has no payload and can be handled
        // again without a rewind.
        m3.module->HandleMessage(process);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
    state.counters["messages_per_passing"] = benchmark::Counter(
        static_cast<double>(m3.passingMessages) / (static_cast<double>(state.iterations()) * 1000));
}
BENCHMARK(BM_SimulatedPassingsThroughTheQueue)->Unit(benchmark::kMillisecond);

// 100,000 resent passings in 100 batches over about one second of SDK processing.
void BM_ResendOf100000In100Batches(benchmark::State& state) {
    // Declared outside the loop because each iteration builds its own Module3; the value reported
    // is that of the last iteration.
    double ratio = 0;
    for (auto _ : state) {
        CManualClock clock{kUtc};
        Module3 m3;
        CMessage process(VDM_ProcessSdk, CVirtualDecoderManager::kModuleId, 0, 0);
        for (uint32_t batch = 0; batch < 100; ++batch) {
            // Batch 0 holds ids 1 to 1000 and batch 99 ids 99,001 to 100,000, so no passing
            // repeats within an iteration. Making the batches is part of the measured time, as is
            // building the module.
            m3.connector->OnPassings(sdk::kChangeResent, Batch(batch * 1000 + 1, 1000, true));
            m3.module->HandleMessage(process);
            // 100 steps of 10,000 microseconds make up the one second of processing.
            clock.Advance(10'000);
        }
        // The clock moves on another second before the last check, and updates sent during that
        // check still count in the ratio.
        clock.Advance(1'000'000);
        m3.connector->CheckTimeSync();
        // Each update goes to three clients; the ratio is per client.
        ratio = static_cast<double>(m3.updatePassings) / 3.0 / 100'000.0;
    }
    // A value of 1 means as many passings sent to each client as were resent: 300,000 counted over
    // three clients, / 3 / 100,000 = 1.
    state.counters["sent_per_held_passing"] = ratio;
}
BENCHMARK(BM_ResendOf100000In100Batches)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
