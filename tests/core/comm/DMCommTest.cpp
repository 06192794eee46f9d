/*
 * Drives a CDMComm from both of its ends: announcements of a server and server messages go in, and
 * the tests look at the messages that leave through the FakeModule, at the client's mirrored lists
 * and at the lines a Recorder wrote. The fixture starts unbound; Bind announces a server, and
 * Connect also plays its answer and then clears what that produced, so a test sees just its own
 * traffic. Messages are applied without a binding too, which is why many tests call Deliver
 * straight away. The last part feeds whole messages and their prefixes to fresh clients, where a
 * log item stands for a refusal.
 */
#include "core/comm/DMComm.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BasePassing.h"
#include "core/model/DMCommObserver.h"
#include "core/model/DMPingBox.h"
#include "core/model/IOTerminal.h"
#include "core/model/KTXAppliance.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/DecoderRecords.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace DecoderManagerMessageIds;
using namespace commtest;

namespace {

using Lines = std::vector<std::string>;
// Source of the delivered messages and the module number under which the server is announced; the
// two must agree for the client to take the server.
constexpr uint16_t kModule3 = 3;

// Writes every notification it gets as a line.
class Recorder : public CDMCommObserver {
public:
    void OnVersionRefused() override { Add("version refused"); }
    void OnConnected() override { Add("connected"); }
    // The line is written before the hook runs, so the notification is on record even when the
    // hook detaches this recorder.
    void OnDisconnected() override {
        Add("disconnected");
        if (onDisconnected) {
            onDisconnected();
        }
    }
    void OnPortsRefreshed() override { Add("ports"); }
    void OnPortAdded(CDMPort* p) override { Add("port added " + std::to_string(p->GetId())); }
    void OnDecodersRefreshed() override { Add("decoders"); }
    void OnPingBoxesRefreshed() override { Add("ping boxes"); }
    void OnPingBoxAdded(CDMPingBox* b) override { Add("ping box added " + b->GetName()); }
    void OnPingBoxChanged(CDMPingBox* b) override { Add("ping box changed " + b->GetName()); }
    // Keeps a copy beside the count, so that a test can examine single passings after the
    // notification has returned.
    void OnPassings(const std::vector<CBasePassing>& p) override {
        Add("passings " + std::to_string(p.size()));
        passings = p;
    }
    void OnSinglePassing(CBasePassing* p) override { Add("passing " + std::to_string(p->GetId())); }
    void OnHistoricalPassings() override { Add("historical"); }
    void OnIncompatibleTransponders(const std::vector<uint32_t>& t) override {
        Add("incompatible " + std::to_string(t.size()));
    }
    void OnConnectionState(uint32_t s) override { Add("connection state " + std::to_string(s)); }
    // The address, the MAC and the last flag are left out of the line. The brackets make an empty
    // password visible as [].
    void OnApplianceState(const std::string& host, const std::string&, const std::string& user,
                          const std::string& password, int32_t connected, uint32_t,
                          int32_t) override {
        Add("appliance state " + host + " " + user + " [" + password + "] " +
            std::to_string(connected));
    }
    void OnAppliancesRefreshed() override { Add("appliances"); }
    void OnApplianceAdded(CKTXAppliance* a) override { Add("appliance added " + a->GetName()); }
    void OnApplianceChanged(CKTXAppliance* a) override { Add("appliance changed " + a->GetName()); }
    void OnApplianceRemoved(CKTXAppliance* a) override { Add("appliance removed " + a->GetName()); }
    void OnApplianceCompetitors(const std::vector<std::string>& l) override {
        competitorLines = l;
        Add("competitors " + std::to_string(l.size()));
    }
    void OnMasterState(int32_t s) override { Add("master " + std::to_string(s)); }
    void OnIOTerminalsRefreshed() override { Add("terminals"); }
    void OnIOTerminalAdded(CIOTerminal* t) override { Add("terminal added " + t->GetName()); }
    void OnIOTerminalChanged(CIOTerminal* t) override { Add("terminal changed " + t->GetName()); }
    void OnIOTerminalRemoved(CIOTerminal* t) override { Add("terminal removed " + t->GetName()); }
    void OnOperatorNotice(const std::string& key) override { Add("notice " + key); }
    void OnTranspondersWritten(int32_t r) override { Add("written " + std::to_string(r)); }

