// The announcements of open runs and merges: ids given by the container, stamps of those that
// come without a time, changes told to the clients that have the owner open with the request
// number, unknown ids and short messages, the stored form; and the server's range record.
#include "server/data/DMAnnouncementContainer.h"

#include "core/foundation/Clock.h"
#include "core/kernel/Message.h"
#include "server/data/DMRange.h"
#include "server/data/DMRecordClients.h"
#include "server/data/StoredForms.h"
#include "tests/fakes/ManualClock.h"
#include "tests/server/data/DataManagerHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The owner of the announcements; each notification starts with this id, followed by the
// announcement's own data.
constexpr uint32_t kMerge = 0x20000003;
constexpr uint32_t kOpener = 11;
constexpr uint32_t kBystander = 12;
constexpr int64_t kLocalNow = 1'700'000'000'000'000;
// In microseconds: 3,600 seconds times 1,000,000. The offset makes local and universal time
// differ, so a stamp shows which of the two was used.
constexpr int64_t kOneHour = 3'600'000'000;

class DMAnnouncementContainerTest : public DataManagerHarness {
protected:
    void SetUp() override {
        // Runs first because the steps below need the manager it sets up.
        DataManagerHarness::SetUp();
        Greet(kConsole, kOpener);
        Greet(kConsole, kBystander);
        m_clients = std::make_unique<CDMRecordClients>(*m_manager);
        // Only kOpener opens the merge. kBystander is greeted too, but must not hear of any
        // change.
        m_clients->Open(*FromClient(DM_OpenMerge, kConsole, {}, 0, kOpener));
        m_container = std::make_unique<CDMAnnouncementContainer>(kMerge, *m_manager, *m_clients);
        // Drops what greeting and opening sent, so each test sees only its own notifications.
        m_sent.clear();
        // One hour ahead of universal time.
        CClock::SetCurrent(&m_clock);
    }
    // The current clock is global and m_clock ends with the fixture, so the environment's clock is
    // put back before the pointer could dangle.
    void TearDown() override { CClock::SetCurrent(&m_environment.Clock()); }

    // Goes straight to the container, not through the manager. The result is true when the message
    // changed something.
    bool Apply(uint16_t id, const std::function<void(CVxBuffer&)>& write, int64_t tag = 0) {
        auto message = FromClient(id, kConsole, write, tag, kOpener);
        return m_container->HandleMessage(*message);
    }
    // Writes the fields in message order: id, stamp, one byte, text. The id is only a filler,
    // since the container gives its own.
    bool Add(uint32_t id, int64_t stamp, const std::string& text, int64_t tag = 0) {
        return Apply(
            DM_AddAnnouncement,
            [&](CVxBuffer& b) { b.PutUInt32(id).PutInt64(stamp).PutUInt8(1).PutString(text); },
            tag);
    }
    // Each notification's bytes after its id, checked to have gone to the opener alone.
    std::vector<std::pair<uint16_t, std::string>> Told() {
        std::vector<std::pair<uint16_t, std::string>> told;
        for (CMessage* message : Sent()) {
            EXPECT_EQ(message->GetDestinationProcess(), kOpener);
            told.emplace_back(message->GetId(), Bytes(*message));
        }
        // Emptied after reading, so a second call returns only what was sent since the first.
        DropSent();
        return told;
    }
    // The expected bytes of one announcement. The stamp is copied as it lies in memory, eight
    // bytes after the four of the id.
    static std::string Announcement(uint32_t id, int64_t stamp, const std::string& text) {
        return U32(id) + std::string(reinterpret_cast<const char*>(&stamp), 8) + '\x01' +
               Text(text);
    }

    CManualClock m_clock{kLocalNow, -kOneHour};
    std::unique_ptr<CDMRecordClients> m_clients;
    // Built on m_clients and declared after it, so it is destroyed first.
    std::unique_ptr<CDMAnnouncementContainer> m_container;
};

