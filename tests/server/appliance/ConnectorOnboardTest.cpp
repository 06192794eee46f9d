// The onboard feed through module 3 and a simulated appliance: a message from the server's own
// modules becomes a CAN frame on the radio link, whose echo, delivery states, acknowledgement or
// refusal come back to the clients; lap triggers; what the feed cannot decode or does not know.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/OnboardMessage.h"
#include "core/foundation/TransponderCodes.h"
#include "server/appliance/J6DataManager.h"
#include "server/appliance/OnboardCanPayloads.h"
#include "server/appliance/SDKDecoder.h"
#include "tests/server/appliance/ModuleOnAppliance.h"
#include "tests/server/appliance/SimulatorTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// Each test builds a harness from a JSON scenario, starts the modules on it, sends encoded
// requests and then compares what came back with byte strings and log lines built by the helpers
// below. Results are read in three places: messages received by the client side, lines in the
// harness log, and frames queued at a watcher attached to the simulated appliance. Order matters:
// the relay module has to be started for reports to be heard, the connection has to be a master
// one for frames to go out, and a watcher is attached before the send it observes.
constexpr const char* kScenario = R"({
    "systemSetup": {"name": "Club"},
    "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}],
    "loops": [{"id": 1, "number": 1048583}],
    "transponders": [{"code": 1234}, {"code": 99, "onboardLicensed": false}]})";

// These codes match the two transponders of kScenario: 1234 carries no licence flag and gets
// through, while 99 has onboardLicensed set to false and draws the refusal. The 99 in the status
// checks is a delivery state and has nothing to do with this transponder.
constexpr uint32_t kLicensed = 1234;
constexpr uint32_t kRefused = 99;

// Builds a complete lap message of kind 256. The time and displayVersion fields are not set here,
// so values a test finds for them in the echo were supplied on the way through. Tests vary the
// sequence number to tell their messages apart.
OnboardMessage LapMessage(uint32_t transponder, uint8_t sequence) {
    OnboardMessage message;
    message.InitKind256(77);
    message.transponder = transponder;
    message.sequenceNumber = sequence;
    message.secondTime = 20'000'000;  // valid for 20 s
    message.position = 2;
    message.positionSign = 0;
    message.lapTime = 61'234'000;
    message.laps = 5;
    return message;
}

// Encodes a message as the body of a VDM_OnboardMessage request, with the layout chosen by its
// kind. Any kind other than lap or gap falls into the kind 258 layout, which is also how a message
// of the unsupported kind 259 can be put on the wire.
Bytes Written(const OnboardMessage& message) {
    CMessage buffer(0, 0, 0, 0);
    switch (message.kind) {
        case OnboardMessage::kLap:
            message.WriteKind256(buffer);
            break;
        case OnboardMessage::kGap:
            message.WriteKind257(buffer);
            break;
        default:
            message.WriteKind258(buffer);
            break;
    }
    return Content(buffer);
}

// Expected body of a VDM_OnboardStatus: transponder in bytes 0-3, kind in 4-5, status in 6-7,
// sequence number in 8 and time from 9 on. A test that picks out a single byte by index depends on
// this order.
Bytes Status(uint32_t transponder, uint16_t kind, uint16_t status, uint8_t sequence,
             int64_t time) {
    return WireBytes().U32(transponder).U16(kind).U16(status).U8(sequence).I64(time).Get();
}

// Uses the same formatter as the product code's header offers, so the expected log lines follow
// its notation instead of repeating it by hand. The buffer is zeroed and larger than the limit of
// 20 passed on.
std::string CodeText(uint32_t code) {
    char text[32] = {};
    FormatTransponderCode(text, 20, code);
    return text;
}

// Makes a frame as if it had been received over the radio link, for tests that emit it from the
// appliance directly instead of provoking it with a request.
SdkCanMessage Frame(uint16_t identifier, uint32_t transponder, std::vector<uint8_t> bytes) {
    SdkCanMessage frame;
    frame.transponder = transponder;
    frame.delivery = SdkCanMessage::kReceived;
    WriteFrameRecord(frame, identifier, false, bytes.size(), bytes.data());
    return frame;
}

// The module that relays the onboard reports to the consoles' onboard windows.
constexpr uint16_t kRelay = CJ6DataManager::kModuleId;

