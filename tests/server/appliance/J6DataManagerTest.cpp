// Module 19 as the consoles see it: the three switches, their states, the clients that hear of
// them, the onboard reports it relays from the decoder manager and what it refuses.
#include "server/appliance/J6DataManager.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/J6DataMessageIds.h"
#include "server/appliance/J6DataConnector.h"
#include "tests/server/appliance/J6ModuleKit.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace J6DataMessageIds;

namespace {

// Both consoles share one module number and one computer; the process id alone tells them apart,
// so the tests check receivers by process.
constexpr uint32_t kConsoleA = 4001;
constexpr uint32_t kConsoleB = 4002;

// The payload of a set message and of a state message: one signed 32-bit number.
Bytes Int32(int32_t value) {
    return WireBytes().I32(value).Get();
}

// The clients' processes that received a message of the id, in order, and its payloads.
std::vector<uint32_t> Receivers(J6ModuleKit& kit, uint16_t id) {
    // A client told twice appears twice, so comparing the whole list checks who was told, in which
    // order and how often. An answer returned by the handler is not among the sent messages and
    // does not show up here.
    std::vector<uint32_t> processes;
    for (const CMessage* message : kit.SentTo(J6ModuleKit::kConsoleModule)) {
        if (message->GetId() == id) {
            processes.push_back(message->GetDestinationProcess());
        }
    }
    return processes;
}

// Walks the same messages in the same order as Receivers, so entry i of one list belongs to entry
// i of the other.
std::vector<Bytes> Payloads(J6ModuleKit& kit, uint16_t id) {
    std::vector<Bytes> payloads;
    for (const CMessage* message : kit.SentTo(J6ModuleKit::kConsoleModule)) {
        if (message->GetId() == id) {
            payloads.push_back(Payload(*message));
        }
    }
    return payloads;
}

// Each test begins with a module started on an empty settings map, so its switches have their
// defaults, and with consoles A and B linked in that order.
class J6DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit.Start();
        kit.ConsoleLink(kConsoleA, true);
        kit.ConsoleLink(kConsoleB, true);
        // The start writes log lines of its own; they are dropped so that a test can count exactly
        // what it causes.
        kit.Clear();
    }

    J6ModuleKit kit;
};

// One row for each switch. The state id serves twice: a console sends it without a payload to ask,
// and the module sends it with the value to answer or to tell of a change.
struct SwitchCase {
    uint16_t setId;
    uint16_t stateId;
    const char* setting;
    const char* category;
    const char* enabled;
    const char* disabled;
};

// OnboardFeedAdvancedMode, which the start test also finds among the saved settings, has no row
// here.
const SwitchCase kSwitches[] = {
    {J6D_SetOnboardFeed, J6D_OnboardFeedState, "OnboardFeedEnabled", "onboardfeed",
     "Onboard feed is enabled", "Onboard feed is disabled"},
    {J6D_SetCompetitorExport, J6D_CompetitorExportState, "ExportCompetitorsToJ6", "j6compexport",
     "Competitor Export to J6 is enabled", "Competitor Export to J6 is disabled"},
    {J6D_SetPassingTrigger, J6D_PassingTriggerState, "SendLapTriggerToJ6", "j6passingtrigger",
     "Passing Trigger is enabled", "Passing Trigger is disabled"},
};

}  // namespace

TEST(J6DataManagerRegistrationTest, DescriptorNamesTheModuleAndMakesIt) {
    const ModuleDefinition definition = GetJ6DataManagerModuleInfo();
    EXPECT_EQ(definition.moduleId, 19);
    EXPECT_EQ(definition.name, "J6 Data Manager");
    // Stops the test before an empty factory could be called.
    ASSERT_TRUE(definition.factory);
    EXPECT_NE(dynamic_cast<CJ6DataManager*>(definition.factory().get()), nullptr);
}

