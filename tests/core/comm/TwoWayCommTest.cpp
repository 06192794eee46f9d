/*
 * Feeds hand-built server messages to a C2WayComm and checks what comes out: the messages it holds
 * by status and id, the calls to its observers, and the requests it sends through its module. The
 * fixture's Deliver passes the built lists to HandleMessage, and a Recorder turns each observer
 * call into a line of text to compare. Requests are read back from the fake module. Received lists
 * are applied even with no server bound, but commits and deletions need one, which
 * OnServerConnection sets.
 */
#include "core/comm/TwoWayComm.h"

#include "core/comm/TwoWayMessageIds.h"
#include "core/comm/TwoWayMessagesObserver.h"
#include "core/model/Base2WayPassing.h"
#include "tests/core/comm/CommTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TwoWayMessageIds;
using namespace commtest;

namespace {

constexpr uint16_t kModule8 = 8;

// The defaults let a test name only what it needs: {1} is id 1 with status 1, and {1, 3} is id 1
// with status 3.
struct Record {
    int64_t id;
    uint16_t status = 1;
    std::vector<uint8_t> payload = {};
    uint32_t tag = 0;
};

// A message record as module 8 writes it.
WireBytes& Put(WireBytes& bytes, const Record& r) {
    // The id also fills two further fields, its high half the decoder and its low half the number:
    // 0x0000000500000009 would give 5 and 9, and the small ids used below give decoder 0. The
    // order has to match what C2WayMessage::Read expects.
    bytes.I64(r.id).U32(static_cast<uint32_t>(r.id >> 32)).U32(5).U32(static_cast<uint32_t>(r.id))
        .U16(r.status).U32(static_cast<uint32_t>(r.payload.size()));
    for (uint8_t b : r.payload) {
        bytes.U8(b);
    }
    return bytes.U32(6).I64(7).I64(8).U8(9).U32(r.tag);
}

Bytes Records(const std::vector<Record>& records) {
    WireBytes bytes;
    bytes.U32(static_cast<uint32_t>(records.size()));
    for (const Record& r : records) {
        Put(bytes, r);
    }
    return bytes.Get();
}

// Each call becomes one line. Message lists give the kind and then the ids in the order received:
// "1: 1 2" for two additions, "3:" for an empty removal. Kind 1 reports additions, 2 changes and 3
// removals. The ids are copied at once, so no message pointer is used after the call.
class Recorder : public C2WayMessagesObserver {
public:
    void On2WayMessagesChanged(int32_t kind, const std::vector<C2WayMessage*>& messages) override {
        std::string line = std::to_string(kind) + ":";
        for (const C2WayMessage* m : messages) {
            line += " " + std::to_string(m->GetId());
        }
        lines.push_back(line);
    }
    void On2WayPassings(int32_t kind, const std::vector<CBase2WayPassing>& passings) override {
        lines.push_back("passings " + std::to_string(kind) + " " + std::to_string(passings.size()));
    }
    std::vector<std::string> lines;
};

class TwoWayCommTest : public ::testing::Test {
protected:
    TwoWayCommTest() {
        comm.SetLocalComputer(kLocalComputer);
        recorder.Attach(&comm);
    }
    void Deliver(uint16_t id, const Bytes& payload) {
        auto message = FromServer(id, kModule8, payload);
        comm.HandleMessage(*message);
    }

