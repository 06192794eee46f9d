// The data manager's competitor containers: ids given by the container, start positions,
// transponders kept unique, every change told kind by kind to the clients that have the owner
// open (with the request number), log lines, short messages refused, the stored form.
#include "server/data/DMCompetitorContainer.h"

#include "core/kernel/Message.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMRecordClients.h"
#include "server/data/StoredForms.h"
#include "tests/server/data/DataManagerHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The owner id the container is built with. Notifications carry it as their first number, and the
// log lines print it as [0x40000007].
constexpr uint32_t kRun = 0x40000007;
// Both processes are greeted as clients, but only kOpener goes on to open the owner. A message
// addressed to kBystander would therefore show that a change was told too widely.
constexpr uint32_t kOpener = 11;
constexpr uint32_t kBystander = 12;

// Builds a competitor whose other fields derive from its number: "7" gives First7, Last7 and the
// texts a7 and b7. The id 0xEEEE lies far from those the container hands out here, so a test that
// modifies a competitor has to call SetId first.
CDMCompetitor Competitor(const std::string& number, const std::string& registration,
                         std::vector<uint32_t> transponders = {}) {
    CDMCompetitor competitor(0xEEEE);
    competitor.SetNumber(number);
    competitor.SetRegistration(registration);
    competitor.SetFirstName("First" + number);
    competitor.SetLastName("Last" + number);
    competitor.SetTransponders(transponders);
    competitor.SetTexts({"a" + number, "b" + number});
    return competitor;
}

// What a notification said: its id, owner, request number and the competitors or ids.
struct Told {
    uint16_t id = 0;
    uint32_t owner = 0;
    int64_t tag = 0;
    std::vector<uint32_t> ids;
    // Filled for additions and modifications, in the same order as ids. It stays empty for a
    // deletion, which carries ids alone.
    std::vector<CBaseCompetitor> competitors;
};

// Drives the container directly through HandleMessage, with a real manager and client list behind
// it, and reads back what was sent from the harness.
class DMCompetitorContainerTest : public DataManagerHarness {
protected:
    void SetUp() override {
        DataManagerHarness::SetUp();
        Greet(kConsole, kOpener);
        Greet(kConsole, kBystander);
        m_clients = std::make_unique<CDMRecordClients>(*m_manager);
        // Opening is what makes kOpener a receiver of the container's changes. Without it
        // Notifications() would find nothing to read.
        auto open = FromClient(0x0049, kConsole, {}, 0, kOpener);
        m_clients->Open(*open);
        // Transponders are unique from the start here; the one test that wants them shared
        // switches this off itself.
        m_container =
            std::make_unique<CDMCompetitorContainer>(kRun, *m_manager, *m_clients, true);
        // Drops what the greetings and the opening sent, so that a test counts only the messages
        // its own changes cause.
        m_sent.clear();
    }
    void TearDown() override {
        // The container was built on m_clients, so it has to go before them.
        m_container.reset();
        m_clients.reset();
    }

    // Wraps the bytes that write puts down in a message from kOpener and returns the container's
    // own verdict. Request number 0 is the default, so a test that checks the number passes
    // another one.
    bool Apply(uint16_t id, const std::function<void(CVxBuffer&)>& write, int64_t tag = 0) {
        auto message = FromClient(id, kConsole, write, tag, kOpener);
        return m_container->HandleMessage(*message);
    }
    // Sends all the competitors in one message: the count, then each record. Serialize works in
    // both directions, and false means writing.
    bool Add(std::vector<CDMCompetitor> competitors, int64_t tag = 0) {
        return Apply(
            DM_AddCompetitor,
            [&](CVxBuffer& b) {
                b.PutUInt32(static_cast<uint32_t>(competitors.size()));
                for (CDMCompetitor& c : competitors) {
                    c.Serialize(b, false);
                }
            },
            tag);
    }

