// Module 19 and the server's module 3 on a simulated appliance, joined as the kernel joins them:
// module 19's requests reach module 3 and module 3's answers and reports reach module 19. What
// the results and the appliance's passings make of them is read as CAN frames on the radio link.
#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/OnboardMessage.h"
#include "server/appliance/J6DataConnector.h"
#include "server/appliance/OnboardCanPayloads.h"
#include "tests/server/appliance/J6ModuleKit.h"
#include "tests/server/appliance/ModuleOnAppliance.h"
#include "tests/server/appliance/SimulatorTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace DecoderManagerMessageIds;
using ViewMessages::Column;

namespace {

constexpr uint32_t kTransponder = 1234;
constexpr uint32_t kLoop = 1;
constexpr uint32_t kLoopNumber = 1048583;

// One loop on the appliance, its decoder on the start/finish timeline; a car crosses it 30 s
// after the start.
constexpr const char* kScenario = R"({
    "systemSetup": {"name": "Club"},
    "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}],
    "loops": [{"id": 1, "number": 1048583}],
    "transponders": [{"code": 1234}],
    "traffic": [{"at": 30, "passing": {"loop": 1, "transponder": 1234}}]})";

// Carries module 19's requests to module 3 and module 3's answers and reports back to module 19
// until neither has more to say.
void Bridge(J6ModuleKit& j6, ModuleOnAppliance& decoderManager) {
    for (int round = 0; round < 20; ++round) {
        const std::vector<std::pair<uint16_t, Bytes>> reports =
            decoderManager.ReceivedBy(ModuleOnAppliance::kOwnModulesProcess);
        decoderManager.Clear();
        std::vector<std::pair<uint16_t, Bytes>> requests;
        for (const CMessage* message : j6.SentTo(CJ6DataManager::kDecoderManager)) {
            requests.emplace_back(message->GetId(), Payload(*message));
        }
        j6.Clear();
        if (reports.empty() && requests.empty()) {
            return;
        }
        for (const auto& [id, payload] : reports) {
            j6.FromModule(CJ6DataManager::kDecoderManager, id, payload);
        }
        for (const auto& [id, payload] : requests) {
            if (auto reply = decoderManager.Send(id, payload, false)) {
                j6.FromModule(CJ6DataManager::kDecoderManager, reply->GetId(), Payload(*reply));
            }
        }
    }
    ADD_FAILURE() << "the modules kept talking";
}

CanFrame Read(const SdkCanMessage& record) {
    CanFrame frame;
    ReadFrameRecord(record, frame);
    return frame;
}

class J6OnApplianceTest : public ModuleOnApplianceTest {
protected:
    // Module 3 master of the appliance with its decoder on the start/finish timeline, and
    // module 19 connected to it and to a result manager whose current run is a race.
    ModuleOnAppliance& Join() {
        ModuleOnAppliance& decoderManager = Make(kScenario);
        decoderManager.Configure(0, kLoop, CJ6DataConnector::kStartFinishTimeline);
        decoderManager.Start();
        decoderManager.ConnectAsMaster();
        j6 = std::make_unique<J6ModuleKit>(J6ModuleKit::Environment::kShared);
        j6->Start();
        j6->Module().OnModuleInfo(CJ6DataManager::kDecoderManager, J6ModuleKit::kServerProcess,
                                  J6ModuleKit::kServerComputer, 1);
        Bridge(*j6, decoderManager);
        j6->ConnectResultManager();
        j6->Clear();
        return decoderManager;
    }

    std::unique_ptr<J6ModuleKit> j6;
};

}  // namespace