// Adds access to the radio side: Watch attaches an observer to the harness's appliance, and Sent
// reads the frames queued at it. The caller owns the observer and keeps it in a local variable
// until the frames have been read.
class ConnectorOnboardTest : public ModuleOnApplianceTest {
protected:
    std::unique_ptr<simtest::TestServer> Watch(ModuleOnAppliance& harness) {
        return simtest::WatchFrames(harness.appliance);
    }
    static std::vector<SdkCanMessage> Sent(simtest::TestServer& watcher) {
        return simtest::QueuedFrames(watcher);
    }
};

}  // namespace

TEST_F(ConnectorOnboardTest, ALapMessageGoesOutAndItsEchoAndStatesComeBack) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start(kRelay);
    harness.ConnectAsMaster();
    auto watcher = Watch(harness);
    // Taken before the send and compared exactly with the time in the echo and in all four states,
    // so the test relies on the simulated clock standing still while the message is processed.
    const int64_t now = harness.appliance->GetUtc();

    harness.Send(VDM_OnboardMessage, Written(LapMessage(kLicensed, 3)), false);

    const auto frames = Sent(*watcher);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(GetFrameIdentifier(frames[0]), onboard::kPositionKind);
    EXPECT_EQ(frames[0].transponder, kLicensed);
    // The message's validity of 20'000'000 microseconds arrives in the frame as 20 whole seconds.
    EXPECT_EQ(frames[0].lifetimeSeconds, 20U);
    EXPECT_EQ(GetFrameLength(frames[0]), 8U);

    // The echo as a reply, then its status through queued, sent, received and acknowledged.
    EXPECT_EQ(harness.ReceivedIds(),
              (std::vector<uint16_t>{VDM_OnboardReply, VDM_OnboardStatus, VDM_OnboardStatus,
                                     VDM_OnboardStatus, VDM_OnboardStatus}));
    // The status values run 0, 1, 3, 99; no report with value 2 is expected. Each repeats the kind
    // and sequence number of the request, which is how a client matches a state to its message.
    EXPECT_EQ(harness.Received(VDM_OnboardStatus),
              (std::vector<Bytes>{Status(kLicensed, 256, 0, 3, now), Status(kLicensed, 256, 1, 3, now),
                                  Status(kLicensed, 256, 3, 3, now),
                                  Status(kLicensed, 256, 99, 3, now)}));
    const auto replies = harness.Received(VDM_OnboardReply);
    ASSERT_EQ(replies.size(), 1U);
    CVxBuffer reply = Received(replies[0]);
    OnboardMessage echo;
    // Key and kind come ahead of the part ReadHeader decodes and must be read first, otherwise
    // every later field would be shifted. The position check after the reads shows that the reply
    // has no bytes left over.
    reply.GetInt64(echo.key).GetUInt16(echo.kind);
    ASSERT_TRUE(echo.ReadHeader(reply));
    ASSERT_TRUE(echo.ReadKind256(reply));
    EXPECT_EQ(reply.GetPosition(), reply.GetLength());
    EXPECT_EQ(echo.kind, 256);
    EXPECT_EQ(echo.transponder, kLicensed);
    EXPECT_EQ(echo.sequenceNumber, 3);
    EXPECT_EQ(echo.time, now);
    EXPECT_EQ(echo.position, 2);
    EXPECT_EQ(echo.lapTime, 61'234'000);
    EXPECT_EQ(echo.laps, 5);
    EXPECT_EQ(echo.displayVersion, 1) << "the version the frame carried";
    // kScenario has no base station, so the warning appears even though the simulated appliance
    // went on to acknowledge the message.
    EXPECT_EQ(harness.CountLogged("Onboard Feed messages will not be delivered because there is "
                                  "no Quarnet connection"),
              1U);
}

