#include "server/appliance/SimulatedSdk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "server/appliance/OnboardCanPayloads.h"
#include "server/appliance/SdkAccessors.h"
#include "tests/server/appliance/SimulatorTestKit.h"

using namespace simtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Instants and durations are in microseconds, so scenario seconds are multiplied by this.
constexpr int64_t kSecond = 1'000'000;

const char* const kTwoLoops = R"({
    "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}, {"id": 5002, "ip": "10.0.0.6"}],
    "loops": [{"id": 1, "name": "Finish"}, {"id": 2, "name": "Split"}],
    "clock": {"zoneMinutes": 60}
})";

class SimulatedSdkTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so each one begins at kStartUtc, and the
    // clock outlives the appliances created in the test body that use it.
    CManualClock clock{kStartUtc};
};

TEST_F(SimulatedSdkTest, ConnectStreamsAndSendsTheSubscribedListsWhole) {
    TestServer server(MakeAppliance(kTwoLoops, clock));
    // A list may be subscribed before there is a connection; it delivers nothing yet and follows
    // once the connection stands.
    server.sdk.ObjectDataSubscribe(server.handle, SdkList::kLoop);
    server.sdk.ObjectDataSubscribe(server.handle, SdkList::kDevice);
    EXPECT_FALSE(server.sdk.ObjectDataIsAvailable(server.handle, SdkList::kLoop));
    ASSERT_TRUE(server.sdk.Connect(server.handle, "10.0.0.1", "tramox", "quarp", 1));
    // A true result from Connect means that the attempt has started. Its outcome comes with
    // processing, and the queue callback has already signalled that there is something to process.
    EXPECT_EQ(server.sdk.GetConnectionState(server.handle), sdk::kStateConnecting);
    EXPECT_GT(server.queueCalls.load(), 0);
    // Nothing is reported, and nothing is available, before the queue is processed.
    EXPECT_FALSE(server.sdk.ObjectDataIsAvailable(server.handle, SdkList::kLoop));
    EXPECT_EQ(server.sdk.GetHead(server.handle, SdkList::kLoop), nullptr);

    // The state comes before the connect line and the lists after it, each list in one report with
    // all its ids.
    EXPECT_THAT(server.Process(),
                ElementsAre("state 5", "connect 1", "loop 0 1,2", "device 0 5001,5002"));
    EXPECT_EQ(server.sdk.GetConnectionState(server.handle), sdk::kStateStreaming);
    EXPECT_TRUE(server.sdk.ObjectDataIsAvailable(server.handle, SdkList::kLoop));
    EXPECT_TRUE(server.sdk.ObjectDataIsAvailable(server.handle, SdkList::kDevice));
    EXPECT_FALSE(server.sdk.ObjectDataIsAvailable(server.handle, SdkList::kCompetitor));
    EXPECT_EQ(server.sdk.GetVersion(server.handle), 0x04000000u);

    // A list subscribed while connected comes at once.
    server.sdk.ObjectDataSubscribe(server.handle, SdkList::kSystemSetup);
    EXPECT_THAT(server.Process(), ElementsAre("systemsetup 0 1"));
    ASSERT_NE(server.sdk.SystemSetupInUse(server.handle), nullptr);
    // A delivered list is not repeated: without a new change there is nothing to process.
    EXPECT_THAT(server.Process(), IsEmpty());
}

TEST_F(SimulatedSdkTest, FailedConnections) {
    struct Case {
        const char* scenario;
        const char* user;
        const char* password;
        const char* state;
    };
    // Refused logins end in state 4, an unreachable appliance in state 2. The third scenario sets
    // its own login, so the pair that other scenarios accept is refused there.
    for (const Case& c :
         {Case{"{}", "tramox", "wrong", "state 4"}, Case{"{}", "someone", "quarp", "state 4"},
          Case{R"({"login": {"user": "race", "password": "p"}})", "tramox", "quarp", "state 4"},
          Case{R"({"reachable": false})", "tramox", "quarp", "state 2"}}) {
        TestServer server(MakeAppliance(c.scenario, clock));
        server.Connect(c.user, c.password);
        // The failure is a single state line, with no connect line. The handle then works as
        // unconnected: inserting returns null and allocating event data returns 0.
        EXPECT_THAT(server.Process(), ElementsAre(c.state)) << c.scenario << " " << c.user;
        EXPECT_FALSE(server.sdk.ObjectDataIsAvailable(server.handle, SdkList::kLoop));
        EXPECT_EQ(server.sdk.Insert(server.handle, SdkList::kLoop, -1), nullptr);
        EXPECT_EQ(server.sdk.EventDataHandleAllocLiveWithResend(server.handle, 0), 0u);
    }
    // The same scenario with its own pair connects, so the refusal above came from the
    // credentials.
    TestServer server(MakeAppliance(R"({"login": {"user": "race", "password": "p"}})", clock));
    server.Connect("race", "p");
    EXPECT_THAT(server.Process(), ::testing::Contains("connect 1"));
}

