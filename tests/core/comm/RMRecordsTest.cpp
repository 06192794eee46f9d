// The result manager's small records: the timeline passing and the section result byte for
// byte, and the class numbers taken from the competitor database's class entries.
#include "core/comm/RMClassInfo.h"
#include "core/comm/RMSectionResult.h"
#include "core/comm/RMTimelinePassing.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Compression.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/event.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Largest signed 64-bit value. Both records start with it in each of their I64 fields, which keeps
// a missing time apart from a time of 0.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

TEST(RMTimelinePassingTest, ANewPassingWritesTheFortyFourBytesOfItsDefaults) {
    CVxBuffer buffer(16);
    CRMTimelinePassing().WriteTo(buffer);
    // Four I32 (16 bytes), two I64 (16), two U16 (4), one I32 (4) and two U16 (4) make 44. The I32
    // fields start at -1 and the laps at 0xFFFF, but hits and strength at 0.
    const Bytes expected = WireBytes()
                               .I32(-1)
                               .I32(-1)
                               .I32(-1)
                               .I32(-1)
                               .I64(kNoTime)
                               .I64(kNoTime)
                               .U16(0xFFFF)
                               .U16(0xFFFF)
                               .I32(-1)
                               .U16(0)
                               .U16(0)
                               .Get();
    EXPECT_EQ(Content(buffer), expected);
    EXPECT_EQ(expected.size(), CRMTimelinePassing::kWireSize);
}

TEST(RMTimelinePassingTest, FieldsTravelInTheirOrderAndReadBack) {
    // Fields of one width hold different values, so two swapped fields cannot go unnoticed.
    // 36000000001 is above the 32-bit range, which exposes a time cut to its low half.
    const Bytes wire = WireBytes()
                           .I32(17)
                           .I32(0x105)
                           .I32(3)
                           .I32(0x0A0C)
                           .I64(36000000001)
                           .I64(95000000)
                           .U16(12)
                           .U16(13)
                           .I32(4711)
                           .U16(40)
                           .U16(120)
                           .Get();
    CVxBuffer received = Received(wire);
    CRMTimelinePassing passing;
    ASSERT_TRUE(passing.ReadFrom(received));
    EXPECT_EQ(passing.passingId, 17);
    EXPECT_EQ(passing.competitorId, 0x105);
    EXPECT_EQ(passing.timelineId, 3);
    EXPECT_EQ(passing.flags, 0x0A0C);
    EXPECT_EQ(passing.timeOfDay, 36000000001);
    EXPECT_EQ(passing.elapsedTime, 95000000);
    EXPECT_EQ(passing.lap, 12);
    EXPECT_EQ(passing.leaderLap, 13);
    EXPECT_EQ(passing.transponder, 4711);
    EXPECT_EQ(passing.hits, 40);
    EXPECT_EQ(passing.strength, 120);

    CVxBuffer written(16);
    passing.Serialize(written, false);
    EXPECT_EQ(Content(written), wire);
}

TEST(RMTimelinePassingTest, AShortFormChangesNothing) {
    CVxBuffer written(16);
    CRMTimelinePassing source;
    source.passingId = 9;
    source.WriteTo(written);
    Bytes cut = Content(written);
    // 43 of the 44 bytes remain. The leading passing id, 9, is still whole in them, yet the record
    // must keep its 5: ReadFrom may not change the record field by field as it goes, only once the
    // entire form has been read.
    cut.pop_back();
    CVxBuffer received = Received(cut);
    CRMTimelinePassing passing;
    passing.passingId = 5;
    EXPECT_FALSE(passing.ReadFrom(received));
    EXPECT_TRUE(received.Failed());
    EXPECT_EQ(passing.passingId, 5);
}