TEST_F(ConnectorOnboardTest, GapAndPersonalMessagesAreEchoedInTheirKind) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start(kRelay);
    harness.ConnectAsMaster();
    for (const uint16_t kind : {OnboardMessage::kGap, OnboardMessage::kPersonal}) {
        SCOPED_TRACE(kind);
        // Drops what the previous kind produced, so the single reply and the last status belong to
        // this pass.
        harness.Clear();
        OnboardMessage message;
        message.Init(5, kind);
        message.transponder = kLicensed;
        message.sequenceNumber = 1;
        message.secondTime = 20'000'000;
        // One message is filled for both kinds, and Written encodes just the layout of the current
        // kind. The gap laps are therefore checked for the gap echo and the last lap difference
        // for the personal one.
        message.gaps[0].laps = 12;
        message.lastLapSign = 1;
        message.lastLapDifference = 1'250'000;
        harness.Send(VDM_OnboardMessage, Written(message), false);
        const auto replies = harness.Received(VDM_OnboardReply);
        ASSERT_EQ(replies.size(), 1U);
        CVxBuffer reply = Received(replies[0]);
        OnboardMessage echo;
        reply.GetInt64(echo.key).GetUInt16(echo.kind);
        ASSERT_TRUE(echo.ReadHeader(reply));
        ASSERT_TRUE(kind == OnboardMessage::kGap ? echo.ReadKind257(reply)
                                                 : echo.ReadKind258(reply));
        EXPECT_EQ(echo.kind, kind);
        if (kind == OnboardMessage::kGap) {
            EXPECT_EQ(echo.gaps[0].laps, 12);
        } else {
            EXPECT_EQ(echo.lastLapDifference, 1'250'000);
        }
        // Byte 6 is the low byte of the status field, after four bytes of transponder and two of
        // kind; 99 fits in it.
        EXPECT_EQ(harness.Received(VDM_OnboardStatus).back().at(6), 99)
            << "acknowledged at last";
    }
}

TEST_F(ConnectorOnboardTest, RefusalsReachTheClientsAndALapTimeRefusalIsLoggedOncePerConnection) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start(kRelay);
    harness.ConnectAsMaster();
    const std::string line =
        "Received a \"Velmar message not licensed\" message belonging to transponder " +
        CodeText(kRefused);
    harness.Send(VDM_OnboardMessage, Written(LapMessage(kRefused, 1)), false);
    harness.Send(VDM_OnboardMessage, Written(LapMessage(kRefused, 2)), false);
    // Both refusals are reported to the clients, although the log line checked next appears once
    // for the two of them.
    EXPECT_EQ(harness.Received(VDM_OnboardNotLicensed),
              (std::vector<Bytes>{WireBytes().U32(kRefused).U16(256).Get(),
                                  WireBytes().U32(kRefused).U16(256).Get()}));
    ASSERT_EQ(harness.CountLogged(line), 1U);
    EXPECT_EQ(harness.FindLog(line)->category, "onboardfeedmessage");
    EXPECT_EQ(harness.FindLog(line)->level, 100);

    // A refused personal message is reported, not logged.
    harness.Clear();
    OnboardMessage personal;
    personal.Init(6, OnboardMessage::kPersonal);
    personal.transponder = kRefused;
    personal.sequenceNumber = 0;
    harness.Send(VDM_OnboardMessage, Written(personal), false);
    EXPECT_EQ(harness.Received(VDM_OnboardNotLicensed),
              (std::vector<Bytes>{WireBytes().U32(kRefused).U16(258).Get()}));
    EXPECT_TRUE(harness.lines.empty());

    // After a reconnection the refusal is logged again.
    harness.Send(VDM_DisconnectAppliance);
    harness.Pass(1'000'000);
    harness.ConnectAsMaster();
    harness.Send(VDM_OnboardMessage, Written(LapMessage(kRefused, 4)), false);
    // The log was cleared before the personal message, so this one line can come only from the
    // refusal after the reconnection.
    EXPECT_EQ(harness.CountLogged(line), 1U);
}

TEST_F(ConnectorOnboardTest, UnknownKindsAreLoggedOncePerChangeOfKind) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start(kRelay);
    harness.ConnectAsMaster();
    // The kind is printed in lowercase hexadecimal, so 497 is expected as 0x1f1 and 498 as 0x1f2.
    const auto line = [](uint16_t kind) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Received a message of unknown type: 0x%x belonging to transponder %s", kind,
                      CodeText(kLicensed).c_str());
        return std::string(text);
    };
    // 497 twice, 498, 497 again; 1844 is no onboard frame at all.
    for (const uint16_t kind : {497, 497, 498, 1844, 497}) {
        harness.appliance->Emit(Frame(kind, kLicensed, {1, 2}));
        harness.Pump();
    }
    // The log is suppressed only while the kind stays the same: the first 497 is logged, the
    // second is not, 498 is, and the last 497 is logged again because 498 came between. With
    // nothing for 1844 that makes three lines in total.
    EXPECT_EQ(harness.CountLogged(line(497)), 2U);
    EXPECT_EQ(harness.CountLogged(line(498)), 1U);
    EXPECT_EQ(harness.lines.size(), 3U);
    EXPECT_EQ(harness.lines[0].category, "onboardfeedmessage");
    EXPECT_EQ(harness.lines[0].level, 100);
    EXPECT_TRUE(harness.ReceivedIds().empty());
}

