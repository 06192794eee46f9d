/*
 * Exercises the appliance connector without a running appliance: tests hand passings, I/O events
 * and triggers straight to its entry points, then read what its owner recorded as sent messages,
 * settings and log lines. Live reports travel at once from the connector to the owner, while
 * resent ones are held in the connector until a processing call or a console's request moves them
 * on. Decoders and flag settings decide which reports get through, so a test configures them
 * before it feeds reports. Recorded messages and lines pile up for the life of an owner, so later
 * counts include earlier ones. The last test runs the connector on a simulated SDK to watch the
 * order in which handles are released.
 */
#include "server/appliance/KTXConnector.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/kernel/SecretSealer.h"
#include "core/model/BasePassing.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SDKPassing.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"
#include "server/appliance/SimulatorScenario.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/appliance/ConnectorOwner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// Base time in microseconds for both the manual clock and the built reports, so a report's time
// can be checked as an offset from it.
constexpr int64_t kUtc = 1'709'294'400'000'000;
constexpr int32_t kFlagTerminal = 9;

using TestOwner = ConnectorOwner;

// The passings of a VDM_Passings or VDM_PassingUpdate payload.
std::vector<CBasePassing> PassingsOf(const Bytes& payload, bool withMarker) {
    // Decodes the payload as a console would and checks the framing on the way, so every test that
    // reads passings also tests the message layout.
    CVxBuffer buffer = Received(payload);
    // VDM_Passings starts with an int32 of -1 before the count, while VDM_PassingUpdate starts
    // with the count itself. With the wrong flag the count is read from the wrong four bytes.
    if (withMarker) {
        int32_t marker = 0;
        buffer.GetInt32(marker);
        EXPECT_EQ(marker, -1);
    }
    uint32_t count = 0;
    buffer.GetUInt32(count);
    std::vector<CBasePassing> passings;
    for (uint32_t i = 0; i < count; ++i) {
        // The id comes first in each record and is needed to construct the passing; Serialize then
        // reads the remaining fields from the same buffer.
        uint32_t id = 0;
        buffer.GetUInt32(id);
        CBasePassing passing(id);
        passing.Serialize(buffer, true);
        EXPECT_FALSE(buffer.Failed());
        passings.push_back(passing);
    }
    // The whole payload must be used up: bytes left over would mean that the count or the record
    // size disagrees with what was written.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    return passings;
}

// Derives every field from the id, so that a test can tell passings apart: id 1 gives transponder
// 1001 and a time 1000 microseconds after kUtc. Local and UTC time are equal.
SdkPassing Passing(uint32_t id, int32_t loopId, bool resent) {
    SdkPassing passing;
    passing.utcTime = kUtc + id * 1000;
    passing.localTime = passing.utcTime;
    passing.passingId = id;
    passing.loopId = loopId;
    passing.transponder = 1000 + id;
    SetSdkBit(passing.flags, sdk::kResentBit, resent);
    return passing;
}

// Builds an event of the flag terminal whose event id is 500 plus the input, so input 3 gives
// event 503. The default device belongs to no decoder configured here, so such an event can only
// act through the flag settings; photocell tests pass the decoder's device instead.
SdkIoEvent IoEvent(uint32_t input, uint64_t deviceId = 0xDEAD, bool resent = false) {
    SdkIoEvent event;
    event.deviceId = deviceId;
    event.utcTime = kUtc;
    event.localTime = kUtc;
    event.eventId = 500 + input;
    event.terminalId = kFlagTerminal;
    // The flags word carries the input number and the resent bit together, so the bit has to be
    // set after this assignment, which would otherwise wipe it.
    event.flags = input;
    SetSdkBit(event.flags, sdk::kResentBit, resent);
    return event;
}

class KTXConnectorTest : public ::testing::Test {
protected:
    // The SDK factory is left empty because these tests call the connector's handlers directly and
    // never initialise an SDK.
    KTXConnectorTest() : connector(owner, {}) {}

