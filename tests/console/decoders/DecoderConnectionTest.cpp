/*
 * Drives a decoder connection attempt against a scripted server and checks what it sends and in
 * which state it ends. The script plays the server: it holds the known ports and decoders,
 * delivers changes to them and records the messages sent. Most behaviour sits in a table of cases
 * that one parameterized body runs: set up the server, choose a device, run the steps in order,
 * then compare the sent ids, the state and the questions shown. The fixture tests after it look
 * closer at single matters, such as the order of listener calls or the exact content of one
 * message.
 */
#include "console/decoders/ConnectionObserver.h"
#include "console/decoders/DecoderConnection.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseTimeline.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Script = DecoderManagerScript;
using Ids = std::vector<uint16_t>;

// Device() gives this id to the records it builds, so a choice of 99 finds nothing. Do not confuse
// it with CDecoderConnection::kDecoder, which is a kind of connection.
constexpr uint32_t kDecoder = 4;
// Stands for both no port and no timeline: Device(0, kNone, kNone, 3) is a decoder with neither.
// Timeline id 0 is a different value and has its own case.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kStartFinish = 257;
constexpr uint32_t kIntermediate1 = 2561;
// The cases use this id for a port the server has before the choice is made, and kNewPort for one
// that appears while the attempt runs.
constexpr uint32_t kHeldPort = 12;
constexpr uint32_t kNewPort = 30;
// The address every scripted decoder record carries, and the TCP port of its type (19).
const std::string kHost = "10.0.0.5";
constexpr int32_t kTcpPort = 5403;

// Builds a record as the server would send it. Device(1, kHeldPort, kIntermediate1) is decoder 4,
// connected, on port 12 and serving timeline 2561. State 0 is a decoder that is known but not
// connected. Fields not set here keep the script's defaults, and one case relies on that for the
// timeline id copy.
Script::Decoder Device(int32_t state, uint32_t port, uint32_t timeline, uint8_t deviceClass = 0,
                       int32_t type = 19) {
    Script::Decoder decoder;
    decoder.id = kDecoder;
    decoder.values.state = state;
    decoder.values.linkId = port;
    decoder.values.timelineId = timeline;
    decoder.values.secondTimelineId = kNone;
    decoder.values.deviceClass = deviceClass;
    decoder.values.type = type;
    return decoder;
}

Script::Port Port(uint32_t id, bool open, const std::string& host = kHost,
                  int32_t tcpPort = kTcpPort) {
    return {id, host, tcpPort, open};
}

// What the attempt's script does after the choice, one step at a time.
struct Step {
    // Shown in the failure trace, so that a failing case tells which step it was in.
    std::string text;
    // Receives the script, connection and clock of the running test, because the steps are built
    // with the table, before any of those objects exist.
    std::function<void(Script&, CDecoderConnection&, CManualClock&)> run;
};