TEST_F(SimulatedSdkTest, DropEndsEveryConnection) {
    // The number of the drop is the state that the sessions then report.
    auto appliance = MakeAppliance(R"({"traffic": [{"at": 5, "drop": 8}]})", clock);
    TestServer first(appliance);
    TestServer second(appliance);
    first.Join();
    second.Join();
    // Four seconds in, the drop is not due; RunUntil includes the instant it is given, so at
    // exactly five it happens.
    appliance->RunUntil(kStartUtc + 4 * kSecond);
    EXPECT_THAT(first.Process(), IsEmpty());
    appliance->RunUntil(kStartUtc + 5 * kSecond);
    EXPECT_THAT(first.Process(), ElementsAre("state 8", "connect 0"));
    EXPECT_THAT(second.Process(), ElementsAre("state 8", "connect 0"));
    // Dropped, the session loses its view of the lists as well: no head to walk and no commit.
    EXPECT_FALSE(first.sdk.ObjectDataIsAvailable(first.handle, SdkList::kLoop));
    EXPECT_EQ(first.sdk.GetHead(first.handle, SdkList::kLoop), nullptr);
    EXPECT_FALSE(first.sdk.ChangesCommit(first.handle));

    // Connecting again sends the lists again.
    first.Connect();
    EXPECT_THAT(first.Process(), ::testing::Contains("connect 1"));
    EXPECT_TRUE(first.sdk.ObjectDataIsAvailable(first.handle, SdkList::kLoop));

    // Dropped and disconnected before any processing, the session reports one end, with the state
    // of the drop; the disconnect adds no lines.
    appliance->Drop(sdk::kStateLost);
    first.sdk.Disconnect(first.handle);
    EXPECT_THAT(first.Process(), ElementsAre("state 7", "connect 0"));
}

TEST_F(SimulatedSdkTest, WritesReachOtherSessionsOnlyAtTheCommit) {
    auto appliance = MakeAppliance(kTwoLoops, clock);
    TestServer first(appliance);
    TestServer second(appliance);
    first.Join();
    second.Join();

    // -1 asks for a free id: 1 and 2 are taken, so the record gets 3. The returned record is
    // filled in place and stays out of both sessions' view until the commit.
    SdkLoop* loop = SdkAs<SdkLoop>(first.sdk.Insert(first.handle, SdkList::kLoop, -1));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->id, 3);
    SetSdkText(loop->name, "Pit entry line at the far end");
    ASSERT_TRUE(first.sdk.AddUserData(first.handle, SdkList::kLoop, loop->id, "DecoderMAC", "77"));
    SdkLoop* changed = SdkAs<SdkLoop>(first.sdk.Update(first.handle, SdkList::kLoop, 1));
    ASSERT_NE(changed, nullptr);
    SetSdkText(changed->name, "Line");
    ASSERT_TRUE(first.sdk.Delete(first.handle, SdkList::kLoop, 2));

    // Not yet: neither session sees the writes, nobody is told.
    EXPECT_THAT(first.Process(), IsEmpty());
    EXPECT_THAT(second.Process(), IsEmpty());
    // The writing session does not find its own insert either, so code that needs the record back
    // has to commit first.
    EXPECT_EQ(first.sdk.Find(first.handle, SdkList::kLoop, 3), nullptr);
    EXPECT_EQ(GetSdkText(SdkAs<SdkLoop>(second.sdk.Find(second.handle, SdkList::kLoop, 1))->name),
              "Finish");

    ASSERT_TRUE(first.sdk.ChangesCommit(first.handle));
    // The committing session sees its writes at once; the callbacks come with processing.
    EXPECT_NE(first.sdk.Find(first.handle, SdkList::kLoop, 3), nullptr);
    // One commit reports insert, update and delete in the order they were made, and the session
    // that wrote them hears the same lines as the other.
    EXPECT_THAT(first.Process(), ElementsAre("loop 1 3", "loop 2 1", "loop 3 2"));
    EXPECT_THAT(second.Process(), ElementsAre("loop 1 3", "loop 2 1", "loop 3 2"));

    // Fifteen characters of the name remain, the trailing blank among them, so a name read back
    // may differ from the one written.
    const SdkLoop* seen = SdkAs<SdkLoop>(second.sdk.Find(second.handle, SdkList::kLoop, 3));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(GetSdkText(seen->name), "Pit entry line ");  // cut to the field
    EXPECT_EQ(GetSdkText(SdkAs<SdkLoop>(second.sdk.Find(second.handle, SdkList::kLoop, 1))->name),
              "Line");
    EXPECT_EQ(second.sdk.Find(second.handle, SdkList::kLoop, 2), nullptr);
    std::string value;
    ASSERT_TRUE(second.sdk.GetUserData(second.handle, SdkList::kLoop, 3, "DecoderMAC", value));
    EXPECT_EQ(value, "77");

    // User data of both sessions on one record: each commit changes only its own keys.
    ASSERT_TRUE(second.sdk.AddUserData(second.handle, SdkList::kLoop, 3, "LapCounter", "1"));
    ASSERT_TRUE(first.sdk.RemoveUserData(first.handle, SdkList::kLoop, 3, "DecoderMAC"));
    // The second session commits first. The removal committed after it must take out just its key:
    // writing back the whole user data as the first session last saw it would lose LapCounter.
    ASSERT_TRUE(second.sdk.ChangesCommit(second.handle));
    ASSERT_TRUE(first.sdk.ChangesCommit(first.handle));
    first.Process();
    second.Process();
    EXPECT_FALSE(second.sdk.GetUserData(second.handle, SdkList::kLoop, 3, "DecoderMAC", value));
    ASSERT_TRUE(first.sdk.GetUserData(first.handle, SdkList::kLoop, 3, "LapCounter", value));
    EXPECT_EQ(value, "1");
}

