// The onboard replies and delivery states on their way from the decoder manager to the consoles:
// what waits for the end of a batch, what replaces what, and what goes out in which order.
#include "server/appliance/OnboardStatusRelay.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/OnboardMessage.h"
#include "core/kernel/Message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// One report from the decoder manager, or the end of the batch.
struct Event {
    enum Type { kReply, kStatus, kEndOfBatch } type;
    uint32_t transponder = 0;
    uint16_t kind = 0;
    uint8_t sequence = 0;
    uint16_t state = 0;
};

// A reply has no delivery state, so its state field is simply left at 0.
Event Reply(uint32_t transponder, uint16_t kind, uint8_t sequence) {
    return {Event::kReply, transponder, kind, sequence, 0};
}
Event Status(uint32_t transponder, uint16_t kind, uint8_t sequence, uint16_t state) {
    return {Event::kStatus, transponder, kind, sequence, state};
}
const Event kEnd{Event::kEndOfBatch};

// Reports as the appliance connector writes them.
std::unique_ptr<CMessage> ReplyMessage(const Event& e) {
    auto message = std::make_unique<CMessage>(VDM_OnboardReply, 56, 0, 0);
    OnboardMessage onboard(0, e.kind);
    onboard.transponder = e.transponder;
    onboard.sequenceNumber = e.sequence;
    // Any kind other than kLap and kGap is written as 258; the table below sends replies of kinds
    // 256 and 257 only.
    switch (e.kind) {
        case OnboardMessage::kLap:
            onboard.WriteKind256(*message);
            break;
        case OnboardMessage::kGap:
            onboard.WriteKind257(*message);
            break;
        default:
            onboard.WriteKind258(*message);
            break;
    }
    return message;
}

