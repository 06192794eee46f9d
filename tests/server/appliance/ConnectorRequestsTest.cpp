// Console requests about ports and decoders, sent to module 3 on a simulated appliance: the port
// and decoder lists, ports opened and closed, decoder settings, loops, devices and Quarnets made
// or deleted on the appliance, the system setup's picture and short requests.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BasePassing.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMPort.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SDKPort.h"
#include "server/appliance/SdkAccessors.h"
#include "tests/server/appliance/ModuleOnAppliance.h"
#include "tests/server/appliance/SimulatorTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// Device 5001 is on loop 1 and the tests find its decoder under key 1. Devices 5002 and 9001 are
// on no loop here and are found under their own device ids.
constexpr const char* kScenario = R"({
    "systemSetup": {"name": "Club", "timeZone": "Europe/Amsterdam"},
    "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"},
                {"id": 5002, "type": 51, "ip": "10.0.0.6"},
                {"id": 9001, "type": 53, "ip": "10.0.0.9"}],
    "loops": [{"id": 1, "name": "Finish"}]})";

// A port record: a TCP/IP host with some serial fields the server keeps as sent, after its id
// when it has one.
Bytes Port(std::optional<uint32_t> id, int32_t valueA, const std::string& host, int32_t tcpPort) {
    WireBytes bytes;
    // The test is for presence, not for the value: id 0 is written as four bytes like any other
    // id.
    if (id) {
        bytes.U32(*id);
    }
    // The record has no field names or tags, so the order and width of these writes are the
    // format. A field added or moved here changes both the requests sent and the records expected
    // back.
    bytes.U8(1).I32(valueA).I32(7).U8(3).I32(9600).U8(8).U8(0).U8(1).Text(host).I32(tcpPort);
    return bytes.Text("second").Text("third").I32(11).I32(12).Get();
}

// A console's request: its new record whole, with the id the record has at the console (0).
Bytes PortRequest(const std::string& host) {
    return Port(0, 0, host, 5400);
}

// The port the server keeps for it: open, reached at the decoder's address and connection kind.
Bytes PortRecord(uint32_t id, const std::string& host) {
    // Three fields differ from PortRequest: the id is the server's, the first value is 1 instead
    // of 0, and the TCP port is 0 instead of 5400. The remaining fields must come back byte for
    // byte.
    return Port(id, 1, host, 0);
}

// The settings a console sends back for a decoder it received, with its own changes.
Bytes DecoderSettings(ModuleOnAppliance& harness, uint32_t key, uint32_t timeline,
                      uint8_t quarnetMode = 255, uint8_t quarnetValue = 255) {
    // A key the connector does not know, such as 4444, leaves this decoder at its defaults. The
    // result is still a complete settings record, so a test can tell an unknown decoder from a
    // short request.
    CDMDecoder decoder;
    if (const auto it = harness.connector->GetDecoders().find(key);
        it != harness.connector->GetDecoders().end()) {
        // The decoder goes through its own wire form, as it would on the way to a console, so the
        // settings sent back start from what the server holds and not from blank fields.
        CMessage received(VDM_DecoderAdded, 3, 0, 0);
        it->second->WriteTo(received);
        CVxBuffer reader = Received(Content(received));
        uint32_t id = 0;
        // WriteTo puts the id in front of the record and Read is called for what follows it, so
        // the id has to be taken off first. It is set again from the key below.
        reader.GetUInt32(id);
        decoder.Read(reader);
    }
    decoder.SetId(key);
    decoder.SetTimelineId(timeline);
    decoder.SetQuarnetMode(quarnetMode);
    decoder.SetQuarnetValue(quarnetValue);
    // This message serves as a buffer: its ids are all 0 because just its content is returned.
    CMessage buffer(0, 0, 0, 0);
    decoder.WriteSettings(buffer);
    return Content(buffer);
}

// The appliance's records as another server's session sees them now.
template <typename Record>
std::vector<Record> ApplianceList(ModuleOnAppliance& harness, SdkList list) {
    // A fresh session joins the appliance for each call, so the list shows what really reached the
    // appliance and not what the connector under test believes. The records are copied because the
    // session ends with this function.
    simtest::TestServer viewer(harness.appliance);
    viewer.Join();
    std::vector<Record> records;
    for (const SdkObject* object = viewer.sdk.GetHead(viewer.handle, list); object != nullptr;
         object = viewer.sdk.GetNext(viewer.handle, list)) {
        // An object that is not of the asked record type gives null here and is left out, so a
        // test that counts records counts those of one type.
        if (const auto* record = SdkAs<Record>(object)) {
            records.push_back(*record);
        }
    }
    return records;
}

std::string LoopUserData(ModuleOnAppliance& harness, int32_t loopId, const std::string& key) {
    simtest::TestServer viewer(harness.appliance);
    viewer.Join();
    // The result of the call below is not looked at, so a caller cannot tell a missing key from an
    // empty text. Both serve as proof that the link data is gone.
    std::string value;
    viewer.sdk.GetUserData(viewer.handle, SdkList::kLoop, loopId, key, value);
    return value;
}