TEST_F(SimulatedSdkTest, KeyedInsertsAndUpdates) {
    auto appliance = MakeAppliance(
        R"({"transponders": [{"code": 1234, "number": 7}],
            "competitors": [{"key": "AB-12", "firstName": "Anna", "transponder": 1234}]})",
        clock);
    TestServer server(appliance);
    server.Join();
    // A key in use is refused with null, for the number 1234 as for the text AB-12. The device
    // list refuses an insert even when asked for a free id.
    EXPECT_EQ(server.sdk.Insert(server.handle, SdkList::kTransponder, 1234), nullptr);
    EXPECT_EQ(server.sdk.Insert(server.handle, SdkList::kCompetitor, "AB-12"), nullptr);
    EXPECT_EQ(server.sdk.Insert(server.handle, SdkList::kDevice, -1), nullptr);
    auto* transponder =
        SdkAs<SdkTransponder>(server.sdk.Insert(server.handle, SdkList::kTransponder, 4321));
    ASSERT_NE(transponder, nullptr);
    EXPECT_EQ(transponder->code, 4321u);
    auto* competitor =
        SdkAs<SdkCompetitor>(server.sdk.Update(server.handle, SdkList::kCompetitor, "AB-12"));
    ASSERT_NE(competitor, nullptr);
    // Just the last name is set. The record from Update starts with the current values, which is
    // why the first name and the transponder are still there after the commit.
    SetSdkText(competitor->lastName, "Berg");
    ASSERT_TRUE(server.sdk.ChangesCommit(server.handle));
    // Updated by its text key, the competitor is reported by its numeric id, 1.
    EXPECT_THAT(server.Process(), ElementsAre("transponder 1 4321", "competitor 2 1"));
    const SdkCompetitor* owner = server.sdk.FindTransponderOwner(server.handle, 1234);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(GetCompetitorName(*owner, 64, true), "Anna Berg");
    // Transponder 4321 exists now but no competitor carries it, so it has no owner.
    EXPECT_EQ(server.sdk.FindTransponderOwner(server.handle, 4321), nullptr);
}

TEST_F(SimulatedSdkTest, OneCursorPerList) {
    TestServer server(MakeAppliance(
        R"({"loops": [{"id": 1}, {"id": 2}, {"id": 3}], "devices": [{"id": 9}]})", clock));
    server.Join();
    // -1 stands for the null returned at the end of a walk.
    auto id = [](const SdkObject* object) { return object ? GetSdkObjectId(*object) : -1; };
    EXPECT_EQ(id(server.sdk.GetHead(server.handle, SdkList::kLoop)), 1);
    EXPECT_EQ(id(server.sdk.GetNext(server.handle, SdkList::kLoop)), 2);
    // A walk of another list leaves this one where it is.
    EXPECT_EQ(id(server.sdk.GetHead(server.handle, SdkList::kDevice)), 9);
    EXPECT_EQ(id(server.sdk.GetNext(server.handle, SdkList::kDevice)), -1);
    EXPECT_EQ(id(server.sdk.GetNext(server.handle, SdkList::kLoop)), 3);
    EXPECT_EQ(id(server.sdk.GetNext(server.handle, SdkList::kLoop)), -1);
    // At the end the cursor stays there; a further step neither restarts the walk nor fails.
    EXPECT_EQ(id(server.sdk.GetNext(server.handle, SdkList::kLoop)), -1);
    // A second head of the same list restarts the walk: walks never nest.
    EXPECT_EQ(id(server.sdk.GetHead(server.handle, SdkList::kLoop)), 1);
    EXPECT_EQ(id(server.sdk.GetNext(server.handle, SdkList::kLoop)), 2);
    EXPECT_EQ(id(server.sdk.GetHead(server.handle, SdkList::kLoop)), 1);
    EXPECT_EQ(id(server.sdk.GetNext(server.handle, SdkList::kLoop)), 2);
}

TEST_F(SimulatedSdkTest, ResendThenLive) {
    auto appliance = MakeAppliance(R"({"traffic": [
        {"at": -7200, "passing": {"loop": 1, "transponder": 11}},
        {"at": -60, "passing": {"loop": 1, "transponder": 12}},
        {"at": -30, "ioEvent": {"device": 5001, "input": 2}},
        {"at": -10, "passing": {"loop": 1, "transponder": 13}},
        {"at": 5, "passing": {"loop": 1, "transponder": 14}}]})",
                                   clock);
    TestServer server(appliance);
    server.Join();
    // The window opens an hour before the start: the passing at -7200 s is too old, those at -60
    // and -10 s fall inside, and the I/O event keeps its place between them.
    server.OpenEvents(kStartUtc - 3600 * kSecond);
    // The history since the start time, in order, as resent; then nothing until it happens.
    EXPECT_THAT(server.Process(),
                ElementsAre("passing 0 12 resent", "ioevent 0 2", "passing 0 13 resent"));
    appliance->RunUntil(kStartUtc + 4 * kSecond);
    EXPECT_THAT(server.Process(), IsEmpty());
    clock.Advance(5 * kSecond);
    // GetUtc follows the clock, so this brings the traffic up to five seconds, where the last
    // passing is due.
    appliance->RunUntil(appliance->GetUtc());
    EXPECT_THAT(server.Process(), ElementsAre("passing 1 14"));

    // A second server opening its event data later hears the live passing as history too.
    TestServer late(appliance);
    late.Join();
    // Starting at kStartUtc leaves out the passings at -60 and -10 s; the one at 5 s has happened
    // and counts as history for this handle.
    late.OpenEvents(kStartUtc);
    EXPECT_THAT(late.Process(), ElementsAre("passing 0 14 resent"));
}

