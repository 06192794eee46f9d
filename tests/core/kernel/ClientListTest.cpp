/*
 * Tests a list of message receivers that are filed under a key of three numbers. A client is
 * identified by module, process and computer, taken from a request's source or given directly.
 * Sending to a key makes a copy for each client under it and passes it to the owner module, whose
 * recording hooks keep it in m_sent. The tests read the destinations there to see who was reached.
 */
#include "core/kernel/ClientList.h"

#include "core/kernel/Message.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr uint64_t kComputer = 0x0000A1B2C3D4E5F6;

// The source set here is what the list files as the client's address; the destination module 3 is
// the number the owner is bound with.
std::unique_ptr<CMessage> RequestFrom(uint16_t module, uint32_t process, uint64_t computer) {
    auto request = std::make_unique<CMessage>(0x20, 3, 0, 0);
    request->SetSource(module, process, computer);
    return request;
}

using Address = std::tuple<uint16_t, uint32_t, uint64_t>;

// Keeps the order of sending, so the comparisons below check the order as well as the receivers.
std::vector<Address> Destinations(const FakeModule& owner) {
    std::vector<Address> addresses;
    for (const auto& message : owner.m_sent) {
        addresses.emplace_back(message->GetDestinationModule(), message->GetDestinationProcess(),
                               message->GetDestinationComputer());
    }
    return addresses;
}

class ClientListTest : public ::testing::Test {
protected:
    ClientListTest() { m_owner.BindRecordingHooks(3); }

    // Declared before the list, which holds a pointer to it, so that it is built first and
    // destroyed last.
    FakeModule m_owner{FakeModule::kUnbound};
    CClientList m_list{&m_owner};
};

TEST_F(ClientListTest, AddingTheSameSenderTwiceUnderOneKeyKeepsOneClient) {
    auto request = RequestFrom(5, 100, kComputer);
    CClient* first = m_list.AddClient(*request, 1, 2, 3);
    CClient* second = m_list.AddClient(*request, 1, 2, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_list.CountClients(1, 2, 3), 1u);
    EXPECT_EQ(m_list.FindClient(*request, 1, 2, 3), first);
    // The same sender under a key that differs in one number is not found.
    EXPECT_EQ(m_list.FindClient(*request, 1, 2, 4), nullptr);
}

TEST_F(ClientListTest, OneSenderUnderTwoKeysIsReachedOncePerKey) {
    auto request = RequestFrom(5, 100, kComputer);
    m_list.AddClient(*request, 1, 0, 0);
    m_list.AddClient(*request, 2, 0, 0);
    EXPECT_EQ(m_list.CountClients(1, 0, 0), 1u);
    EXPECT_EQ(m_list.CountClients(2, 0, 0), 1u);

    CMessage update(0x44, 0, 0, 0);
    update.PutInt32(77);
    update.SetRequestTag(0x55);
    // The sender is filed under two keys, but only the entry under key 1, 0, 0 gets a copy.
    m_list.SendToClients(update, 1, 0, 0);
    ASSERT_EQ(m_owner.m_sent.size(), 1u);
    CMessage& copy = *m_owner.m_sent[0];
    EXPECT_EQ(copy.GetId(), 0x44);
    EXPECT_EQ(Destinations(m_owner), (std::vector<Address>{{5, 100, kComputer}}));
    EXPECT_EQ(copy.GetRequestTag(), 0x55);
    int32_t value = 0;
    // The copy can be read from its start without a rewind by the receiver.
    copy.GetInt32(value);
    EXPECT_EQ(value, 77);
    // The message stays with the caller, unchanged.
    EXPECT_EQ(update.GetLength(), 4u);
}

TEST_F(ClientListTest, SendExceptSkipsTheSenderOfTheChange) {
    auto a = RequestFrom(5, 100, kComputer);
    auto b = RequestFrom(6, 100, kComputer);
    auto c = RequestFrom(5, 200, kComputer);
    for (const auto* request : {a.get(), b.get(), c.get()}) {
        // Without key arguments the client goes under the default key, which the sends below use
        // as well.
        m_list.AddClient(*request);
    }
    m_list.AddClientAddress(7, 100, kComputer, 9, 9, 9);  // another key

    CMessage update(0x45, 0, 0, 0);
    // Leaves out b by the source of its request; a differs from b in the module and c in both
    // module and process.
    m_list.SendToClientsExceptSender(update, *b);
    EXPECT_EQ(Destinations(m_owner),
              (std::vector<Address>{{5, 100, kComputer}, {5, 200, kComputer}}));

    // Otherwise the copies of the first send would be counted again.
    m_owner.m_sent.clear();
    m_list.SendToClientsExcept(update, 5, 200, kComputer);
    EXPECT_EQ(Destinations(m_owner),
              (std::vector<Address>{{5, 100, kComputer}, {6, 100, kComputer}}));
}

TEST_F(ClientListTest, RemovingWhatIsNotFiledRemovesNothing) {
    auto request = RequestFrom(5, 100, kComputer);
    m_list.AddClient(*request, 1, 0, 0);
    // The sender is filed, but under key 1; the next call has the right key and a process that is
    // off by one.
    EXPECT_FALSE(m_list.RemoveClient(*request, 2, 0, 0));
    EXPECT_FALSE(m_list.RemoveClientAddress(5, 101, kComputer, 1, 0, 0));
    EXPECT_EQ(m_list.CountClients(1, 0, 0), 1u);
}

TEST_F(ClientListTest, CountIsZeroAfterTheLastClientOfAKeyLeaves) {
    auto a = RequestFrom(5, 100, kComputer);
    auto b = RequestFrom(6, 100, kComputer);
    m_list.AddClient(*a, 4, 0, 0);
    m_list.AddClient(*b, 4, 0, 0);
    // b is under both keys, so taking it out of key 4 must leave its entry under key 5.
    m_list.AddClient(*b, 5, 0, 0);
    EXPECT_TRUE(m_list.RemoveClient(*a, 4, 0, 0));
    EXPECT_EQ(m_list.CountClients(4, 0, 0), 1u);
    EXPECT_TRUE(m_list.RemoveClient(*b, 4, 0, 0));
    EXPECT_EQ(m_list.CountClients(4, 0, 0), 0u);
    EXPECT_EQ(m_list.CountClients(5, 0, 0), 1u);

    CMessage update(0x46, 0, 0, 0);
    // Sending to a key without clients is allowed and produces no message.
    m_list.SendToClients(update, 4, 0, 0);
    EXPECT_TRUE(m_owner.m_sent.empty());
    m_list.RemoveAll();
    EXPECT_EQ(m_list.CountClients(5, 0, 0), 0u);
}

TEST_F(ClientListTest, CopyCarriesTheOriginOfTheRequest) {
    m_list.AddClientAddress(5, 100, kComputer);
    CMessage update(0x47, 0, 0, 0);
    // The origin is carried into the copy, while the destination is replaced by the client's
    // address.
    update.SetOrigin(8, 800, 88);
    m_list.SendToClients(update);
    ASSERT_EQ(m_owner.m_sent.size(), 1u);
    EXPECT_EQ(m_owner.m_sent[0]->GetOriginModule(), 8);
    EXPECT_EQ(m_owner.m_sent[0]->GetOriginProcess(), 800u);
    EXPECT_EQ(m_owner.m_sent[0]->GetOriginComputer(), 88u);
}

}  // namespace