// Start can appear twice in a case. The second one begins a new attempt that may send its
// assignment again, but on a connected decoder it changes nothing.
Step Start() {
    return {"start", [](Script&, CDecoderConnection& c, CManualClock&) { c.Start(); }};
}
// The progress page's one-second tick.
Step Seconds(int count) {
    // The waits under test are 10 seconds for the port to open and 20 for the decoder to appear on
    // it, and the second count starts afresh when the port opens. Seconds(5), an open port and
    // Seconds(19) therefore leave the attempt searching after 24 seconds in all; one second more
    // fails it and closes the port.
    return {"seconds " + std::to_string(count),
            [count](Script&, CDecoderConnection& c, CManualClock& clock) {
                // Seconds(10) means ten ticks one second apart, not one tick after a ten-second
                // jump.
                for (int i = 0; i < count; ++i) {
                    // The clock counts in microseconds. It moves before the tick, so that the
                    // second has already passed when Tick runs.
                    clock.Advance(1'000'000);
                    c.Tick();
                }
            }};
}
// The port is captured by value here, and the other steps do the same with their arguments: the
// lambda runs long after this function has returned, so a reference would dangle.
Step PortAdded(const Script::Port& port) {
    return {"port added " + std::to_string(port.id),
            [port](Script& s, CDecoderConnection&, CManualClock&) { s.AddPort(port); }};
}
// With open set to false this is a port that closes but stays in the server's list. The attempt
// then fails at once and still sends VDM_ClosePort for it.
Step PortChanged(const Script::Port& port) {
    return {"port changed " + std::to_string(port.id),
            [port](Script& s, CDecoderConnection&, CManualClock&) { s.ChangePort(port); }};
}
// Here the server drops the port itself. The attempt fails at once as well, but sends no
// VDM_ClosePort.
Step PortRemoved(uint32_t id) {
    return {"port removed " + std::to_string(id),
            [id](Script& s, CDecoderConnection&, CManualClock&) { s.ClosePort(id); }};
}
// For a decoder the server creates during the attempt, in answer to a loop, Quarnet or typed host
// request. Device() gives it id 4 too, which is the connected id the test body expects.
Step DecoderAdded(const Script::Decoder& decoder) {
    return {"decoder added",
            [decoder](Script& s, CDecoderConnection&, CManualClock&) { s.AddDecoder(decoder); }};
}
// The server's echo of the decoder, as every console gets it.
Step Echoes(const Script::Decoder& decoder, int count) {
    return {"echoes " + std::to_string(count),
            [decoder, count](Script& s, CDecoderConnection&, CManualClock&) {
                // Repeats the same record to show that an attempt answers only the first one: five
                // echoes give a single VDM_DecoderChanged. Without that limit each echo would
                // cause a change, and each change another echo.
                for (int i = 0; i < count; ++i) {
                    s.ChangeDecoder(decoder);
                }
            }};
}

// The timeline fields of the last decoder change sent.
struct TimelineFields {
    // The fields stand in the order in which they follow the decoder id in the message.
    uint32_t timelineId;
    uint32_t secondTimelineId;
    // Checked apart from timelineId because the two can differ: the Quarnet case expects 1 in the
    // first and 15 here.
    uint32_t timelineIdCopy;
    std::string name;
};

