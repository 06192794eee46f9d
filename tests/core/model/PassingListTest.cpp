/*
 * Feeds data-manager messages to a CPassingList and checks the stored passings, the notifications
 * and the messages a commit sends. PassingMessage writes passings into a message, OnPassings or
 * OnPassingsModified reads them into the list, and the owning CPassingsSubject passes the outcome
 * on to the Watcher. The messages are 0x0070 for the reply with the list, 0x0071 for new passings
 * and 0x0072 for modified ones. In the other direction NewPassing and ModifyPassing collect
 * changes until CommitChanges sends them through the module.
 */
#include "core/model/PassingList.h"

#include "core/foundation/BlockPool.h"
#include "core/foundation/MappedBlocks.h"
#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "core/model/PassingsObserver.h"
#include "core/model/PassingsSubject.h"
#include "tests/fakes/PassingWireBytes.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kRunId = 0x40000001;

// hasList tells a null list from an empty one, which ids alone could not. The pointers are kept so
// that a test can check that a passing stayed the same object.
struct Notification {
    int32_t kind;
    bool hasList;
    std::vector<uint32_t> ids;
    std::vector<CBasePassing*> passings;
    int64_t requestNumber;
};

class Watcher : public CPassingsObserver {
public:
    void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                           int64_t requestNumber) override {
        Notification n{kind, passings != nullptr, {}, {}, requestNumber};
        // A reload may come without a list, so the pointer has to be checked before use.
        if (passings != nullptr) {
            for (size_t i = 0; i < passings->GetCount(); ++i) {
                n.ids.push_back(passings->GetAt(i)->GetId());
                n.passings.push_back(passings->GetAt(i));
            }
        }
        seen.push_back(n);
    }
    std::vector<Notification> seen;
};