TEST_F(SimulatedSdkTest, TheResendHistoryHoldsTheLastDayAndNoOnboardReports) {
    auto appliance = MakeAppliance(R"({
        "transponders": [{"code": 1234}, {"code": 99, "onboardLicensed": false}],
        "traffic": [{"at": 5, "passing": {"loop": 1, "transponder": 11}},
                    {"at": 90000, "passing": {"loop": 1, "transponder": 12}}]})",
                                   clock);
    TestServer server(appliance);
    server.Join();
    server.OpenEvents(kStartUtc);
    clock.Advance(5 * kSecond);
    appliance->RunUntil(appliance->GetUtc());
    EXPECT_THAT(server.Process(), ElementsAre("passing 1 11"));
    // An onboard message acknowledged, and one refused.
    for (const uint32_t transponder : {1234u, 99u}) {
        SdkCanMessage* frame = server.sdk.CanMessageInsert(server.events);
        ASSERT_NE(frame, nullptr);
        frame->transponder = transponder;
        const uint8_t bytes[8] = {};
        WriteFrameRecord(*frame, 258, false, 8, bytes);
        ASSERT_TRUE(server.sdk.EventDataChangesCommit(server.events));
    }
    // Four lines for the acknowledged message (inserted, two updates, the acknowledgement) and two
    // for the refused one (inserted, the refusal).
    EXPECT_EQ(server.Process().size(), 6u);

    // The passings are resent to a later connection, the onboard reports are not.
    TestServer late(appliance);
    late.Join();
    late.OpenEvents(kStartUtc - 3600 * kSecond);
    EXPECT_THAT(late.Process(), ElementsAre("passing 0 11 resent"));

    // A day on, the first passing is forgotten.
    clock.Advance(90000 * kSecond);
    appliance->RunUntil(appliance->GetUtc());
    EXPECT_THAT(server.Process(), ElementsAre("passing 1 12"));
    TestServer later(appliance);
    later.Join();
    later.OpenEvents(kStartUtc - 3600 * kSecond);
    EXPECT_THAT(later.Process(), ElementsAre("passing 0 12 resent"));
}

TEST_F(SimulatedSdkTest, AScriptedRaceKeepsItsInstantsAcrossTheAppliancesStart) {
    // The race's clock starts 30 s before the appliance does: what the case reports before then
    // is history, the rest comes live at its instant, a late passing with its own time.
    const std::string scenario =
        R"({"race": {"startUtc": )" + std::to_string(kStartUtc - 30 * kSecond) + R"(,
        "loops": [{"timeline": 257, "loop": 1}, {"timeline": 2561, "loop": 2}],
        "case": {"format": "tramox-race-case/1", "name": "race", "run": {},
          "track": {"timelines": [{"id": 257}, {"id": 2561}]},
          "clock": {"start": "10:00:00"},
          "passings": [
            {"time": "10:00:10", "timeline": 257, "transponder": 11, "hits": 9},
            {"kind": "flag", "time": "10:00:20", "flag": "green"},
            {"time": "10:00:35", "arrival": "10:00:40", "timeline": 257, "transponder": 12},
            {"time": "10:00:45", "timeline": 2561, "transponder": 11}]}}})";
    auto appliance = MakeAppliance(scenario, clock);
    TestServer server(appliance);
    server.Join();
    server.OpenEvents(kStartUtc - 3600 * kSecond);
    // The case's 10:00:00 is 30 s before kStartUtc, so 10:00:10 falls at -20 s and is history. The
    // flag at 10:00:20 is no passing and yields no line.
    EXPECT_THAT(server.Process(), ElementsAre("passing 0 11 resent"));

    std::vector<SdkPassing> passings;
    server.sdk.NotifyEvents(server.events, SdkEventKind::kPassing,
                            [&](int, const std::vector<SdkEvent>& records) {
                                for (const SdkEvent& event : records) {
                                    passings.push_back(std::get<SdkPassing>(event));
                                }
                            });
    // Transponder 12 crossed at 10:00:35, 5 s after the start, but arrives at 10:00:40, so at 9 s
    // it must not have been reported.
    appliance->RunUntil(kStartUtc + 9 * kSecond);
    server.sdk.MessageQueueProcess(server.sdkHandle);
    EXPECT_THAT(passings, IsEmpty());
    appliance->RunUntil(kStartUtc + 15 * kSecond);
    server.sdk.MessageQueueProcess(server.sdkHandle);
    ASSERT_EQ(passings.size(), 2u);
    EXPECT_EQ(passings[0].transponder, 12u);
    // The report is made at the arrival, yet the record carries the crossing time: 35 s minus 30 s
    // is 5 s.
    EXPECT_EQ(passings[0].utcTime, kStartUtc + 5 * kSecond);
    EXPECT_EQ(passings[0].loopId, 1);
    EXPECT_EQ(passings[1].transponder, 11u);
    EXPECT_EQ(passings[1].utcTime, kStartUtc + 15 * kSecond);
    EXPECT_EQ(passings[1].loopId, 2);
    // The case gives no hits for this passing, so the simulator's default of 20 is used.
    EXPECT_EQ(passings[1].hits, 20);
}

TEST_F(SimulatedSdkTest, AScriptedRacesPhotocellBreaksItsDevicesInput) {
    // The photocell of the finish is wired to input 3 of device 5001: its passings come as I/O
    // events of that input at their instants, each with the case passing's id; the case's
    // photocells are reported only where the scenario says where they are wired.
    const std::string scenario = R"({"race": {"startUtc": )" + std::to_string(kStartUtc) + R"(,
        "loops": [{"timeline": 257, "loop": 1}],
        "photocells": [{"timeline": 257, "device": 5001, "input": 3}],
        "case": {"format": "tramox-race-case/1", "name": "race", "run": {},
          "track": {"timelines": [{"id": 257}]},
          "clock": {"start": "10:00:00"},
          "passings": [
            {"id": 7, "time": "10:00:02", "timeline": 257, "transponder": 11},
            {"id": 8, "kind": "photocell1", "time": "10:00:02.001"},
            {"id": 9, "kind": "photocell1", "time": "10:00:04", "timeline": 257}]}}})";
    auto appliance = MakeAppliance(scenario, clock);
    TestServer server(appliance);
    server.Join();
    server.OpenEvents(kStartUtc - 3600 * kSecond);
    std::vector<SdkIoEvent> inputs;
    // Registering here takes the place of the test server's own I/O callback, so Process below
    // lists the passing alone and the events collect in inputs.
    server.sdk.NotifyEvents(server.events, SdkEventKind::kIoEvent,
                            [&](int, const std::vector<SdkEvent>& records) {
                                for (const SdkEvent& event : records) {
                                    inputs.push_back(std::get<SdkIoEvent>(event));
                                }
                            });
    appliance->RunUntil(kStartUtc + 5 * kSecond);
    EXPECT_THAT(server.Process(), ElementsAre("passing 1 11"));
    ASSERT_EQ(inputs.size(), 2u);
    // The photocell passing without a timeline still reaches the wired input. Its time
    // 10:00:02.001 is 2 s and 1000 microseconds after the race's start.
    EXPECT_EQ(inputs[0].deviceId, 5001u);
    EXPECT_EQ(inputs[0].flags & SdkIoEvent::kInputMask, 3u);
    EXPECT_EQ(inputs[0].eventId, 8u);
    EXPECT_EQ(inputs[0].utcTime, kStartUtc + 2 * kSecond + 1000);
    EXPECT_EQ(inputs[1].eventId, 9u);
    EXPECT_EQ(inputs[1].utcTime, kStartUtc + 4 * kSecond);

    // Without a wired photocell the case's photocell passings are not reported.
    auto unwired = MakeAppliance(R"({"race": {"startUtc": )" + std::to_string(kStartUtc) +
                                     R"(, "case": {"format": "tramox-race-case/1", "name": "r",
          "run": {}, "track": {"timelines": [{"id": 257}]}, "clock": {"start": "10:00:00"},
          "passings": [{"kind": "photocell1", "time": "10:00:01", "timeline": 257}]}}})",
                                 clock);
    TestServer other(unwired);
    other.Join();
    other.OpenEvents(kStartUtc - 3600 * kSecond);
    unwired->RunUntil(kStartUtc + 5 * kSecond);
    EXPECT_THAT(other.Process(), IsEmpty());
}