// Both messages ask for id 77 but get 0 and 1. A stamp of 0 means none was given and is replaced
// by universal time, 1,700,000,000,000,000 less 3,600,000,000, or 1,699,996,400,000,000. The stamp
// 123456 is kept.
TEST_F(DMAnnouncementContainerTest, AdditionsTakeTheNextIdsAndAreStampedWhenTheyComeWithout) {
    EXPECT_TRUE(Add(77, 0, "Pit lane closed", 0x55));
    EXPECT_TRUE(Add(77, 123456, "Yellow flag"));
    const auto told = Told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].first, DM_AddAnnouncement);
    EXPECT_EQ(told[0].second, U32(kMerge) + Announcement(0, kLocalNow - kOneHour, "Pit lane closed"));
    EXPECT_EQ(told[1].second, U32(kMerge) + Announcement(1, 123456, "Yellow flag"));
    EXPECT_EQ(Sent().size(), 0u);
    ASSERT_NE(m_container->Lookup(1), nullptr);
    EXPECT_EQ(m_container->Lookup(1)->GetTimestamp(), 123456);
    EXPECT_EQ(m_container->GetNextId(), 2u);
}

// The number needs 37 bits, so cutting it to 32 anywhere on the way would show. Sent is read
// directly because Told doesn't return the request number.
TEST_F(DMAnnouncementContainerTest, TheRequestNumberTravelsWithTheNotification) {
    ASSERT_TRUE(Add(0, 5, "a", 0x1234567890));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0]->GetRequestTag(), 0x1234567890);
}

TEST_F(DMAnnouncementContainerTest, ChangesOfUnknownIdsTellNobody) {
    CBaseAnnouncement held;
    for (uint32_t id : {3u, 4u}) {
        held.SetId(id);
        // Insert keeps the id the announcement already has, unlike an add message.
        m_container->Insert(held);
    }
    struct Case {
        const char* name;
        uint16_t id;
        uint32_t target;
        bool changes;
    };
    // The cases share one container and run in order: the unknown id 5 must leave 3 and 4 in place
    // for the last two. At the end only 3 is left, with its new text.
    const Case cases[] = {
        {"delete unknown", DM_DeleteAnnouncement, 5, false},
        {"modify unknown", DM_ModifyAnnouncement, 5, false},
        {"modify held", DM_ModifyAnnouncement, 3, true},
        {"delete held", DM_DeleteAnnouncement, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Apply(c.id,
                        [&](CVxBuffer& b) {
                            b.PutUInt32(c.target);
                            // A deletion carries the id alone; a modification repeats the whole
                            // announcement.
                            if (c.id == DM_ModifyAnnouncement) {
                                b.PutInt64(9).PutUInt8(1).PutString("changed");
                            }
                        }),
                  c.changes);
        const auto told = Told();
        // Stops the test when the count is wrong, as the reads of told[0] below need an element.
        ASSERT_EQ(told.size(), c.changes ? 1u : 0u);
        if (c.changes) {
            EXPECT_EQ(told[0].first, c.id);
            EXPECT_EQ(told[0].second, U32(kMerge) + (c.id == DM_DeleteAnnouncement
                                                          ? U32(c.target)
                                                          : Announcement(c.target, 9, "changed")));
        }
    }
    EXPECT_EQ(m_container->GetCount(), 1u);
    EXPECT_EQ(m_container->Lookup(3)->GetText(), "changed");
}