// Two passings the appliance took while no server was connected: it resends them on connection.
constexpr const char* kHeldPassings = R"({
    "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}], "loops": [{"id": 1}],
    "traffic": [{"at": -60, "passing": {"loop": 1, "transponder": 1234}},
                {"at": -30, "passing": {"loop": 1, "transponder": 1235}}]})";

// A console's restore of the one offer of held passings (VDM_PassingUpdate) received: the two
// passings of kHeldPassings, each named by its decoder and the appliance's id. Each must carry
// decoder 1 and its timeline 260.
Bytes RestoreOfTheOffer(const ModuleOnAppliance& server) {
    const std::vector<Bytes> offers = server.Received(VDM_PassingUpdate);
    // The checks in this function are EXPECT and not ASSERT, because a fatal GoogleTest assertion
    // returns without a value and so cannot be used in a function that returns one. That is why
    // the empty case needs its own return below.
    EXPECT_EQ(offers.size(), 1U) << "offers of held passings";
    WireBytes request;
    if (offers.empty()) {
        return request.Get();
    }
    CVxBuffer buffer = Received(offers.back());
    uint32_t count = 0;
    buffer.GetUInt32(count);
    EXPECT_EQ(count, 2U) << "passings offered";
    request.U32(count);
    // The loop also stops when the buffer runs out, so a wrong count cannot keep it reading. The
    // failure is then reported once after the loop.
    for (uint32_t i = 0; i < count && !buffer.Failed(); ++i) {
        uint32_t id = 0;
        buffer.GetUInt32(id);
        CBasePassing passing(id);
        // With true the passing is read from the buffer. Its id stands in front of it and has
        // already been taken off for the constructor, so the two reads must stay in this order.
        passing.Serialize(buffer, true);
        EXPECT_EQ(passing.GetDecoderId(), 1U) << "passing " << id;
        EXPECT_EQ(passing.GetTimelineId(), 260U) << "passing " << id;
        // A restore names a passing by a pair of numbers: the low 24 bits of the decoder id, then
        // the appliance's id of the passing. For decoder 1 the mask changes nothing; 0x02000001
        // would also become 1.
        request.U32(passing.GetDecoderId() & 0x00FFFFFF).U32(passing.GetDecoderPassingId());
    }
    EXPECT_FALSE(buffer.Failed());
    return request.Get();
}

using ConnectorRequestsTest = ModuleOnApplianceTest;

}  // namespace

TEST_F(ConnectorRequestsTest, PortsGetConsecutiveIdsAndOnlyAFreeDecoderKeepsOne) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    auto list = harness.Send(VDM_PortList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Content(*list), WireBytes().U32(0).Get());
    EXPECT_EQ(list->GetDestinationProcess(), ModuleOnAppliance::kConsoleProcess);

    struct Case {
        std::string host;
        std::optional<uint32_t> decoderKey;  // none: the port is discarded
    };
    const Case cases[] = {{"10.0.0.6", 5002}, {"10.9.9.9", std::nullopt}, {"10.0.0.5", 1}};
    uint32_t expectedId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        harness.Clear();
        harness.Send(VDM_PortAdded, PortRequest(c.host));
        if (!c.decoderKey) {
            EXPECT_TRUE(harness.ReceivedIds().empty());
            // The discarded port has used up id 1. Without this step the next round would expect
            // 1, while the server gives 2.
            ++expectedId;
            continue;
        }
        const auto added = harness.Received(VDM_PortAdded);
        ASSERT_EQ(added.size(), 1U);
        EXPECT_EQ(added[0], PortRecord(expectedId, c.host));
        const CSDKDecoder& decoder = *harness.connector->GetDecoders().at(*c.decoderKey);
        EXPECT_EQ(decoder.GetPort(), static_cast<int32_t>(expectedId));
        // The port, the decoder with its times and status, and its times once more.
        const auto ids = harness.ReceivedIds();
        // Four is the least that fits the order checked here: port, decoder, times, and times
        // again at the end. What comes between the third and the last message is left open.
        ASSERT_GE(ids.size(), 4U);
        EXPECT_EQ(ids.front(), VDM_PortAdded);
        EXPECT_EQ(ids[1], VDM_DecoderChanged);
        EXPECT_EQ(ids[2], VDM_DecoderTimes);
        EXPECT_EQ(ids.back(), VDM_DecoderTimes);
        CMessage record(0, 0, 0, 0);
        // The message sent is compared with the decoder as it stands after the request. If a field
        // in the record changed after the message had gone out, the two would differ.
        decoder.WriteTo(record);
        EXPECT_EQ(harness.Received(VDM_DecoderChanged).at(0), Content(record));
        ++expectedId;
    }
    list = harness.Send(VDM_PortList);
    EXPECT_EQ(Content(*list), WireBytes()
                                  .U32(2)
                                  .Append(PortRecord(0, "10.0.0.6"))
                                  .Append(PortRecord(2, "10.0.0.5"))
                                  .Get());
}