TEST_F(SimulatedSdkTest, NextDueIsTheInstantOfTheNextTrafficOrLap) {
    auto appliance = MakeAppliance(R"({"traffic": [
        {"at": 5, "passing": {"loop": 1, "transponder": 11}},
        {"at": 9, "passing": {"loop": 1, "transponder": 12}}]})",
                                   clock);
    EXPECT_EQ(appliance->NextDueUtc(), kStartUtc + 5 * kSecond);
    // One microsecond early leaves the item due; reaching its instant consumes it, and the next
    // one takes over.
    appliance->RunUntil(kStartUtc + 5 * kSecond - 1);
    EXPECT_EQ(appliance->NextDueUtc(), kStartUtc + 5 * kSecond);
    appliance->RunUntil(kStartUtc + 5 * kSecond);
    EXPECT_EQ(appliance->NextDueUtc(), kStartUtc + 9 * kSecond);
    appliance->RunUntil(kStartUtc + 9 * kSecond);
    // With nothing left the result is empty, not a time far ahead.
    EXPECT_EQ(appliance->NextDueUtc(), std::nullopt);

    // Laps: each next crossing is due when the generator says, and reported at that instant.
    auto laps = MakeAppliance(R"({"laps": {"seed": 3, "loop": 1, "transponders": [21, 22],
        "minLapSeconds": 1, "maxLapSeconds": 2, "laps": 2},
        "traffic": [{"at": 100, "passing": {"loop": 1, "transponder": 13}}]})",
                              clock);
    TestServer server(laps);
    server.Join();
    server.OpenEvents(kStartUtc - 3600 * kSecond);
    server.Process();
    std::vector<int64_t> times;
    server.sdk.NotifyEvents(server.events, SdkEventKind::kPassing,
                            [&](int, const std::vector<SdkEvent>& records) {
                                for (const SdkEvent& event : records) {
                                    times.push_back(std::get<SdkPassing>(event).utcTime);
                                }
                            });
    // Two transponders with two laps each make four crossings, which end after at most 4 s and so
    // lie well before the scripted passing at 100 s.
    for (int crossing = 0; crossing < 4; ++crossing) {
        const std::optional<int64_t> due = laps->NextDueUtc();
        ASSERT_TRUE(due.has_value());
        EXPECT_LT(*due, kStartUtc + 100 * kSecond);
        // Stopping one microsecond short and then at the due instant shows that a crossing is
        // reported neither early nor late.
        laps->RunUntil(*due - 1);
        server.Process();
        EXPECT_EQ(times.size(), static_cast<size_t>(crossing)) << "reported before it was due";
        laps->RunUntil(*due);
        server.Process();
        ASSERT_EQ(times.size(), static_cast<size_t>(crossing + 1));
        EXPECT_EQ(times.back(), *due);
    }
    // The laps done, the scripted traffic is next.
    EXPECT_EQ(laps->NextDueUtc(), kStartUtc + 100 * kSecond);
}

TEST_F(SimulatedSdkTest, PassingsCarryTheAppliancesTimes) {
    auto appliance = MakeAppliance(R"({"clock": {"offsetSeconds": 2, "zoneMinutes": 120},
        "traffic": [{"at": 1, "passing": {"loop": 1, "transponder": 11, "strength": -62.5, "hits": 7}}]})",
                                   clock);
    TestServer server(appliance);
    server.Join();
    std::vector<SdkPassing> passings;
    server.events = server.sdk.EventDataHandleAllocLiveWithResend(server.handle, 0);
    server.sdk.NotifyEvents(server.events, SdkEventKind::kPassing,
                            [&](int, const std::vector<SdkEvent>& records) {
                                for (const SdkEvent& event : records) {
                                    passings.push_back(std::get<SdkPassing>(event));
                                }
                            });
    // The offset puts the appliance 2 s ahead of the test clock. The zone correction is in
    // microseconds too: 120 minutes are 7200 s.
    const int64_t utc = server.sdk.TimeGetUtc(server.handle);
    EXPECT_EQ(utc, kStartUtc + 2 * kSecond);
    EXPECT_EQ(server.sdk.TimeGetTimezoneCorrection(server.handle, utc), 7200 * kSecond);
    EXPECT_EQ(server.sdk.TimeGetLocal(server.handle, utc), utc + 7200 * kSecond);
    EXPECT_EQ(server.sdk.TimeGetUtcSyncSource(server.handle), sdk::kSyncGps);
    EXPECT_TRUE(server.sdk.TimeIsSynced(server.handle));
    // The sync flag is read from the appliance at once, with no processing in between.
    appliance->SetSync(sdk::kSyncRtc, false);
    EXPECT_FALSE(server.sdk.TimeIsSynced(server.handle));

    // The scenario's second 1 counts on the appliance's own time, so the passing is due at the
    // shifted start plus one second.
    appliance->RunUntil(utc + kSecond);
    server.sdk.MessageQueueProcess(server.sdkHandle);
    ASSERT_EQ(passings.size(), 1u);
    EXPECT_EQ(passings[0].utcTime, utc + kSecond);
    EXPECT_EQ(passings[0].localTime, utc + kSecond + 7200 * kSecond);
    // Strength is kept in hundredths: -62.5 times 100 is -6250.
    EXPECT_EQ(passings[0].strengthHundredths, -6250);
    EXPECT_EQ(passings[0].hits, 7);
    EXPECT_EQ(passings[0].loopId, 1);
    EXPECT_NE(passings[0].passingId, 0u);
}

