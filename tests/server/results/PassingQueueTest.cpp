// Pairing of photocell and camera passings with transponder lap rows: the window's size from the
// photocell time-out, the separation at its exact edge, rows leaving by new rows and by ticks, a
// photocell that times out becoming a passing, and its late partner taking its time back.
#include "server/results/PassingQueue.h"

#include "core/model/BasePassing.h"
#include "server/results/LapRow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives a CPassingQueue through hand-made lap rows and reads the outcome back from the rows and
// from the queue's changed and pending lists. A test creates the queue with a time-out and a
// separation in milliseconds, calls Fill to get its slots, then passes rows to Add with a flag
// that is true for photocell rows. Add and TakeOut each move the window one slot, while Flush
// sends out what is still inside. A photocell row that leaves unmatched goes to the pending list,
// where a later transponder row can still claim it. Row times are microseconds, so most offsets
// are written against the base time kTen.
constexpr int64_t kNoTime = CLapRow::kNoTime;
// 10:00:00 as a time of day.
constexpr int64_t kTen = 36'000'000'000;
constexpr uint32_t kGreenFlags = CLapRow::kGreen << CLapRow::kFlagKindShift;

// Lap rows as the result table hands them to its queue; the test owns them.
class PassingQueueTest : public ::testing::Test {
protected:
    // Builds a row that carries its own passing time. The kind is shifted left by two because the
    // passing type sits above the two lowest bits of the bits byte.
    CLapRow* Transponder(int64_t time, uint8_t kind = CBasePassing::kTypeNormal) {
        CBasePassing passing(m_nextId++);
        passing.SetBits(static_cast<uint8_t>(kind << 2));
        passing.SetTimeOfDay(time);
        // The id has already been advanced here, so the first row has id 1 and code 1002; what
        // matters is that codes differ between the rows of a test.
        passing.SetTransponderCode(1000 + m_nextId);
        auto row = std::make_unique<CLapRow>();
        row->InitFromPassing(passing, nullptr, kGreenFlags, nullptr);
        m_rows.push_back(std::move(row));
        // The vector may reallocate as rows are added, but each row is a separate heap object, so
        // pointers handed out earlier and held by a queue stay valid until the fixture is
        // destroyed.
        return m_rows.back().get();
    }

    // Builds a row through the photocell initialiser, which stores the time as photocell time and
    // leaves the passing time at kNoTime. The passing time is filled in only if the row times out
    // without a partner.
    CLapRow* Photocell(int64_t time, uint8_t kind = CBasePassing::kTypePhotocell1) {
        CBasePassing passing(m_nextId++);
        passing.SetBits(static_cast<uint8_t>(kind << 2));
        passing.SetTimeOfDay(time);
        passing.SetTransponderCode(CBasePassing::kNoTransponder);
        auto row = std::make_unique<CLapRow>();
        row->InitFromPhotocellPassing(passing, kGreenFlags);
        m_rows.push_back(std::move(row));
        return m_rows.back().get();
    }

    static bool IsChanged(CPassingQueue& queue, const CLapRow* row) {
        return queue.GetChanged().Find(row) >= 0;
    }

    uint32_t m_nextId = 1;
    std::vector<std::unique_ptr<CLapRow>> m_rows;
};

TEST_F(PassingQueueTest, ZeroTimeOutDoesNothing) {
    CPassingQueue queue(0, 20);
    queue.Fill();
    EXPECT_EQ(queue.GetSlotCount(), 0u);
    CLapRow* photocell = Photocell(kTen);
    // Both rows have the same time, so they would pair in any working window; only the missing
    // slots keep them apart.
    CLapRow* transponder = Transponder(kTen);
    queue.Add(photocell, true);
    queue.Add(transponder, false);
    queue.TakeOut();
    queue.Flush();
    EXPECT_EQ(queue.GetSlotCount(), 0u);
    EXPECT_EQ(queue.GetPhotocellCount(), 0);
    EXPECT_EQ(transponder->GetPhotocellTime(), kNoTime);
    EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueNone);
    EXPECT_EQ(photocell->GetPassingTime(), kNoTime);
    EXPECT_EQ(photocell->GetPhotocellTime(), kTen);
    EXPECT_EQ(queue.GetChanged().GetCount(), 0u);
    EXPECT_TRUE(queue.GetPending().empty());
}