// Makes its own kit instead of using the fixture, because the settings must be in the map before
// Start reads them.
TEST(J6DataManagerStartTest, StartReadsTheSwitchesWritesThemAllAndLogsTwoOfThem) {
    J6ModuleKit kit;
    kit.settings["OnboardFeedEnabled"] = "0";
    // A 3 rather than a 1 shows that the number is kept as it stands and that a value other than 0
    // still counts as enabled in the log.
    kit.settings["ExportCompetitorsToJ6"] = "3";
    kit.Start();

    EXPECT_EQ(kit.Connector().GetOnboardFeed(), 0);
    EXPECT_EQ(kit.Connector().GetExportCompetitors(), 3);
    EXPECT_EQ(kit.Connector().GetOnboardFeedAdvanced(), 1);
    EXPECT_EQ(kit.Connector().GetSendLapTriggers(), 1);
    // The defaults of the absent ones are written with the others.
    EXPECT_EQ(kit.settings, (std::map<std::string, std::string>{{"ExportCompetitorsToJ6", "3"},
                                                               {"OnboardFeedAdvancedMode", "1"},
                                                               {"OnboardFeedEnabled", "0"},
                                                               {"SendLapTriggerToJ6", "1"}}));
    // The passing trigger gets no line at the start, although a set message for it is logged.
    const auto lines = kit.Lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].category, "onboardfeed");
    EXPECT_EQ(lines[0].text, "Onboard feed is disabled");
    EXPECT_EQ(lines[1].category, "j6compexport");
    EXPECT_EQ(lines[1].text, "Competitor Export to J6 is enabled");
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, 100);
        EXPECT_EQ(line.context, 0U);
    }
}

// Runs three values through each of the three switches. The last value is -1, which is what the
// connector must still hold after the loops.
TEST_F(J6DataManagerTest, ASetMessageStoresSavesLogsAndTellsEveryClientOnce) {
    for (const SwitchCase& c : kSwitches) {
        SCOPED_TRACE(c.setting);
        // 2 and -1 must both log the enabled text and 0 the disabled one; -1 also shows that the
        // sign survives the payload, the store and the saved text.
        for (const int32_t value : {2, 0, -1}) {
            kit.Clear();
            // No direct answer is given: the requester learns the new state from the broadcast,
            // like the other console.
            EXPECT_EQ(kit.FromConsole(kConsoleA, c.setId, Int32(value)), nullptr);

            // The stored value is the one read; saved at once, not only at the end.
            EXPECT_EQ(kit.settings[c.setting], std::to_string(value));
            const auto lines = kit.Lines();
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0].category, c.category);
            EXPECT_EQ(lines[0].text, value != 0 ? c.enabled : c.disabled);
            EXPECT_EQ(lines[0].level, 100);
            // Every client, the requester among them, hears the state once.
            EXPECT_EQ(Receivers(kit, c.stateId), (std::vector<uint32_t>{kConsoleA, kConsoleB}));
            EXPECT_EQ(Payloads(kit, c.stateId), (std::vector<Bytes>{Int32(value), Int32(value)}));
            // The helpers above look at one id; the total shows that nothing else went out beside
            // the two states.
            EXPECT_EQ(kit.Sent().size(), 2U);

            // A state request answers the requester alone with the stored value.
            kit.Clear();
            const auto reply = kit.FromConsole(kConsoleB, c.stateId);
            ASSERT_NE(reply, nullptr);
            EXPECT_EQ(reply->GetId(), c.stateId);
            EXPECT_EQ(reply->GetDestinationModule(), J6ModuleKit::kConsoleModule);
            EXPECT_EQ(reply->GetDestinationProcess(), kConsoleB);
            EXPECT_EQ(Payload(*reply), Int32(value));
            // The answer is the handler's return value and not a message sent through the kernel
            // hook, so console A hears nothing of B's question.
            EXPECT_TRUE(kit.Sent().empty());
        }
    }
    EXPECT_EQ(kit.Connector().GetOnboardFeed(), -1);
    EXPECT_EQ(kit.Connector().GetExportCompetitors(), -1);
    EXPECT_EQ(kit.Connector().GetSendLapTriggers(), -1);
}

TEST_F(J6DataManagerTest, StateRequestsAnswerTheCurrentSwitches) {
    // The export alone is set by message; the other two answer 1 from the defaults taken at the
    // start.
    kit.FromConsole(kConsoleA, J6D_SetCompetitorExport, Int32(1));
    kit.Clear();
    const std::vector<std::pair<uint16_t, int32_t>> expected = {
        {J6D_OnboardFeedState, 1}, {J6D_CompetitorExportState, 1}, {J6D_PassingTriggerState, 1}};
    for (const auto& [id, value] : expected) {
        const auto reply = kit.FromConsole(kConsoleA, id);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(Payload(*reply), Int32(value)) << id;
    }
    EXPECT_TRUE(kit.Sent().empty());
}