    // A configured decoder of the loop, on the device.
    void ConfigureDecoder(uint32_t loopId, uint32_t deviceNumber = 0x77) {
        // The loop id serves as both id and decoder id, and the timeline follows from it: loop 4
        // gets timeline 0x0104. The inputs for photocells and start pulse keep the decoder's
        // defaults.
        CSDKDecoder decoder(owner.module);
        decoder.SetId(loopId);
        decoder.SetDecoderId(loopId);
        decoder.SetTimelineId(0x0100 + loopId);
        decoder.SetDeviceNumber(deviceNumber);
        connector.SetDecoderSetting(decoder);
    }
    void ConfigureFlags(bool restrict) {
        owner.module.m_settings["KTX/IOTerminalID"] = std::to_string(kFlagTerminal);
        owner.module.m_settings["KTX/RestrictAutomaticFlags"] = restrict ? "1" : "0";
        for (int input = 0; input < 8; ++input) {
            // Input n raises flag n; input 0 raises none.
            owner.module.m_settings["KTX/IOChannel" + std::to_string(input)] =
                std::to_string(input <= 5 ? input : 0);
        }
        // The values above are only entries in the owner's settings; the connector works with them
        // once it has read them, so this has to come last.
        connector.ReadSettings();
    }
    // Collects the calculated bits of every passing sent so far, in sending order, and fails if
    // one of them is not a flag. Nothing is cleared, so a second call returns the earlier flags as
    // well.
    std::vector<uint32_t> SentFlags() const {
        std::vector<uint32_t> flags;
        for (const auto& message : owner.SentWith(VDM_Passings)) {
            for (const CBasePassing& passing : PassingsOf(message.payload, true)) {
                EXPECT_EQ(passing.GetBits(), CSDKPassing::kBitsFlag);
                flags.push_back(passing.GetCalculatedBits());
            }
        }
        return flags;
    }
    // Change kind 1 is the one under which a report that is not resent goes out directly.
    void Live(const std::vector<SdkEvent>& events) { connector.OnIoEvents(1, events); }

    // Members are destroyed in reverse order, so the connector goes first, while the owner it was
    // built on and the clock still exist.
    CManualClock clock{kUtc};
    TestOwner owner;
    CKTXConnector connector;
};

}  // namespace

TEST_F(KTXConnectorTest, AFreshConnectorHoldsTheDefaultLogin) {
    EXPECT_EQ(connector.GetHostName(), "localhost");
    EXPECT_EQ(connector.GetHostAddress(), "localhost");
    EXPECT_EQ(connector.GetUserName(), "tramox");
    EXPECT_EQ(connector.GetPassword(), "quarp");
    EXPECT_EQ(connector.GetRole(), 0);
    // Here -1 stands for a terminal or channel that is not configured, which differs from flag 0,
    // a configured input that raises nothing.
    EXPECT_EQ(connector.GetIoTerminalId(), -1);
    EXPECT_EQ(connector.GetSdkHandle(), 0U);
    for (size_t input = 0; input < CKTXConnector::kIoInputs; ++input) {
        EXPECT_EQ(connector.GetIoChannelFlag(input), -1);
    }
}

TEST_F(KTXConnectorTest, SettingsAreReadWithTheirDefaultsAndBadDecodersAreDropped) {
    owner.module.m_settings = {{"KTX/Hostname", "trackside"},
                               {"KTX/HostIP", "10.0.0.9"},
                               {"KTX/Username", "timer"},
                               {"KTX/IOTerminalID", "3"},
                               {"KTX/IOChannel2", "5"},
                               {"KTX/Decoders/Count", "3"},
                               {"KTX/Decoders/Decoder0/DecoderID", "4"},
                               {"KTX/Decoders/Decoder0/TimelineID", "257"},
                               {"KTX/Decoders/Decoder0/Photocell1Input", "1"},
                               {"KTX/Decoders/Decoder0/Photocell2Input", "0"},
                               {"KTX/Decoders/Decoder0/StartPulseInput", "2"},
                               {"KTX/Decoders/Decoder1/DecoderID", "5"}};
    // The count announces three decoders, but only Decoder0 is complete: Decoder1 has no timeline
    // and Decoder2 has no entries at all. Both are left out, and the remaining one is found under
    // its decoder id, 4.
    connector.ReadSettings();
    EXPECT_EQ(connector.GetHostName(), "trackside");
    EXPECT_EQ(connector.GetHostAddress(), "10.0.0.9");
    EXPECT_EQ(connector.GetUserName(), "timer");
    EXPECT_EQ(connector.GetPassword(), "quarp");
    EXPECT_EQ(connector.GetIoTerminalId(), 3);
    EXPECT_EQ(connector.GetIoChannelFlag(2), 5);
    EXPECT_EQ(connector.GetIoChannelFlag(3), -1);
    ASSERT_EQ(connector.GetDecoderSettings().size(), 1U);
    EXPECT_EQ(connector.GetDecoderSettings().at(4)->GetTimelineId(), 257U);
}