    // The notifications, each checked to have gone to the opener alone.
    std::vector<Told> Notifications() {
        // Reading also empties the list of sent messages, so each call returns only what came
        // since the last one. Tests call it and ignore the result to forget their preparations.
        std::vector<Told> told;
        for (CMessage* message : Sent()) {
            EXPECT_EQ(message->GetDestinationProcess(), kOpener);
            Told t;
            t.id = message->GetId();
            t.tag = message->GetRequestTag();
            message->Rewind();
            uint32_t count = 0;
            // Every notification starts with the owner and a count. The entries follow, each
            // beginning with a competitor's id.
            message->GetUInt32(t.owner).GetUInt32(count);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t id = 0;
                message->GetUInt32(id);
                t.ids.push_back(id);
                if (t.id != DM_DeleteCompetitor) {
                    CBaseCompetitor competitor;
                    // The id was already taken off the message, so Serialize reads the remaining
                    // fields and SetId puts the id back afterwards.
                    competitor.Serialize(*message, true);
                    competitor.SetId(id);
                    t.competitors.push_back(competitor);
                }
            }
            EXPECT_FALSE(message->Failed());
            // The message must end exactly where the last entry ends. This catches surplus bytes,
            // which the Failed() check alone would let through.
            EXPECT_EQ(message->GetPosition(), message->GetLength());
            told.push_back(t);
        }
        DropSent();
        return told;
    }

    std::unique_ptr<CDMRecordClients> m_clients;
    std::unique_ptr<CDMCompetitorContainer> m_container;
};

TEST_F(DMCompetitorContainerTest, AnAddedCompetitorTakesTheNextIdAndIsToldToTheOpenerOnly) {
    // Inserting id 11 moves the next id to 12, so the addition below cannot pass merely by
    // starting from 0.
    m_container->Insert(std::make_unique<CDMCompetitor>(11));
    ASSERT_EQ(m_container->GetNextId(), 12u);
    m_sent.clear();
    CDMCompetitor five = Competitor("7", "R7");
    // The client's own id 5 must be ignored: the competitor is found under 12 and not under 5.
    five.SetId(5);
    // The request number needs more than 32 bits, so cutting it to a 32-bit value anywhere on the
    // way would show.
    EXPECT_TRUE(Add({five}, 0x123456789));
    std::vector<Told> told = Notifications();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, DM_AddCompetitor);
    EXPECT_EQ(told[0].owner, kRun);
    EXPECT_EQ(told[0].tag, 0x123456789);
    EXPECT_EQ(told[0].ids, std::vector<uint32_t>{12});
    EXPECT_EQ(told[0].competitors[0].GetNumber(), "7");
    ASSERT_NE(m_container->Lookup(12), nullptr);
    EXPECT_EQ(m_container->Lookup(5), nullptr);
    EXPECT_EQ(m_container->GetNextId(), 13u);
    EXPECT_TRUE(m_container->IsChanged());
    EXPECT_TRUE(Logged("Competitor added [0x40000007]:R7\t\t7\t\t0\t0\t0\tFirst7\tLast7\ta7\tb7", 100));
}

TEST_F(DMCompetitorContainerTest, AStartPositionOfNoneBecomesTheCountPlusOne) {
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Add({Competitor(std::to_string(i), "R")}));
    }
    // Both competitors travel in one message. Four are held when the fifth is taken, so 0xFFFF
    // becomes 4 + 1 = 5, while the explicit 3 of the next one is kept.
    CDMCompetitor fifth = Competitor("5", "R");
    fifth.SetStartPosition(0xFFFF);
    CDMCompetitor kept = Competitor("6", "R");
    kept.SetStartPosition(3);
    ASSERT_TRUE(Add({fifth, kept}));
    EXPECT_EQ(m_container->Lookup(4)->GetStartPosition(), 5);
    EXPECT_EQ(m_container->Lookup(5)->GetStartPosition(), 3);
}

// A holder that loses a transponder is told in a message of its own, before the addition that took
// it. Its registration decides whether it stays or is removed.
TEST_F(DMCompetitorContainerTest, ATransponderTakenFromItsHolderIsToldByKind) {
    struct Case {
        const char* name;
        std::string holderRegistration;
        std::vector<uint16_t> ids;  // the notifications in order
        bool holderStays;
    };
    const Case cases[] = {
        {"registered holder keeps its place", "R1", {DM_ModifyCompetitor, DM_AddCompetitor}, true},
        {"unregistered holder leaves", "", {DM_DeleteCompetitor, DM_AddCompetitor}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is built anew for each case, so ids start from 0 again and the holder is
        // always 0 and the taker 1.
        SetUp();
        // 0x20000064 counts as transponder 100, since its low part 0x64 is 100. The plain 100
        // added below must therefore collide with it.
        ASSERT_TRUE(Add({Competitor("1", c.holderRegistration, {0x20000064, 200})}));
        Notifications();
        ASSERT_TRUE(Add({Competitor("2", "R2", {100})}));
        std::vector<Told> told = Notifications();
        ASSERT_EQ(told.size(), c.ids.size());
        for (size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].id, c.ids[i]);
            // The last message is the addition of competitor 1; the one before it concerns the
            // holder, competitor 0.
            EXPECT_EQ(told[i].ids, std::vector<uint32_t>{i + 1 == told.size() ? 1u : 0u});
        }
        EXPECT_EQ(m_container->FindByTransponder(100), m_container->Lookup(1));
        if (c.holderStays) {
            ASSERT_NE(m_container->Lookup(0), nullptr);
            EXPECT_EQ(m_container->Lookup(0)->GetTransponders(), std::vector<uint32_t>{200});
            EXPECT_EQ(told[0].competitors[0].GetTransponders(), std::vector<uint32_t>{200});
        } else {
            EXPECT_EQ(m_container->Lookup(0), nullptr);
            // The holder leaves as a whole, so its other transponder 200 must no longer lead to it
            // either.
            EXPECT_EQ(m_container->FindByTransponder(200), nullptr);
            EXPECT_TRUE(Logged("Competitor without registration removed [0x40000007]: its "
                               "transponder 100 now belongs to competitor 1"));
        }
        TearDown();
    }
}