TEST_F(PassingQueueTest, FiveSlotsPerSecondOfTimeOut) {
    struct Case {
        uint32_t timeoutMs;
        size_t slots;
    };
    // The slot count is the time-out times five divided by 1000, rounded down: 1500 ms gives 7.5
    // and so 7 slots, 999 ms gives 4.995 and so 4.
    for (const Case& c : {Case{2000, 10}, Case{1500, 7}, Case{400, 2}, Case{999, 4},
                          Case{10000, 50}}) {
        CPassingQueue queue(c.timeoutMs, 20);
        EXPECT_EQ(queue.GetSlotCount(), 0u) << "before Fill";
        queue.Fill();
        EXPECT_EQ(queue.GetSlotCount(), c.slots) << c.timeoutMs;

        // A photocell without a partner stays as long as there are slots, counted in new rows.
        CLapRow* photocell = Photocell(kTen);
        queue.Add(photocell, true);
        // Starts at 1 because the photocell already holds the last slot: slots - 1 further rows
        // bring it to the front. With 400 ms there are two slots, so one row keeps it inside and
        // the next pushes it out.
        for (size_t i = 1; i < c.slots; ++i) {
            // A minute away from the photocell, far beyond the 20 ms separation, so these rows
            // only move the window and cannot match it.
            queue.Add(Transponder(kTen + 60'000'000 + static_cast<int64_t>(i)), false);
        }
        EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueNone) << c.timeoutMs;
        EXPECT_EQ(queue.GetPhotocellCount(), 1) << c.timeoutMs;
        queue.Add(Transponder(kTen + 120'000'000), false);
        EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueTimedOut) << c.timeoutMs;
        EXPECT_EQ(queue.GetPhotocellCount(), 0) << c.timeoutMs;
        EXPECT_EQ(queue.GetSlotCount(), c.slots) << c.timeoutMs;
    }
}

TEST_F(PassingQueueTest, TicksTakeRowsOutOfTheWindow) {
    CPassingQueue queue(2000, 20);
    queue.Fill();
    CLapRow* photocell = Photocell(kTen);
    queue.Add(photocell, true);
    // The photocell took the last slot: nine ticks bring it to the front, the tenth takes it out.
    for (int tick = 0; tick < 9; ++tick) {
        queue.TakeOut();
    }
    EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueNone);
    EXPECT_EQ(photocell->GetPassingTime(), kNoTime);
    queue.TakeOut();
    EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueTimedOut);
    // A tick puts an empty slot in for the one it removes, so the window keeps its length.
    EXPECT_EQ(queue.GetSlotCount(), 10u);

    // Ticks and new rows both move the window.
    CLapRow* second = Photocell(kTen + 10'000'000);
    queue.Add(second, true);
    // Each round moves the window twice, which makes eight moves. The tick after the loop is the
    // ninth and leaves the photocell at the front; the row added after that is the tenth and takes
    // it out.
    for (int i = 0; i < 4; ++i) {
        queue.TakeOut();
        queue.Add(Transponder(kTen + 60'000'000 + i), false);
    }
    EXPECT_EQ(second->GetQueueState(), CLapRow::kQueueNone);
    queue.TakeOut();
    EXPECT_EQ(second->GetQueueState(), CLapRow::kQueueNone);
    queue.Add(Transponder(kTen + 70'000'000), false);
    EXPECT_EQ(second->GetQueueState(), CLapRow::kQueueTimedOut);
}

TEST_F(PassingQueueTest, SeparationIsInclusive) {
    constexpr uint32_t kSeparationMs = 20;
    // The separation is given in milliseconds and row times in microseconds, so the edge is
    // 20,000: a distance of 20,000 pairs and 20,001 does not, on either side of the photocell.
    constexpr int64_t kEdge = int64_t{kSeparationMs} * 1000;
    struct Case {
        int64_t transponderOffset;  // from the photocell's time
        bool photocellFirst;
        bool pairs;
    };
    const Case cases[] = {
        {0, true, true},
        {kEdge, true, true},
        {kEdge + 1, true, false},
        {-kEdge, true, true},
        {-kEdge - 1, true, false},
        {kEdge, false, true},
        {kEdge + 1, false, false},
        {-kEdge, false, true},
        {-kEdge - 1, false, false},
    };
    for (const Case& c : cases) {
        CPassingQueue queue(2000, kSeparationMs);
        queue.Fill();
        CLapRow* photocell = Photocell(kTen);
        CLapRow* transponder = Transponder(kTen + c.transponderOffset);
        // Either row may reach the queue first, so an entering row has to be compared with those
        // already in the window, whichever kind it is.
        if (c.photocellFirst) {
            queue.Add(photocell, true);
            queue.Add(transponder, false);
        } else {
            queue.Add(transponder, false);
            queue.Add(photocell, true);
        }
        EXPECT_EQ(transponder->GetPhotocellTime(), c.pairs ? kTen : kNoTime)
            << c.transponderOffset << " photocell first " << c.photocellFirst;
        EXPECT_EQ(photocell->GetQueueState(),
                  c.pairs ? CLapRow::kQueueMatched : CLapRow::kQueueNone)
            << c.transponderOffset << " photocell first " << c.photocellFirst;
        EXPECT_EQ(IsChanged(queue, transponder), c.pairs);
        // The transponder's own passing time is never touched.
        EXPECT_EQ(transponder->GetPassingTime(), kTen + c.transponderOffset);
    }
}