// One row of the table. The defaults describe the common case, a decoder connection for the
// start/finish timeline that chooses decoder 4, so a row names only what differs. Rows use
// designated initializers, which must follow the order of declaration: moving a field here means
// reordering the rows that set it.
struct AttemptCase {
    std::string name{};
    uint8_t kind = CDecoderConnection::kDecoder;
    // When false, the connection gets a null timeline and has nothing to assign to the decoder it
    // finds.
    bool withTimeline = true;
    uint32_t timelineId = kStartFinish;
    // The ports and decoders the server knows before the choice. Whatever comes later belongs in
    // steps.
    std::vector<Script::Port> ports{};
    std::vector<Script::Decoder> decoders{};
    // The chosen decoder's id, or the host typed.
    std::optional<uint32_t> choice = kDecoder;
    std::string host{};
    std::vector<int> answers{};  // Yes or No to the in-use question, in order
    // The expected result of the choice itself. It is false when the operator answers No or the id
    // is unknown.
    bool selected = true;
    std::vector<Step> steps{};
    // The complete list of message ids in order, not a subset: an extra or repeated message fails
    // the case.
    Ids sent{};
    int32_t state = CDecoderConnection::kIdle;
    // Zero by default, so a question that appears unexpectedly fails a case that does not mention
    // it.
    size_t questions = 0;
    // Left empty, the content of the change is not checked, even when sent lists a
    // VDM_DecoderChanged.
    std::optional<TimelineFields> change{};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AttemptCase. Without it, failures would print the row as raw bytes.
void PrintTo(const AttemptCase& c, std::ostream* os) {
    *os << c.name;
}

class AttemptTest : public ::testing::TestWithParam<AttemptCase> {};

TEST_P(AttemptTest, SendsWhatTheDeviceNeedsAndEndsInItsState) {
    const AttemptCase& c = GetParam();
    EnglishLanguage english;
    FakeServices services;
    // Queued before the choice, because SelectDevice asks the in-use question while it runs.
    services.messageBox.answers.assign(c.answers.begin(), c.answers.end());
    CManualClock clock(1'000'000);
    Script script;
    // The server's lists must be in place before the choice: SelectDevice looks up the id among
    // these decoders.
    script.Connect(c.ports, c.decoders);
    CBaseTimeline timeline;
    timeline.SetId(c.timelineId);
    timeline.SetName("Finish line");
    timeline.SetShortName("FL");
    // Declared after the script and the timeline whose addresses it receives, so it is destroyed
    // before them.
    CDecoderConnection connection(&script.Comm(), c.kind, nullptr,
                                  c.withTimeline ? &timeline : nullptr);

    // A row without a choice takes the path of the typed host, which needs no known decoder.
    const bool selected =
        c.choice ? connection.SelectDevice(*c.choice) : connection.ConnectByHost(c.host);
    EXPECT_EQ(selected, c.selected);
    // Steps run even when the choice was refused, so rows that expect a refusal leave them empty.
    for (const Step& step : c.steps) {
        SCOPED_TRACE(step.text);
        step.run(script, connection, clock);
    }
    EXPECT_EQ(script.SentIds(), c.sent);
    EXPECT_EQ(connection.GetState(), c.state);
    EXPECT_EQ(services.messageBox.shown.size(), c.questions);
    if (c.change) {
        // Looks at the last change only. How many were sent is already settled by the comparison
        // of the ids above.
        CVxBuffer sent = Received(script.LastSent(VDM_DecoderChanged));
        uint32_t id = 0;
        TimelineFields fields{};
        // The reads must follow the layout of the message: decoder id, timeline, second timeline,
        // copy, name. A skipped or swapped read would shift the values after it.
        sent.GetUInt32(id).GetUInt32(fields.timelineId).GetUInt32(fields.secondTimelineId);
        sent.GetUInt32(fields.timelineIdCopy).GetString(fields.name);
        // Stops here if the message was too short, since the comparisons below would otherwise
        // report misleading differences.
        ASSERT_FALSE(sent.Failed());
        EXPECT_EQ(id, kDecoder);
        EXPECT_EQ(fields.timelineId, c.change->timelineId);
        EXPECT_EQ(fields.secondTimelineId, c.change->secondTimelineId);
        EXPECT_EQ(fields.timelineIdCopy, c.change->timelineIdCopy);
        EXPECT_EQ(fields.name, c.change->name);
    }
    // The id is compared as a signed 64-bit value, so -1 for not connected cannot coincide with
    // any 32-bit decoder id, not even 0xFFFFFFFF.
    EXPECT_EQ(connection.GetConnectedDecoderId(),
              c.state == CDecoderConnection::kConnected ? int64_t{kDecoder} : -1);
}

// A decoder found connected on the attempt's new port.
const Script::Decoder kFoundOnNewPort = Device(1, kNewPort, kIntermediate1);
// The name is the one the test body gives its timeline, so the two must be changed together.
const TimelineFields kOnStartFinish{kStartFinish, kNone, kStartFinish, "Finish line"};

// A decoder already connected needs no port and no Start: the choice alone ends in kConnected,
// with one change if it serves another timeline and none if it serves this one. For the three-loop
// types, type 4 put on timeline 257 also gets 1025 as its second timeline, while type 6 put on
// 2561 keeps kNone. The lambda at the end turns each row's name into the test name, so names must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Attempts, AttemptTest,
    ::testing::Values(
        AttemptCase{.name = "ConnectedOnThisTimelineSendsNothing",
                    .decoders = {Device(1, kNone, kStartFinish)},
                    .steps = {Start(), Seconds(30)},
                    .sent = {},
                    .state = CDecoderConnection::kConnected},
        AttemptCase{.name = "ConnectedOnAnotherTimelineMovesOnce",
                    .decoders = {Device(1, kNone, kIntermediate1)},
                    .steps = {Start(), Seconds(30)},
                    .sent = {VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .change = kOnStartFinish},
        AttemptCase{.name = "ATakenDecoderMovesOnYes",
                    .ports = {Port(kHeldPort, true)},
                    .decoders = {Device(1, kHeldPort, kIntermediate1)},
                    .answers = {IDYES},
                    .steps = {Start()},
                    .sent = {VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .questions = 1,
                    .change = kOnStartFinish},
        AttemptCase{.name = "ATakenDecoderStaysOnNo",
                    .ports = {Port(kHeldPort, true)},
                    .decoders = {Device(1, kHeldPort, kIntermediate1)},
                    .answers = {IDNO},
                    .selected = false,
                    .sent = {},
                    .state = CDecoderConnection::kIdle,
                    .questions = 1},
        AttemptCase{.name = "AThreeLoopDecoderOnStartFinishTakesThePitLoop",
                    .decoders = {Device(1, kNone, kIntermediate1, 0, 4)},
                    .sent = {VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .change = TimelineFields{kStartFinish, 1025, kStartFinish, "Finish line"}},
        AttemptCase{.name = "AThreeLoopDecoderElsewhereKeepsItsThirdLoop",
                    .timelineId = kIntermediate1,
                    .decoders = {Device(1, kNone, kStartFinish, 0, 6)},
                    .sent = {VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .change = TimelineFields{kIntermediate1, kNone, kIntermediate1, "Finish line"}},
        AttemptCase{.name = "APortOpensThenTheDecoderIsFound",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), Seconds(3), PortAdded(Port(kNewPort, true)), Seconds(15),
                              Echoes(kFoundOnNewPort, 1), Seconds(30)},
                    .sent = {VDM_PortAdded, VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .change = kOnStartFinish},
        AttemptCase{
            .name = "APortThatOpensThenClosesFailsAtOnce",
            .decoders = {Device(0, kNone, kStartFinish)},
            .steps = {Start(), PortAdded(Port(kNewPort, true)), PortChanged(Port(kNewPort, false))},
            .sent = {VDM_PortAdded, VDM_ClosePort},
            .state = CDecoderConnection::kFailed},
        AttemptCase{.name = "APortTheServerDropsFailsAtOnce",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), PortAdded(Port(kNewPort, true)), PortRemoved(kNewPort)},
                    .sent = {VDM_PortAdded},
                    .state = CDecoderConnection::kFailed},
        AttemptCase{.name = "SilenceWaitsNineSeconds",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), Seconds(9)},
                    .sent = {VDM_PortAdded},
                    .state = CDecoderConnection::kOpening},
        AttemptCase{.name = "SilenceFailsAtTenSeconds",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), Seconds(10)},
                    .sent = {VDM_PortAdded},
                    .state = CDecoderConnection::kFailed},
        AttemptCase{.name = "AnOpenPortWithoutTheDecoderWaitsNineteenSeconds",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), Seconds(5), PortAdded(Port(kNewPort, true)), Seconds(19)},
                    .sent = {VDM_PortAdded},
                    .state = CDecoderConnection::kSearching},
        AttemptCase{.name = "AnOpenPortWithoutTheDecoderFailsAtTwentySecondsAndCloses",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), Seconds(5), PortAdded(Port(kNewPort, true)), Seconds(20)},
                    .sent = {VDM_PortAdded, VDM_ClosePort},
                    .state = CDecoderConnection::kFailed},
        AttemptCase{.name = "ForeignPortsAreIgnored",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), PortAdded(Port(40, true, "10.0.0.9")),
                              PortAdded(Port(41, true, "10.0.0.9", kTcpPort)),
                              Echoes(Device(1, 40, kStartFinish), 1), Seconds(10)},
                    .sent = {VDM_PortAdded},
                    .state = CDecoderConnection::kFailed},
        // The server's port record carries the decoder's connection kind (a byte) where the TCP
        // port goes: the decoder's address makes it the attempt's.
        AttemptCase{.name = "TheServersPortOfTheAddressIsTheAttemptsWhateverItsTcpPort",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), PortAdded(Port(kNewPort, true, kHost, 1)),
                              Echoes(Device(1, kNewPort, kStartFinish), 1)},
                    .sent = {VDM_PortAdded, VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected},
        AttemptCase{.name = "FiveEchoesSendOneAssignment",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), PortAdded(Port(kNewPort, true)),
                              Echoes(Device(0, kNewPort, kStartFinish), 5)},
                    .sent = {VDM_PortAdded, VDM_DecoderChanged},
                    .state = CDecoderConnection::kSearching,
                    .change = kOnStartFinish},
        AttemptCase{.name = "AStartedAgainAttemptAssignsAgain",
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), PortAdded(Port(kNewPort, true)),
                              Echoes(Device(0, kNewPort, kStartFinish), 2), Start(),
                              Echoes(Device(0, kNewPort, kStartFinish), 2)},
                    .sent = {VDM_PortAdded, VDM_DecoderChanged, VDM_DecoderChanged},
                    .state = CDecoderConnection::kSearching},
        AttemptCase{.name = "NotConnectedOnItsOpenPortWaitsThereAndSendsNoPort",
                    .ports = {Port(kHeldPort, true)},
                    .decoders = {Device(0, kHeldPort, kStartFinish)},
                    .steps = {Start(), Seconds(15), Echoes(Device(1, kHeldPort, kStartFinish), 1)},
                    .sent = {VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .change = kOnStartFinish},
        AttemptCase{.name = "ConnectedOnItsOpenPortIsConnectedAtOnce",
                    .ports = {Port(kHeldPort, true)},
                    .decoders = {Device(1, kHeldPort, kStartFinish)},
                    .steps = {Start()},
                    .sent = {},
                    .state = CDecoderConnection::kConnected},
        AttemptCase{.name = "AnOpenPortOfTheHostIsAdoptedNotChanged",
                    .ports = {Port(kHeldPort, true)},
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), Echoes(Device(1, kHeldPort, kStartFinish), 1)},
                    .sent = {VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected},
        AttemptCase{.name = "AClosedPortOfTheHostIsNotChanged",
                    .ports = {Port(kHeldPort, false)},
                    .decoders = {Device(0, kNone, kStartFinish)},
                    .steps = {Start(), Seconds(10)},
                    .sent = {},
                    .state = CDecoderConnection::kFailed},
        // Without a timeline the decoder found is left as it is: an unchanged change would
        // carry timeline 0 for a decoder that serves none, and the server would drop it.
        AttemptCase{
            .name = "WithoutATimelineTheDecoderFoundIsLeftAsItIs",
            .withTimeline = false,
            .decoders = {Device(0, kNone, 0)},
            .steps = {Start(), PortAdded(Port(kNewPort, true)), Echoes(Device(1, kNewPort, 0), 2)},
            .sent = {VDM_PortAdded},
            .state = CDecoderConnection::kConnected},
        AttemptCase{.name = "ADecoderWithoutLoopIsAssignedByTheServer",
                    .decoders = {Device(0, kNone, kNone, 3)},
                    .steps = {Start(), PortAdded(Port(kNewPort, true)),
                              DecoderAdded(Device(1, kNewPort, kNone)),
                              Echoes(Device(1, kNewPort, kStartFinish), 2)},
                    .sent = {VDM_AssignDecoder, VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .change = kOnStartFinish},
        AttemptCase{.name = "ANewQuarnetIsCreatedAndPutInUse",
                    .kind = CDecoderConnection::kQuarnet,
                    .withTimeline = false,
                    .decoders = {Device(0, kNone, kNone, 4)},
                    .steps = {Start(), PortAdded(Port(kNewPort, true)),
                              DecoderAdded(Device(1, kNewPort, kNone, 2))},
                    .sent = {VDM_CreateQuarnet, VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    // The record's timeline id copy (15) stays.
                    .change = TimelineFields{1, kNone, 15, ""}},
        AttemptCase{.name = "AHostTypedByTheOperator",
                    .decoders = {},
                    .choice = std::nullopt,
                    .host = "timing-7.local",
                    .steps = {Start(), PortAdded(Port(40, true, "timing-7.local", 5411)),
                              DecoderAdded(Device(1, 40, kNone))},
                    .sent = {VDM_AssignDecoder, VDM_DecoderChanged},
                    .state = CDecoderConnection::kConnected,
                    .change = kOnStartFinish},
        AttemptCase{.name = "AnUnknownDecoderIsRefused",
                    .decoders = {Device(1, kNone, kStartFinish)},
                    .choice = 99,
                    .selected = false,
                    .steps = {},
                    .sent = {},
                    .state = CDecoderConnection::kIdle}),
    [](const ::testing::TestParamInfo<AttemptCase>& info) { return info.param.name; });