// The messages break off inside the stamp (2 or 3 of its 8 bytes) or inside the id (1 or 2 of 4).
// The second one names the held id 0, so a change made before the whole message was read would
// show in the kept text.
TEST_F(DMAnnouncementContainerTest, AMessageEndingEarlyChangesNothingAndIsLogged) {
    CBaseAnnouncement held;
    held.SetId(0);
    held.SetText("kept");
    m_container->Insert(held);
    const std::vector<std::pair<uint16_t, std::string>> cases = {
        {DM_AddAnnouncement, U32(0) + "\x01\x02"},
        {DM_ModifyAnnouncement, U32(0) + "\x01\x02\x03"},
        {DM_ModifyAnnouncement, "\x01"},
        {DM_DeleteAnnouncement, "\x01\x02"},
    };
    for (const auto& [id, bytes] : cases) {
        // The new name in the capture is needed because C++17 doesn't let a lambda capture a
        // structured binding directly.
        EXPECT_FALSE(
            Apply(id, [&bytes = bytes](CVxBuffer& b) { b.PutBytes(bytes.data(), bytes.size()); }));
    }
    EXPECT_TRUE(Told().empty());
    EXPECT_EQ(m_container->GetCount(), 1u);
    EXPECT_EQ(m_container->Lookup(0)->GetText(), "kept");
    EXPECT_TRUE(Logged("announcement message 0x00000046", 10));
    EXPECT_TRUE(Logged("announcement message 0x00000047", 10));
    EXPECT_TRUE(Logged("announcement message 0x00000048", 10));
}

TEST_F(DMAnnouncementContainerTest, TheStoredFormReadsBackWithTheNextId) {
    ASSERT_TRUE(Add(0, 10, "one"));
    ASSERT_TRUE(Add(0, 20, "two"));
    CVxBuffer stored(128);
    m_container->Write(stored);
    // Writing leaves the position at the end, so the buffer has to be rewound before Load can read
    // it.
    stored.Rewind();
    CDMAnnouncementContainer loaded(kMerge, *m_manager, *m_clients);
    StoredReading reading;
    ASSERT_TRUE(loaded.Load(stored, reading));
    ASSERT_EQ(loaded.GetCount(), 2u);
    EXPECT_EQ(loaded.Lookup(1)->GetText(), "two");
    EXPECT_EQ(loaded.Lookup(1)->GetTimestamp(), 20);
    // The ids 0 and 1 are in use again after loading, so the next addition must get 2.
    EXPECT_EQ(loaded.GetNextId(), 2u);
    CVxBuffer cut(8);
    // These four bytes are all there is, so Load runs out of data, returns false and leaves the
    // container empty.
    cut.PutUInt32(50);
    cut.Rewind();
    CDMAnnouncementContainer refused(kMerge, *m_manager, *m_clients);
    EXPECT_FALSE(refused.Load(cut, reading));
    EXPECT_EQ(refused.GetCount(), 0u);
}

// A range made by the constructor has no creation time. One read from an add message takes its
// first and last value from there, but its creation time from the clock; the 99 that was sent is
// read and dropped.
TEST_F(DMAnnouncementContainerTest, AnAddedRangeIsOpenedNowAndAShortOneIsRefused) {
    CDMRange made(7, CBaseRange::kOpen);
    EXPECT_EQ(made.GetFirst(), 7u);
    EXPECT_TRUE(made.IsOpen());
    EXPECT_EQ(made.GetCreated(), 0u);

    CVxBuffer message(16);
    message.PutUInt32(10).PutUInt32(20).PutUInt32(99);
    message.Rewind();
    CDMRange added;
    ASSERT_TRUE(added.ReadAdded(message));
    EXPECT_EQ(added.GetFirst(), 10u);
    EXPECT_EQ(added.GetLast(), 20u);
    EXPECT_FALSE(added.IsOpen());
    // Local time in whole seconds, 1,700,000,000, without the hour taken off that announcement
    // stamps show.
    EXPECT_EQ(added.GetCreated(), static_cast<uint32_t>(kLocalNow / 1'000'000));
    // The message form is the three values, as read.
    CVxBuffer written(16);
    added.Serialize(written, false);
    EXPECT_EQ(Bytes(written), U32(10) + U32(20) + U32(kLocalNow / 1'000'000));

    // The third value is missing. Although its content wouldn't be used, it must be present, and
    // the range keeps 3 when it isn't.
    CVxBuffer cut(8);
    cut.PutUInt32(1).PutUInt32(2);
    cut.Rewind();
    CDMRange unchanged(3, 4);
    EXPECT_FALSE(unchanged.ReadAdded(cut));
    EXPECT_EQ(unchanged.GetFirst(), 3u);
    EXPECT_EQ(unchanged.GetCreated(), 0u);
}

}  // namespace