    FakeModule module;
    C2WayComm comm{&module};
    Recorder recorder;
};

TEST_F(TwoWayCommTest, RecordsTravelFieldByField) {
    C2WayMessage message(0x0000000500000009);
    message.SetDecoder(5);
    message.SetTarget(1);
    message.SetNumber(9);
    message.SetStatus(2);
    message.SetPayload({0xAA, 0xBB});
    message.SetParameter(3);
    message.SetStatusTime(4);
    message.SetTimeout(5);
    message.SetKind(6);
    message.SetTag(7);
    CVxBuffer buffer(64);
    message.Write(buffer);
    EXPECT_EQ(Content(buffer), WireBytes().I64(0x0000000500000009).U32(5).U32(1).U32(9).U16(2)
                                   .U32(2).U8(0xAA).U8(0xBB).U32(3).I64(4).I64(5).U8(6).U32(7)
                                   .Get());
    CVxBuffer in = Received(Content(buffer));
    // Write puts the id in front, but Read starts after it: the caller takes the id first,
    // constructs the message with it, and only then reads the rest.
    int64_t id = 0;
    in.GetInt64(id);
    C2WayMessage read(id);
    read.Read(in);
    EXPECT_EQ(read.GetTag(), 7u);
    EXPECT_EQ(read.GetPayloadText(), "AA :BB ");
}

TEST(TwoWayMessageTest, TextsOfPayloadsAndStatuses) {
    C2WayMessage message;
    EXPECT_EQ(message.GetPayloadText(), "");
    message.SetPayload({0x0A});
    EXPECT_EQ(message.GetPayloadText(), "0A ");
    message.SetPayload({1, 2, 3});
    EXPECT_EQ(message.GetPayloadText(), "01 :02 :03 ");
    EXPECT_STREQ(C2WayMessage::GetStatusText(2), "Accepted");
    EXPECT_STREQ(C2WayMessage::GetStatusText(7), "Received");
    EXPECT_STREQ(C2WayMessage::GetStatusText(0), "");
    EXPECT_STREQ(C2WayMessage::GetStatusText(5), "");
}

TEST_F(TwoWayCommTest, BindingFollowsTheOwnComputerRule) {
    comm.OnServerConnection(kModule8, 1, kRemoteComputer, true);
    EXPECT_EQ(SentIds(module), (std::vector<uint16_t>{TWOWAY_Connect}));
    // The first server is bound although it is remote, and a second remote one changes nothing. A
    // server on the own computer takes over, with a Disconnect to the old one before the Connect
    // to the new.
    comm.OnServerConnection(kModule8, 2, kOtherRemoteComputer, true);
    EXPECT_EQ(SentIds(module).size(), 1u);
    comm.OnServerConnection(kModule8, 3, kLocalComputer, true);
    EXPECT_EQ(SentIds(module),
              (std::vector<uint16_t>{TWOWAY_Connect, TWOWAY_Disconnect, TWOWAY_Connect}));
    EXPECT_EQ(module.Sent()[1]->GetDestinationComputer(), kRemoteComputer);
    EXPECT_EQ(module.Sent()[2]->GetDestinationComputer(), kLocalComputer);
    Deliver(TWOWAY_Connect, WireBytes().Text("server").Get());
    EXPECT_TRUE(comm.IsConnected());
    Deliver(TWOWAY_Disconnect, {});
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_FALSE(comm.GetBinding().IsBound());
}

TEST_F(TwoWayCommTest, AddsGoToTheFrontOfTheirStatusAndATrimFollows) {
    // Each message goes in front of the one before, so 2 ends up at index 0, while observers get
    // the order of arrival. The trim is reported even when it dropped nothing.
    Deliver(TWOWAY_AddMessage, Records({{1}, {2}}));
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"1: 1 2", "3:"}));
    EXPECT_EQ(comm.GetMessageAt(1, 0)->GetId(), 2);
    EXPECT_EQ(comm.GetMessageCount(1), 2u);
}

TEST_F(TwoWayCommTest, TheFiveHundredAndFirstOfAStatusDropsTheOldest) {
    std::vector<Record> records;
    for (int64_t id = 1; id <= 500; ++id) {
        records.push_back({id});
    }
    Deliver(TWOWAY_AddMessage, Records(records));
    recorder.lines.clear();
    // The list of status 1 is full at 500. Id 1, added first, stands at its far end and leaves
    // both the list and the lookup by id.
    Deliver(TWOWAY_AddMessage, Records({{501}}));
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"1: 501", "3: 1"}));
    EXPECT_EQ(comm.GetMessageCount(1), 500u);
    EXPECT_EQ(comm.FindMessage(1), nullptr);
    EXPECT_EQ(comm.GetHeldCount(), 500u);
}

TEST_F(TwoWayCommTest, AStatusChangeMovesTheMessageToTheFrontOfItsNewList) {
    Deliver(TWOWAY_AddMessage, Records({{1, 2}, {2, 2}, {3, 1}}));
    recorder.lines.clear();
    Deliver(TWOWAY_MessageList, Records({{3, 2}}));
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"2: 3"}));
    EXPECT_EQ(comm.GetMessageAt(2, 0)->GetId(), 3);
    EXPECT_EQ(comm.GetMessageCount(1), 0u);
}

TEST_F(TwoWayCommTest, UnknownIdsInChangeAndRemovalListsAreSkipped) {
    Deliver(TWOWAY_AddMessage, Records({{1}, {2}, {3}}));
    recorder.lines.clear();
    // The record of an unknown id must still be read to its end, or the one after it would be
    // misread. An incoming TWOWAY_ModifyMessage removes the messages it lists, whereas the same
    // message id sent out carries changes.
    Deliver(TWOWAY_MessageList, Records({{1, 3}, {99, 3}, {2, 3}}));
    Deliver(TWOWAY_ModifyMessage, Records({{1, 4}, {98, 4}, {3, 4}}));
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"2: 1 2", "3: 1 3"}));
    EXPECT_EQ(comm.GetHeldCount(), 1u);
    Deliver(TWOWAY_MessageList, Records({}));
    EXPECT_EQ(recorder.lines.back(), "2:");
    EXPECT_EQ(LogItemCount(module), 0u);
}

