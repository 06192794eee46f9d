/*
 * Checks how CDMRunPassings keeps a run's passings and rebuilds them together with the passing
 * file. The tests store records through the manager's passing list, read them back, change them as
 * a run would, hand them to Keep, and compare what Reader and Find return. Comparison is by wire
 * bytes, so two passings count as equal when a peer would read the same. The container gets the
 * file only when something is read back, which lets the tests also pass a null file or keep an id
 * the file does not hold.
 */
#include "server/data/DMRunPassings.h"

#include "server/data/DMPassingList.h"
#include "tests/fakes/PassingWireBytes.h"
#include "tests/server/data/DataManagerHarness.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A passing's binary form, as a peer reads it.
using Wire = std::vector<uint8_t>;

class DMRunPassingsTest : public DataManagerHarness {
protected:
    CDMPassingList& File() { return *m_manager->GetPassingList(); }

    // `count` passings stored in the file, ids 0 on, every one with its own values.
    void StoreFile(uint32_t count) {
        std::vector<CBasePassing> batch;
        for (uint32_t i = 0; i < count; ++i) {
            CBasePassing p(0);
            // The moduli differ so that neighbouring records seldom share values: id 7 has
            // transponder 100 again, as id 0 does, but timeline 2 instead of 1.
            p.SetTransponderCode(100 + i % 7);
            p.SetTimelineId(1 + i % 3);
            p.SetRtcTime(1'000'000LL * (i + 1));
            p.SetUtcTime(1'000'000LL * (i + 1) + 5);
            p.SetOffsetTime(-25);
            // A whole number of seconds (3600), which the file can hold exactly; the tests that
            // need a record the file cannot reproduce add a fraction to it.
            p.SetUtcOffsetTime(3'600'000'000);
            p.SetDecoderId(3);
            p.SetDecoderPassingId(i * 2);
            p.SetHits(static_cast<uint16_t>(i % 40));
            p.SetStrength(static_cast<uint16_t>(200 + i % 9));
            p.SetNoise(static_cast<uint8_t>(i % 5));
            p.SetPassingBits(0x01);
            // Ids 0 to 2 get the negative values -3 to -1, so the sign has to survive the file
            // too.
            p.SetReserved(static_cast<int32_t>(i) - 3);
            batch.push_back(p);
        }
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on with records missing.
        ASSERT_TRUE(File().StorePassings(batch));
    }
    // The file's record of the id as the run's placement would find it.
    CDMPassing Record(uint32_t id) {
        CDMPassing record(id);
        // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT;
        // after a failed read the test continues with whatever the record holds.
        EXPECT_TRUE(File().ReadPassing(id, record));
        return record;
    }
    // What a run's placement gives a passing.
    static void Place(CDMPassing& passing, uint32_t competitor) {
        passing.SetTimelineId(9);
        passing.SetCompetitorId(competitor);
        passing.SetCalculatedBits(0x40 | 0x10000);
        passing.SetDriver(2);
    }
    // Every passing the reader gives, in position order.
    static std::vector<Wire> ReadAll(const CDMRunPassings& passings, CDMPassingList* file,
                                     bool* complete = nullptr) {
        CDMRunPassings::Reader reader(passings, file);
        std::vector<Wire> all;
        for (size_t i = 0; i < passings.GetCount(); ++i) {
            all.push_back(PassingWireBytes(reader.At(i)));
        }
        // Asked after the last At, so the answer covers every position read above.
        if (complete != nullptr) {
            *complete = reader.IsComplete();
        }
        return all;
    }
};

TEST_F(DMRunPassingsTest, EachPassingComesBackWholeAsTheRunKeptIt) {
    StoreFile(8);
    struct Case {
        const char* what;
        uint32_t id;
        // Passed on to Keep. It is true in the cases that change nothing but what a placement
        // sets, so the rest of the passing still equals the file's record.
        bool asRead;
        std::function<void(CDMPassing&)> make;
    };
    const Case cases[] = {
        {"a record as read, placed", 0, true, [](CDMPassing& p) { Place(p, 17); }},
        {"a record as read without a competitor", 1, true,
         [](CDMPassing& p) { p.SetCalculatedBits(p.GetPassingBits()); }},
        {"a live passing with its time of day", 2, false,
         [](CDMPassing& p) {
             Place(p, 18);
             p.SetTimeOfDay(36'000'123'400);
         }},
        {"a photocell that lost its transponder", 3, false,
         [](CDMPassing& p) {
             Place(p, CBasePassing::kNoCompetitor);
             // The record of id 3 has transponder 103 and passing bits 0x01, so from here on the
             // file can no longer supply either value.
             p.SetTransponderCode(CBasePassing::kNoTransponder);
             p.SetPassingBits(0x10);
         }},
        {"a UTC offset with a part of a second, which the file cuts", 4, false,
         [](CDMPassing& p) {
             Place(p, 19);
             p.SetUtcOffsetTime(3'600'250'000);
         }},
        {"a UTC offset beyond the file's seconds", 5, false,
         [](CDMPassing& p) { p.SetUtcOffsetTime(int64_t{1} << 45); }},
    };
    for (const Case& c : cases) {
        CDMRunPassings passings;
        CDMPassing passing = Record(c.id);
        c.make(passing);
        passings.Keep(passing, c.asRead);
        ASSERT_EQ(passings.GetCount(), 1u) << c.what;
        bool complete = false;
        EXPECT_EQ(ReadAll(passings, &File(), &complete),
                  std::vector<Wire>{PassingWireBytes(passing)})
            << c.what;
        EXPECT_TRUE(complete) << c.what;
        const std::optional<CDMPassing> found = passings.Find(c.id, &File());
        ASSERT_TRUE(found.has_value()) << c.what;
        EXPECT_EQ(PassingWireBytes(*found), PassingWireBytes(passing)) << c.what;
        // The next id is stored in the file (the highest asked for is 6 of 0 to 7) but was not
        // kept, so Find must go by what the run holds and not by what the file could deliver.
        EXPECT_FALSE(passings.Find(c.id + 1, &File()).has_value()) << c.what;
    }
}

TEST_F(DMRunPassingsTest, APassingKeptAgainTakesItsNewValuesEitherWay) {
    StoreFile(3);
    CDMRunPassings passings;
    CDMPassing passing = Record(1);
    Place(passing, 17);
    passings.Keep(passing);
    // Kept whole, then back to what the file's record gives, then whole again.
    const int64_t offsets[] = {3'600'500'000, 3'600'000'000, 1'500'000};
    for (const int64_t offset : offsets) {
        passing.SetUtcOffsetTime(offset);
        // Place set driver 2, so the rounds keep 3, 4 and 5; a value left over from an earlier
        // round would show in the bytes.
        passing.SetDriver(static_cast<uint8_t>(passing.GetDriver() + 1));
        passings.Keep(passing);
        // Keeping an id again replaces its entry, whichever form the entry had before.
        ASSERT_EQ(passings.GetCount(), 1u);
        const std::optional<CDMPassing> found = passings.Find(1, &File());
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(PassingWireBytes(*found), PassingWireBytes(passing)) << offset;
        EXPECT_EQ(ReadAll(passings, &File()), std::vector<Wire>{PassingWireBytes(passing)})
            << offset;
    }
}

// Passings kept in id order are added at the end without a search; any other order (a run's
// ranges need not ascend) still gives them back in id order, each with its last values.
TEST_F(DMRunPassingsTest, PassingsKeptInAnyOrderComeBackInIdOrder) {
    StoreFile(10);
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;  // kept in this order; a repeated id is kept again
    };
    const Case cases[] = {
        {"ascending", {0, 1, 2, 5, 9}},
        {"descending", {9, 5, 2, 1, 0}},
        {"a lower range after a higher one", {6, 7, 8, 1, 2, 3}},
        {"interleaved and kept again", {4, 2, 4, 8, 2, 0, 8, 9}},
    };
    for (const Case& c : cases) {
        CDMRunPassings passings;
        // Models the expected result: the map sorts by id and a repeated id overwrites its earlier
        // bytes. The last case keeps eight times but expects five passings: 0, 2, 4, 8 and 9.
        std::map<uint32_t, Wire> expected;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            CDMPassing passing = Record(c.ids[i]);
            // The step number serves as competitor, so two keeps of one id differ. In the last
            // case id 4 is kept with competitor 0 and then 2, and must come back with 2.
            Place(passing, static_cast<uint32_t>(i));
            // Live (with a time of day) on every other keep.
            if (i % 2 == 1) {
                // In the last case id 2 is first kept live with time of day 2001 (step 1), then as
                // read without one (step 4), so the later keep must also replace a live entry.
                passing.SetTimeOfDay(int64_t{c.ids[i]} * 1000 + static_cast<int64_t>(i));
            }
            passings.Keep(passing, i % 2 == 0);
            expected[c.ids[i]] = PassingWireBytes(passing);
        }
        std::vector<Wire> inOrder;
        for (const auto& [id, wire] : expected) {
            inOrder.push_back(wire);
            const std::optional<CDMPassing> found = passings.Find(id, &File());
            ASSERT_TRUE(found.has_value()) << c.what << " " << id;
            EXPECT_EQ(PassingWireBytes(*found), wire) << c.what << " " << id;
        }
        EXPECT_EQ(ReadAll(passings, &File()), inOrder) << c.what;
    }
}

TEST_F(DMRunPassingsTest, ALongRunIsReadBackPieceByPieceAcrossGaps) {
    constexpr uint32_t kStored = 30'000;
    StoreFile(kStored);
    CDMRunPassings passings;
    std::vector<Wire> expected;
    // Ids in three ranges with gaps wider than a piece reads, every fifth passing live.
    for (uint32_t id = 0; id < kStored; ++id) {
        // Holds 9,011 passings: 0 to 8999, 26000 to 26009, and 29999, the file's last record,
        // where a read cannot run on past the end.
        const bool held = id < 9'000 || (id >= 26'000 && id < 26'010) || id == kStored - 1;
        if (!held) {
            continue;
        }
        CDMPassing passing = Record(id);
        Place(passing, id % 11);
        if (id % 5 == 0) {
            passing.SetTimeOfDay(int64_t{id} * 100);
        }
        // Ids such as 7, 1007 and 26007. None is divisible by 5, so these passings differ from
        // their record by the offset alone and not by a time of day.
        if (id % 1000 == 7) {
            passing.SetUtcOffsetTime(250'000);
        }
        passings.Keep(passing, id % 5 != 0 && id % 1000 != 7);
        // Ids ascend in this loop, so the expected bytes are already in position order.
        expected.push_back(PassingWireBytes(passing));
    }
    bool complete = false;
    EXPECT_EQ(ReadAll(passings, &File(), &complete), expected);
    EXPECT_TRUE(complete);
}

TEST_F(DMRunPassingsTest, ARecordThatCannotBeReadGivesTheRunsValuesAndSaysSo) {
    StoreFile(2);
    CDMRunPassings passings;
    CDMPassing first = Record(0);
    Place(first, 5);
    passings.Keep(first, true);
    // Past the file's end: no record to read back.
    CDMPassing beyond(40);
    Place(beyond, 6);
    beyond.SetTimeOfDay(1234);
    passings.Keep(beyond, true);
    // Built apart from the kept passing, with nothing but the id, the placement and the time of
    // day: with no record to fill in the rest, the other fields stay as the constructor left them.
    CDMPassing runValues(40);
    Place(runValues, 6);
    runValues.SetTimeOfDay(1234);

    // Starts out true so that the false expected below can only come from the reader.
    bool complete = true;
    EXPECT_EQ(ReadAll(passings, &File(), &complete),
              (std::vector<Wire>{PassingWireBytes(first), PassingWireBytes(runValues)}));
    EXPECT_FALSE(complete);
    complete = true;
    // Without a file even id 0, whose record was readable above, cannot be completed. The passings
    // returned are not compared here, only the flag.
    ReadAll(passings, nullptr, &complete);
    EXPECT_FALSE(complete);
}

TEST_F(DMRunPassingsTest, AnUpdateKeepsWhatItChangesAndGivesThePositions) {
    StoreFile(6);
    CDMRunPassings passings;
    std::vector<CDMPassing> kept;
    for (uint32_t id = 0; id < 6; ++id) {
        CDMPassing passing = Record(id);
        Place(passing, CBasePassing::kNoCompetitor);
        if (id == 3) {
            passing.SetUtcOffsetTime(500'000);  // kept whole
        }
        passings.Keep(passing, id != 3);
        kept.push_back(passing);
    }
    // Competitor 70 takes transponders 100 and 103: those of ids 0 and 3.
    const std::vector<size_t> changed = passings.Update([](CDMPassing& p) {
        // Ids 0 to 5 have transponders 100 to 105. Update is given no file, so the transponder
        // must be available from what the container itself holds.
        if (p.GetTransponder() != 100 && p.GetTransponder() != 103) {
            // Returning false leaves the passing out of the reported positions; returning true
            // reports it and keeps the changes made to it.
            return false;
        }
        p.SetCompetitorId(70);
        p.SetDriver(1);
        return true;
    });
    // Positions equal ids here only because 0 to 5 are all kept without a gap. One entry was kept
    // as read and the other whole, so the update is checked on both forms.
    EXPECT_EQ(changed, (std::vector<size_t>{0, 3}));
    for (const size_t position : changed) {
        // Repeats the change on the test's own copies, so the comparison also shows that the four
        // other passings were left alone.
        kept[position].SetCompetitorId(70);
        kept[position].SetDriver(1);
    }
    std::vector<Wire> expected;
    for (const CDMPassing& passing : kept) {
        expected.push_back(PassingWireBytes(passing));
    }
    EXPECT_EQ(ReadAll(passings, &File()), expected);
    passings.Clear();
    EXPECT_EQ(passings.GetCount(), 0u);
    EXPECT_FALSE(passings.Contains(0));
}

}  // namespace