TEST_F(DMCompetitorContainerTest, AModificationTakesTheTransponderFromAHolderWithALowerOrHigherId) {
    ASSERT_TRUE(Add({Competitor("1", "R1", {100}), Competitor("2", "R2", {200}),
                     Competitor("3", "R3", {300})}));
    Notifications();
    // Competitor 1 takes 100 from the lower id 0 and 300 from the higher id 2.
    CDMCompetitor changed = Competitor("2", "R2", {100, 300});
    changed.SetId(1);
    ASSERT_TRUE(Apply(DM_ModifyCompetitor, [&](CVxBuffer& b) {
        b.PutUInt32(1);
        changed.Serialize(b, false);
    }));
    std::vector<Told> told = Notifications();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, DM_ModifyCompetitor);
    // One message tells everything: first the competitor that was modified, then the holders that
    // lost a transponder. Holders 0 and 2 have registrations, so they stay, with empty transponder
    // lists.
    EXPECT_EQ(told[0].ids, (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_TRUE(m_container->Lookup(0)->GetTransponders().empty());
    EXPECT_TRUE(m_container->Lookup(2)->GetTransponders().empty());
    EXPECT_EQ(m_container->FindByTransponder(100), m_container->Lookup(1));
    EXPECT_EQ(m_container->FindByTransponder(300), m_container->Lookup(1));
}

TEST_F(DMCompetitorContainerTest, WithoutUniqueTranspondersTwoCompetitorsShareANumber) {
    m_container->SetUniqueTransponders(false);
    // Neither competitor has a registration. With unique transponders the second would have pushed
    // the first out, so finding both shows that the rule is off.
    ASSERT_TRUE(Add({Competitor("1", "", {100}), Competitor("2", "", {100})}));
    EXPECT_NE(m_container->Lookup(0), nullptr);
    EXPECT_NE(m_container->Lookup(1), nullptr);
}

TEST_F(DMCompetitorContainerTest, AnUnknownIdInAModificationIsSkippedAndTheRestIsTold) {
    ASSERT_TRUE(Add({Competitor("1", "R1"), Competitor("2", "R2")}));
    Notifications();
    CDMCompetitor first = Competitor("10", "R1");
    first.SetId(0);
    CDMCompetitor unknown = Competitor("99", "R9");
    unknown.SetId(77);
    CDMCompetitor second = Competitor("20", "R2");
    second.SetId(1);
    // The result is false because one entry was skipped, yet the entries before and after it are
    // applied. The caller must not read false as "nothing changed".
    EXPECT_FALSE(Apply(
        DM_ModifyCompetitor,
        [&](CVxBuffer& b) {
            b.PutUInt32(3);
            first.Serialize(b, false);
            unknown.Serialize(b, false);
            second.Serialize(b, false);
        },
        44));
    std::vector<Told> told = Notifications();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].ids, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(told[0].tag, 44);
    EXPECT_EQ(m_container->Lookup(0)->GetNumber(), "10");
    EXPECT_EQ(m_container->Lookup(1)->GetNumber(), "20");
    EXPECT_EQ(m_container->Lookup(77), nullptr);
    EXPECT_TRUE(Logged("competitor 77 is not held; that entry is skipped."));
    EXPECT_TRUE(Logged("Competitor modified [0x40000007]:R2\t\t20\t"));
}