// The new port as a console's port list writes it, whatever id the record has there: the server
// gives its own id and reads the record after the console's.
TEST_F(ConnectorRequestsTest, AConsolesNewPortReachesTheDecoderAtItsHost) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    uint32_t serverId = 0;
    // The console's id varies widely while the server counts 0, 1, 2, 3 on its own. In the last
    // round the console writes 0xFFFFFFFF and the port is found under 3.
    for (const uint32_t consoleId : {0U, 1U, 0x0102U, 0xFFFFFFFFU}) {
        SCOPED_TRACE(consoleId);
        CDMPort port;
        port.SetId(consoleId);
        port.SetKind(CDMPort::kTcpIpHost);
        port.SetHost("10.0.0.6");
        port.SetTcpPort(5403);
        port.SetPortValueA(1);
        CVxBuffer written(64);
        port.Write(written);
        harness.Clear();
        harness.Send(VDM_PortAdded, Content(written));
        EXPECT_EQ(harness.Received(VDM_PortAdded).size(), 1U);
        // The search uses the server's next id, so a port stored under the console's id would fail
        // here in every round but the first, where both are 0.
        const auto kept = harness.connector->GetPorts().find(serverId);
        ASSERT_NE(kept, harness.connector->GetPorts().end());
        EXPECT_EQ(kept->second->GetKind(), CDMPort::kTcpIpHost);
        EXPECT_EQ(kept->second->GetHost(), "10.0.0.6");
        // The host is the same in all four rounds, so the decoder moves to the newest port each
        // time: a port it already has does not keep it from getting the next.
        EXPECT_EQ(harness.connector->GetDecoders().at(5002)->GetPort(),
                  static_cast<int32_t>(serverId));
        // A server that took the record for longer than it is would run out of bytes and log this
        // line instead of opening the port.
        EXPECT_FALSE(harness.Logged("Short request 0x0021 refused"));
        ++serverId;
    }
}

TEST_F(ConnectorRequestsTest, ClosingAPortFreesItsDecoder) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    // The decoder is put on a timeline before its port is opened, so that it has settings for the
    // close to remove. Their count is 1 before the close and must be 0 after it.
    harness.Send(VDM_DecoderChanged, DecoderSettings(harness, 5002, 0x0104));
    harness.Send(VDM_PortAdded, PortRequest("10.0.0.6"));
    ASSERT_EQ(harness.connector->GetPorts().size(), 1U);
    ASSERT_EQ(harness.connector->GetDecoderSettings().count(5002), 1U);

    harness.Clear();
    harness.Send(VDM_ClosePort, WireBytes().U32(9).Get());
    EXPECT_TRUE(harness.ReceivedIds().empty()) << "an unknown port changes nothing";

    harness.Send(VDM_ClosePort, WireBytes().U32(0).Get());
    const CSDKDecoder& decoder = *harness.connector->GetDecoders().at(5002);
    // Port -1 stands for no port, since 0 is a valid id and is the one just closed.
    EXPECT_EQ(decoder.GetPort(), -1);
    EXPECT_EQ(decoder.GetConnectionState(), 0);
    EXPECT_EQ(harness.connector->GetDecoderSettings().count(5002), 0U);
    const auto closed = harness.Received(VDM_ClosePort);
    ASSERT_EQ(closed.size(), 1U);
    // The request names the port by its id alone, but the clients get the whole record back. It
    // must be the last message, after those about the freed decoder.
    EXPECT_EQ(closed[0], PortRecord(0, "10.0.0.6"));
    EXPECT_EQ(harness.ReceivedIds().back(), VDM_ClosePort);
    EXPECT_TRUE(harness.connector->GetPorts().empty());
}