    // Grows over the whole test; a test that compares the full list clears it first wherever
    // earlier steps have already written to it.
    Lines lines;
    std::vector<CBasePassing> passings;
    std::vector<std::string> competitorLines;
    // Empty unless a test sets it, hence the check before the call.
    std::function<void()> onDisconnected;

private:
    void Add(const std::string& line) { lines.push_back(line); }
};

// Serializes a real CBasePassing, so the bytes follow the class's own layout; the fields not set
// here keep what the constructor gave them.
Bytes PassingBytes(uint32_t id, uint32_t transponder, int64_t utc) {
    CBasePassing passing(id);
    passing.SetTransponderCode(transponder);
    passing.SetUtcTime(utc);
    CVxBuffer buffer(128);
    passing.Serialize(buffer, false);
    return Content(buffer);
}

// The fillers run from 1 to 9, so each differs from its neighbours. The flag is the last byte, and
// it is what FindPingBoxes selects by.
Bytes PingBox(const std::string& name, uint32_t device, uint8_t flag) {
    return WireBytes()
        .Text(name)
        .U32(device)
        .I64(1).I64(2).I64(3)
        .I16(4).I16(5).I16(6)
        .U8(7).U32(8).U8(9).U8(flag)
        .Get();
}

// A complete appliance record. The id is 64 bits wide, unlike the 32-bit ids of terminals and
// decoders, and the two values after the name are fixed because the tests look at id and name
// alone.
Bytes Appliance(int64_t id, const std::string& name) {
    return WireBytes().I64(id).Text(name).U32(0x0100000A).U8(255).Get();
}

// A terminal record with a 32-bit id; the second text is the same for every terminal.
Bytes Terminal(int32_t id, const std::string& name) {
    return WireBytes().I32(id).Text(name).Text("second").Get();
}

// Joins a client, its module and one attached recorder. Nothing is bound yet after construction,
// so a test chooses between an unbound, a bound and a connected client.
class DMCommTest : public ::testing::Test {
protected:
    DMCommTest() {
        // Must be known before any server is announced, because the client treats a server on this
        // computer differently from a remote one.
        comm.SetLocalComputer(kLocalComputer);
        recorder.AttachComm(&comm);
    }

    // Sends the client's VDM_Connect, but leaves it waiting: IsConnected turns true with the
    // answer, not with the binding.
    void Bind(uint64_t computer = kRemoteComputer, uint32_t process = kServerProcess) {
        comm.OnServerConnection(kModule3, process, computer, true);
    }
    // Binds and plays the server's answer to VDM_Connect.
    void Connect() {
        Bind();
        Deliver(VDM_Connect, WireBytes().U32(0).Text("timing-server").Get());
        // The answer makes the client request its lists and report "connected"; both are dropped
        // so that later comparisons start from nothing.
        module.ClearSent();
        recorder.lines.clear();
    }
    // Runs the message through HandleMessage synchronously, so its effects can be checked as soon
    // as this returns.
    void Deliver(uint16_t id, const Bytes& payload) {
        auto message = FromServer(id, kModule3, payload);
        comm.HandleMessage(*message);
    }
    // The decoder id travels in front of the record and is not part of DecoderRecord.
    void AddDecoder(uint32_t id, const DecoderRecordValues& values) {
        Deliver(VDM_DecoderAdded, WireBytes().U32(id).Append(DecoderRecord(values)).Get());
    }
    // Needs at least one sent message, as back() on an empty list is undefined; callers assert
    // SentIds first.
    Bytes LastPayload() { return Content(*module.Sent().back()); }

