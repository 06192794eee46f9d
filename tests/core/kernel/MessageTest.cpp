#include "core/kernel/Message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr uint64_t kComputerD = 0x0000112233445566;

std::unique_ptr<CMessage> MakeRequest() {
    auto request = std::make_unique<CMessage>(0x42, 3, 200, kComputerD);
    request->SetRequestTag(0x1122334455667788);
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

TEST(MessageTest, CopyFromTakesPayloadTagAndOriginOnly) {
    const auto request = MakeRequest();
    // The reply form gives the copy a source address of its own.
    CMessage copy(0x77, *request);
    copy.SetRouting(0, 0, 0, 0x01020304);
    copy.SetRequestTag(5);
    copy.SetOrigin(1, 2, 3);
    copy.PutString("old content that is longer than the new one");

    copy.CopyFrom(*request);

    EXPECT_EQ(copy.GetLength(), 4u);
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
    EXPECT_EQ(copy.GetDestinationModule(), 0);
    EXPECT_EQ(copy.GetSourceModule(), 3);
    EXPECT_EQ(copy.GetSourceProcess(), 200u);
    EXPECT_EQ(copy.GetSourceComputer(), kComputerD);
    EXPECT_EQ(copy.GetVersion(), 0x01020304u);
    EXPECT_EQ(copy.GetQuery(), 0u);
    EXPECT_EQ(copy.GetEmptyAnswer(), 0u);
    EXPECT_EQ(copy.GetReserved(), 0);
}

TEST(MessageTest, CopyFromItselfChangesNothing) {
    auto message = MakeRequest();
    const CMessage& same = *message;
    message->CopyFrom(same);
    EXPECT_EQ(message->GetLength(), 4u);
    EXPECT_EQ(message->GetPosition(), 4u);
    EXPECT_EQ(message->GetRequestTag(), 0x1122334455667788);
}

TEST(MessageTest, RoutingMayReplaceTheVersionWord) {
    CMessage message(1, 0, 0, 0);
    message.SetRouting(1, 0, 0, 0x04010000);
    EXPECT_EQ(message.GetVersion(), 0x04010000u);
    EXPECT_EQ(message.GetQuery(), 1u);
}

}  // namespace