// Records the state and countdown at every change it hears of.
class StateJournal : public CConnectionObserver {
public:
    // Reads both values during the call, so a line shows what a listener would see at that moment:
    // "2/19" is state 2 with 19 seconds left.
    void OnConnectionChanged(const CDecoderConnection& connection) override {
        lines.push_back(std::to_string(connection.GetState()) + "/" +
                        std::to_string(connection.GetCountdown()));
    }
    std::vector<std::string> lines;
};

// Shared setup for tests that build their own connection. The connection is a local of the test
// body, so it is gone before the members it points to are destroyed. The timeline starts without
// the names and id, which each test sets as it needs them.
class DecoderConnectionTest : public ::testing::Test {
protected:
    EnglishLanguage m_english;
    FakeServices m_services;
    Script m_script;
    CBaseTimeline m_timeline;
};

TEST_F(DecoderConnectionTest, TheListenerHearsEveryStateWithItsCountdown) {
    m_script.Connect({}, {Device(0, kNone, kStartFinish)});
    m_timeline.SetId(kStartFinish);
    CDecoderConnection connection(&m_script.Comm(), CDecoderConnection::kDecoder, nullptr,
                                  &m_timeline);
    StateJournal journal;
    // Attached before the choice, so that a notification sent by SelectDevice would be recorded
    // too. The expected lines begin with Start, so the choice of an unconnected decoder reports
    // nothing.
    connection.SetListener(&journal);
    ASSERT_TRUE(connection.SelectDevice(kDecoder));
    connection.Start();
    // Adds no line: the journal goes from 1/10 straight to 2/20, so a tick while the port is still
    // opening is not reported.
    connection.Tick();
    m_script.AddPort(Port(kNewPort, true));
    connection.Tick();
    // The decoder is on the new port but still has state 0, so the attempt goes on searching and
    // the journal gets no line.
    m_script.ChangeDecoder(Device(0, kNewPort, kStartFinish));
    m_script.ChangeDecoder(Device(1, kNewPort, kStartFinish));
    // Ignored once connected.
    m_script.ChangePort(Port(kNewPort, false));
    connection.Start();
    // Start gives 1/10, the opened port moves to state 2 with a fresh 20, the second tick gives
    // 2/19, and the record with state 1 gives 3/19. Connecting leaves the countdown where it
    // stood. A fifth line would mean that the closed port or the second Start had disturbed a
    // finished connection.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"1/10", "2/20", "2/19", "3/19"}));
    EXPECT_EQ(connection.GetKindName(), "Decoder");
}