    // The order of these members matters. The client takes the module's address, so the module is
    // built first, and destruction runs backwards: the recorder goes before the client, and the
    // client before the module.
    FakeModule module;
    CDMComm comm{&module, 0};
    Recorder recorder;
};

// The first remote server is greeted, and after that other remote announcements change nothing.
TEST_F(DMCommTest, ARemoteServerBindsOnlyAnUnboundClient) {
    Bind();
    ASSERT_EQ(SentIds(module), (std::vector<uint16_t>{VDM_Connect}));
    const CMessage* hello = module.Sent()[0];
    EXPECT_EQ(hello->GetDestinationModule(), kModule3);
    EXPECT_EQ(hello->GetDestinationProcess(), kServerProcess);
    EXPECT_EQ(hello->GetDestinationComputer(), kRemoteComputer);
    EXPECT_EQ(Content(*hello), WireBytes().I32(0).U32(0x01000005).Get());

    module.ClearSent();
    // Three calls that must be ignored for different reasons: a second remote server arrives while
    // one is bound, a server that is not the bound one leaves, and the local computer announces
    // module 5 instead of module 3. Acting on the second would drop a working connection.
    comm.OnServerConnection(kModule3, 9, kOtherRemoteComputer, true);
    comm.OnServerConnection(kModule3, 9, kOtherRemoteComputer, false);
    comm.OnServerConnection(5, 9, kLocalComputer, true);
    EXPECT_TRUE(module.Sent().empty());
    EXPECT_EQ(comm.GetBinding().GetComputer(), kRemoteComputer);
    EXPECT_TRUE(recorder.lines.empty());
}

// The old server is told goodbye before the new one is greeted, so VDM_Disconnect must still carry
// the remote address. Observers hear "disconnected" at once and would hear "connected" only after
// the local server's answer.
TEST_F(DMCommTest, TheLocalServerTakesOverFromARemoteOne) {
    Connect();
    comm.OnServerConnection(kModule3, 5, kLocalComputer, true);
    const std::vector<CMessage*> sent = module.Sent();
    ASSERT_EQ(SentIds(module), (std::vector<uint16_t>{VDM_Disconnect, VDM_Connect}));
    EXPECT_EQ(sent[0]->GetDestinationComputer(), kRemoteComputer);
    EXPECT_EQ(sent[1]->GetDestinationComputer(), kLocalComputer);
    EXPECT_EQ(sent[1]->GetDestinationProcess(), 5u);
    EXPECT_EQ(recorder.lines, (Lines{"disconnected"}));
    EXPECT_FALSE(comm.IsConnected());

    // A remote server never takes over from the local one.
    module.ClearSent();
    comm.OnServerConnection(kModule3, 9, kRemoteComputer, true);
    EXPECT_TRUE(module.Sent().empty());
}

// An appliance and an appliance state are delivered first so that the reset has something to
// clear; the MAC, for one, goes from 0x11 to 0xFFFFFFFF.
TEST_F(DMCommTest, LosingTheServerResetsTheMirrorsAndAsksTheKernel) {
    Connect();
    Deliver(VDM_ApplianceAdded, Appliance(5, "J6"));
    Deliver(VDM_ApplianceState, WireBytes().Text("h").Text("a").Text("u").Text("").I32(1)
                                    .U32(0x11).I32(1).Get());
    module.ClearSent();
    comm.OnServerConnection(kModule3, kServerProcess, kRemoteComputer, false);
    // The lost server gets no VDM_Disconnect. The single message goes to module 0 instead, and the
    // binding is free for another server.
    EXPECT_EQ(SentIds(module), (std::vector<uint16_t>{0x0001}));
    EXPECT_EQ(module.Sent()[0]->GetDestinationModule(), 0);
    EXPECT_EQ(comm.GetApplianceCount(), 0u);
    EXPECT_EQ(comm.GetApplianceState().mac, 0xFFFFFFFFu);
    EXPECT_EQ(comm.GetApplianceState().hostName, "");
    EXPECT_EQ(comm.GetApplianceState().allowServerChanges, 1);
    EXPECT_FALSE(comm.GetBinding().IsBound());
    EXPECT_EQ(recorder.lines.back(), "disconnected");
}

// One answer triggers eight requests, and their order is part of the expectation. The leading word
// of the answer, 7 here, is kept and returned by GetConnectValue.
TEST_F(DMCommTest, TheConnectAnswerAsksForEveryListInOrder) {
    Bind();
    // Drops the VDM_Connect that Bind caused, so that the list below holds just the requests made
    // by the answer.
    module.ClearSent();
    Deliver(VDM_Connect, WireBytes().U32(7).Text("timing-server").Get());
    EXPECT_EQ(SentIds(module),
              (std::vector<uint16_t>{VDM_PortList, VDM_GetDecoders, VDM_GetPingBoxes,
                                     VDM_HistoricalPassings, VDM_GetAppliances,
                                     VDM_ApplianceState, VDM_ConnectionState,
                                     VDM_GetIOTerminals}));
    EXPECT_TRUE(comm.IsConnected());
    EXPECT_EQ(comm.GetConnectValue(), 7u);
    EXPECT_EQ(recorder.lines, (Lines{"connected"}));
}

// Direct requests tell the caller by returning false. A two-way message can still be created
// without a server, but committing it sends nothing.
TEST_F(DMCommTest, NothingIsSentWhileNoServerIsBound) {
    EXPECT_FALSE(comm.ReadCompetitors());
    EXPECT_FALSE(comm.SwitchFirmware(1, 2));
    EXPECT_FALSE(comm.OpenUsbPort());
    comm.New2WayMessage();
    comm.CommitChanges();
    EXPECT_TRUE(module.Sent().empty());
}

// The first recorder detaches itself from inside its own callback. If that disturbed the client's
// walk over its observers, the second recorder would miss the notification.
TEST_F(DMCommTest, AnObserverThatLeavesDuringANotificationDoesNotStopTheOthers) {
    Recorder second;
    second.AttachComm(&comm);
    recorder.onDisconnected = [&] { recorder.DetachComm(&comm); };
    Connect();
    // Connect clears the lines of the fixture's recorder alone, so the "connected" heard by the
    // second one is removed here.
    second.lines.clear();
    comm.OnServerConnection(kModule3, kServerProcess, kRemoteComputer, false);
    EXPECT_EQ(recorder.lines, (Lines{"disconnected"}));
    EXPECT_EQ(second.lines, (Lines{"disconnected"}));
}

// The inner scope ends the client's life before the watcher's. There is nothing to compare: the
// test passes when the watcher can be destroyed afterwards without touching the client.
TEST_F(DMCommTest, ADestroyedClientIsForgottenByItsObservers) {
    Recorder watcher;
    {
        CDMComm shortLived(&module, 0);
        watcher.AttachComm(&shortLived);
    }
    // The watcher's destructor must not reach the dead client.
}

// A decoder type as it stands in the decoder record, and the TCP port the client has to open for
// it.
struct DecoderPortCase {
    int32_t type;
    int32_t tcpPort;
};

// Takes the client and its helpers from the fixture and the type and port pair from the parameter.
class OpenDecoderPortTest : public DMCommTest,
                            public ::testing::WithParamInterface<DecoderPortCase> {};

// Only the type differs between the cases. The link id 0xFFFFFFFF marks a decoder that is on no
// port yet, which is what allows opening one; the host is not given here and comes from the
// record's default values.
TEST_P(OpenDecoderPortTest, OpensTheHostPortOfTheDecoderType) {
    Connect();
    AddDecoder(4, {.linkId = 0xFFFFFFFF, .type = GetParam().type});
    module.ClearSent();
    EXPECT_TRUE(comm.OpenDecoderPort(4));
    ASSERT_EQ(SentIds(module), (std::vector<uint16_t>{VDM_PortAdded}));
    CVxBuffer sent = Received(LastPayload());
    uint32_t id = 0;
    // The id stands in front of the fields that CDMPort::Read takes, so it has to be pulled off
    // first or each later field would be read from the wrong place.
    sent.GetUInt32(id);
    CDMPort port;
    port.Read(sent);
    EXPECT_FALSE(sent.Failed());
    EXPECT_EQ(port.GetKind(), CDMPort::kTcpIpHost);
    EXPECT_EQ(port.GetHost(), "10.0.0.5");
    EXPECT_EQ(port.GetTcpPort(), GetParam().tcpPort);
    EXPECT_EQ(port.GetPortValueA(), 1);
}

// Several types share a port: 10, 12, 17 and 47 all lead to 5403, while the other types listed
// have one of their own. A new type with its own port needs an entry here.
INSTANTIATE_TEST_SUITE_P(Types, OpenDecoderPortTest,
                         ::testing::Values(DecoderPortCase{9, 5400}, DecoderPortCase{10, 5403},
                                           DecoderPortCase{12, 5403}, DecoderPortCase{17, 5403},
                                           DecoderPortCase{23, 5409}, DecoderPortCase{34, 5406},
                                           DecoderPortCase{47, 5403}, DecoderPortCase{48, 5411},
                                           DecoderPortCase{240, 5502}));

// Decoder 4 has link id 12 and so is already on a port, and decoder 99 is not held at all. Both
// calls return false without sending, although the client is connected.
TEST_F(DMCommTest, ADecoderAlreadyOnAPortOpensNothing) {
    Connect();
    AddDecoder(4, {.linkId = 12, .type = 23});
    module.ClearSent();
    EXPECT_FALSE(comm.OpenDecoderPort(4));
    EXPECT_FALSE(comm.OpenDecoderPort(99));
    EXPECT_TRUE(module.Sent().empty());
}

// The host is looked up among the ports the client holds. A match is sent as VDM_PortChanged under
// the held id, 3 here, rather than as a second port for the same host.
TEST_F(DMCommTest, AHeldHostIsOpenedAsAChangedPort) {
    Connect();
    CDMPort held;
    held.SetId(3);
    held.SetKind(CDMPort::kTcpIpHost);
    held.SetHost("decoder.local");
    CVxBuffer record(64);
    // The id set above is part of the written record, so the record alone makes up the payload of
    // VDM_PortAdded.
    held.Write(record);
    Deliver(VDM_PortAdded, Content(record));
    module.ClearSent();
    EXPECT_TRUE(comm.OpenHostPort("decoder.local", 5403));
    ASSERT_EQ(SentIds(module), (std::vector<uint16_t>{VDM_PortChanged}));
    CVxBuffer sent = Received(LastPayload());
    uint32_t id = 0;
    sent.GetUInt32(id);
    EXPECT_EQ(id, 3u);
}

// The client is connected here, so the silence comes from the empty queues and not from a missing
// server.
TEST_F(DMCommTest, ACommitWithNothingQueuedSendsNothing) {
    Connect();
    comm.CommitChanges();
    EXPECT_TRUE(module.Sent().empty());
}

// Passings 10 and 11 get the decoder passing ids 510 and 511. Choosing the second one sends count
// 1, store 1 and 511: the server is addressed by the decoder passing id, not by the passing's own
// id 11.
TEST_F(DMCommTest, ChosenHistoricalPassingsAndTwoWayRequestsGoOutInOrder) {
    Connect();
    Bytes batch = WireBytes().U32(2).Get();
    for (uint32_t id : {10u, 11u}) {
        CBasePassing passing(id);
        passing.SetDecoderId(0x12345678);
        passing.SetTransponderCode(4000 + id);
        passing.SetDecoderPassingId(500 + id);
        CVxBuffer buffer(128);
        passing.Serialize(buffer, false);
        const Bytes bytes = Content(buffer);
        batch.insert(batch.end(), bytes.begin(), bytes.end());
    }
    Deliver(VDM_HistoricalPassings, batch);
    EXPECT_EQ(recorder.lines, (Lines{"historical"}));
    ASSERT_EQ(comm.GetHistoricalPassings().size(), 2u);
    // Choosing takes the passing out of the historical list and puts it among the chosen ones,
    // which is why one of the two is left at the end.
    comm.ChooseHistoricalPassing(comm.GetHistoricalPassings()[1].get());
    // The request is queued from the moment it is created. The pointer is for filling it in before
    // the commit, and the test does not free it.
    CDM2WayMessage* request = comm.New2WayMessage();
    request->SetDecoder(4);
    request->SetPayload({0xAB});
    comm.CommitChanges();
    ASSERT_EQ(SentIds(module),
              (std::vector<uint16_t>{VDM_RestorePassings, VDM_TwoWayMessageRequest}));
    // The first word picks the server's store: 1 for a passing with a transponder.
    EXPECT_EQ(Content(*module.Sent()[0]), WireBytes().U32(1).U32(1).U32(511).Get());
    EXPECT_EQ(Content(*module.Sent()[1]),
              WireBytes().U32(4).U32(0).U32(0).U16(0).U32(1).U8(0xAB).U8(0).I64(0).Get());
    EXPECT_TRUE(comm.GetChosenPassings().empty());
    EXPECT_EQ(comm.GetHistoricalPassings().size(), 1u);

    module.ClearSent();
    // A commit empties what it has sent, so a second one must not restore the same passing or
    // repeat the request.
    comm.CommitChanges();
    EXPECT_TRUE(module.Sent().empty());
}

// An empty list is reported like any other: a window that lists the held-back passings keeps
// rows of the previous list, and would go on offering passings the server no longer holds if it
// were not told that the list emptied.
TEST_F(DMCommTest, AnEmptyHistoricalListEmptiesBothListsAndIsReported) {
    Connect();
    Bytes batch = WireBytes().U32(1).Append(PassingBytes(1, 2, 3)).Get();
    Deliver(VDM_HistoricalPassings, batch);
    // Moves the only passing to the chosen list, so the empty list that follows has to clear that
    // one as well.
    comm.ChooseHistoricalPassing(comm.GetHistoricalPassings()[0].get());
    recorder.lines.clear();
    Deliver(VDM_HistoricalPassings, WireBytes().U32(0).Get());
    EXPECT_TRUE(comm.GetHistoricalPassings().empty());
    EXPECT_TRUE(comm.GetChosenPassings().empty());
    EXPECT_EQ(recorder.lines, (Lines{"historical"}));
}

// Transponder 0 and kNoTransponder both count as none and give store 0. The code 0x20000000 | 55
// has a high bit set but is still a transponder, so it gives store 1.
TEST_F(DMCommTest, APassingWithoutTransponderIsRestoredFromTheOtherStore) {
    Connect();
    Bytes batch = WireBytes().U32(3).Get();
    const std::pair<uint32_t, uint32_t> passings[] = {
        {0, 701}, {CBasePassing::kNoTransponder, 702}, {0x20000000 | 55, 703}};
    for (const auto& [transponder, decoderPassingId] : passings) {
        CBasePassing passing(decoderPassingId);
        passing.SetTransponderCode(transponder);
        passing.SetDecoderPassingId(decoderPassingId);
        CVxBuffer buffer(128);
        passing.Serialize(buffer, false);
        const Bytes bytes = Content(buffer);
        batch.insert(batch.end(), bytes.begin(), bytes.end());
    }
    Deliver(VDM_HistoricalPassings, batch);
    // Ends because each choice removes the front element. Taking the front every time also keeps
    // the order, so 701, 702 and 703 go out as they came in.
    while (!comm.GetHistoricalPassings().empty()) {
        comm.ChooseHistoricalPassing(comm.GetHistoricalPassings().front().get());
    }
    comm.CommitChanges();
    ASSERT_EQ(SentIds(module), (std::vector<uint16_t>{VDM_RestorePassings}));
    // The count 3 comes first, followed by one pair of store and decoder passing id for each
    // passing.
    EXPECT_EQ(Content(*module.Sent()[0]),
              WireBytes().U32(3).U32(0).U32(701).U32(0).U32(702).U32(1).U32(703).Get());
}

// PassingBytes sets the UTC time but no time of day. The observer must still get a time of day
// that is not 0 and is a whole multiple of the timing resolution. The three passings arrive in one
// notification.
TEST_F(DMCommTest, APassingBatchIsDeliveredWholeWithItsTimesOfDay) {
    Bytes batch = WireBytes().U32(0xFFFFFFFF).U32(3).Get();
    for (uint32_t id = 1; id <= 3; ++id) {
        const Bytes passing = PassingBytes(id, 1000 + id, 3'600'000'123 + id);
        batch.insert(batch.end(), passing.begin(), passing.end());
    }
    Deliver(VDM_Passings, batch);
    // Stops the test unless three passings came, which the index 2 below relies on.
    ASSERT_EQ(recorder.lines, (Lines{"passings 3"}));
    EXPECT_EQ(recorder.passings[2].GetId(), 3u);
    EXPECT_EQ(recorder.passings[2].GetTransponderCode(), 1003u);
    EXPECT_EQ(recorder.passings[2].GetTimeOfDay() % CBasePassing::kTimingResolutionUs, 0);
    EXPECT_NE(recorder.passings[2].GetTimeOfDay(), 0);
}

// The message claims 2147483647 passings and carries none. The count has to be checked against the
// remaining bytes before memory is set aside for it; the refusal leaves one log item and no
// notification.
TEST_F(DMCommTest, APassingCountBeyondTheBytesIsRefusedBeforeAnythingIsMade) {
    Deliver(VDM_Passings, WireBytes().U32(0xFFFFFFFF).U32(0x7FFFFFFF).Get());
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_EQ(LogItemCount(module), 1u);
}

// A new list updates and adds but does not remove: appliance 2 is missing from the second list and
// stays. Updates keep the same object, so a pointer such as first remains valid and shows the new
// name. Changes and removals of unknown ids, 9 and 42 here, are ignored without a notification or
// a log item.
TEST_F(DMCommTest, AppliancesStayUntilRemovedAndAreUpdatedInPlace) {
    Deliver(VDM_GetAppliances, WireBytes().I32(2).Append(Appliance(1, "A")).Append(Appliance(2, "B")).Get());
    CKTXAppliance* first = comm.FindAppliance(1);
    Deliver(VDM_GetAppliances, WireBytes().I32(1).Append(Appliance(1, "A2")).Get());
    EXPECT_EQ(comm.GetApplianceCount(), 2u);
    EXPECT_EQ(comm.FindAppliance(1), first);
    EXPECT_EQ(first->GetName(), "A2");
    // Adding a held id also updates in place, yet observers still hear "added".
    Deliver(VDM_ApplianceAdded, Appliance(1, "A3"));
    EXPECT_EQ(comm.FindAppliance(1), first);
    Deliver(VDM_ApplianceChanged, Appliance(9, "unknown"));
    // The id, then an appliance record that the reader ignores.
    Deliver(VDM_ApplianceRemoved, WireBytes().I64(2).Append(Appliance(2, "B")).Get());
    Deliver(VDM_ApplianceRemoved, WireBytes().I64(42).Get());
    EXPECT_EQ(recorder.lines, (Lines{"appliances", "appliances", "appliance added A3",
                                     "appliance removed B"}));
    EXPECT_EQ(comm.GetApplianceCount(), 1u);
    EXPECT_EQ(LogItemCount(module), 0u);
}

// An empty text is a regular field value, so the message is applied whole and the MAC behind it is
// read from its right place.
TEST_F(DMCommTest, AnEmptyAppliancePasswordIsFine) {
    Deliver(VDM_ApplianceState, WireBytes().Text("j6").Text("10.0.0.9").Text("tramox").Text("")
                                    .I32(1).U32(0x0A0B0C0D).I32(0).Get());
    EXPECT_EQ(recorder.lines, (Lines{"appliance state j6 tramox [] 1"}));
    EXPECT_EQ(comm.GetApplianceState().mac, 0x0A0B0C0Du);
}

// The password has to be read to reach the fields behind it, and is then dropped. Both the
// notification and the stored state show it empty, while the user name and the last flag come
// through.
TEST_F(DMCommTest, APasswordInTheApplianceStateIsNeitherKeptNorPassedOn) {
    Deliver(VDM_ApplianceState, WireBytes().Text("j6").Text("10.0.0.9").Text("tramox")
                                    .Text("quarp").I32(1).U32(0x0A0B0C0D).I32(1).Get());
    EXPECT_EQ(recorder.lines, (Lines{"appliance state j6 tramox [] 1"}));
    EXPECT_EQ(comm.GetApplianceState().password, "");
    EXPECT_EQ(comm.GetApplianceState().userName, "tramox");
    EXPECT_EQ(comm.GetApplianceState().allowServerChanges, 1);
}

// Name and MAC together form the key, so a change for "other" with the same MAC meets no held box
// and is ignored. Adding the held box again updates it and is reported, but the count stays 1.
TEST_F(DMCommTest, PingBoxesAreKeptByNameAndDeviceMac) {
    Deliver(VDM_GetPingBoxes, WireBytes().I32(1).Append(PingBox("box", 0x000102, 0)).Get());
    EXPECT_NE(comm.FindPingBox(CDMComm::PingBoxKey("box", 0x000102)), nullptr);
    // Searching backwards from position 0 can match only at the start, so this checks that the key
    // begins with the name.
    EXPECT_EQ(CDMComm::PingBoxKey("box", 0x000102).rfind("box", 0), 0u);
    Deliver(VDM_PingBoxChanged, PingBox("box", 0x000102, 1));
    Deliver(VDM_PingBoxChanged, PingBox("other", 0x000102, 1));
    Deliver(VDM_PingBoxAdded, PingBox("box", 0x000102, 1));
    EXPECT_EQ(comm.GetPingBoxCount(), 1u);
    std::vector<CDMPingBox*> flagged;
    // The list delivered the box with flag 0; finding it among the flagged ones shows that a later
    // message updated the held box.
    comm.FindPingBoxes(0x000102, true, flagged);
    EXPECT_EQ(flagged.size(), 1u);
    EXPECT_EQ(recorder.lines,
              (Lines{"ping boxes", "ping box changed box", "ping box added box"}));
}

// Unlike appliances, terminals missing from a new list are gone: 1 and 2 make way for 3. Changing
// the unknown terminal 4 and removing 3 a second time are ignored, so five lines remain for seven
// messages.
TEST_F(DMCommTest, TerminalListsReplaceTheMap) {
    Deliver(VDM_GetIOTerminals, WireBytes().U32(2).Append(Terminal(1, "a")).Append(Terminal(2, "b")).Get());
    Deliver(VDM_GetIOTerminals, WireBytes().U32(1).Append(Terminal(3, "c")).Get());
    EXPECT_EQ(comm.GetIOTerminalCount(), 1u);
    Deliver(VDM_IOTerminalAdded, Terminal(3, "c2"));
    Deliver(VDM_IOTerminalChanged, Terminal(3, "c3"));
    Deliver(VDM_IOTerminalChanged, Terminal(4, "x"));
    Deliver(VDM_IOTerminalRemoved, WireBytes().I32(3).Get());
    Deliver(VDM_IOTerminalRemoved, WireBytes().I32(3).Get());
    EXPECT_EQ(recorder.lines, (Lines{"terminals", "terminals", "terminal added c2",
                                     "terminal changed c3", "terminal removed c3"}));
}

// The line does not follow the order of the message: "Pro" moves ahead of the name, the number
// 4711 goes between "drv" and "8000", and "9000" and "12" are left out. A comma or a quote puts
// the field in quotes, with inner quotes doubled. The comma at the end belongs to the empty last
// text.
TEST_F(DMCommTest, ApplianceCompetitorsBecomeLinesTheImportReadsBack) {
    WireBytes bytes;
    bytes.U32(1).U32(4711);
    const std::vector<std::string> texts = {
        "7", "Anna", "de Vries, jr", "Pro", "car", "drv", "8000", "9000", "12",
        "a1", "a2", "a3", "a4", "a5", "a6", "a7", "say \"hi\"", "label", ""};
    for (const std::string& text : texts) {
        bytes.Text(text);
    }
    Deliver(VDM_ApplianceCompetitors, bytes.Get());
    ASSERT_EQ(recorder.competitorLines.size(), 1u);
    EXPECT_EQ(recorder.competitorLines[0],
              "7,Pro,Anna,\"de Vries, jr\",car,drv,4711,8000,a1,a2,a3,a4,a5,a6,a7,"
              "\"say \"\"hi\"\"\",label,");
}

// A label of 5000 characters has to come out whole; the separators around it make the line longer
// than that.
TEST_F(DMCommTest, ALongCompetitorLineIsNotCut) {
    ApplianceCompetitor competitor;
    competitor.texts[ApplianceCompetitor::kLabel] = std::string(5000, 'x');
    EXPECT_GT(competitor.FormatLine().size(), 5000u);
}

// The capture must exist before the message is delivered. The id is printed with eight digits, and
// 0x0003 is the sending module, kModule3.
TEST_F(DMCommTest, UnknownIdsWriteTheDiagnosticLine) {
    DebugCapture capture;
    Deliver(0x0777, {});
    EXPECT_NE(capture.Text().find("Message 0x00000777 not implemented (0x0003 -> 0x0020)!"),
              std::string::npos);
}

// Every message a server sends, whole; each must be applied whole and each shorter prefix refused
// with a log line, never read past its end.
struct WholeMessage {
    uint16_t id;
    Bytes payload;
};

// Each payload must end with the last field the client reads. With unread bytes behind it, a
// prefix that lost only those would still be accepted and fail the test. Lists hold at least one
// element, so that the cuts also fall inside an element. The messages must be acceptable to a
// client that holds nothing.
std::vector<WholeMessage> WholeMessages() {
    CDMPort port;
    port.SetId(1);
    CVxBuffer portBytes(64);
    port.Write(portBytes);
    Bytes passings = WireBytes().U32(0xFFFFFFFF).U32(1).Append(PassingBytes(1, 2, 3)).Get();
    WireBytes competitors;
    competitors.U32(1).U32(5);
    // One competitor has 19 texts after its number; with fewer the whole message would already
    // count as cut.
    for (int i = 0; i < 19; ++i) {
        competitors.Text("t");
    }
    return {
        {VDM_Connect, WireBytes().U32(0).Text("host").Get()},
        {VDM_PortList, WireBytes().I32(1).Append(Content(portBytes)).Get()},
        {VDM_PortAdded, Content(portBytes)},
        {VDM_GetDecoders, WireBytes().I32(1).U32(3).Append(DecoderRecord()).Append(TimeBlock())
                              .I8(1).U32(0).I32(0).Text("setup").Get()},
        {VDM_DecoderAdded, WireBytes().U32(3).Append(DecoderRecord()).Get()},
        {VDM_DecoderStatusSample, WireBytes().U32(3).I16(1).Append(Bytes(8, 1)).U32(2).U32(3).Get()},
        {VDM_DecoderDisplay, WireBytes().U32(3).U32(2).U8(1).U8(2).Get()},
        {VDM_Passings, passings},
        {VDM_SinglePassing, PassingBytes(1, 2, 3)},
        {VDM_HistoricalPassings, WireBytes().U32(1).Append(PassingBytes(1, 2, 3)).Get()},
        {VDM_IncompatibleTransponders, WireBytes().U32(2).U32(1).U32(2).Get()},
        {VDM_GetPingBoxes, WireBytes().I32(1).Append(PingBox("b", 1, 0)).Get()},
        {VDM_PingBoxAdded, PingBox("b", 1, 0)},
        {VDM_Message0x0054, WireBytes().U32(1).U32(2).U32(3).Get()},
        {VDM_Message0x0112, WireBytes().I8(1).U32(2).Get()},
        {VDM_Message0x0113, WireBytes().U32(1).I64(2).Get()},
        {VDM_ApplianceState, WireBytes().Text("h").Text("a").Text("u").Text("").I32(1).U32(2).I32(3).Get()},
        {VDM_GetAppliances, WireBytes().I32(1).Append(Appliance(1, "A")).Get()},
        {VDM_ApplianceAdded, Appliance(1, "A")},
        {VDM_ConnectionState, WireBytes().U32(3).Get()},
        {VDM_MasterState, WireBytes().I32(1).Get()},
        {VDM_SystemSetupPicture, WireBytes().U32(1).U8(9).Get()},
        {VDM_OperatorNotice, WireBytes().Text("lgLabel_Wrong_Timezone").Get()},
        {VDM_ApplianceCompetitors, competitors.Get()},
        {VDM_TranspondersWritten, WireBytes().I32(1).Get()},
        {VDM_GetIOEvents, WireBytes().I32(1).I32(2).Append(Bytes(32, 1)).Get()},
        {VDM_GetIOTerminals, WireBytes().U32(1).Append(Terminal(1, "t")).Get()},
        {VDM_IOTerminalAdded, Terminal(1, "t")},
    };
}

// The whole message must leave no log item, and every prefix exactly one. A client and module are
// made anew for each delivery, so neither log items nor mirrored state carry over.
TEST(DMCommTruncationTest, EveryMessageCutAtAnyFieldIsRefused) {
    for (const WholeMessage& whole : WholeMessages()) {
        SCOPED_TRACE(whole.id);
        {
            FakeModule module;
            CDMComm comm(&module, 0);
            auto message = FromServer(whole.id, kModule3, whole.payload);
            comm.HandleMessage(*message);
            EXPECT_EQ(LogItemCount(module), 0u) << "the whole message is applied";
        }
        // Cuts at every byte, not just between fields, and starts with an empty payload. A message
        // of 4 bytes such as VDM_MasterState gives four cuts, of 0 to 3 bytes.
        for (size_t size = 0; size < whole.payload.size(); ++size) {
            FakeModule module;
            CDMComm comm(&module, 0);
            Recorder recorder;
            recorder.AttachComm(&comm);
            const Bytes cut(whole.payload.begin(), whole.payload.begin() + size);
            auto message = FromServer(whole.id, kModule3, cut);
            comm.HandleMessage(*message);
            EXPECT_EQ(LogItemCount(module), 1u) << "cut at " << size;
        }
    }
}

}  // namespace