// A decoder whose cable is pulled is hidden, so a console's attempt to reach it gets no port;
// plugged in again it gets one. A not-configured decoder unplugged gets no loop from an
// assignment; plugged in again, the next assignment connects it.
TEST_F(ConnectorRequestsTest, AnUnpluggedDecoderIsNotReachedUntilItIsPluggedInAgain) {
    // The traffic times are in seconds and Pass takes microseconds. The steps of 10, 1 and 9
    // million below add up to 20 seconds: both devices are unplugged after the first step and
    // plugged in again after the last.
    ModuleOnAppliance& harness = Make(R"({
        "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}, {"id": 5002, "ip": "10.0.0.6"}],
        "loops": [{"id": 1, "name": "Finish"}],
        "traffic": [{"at": 10, "unplug": {"device": 5001}}, {"at": 10, "unplug": {"device": 5002}},
                    {"at": 20, "replug": {"device": 5001}}, {"at": 20, "replug": {"device": 5002}}]})");
    const Bytes assignment =
        WireBytes().I32(5002).Text("10.0.0.6").Text("Split").Text("").I32(0).U8(0).I32(0).Get();
    harness.Start();
    harness.ConnectAsMaster();
    // The reference is kept through unplugging and plugging in again, so the checks below follow
    // one decoder object whose state changes in place.
    const CSDKDecoder& decoder = *harness.connector->GetDecoders().at(1);
    ASSERT_EQ(decoder.GetHidden(), 0);
    ASSERT_EQ(harness.connector->GetDecoders().count(5002), 1U);
    harness.Pass(10'000'000);
    EXPECT_EQ(decoder.GetOnline(), 0);
    EXPECT_EQ(decoder.GetHidden(), 1);
    EXPECT_EQ(decoder.GetConnectionState(), 0);
    harness.Clear();
    harness.Send(VDM_PortAdded, PortRequest("10.0.0.5"));
    EXPECT_TRUE(harness.Received(VDM_PortAdded).empty());
    EXPECT_TRUE(harness.connector->GetPorts().empty());
    const auto onLoop = [&] {
        // The appliance's own device records decide, not the connector's decoders. A negative loop
        // id means no loop, and a device that is not listed counts as not on a loop either.
        for (const SdkDevice& device : ApplianceList<SdkDevice>(harness, SdkList::kDevice)) {
            if (device.id == 5002) {
                return device.loopId >= 0;
            }
        }
        return false;
    };
    harness.Send(VDM_AssignDecoder, assignment);
    // The assignment gets a second to take effect before its absence is checked, so that a late
    // connection would be noticed. This also moves the clock to 11 seconds, still short of the
    // replug at 20.
    harness.Pass(1'000'000);
    EXPECT_TRUE(harness.connector->GetPorts().empty()) << "an unplugged decoder is not connected";
    EXPECT_FALSE(onLoop());

    harness.Pass(9'000'000);
    EXPECT_EQ(decoder.GetOnline(), 1);
    EXPECT_EQ(decoder.GetHidden(), 0);
    harness.Clear();
    harness.Send(VDM_PortAdded, PortRequest("10.0.0.5"));
    EXPECT_EQ(harness.Received(VDM_PortAdded).size(), 1U);
    ASSERT_EQ(harness.connector->GetPorts().size(), 1U);
    EXPECT_EQ(decoder.GetPort(),
              static_cast<int32_t>(harness.connector->GetPorts().begin()->first));

    // The assignment sent while the device was unplugged is not caught up on when it returns. The
    // device gets its loop when the same bytes are sent a second time.
    EXPECT_FALSE(onLoop());
    harness.Send(VDM_AssignDecoder, assignment);
    harness.Pass(1'000'000);
    EXPECT_TRUE(onLoop()) << "plugged in again, it is put on the new loop";
    // The new loop present, its decoder is connected on a port of its own.
    const auto connected = std::find_if(
        harness.connector->GetDecoders().begin(), harness.connector->GetDecoders().end(),
        [](const auto& entry) { return entry.second->GetIpAddress() == 0x0600000A; });
    ASSERT_NE(connected, harness.connector->GetDecoders().end());
    EXPECT_NE(connected->second->GetConnectionState(), 0);
    EXPECT_GE(connected->second->GetPort(), 0);
    EXPECT_EQ(harness.connector->GetPorts().size(), 2U);
}

TEST_F(ConnectorRequestsTest, TheDecoderListCarriesTimesAndTheSetupsTimeZone) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    const auto reply = harness.Send(VDM_GetDecoders);
    ASSERT_NE(reply, nullptr);
    const auto& decoders = harness.connector->GetDecoders();
    ASSERT_EQ(decoders.size(), 3U);
    CMessage expected(0, 0, 0, 0);
    expected.PutUInt32(3);
    // The order matters, as the reply is compared byte by byte: ascending keys, and for each
    // decoder its record followed directly by its times, not all records first and all times
    // after.
    for (const uint32_t key : {1U, 5002U, 9001U}) {
        decoders.at(key)->WriteTo(expected);
        decoders.at(key)->WriteTimes(expected);
    }
    EXPECT_EQ(
        Content(*reply),
        WireBytes().Append(Content(expected)).U8(1).U32(0).I32(0).Text("Europe/Amsterdam").Get());
}

TEST_F(ConnectorRequestsTest, WithoutAnApplianceTheDecoderListIsEmpty) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    // The module has started but has not connected to an appliance. The console still gets a
    // complete reply: a count of 0, then the same closing fields as in a filled list, with the
    // first of them 0 instead of 1 and an empty time zone.
    const auto reply = harness.Send(VDM_GetDecoders);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(Content(*reply), WireBytes().U32(0).U8(0).U32(0).I32(0).Text("").Get());
}