TEST(RMSectionResultTest, ANewResultWritesTheFiftySixBytesOfItsDefaults) {
    CVxBuffer buffer(16);
    CRMSectionResult().WriteTo(buffer);
    // Three I32 (12 bytes), one I64 (8), one double (8), two U16 (4) and three I64 (24) make 56.
    // The speed alone has no unset marker; it starts at a plain 0.0.
    const Bytes expected = WireBytes()
                               .I32(-1)
                               .I32(-1)
                               .I32(-1)
                               .I64(kNoTime)
                               .Double(0.0)
                               .U16(0xFFFF)
                               .U16(0xFFFF)
                               .I64(kNoTime)
                               .I64(kNoTime)
                               .I64(kNoTime)
                               .Get();
    EXPECT_EQ(Content(buffer), expected);
    EXPECT_EQ(expected.size(), CRMSectionResult::kWireSize);
}

TEST(RMSectionResultTest, TheSpeedKeepsItsBitsAndTheFieldsTheirOrder) {
    // A speed whose last bit a text round trip would lose.
    const double speed = std::bit_cast<double>(uint64_t{0x40599E147AE147AF});
    const Bytes wire = WireBytes()
                           .I32(88)
                           .I32(0x102)
                           .I32(4)
                           .I64(12345678)
                           .Double(speed)
                           .U16(7)
                           .U16(8)
                           .I64(600000000)
                           .I64(36000000000)
                           .I64(36012345678)
                           .Get();
    CVxBuffer received = Received(wire);
    CRMSectionResult result;
    result.Serialize(received, true);
    // The outcome of the read is taken from the buffer's flag. ASSERT keeps the field checks from
    // running on a record that was not filled.
    ASSERT_FALSE(received.Failed());
    EXPECT_EQ(std::bit_cast<uint64_t>(result.sectionSpeed), uint64_t{0x40599E147AE147AF});
    EXPECT_EQ(result.uniqueId, 88);
    EXPECT_EQ(result.competitorId, 0x102);
    EXPECT_EQ(result.sectionId, 4);
    EXPECT_EQ(result.sectionTime, 12345678);
    EXPECT_EQ(result.lap, 7);
    EXPECT_EQ(result.leaderLap, 8);
    EXPECT_EQ(result.elapsedTime, 600000000);
    EXPECT_EQ(result.entryTime, 36000000000);
    EXPECT_EQ(result.exitTime, 36012345678);

    CVxBuffer written(16);
    result.WriteTo(written);
    EXPECT_EQ(Content(written), wire);
}

// The competitor database as a store delivers it: an event whose competitor list the class
// information opens by attaching.
class RMClassInfoTest : public ::testing::Test {
protected:
    // Builds either kind of competitor. The last name ClassCompetitor, in exactly this spelling,
    // marks a class entry, whose correction laps are the class number plus one; another last name
    // makes an ordinary competitor.
    static CBaseCompetitor Entry(uint32_t id, const std::string& lastName,
                                 const std::string& className, int16_t correctionLaps) {
        CBaseCompetitor competitor;
        competitor.SetId(id);
        competitor.SetFirstName("X");
        competitor.SetLastName(lastName);
        competitor.SetClass(className);
        competitor.SetCorrectionLaps(correctionLaps);
        return competitor;
    }

    // A list message of the data manager for the event, the event id already read.
    void Deliver(uint16_t id, std::vector<CBaseCompetitor> competitors) {
        CVxBuffer buffer(64);
        buffer.PutInt32(static_cast<int32_t>(competitors.size()));
        for (CBaseCompetitor& competitor : competitors) {
            competitor.Serialize(buffer, false);
        }
        auto message = commtest::FromServer(id, kDataManagerModule, Content(buffer));
        // A fatal assertion leaves only this helper; the test that called it goes on with its next
        // line.
        ASSERT_TRUE(m_event.HandleMessage(*message));
    }

    // Sets the event, then delivers the competitor list the attachment asked for.
    void Open(std::vector<CBaseCompetitor> competitors) {
        m_info.SetEvent(&m_event);
        Deliver(DM_OpenEvent, std::move(competitors));
    }

    // Expected number for a name without a class entry: the CRC-32, started from 0, over the
    // name's bytes without a terminator, cut to its low three bits. The result is 0 to 7; a CRC
    // ending in hex D gives 5. Different names can share a number.
    static int32_t CrcNumber(const std::string& name) {
        return static_cast<int32_t>(ComputeCrc32(0, reinterpret_cast<const uint8_t*>(name.data()),
                                                 static_cast<uint32_t>(name.size())) &
                                    7);
    }