TEST_F(J6OnApplianceTest, AResultRowReachesTheCarsDisplayAsItsThreeFrames) {
    ModuleOnAppliance& decoderManager = Join();
    auto watcher = simtest::WatchFrames(decoderManager.appliance);
    j6->Columns("lgView_Results", {{9, "lgHeader_Car_Transponders", "Tx"},
                                   {1, "lgHeader_PosInClass", "PIC"},
                                   {1, "lgHeader_Laps", "Laps"},
                                   {4, "lgHeader_LastTm", "Last"},
                                   {6, "lgHeader_GapBehind", "Behind"},
                                   {3, "lgHeader_NumberBehind", "Nr"},
                                   {6, "lgHeader_LastTmDiff", "LDiff"}});
    using namespace ViewMessages;
    j6->AllRows("lgView_Results",
                {Row(1, 0,
                     Cat({TransponderCell({kTransponder}, "1234"), IntegerCell(3), IntegerCell(5),
                          TimeCell(61'234'000, "1:01.234"), DiffCell(1'500'000, "1.500"),
                          StringCell("8"), DiffCell(-250'000, "-0.250", 3)}))});
    Bridge(*j6, decoderManager);

    const auto frames = simtest::QueuedFrames(*watcher);
    ASSERT_EQ(frames.size(), 3U);
    for (const SdkCanMessage& frame : frames) {
        EXPECT_EQ(frame.transponder, kTransponder);
        EXPECT_EQ(frame.lifetimeSeconds, 20U);
    }
    OnboardMessage lap;
    ASSERT_TRUE(UnpackPositionMessage(Read(frames[0]), lap));
    EXPECT_EQ(lap.sequenceNumber, 0);
    EXPECT_EQ(lap.runType, 2);
    EXPECT_EQ(lap.position, 3);
    EXPECT_EQ(lap.laps, 5);
    EXPECT_EQ(lap.lapTime, 61'234'000);
    OnboardMessage gaps;
    ASSERT_TRUE(UnpackGapsMessage(Read(frames[1]), gaps));
    EXPECT_EQ(gaps.gaps[1].time, 1'500'000);
    EXPECT_EQ(gaps.numberBehind, 8);
    OnboardMessage personal;
    ASSERT_TRUE(UnpackDifferencesMessage(Read(frames[2]), personal));
    EXPECT_EQ(personal.lastLapSign, 0);
    EXPECT_EQ(personal.lastLapDifference, 250'000);

    // The next lap: the same three kinds with the next sequence number.
    j6->ModifiedRows("lgView_Results",
                     {Row(1, 0,
                          Cat({TransponderCell({kTransponder}, "1234"), IntegerCell(2),
                               IntegerCell(6), TimeCell(60'500'000, "1:00.500", 4),
                               DiffCell(1'000'000, "1.000"), StringCell("8"),
                               DiffCell(-734'000, "-0.734", 4)}))});
    Bridge(*j6, decoderManager);
    watcher->frames.clear();
    const auto next = simtest::QueuedFrames(*watcher);
    ASSERT_EQ(next.size(), 3U);
    ASSERT_TRUE(UnpackPositionMessage(Read(next[0]), lap));
    EXPECT_EQ(lap.sequenceNumber, 1);
    EXPECT_EQ(lap.position, 2);
    EXPECT_EQ(lap.laps, 6);
    ASSERT_TRUE(UnpackDifferencesMessage(Read(next[2]), personal));
    EXPECT_EQ(personal.sequenceNumber, 1);
    EXPECT_EQ(personal.lastLapSign, 1);
}

TEST_F(J6OnApplianceTest, ACarCrossingTheStartFinishLoopTriggersALapOnItsDisplay) {
    ModuleOnAppliance& decoderManager = Join();
    auto watcher = simtest::WatchFrames(decoderManager.appliance);
    ASSERT_NE(j6->Module().GetDecoderComm()->FindDecoder(kLoop), nullptr);

    decoderManager.Pass(31'000'000);
    Bridge(*j6, decoderManager);

    const auto frames = simtest::QueuedFrames(*watcher);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(GetFrameIdentifier(frames[0]), onboard::kLapTriggerKind);
    EXPECT_EQ(frames[0].transponder, kTransponder);
    const uint64_t word = LoadPayload(Read(frames[0]).data);
    EXPECT_EQ(word >> 44, kLoopNumber & 0xFFFFF);
    // Milliseconds of the passing's universal time, 30 s after the scenario's start.
    EXPECT_EQ(word & ((uint64_t{1} << 44) - 1),
              static_cast<uint64_t>((simtest::kStartUtc + 30'000'000) / 1000));

    // With the passing trigger switched off the next crossing triggers nothing.
    j6->FromConsole(4001, 0x0258, WireBytes().I32(0).Get());
    watcher->frames.clear();
    decoderManager.Pass(60'000'000);
    Bridge(*j6, decoderManager);
    EXPECT_TRUE(simtest::QueuedFrames(*watcher).empty());
}