// The appliance asks for the password as typed at every connection, so it is kept sealed under
// the data folder's key, never in the clear; a password an older release stored in the clear is
// used and sealed in its place at once.
TEST_F(KTXConnectorTest, ThePasswordIsKeptSealedAndAClearOneIsSealedAtOnce) {
    TempDir data;
    const std::string keyPath = CSecretSealer::KeyPathIn(data.Path().string());
    // The key path has to be set before the settings are read, because sealing happens during that
    // read.
    connector.SetSecretKeyPath(keyPath);
    owner.module.m_settings = {{"KTX/Password", "Lx9-quarp-ZT4"}};
    connector.ReadSettings();
    EXPECT_EQ(connector.GetPassword(), "Lx9-quarp-ZT4");
    const std::string stored = owner.module.m_settings["KTX/Password"];
    EXPECT_TRUE(CSecretSealer::IsSealed(stored)) << stored;
    EXPECT_EQ(stored.find("Lx9-quarp-ZT4"), std::string::npos);
    // Saved at once: the clear one is gone from the file too.
    EXPECT_EQ(owner.module.m_savedSettings["KTX/Password"], stored);
    EXPECT_TRUE(std::filesystem::exists(keyPath));

    // The next start reads the sealed one back and leaves it as it is.
    TestOwner next;
    // Starts from the saved settings and not from the first owner's memory, so this shows that
    // what was written out is enough to get the password back after a restart.
    next.module.m_settings = owner.module.m_savedSettings;
    CKTXConnector restarted(next, {});
    restarted.SetSecretKeyPath(keyPath);
    restarted.ReadSettings();
    EXPECT_EQ(restarted.GetPassword(), "Lx9-quarp-ZT4");
    EXPECT_EQ(next.module.m_settings["KTX/Password"], stored);
    // An already sealed value causes neither another save nor a log line; sealing it again at
    // every start would rewrite the settings each time.
    EXPECT_TRUE(next.module.m_savedSettings.empty());
    EXPECT_TRUE(next.module.lines.empty());
    for (const auto& line : owner.module.lines) {
        EXPECT_EQ(line.text.find("Lx9-quarp-ZT4"), std::string::npos) << line.text;
    }
}

TEST_F(KTXConnectorTest, ASealedPasswordWithoutItsKeyGivesTheDefaultAndIsKept) {
    TempDir data;
    const std::string keyPath = CSecretSealer::KeyPathIn(data.Path().string());
    const auto sealed = CSecretSealer(keyPath).Seal("Lx9-quarp-ZT4", "KTX/Password");
    ASSERT_TRUE(sealed);
    // Removing the key file after sealing leaves a value that is recognisably sealed but cannot be
    // opened, which is a different case from a password that was never set.
    std::filesystem::remove(keyPath);
    connector.SetSecretKeyPath(keyPath);
    owner.module.m_settings = {{"KTX/Password", *sealed}};
    connector.ReadSettings();
    EXPECT_EQ(connector.GetPassword(), "quarp");
    // The sealed value stays for the key to come back; no new key is made for it.
    EXPECT_EQ(owner.module.m_settings["KTX/Password"], *sealed);
    EXPECT_FALSE(std::filesystem::exists(keyPath));
    // The single line names the key path, so whoever reads the log knows which file has to be put
    // back.
    ASSERT_EQ(owner.module.lines.size(), 1U);
    EXPECT_EQ(owner.module.lines[0].category, "ktxpassword");
    EXPECT_NE(owner.module.lines[0].text.find(keyPath), std::string::npos);
}