    // Order matters: m_event is built with the addresses of the module and the store, so both come
    // first. Members are destroyed in reverse, so m_info goes before the event it is attached to.
    FakeModule m_module;
    FakeDataStore m_store;
    Cevent m_event{&m_module, &m_store};
    CRMClassInfo m_info;
};

TEST_F(RMClassInfoTest, ClassEntriesGiveTheirCorrectionLapsLessOne) {
    // Pro has 1 and gives 0, Junior has 3 and gives 2. Berg is in Pro too, with 9 correction laps;
    // if that entry counted, Pro would be 8.
    Open({Entry(1, "ClassCompetitor", "Pro", 1), Entry(2, "ClassCompetitor", "Junior", 3),
          Entry(3, "Berg", "Pro", 9)});
    EXPECT_EQ(m_info.GetClassNumber("Pro"), 0);
    EXPECT_EQ(m_info.GetClassNumber("Junior"), 2);
}

TEST_F(RMClassInfoTest, WhatIsNoClassEntryIsLeftOut) {
    struct Case {
        const char* what;
        CBaseCompetitor competitor;
    };
    const std::vector<Case> cases = {
        {"correction laps 0", Entry(1, "ClassCompetitor", "Open", 0)},
        {"negative correction laps", Entry(2, "ClassCompetitor", "Open", -3)},
        {"other letter case", Entry(3, "classcompetitor", "Open", 4)},
        {"an ordinary competitor", Entry(4, "Berg", "Open", 4)},
    };
    for (const Case& c : cases) {
        CRMClassInfo info;
        info.AddClass(c.competitor);
        // The count has to be taken before the lookup, because asking for a missing name stores it
        // and makes the count 1. For the same reason each case gets its own object. The count also
        // catches an entry whose laps less one happen to equal the CRC number.
        EXPECT_EQ(info.GetClassCount(), 0u) << c.what;
        EXPECT_EQ(info.GetClassNumber("Open"), CrcNumber("Open")) << c.what;
    }
}

TEST_F(RMClassInfoTest, AnUnknownNameKeepsItsCrcNumber) {
    Open({});
    const int32_t first = m_info.GetClassNumber("Veterans 50+");
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 7);
    EXPECT_EQ(first, CrcNumber("Veterans 50+"));
    EXPECT_EQ(m_info.GetClassNumber("Veterans 50+"), first);
    // Two lookups leave one class: the first stored the name with its CRC number and the second
    // found it.
    EXPECT_EQ(m_info.GetClassCount(), 1u);
}

TEST_F(RMClassInfoTest, AChangedEntryRenumbersAndARemovedOneKeepsItsNumber) {
    Open({Entry(1, "ClassCompetitor", "Pro", 1), Entry(2, "ClassCompetitor", "Junior", 3)});
    // The same id with new laps: 5 gives 4 in place of the earlier 0, without another SetEvent.
    Deliver(DM_ModifyCompetitor, {Entry(1, "ClassCompetitor", "Pro", 5)});
    EXPECT_EQ(m_info.GetClassNumber("Pro"), 4);

    auto removal = commtest::FromServer(DM_DeleteCompetitor, kDataManagerModule,
                                        WireBytes().I32(1).U32(1).Get());
    ASSERT_TRUE(m_event.HandleMessage(*removal));
    // The competitor is gone from the event, but its class number is not withdrawn, so a later
    // lookup does not fall back to the CRC.
    EXPECT_EQ(m_event.GetCompetitors()->Lookup(1), nullptr);
    EXPECT_EQ(m_info.GetClassNumber("Pro"), 4);

    Deliver(DM_AddCompetitor, {Entry(7, "ClassCompetitor", "Rookie", 2)});
    EXPECT_EQ(m_info.GetClassNumber("Rookie"), 1);
}

TEST_F(RMClassInfoTest, ANullEventChangesNothing) {
    m_info.SetEvent(nullptr);
    EXPECT_EQ(m_info.GetClassCount(), 0u);
    EXPECT_TRUE(m_module.Sent().empty());
}

}  // namespace
