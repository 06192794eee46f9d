/*
 * Pins down what a CMessage carries and how its fields change when it is built, answered, copied
 * or described, including payloads whose tail is shared with another buffer. MakeRequest gives
 * most of these tests one message with distinct values in its fields, so that a field taken from
 * the wrong place is seen. The last tests follow the memory of messages between threads: addresses
 * are collected on one thread and compared after another thread has deleted the messages and made
 * new ones.
 */
#include "core/kernel/Message.h"

#include "core/foundation/BlockPool.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both ids need more than 32 bits, so a field cut to 32 bits fails the comparisons, and they
// differ, so swapped ends are noticed.
constexpr uint64_t kComputerC = 0x0000A1B2C3D4E5F6;
constexpr uint64_t kComputerD = 0x0000112233445566;

// Sender (5, 100), receiver (3, 200) and origin (9, 900, 99) all differ, which lets the tests tell
// them apart.
std::unique_ptr<CMessage> MakeRequest() {
    auto request = std::make_unique<CMessage>(0x42, 3, 200, kComputerD);
    request->SetSource(5, 100, kComputerC);
    request->SetRequestTag(0x1122334455667788);
    // Query flag, empty-answer flag, reserved field and version word, in that order. It follows
    // SetSource because that call writes the version word too.
    request->SetRouting(1, 1, 7, 0x05090000);
    request->SetOrigin(9, 900, 99);
    request->PutInt32(1234);
    return request;
}

TEST(MessageTest, PlainFormSetsOnlyIdAndDestination) {
    const CMessage message(0x1002, 7, 300, kComputerD);
    EXPECT_EQ(message.GetId(), 0x1002);
    EXPECT_EQ(message.GetDestinationModule(), 7);
    EXPECT_EQ(message.GetDestinationProcess(), 300u);
    EXPECT_EQ(message.GetDestinationComputer(), kComputerD);
    EXPECT_EQ(message.GetSourceModule(), 0);
    EXPECT_EQ(message.GetSourceProcess(), 0u);
    EXPECT_EQ(message.GetSourceComputer(), 0u);
    // The version word is still 0 because only SetSource or SetRouting fills it in, not the
    // constructor.
    EXPECT_EQ(message.GetVersion(), 0u);
    EXPECT_EQ(message.GetRequestTag(), 0);
    EXPECT_EQ(message.GetQuery(), 0u);
    EXPECT_EQ(message.GetEmptyAnswer(), 0u);
    EXPECT_EQ(message.GetReserved(), 0);
    EXPECT_EQ(message.GetOriginModule(), 0);
    EXPECT_EQ(message.GetOriginProcess(), 0u);
    EXPECT_EQ(message.GetOriginComputer(), 0u);
    EXPECT_EQ(message.GetLength(), 0u);
    EXPECT_EQ(message.GetCapacity(), CMessage::kInitialSize);
    EXPECT_FALSE(message.IsFromLink());
}

TEST(MessageTest, ReplyGoesBackToTheRequester) {
    auto request = MakeRequest();
    request->SetFromLink(true);
    const CMessage reply(0x43, *request);
    EXPECT_EQ(reply.GetId(), 0x43);
    // The two ends change places: the request went from module 5 to module 3, so the reply goes
    // from 3 to 5.
    EXPECT_EQ(reply.GetDestinationModule(), 5);
    EXPECT_EQ(reply.GetDestinationProcess(), 100u);
    EXPECT_EQ(reply.GetDestinationComputer(), kComputerC);
    EXPECT_EQ(reply.GetSourceModule(), 3);
    EXPECT_EQ(reply.GetSourceProcess(), 200u);
    EXPECT_EQ(reply.GetSourceComputer(), kComputerD);
    EXPECT_EQ(reply.GetRequestTag(), 0x1122334455667788);
    // The query flag is kept while the request's empty-answer flag, which was 1, is cleared, as is
    // its reserved 7.
    EXPECT_EQ(reply.GetQuery(), 1u);
    EXPECT_EQ(reply.GetEmptyAnswer(), 0u);
    EXPECT_EQ(reply.GetReserved(), 0);
    EXPECT_EQ(reply.GetVersion(), 0u);
    // The reply's origin is the request's source (5, 100) and not the request's own origin (9,
    // 900, 99).
    EXPECT_EQ(reply.GetOriginModule(), 5);
    EXPECT_EQ(reply.GetOriginProcess(), 100u);
    EXPECT_EQ(reply.GetOriginComputer(), kComputerC);
    EXPECT_EQ(reply.GetLength(), 0u);
    // The reply is made inside this process, whatever brought the request.
    EXPECT_FALSE(reply.IsFromLink());
}