TEST_F(ConnectorRequestsTest, ADecoderOnATimelineIsConfiguredAndOffItIsForgotten) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    harness.Send(VDM_DecoderChanged, DecoderSettings(harness, 5002, 0x0104));
    // Both this map and the decoder below are held by reference, so the later checks see the live
    // state. They rely on the connector changing the decoder in place and not replacing it.
    const auto& settings = harness.connector->GetDecoderSettings();
    ASSERT_EQ(settings.count(5002), 1U);
    EXPECT_EQ(settings.at(5002)->GetTimelineId(), 0x0104U);
    const CSDKDecoder& decoder = *harness.connector->GetDecoders().at(5002);
    EXPECT_EQ(decoder.GetConnectionState(), 1);
    CMessage record(0, 0, 0, 0);
    decoder.WriteTo(record);
    ASSERT_EQ(harness.Received(VDM_DecoderChanged).size(), 1U);
    EXPECT_EQ(harness.Received(VDM_DecoderChanged)[0], Content(record));

    harness.Clear();
    // Timeline 0 means on no timeline. The settings go, but the decoder itself stays in the list
    // and its clients are told of the change once.
    harness.Send(VDM_DecoderChanged, DecoderSettings(harness, 5002, 0));
    EXPECT_EQ(settings.count(5002), 0U);
    EXPECT_EQ(decoder.GetConnectionState(), 0);
    EXPECT_EQ(harness.Received(VDM_DecoderChanged).size(), 1U);

    harness.Clear();
    harness.Send(VDM_DecoderChanged, DecoderSettings(harness, 4444, 0x0104));
    EXPECT_TRUE(harness.ReceivedIds().empty()) << "an unknown decoder changes nothing";
}

TEST_F(ConnectorRequestsTest, AQuarnetsRadioSettingsReachTheAppliance) {
    ModuleOnAppliance& quarnet = Make(R"({"systemSetup": {"name": "Club"},
        "devices": [{"id": 9001, "type": 53, "baseStation": 7}],
        "baseStationGroups": [{"id": 1}],
        "baseStations": [{"id": 7, "group": 1, "name": "QN-7"}]})");
    quarnet.Start();
    quarnet.ConnectAsMaster();
    // Base station 7 is listed under key 1007, not under 7 and not under its device id 9001, so a
    // request about this Quarnet has to use 1007.
    ASSERT_EQ(quarnet.connector->GetDecoders().count(1007), 1U);
    // Mode 2 and value 5 differ from each other, so a server that swapped them on the way to the
    // appliance would fail the checks below.
    quarnet.Send(VDM_DecoderChanged, DecoderSettings(quarnet, 1007, 0x0104, 2, 5));
    const auto stations = ApplianceList<SdkRfBaseStation>(quarnet, SdkList::kRfBaseStation);
    ASSERT_EQ(stations.size(), 1U);
    EXPECT_EQ(stations[0].mode, 2);
    EXPECT_EQ(stations[0].setting, 5);
    // The change goes out at once; the appliance's report of it follows.
    EXPECT_GE(quarnet.Received(VDM_DecoderChanged).size(), 1U);
}