TEST_F(SimulatedSdkTest, CanEchoAcknowledgementAndNotLicensed) {
    auto appliance = MakeAppliance(
        R"({"transponders": [{"code": 1234}, {"code": 99, "onboardLicensed": false}]})", clock);
    TestServer server(appliance);
    TestServer other(appliance);
    server.Join();
    other.Join();
    server.OpenEvents(kStartUtc);
    other.OpenEvents(kStartUtc);

    OnboardMessage lap(0, OnboardMessage::kLap);
    lap.sequenceNumber = 3;
    lap.lapTime = 61'234'000;
    uint8_t bytes[8];
    ASSERT_TRUE(PackPositionMessage(lap, bytes, sizeof bytes));
    SdkCanMessage* frame = server.sdk.CanMessageInsert(server.events);
    ASSERT_NE(frame, nullptr);
    frame->transponder = 1234;
    frame->lifetimeSeconds = 20;
    WriteFrameRecord(*frame, 256, false, 8, bytes);
    // The inserted frame is held back until the commit, so it can be filled in field by field
    // before any session hears it.
    EXPECT_THAT(server.Process(), IsEmpty());
    ASSERT_TRUE(server.sdk.EventDataChangesCommit(server.events));

    // The message is inserted with state 0, updated to 1 and then 3, and followed by a new frame
    // with id 500, the acknowledgement. The other session receives the same four lines.
    const std::vector<std::string> echo = {"can 1 256 state 0", "can 2 256 state 1",
                                           "can 2 256 state 3", "can 1 500 state 3"};
    EXPECT_EQ(server.Process(), echo);
    EXPECT_EQ(other.Process(), echo);
    ASSERT_EQ(server.frames.size(), 4u);
    CanFrame received;
    ReadFrameRecord(server.frames[0], received);
    OnboardMessage echoed;
    InitStatusFromFrame(echoed, received);
    ASSERT_TRUE(UnpackPositionMessage(received, echoed));
    EXPECT_EQ(echoed.lapTime, 61'234'000);
    EXPECT_EQ(echoed.status, 0);
    // The frame at index 3 is the acknowledgement. It names what it answers by kind, sequence
    // number and transponder, so a sender can match it to its message.
    ReadFrameRecord(server.frames[3], received);
    OnboardMessage ack;
    InitStatusFromFrame(ack, received);
    EXPECT_EQ(ack.status, onboard::kStatusAcknowledged);
    ASSERT_TRUE(UnpackAcknowledgement(received, ack));
    EXPECT_EQ(ack.kind, 256);
    EXPECT_EQ(ack.sequenceNumber, 3);
    EXPECT_EQ(ack.transponder, 1234u);

    // Clearing makes the indices below count from the refused message.
    server.frames.clear();
    frame = server.sdk.CanMessageInsert(server.events);
    frame->transponder = 99;
    WriteFrameRecord(*frame, 258, false, 8, bytes);
    ASSERT_TRUE(server.sdk.EventDataChangesCommit(server.events));
    // Without a licence the message stays at state 0, with no update, and the reply frame names
    // the refused kind, 258.
    EXPECT_THAT(server.Process(), ElementsAre("can 1 258 state 0", "can 1 1841 state 3"));
    ASSERT_EQ(server.frames.size(), 2u);
    ReadFrameRecord(server.frames[1], received);
    uint16_t refused = 0;
    ASSERT_TRUE(ReadNotLicensedReply(received, refused));
    EXPECT_EQ(refused, 258);
    EXPECT_TRUE(IsOnboardFrame(server.frames[1]));
}