TEST(MessageTest, CopyFromTakesPayloadTagAndOriginOnly) {
    const auto request = MakeRequest();
    CMessage copy(0x77, 11, 12, 13);
    copy.SetSource(1, 2, 3);
    // Comes after SetSource so that 0x01020304 stays as the version word and can be seen to
    // survive the copy.
    copy.SetRouting(0, 0, 0, 0x01020304);
    copy.SetRequestTag(5);
    copy.SetOrigin(1, 2, 3);
    // Longer than the four bytes copied over it; any remainder left behind would show in the
    // length.
    copy.PutString("old content that is longer than the new one");

    copy.CopyFrom(*request);

    EXPECT_EQ(copy.GetLength(), 4u);
    // The copy is rewound, so the value can be read without setting the position first.
    EXPECT_EQ(copy.GetPosition(), 0u);
    int32_t value = 0;
    copy.GetInt32(value);
    EXPECT_FALSE(copy.Failed());
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(copy.GetRequestTag(), 0x1122334455667788);
    EXPECT_EQ(copy.GetOriginModule(), 9);
    EXPECT_EQ(copy.GetOriginProcess(), 900u);
    EXPECT_EQ(copy.GetOriginComputer(), 99u);
    EXPECT_EQ(copy.GetId(), 0x77);
    EXPECT_EQ(copy.GetDestinationModule(), 11);
    EXPECT_EQ(copy.GetDestinationProcess(), 12u);
    EXPECT_EQ(copy.GetDestinationComputer(), 13u);
    EXPECT_EQ(copy.GetSourceModule(), 1);
    EXPECT_EQ(copy.GetSourceProcess(), 2u);
    EXPECT_EQ(copy.GetSourceComputer(), 3u);
    EXPECT_EQ(copy.GetVersion(), 0x01020304u);
    // The request has both flags set, yet the copy keeps its own zeros: routing is not part of
    // what CopyFrom takes.
    EXPECT_EQ(copy.GetQuery(), 0u);
    EXPECT_EQ(copy.GetEmptyAnswer(), 0u);
    EXPECT_EQ(copy.GetReserved(), 0);
}

TEST(MessageTest, CopyFromItselfChangesNothing) {
    auto message = MakeRequest();
    const CMessage& same = *message;
    message->CopyFrom(same);
    EXPECT_EQ(message->GetLength(), 4u);
    // An ordinary copy ends at position 0. The cursor still at 4, where PutInt32 left it, shows
    // that copying a message onto itself does nothing.
    EXPECT_EQ(message->GetPosition(), 4u);
    EXPECT_EQ(message->GetRequestTag(), 0x1122334455667788);
}

TEST(MessageTest, SourceTakesTheVersionWordOfThePackageAndRoutingMayReplaceIt) {
    // Supplies the package version that SetSource reads, so it has to exist before that call.
    CKernelTestEnvironment environment;
    CMessage message(1, 0, 0, 0);
    message.SetSource(4, 500, kComputerC);
    EXPECT_EQ(message.GetVersion(), 0x05090000u);
    EXPECT_EQ(message.GetSourceModule(), 4);
    EXPECT_EQ(message.GetSourceProcess(), 500u);
    EXPECT_EQ(message.GetSourceComputer(), kComputerC);
    // The later call wins, so code that wants a version word of its own has to call SetRouting
    // after SetSource.
    message.SetRouting(1, 0, 0, 0x04010000);
    EXPECT_EQ(message.GetVersion(), 0x04010000u);
    EXPECT_EQ(message.GetQuery(), 1u);
}