TEST_F(ConnectorRequestsTest, AssigningADecoderCreatesALoopOnlyOnTheMasterAndOnlyForAFreeDecoder) {
    const auto request = [](int32_t key, const std::string& address) {
        return WireBytes()
            .I32(key)
            .Text(address)
            .Text("Pit In")
            .Text("Pit lane entry")
            .I32(1)
            .U8(3)
            .I32(0)
            .Get();
    };
    struct Case {
        const char* name;
        bool master;
        int32_t key;
        std::string address;
        bool created;
    };
    const Case cases[] = {
        {"slave", false, -1, "10.0.0.77", false},
        {"unknown decoder", true, 4444, "10.0.0.77", false},
        {"device already on a loop", true, 5001, "10.0.0.5", false},
        {"decoder by address", true, -1, "10.0.0.77", true},
        // A console names a not-configured decoder by its key alone; the devices already on a
        // loop, which have no second address, are not that decoder.
        {"not-configured decoder by key", true, 5002, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleOnAppliance& server = Make(kScenario);
        server.Start();
        if (c.master) {
            server.ConnectAsMaster();
        } else {
            server.Connect(255, 0);
            ASSERT_EQ(server.connector->GetRole(), CKTXConnector::kRoleSlave);
        }
        server.Send(VDM_AssignDecoder, request(c.key, c.address));
        // The log line is expected for the slave and must be absent in the other cases: the two
        // refusals on the master have a different cause and must not be reported as a wrong role.
        EXPECT_EQ(server.Logged("This Tramox is not the master"), !c.master);
        const auto loops = ApplianceList<SdkLoop>(server, SdkList::kLoop);
        ASSERT_EQ(loops.size(), c.created ? 2U : 1U);
        if (!c.created) {
            continue;
        }
        // The new loop is taken from the end of the appliance's list, after the one the scenario
        // began with.
        const SdkLoop& loop = loops.back();
        EXPECT_EQ(GetSdkText(loop.name), "Pit In");
        EXPECT_EQ(GetSdkText(loop.description), "Pit lane entry");
        EXPECT_TRUE(GetSdkBit(loop.flags, SdkLoop::kLapCounterSlotBit));
        EXPECT_EQ(loop.value, 3U);
        if (c.key != -1) {
            // The appliance's device is put on the new loop at once, and the link data, which
            // only served to find it, goes.
            bool onLoop = false;
            for (const SdkDevice& device : ApplianceList<SdkDevice>(server, SdkList::kDevice)) {
                onLoop = onLoop ||
                         (device.id == static_cast<uint64_t>(c.key) && device.loopId == loop.id);
            }
            EXPECT_TRUE(onLoop) << "device " << c.key << " is not on loop " << loop.id;
            EXPECT_EQ(LoopUserData(server, loop.id, "DecoderMAC"), "");
            continue;
        }
        // With no device to put on the loop, the link data stays there: the request's key -1 as
        // text, and the address by which the decoder can be found later.
        EXPECT_EQ(LoopUserData(server, loop.id, "DecoderMAC"), "-1");
        EXPECT_EQ(LoopUserData(server, loop.id, "DecoderIP"), c.address);
        EXPECT_EQ(LoopUserData(server, loop.id, "LapCounter"), "0");
    }
}

// A device is deleted by the key of its decoder. Key 4444 is unknown and changes nothing in either
// role; key 1 is the decoder on loop 1, whose loop goes on the master and stays on the slave.
TEST_F(ConnectorRequestsTest, DeletingADeviceRemovesItsLoopOnlyOnTheMaster) {
    for (const bool master : {false, true}) {
        SCOPED_TRACE(master ? "master" : "slave");
        ModuleOnAppliance& server = Make(kScenario);
        server.Start();
        if (master) {
            server.ConnectAsMaster();
        } else {
            // These arguments make the server a slave, as the assignment test above asserts for
            // the same call.
            server.Connect(255, 0);
        }
        server.Send(VDM_DeleteDevice, WireBytes().U32(4444).Get());
        EXPECT_EQ(ApplianceList<SdkLoop>(server, SdkList::kLoop).size(), 1U);
        server.Send(VDM_DeleteDevice, WireBytes().U32(1).Get());
        EXPECT_EQ(ApplianceList<SdkLoop>(server, SdkList::kLoop).size(), master ? 0U : 1U);
    }
}

TEST_F(ConnectorRequestsTest, AQuarnetWithoutGroupGetsAGroupFirst) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    ASSERT_EQ(harness.connector->GetDecoders().count(9001), 1U);
    // One request has to produce two records on the appliance, the group and then the Quarnet in
    // it. The lists are read without a Pass in between, so both must exist once Send returns.
    harness.Send(VDM_CreateQuarnet, WireBytes().I32(9001).Get());
    const auto* line = harness.FindLog(
        "No Quarnet groups found while creating Quarnet, a Quarnet group will be created");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->category, "createquarnet");
    EXPECT_EQ(line->level, 100);
    EXPECT_EQ(line->context, 9001U);
    // The group's notification brings the Quarnet into it.
    const auto groups = ApplianceList<SdkRfBaseStationGroup>(harness, SdkList::kRfBaseStationGroup);
    ASSERT_EQ(groups.size(), 1U);
    const auto stations = ApplianceList<SdkRfBaseStation>(harness, SdkList::kRfBaseStation);
    ASSERT_EQ(stations.size(), 1U);
    EXPECT_EQ(stations[0].groupId, groups[0].id);

    // With a group, the next one goes straight into it.
    harness.Clear();
    // The same device is named again. The request is not refused as a duplicate but adds a second
    // base station, and the empty log shows that no further group was announced.
    harness.Send(VDM_CreateQuarnet, WireBytes().I32(9001).Get());
    EXPECT_TRUE(harness.lines.empty());
    EXPECT_EQ(ApplianceList<SdkRfBaseStation>(harness, SdkList::kRfBaseStation).size(), 2U);
}

TEST_F(ConnectorRequestsTest, ThePictureIsSentWhenTheSetupHasOne) {
    class PictureSdk : public CSimulatedSdk {
    public:
        using CSimulatedSdk::CSimulatedSdk;
        // The other calls keep the simulated behaviour. Returning true reports that there is a
        // picture, and its four bytes are what the message must carry after their count.
        bool SystemSetupPictureGet(SdkHandle, std::vector<uint8_t>& data) override {
            data = {0x89, 'P', 'N', 'G'};
            return true;
        }
    };
    ModuleOnAppliance& withPicture =
        Make(kScenario, [](std::shared_ptr<CSimulatedAppliance> appliance) {
            return std::make_unique<PictureSdk>(std::move(appliance));
        });
    withPicture.Start();
    withPicture.ConnectAsMaster();
    withPicture.Send(VDM_GetSystemSetupPicture);
    const auto pictures = withPicture.Received(VDM_SystemSetupPicture);
    ASSERT_EQ(pictures.size(), 1U);
    EXPECT_EQ(pictures[0], WireBytes().U32(4).U8(0x89).U8('P').U8('N').U8('G').Get());
    // Answered once per request.
    withPicture.Pass(5'000'000);
    // The count is taken over everything received since the start, so it stays at 1 only if the
    // passing of five seconds does not send the picture again.
    EXPECT_EQ(withPicture.Received(VDM_SystemSetupPicture).size(), 1U);

    // The simulated setups have none: nothing is sent.
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    harness.Send(VDM_GetSystemSetupPicture);
    EXPECT_TRUE(harness.Received(VDM_SystemSetupPicture).empty());
}