TEST_F(SimulatedSdkTest, StatusReportsAndDriversAreFoundAsCurrent) {
    auto appliance = MakeAppliance(R"({
        "drivers": [{"transponder": 11, "driverTransponder": 21, "from": -10, "to": 10}],
        "traffic": [{"at": 1, "loopStatus": {"loop": 1, "noise": -30}},
                    {"at": 1, "deviceStatus": {"device": 5001, "temperature": 31, "zoneMinutes": -60}}]})",
                                   clock);
    TestServer server(appliance);
    server.Join();
    const SdkHandle events = server.OpenEvents(kStartUtc);
    // Before the first report there is no current status, so callers must expect null.
    EXPECT_EQ(server.sdk.CurrentFind(events, SdkEventKind::kLoopStatus, 1), nullptr);
    appliance->RunUntil(kStartUtc + kSecond);
    EXPECT_THAT(server.Process(), ElementsAre("loopstatus 1 1", "devicestatus 1 5001"));
    const auto* loop =
        SdkAs<SdkLoopStatus>(server.sdk.CurrentFind(events, SdkEventKind::kLoopStatus, 1));
    ASSERT_NE(loop, nullptr);
    EXPECT_DOUBLE_EQ(GetChannelLevel(*loop, SdkLoopStatus::kNoiseChannel).value(), -30.0);
    const auto* device =
        SdkAs<SdkDeviceStatus>(server.sdk.CurrentFind(events, SdkEventKind::kDeviceStatus, 5001));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->temperature, 31);
    // -60 minutes are stored as -4 quarter hours and read back as -3600 s.
    EXPECT_EQ(GetZoneSeconds(device->zoneQuarterHours), -3600);

    const auto* driver =
        SdkAs<SdkDriverInfo>(server.sdk.CurrentFind(events, SdkEventKind::kDriverInfo, 11));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->driverTransponder, 21u);
    EXPECT_NE(server.sdk.EventGetHead(events, SdkEventKind::kDriverInfo), nullptr);
    EXPECT_EQ(server.sdk.EventGetNext(events, SdkEventKind::kDriverInfo), nullptr);
    // The driver was valid from -10 to 10 s. Moving the clock past that is enough to end it,
    // without RunUntil or processing: the lookup checks the time itself.
    clock.Advance(11 * kSecond);
    EXPECT_EQ(server.sdk.CurrentFind(events, SdkEventKind::kDriverInfo, 11), nullptr);
}

TEST_F(SimulatedSdkTest, DeviceConnectAssignsTheLoopForEverySession) {
    auto appliance = MakeAppliance(kTwoLoops, clock);
    TestServer first(appliance);
    TestServer second(appliance);
    first.Join();
    second.Join();
    // The assignment takes effect without ChangesCommit and reaches the other session as an
    // ordinary device update.
    ASSERT_TRUE(first.sdk.DeviceConnect(first.handle, 5002, 2, -1, -1));
    EXPECT_THAT(second.Process(), ElementsAre("device 2 5002"));
    EXPECT_EQ(SdkAs<SdkDevice>(second.sdk.Find(second.handle, SdkList::kDevice, 5002))->loopId, 2);
    const uint32_t address = first.sdk.StringToIpAddress("10.0.0.5");
    EXPECT_NE(address, 0u);
    EXPECT_TRUE(first.sdk.DeviceConnectManual(first.handle, address, 5411, -1, -1, -1));
    EXPECT_FALSE(first.sdk.DeviceConnectManual(
        first.handle, first.sdk.StringToIpAddress("10.9.9.9"), 5411, 1, -1, -1));
    // 0 is the answer for a text that is no address, so it has to be checked before the value is
    // used.
    EXPECT_EQ(first.sdk.StringToIpAddress("not an address"), 0u);
}

// A decoder device unplugged and plugged in again: the appliance takes it off its list and
// reports its loop not present, then lists it again with its loop present, at the instants of
// the scenario; a device already off, or never there, reports nothing.
TEST_F(SimulatedSdkTest, UnplugAndReplugTakeTheDeviceOffAndBack) {
    auto appliance = MakeAppliance(R"({
        "devices": [{"id": 5001, "loop": 1}, {"id": 5002, "loop": 2}, {"id": 5003}],
        "loops": [{"id": 1}, {"id": 2}],
        "traffic": [{"at": 10, "unplug": {"device": 5002}}, {"at": 11, "unplug": {"device": 5002}},
                    {"at": 12, "unplug": {"device": 9}}, {"at": 13, "unplug": {"device": 5003}},
                    {"at": 20, "replug": {"device": 5002}}, {"at": 21, "replug": {"device": 5002}},
                    {"at": 22, "replug": {"device": 5003}}]})",
                                   clock);
    TestServer server(appliance);
    server.Join();
    // Looked up anew at each call, so the answer reflects the last processed change, and a missing
    // loop counts as not present.
    const auto present = [&] {
        const auto* loop = SdkAs<SdkLoop>(server.sdk.Find(server.handle, SdkList::kLoop, 2));
        return loop != nullptr && GetSdkBit(loop->state, SdkLoop::kPresentBit);
    };
    appliance->RunUntil(kStartUtc + 9 * kSecond);
    EXPECT_THAT(server.Process(), IsEmpty());
    appliance->RunUntil(kStartUtc + 19 * kSecond);
    // Device 5002 has loop 2, so the loop is reported before the device goes. Device 5003 has no
    // loop and gives one line. The repeated unplug at 11 s and the unknown device 9 add none.
    EXPECT_THAT(server.Process(), ElementsAre("loop 2 2", "device 3 5002", "device 3 5003"));
    EXPECT_FALSE(present());
    EXPECT_EQ(server.sdk.Find(server.handle, SdkList::kDevice, 5002), nullptr);
    // Unplugged, the device takes no loop.
    EXPECT_FALSE(server.sdk.DeviceConnect(server.handle, 5003, 2, -1, -1));
    appliance->RunUntil(kStartUtc + 22 * kSecond);
    // Coming back, the order is reversed: the device is listed first, then its loop turns present,
    // so whoever handles the loop line has already heard of the device.
    EXPECT_THAT(server.Process(), ElementsAre("device 1 5002", "loop 2 2", "device 1 5003"));
    EXPECT_TRUE(present());
    ASSERT_NE(server.sdk.Find(server.handle, SdkList::kDevice, 5002), nullptr);
    EXPECT_TRUE(server.sdk.DeviceConnect(server.handle, 5003, 2, -1, -1));
}