TEST_F(J6DataManagerTest, ADepartedConsoleHearsNoMoreStates) {
    kit.ConsoleLink(kConsoleA, false);
    kit.FromConsole(kConsoleB, J6D_SetOnboardFeed, Int32(0));
    EXPECT_EQ(Receivers(kit, J6D_OnboardFeedState), (std::vector<uint32_t>{kConsoleB}));
    EXPECT_EQ(kit.Module().GetClientCount(), 1U);

    // A main module that comes up twice is one client; other modules are none.
    kit.ConsoleLink(kConsoleB, true);
    kit.Module().OnModuleInfo(4, 77, J6ModuleKit::kServerComputer, 1);
    // 0x37 is 55, one below the console module's 56. Process and computer are those of console A,
    // so the module number alone keeps this one from being counted.
    kit.Module().OnModuleInfo(0x37, kConsoleA, J6ModuleKit::kConsoleComputer, 1);
    EXPECT_EQ(kit.Module().GetClientCount(), 1U);
}

TEST_F(J6DataManagerTest, AShortSetMessageChangesNothing) {
    // Two bytes where the value needs four. Had they been read as a 0, the trigger would be off,
    // so the 1 that remains shows that no part of the payload was used.
    kit.FromConsole(kConsoleA, J6D_SetPassingTrigger, WireBytes().U16(0).Get());
    EXPECT_EQ(kit.Connector().GetSendLapTriggers(), 1);
    EXPECT_TRUE(kit.Sent().empty());
    EXPECT_EQ(kit.settings["SendLapTriggerToJ6"], "1");
    EXPECT_TRUE(kit.Logged("Refused a short or corrupt J6 data manager message 0x0258"));
}

TEST_F(J6DataManagerTest, AnUnknownMessageIsReportedAsNotImplemented) {
    // Has to exist before the message is handled, or the text would be written with nobody
    // listening.
    DebugCapture debug;
    EXPECT_EQ(kit.FromConsole(kConsoleA, 0x0250, Int32(1)), nullptr);
    // The id is printed with eight hex digits, the modules with four: 0x0038 is the consoles' 56
    // and 0x0013 is module 19.
    EXPECT_EQ(debug.Count("Message 0x00000250 not implemented (0x0038 -> 0x0013)!\r\n"), 1U);
    EXPECT_TRUE(kit.Sent().empty());
}