TEST_F(TwoWayCommTest, AnAddedIdThatIsHeldReplacesTheOldMessage) {
    Deliver(TWOWAY_AddMessage, Records({{1, 2}}));
    C2WayMessage* old = comm.FindMessage(1);
    recorder.lines.clear();
    Deliver(TWOWAY_AddMessage, Records({{1, 1}}));
    // The held message is reported as removed before its successor is reported as added; the usual
    // trim report comes last.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"3: 1", "1: 1", "3:"}));
    EXPECT_NE(comm.FindMessage(1), nullptr);
    EXPECT_EQ(comm.FindMessage(1)->GetStatus(), 1);
    EXPECT_EQ(comm.GetMessageCount(2), 0u);
    EXPECT_EQ(comm.GetMessageCount(1), 1u);
    (void)old;
}

TEST_F(TwoWayCommTest, AnotherServerBindingDropsTheMirror) {
    comm.OnServerConnection(kModule8, 1, kRemoteComputer, true);
    Deliver(TWOWAY_AddMessage, Records({{1}}));
    comm.OnServerConnection(kModule8, 1, kRemoteComputer, false);
    comm.OnServerConnection(kModule8, 1, kRemoteComputer, true);
    EXPECT_EQ(comm.GetHeldCount(), 1u) << "the same server keeps its messages";
    comm.OnServerConnection(kModule8, 2, kLocalComputer, true);
    EXPECT_EQ(comm.GetHeldCount(), 0u);
    EXPECT_EQ(recorder.lines.back(), "3: 1");
}

TEST_F(TwoWayCommTest, CommitsSendChangesThenNewMessagesOnlyWhileBound) {
    Deliver(TWOWAY_AddMessage, Records({{4}}));
    C2WayMessage* fresh = comm.NewMessage();
    fresh->SetPayload({1});
    ASSERT_NE(comm.ModifyMessage(4), nullptr);
    EXPECT_EQ(comm.ModifyMessage(77), nullptr);
    // Without a server both calls refuse, but the pending changes are kept and go out with the
    // first commit after binding.
    EXPECT_FALSE(comm.CommitChanges());
    EXPECT_FALSE(comm.DeleteMessages(1, 2));
    EXPECT_TRUE(module.Sent().empty());

    comm.OnServerConnection(kModule8, 1, kRemoteComputer, true);
    module.ClearSent();
    EXPECT_TRUE(comm.CommitChanges());
    EXPECT_TRUE(comm.DeleteMessages(1, 2));
    EXPECT_EQ(SentIds(module), (std::vector<uint16_t>{TWOWAY_ModifyMessage, TWOWAY_AddMessage,
                                                      TWOWAY_DeleteMessage}));
    EXPECT_EQ(Content(*module.Sent()[2]), WireBytes().U32(1).U32(2).Get());
    // A new message goes out without a count in front, so its id is the first field, and it is 0.
    // Starting the variable at -1 tells a failed read from that 0.
    CVxBuffer sent = Received(Content(*module.Sent()[1]));
    int64_t id = -1;
    sent.GetInt64(id);
    EXPECT_EQ(id, 0);
    module.ClearSent();
    // The earlier commit emptied the pending changes. Having nothing to send still counts as
    // success.
    EXPECT_TRUE(comm.CommitChanges());
    EXPECT_TRUE(module.Sent().empty());
}

TEST_F(TwoWayCommTest, TheWalkByIdSurvivesARemovalOfItsMessage) {
    Deliver(TWOWAY_AddMessage, Records({{3}, {1}, {2}}));
    std::vector<int64_t> ids;
    for (C2WayMessage* m = comm.GetFirstById(); m != nullptr; m = comm.GetNextById()) {
        ids.push_back(m->GetId());
        if (m->GetId() == 2) {
            // Removes the message the walk stands on. GetNextById must reach 3 without going
            // through the removed message, and m is not to be used after this line.
            Deliver(TWOWAY_ModifyMessage, Records({{2}}));
        }
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(comm.GetNextById(), nullptr);
}

TEST_F(TwoWayCommTest, TwoWayPassingsReachTheObservers) {
    CBase2WayPassing passing(12);
    CVxBuffer buffer(128);
    passing.Serialize(buffer, false);
    Deliver(TWOWAY_MessageStatus, WireBytes().U32(1).Append(Content(buffer)).Get());
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"passings 1 1"}));
}

TEST_F(TwoWayCommTest, EveryListCutAtAnyFieldIsRefused) {
    // Each record without payload takes 51 bytes, and the count 4, so the list has 106 and the
    // cuts run from 0 to 105. A cut at 55 leaves the first record whole, yet the list is refused.
    // New objects for each cut keep the expected log count at one.
    const Bytes whole = Records({{1}, {2}});
    for (uint16_t id : {TWOWAY_AddMessage, TWOWAY_MessageList, TWOWAY_ModifyMessage}) {
        for (size_t size = 0; size < whole.size(); ++size) {
            FakeModule cutModule;
            C2WayComm cutComm(&cutModule);
            auto message = FromServer(id, kModule8, Bytes(whole.begin(), whole.begin() + size));
            cutComm.HandleMessage(*message);
            EXPECT_EQ(LogItemCount(cutModule), 1u) << id << " cut at " << size;
        }
    }
}

}  // namespace