TEST_F(PassingQueueTest, MatchedPhotocellDoesNotBecomeAPassing) {
    CPassingQueue queue(1500, 50);
    queue.Fill();
    CLapRow* photocell = Photocell(kTen);
    // 30 ms after the photocell, inside this queue's 50 ms separation.
    CLapRow* transponder = Transponder(kTen + 30'000);
    queue.Add(photocell, true);
    queue.Add(transponder, false);
    queue.Flush();
    EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueMatched);
    EXPECT_EQ(photocell->GetPassingTime(), kNoTime);
    EXPECT_TRUE(queue.GetPending().empty());
    EXPECT_EQ(queue.GetPhotocellCount(), 0);
    EXPECT_EQ(queue.GetSlotCount(), 7u);
    // Only the transponder changed, once, although it met the photocell entering and leaving.
    ASSERT_EQ(queue.GetChanged().GetCount(), 1u);
    EXPECT_EQ(queue.GetChanged().GetAt(0), transponder);
}

TEST_F(PassingQueueTest, TimedOutPhotocellBecomesAPassingUntilALatePartnerArrives) {
    CPassingQueue queue(2000, 20);
    queue.Fill();
    CLapRow* photocell = Photocell(kTen, CBasePassing::kTypePhotocellCamera);
    queue.Add(photocell, true);
    EXPECT_EQ(queue.GetPhotocellCount(), 1);
    queue.Flush();
    EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueTimedOut);
    EXPECT_EQ(photocell->GetPassingTime(), kTen);
    EXPECT_EQ(photocell->GetPhotocellTime(), kTen);
    EXPECT_TRUE(IsChanged(queue, photocell));
    ASSERT_EQ(queue.GetPending().size(), 1u);
    EXPECT_EQ(queue.GetPending()[0], photocell);
    EXPECT_EQ(queue.GetPhotocellCount(), 0);
    // Emptied so that the count of two further down covers only what the late partner changes.
    queue.GetChanged().RemoveAll();

    // A transponder row outside the separation leaves it waiting.
    CLapRow* far = Transponder(kTen + 20'001);
    queue.Add(far, false);
    EXPECT_EQ(far->GetPhotocellTime(), kNoTime);
    EXPECT_EQ(queue.GetPending().size(), 1u);
    EXPECT_EQ(photocell->GetPassingTime(), kTen);

    // The late partner takes the photocell's time; the photocell is no passing any more.
    CLapRow* partner = Transponder(kTen - 20'000);
    queue.Add(partner, false);
    EXPECT_EQ(partner->GetPhotocellTime(), kTen);
    EXPECT_EQ(partner->GetPassingTime(), kTen - 20'000);
    EXPECT_EQ(photocell->GetPassingTime(), kNoTime);
    EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueMatched);
    EXPECT_TRUE(queue.GetPending().empty());
    EXPECT_TRUE(IsChanged(queue, partner));
    // Unlike a photocell matched inside the window, this one had already become a passing, so
    // withdrawing its passing time is a change that must be reported too.
    EXPECT_TRUE(IsChanged(queue, photocell));
    EXPECT_EQ(queue.GetChanged().GetCount(), 2u);

    // Once matched it waits for nobody.
    CLapRow* another = Transponder(kTen);
    // Its time equals the photocell's exactly, yet it gets nothing, because the match removed the
    // photocell from the pending list.
    queue.Add(another, false);
    EXPECT_EQ(another->GetPhotocellTime(), kNoTime);
}

TEST_F(PassingQueueTest, EveryPhotocellKindPairsAndManualRowsAreTransponderRows) {
    for (const uint8_t kind : {CBasePassing::kTypePhotocell1, CBasePassing::kTypePhotocell2,
                               CBasePassing::kTypePhotocellCamera}) {
        CPassingQueue queue(2000, 20);
        queue.Fill();
        CLapRow* photocell = Photocell(kTen, kind);
        CLapRow* manual = Transponder(kTen + 1000, CBasePassing::kTypeManual);
        queue.Add(photocell, true);
        // The flag, not the passing type, tells the queue which side a row is on, so a manual
        // passing enters with false and takes the photocell time like a transponder row.
        queue.Add(manual, false);
        EXPECT_EQ(manual->GetPhotocellTime(), kTen) << int{kind};
        EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueMatched) << int{kind};
    }
}