TEST_F(ConnectorOnboardTest, APayloadOfAnotherKindIsReportedAsUndecodable) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start(kRelay);
    struct Case {
        const char* name;
        uint16_t kind;
        // A pointer to the connector's handler lets each case call it directly, without a
        // connection, and hand it a header and a frame that do not agree.
        int (CKTXConnector::*handler)(const OnboardMessage&, const CanFrame&);
    };
    const Case cases[] = {
        {"laptime", 256, &CKTXConnector::HandleLapTimeReply},
        {"gap", 257, &CKTXConnector::HandleGapReply},
        {"personal", 258, &CKTXConnector::HandlePersonalReply},
        {"acknowledge", 500, &CKTXConnector::HandleAcknowledge},
        {"notlicensed", 1841, &CKTXConnector::HandleNotLicensed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.Clear();
        OnboardMessage header(0, c.kind);
        header.transponder = kLicensed;
        CanFrame frame;
        frame.identifier = 499;  // none of the handler's kind
        frame.transponder = kLicensed;
        // The header names the handler's own kind while the frame carries 499, so decoding fails.
        // The handler then returns 0, logs the kind from the header in uppercase hexadecimal, for
        // example 0x1F4 for 500, and sends the clients nothing.
        EXPECT_EQ((harness.connector->*c.handler)(header, frame), 0);
        char text[160];
        std::snprintf(text, sizeof text,
                      "Received a %s message (0x%X) which cannot be decoded belonging to "
                      "transponder %s",
                      c.name, c.kind, CodeText(kLicensed).c_str());
        EXPECT_TRUE(harness.Logged(text));
        EXPECT_TRUE(harness.ReceivedIds().empty());
    }
}

TEST_F(ConnectorOnboardTest, TheMissingQuarnetIsToldOnceAndOnlyWithoutOne) {
    for (const bool quarnet : {false, true}) {
        SCOPED_TRACE(quarnet ? "with a Quarnet" : "without");
        // Both passes use the same scenario with a base station; only the Configure call below
        // makes the difference between having a Quarnet and not having one.
        ModuleOnAppliance& harness = Make(R"({"systemSetup": {"name": "Club"},
            "devices": [{"id": 9001, "type": 53, "baseStation": 7}],
            "baseStationGroups": [{"id": 1}],
            "baseStations": [{"id": 7, "group": 1, "name": "QN-7"}]})");
        if (quarnet) {
            harness.Configure(0, 1007, 0x0104);
        }
        harness.Start(kRelay);
        harness.ConnectAsMaster();
        const std::string line =
            "Onboard Feed messages will not be delivered because there is no Quarnet connection";
        harness.Send(VDM_OnboardMessage, Written(LapMessage(kLicensed, 1)), false);
        harness.Send(VDM_LapTrigger, WireBytes().U32(kLicensed).I64(1).U32(5).Get(), false);
        // A message and a lap trigger are both sent, yet without a Quarnet the line is expected
        // once, so the two share one warning.
        EXPECT_EQ(harness.CountLogged(line), quarnet ? 0U : 1U);
        if (!quarnet) {
            EXPECT_EQ(harness.FindLog(line)->level, 10);
        }
    }
}