TEST_F(DMCompetitorContainerTest, ARemovalSkipsUnknownIdsAndTellsTheOthers) {
    ASSERT_TRUE(Add({Competitor("1", "R1", {100}), Competitor("2", "R2")}));
    Notifications();
    // Id 9 is unknown, and the second 0 is already gone when its turn comes. Both are passed over
    // and the message still counts as handled, unlike a modification with an unknown id.
    ASSERT_TRUE(Apply(DM_DeleteCompetitor, [](CVxBuffer& b) {
        b.PutUInt32(3).PutUInt32(9).PutUInt32(0).PutUInt32(0);
    }));
    std::vector<Told> told = Notifications();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, DM_DeleteCompetitor);
    EXPECT_EQ(told[0].ids, std::vector<uint32_t>{0});
    EXPECT_EQ(m_container->Lookup(0), nullptr);
    EXPECT_EQ(m_container->FindByTransponder(100), nullptr);
    EXPECT_TRUE(Logged("Competitor removed [0x40000007]:R1\t"));
    // Deleting never lowers the next id.
    EXPECT_EQ(m_container->GetNextId(), 2u);
}

TEST_F(DMCompetitorContainerTest, AMessageEndingEarlyChangesNothingAndIsLogged) {
    ASSERT_TRUE(Add({Competitor("1", "R1")}));
    Notifications();
    CDMCompetitor full = Competitor("2", "R2");
    // Writes two complete records and keeps only the first bytes of the message, so the announced
    // count promises more than the data holds.
    auto cut = [&](uint16_t id, uint32_t count, size_t keep) {
        CMessage whole(id, 0, 0, 0);
        whole.PutUInt32(count);
        // Id 0 is the competitor already held. A modification applied before the end of the data
        // was checked would change its number from "1" to "2", which the loop below would notice.
        full.SetId(0);
        full.Serialize(whole, false);
        full.Serialize(whole, false);
        const std::string bytes = Bytes(whole).substr(0, keep);
        return Apply(id, [&](CVxBuffer& b) { b.PutBytes(bytes.data(), bytes.size()); });
    };
    for (uint16_t id : {DM_AddCompetitor, DM_ModifyCompetitor, DM_DeleteCompetitor}) {
        SCOPED_TRACE(id);
        // For a deletion, 6 bytes are the count and half of the first id. For the other two, 30
        // bytes leave 26 for records, too few for the two announced.
        EXPECT_FALSE(cut(id, 2, id == DM_DeleteCompetitor ? 6 : 30));
        EXPECT_TRUE(Notifications().empty());
        EXPECT_EQ(m_container->GetCompetitors().GetCount(), 1u);
        EXPECT_EQ(m_container->Lookup(0)->GetNumber(), "1");
    }
    EXPECT_TRUE(Logged("ends early or is damaged; nothing of it is applied.", 10));
    // A count far beyond the bytes makes nothing.
    EXPECT_FALSE(cut(DM_AddCompetitor, 0xFFFFFFF0, 4));
}

TEST_F(DMCompetitorContainerTest, TheServersOwnChangesAreToldWithRequestNumberZero) {
    auto added = std::make_unique<CDMCompetitor>(Competitor("4", "R4", {400}));
    // The container takes ownership and returns a plain pointer to the competitor it holds, now
    // under the id it has given.
    CDMCompetitor* held = m_container->AddCompetitor(std::move(added));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetId(), 0u);
    // The change is made on a copy and handed over. ModifyCompetitor returns the held object
    // itself, so a pointer to it stays good, and the old registration and transponder no longer
    // find it.
    CDMCompetitor changed = *held;
    changed.SetRegistration("R44");
    changed.SetTransponders({401});
    EXPECT_EQ(m_container->ModifyCompetitor(changed), held);
    // An id that is not held gives null and tells the clients nothing, which is why two
    // notifications are expected below and not three.
    CDMCompetitor unknown;
    unknown.SetId(50);
    EXPECT_EQ(m_container->ModifyCompetitor(unknown), nullptr);
    std::vector<Told> told = Notifications();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].id, DM_AddCompetitor);
    EXPECT_EQ(told[1].id, DM_ModifyCompetitor);
    EXPECT_EQ(told[1].tag, 0);
    EXPECT_EQ(m_container->FindByRegistration("R44"), held);
    EXPECT_EQ(m_container->FindByRegistration("R4"), nullptr);
    EXPECT_EQ(m_container->FindByTransponder(401), held);
    EXPECT_EQ(m_container->FindByTransponder(400), nullptr);
}