std::unique_ptr<CMessage> StatusMessage(const Event& e) {
    auto message = std::make_unique<CMessage>(VDM_OnboardStatus, 56, 0, 0);
    // The state goes in before the sequence number, the reverse of their order in Status() and in
    // the text of Describe(), which has to read the fields back in exactly this order. The fixed
    // time lets Describe() check that the last field arrived unchanged.
    message->PutUInt32(e.transponder)
        .PutUInt16(e.kind)
        .PutUInt16(e.state)
        .PutUInt8(e.sequence)
        .PutInt64(1'700'000'000);
    return message;
}

// What went out, read back: "R transponder/kind/sequence" or "S transponder/kind/sequence=state".
std::string Describe(const CMessage& sent) {
    // Reading moves a message's read position and the sent one is const, so the fields are read
    // from a copy, rewound to its start.
    CMessage copy(sent.GetId(), 0, 0, 0);
    copy.CopyFrom(sent);
    copy.Rewind();
    if (sent.GetId() == VDM_OnboardReply) {
        OnboardMessage onboard;
        // The key and the kind stand before the header, so they are read first and ReadHeader()
        // takes up where they end.
        copy.GetInt64(onboard.key).GetUInt16(onboard.kind);
        EXPECT_TRUE(onboard.ReadHeader(copy));
        return "R " + std::to_string(onboard.transponder) + "/" + std::to_string(onboard.kind) +
               "/" + std::to_string(onboard.sequenceNumber);
    }
    uint32_t transponder = 0;
    uint16_t kind = 0;
    uint16_t state = 0;
    uint8_t sequence = 0;
    int64_t time = 0;
    copy.GetUInt32(transponder).GetUInt16(kind).GetUInt16(state).GetUInt8(sequence).GetInt64(time);
    EXPECT_FALSE(copy.Failed());
    EXPECT_EQ(time, 1'700'000'000);
    return "S " + std::to_string(transponder) + "/" + std::to_string(kind) + "/" +
           std::to_string(sequence) + "=" + std::to_string(state);
}

}  // namespace

TEST(OnboardStatusRelayTest, StatesOfOneMessageInABatchGoOutAsTheOnboardWindowNeedsThem) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> sent;
    };
    // A waiting state is dropped when the same state of its message comes again or, if it only
    // shows, when any later state of that message does; the newcomer joins the end. With 0, 1, 2,
    // 1, 0 the queue runs 0 1 2, then 0 2 1, then 2 1 0, so state 2 outlasts a later 0 or 1.
    // Replies don't wait: they go out ahead of states held for other messages, but after those
    // already held under their own transponder, kind and sequence number.
    const Case cases[] = {
        // The window keeps the time of state 0 for the round trip, and from state 1 that the
        // transponder receives the feed: neither is replaced by another state.
        {"a message's reply and states 0, 1, 3: the reply, then all three",
         {Reply(1001, 256, 3), Status(1001, 256, 3, 0), Status(1001, 256, 3, 1),
          Status(1001, 256, 3, 3), kEnd},
         {"R 1001/256/3", "S 1001/256/3=0", "S 1001/256/3=1", "S 1001/256/3=3"}},
        {"a message's whole life in one batch: state 3, which only shows, gives way to 99",
         {Reply(1001, 257, 6), Status(1001, 257, 6, 0), Status(1001, 257, 6, 1),
          Status(1001, 257, 6, 3), Status(1001, 257, 6, 99), kEnd},
         {"R 1001/257/6", "S 1001/257/6=0", "S 1001/257/6=1", "S 1001/257/6=99"}},
        {"a state that came again goes once, where it came last",
         {Status(1001, 256, 3, 0), Status(1001, 256, 3, 1), Status(1001, 256, 3, 2),
          Status(1001, 256, 3, 1), Status(1001, 256, 3, 0), kEnd},
         {"S 1001/256/3=2", "S 1001/256/3=1", "S 1001/256/3=0"}},
        {"states that only show give way to any later state",
         {Status(1001, 256, 3, 3), Status(1001, 256, 3, 5), Status(1001, 256, 3, 99), kEnd},
         {"S 1001/256/3=99"}},
        {"states of separate batches all go out",
         {Status(1001, 256, 3, 0), kEnd, Status(1001, 256, 3, 1), kEnd},
         {"S 1001/256/3=0", "S 1001/256/3=1"}},
        {"an older message's state does not replace the newer one's",
         {Reply(1001, 256, 3), Status(1001, 256, 3, 0), Reply(1001, 256, 4),
          Status(1001, 256, 4, 3), Status(1001, 256, 3, 0), Status(1001, 256, 4, 1), kEnd},
         {"R 1001/256/3", "R 1001/256/4", "S 1001/256/3=0", "S 1001/256/4=1"}},
        {"a reply whose sequence number came round again goes after the older states",
         {Status(1001, 256, 3, 0), Status(1001, 256, 3, 1), Reply(1001, 256, 3),
          Status(1001, 256, 3, 0), kEnd},
         {"S 1001/256/3=0", "S 1001/256/3=1", "R 1001/256/3", "S 1001/256/3=0"}},
        {"a reply of another message leaves a waiting state waiting",
         {Status(1001, 256, 3, 1), Reply(1001, 257, 3), Reply(1002, 256, 3), kEnd},
         {"R 1001/257/3", "R 1002/256/3", "S 1001/256/3=1"}},
        {"kinds and transponders are messages of their own",
         {Status(1001, 256, 3, 3), Status(1001, 257, 3, 3), Status(1002, 256, 3, 3),
          Status(1001, 258, 3, 3), Status(1001, 256, 3, 1), kEnd},
         {"S 1001/257/3=3", "S 1002/256/3=3", "S 1001/258/3=3", "S 1001/256/3=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> sent;
        // Each message becomes text inside the callback, so the test keeps no reference to it once
        // the relay moves on.
        COnboardStatusRelay relay([&sent](const CMessage& m) { sent.push_back(Describe(m)); });
        for (const Event& e : c.events) {
            switch (e.type) {
                case Event::kReply:
                    relay.PassReply(*ReplyMessage(e));
                    break;
                case Event::kStatus:
                    // The message is destroyed at the end of this statement, while its state goes
                    // out later, so the relay must keep a copy of its own.
                    EXPECT_TRUE(relay.HoldStatus(*StatusMessage(e)));
                    break;
                case Event::kEndOfBatch:
                    relay.Flush();
                    break;
            }
        }
        EXPECT_EQ(sent, c.sent);
        // Each case ends with kEnd, and a flush must leave nothing behind that would go out again
        // with the next batch.
        EXPECT_EQ(relay.GetWaitingCount(), 0U);
    }
}

TEST(OnboardStatusRelayTest, ShortReportsAreNotHeldAndRepliesPassOnAsTheyCame) {
    std::vector<uint16_t> sent;
    // Only the id is recorded, since Describe() expects a complete body and the reply below is cut
    // short.
    COnboardStatusRelay relay([&sent](const CMessage& m) { sent.push_back(m.GetId()); });
    CMessage shortStatus(VDM_OnboardStatus, 56, 0, 0);
    // Transponder and kind, but no state, sequence number or time: a status that can't be read
    // whole is refused, and nothing is left waiting.
    shortStatus.PutUInt32(1001).PutUInt16(256);
    EXPECT_FALSE(relay.HoldStatus(shortStatus));
    EXPECT_EQ(relay.GetWaitingCount(), 0U);
    CMessage shortReply(VDM_OnboardReply, 56, 0, 0);
    // Four bytes do not even fill the 64-bit key at the start of a reply, yet it goes out:
    // PassReply() needs no readable body to pass a message on.
    shortReply.PutUInt32(1);
    relay.PassReply(shortReply);
    EXPECT_EQ(sent, (std::vector<uint16_t>{VDM_OnboardReply}));

    // Waiting states dropped unsent go nowhere.
    EXPECT_TRUE(relay.HoldStatus(*StatusMessage(Status(1001, 256, 3, 1))));
    // Without Clear() the Flush() after it would send the held state and bring the count to 2.
    relay.Clear();
    relay.Flush();
    EXPECT_EQ(sent.size(), 1U);
}