TEST_F(ConnectorOnboardTest, LapTriggersCarryMillisecondsAndTheLoopsNumber) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start(kRelay);
    harness.ConnectAsMaster();
    auto watcher = Watch(harness);
    harness.Send(VDM_LapTrigger, WireBytes().U32(kLicensed).I64(1'600'000'000'123'456).U32(1).Get(),
                 false);
    // A loop the appliance does not know drops the trigger.
    harness.Send(VDM_LapTrigger, WireBytes().U32(kLicensed).I64(1'600'000'000'123'456).U32(2).Get(),
                 false);
    const auto frames = Sent(*watcher);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(GetFrameIdentifier(frames[0]), onboard::kLapTriggerKind);
    EXPECT_EQ(frames[0].transponder, kLicensed);
    EXPECT_EQ(frames[0].lifetimeSeconds, 20U);
    // Milliseconds in bits 0-43, the low 20 bits of loop number 1048583 (= 2^20 + 7) above.
    const uint64_t word = (uint64_t{7} << 44) | 1'600'000'000'123ULL;
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The lowest byte goes first: byte 0 is 0x7B from the milliseconds, and byte 5 is 0x71,
        // where the loop's 7 sits above the top bits of the time.
        bytes[i] = static_cast<uint8_t>(word >> (8 * i));
    }
    EXPECT_EQ(frames[0].data, bytes);
}

TEST_F(ConnectorOnboardTest, WhatTheFeedDoesNotSendSendsNothing) {
    struct Case {
        const char* name;
        bool master;
        uint16_t kind;
        // Passed to Send as its last argument: true makes the request arrive as from a console,
        // false as from the server's own modules.
        bool fromLink;
    };
    const Case cases[] = {
        {"kind 259", true, 259, false},
        {"on a slave", false, 256, false},
        {"from a console", true, 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleOnAppliance& harness = Make(kScenario);
        harness.Start(kRelay);
        if (c.master) {
            harness.ConnectAsMaster();
        } else {
            harness.Connect(255, 0);
        }
        auto watcher = Watch(harness);
        OnboardMessage message = LapMessage(kLicensed, 1);
        message.kind = c.kind;
        harness.Send(VDM_OnboardMessage, Written(message), c.fromLink);
        harness.Send(VDM_LapTrigger, WireBytes().U32(kLicensed).I64(5).U32(1).Get(), c.fromLink);
        // The trigger acts as a control. With kind 259 on a master it still goes out, so the one
        // frame seen shows that only the onboard message was dropped; on a slave or from a console
        // both are dropped.
        const bool triggerSent = c.master && !c.fromLink;
        EXPECT_EQ(Sent(*watcher).size(), triggerSent ? 1U : 0U);
        EXPECT_TRUE(harness.Received(VDM_OnboardReply).empty());
    }
}

TEST_F(ConnectorOnboardTest, ShortOnboardRequestsAreRefused) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start(kRelay);
    harness.ConnectAsMaster();
    Bytes cut = Written(LapMessage(kLicensed, 1));
    // Two bytes off the end are enough to have the whole request refused; the trigger below lacks
    // its four-byte loop field instead. Neither leads to a reply or a status.
    cut.resize(cut.size() - 2);
    harness.Send(VDM_OnboardMessage, cut, false);
    harness.Send(VDM_LapTrigger, WireBytes().U32(kLicensed).I64(5).Get(), false);
    EXPECT_TRUE(harness.Logged("Short request 0x0137 refused"));
    EXPECT_TRUE(harness.Logged("Short request 0x0143 refused"));
    EXPECT_TRUE(harness.ReceivedIds().empty());
}

// The decoder manager's other clients do not read onboard reports: only the relay hears them.
TEST_F(ConnectorOnboardTest, OnboardReportsReachOnlyTheRelayOfTheOnboardWindows) {
    ModuleOnAppliance& harness = Make(kScenario);
    // Started without kRelay, unlike the other tests, so the harness first listens as a client
    // that gets neither reply nor status.
    harness.Start();
    harness.ConnectAsMaster();
    harness.Send(VDM_OnboardMessage, Written(LapMessage(kLicensed, 3)), false);
    EXPECT_TRUE(harness.Received(VDM_OnboardReply).empty());
    EXPECT_TRUE(harness.Received(VDM_OnboardStatus).empty());

    // With the relay greeted too, it hears the reply and the four states once each.
    harness.Greet(kRelay);
    // Clearing after the greeting limits the counts to the second send, which repeats sequence
    // number 3 and still runs through all its states.
    harness.Clear();
    harness.Send(VDM_OnboardMessage, Written(LapMessage(kLicensed, 3)), false);
    EXPECT_EQ(harness.Received(VDM_OnboardReply).size(), 1U);
    EXPECT_EQ(harness.Received(VDM_OnboardStatus).size(), 4U);
}