TEST_F(SimulatedSdkTest, ApplianceListAndHandles) {
    TestServer server(MakeAppliance(R"({"appliance": {"id": 77, "name": "Track J6"}})", clock));
    std::vector<std::string> lines;
    server.sdk.NotifyAppliance(server.sdkHandle, [&](int change, const SdkAppliance& appliance) {
        lines.push_back(std::to_string(change) + " " + GetSdkText(appliance.name));
    });
    // The appliance list needs no connection: processing with the SDK handle alone reports it.
    server.sdk.MessageQueueProcess(server.sdkHandle);
    EXPECT_THAT(lines, ElementsAre("0 Track J6"));
    const SdkAppliance* head = server.sdk.ApplianceGetHead(server.sdkHandle);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->id, 77u);
    EXPECT_TRUE(GetSdkBit(head->state, SdkAppliance::kListedBit));
    EXPECT_EQ(server.sdk.ApplianceGetNext(server.sdkHandle), nullptr);

    // One SDK and one appliance handle per session; wrong handles do nothing.
    EXPECT_EQ(server.sdk.SdkAlloc("again"), 0u);
    EXPECT_EQ(server.sdk.HandleAlloc(server.sdkHandle), 0u);
    EXPECT_FALSE(server.sdk.Connect(server.sdkHandle, "", "tramox", "quarp", 1));
    EXPECT_EQ(server.sdk.MessageQueueProcess(server.handle), 0);
    // Releasing in order leaves nothing to call back.
    server.sdk.HandleDealloc(server.sdkHandle, server.handle);
    server.sdk.SdkDealloc(server.sdkHandle);
    EXPECT_EQ(server.sdk.MessageQueueProcess(server.sdkHandle), 0);
}

TEST_F(SimulatedSdkTest, SeededLapsRepeat) {
    const char* scenario = R"({"laps": {"seed": 42, "loop": 1, "transponders": [101, 102, 103],
        "minLapSeconds": 60, "maxLapSeconds": 65, "laps": 5}})";
    // Each run builds its own appliance and session from the same text, and the passings outlive
    // both. The test does not move the clock, so both runs start at the same instant and their
    // times can be compared exactly.
    auto run = [&](std::vector<SdkPassing>& passings) {
        auto appliance = MakeAppliance(scenario, clock);
        TestServer server(appliance);
        server.Join();
        const SdkHandle events = server.sdk.EventDataHandleAllocLiveWithResend(server.handle, 0);
        server.sdk.NotifyEvents(events, SdkEventKind::kPassing,
                                [&](int change, const std::vector<SdkEvent>& records) {
                                    EXPECT_EQ(change, sdk::kChangeLive);
                                    for (const SdkEvent& event : records) {
                                        passings.push_back(std::get<SdkPassing>(event));
                                    }
                                });
        appliance->RunUntil(kStartUtc + 3600 * kSecond);
        server.sdk.MessageQueueProcess(server.sdkHandle);
    };
    std::vector<SdkPassing> first;
    std::vector<SdkPassing> second;
    run(first);
    run(second);
    // Three transponders with five laps give 15 passings. Five laps of 65 s end by 325 s, so
    // running to 3600 s covers them.
    ASSERT_EQ(first.size(), 15u);
    ASSERT_EQ(second.size(), first.size());
    std::map<uint32_t, int64_t> last;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].utcTime, second[i].utcTime);
        EXPECT_EQ(first[i].transponder, second[i].transponder);
        if (i > 0) {
            EXPECT_GE(first[i].utcTime, first[i - 1].utcTime);  // in time order
        }
        // A transponder's first crossing is measured from the start, later ones from its own
        // previous crossing, as passings of the others can lie in between.
        const int64_t previous =
            last.count(first[i].transponder) ? last[first[i].transponder] : kStartUtc;
        EXPECT_GE(first[i].utcTime - previous, 60 * kSecond);
        EXPECT_LE(first[i].utcTime - previous, 65 * kSecond);
        last[first[i].transponder] = first[i].utcTime;
    }
}

// The generator thread reports traffic as the clock moves; the queue callback, called on that
// thread, only signals, and the callbacks run on the test's thread inside processing.
TEST_F(SimulatedSdkTest, GeneratorThreadOnlyCallsTheQueueCallback) {
    auto appliance = MakeAppliance(
        R"({"traffic": [{"at": 1, "passing": {"loop": 1, "transponder": 55}},
                        {"at": 2, "passing": {"loop": 1, "transponder": 56}}]})",
        clock);
    TestServer server(appliance);
    std::mutex mutex;
    std::condition_variable signalled;
    bool pending = false;  // guarded by mutex
    // Set before connecting, so the connection's own signal already arrives here.
    server.sdk.NotifyMessageQueue(server.sdkHandle, [&] {
        std::lock_guard lock(mutex);
        pending = true;
        signalled.notify_all();
    });
    server.Connect();
    auto waitAndProcess = [&] {
        // Waiting on the flag and not on the signal alone covers a callback that came before the
        // wait began and any false wakeup.
        std::unique_lock lock(mutex);
        EXPECT_TRUE(signalled.wait_for(lock, std::chrono::seconds(10), [&] { return pending; }));
        // Cleared before processing, so a signal that arrives meanwhile is kept for the next wait.
        // The lock is released first because the queue callback takes the same mutex.
        pending = false;
        lock.unlock();
        return server.Process();
    };
    EXPECT_THAT(waitAndProcess(), ::testing::Contains("connect 1"));
    server.OpenEvents(kStartUtc);
    appliance->StartGenerator(std::chrono::milliseconds(1));
    // One second at a time: advancing both at once could deliver the two passings in one
    // processing.
    clock.Advance(1 * kSecond);
    EXPECT_THAT(waitAndProcess(), ElementsAre("passing 1 55"));
    clock.Advance(1 * kSecond);
    EXPECT_THAT(waitAndProcess(), ElementsAre("passing 1 56"));
    // Stopped while the mutex, the flag and the server still exist: they are destroyed before the
    // appliance, and a running generator thread could otherwise call back into them.
    appliance->StopGenerator();
}

}  // namespace