TEST_F(KTXConnectorTest, WithoutAKeyThePasswordIsNotStoredAgain) {
    connector.SetSecretKeyPath(std::string());
    owner.module.m_settings = {{"KTX/Password", "Lx9-quarp-ZT4"}};
    // The password still takes effect for this run, but with no key to seal it nothing is saved.
    // The one log line reports that without quoting the password.
    connector.ReadSettings();
    EXPECT_EQ(connector.GetPassword(), "Lx9-quarp-ZT4");
    EXPECT_TRUE(owner.module.m_savedSettings.empty());
    ASSERT_EQ(owner.module.lines.size(), 1U);
    EXPECT_EQ(owner.module.lines[0].category, "ktxpassword");
    EXPECT_EQ(owner.module.lines[0].text.find("Lx9-quarp-ZT4"), std::string::npos);
}

TEST_F(KTXConnectorTest, ALivePassingGoesOutAsOneVdmPassingsAndOneOfAnUnknownLoopNot) {
    ConfigureDecoder(4);
    // Both passings arrive in one batch, yet the one of loop 8, which has no decoder, is dropped
    // without a log line and does not hold back the other.
    connector.OnPassings(1, {Passing(1, 4, false), Passing(2, 8, false)});
    const auto sent = owner.SentWith(VDM_Passings);
    ASSERT_EQ(sent.size(), 1U);
    // Eight bytes precede the records: the four-byte marker and the four-byte count.
    ASSERT_EQ(sent[0].payload.size(), 8U + CBasePassing::kPackedSize);
    EXPECT_EQ(Bytes(sent[0].payload.begin(), sent[0].payload.begin() + 8),
              WireBytes().I32(-1).U32(1).Get());
    const auto passings = PassingsOf(sent[0].payload, true);
    ASSERT_EQ(passings.size(), 1U);
    EXPECT_EQ(passings[0].GetDecoderPassingId(), 1U);
    // The report knows only its loop; the decoder id and the timeline come from the decoder
    // configured for that loop.
    EXPECT_EQ(passings[0].GetDecoderId(), 4U);
    EXPECT_EQ(passings[0].GetTimelineId(), 0x0104U);
    EXPECT_EQ(passings[0].GetTransponderCode(), 1001U);
    EXPECT_EQ(passings[0].GetUtcTime(), kUtc + 1000);
    EXPECT_TRUE(owner.module.lines.empty());
}