TEST_F(PassingQueueTest, OnePhotocellServesEveryTransponderWithinTheSeparation) {
    // Two cars side by side over the line: both rows take the one photocell time.
    CPassingQueue queue(2000, 20);
    queue.Fill();
    CLapRow* first = Transponder(kTen - 5000);
    CLapRow* second = Transponder(kTen + 5000);
    CLapRow* third = Transponder(kTen + 25'000);
    queue.Add(first, false);
    queue.Add(second, false);
    queue.Add(third, false);
    // Entering last, the photocell is compared with every row in the window and does not stop at
    // its first match: the rows 5 ms away on both sides take its time, the one 25 ms away does
    // not.
    queue.Add(Photocell(kTen), true);
    EXPECT_EQ(first->GetPhotocellTime(), kTen);
    EXPECT_EQ(second->GetPhotocellTime(), kTen);
    EXPECT_EQ(third->GetPhotocellTime(), kNoTime);
    EXPECT_EQ(queue.GetChanged().GetCount(), 2u);

    // Two photocells near one transponder: the later one in the window decides.
    CPassingQueue pair(2000, 20);
    pair.Fill();
    CLapRow* row = Transponder(kTen);
    // Both photocells are 10 ms from the transponder, so distance cannot decide between them; the
    // one added second overwrites the time taken from the first.
    pair.Add(Photocell(kTen - 10'000), true);
    pair.Add(Photocell(kTen + 10'000), true);
    pair.Add(row, false);
    EXPECT_EQ(row->GetPhotocellTime(), kTen + 10'000);
    EXPECT_EQ(pair.GetChanged().GetCount(), 1u);
    // Matching does not lower this count; a photocell is counted until it leaves the window.
    EXPECT_EQ(pair.GetPhotocellCount(), 2);
}

TEST_F(PassingQueueTest, FillStartsAFreshWindow) {
    CPassingQueue queue(2000, 20);
    queue.Fill();
    CLapRow* photocell = Photocell(kTen);
    queue.Add(photocell, true);
    queue.Flush();
    ASSERT_EQ(queue.GetPending().size(), 1u);
    // Now one photocell is pending and another is still in the window, so the Fill below has to
    // clear both places. The two transponder rows at the end each carry the exact time of one of
    // them.
    queue.Add(Photocell(kTen + 1'000'000), true);
    EXPECT_EQ(queue.GetPhotocellCount(), 1);

    queue.Fill();
    EXPECT_EQ(queue.GetSlotCount(), 10u);
    EXPECT_TRUE(queue.GetPending().empty());
    EXPECT_EQ(queue.GetPhotocellCount(), 0);
    // Nothing of the old window pairs any more.
    CLapRow* transponder = Transponder(kTen + 1'000'000);
    queue.Add(transponder, false);
    EXPECT_EQ(transponder->GetPhotocellTime(), kNoTime);
    CLapRow* late = Transponder(kTen);
    queue.Add(late, false);
    EXPECT_EQ(late->GetPhotocellTime(), kNoTime);
}

TEST_F(PassingQueueTest, RowsWithoutTimesNeverPair) {
    CPassingQueue queue(2000, 20);
    queue.Fill();
    CLapRow* photocell = Photocell(kNoTime);
    CLapRow* transponder = Transponder(kNoTime);
    // Both times are kNoTime, so their difference is zero; the missing time has to be tested
    // separately or the rows would count as a perfect match.
    queue.Add(transponder, false);
    queue.Add(photocell, true);
    // A null row must be tolerated by Add and by the Flush that follows.
    queue.Add(nullptr, false);
    queue.Flush();
    EXPECT_EQ(transponder->GetPhotocellTime(), kNoTime);
    EXPECT_EQ(photocell->GetQueueState(), CLapRow::kQueueTimedOut);
    // Far apart times do not overflow into a match.
    CLapRow* early = Photocell(-kNoTime);
    // Late minus early is twice kNoTime less one. Where that exceeds int64_t, a plain subtraction
    // could wrap round to a tiny distance inside the separation.
    CLapRow* late = Transponder(kNoTime - 1);
    queue.Add(early, true);
    queue.Add(late, false);
    EXPECT_EQ(late->GetPhotocellTime(), kNoTime);
    EXPECT_EQ(early->GetQueueState(), CLapRow::kQueueNone);
}

}  // namespace