TEST_F(J6DataManagerTest, TheDecoderManagersOnboardReportsReachEveryClientUnchanged) {
    using namespace DecoderManagerMessageIds;
    // The same 17 bytes go out under three ids. Read as a status they hold kind 256 and state 99,
    // a pair that the module does pass on.
    const Bytes report = WireBytes().U32(1234).U16(256).U16(99).U8(3).I64(1'700'000'000).Get();
    for (const uint16_t id : {VDM_OnboardReply, VDM_OnboardStatus, VDM_GpsPosition}) {
        kit.Clear();
        // The kit works off the module's note to itself before this returns, so a status that
        // waits for the end of its batch has been sent by the time of the checks.
        kit.FromModule(3, id, report);
        EXPECT_EQ(Receivers(kit, id), (std::vector<uint32_t>{kConsoleA, kConsoleB})) << id;
        EXPECT_EQ(Payloads(kit, id), (std::vector<Bytes>{report, report})) << id;
    }
    // The licence refusal stays the decoder manager's own broadcast.
    kit.Clear();
    kit.FromModule(3, VDM_OnboardNotLicensed, WireBytes().U32(1234).Get());
    EXPECT_TRUE(kit.SentTo(J6ModuleKit::kConsoleModule).empty());
}

TEST_F(J6DataManagerTest, TheStatesOfOneMessageInABatchReachTheClientsAsTheWindowNeedsThem) {
    using namespace DecoderManagerMessageIds;
    // A reply and states 0, 1, 3 and 99 of one message, all queued before the module works
    // them off; a position report in between goes out at once.
    const auto status = [](uint16_t state) {
        return WireBytes().U32(1234).U16(256).U16(state).U8(3).I64(1'700'000'000).Get();
    };
    const Bytes reply = WireBytes().I64(0).U16(256).U32(1234).U8(3).Get();
    // Otherwise the kit would end the batch after each message, and state 3 would go out before a
    // later state could replace it.
    kit.HoldNotes(true);
    kit.FromModule(3, VDM_OnboardReply, reply);
    for (const uint16_t state : {0, 1, 3}) {
        kit.FromModule(3, VDM_OnboardStatus, status(state));
    }
    kit.FromModule(3, VDM_GpsPosition, WireBytes().U32(1234).Get());
    kit.FromModule(3, VDM_OnboardStatus, status(99));
    // The states wait for the end of the batch while the position has already gone out, although
    // three of them came before it.
    EXPECT_TRUE(Receivers(kit, VDM_OnboardStatus).empty());
    EXPECT_EQ(Receivers(kit, VDM_GpsPosition), (std::vector<uint32_t>{kConsoleA, kConsoleB}));
    // One note stands for the whole batch, although four states are waiting by now.
    EXPECT_EQ(kit.WaitingNotes(), 1U);
    kit.EndBatch();
    // State 3 only shows until the next; 0, 1 and 99 each leave something in a console's window.
    EXPECT_EQ(
        kit.SentIdsTo(J6ModuleKit::kConsoleModule),
        (std::vector<uint16_t>{VDM_OnboardReply, VDM_OnboardReply, VDM_GpsPosition, VDM_GpsPosition,
                               VDM_OnboardStatus, VDM_OnboardStatus, VDM_OnboardStatus,
                               VDM_OnboardStatus, VDM_OnboardStatus, VDM_OnboardStatus}));
    EXPECT_EQ(Payloads(kit, VDM_OnboardReply), (std::vector<Bytes>{reply, reply}));
    // A state goes to both clients before the next one follows, so each console sees them in the
    // order 0, 1, 99.
    EXPECT_EQ(
        Payloads(kit, VDM_OnboardStatus),
        (std::vector<Bytes>{status(0), status(0), status(1), status(1), status(99), status(99)}));
}

TEST_F(J6DataManagerTest, OnlyStatesOfLapGapAndPersonalMessagesReachTheClients) {
    using namespace DecoderManagerMessageIds;
    struct Case {
        uint16_t kind;
        bool relayed;
    };
    // The appliance acknowledges the lap trigger (307) of every passing too; a console would
    // take that for the acknowledgement of its onboard message under number 0.
    const Case cases[] = {{256, true}, {257, true}, {258, true}, {307, false}, {500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        kit.Clear();
        // State 99 and number 0 are the same in each case, so the kind alone decides whether the
        // status is relayed.
        const Bytes status = WireBytes().U32(1234).U16(c.kind).U16(99).U8(0).I64(5).Get();
        kit.FromModule(3, VDM_OnboardStatus, status);
        // Two copies, one for each console of the fixture, or none at all.
        const std::vector<Bytes> expected =
            c.relayed ? std::vector<Bytes>{status, status} : std::vector<Bytes>{};
        EXPECT_EQ(Payloads(kit, VDM_OnboardStatus), expected);
    }
}

TEST_F(J6DataManagerTest, ServerModuleMessagesOverALinkAreRefused) {
    using namespace DecoderManagerMessageIds;
    // The last argument marks the message as having come over a link. Its payload is too short for
    // a status, yet the log speaks of the link: the origin is judged before the content is read.
    kit.FromModule(3, VDM_OnboardStatus, WireBytes().U32(1).Get(), true);
    kit.FromModule(5, 0x8024, WireBytes().U32(1).Get(), true);
    EXPECT_TRUE(kit.Sent().empty());
    const auto lines = kit.Lines();
    // One line for each refused message and no other; the texts below are read by index, so a
    // wrong count must end the test here.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].text,
              "Message 0x0253 claiming to come from module 3 arrived over a link and is refused");
    // Refusals are logged at level 10, whereas the switch lines use 100.
    EXPECT_EQ(lines[0].level, 10);
}