// The decoder serves 2561 and the attempt is for 257. The question must name the first, as that is
// the timeline about to lose its decoder.
TEST_F(DecoderConnectionTest, TheInUseQuestionNamesTheTimelineTheDecoderServes) {
    m_script.Connect({Port(kHeldPort, true)}, {Device(1, kHeldPort, kIntermediate1)});
    m_timeline.SetId(kStartFinish);
    m_services.messageBox.answers = {IDNO};
    CDecoderConnection connection(&m_script.Comm(), CDecoderConnection::kDecoder, nullptr,
                                  &m_timeline);
    EXPECT_FALSE(connection.SelectDevice(kDecoder));
    // An assertion rather than an expectation, because the next line reads the first entry and
    // would run past the end of an empty list.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    const FakeMessageBox::Shown& shown = m_services.messageBox.shown[0];
    EXPECT_EQ(shown.text,
              "The selected decoder is currently used for Intermediate 1. \r\nAre you sure you "
              "want to select this decoder?");
    EXPECT_EQ(shown.caption, "Decoder In Use");
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter leaves the decoder where it is.
    EXPECT_EQ(shown.style, unsigned{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
}

// A decoder of class 3 without a timeline cannot simply be changed; the server is asked to assign
// it. The request is compared byte for byte, so the width and order of the fields count as well as
// their values.
TEST_F(DecoderConnectionTest, TheLoopRequestCarriesTheTimeline) {
    m_script.Connect({}, {Device(0, kNone, kNone, 3)});
    m_timeline.SetId(kStartFinish);
    m_timeline.SetName("Finish line");
    m_timeline.SetShortName("FL");
    // Differs from the ones on either side of it in the expected bytes, so a field out of place
    // would show.
    m_timeline.SetOrder(2);
    m_timeline.SetFlags(CBaseTimeline::kLapCounter | CBaseTimeline::kPitLane);
    CDecoderConnection connection(&m_script.Comm(), CDecoderConnection::kDecoder, nullptr,
                                  &m_timeline);
    ASSERT_TRUE(connection.SelectDevice(kDecoder));
    // The request goes out from SelectDevice itself; Start is not called in this test.
    EXPECT_EQ(m_script.LastSent(VDM_AssignDecoder), WireBytes()
                                                        .U32(kDecoder)
                                                        .Text("")
                                                        .Text("FL")
                                                        .Text("Finish line")
                                                        .I32(1)
                                                        .I8(2)
                                                        .I32(1)
                                                        .Get());
    // The attempt skips the opening state, since it sends no port of its own and waits for the
    // server to bring the decoder.
    EXPECT_EQ(connection.GetState(), CDecoderConnection::kSearching);
}

// Uses type 34 instead of the default 19, so the expected TCP port is 5406 and not 5403. A port
// number fixed in the code would pass the other cases but fail here.
TEST_F(DecoderConnectionTest, TheNewPortIsTheDecoderAddressOnTheTypesTcpPort) {
    m_script.Connect({}, {Device(0, kNone, kStartFinish, 0, 34)});
    m_timeline.SetId(kStartFinish);
    CDecoderConnection connection(&m_script.Comm(), CDecoderConnection::kDecoder, nullptr,
                                  &m_timeline);
    ASSERT_TRUE(connection.SelectDevice(kDecoder));
    connection.Start();
    CVxBuffer sent = Received(m_script.LastSent(VDM_PortAdded));
    uint32_t id = 0;
    // The message begins with the port's id. It has to be read off first, because Read expects the
    // buffer to stand at the port's own fields.
    sent.GetUInt32(id);
    CDMPort port;
    port.Read(sent);
    ASSERT_FALSE(sent.Failed());
    EXPECT_EQ(port.GetKind(), CDMPort::kTcpIpHost);
    EXPECT_EQ(port.GetHost(), kHost);
    EXPECT_EQ(port.GetTcpPort(), 5406);
    EXPECT_EQ(port.GetPortValueA(), 1);
}

}  // namespace