// Only a live report adds a passing: a changed or removed one corrects a passing that went out
// before, and a resent one is held for the consoles to take.
TEST_F(KTXConnectorTest, OnlyLiveReportsGoOutAndResentOnesAreHeldWhateverTheirKind) {
    // Each case feeds one passing and one photocell event, so a count of 2 means that both took
    // the same route. "sent" counts VDM_Passings messages and "held" the reports kept back.
    struct Case {
        int change;
        bool resent;
        size_t sent;
        size_t held;
    };
    // Kind 0 is held with or without the resent bit. Kind 1 goes out live and is held when resent.
    // Kinds 2 and 3 are neither sent nor held, even when resent, and kind 4 is ignored likewise.
    const Case cases[] = {{0, false, 0, 2}, {0, true, 0, 2}, {1, false, 2, 0}, {1, true, 0, 2},
                          {2, false, 0, 0}, {2, true, 0, 0}, {3, false, 0, 0}, {3, true, 0, 0},
                          {4, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("change " + std::to_string(c.change) + (c.resent ? " resent" : ""));
        // A new owner and connector for each case keep the counts from adding up across cases,
        // which is why the decoder is set up here and not through the fixture.
        TestOwner caseOwner;
        CKTXConnector caseConnector(caseOwner, {});
        CSDKDecoder decoder(caseOwner.module);
        decoder.SetId(4);
        decoder.SetDecoderId(4);
        decoder.SetTimelineId(0x0104);
        decoder.SetDeviceNumber(0x77);
        // Decoder inputs count from 1 and event inputs from 0, so input 1 here matches the event
        // for input 0 below.
        decoder.SetPhotocell1Input(1);
        caseConnector.SetDecoderSetting(decoder);

        caseConnector.OnPassings(c.change, {Passing(31, 4, c.resent)});
        caseConnector.OnIoEvents(c.change, {IoEvent(0, 0x77, c.resent)});
        const auto sent = caseOwner.SentWith(VDM_Passings);
        EXPECT_EQ(sent.size(), c.sent);
        EXPECT_EQ(caseConnector.GetHeldPassingCount(), c.held);
        if (sent.size() == 2) {
            // The live passing carries the appliance's passing id, the photocell its event id.
            const auto passing = PassingsOf(sent[0].payload, true).at(0);
            EXPECT_EQ(passing.GetId(), 31U);
            EXPECT_EQ(passing.GetDecoderPassingId(), 31U);
            const auto photocell = PassingsOf(sent[1].payload, true).at(0);
            EXPECT_EQ(photocell.GetId(), 500U);
            EXPECT_EQ(photocell.GetBits(), CSDKPassing::kBitsPhotocell1);
        }
        EXPECT_TRUE(caseOwner.module.lines.empty());
    }
}

// A correction of a flag input raises no flag a second time.
TEST_F(KTXConnectorTest, AChangedOrRemovedFlagInputRaisesNothing) {
    ConfigureFlags(false);
    connector.OnIoEvents(2, {IoEvent(3)});
    connector.OnIoEvents(3, {IoEvent(4)});
    EXPECT_TRUE(SentFlags().empty());
    EXPECT_EQ(connector.GetLastAutomaticFlag(), 0);
}

TEST_F(KTXConnectorTest, ReportsWhoseTimesLieOutOfRangeAreRefusedWithALogLine) {
    ConfigureDecoder(4, 0x77);
    ConfigureFlags(false);
    // Far below any time: a million microseconds from it is beyond the range.
    constexpr int64_t kFar = std::numeric_limits<int64_t>::min() + 5;
    // In each refused report the local and UTC times are so far apart that their difference does
    // not fit into 64 signed bits. For the flag event, 1'000'000 minus (min + 5) is 2^63 +
    // 999'995, beyond the maximum of 2^63 - 1. The resent passing and the trigger overflow in the
    // other direction.
    SdkPassing live = Passing(1, 4, false);
    live.localTime = std::numeric_limits<int64_t>::max();
    live.utcTime = kFar;
    SdkPassing resent = Passing(2, 4, true);
    resent.utcTime = std::numeric_limits<int64_t>::max();
    resent.localTime = kFar;
    SdkIoEvent flag = IoEvent(3);
    flag.utcTime = kFar;
    flag.localTime = 1'000'000;
    SdkPassingTrigger trigger;
    trigger.loopId = 4;
    trigger.transponder = 77;
    trigger.utcTime = 1'000'000;
    trigger.localTime = kFar;
    // The good passing shares the batch with the two bad ones, to show that a refusal skips one
    // report and not the rest of the batch.
    connector.OnPassings(1, {live, resent, Passing(3, 4, false)});
    connector.OnIoEvents(1, {flag});
    connector.OnPassingTriggers(1, {trigger});
    // The passing in range still goes out.
    const auto sent = owner.SentWith(VDM_Passings);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(PassingsOf(sent[0].payload, true).at(0).GetId(), 3U);
    // A refused resent passing is not held either, so it cannot reach a console later by way of an
    // update.
    EXPECT_EQ(connector.GetHeldPassingCount(), 0U);
    EXPECT_TRUE(owner.SentWith(VDM_SinglePassing).empty());
    EXPECT_EQ(owner.module.Texts(),
              (std::vector<std::string>{
                  "Refused the passing 1 of the appliance: its local and UTC times lie out of range",
                  "Refused the resent passing 2 of the appliance: its local and UTC times lie out "
                  "of range",
                  "Refused the I/O event 503 of the appliance: its local and UTC times lie out of "
                  "range",
                  "Refused the passing trigger of transponder 77 of the appliance: its local and "
                  "UTC times lie out of range"}));
    EXPECT_EQ(owner.module.lines.at(0).category, "passingtime");
}

TEST_F(KTXConnectorTest, ResentPassingsAreHeldAndGoOutWholeAtMostOnceASecond) {
    ConfigureDecoder(4);
    CMessage process(VDM_ProcessSdk, 3, 0, 0);
    // Two reports of one passing leave one held passing; a loop without decoder is held but
    // not sent.
    connector.OnPassings(0, {Passing(1, 4, true), Passing(1, 4, true), Passing(2, 9, true)});
    EXPECT_TRUE(owner.SentWith(VDM_Passings).empty());
    // The first processing sends without waiting. Passing 2 stays out of both the update and the
    // logged count because loop 9 has no decoder, though it remains held.
    connector.ProcessSdkMessages(process);
    auto updates = owner.SentWith(VDM_PassingUpdate);
    ASSERT_EQ(updates.size(), 1U);
    auto passings = PassingsOf(updates[0].payload, false);
    ASSERT_EQ(passings.size(), 1U);
    EXPECT_EQ(passings[0].GetId(), 1U);
    EXPECT_EQ(passings[0].GetNoise(), 0);
    EXPECT_EQ(owner.module.Texts(), std::vector<std::string>{"Found 1 historical passings."});
    EXPECT_EQ(owner.module.lines[0].category, "restorepassings");

    // More batches within the second wait; the processing after it sends them all at once.
    for (uint32_t batch = 0; batch < 5; ++batch) {
        // The five batches arrive 0.1 to 0.5 s after the first update, inside the one-second
        // limit, so processing them sends nothing yet.
        clock.Advance(100'000);
        connector.OnPassings(0, {Passing(10 + batch, 4, true)});
        connector.ProcessSdkMessages(process);
    }
    EXPECT_EQ(owner.SentWith(VDM_PassingUpdate).size(), 1U);
    clock.Advance(500'000);
    // The clock now stands exactly one second after the first update. CheckTimeSync also sends a
    // waiting update, so held passings go out even if no further SDK message arrives.
    connector.CheckTimeSync();
    updates = owner.SentWith(VDM_PassingUpdate);
    ASSERT_EQ(updates.size(), 2U);
    // An update carries the full set and not just the additions: passing 1 again plus passings 10
    // to 14. The held count below is 7 because it includes the one of loop 9.
    EXPECT_EQ(PassingsOf(updates[1].payload, false).size(), 6U);
    // Nothing new: nothing sent.
    clock.Advance(5'000'000);
    connector.ProcessSdkMessages(process);
    EXPECT_EQ(owner.SentWith(VDM_PassingUpdate).size(), 2U);
    EXPECT_EQ(connector.GetHeldPassingCount(), 7U);
}

TEST_F(KTXConnectorTest, AConsoleTakesHeldPassingsOut) {
    ConfigureDecoder(4);
    connector.OnPassings(0, {Passing(1, 4, true), Passing(2, 4, true)});
    CMessage request(VDM_RestorePassings, 3, 0, 0);
    // The request is a count of three followed by pairs of kind and id, where kind 1 is a passing
    // and kind 0 an I/O event: (1, 2), (1, 77) and (0, 2). Only the first is held. The last has
    // the id of a held passing but the other kind, so it must not match.
    request.PutUInt32(3).PutUInt32(1).PutUInt32(2).PutUInt32(1).PutUInt32(77).PutUInt32(0);
    request.PutUInt32(2);  // an I/O event that is not held
    // The handler reads from the current position, so the message is set back to its start after
    // writing.
    request.Rewind();
    connector.HandleRestorePassings(request);
    const auto sent = owner.SentWith(VDM_Passings);
    ASSERT_EQ(sent.size(), 1U);
    const auto passings = PassingsOf(sent[0].payload, true);
    ASSERT_EQ(passings.size(), 1U);
    EXPECT_EQ(passings[0].GetId(), 2U);
    // What is still held goes out again.
    const auto updates = owner.SentWith(VDM_PassingUpdate);
    ASSERT_EQ(updates.size(), 1U);
    EXPECT_EQ(PassingsOf(updates[0].payload, false).at(0).GetId(), 1U);
    // Taking a passing out removes it from the held ones, so the same request cannot add it a
    // second time.
    EXPECT_EQ(connector.GetHeldPassingCount(), 1U);
}

TEST_F(KTXConnectorTest, RestrictedAutomaticFlags) {
    ConfigureFlags(true);
    // Flag 1 is accepted, 3 is refused after 1, 2 and 5 are accepted, and 4 is refused after 5. A
    // refused flag does not become the last one, so the result below is 5 and not 4. The numbers
    // sent are calculated bits: flags 1, 2 and 5 become 0, 1 and 16.
    Live({IoEvent(1), IoEvent(3), IoEvent(2), IoEvent(5), IoEvent(4)});
    // Warm-up, green, finish (finish kind 2 times 8).
    EXPECT_EQ(SentFlags(), (std::vector<uint32_t>{0, 1, 16}));
    EXPECT_EQ(owner.module.Texts(), (std::vector<std::string>{"Flag 3 not allowed after flag 1",
                                                              "Flag 4 not allowed after flag 5"}));
    EXPECT_EQ(owner.module.lines[0].category, "ioterminalflag");
    EXPECT_EQ(owner.module.lines[0].level, 50);
    EXPECT_EQ(connector.GetLastAutomaticFlag(), 5);
}

TEST_F(KTXConnectorTest, UnrestrictedFlagsOnceEachAndOnlyFromTheFlagTerminal) {
    ConfigureFlags(false);
    SdkIoEvent otherTerminal = IoEvent(3);
    otherTerminal.terminalId = kFlagTerminal + 1;
    // Only two of these raise a flag. The second 3 repeats the last flag, inputs 0 and 7 are
    // mapped to flag 0, input 200 lies outside the configured inputs 0 to 7, and the last event
    // comes from terminal 10 instead of 9. None of them is logged.
    Live({IoEvent(3), IoEvent(3), IoEvent(4), IoEvent(0), IoEvent(7), IoEvent(200), otherTerminal});
    EXPECT_EQ(SentFlags(), (std::vector<uint32_t>{2, 4}));  // yellow, red
    EXPECT_TRUE(owner.module.lines.empty());

    // The run already shows red: the same input raises nothing.
    CMessage current(VDM_CurrentFlag, 3, 0, 0);
    current.PutInt32(2);
    current.Rewind();
    // The reported flag replaces the connector's own last flag, so input 2 now counts as a repeat
    // although this connector never raised flag 2 itself.
    connector.HandleMessage0x0146(current);
    EXPECT_EQ(connector.GetLastAutomaticFlag(), 2);
    Live({IoEvent(2)});
    EXPECT_EQ(SentFlags().size(), 2U);
}

TEST_F(KTXConnectorTest, PhotocellsAndTheStartPulseOfAConfiguredDevice) {
    ConfigureDecoder(4, 0x77);
    struct Case {
        uint32_t input;  // the event's input number; the decoder's inputs count from 1
        uint8_t bits;
        uint8_t passingBits;
        uint32_t calculatedBits;
    };
    for (const Case& c :
         {Case{0, CSDKPassing::kBitsPhotocell1, 2, 0}, Case{1, CSDKPassing::kBitsFlag, 1, 1}}) {
        SCOPED_TRACE(c.input);
        // The event's device id is longer than the decoder's device number; the low 32 bits, 0x77,
        // are enough for a match.
        const auto passing = connector.MakeIoPassing(IoEvent(c.input, 0xAB'0000'0077ULL));
        ASSERT_NE(passing, nullptr);
        EXPECT_EQ(passing->GetBits(), c.bits);
        EXPECT_EQ(passing->GetPassingBits(), c.passingBits);
        EXPECT_EQ(passing->GetCalculatedBits(), c.calculatedBits);
        EXPECT_EQ(passing->GetTransponderCode(), 0U);
        EXPECT_EQ(passing->GetDecoderKey(), 4U);
        EXPECT_EQ(passing->GetDecoderId(), 4U);
        EXPECT_EQ(passing->GetId(), 500 + c.input);
    }
    // Event input 5 is the decoder's input 6, which is assigned to nothing, so no passing is made.
    // A null result is how the caller learns that an event is not for a decoder.
    EXPECT_EQ(connector.MakeIoPassing(IoEvent(5, 0x77)), nullptr);  // no input of the decoder
    EXPECT_EQ(connector.MakeIoPassing(IoEvent(0, 0x78)), nullptr);  // no decoder of the device

    // A live start pulse goes out as a green flag passing; a resent one is held.
    Live({IoEvent(1, 0x77)});
    const auto flags = SentFlags();
    EXPECT_EQ(flags, std::vector<uint32_t>{1});
    connector.OnIoEvents(0, {IoEvent(0, 0x77, true)});
    EXPECT_EQ(connector.GetHeldPassingCount(), 1U);
}

TEST_F(KTXConnectorTest, TheIoSettingsForAConsole) {
    ConfigureFlags(true);
    CMessage request(VDM_GetIOEvents, 3, 0, 0);
    const auto reply = connector.HandleGetIOEvents(request);
    ASSERT_NE(reply, nullptr);
    // The reply holds the flag terminal, the restriction as 1 or 0, and then the flags of inputs 0
    // to 7 in order. The final two are 0 because inputs 6 and 7 raise none.
    EXPECT_EQ(Content(*reply), WireBytes()
                                   .I32(kFlagTerminal)
                                   .I32(1)
                                   .U32(0)
                                   .U32(1)
                                   .U32(2)
                                   .U32(3)
                                   .U32(4)
                                   .U32(5)
                                   .U32(0)
                                   .U32(0)
                                   .Get());
}

namespace {

// The simulated SDK, noting the order in which the connector releases its handles.
class ReleaseRecordingSdk : public CSimulatedSdk {
public:
    // The list is kept by reference because the SDK is gone, together with the connector, by the
    // time the test looks at the order.
    ReleaseRecordingSdk(std::shared_ptr<CSimulatedAppliance> appliance,
                        std::vector<std::string>& released)
        : CSimulatedSdk(std::move(appliance)), m_released(released) {}
    // Each override notes the call and still runs the simulated release, so the SDK's own state
    // stays right.
    void SdkDealloc(SdkHandle sdk) override {
        Release("sdk", [&] { CSimulatedSdk::SdkDealloc(sdk); });
    }
    void HandleDealloc(SdkHandle sdk, SdkHandle handle) override {
        Release("appliance", [&] { CSimulatedSdk::HandleDealloc(sdk, handle); });
    }
    void EventDataHandleDealloc(SdkHandle handle, SdkHandle events) override {
        Release("events", [&] { CSimulatedSdk::EventDataHandleDealloc(handle, events); });
    }

private:
    // Notes the connector's calls, not the ones the SDK makes itself while releasing.
    template <typename Call>
    void Release(const char* what, Call call) {
        // Only an outermost call is noted. If the simulated SDK releases a handle from within
        // SdkDealloc, that nested call finds m_inside set and adds nothing to the list.
        if (!m_inside) {
            m_released.push_back(what);
        }
        const bool outer = !m_inside;
        m_inside = true;
        call();
        // Only the outermost call clears the mark. A nested call has outer false and leaves it
        // set, so further releases within the same outer call stay unrecorded too.
        m_inside = !outer;
    }

    std::vector<std::string>& m_released;
    bool m_inside = false;
};

}  // namespace

TEST(KTXConnectorLifetimeTest, ReleasesTheApplianceBeforeTheSdkAndNothingWithoutSdk) {
    CManualClock clock{kUtc};
    // Declared outside the inner block, since the releases happen when the connector is destroyed
    // at the end of that block and are checked afterwards.
    std::vector<std::string> released;
    {
        TestOwner owner;
        auto appliance = std::make_shared<CSimulatedAppliance>(SimulatorScenario::BuiltIn(), clock);
        CKTXConnector connector(owner, [&](CBaseModule&) {
            return std::make_unique<ReleaseRecordingSdk>(appliance, released);
        });
        connector.InitSdk();
        EXPECT_NE(connector.GetSdkHandle(), 0U);
        EXPECT_NE(connector.GetApplianceHandle(), 0U);
    }
    // The appliance handle was obtained through the SDK handle and its release still needs it, so
    // the SDK has to go last.
    EXPECT_EQ(released, (std::vector<std::string>{"appliance", "sdk"}));

    released.clear();
    {
        TestOwner owner;
        // A factory that yields no SDK leaves the connector with handle 0. Initialising,
        // processing a message and destroying it must all cope with that.
        CKTXConnector connector(owner, [](CBaseModule&) { return nullptr; });
        connector.InitSdk();
        EXPECT_EQ(connector.GetSdkHandle(), 0U);
        CMessage process(VDM_ProcessSdk, 3, 0, 0);
        connector.ProcessSdkMessages(process);  // nothing to process, nothing breaks
    }
    EXPECT_TRUE(released.empty());
}