TEST_F(ConnectorRequestsTest, ShortRequestsAreLoggedAndIgnored) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    harness.ConnectAsMaster();
    const size_t portsBefore = harness.connector->GetPorts().size();
    // One byte is less than any of these requests needs, so each must be refused before it has an
    // effect. The id is logged in four hexadecimal digits, as in 0x0042 for a decoder change.
    for (const uint16_t id :
         {VDM_PortAdded, VDM_ClosePort, VDM_DecoderChanged, VDM_AssignDecoder, VDM_DeleteDevice,
          VDM_CreateQuarnet, VDM_RestorePassings, VDM_SetIOEvents}) {
        char text[64];
        std::snprintf(text, sizeof text, "Short request 0x%04X refused", id);
        SCOPED_TRACE(text);
        harness.Clear();
        harness.Send(id, WireBytes().U8(1).Get());
        const auto* line = harness.FindLog(text);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->level, 50);
        EXPECT_TRUE(harness.ReceivedIds().empty());
    }
    // A decoder change cut off inside the settings leaves the decoder as it was.
    harness.Clear();
    Bytes cut = DecoderSettings(harness, 5002, 0x0104);
    // Just the last byte is missing, so nearly all fields could be read. The timeline must still
    // be 0 and not 0x0104, which means that nothing may be applied until the whole record has been
    // read.
    cut.resize(cut.size() - 1);
    harness.Send(VDM_DecoderChanged, cut);
    EXPECT_TRUE(harness.Logged("Short request 0x0042 refused"));
    EXPECT_EQ(harness.connector->GetDecoders().at(5002)->GetTimelineId(), 0U);
    EXPECT_EQ(harness.connector->GetPorts().size(), portsBefore);
}

TEST_F(ConnectorRequestsTest, AnUnlistedRequestIsReportedAndNotAnswered) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    std::vector<std::string> printed;
    const DebugSink previous =
        SetDebugSink([&printed](std::string_view line) { printed.emplace_back(line); });
    const auto reply = harness.Send(VDM_PowerOffDecoder);
    // The former sink is put back before the first check. A failing ASSERT leaves the test at
    // once, and the sink above writes to a vector that ends with it.
    SetDebugSink(previous);
    EXPECT_EQ(reply, nullptr);
    EXPECT_TRUE(harness.ReceivedIds().empty());
    ASSERT_EQ(printed.size(), 1U);
    // The line gives the message id in eight hexadecimal digits, then the sender and the receiver.
    // The receiver is 3, the module under test.
    EXPECT_EQ(printed[0], "Message 0x00000044 not implemented (0x0038 -> 0x0003)!\r\n");
}

TEST_F(ConnectorRequestsTest, RestoringAPassingTwiceSendsItOnceAndARestoreOfNoneIsOnlyLogged) {
    ModuleOnAppliance& server = Make(kHeldPassings);
    // Decoder 1 is on timeline 260 before the start, so the two held passings already have their
    // decoder when the appliance resends them.
    server.Configure(0, 1, 260);
    server.Start();
    server.ConnectAsMaster();
    ASSERT_EQ(server.connector->GetHeldPassingCount(), 2U);

    server.Send(VDM_RestorePassings, WireBytes().U32(0).Get());
    EXPECT_TRUE(server.Received(VDM_Passings).empty());
    EXPECT_TRUE(server.Logged(
        "None of the 0 passings asked to restore is held by the server; nothing was restored"));

    server.Clear();
    // Three pairs follow the count: decoder 1 with passing 1, the same again, and decoder 1 with
    // passing 99. The first is sent and no longer held, so the second finds nothing, and the third
    // was never held. Hence one passing sent, 2 of 3 reported and one still held.
    server.Send(VDM_RestorePassings,
                WireBytes().U32(3).U32(1).U32(1).U32(1).U32(1).U32(1).U32(99).Get());
    auto sent = server.Received(VDM_Passings);
    ASSERT_EQ(sent.size(), 1U);
    CVxBuffer passings = ::Received(sent[0]);
    uint32_t marker = 0;
    uint32_t count = 0;
    passings.GetUInt32(marker).GetUInt32(count);
    EXPECT_EQ(marker, 0xFFFFFFFFU);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(server.connector->GetHeldPassingCount(), 1U);
    EXPECT_TRUE(server.Logged(
        "2 of the 3 passings asked to restore are not held by the server and were not restored"));

    // A count beyond the pairs present is cut to them before anything is read.
    server.Clear();
    // The request claims 0x7FFFFFFF pairs but carries one, for passing 99. The log must speak of 1
    // passing, the number left after the cut.
    server.Send(VDM_RestorePassings, WireBytes().U32(0x7FFFFFFF).U32(1).U32(99).Get());
    EXPECT_TRUE(server.Received(VDM_Passings).empty());
    EXPECT_TRUE(server.Logged(
        "None of the 1 passings asked to restore is held by the server; nothing was restored"));
}