// A passing as the data manager sends it.
CBasePassing Passing(uint32_t id, uint8_t bits = 0) {
    CBasePassing passing(id);
    passing.SetBits(bits);
    passing.SetRtcTime(1'000'000'123);
    passing.SetTimeOfDay(42);  // replaced on arrival
    // Odd ids belong to competitor 1 and even ids to competitor 0; the tests that ask by
    // competitor count on this.
    passing.SetCompetitorId(id % 2);
    return passing;
}

// A data-manager message positioned after the run id, as the data store hands it on.
std::unique_ptr<CMessage> PassingMessage(uint16_t id, const std::vector<CBasePassing>& passings,
                                         int64_t requestNumber = 77) {
    auto message = std::make_unique<CMessage>(id, 9, 1, 1);
    message->SetRequestTag(requestNumber);
    message->PutUInt32(static_cast<uint32_t>(passings.size()));
    // Iterates over copies, because Serialize is called on an object that can be changed; with
    // false it writes the passing into the message.
    for (CBasePassing passing : passings) {
        passing.Serialize(*message, false);
    }
    // Moves back to the start, so that the list reads from the count onwards and not from the end
    // of what was written.
    message->Rewind();
    return message;
}

// Gives every field of the passing its own value, so that a field written out of place shows.
void FillEveryField(CBasePassing& p, uint8_t seed) {
    // The mask clears bits 2 and 3. The seeds in use, 0x10, 0x20 and 0x30, have neither set, so
    // the bits come out equal to the seed.
    p.SetBits(static_cast<uint8_t>(seed & 0xF3));
    p.SetTransponderCode(0x01020300u + seed);
    p.SetDriver(static_cast<uint8_t>(seed + 1));
    p.SetTimeOfDay(0x0A0B0C0D0E0F0000LL + seed);
    p.SetHits(static_cast<uint16_t>(0x1100 + seed));
    p.SetStrength(static_cast<uint16_t>(0x2200 + seed));
    p.SetNoise(static_cast<uint8_t>(seed + 2));
    p.SetPassingBits(static_cast<uint8_t>(seed + 3));
    p.SetTimelineId(0x33000000u + seed);
    p.SetCompetitorId(0x44000000u + seed);
    p.SetCalculatedBits(0x55000000u + seed);
    p.SetDecoderPassingId(0x66000000u + seed);
    p.SetDecoderId(0x77000000u + seed);
    p.SetRtcTime(0x0102030405060700LL + seed);
    p.SetUtcTime(0x1112131415161700LL + seed);
    // Negative, so that a lost sign would show as well.
    p.SetOffsetTime(-0x2122232425262700LL - seed);
    p.SetUtcOffsetTime(0x3132333435363700LL + seed);
    p.SetReserved(-0x41424300 - seed);
}

class PassingListTest : public ::testing::Test {
protected:
    PassingListTest() {
        // The run id sits on the owner, and a commit puts it at the head of its messages. The
        // watcher attaches to the owner too, not to the list.
        m_owner.SetRunId(kRunId);
        m_watcher.Attach(&m_owner);
    }

    FakeModule m_module;
    FakeDataStore m_store;
    CPassingsSubject m_owner;
    Watcher m_watcher;
    // Declared last, so it is destroyed before the module, store and owner it was given.
    CPassingList m_list{&m_module, &m_store, &m_owner};
};

TEST_F(PassingListTest, NewPassingsDropTheTypeConsolesDoNotKeep) {
    // Bits 0x14 mark passing 2 as the type that is dropped: it is neither stored nor named in the
    // notification, while the passings around it are taken as usual.
    m_list.OnPassings(*PassingMessage(0x0071, {Passing(1), Passing(2, 0x14), Passing(3)}));
    EXPECT_EQ(m_list.GetCount(), 2u);
    EXPECT_EQ(m_list.Lookup(2), nullptr);
    ASSERT_EQ(m_watcher.seen.size(), 1u);
    EXPECT_EQ(m_watcher.seen[0].kind, kChangeAdded);
    EXPECT_EQ(m_watcher.seen[0].ids, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(m_watcher.seen[0].requestNumber, 77);
}

TEST_F(PassingListTest, TimesOfDayAreWorkedOutOnArrival) {
    CBasePassing utc = Passing(5);
    utc.SetUtcTime(5'000'000'050);
    utc.SetUtcOffsetTime(3'600'000'000);
    m_list.OnPassings(*PassingMessage(0x0071, {Passing(4), utc}));
    // The time of day comes from the RTC time, cut down to whole hundreds: 1'000'000'123 gives
    // 1'000'000'100. Passing 5 has a UTC time but gets the same result, because the owner does not
    // ask for UTC yet.
    EXPECT_EQ(m_list.Lookup(4)->GetTimeOfDay(), 1'000'000'100);
    EXPECT_EQ(m_list.Lookup(5)->GetTimeOfDay(), 1'000'000'100);

    // The setting counts when a passing arrives, so the passing is sent again: 5'000'000'050 +
    // 3'600'000'000 = 8'600'000'050, cut down to 8'600'000'000.
    m_owner.SetUseUtcTime(true);
    m_list.OnPassingsModified(*PassingMessage(0x0072, {utc}));
    EXPECT_EQ(m_list.Lookup(5)->GetTimeOfDay(), 8'600'000'000);
}

TEST_F(PassingListTest, AnEmptyReplyStillNotifiesAReload) {
    // Observers need the reload even when there is nothing to show, or they could not tell an
    // empty run from a reply still on its way.
    m_list.OnPassings(*PassingMessage(0x0070, {}, 5));
    ASSERT_EQ(m_watcher.seen.size(), 1u);
    EXPECT_EQ(m_watcher.seen[0].kind, kChangeReloaded);
    EXPECT_FALSE(m_watcher.seen[0].hasList);
    EXPECT_EQ(m_watcher.seen[0].requestNumber, 5);
}

TEST_F(PassingListTest, AReplyFillsTheListAndNotifiesOneReload) {
    m_list.OnPassings(*PassingMessage(0x0070, {Passing(3), Passing(1), Passing(2)}));
    ASSERT_EQ(m_watcher.seen.size(), 1u);
    EXPECT_EQ(m_watcher.seen[0].kind, kChangeReloaded);
    CObjectVector<CBasePassing> all;
    // kNoCompetitor selects the passings of all competitors. They come back in id order, though
    // they arrived as 3, 1, 2.
    m_list.GetPassings(all, CBasePassing::kNoCompetitor);
    ASSERT_EQ(all.GetCount(), 3u);
    EXPECT_EQ(all.GetAt(0)->GetId(), 1u);
    EXPECT_EQ(all.GetAt(2)->GetId(), 3u);

    CObjectVector<CBasePassing> odd;
    m_list.GetPassings(odd, 1);
    ASSERT_EQ(odd.GetCount(), 2u);
    EXPECT_EQ(odd.GetAt(0)->GetId(), 1u);
    EXPECT_EQ(odd.GetAt(1)->GetId(), 3u);

    m_list.DeleteAll();
    EXPECT_EQ(m_list.GetCount(), 0u);
}

// A long run's reply is megabytes that nothing reads again: it gives back the pages it has been
// read from, and every passing is still taken whole.
TEST_F(PassingListTest, ALongReplyIsTakenWholeAndGivesBackThePagesItWasReadFrom) {
    constexpr uint32_t kCount = 100'000;  // about 8 MB on the wire
    std::vector<CBasePassing> sent;
    sent.reserve(kCount);
    for (uint32_t id = 1; id <= kCount; ++id) {
        CBasePassing passing = Passing(id);
        passing.SetTransponderCode(0x01000000u + id);
        passing.SetRtcTime(1'000'000'000 + 7 * static_cast<int64_t>(id));
        // Wraps above 65'535, so id 65'537 gets 1 hit; the comparison below uses the wrapped value
        // as well.
        passing.SetHits(static_cast<uint16_t>(id));
        sent.push_back(passing);
    }
    const std::unique_ptr<CMessage> message = PassingMessage(0x0070, sent);
    m_list.OnPassings(*message);

    ASSERT_EQ(m_watcher.seen.size(), 1u);
    EXPECT_EQ(m_watcher.seen[0].kind, kChangeReloaded);
    ASSERT_EQ(m_list.GetCount(), kCount);
    for (const CBasePassing& expected : sent) {
        const CBasePassing* taken = m_list.Lookup(expected.GetId());
        // Assertions stop at the first wrong passing, which spares the output up to a hundred
        // thousand failures.
        ASSERT_NE(taken, nullptr) << expected.GetId();
        ASSERT_EQ(taken->GetTransponderCode(), expected.GetTransponderCode()) << expected.GetId();
        ASSERT_EQ(taken->GetRtcTime(), expected.GetRtcTime()) << expected.GetId();
        ASSERT_EQ(taken->GetHits(), expected.GetHits()) << expected.GetId();
        ASSERT_EQ(taken->GetCompetitorId(), expected.GetCompetitorId()) << expected.GetId();
    }
    // Pages are given back only where the pool recycles blocks. The message began with a count
    // that was not zero, so a first huge page of nothing but zeros shows that its contents were
    // let go. The message must still be alive here, since its memory is read.
    if (CBlockPool::kRecycles) {
        const uint8_t* start = message->GetData();
        EXPECT_TRUE(std::all_of(start, start + CMappedBlocks::kHugePageSize,
                                [](uint8_t byte) { return byte == 0; }));
    }
}

TEST_F(PassingListTest, ModificationsOfUnknownIdsBecomeAdditions) {
    m_list.OnPassings(*PassingMessage(0x0071, {Passing(8)}));
    m_watcher.seen.clear();
    // Unlike merge rows, an unknown passing in a modification is added. Passing 9 is reported as
    // added and 8 as modified, in two notifications with the same request number.
    m_list.OnPassingsModified(*PassingMessage(0x0072, {Passing(9), Passing(8, 0x01)}, 3));
    ASSERT_EQ(m_watcher.seen.size(), 2u);
    EXPECT_EQ(m_watcher.seen[0].kind, kChangeAdded);
    EXPECT_EQ(m_watcher.seen[0].ids, std::vector<uint32_t>{9});
    EXPECT_EQ(m_watcher.seen[1].kind, kChangeModified);
    EXPECT_EQ(m_watcher.seen[1].ids, std::vector<uint32_t>{8});
    EXPECT_EQ(m_watcher.seen[1].requestNumber, 3);
    // A passing marked as deleted stays in the list; only its bits say so.
    EXPECT_EQ(m_list.Lookup(8)->GetBits(), CBasePassing::kDeleted);
}

TEST_F(PassingListTest, APassingSentAgainIsReadInPlace) {
    m_list.OnPassings(*PassingMessage(0x0071, {Passing(6)}));
    CBasePassing* held = m_watcher.seen[0].passings[0];
    CBasePassing again = Passing(6);
    again.SetCompetitorId(55);
    m_list.OnPassings(*PassingMessage(0x0071, {again}));
    EXPECT_EQ(m_list.Lookup(6), held);
    EXPECT_EQ(held->GetCompetitorId(), 55u);
    ASSERT_EQ(m_watcher.seen.size(), 3u);
    // The addition is reported even though nothing new came, with no ids in it; the known passing
    // follows as a modification.
    EXPECT_EQ(m_watcher.seen[1].kind, kChangeAdded);
    EXPECT_TRUE(m_watcher.seen[1].ids.empty());
    EXPECT_EQ(m_watcher.seen[2].kind, kChangeModified);
    EXPECT_EQ(m_watcher.seen[2].ids, std::vector<uint32_t>{6});
}

// A competitor's passings follow a passing that moves to another competitor, and leave with
// the list's passings.
TEST_F(PassingListTest, ACompetitorsPassingsFollowEveryChange) {
    auto idsOf = [this](uint32_t competitorId) {
        CObjectVector<CBasePassing> found;
        m_list.GetPassings(found, competitorId);
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < found.GetCount(); ++i) {
            ids.push_back(found.GetAt(i)->GetId());
        }
        return ids;
    };
    m_list.OnPassings(*PassingMessage(0x0070, {Passing(5), Passing(2), Passing(3), Passing(4)}));
    // Sorted by id within the competitor, although 5 arrived before 3.
    EXPECT_EQ(idsOf(1), (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(idsOf(0), (std::vector<uint32_t>{2, 4}));

    CBasePassing moved = Passing(3);
    moved.SetCompetitorId(0);
    // Passing 3 goes from competitor 1 to 0, and the unknown passing 1 joins competitor 1, which
    // leaves {1, 5} and {2, 3, 4}.
    m_list.OnPassingsModified(*PassingMessage(0x0072, {moved, Passing(1)}));
    EXPECT_EQ(idsOf(1), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(idsOf(0), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_TRUE(idsOf(7).empty());

    m_list.DeleteAll();
    // The grouping by competitor has to be emptied together with the list, or it would still name
    // passings that are gone.
    EXPECT_TRUE(idsOf(0).empty());
    EXPECT_TRUE(idsOf(1).empty());
    m_list.OnPassings(*PassingMessage(0x0071, {Passing(9)}));
    EXPECT_EQ(idsOf(1), std::vector<uint32_t>{9});
}

TEST_F(PassingListTest, AShortMessageKeepsWhatCameBeforeTheFaultAndIsLogged) {
    auto full = PassingMessage(0x0071, {Passing(1), Passing(2), Passing(3)});
    // Cut in the middle of the second passing.
    const Bytes cut(full->GetData(), full->GetData() + 4 + 80 + 40);
    CMessage message(0x0071, 9, 1, 1);
    message.PutRawVector(cut);
    message.Rewind();
    m_list.OnPassings(message);
    EXPECT_EQ(m_list.GetCount(), 1u);
    ASSERT_EQ(m_watcher.seen.size(), 1u);
    EXPECT_EQ(m_watcher.seen[0].ids, std::vector<uint32_t>{1});
    // However many passings are lost, the fault is logged once.
    ASSERT_EQ(m_module.m_sent.size(), 1u);
    EXPECT_EQ(m_module.m_sent[0]->GetId(), FakeModule::kLogItem);
}

TEST_F(PassingListTest, AHugeCountEndsAtTheEndOfTheMessage) {
    auto message = std::make_unique<CMessage>(0x0072, 9, 1, 1);
    // The count promises over two billion passings but one follows, so reading has to end when the
    // message does, not when the count is reached.
    message->PutInt32(0x7FFFFFFF);
    CBasePassing one = Passing(1);
    one.Serialize(*message, false);
    message->Rewind();
    m_list.OnPassingsModified(*message);
    EXPECT_EQ(m_list.GetCount(), 1u);
    // The single passing is unknown and counts as added. With nothing modified, no second
    // notification follows.
    EXPECT_EQ(m_watcher.seen.size(), 1u);
}

TEST_F(PassingListTest, AListWithoutOwnerIgnoresMessagesAndKeepsItsChanges) {
    CPassingList list(&m_module, &m_store, nullptr);
    list.OnPassings(*PassingMessage(0x0071, {Passing(1)}));
    list.OnPassingsModified(*PassingMessage(0x0072, {Passing(1)}));
    EXPECT_EQ(list.GetCount(), 0u);
    list.NewPassing();
    // The run id comes from the owner, so without one there is no run to send the changes under,
    // and nothing goes out.
    list.CommitChanges(1);
    EXPECT_TRUE(m_module.m_sent.empty());
}

TEST_F(PassingListTest, CommitSendsAdditionsThenModificationsOnce) {
    m_list.OnPassings(*PassingMessage(0x0071, {Passing(12)}));
    // A value other than zero in the stored passing, so that the zeros at the end of the
    // modification show that it is not sent back.
    m_list.Lookup(12)->SetReserved(0x1234);
    EXPECT_EQ(m_list.ModifyPassing(99), nullptr);

    CModifyPassing* added = m_list.NewPassing();
    added->SetTime(2'000'000'000);
    CModifyPassing* modified = m_list.ModifyPassing(12);
    ASSERT_NE(modified, nullptr);
    modified->SetBits(CBasePassing::kInvalid);
    m_list.CommitChanges(1234);

    ASSERT_EQ(m_module.m_sent.size(), 2u);
    const CMessage& additions = *m_module.m_sent[0];
    EXPECT_EQ(additions.GetId(), 0x0071);
    EXPECT_EQ(additions.GetDestinationModule(), FakeDataStore::kDataManagerModule);
    // The number given to CommitChanges does not travel with the message, unlike the tag of
    // CMerge::CommitRows.
    EXPECT_EQ(additions.GetRequestTag(), 0);
    CBasePassing expectedAdded(0);
    expectedAdded.SetTime(2'000'000'000);
    CVxBuffer addedForm(128);
    expectedAdded.Serialize(addedForm, false);
    EXPECT_EQ(Content(additions), WireBytes().U32(kRunId).U32(1).Append(Content(addedForm)).Get());

    const CMessage& modifications = *m_module.m_sent[1];
    EXPECT_EQ(modifications.GetId(), 0x0072);
    // Eight bytes for the run id and the count come before the passing, so its id is at bytes 8 to
    // 11 and its bits at byte 12.
    ASSERT_EQ(modifications.GetLength(), 8 + CBasePassing::kPackedSize);
    const Bytes payload = Content(modifications);
    EXPECT_EQ(Bytes(payload.begin() + 8, payload.begin() + 12), WireBytes().U32(12).Get());
    EXPECT_EQ(payload[12], CBasePassing::kInvalid);
    // The reserved field goes back as 0.
    EXPECT_EQ(Bytes(payload.end() - 4, payload.end()), WireBytes().I32(0).Get());

    // Committed changes are no longer pending, so nothing is sent twice.
    m_list.CommitChanges(1);
    EXPECT_EQ(m_module.m_sent.size(), 2u);
}

TEST_F(PassingListTest, CommitWritesTheRunIdTheCountAndEachPassingWholeFieldByField) {
    m_list.OnPassings(*PassingMessage(0x0071, {Passing(12)}));
    CModifyPassing* first = m_list.NewPassing();
    // A different seed for each passing makes swapped passings show, just as the different values
    // within one make swapped fields show.
    FillEveryField(*first, 0x10);
    CModifyPassing* second = m_list.NewPassing();
    FillEveryField(*second, 0x20);
    CModifyPassing* changed = m_list.ModifyPassing(12);
    ASSERT_NE(changed, nullptr);
    FillEveryField(*changed, 0x30);
    // Copied by value before the commit, because the pending objects must not be used after it.
    const CBasePassing firstSent = *first;
    const CBasePassing secondSent = *second;
    const CBasePassing changedSent = *changed;
    m_list.CommitChanges(1);

    ASSERT_EQ(m_module.m_sent.size(), 2u);
    EXPECT_EQ(m_module.m_sent[0]->GetId(), 0x0071);
    EXPECT_EQ(Content(*m_module.m_sent[0]), WireBytes()
                                                .U32(kRunId)
                                                .U32(2)
                                                .Append(PassingWireBytes(firstSent))
                                                .Append(PassingWireBytes(secondSent))
                                                .Get());
    EXPECT_EQ(m_module.m_sent[1]->GetId(), 0x0072);
    EXPECT_EQ(Content(*m_module.m_sent[1]),
              WireBytes().U32(kRunId).U32(1).Append(PassingWireBytes(changedSent)).Get());
    // New passings go with id 0 for the data manager to number; a change keeps its id.
    EXPECT_EQ(firstSent.GetId(), 0u);
    EXPECT_EQ(changedSent.GetId(), 12u);
}

}  // namespace