using Messages = std::vector<std::unique_ptr<CMessage>>;

Messages MakeMessages(size_t count) {
    Messages messages;
    for (size_t i = 0; i < count; ++i) {
        messages.push_back(std::make_unique<CMessage>(1, 2, 0, 0));
        messages.back()->PutInt32(static_cast<int32_t>(i));
    }
    return messages;
}

// Where the messages and their payloads lie.
std::set<const void*> AddressesOf(const Messages& messages) {
    // A set, because the same blocks may be handed out in another order and only which blocks are
    // used matters.
    std::set<const void*> addresses;
    for (const auto& message : messages) {
        addresses.insert(message.get());
        addresses.insert(message->GetData());
    }
    return addresses;
}

TEST(MessageTest, DescribeGivesIdRouteSizeAndFlagsOnOneLine) {
    CMessage plain(0x1003, 0x10, 0, 0);
    plain.PutInt32(1);
    EXPECT_EQ(plain.Describe(),
              "0x1003 0000:00000000@0000000000000000 -> 0010:00000000@0000000000000000, 4 bytes");

    std::unique_ptr<CMessage> request = MakeRequest();
    request->SetFromLink(true);
    // Addresses are in hexadecimal, so process 100 appears as 00000064 and 200 as 000000C8. The
    // tag is in decimal: 0x1122334455667788 is 1234605616436508552. Origin, version word and
    // reserved field are left out.
    EXPECT_EQ(request->Describe(),
              "0x0042 0005:00000064@0000A1B2C3D4E5F6 -> 0003:000000C8@0000112233445566, 4 bytes, "
              "query, empty answer, tag 1234605616436508552, from a link");
}

// A body of `size` bytes counting up from 1, with `skip` bytes of zeros in front.
std::shared_ptr<CVxBuffer> CountingBody(uint32_t skip, uint32_t size) {
    auto body = std::make_shared<CVxBuffer>(skip + size);
    // Writes four zero bytes whatever `skip` says, so `skip` has to be 4 for the buffer to come
    // out at the announced size. The bytes after it wrap: index 255 gives 0 again.
    body->PutUInt32(0);
    for (uint32_t index = 0; index < size; ++index) {
        body->PutUInt8(static_cast<uint8_t>(index + 1));
    }
    return body;
}

// GetLength leaves a shared tail out, so the result is the full payload only for a message that is
// whole.
std::vector<uint8_t> OwnBytes(const CMessage& message) {
    return {message.GetData(), message.GetData() + message.GetLength()};
}