// A decoder put on a timeline by a console is in the settings file at once: a server killed
// after it finds the decoder at its restart, and the passings the appliance held meanwhile are
// offered with the decoder's id, by which the console's restore names them.
TEST_F(ConnectorRequestsTest, ADecoderSetByAConsoleIsSavedAtOnceForARestartAfterAKill) {
    std::map<std::string, std::string> saved;
    {
        ModuleOnAppliance& killed = Make(kHeldPassings);
        killed.Start();
        killed.ConnectAsMaster();
        killed.Send(VDM_DecoderChanged, DecoderSettings(killed, 1, 260));
        // The settings are copied as they stand right after the request, with no orderly stop in
        // between. Whatever is written later by this server does not reach the restarted one.
        saved = killed.savedSettings;
    }
    EXPECT_EQ(saved["KTX/Decoders/Count"], "1");
    // The timeline is stored in decimal. 260 is the 0x0104 of the other tests: 1 times 256 plus 4.
    EXPECT_EQ(saved["KTX/Decoders/Decoder0/TimelineID"], "260");

    ModuleOnAppliance& restarted = Make(kHeldPassings);
    restarted.settings = saved;
    restarted.Start();
    restarted.Connect(1, 1, true);
    restarted.Send(VDM_RestorePassings, RestoreOfTheOffer(restarted));
    const auto restored = restarted.Received(VDM_Passings);
    ASSERT_EQ(restored.size(), 1U);
    // The first eight bytes are compared: the marker 0xFFFFFFFF and the count 2, four bytes each.
    // The passings themselves follow them and are not checked here.
    EXPECT_EQ(WireBytes().U32(0xFFFFFFFF).U32(2).Get(),
              Bytes(restored[0].begin(), restored[0].begin() + 8));
    EXPECT_EQ(restarted.connector->GetHeldPassingCount(), 0U);

    // Settings that change again are saved again; a decoder taken off its timeline leaves them.
    restarted.Send(VDM_DecoderChanged, DecoderSettings(restarted, 1, 0));
    EXPECT_EQ(restarted.savedSettings["KTX/Decoders/Count"], "0");
}

// Passings the appliance held before their decoder was configured (a server that lost its
// settings) take the decoder when it is, so that the console can restore them.
TEST_F(ConnectorRequestsTest, PassingsHeldBeforeTheirDecoderIsConfiguredAreOfferedWithIt) {
    ModuleOnAppliance& server = Make(kHeldPassings);
    server.Start();
    server.ConnectAsMaster();
    // The passings are kept although no decoder has been configured for them. They are held but
    // not offered, because an offer has to name the decoder by which a restore asks for them.
    ASSERT_EQ(server.connector->GetHeldPassingCount(), 2U);
    EXPECT_TRUE(server.Received(VDM_PassingUpdate).empty()) << "no decoder: nothing offered";

    server.Send(VDM_DecoderChanged, DecoderSettings(server, 1, 260));
    // The messages are not cleared after the check above, so the single offer this helper expects
    // can only have come from the decoder change.
    server.Send(VDM_RestorePassings, RestoreOfTheOffer(server));
    ASSERT_EQ(server.Received(VDM_Passings).size(), 1U);
    EXPECT_EQ(server.connector->GetHeldPassingCount(), 0U);
}

TEST_F(ConnectorRequestsTest, TheIoSettingsAreAnsweredAsReadAtStartAndAsLastSet) {
    ModuleOnAppliance& harness = Make(kScenario);
    harness.Start();
    // The first question comes before a connection to the appliance, so the answer cannot depend
    // on one. Without stored settings it is -1 and 0, then 0xFFFFFFFF for each of the eight
    // inputs.
    auto reply = harness.Send(VDM_GetIOEvents);
    ASSERT_NE(reply, nullptr);
    WireBytes defaults;
    defaults.I32(-1).I32(0);
    for (int input = 0; input < 8; ++input) {
        defaults.U32(0xFFFFFFFF);
    }
    EXPECT_EQ(Content(*reply), defaults.Get());

    harness.ConnectAsMaster();
    WireBytes set;
    set.I32(3).I32(1);
    for (uint32_t flag = 1; flag <= 8; ++flag) {
        // The eight inputs get 1, 2, 3, 4, 5, 0, 1, 2. Neighbours differ, so inputs stored in the
        // wrong order would show up in the reply.
        set.U32(flag % 6);
    }
    harness.Send(VDM_SetIOEvents, set.Get());
    reply = harness.Send(VDM_GetIOEvents);
    ASSERT_NE(reply, nullptr);
    // Setting and answering share one layout of 40 bytes, two numbers and eight inputs of four
    // bytes each, so the reply must equal the request.
    EXPECT_EQ(Content(*reply), set.Get());
}