TEST_F(DMCompetitorContainerTest, FieldValuesFollowTheFieldDefinitions) {
    ASSERT_TRUE(Add({Competitor("1", "R1"), Competitor("2", "R2")}));
    // A new value goes to the end of every competitor's texts, and removal counts positions from
    // 0. Position 7 is past the end and changes nothing.
    m_container->AddFieldValue("new");
    EXPECT_EQ(m_container->Lookup(1)->GetTexts(), (std::vector<std::string>{"a2", "b2", "new"}));
    m_container->RemoveFieldValue(0);
    EXPECT_EQ(m_container->Lookup(0)->GetTexts(), (std::vector<std::string>{"b1", "new"}));
    m_container->RemoveFieldValue(7);
    EXPECT_EQ(m_container->Lookup(0)->GetTexts().size(), 2u);
}

TEST_F(DMCompetitorContainerTest, TheStoredFormReadsBackWithIdsAndNextId) {
    ASSERT_TRUE(Add({Competitor("1", "R1", {100}), Competitor("2", "R2", {200})}));
    CVxBuffer stored(256);
    m_container->Write(stored);
    CDMRecordClients clients(*m_manager);
    CDMCompetitorContainer loaded(kRun, *m_manager, clients, true);
    // Reading starts at the buffer's current position, which after writing is the end.
    stored.Rewind();
    StoredReading reading;
    ASSERT_TRUE(loaded.Load(stored, reading));
    ASSERT_EQ(loaded.GetCompetitors().GetCount(), 2u);
    EXPECT_EQ(loaded.Lookup(1)->GetNumber(), "2");
    EXPECT_EQ(loaded.FindByTransponder(200), loaded.Lookup(1));
    EXPECT_EQ(loaded.GetNextId(), 2u);
    // The message form of an open is the count and the records.
    CVxBuffer written(256);
    loaded.WriteMessage(written);
    written.Rewind();
    uint32_t count = 0;
    written.GetUInt32(count);
    EXPECT_EQ(count, 2u);
    // A count beyond the data is refused with a reason.
    CVxBuffer cut(16);
    // A count of 1000 with no record behind it has to be refused, and the reason is left in
    // reading.refusal.
    cut.PutUInt32(1000);
    cut.Rewind();
    CDMCompetitorContainer refused(kRun, *m_manager, clients, true);
    EXPECT_FALSE(refused.Load(cut, reading));
    EXPECT_FALSE(reading.refusal.empty());
}

TEST(DMCompetitorTest, ANewCompetitorIsHiddenAndCopyingTakesTheIdentityOnly) {
    CDMCompetitor fresh(3);
    EXPECT_EQ(fresh.GetId(), 3u);
    EXPECT_EQ(fresh.GetHidden(), 0x01);
    EXPECT_EQ(fresh.GetStartPosition(), 0);

    CDMCompetitor source = Competitor("8", "R8", {0x20000064, 0x40000065});
    source.SetDriverRegistration("D8");
    source.SetClass("Open");
    source.SetSelectedTransponderIndex(1);
    source.SetDriverNames({"Ann", "Bo"});
    source.SetStatus(4);
    source.SetPoints(12.5);
    source.SetComment("note");
    CDMCompetitor copy(9);
    // The copy has three texts and the source two. The target keeps its own number of texts: the
    // first two are taken over and the third becomes empty instead of keeping "z".
    copy.SetTexts({"x", "y", "z"});
    copy.SetStatus(2);
    copy.CopyFrom(source, false);
    EXPECT_EQ(copy.GetRegistration(), "R8");
    EXPECT_EQ(copy.GetDriverRegistration(), "D8");
    EXPECT_EQ(copy.GetClass(), "Open");
    EXPECT_EQ(copy.GetFullName(), "First8 Last8");
    EXPECT_EQ(copy.GetSelectedTransponderIndex(), 1);
    EXPECT_EQ(copy.GetTexts(), (std::vector<std::string>{"a8", "b8", ""}));
    EXPECT_TRUE(copy.GetTransponders().empty());
    // Status, points and comment belong to the competitor itself and are left alone: the status
    // stays 2 although the source has 4.
    EXPECT_EQ(copy.GetStatus(), 2);
    EXPECT_EQ(copy.GetPoints(), 0.0);
    EXPECT_TRUE(copy.GetComment().empty());
    EXPECT_EQ(copy.GetId(), 9u);
    // With true the transponders come along too. 0x20000064 and 0x40000065 read back as 100 and
    // 101, their low parts 0x64 and 0x65.
    copy.CopyFrom(source, true);
    EXPECT_EQ(copy.GetTransponders(), (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(copy.GetDriverNames(), (std::vector<std::string>{"Ann", "Bo"}));
}

}  // namespace