TEST(MessageTest, ASharedTailFollowsTheOwnBytesAndIsCopiedOnlyWhenMadeWhole) {
    const std::shared_ptr<CVxBuffer> body = CountingBody(4, 3000);
    CMessage message(0x8024, 0x20, 7, kComputerD);
    message.PutUInt32(0xAABBCCDD);
    message.ShareTail(body, 4);
    EXPECT_TRUE(message.HasSharedTail());
    EXPECT_EQ(message.GetLength(), 4u);
    // Four own bytes and the 3000 body bytes behind offset 4 make 3004. GetLength alone gives 4,
    // so code that needs the full size has to ask for the payload length.
    EXPECT_EQ(message.GetPayloadLength(), 3004u);
    EXPECT_EQ(message.GetSharedTail(), body->GetData() + 4);
    EXPECT_EQ(message.Describe(),
              "0x8024 0000:00000000@0000000000000000 -> 0020:00000007@0000112233445566, 3004 bytes");

    // A copy refers to the same tail; the copy made whole reads the whole payload, cursor where
    // it was, and lets the tail go.
    CMessage copy(0x8024, 0x20, 8, kComputerD);
    copy.CopyFrom(message);
    EXPECT_EQ(copy.GetSharedTail(), body->GetData() + 4);
    // The test's own pointer, the message and the copy. No bytes were copied, as the equal tail
    // address shows.
    EXPECT_EQ(body.use_count(), 3);
    copy.SetPosition(2);
    copy.MakeWhole();
    EXPECT_FALSE(copy.HasSharedTail());
    // Making the copy whole gives up its reference to the body; the first message still shares it.
    EXPECT_EQ(body.use_count(), 2);
    EXPECT_EQ(copy.GetPosition(), 2u);
    EXPECT_EQ(copy.GetPayloadLength(), 3004u);
    // 0xAABBCCDD lies in the payload with its lowest byte first.
    std::vector<uint8_t> expected{0xDD, 0xCC, 0xBB, 0xAA};
    expected.insert(expected.end(), body->GetData() + 4, body->GetData() + body->GetLength());
    EXPECT_EQ(OwnBytes(copy), expected);
    EXPECT_FALSE(copy.Failed());

    // Without a tail, nothing changes; an offset past the body leaves the tail empty.
    CMessage plain(1, 2, 0, 0);
    plain.PutUInt8(9);
    plain.MakeWhole();
    EXPECT_EQ(OwnBytes(plain), std::vector<uint8_t>{9});
    // Offset 3005 in a body of 3004 bytes. The tail is cut to nothing instead of reading outside
    // the body, which leaves the one own byte.
    plain.ShareTail(body, body->GetLength() + 1);
    EXPECT_EQ(plain.GetPayloadLength(), 1u);
}

TEST(MessageTest, MessagesDeletedOnAnotherThreadLendTheirMemoryToTheNextOnes) {
    if (!CBlockPool::kRecycles) {
        GTEST_SKIP() << "memory is not recycled in this build";
    }
    constexpr size_t kCount = 10;
    Messages posted;
    // The messages outlive the thread that made them, so their blocks are freed on a thread that
    // did not allocate them.
    std::thread([&] { posted = MakeMessages(kCount); }).join();
    const std::set<const void*> before = AddressesOf(posted);
    // Ten messages and ten payloads at 20 different addresses. If some coincided, the comparison
    // below would prove less.
    ASSERT_EQ(before.size(), 2 * kCount);
    // Deleting and making again happen on the same new thread, whose recycled blocks can come only
    // from the messages it has just cleared.
    std::thread([&] {
        posted.clear();
        const Messages again = MakeMessages(kCount);
        EXPECT_EQ(AddressesOf(again), before);
    }).join();
}

TEST(MessageTest, ALargerDerivedMessageTakesTheGeneralAllocator) {
    // The extra array alone is as large as a small block, so together with its base the object
    // cannot fit into one.
    struct CLargeMessage : CMessage {
        CLargeMessage() : CMessage(1, 2, 0, 0) { extra[sizeof extra - 1] = 1; }
        uint8_t extra[CBlockPool::kSmallBlockSize] = {};
    };
    std::unique_ptr<CMessage> message;
    std::thread([&] { message = std::make_unique<CLargeMessage>(); }).join();
    std::thread([&] {
        // Deletes through a CMessage pointer on a fresh thread. Freeing has to go by the real size
        // of the object, or an unsuitable block would land in the small-block store, where the
        // count must stay 0.
        message.reset();
        // The payload block is recycled, the object is not.
        EXPECT_EQ(CBlockPool::GetThreadBlocks(CBlockPool::kSmallBlockSize), 0u);
        EXPECT_EQ(CBlockPool::GetThreadBlocks(CBlockPool::kBlockSize),
                  CBlockPool::kRecycles ? 1u : 0u);
    }).join();
}

}  // namespace
