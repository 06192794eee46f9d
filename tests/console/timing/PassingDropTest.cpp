// Dragging a flag or a manual passing in time: what may be dragged, the time a drop on a later,
// an equal or an earlier row gives, and the drops that are refused.
#include "console/timing/PassingDrop.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
// Times are in microseconds: 36,000,000,000 divided by 1,000,000 is 36,000 seconds, or ten hours
// after midnight.
constexpr int64_t kTen = 36'000'000'000;
constexpr int64_t kSecond = 1'000'000;

using Verdict = PassingDrop::Verdict;

// The colour is put in the flag bits from bit 16 up. The gap is the distance between time4 and
// time5: with 0 the two clocks agree and a green flag can be moved, while a gap of 7 seconds makes
// the same flag immovable.
RMLapRow Flag(uint32_t id, int64_t seconds, uint32_t colour, int64_t clockGap = 0) {
    RMLapRow row = LapRow(id, kTen + seconds * kSecond, -1, CRMLapViewRow::kKindFlag, 0);
    row.flags |= colour << 16;
    row.time4 = kTen;
    row.time5 = kTen + clockGap;
    return row;
}

class PassingDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows lie at 2, 4, 4, 6, 8, 9 and 10 seconds after ten, in order of id. Flags 2 and 3
        // share a time for the equal case, and green flags 5 and 6 differ in their clocks. The
        // observer is attached before Answer, which delivers the rows to the view.
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}});
        m_echo.SetLapRows(
            kRun,
            {LapRow(1, kTen + 2 * kSecond, 1, 0, 1001), Flag(2, 4, 2), Flag(3, 4, 0),
             LapRow(4, kTen + 6 * kSecond, 1, 0, 1001), Flag(5, 8, 1, 7 * kSecond), Flag(6, 9, 1),
             LapRow(7, kTen + 10 * kSecond, -1, CRMLapViewRow::kKindManual, 9991)});
        m_view = m_echo.Comm().GetLapView(kRun, 0);
        m_observer.AttachLapView(m_view);
        m_echo.Answer();
    }
    void TearDown() override { m_observer.DetachLapView(m_view, true); }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    RecordingLapObserver m_observer;
    CRMLapView* m_view = nullptr;
};

TEST_F(PassingDropTest, FlagsAndManualPassingsMoveNextToTheTarget) {
    struct Case {
        const char* what;
        uint32_t dragged;
        uint32_t target;
        int64_t time;
    };
    // A drop lands one millisecond beside its target. Flag 2 at 4 s dropped on row 4 at 6 s gets
    // 6.001 s, just after it; dropped on row 1 at 2 s it gets 1.999 s, just before it. A target of
    // the same time counts as an earlier one, so flag 3 gives 3.999 s.
    const std::vector<Case> cases = {
        {"a yellow flag onto a later passing", 2, 4, kTen + 6 * kSecond + 1000},
        {"a yellow flag onto an earlier passing", 2, 1, kTen + 2 * kSecond - 1000},
        {"a yellow flag onto a flag of the same time", 2, 3, kTen + 4 * kSecond - 1000},
        {"a green flag whose clocks agree", 6, 1, kTen + 2 * kSecond - 1000},
        {"a manual passing onto an earlier flag", 7, 2, kTen + 4 * kSecond - 1000},
    };
    for (const Case& c : cases) {
        const PassingDrop::Decision decision =
            PassingDrop::Decide(true, m_view, c.dragged, c.target, false);
        EXPECT_EQ(decision.verdict, Verdict::kAccepted) << c.what;
        EXPECT_EQ(decision.time, c.time) << c.what;
    }
}

TEST_F(PassingDropTest, RefusedDropsSendNothing) {
    struct Case {
        const char* what;
        bool fromThisList;
        uint32_t dragged;
        uint32_t target;
        bool filterSet;
        Verdict verdict;
    };
    // The cases start from the accepted drop of flag 2 onto row 4 and spoil one thing each: the
    // source list, one of the rows, or the filter. Flag 5 is refused although it has the colour of
    // flag 6, because its clocks lie 7 seconds apart.
    const std::vector<Case> cases = {
        {"from another window", false, 2, 4, false, Verdict::kForeignSource},
        {"a row the view does not hold", true, 99, 4, false, Verdict::kUnknownRow},
        {"onto a row the view does not hold", true, 2, 99, false, Verdict::kUnknownRow},
        {"while a filter is set", true, 2, 4, true, Verdict::kNotMovable},
        {"a green flag of the decoder's clock", true, 5, 4, false, Verdict::kNotMovable},
        {"a competitor's passing", true, 1, 4, false, Verdict::kNotMovable},
        {"a flag onto itself", true, 2, 2, false, Verdict::kNotMovable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            PassingDrop::Decide(c.fromThisList, m_view, c.dragged, c.target, c.filterSet).verdict,
            c.verdict)
            << c.what;
    }
    EXPECT_EQ(PassingDrop::Decide(true, nullptr, 2, 4, false).verdict, Verdict::kUnknownRow);
}

// The second argument tells whether a filter is set. Row 7 is tried both ways: it can be dragged
// without a filter and is refused with one, in step with what Decide answers.
TEST_F(PassingDropTest, OnlyFlagsAndManualPassingsStartADrag) {
    EXPECT_TRUE(PassingDrop::CanDrag(*m_view->FindRow(2), false));
    EXPECT_TRUE(PassingDrop::CanDrag(*m_view->FindRow(6), false));
    EXPECT_TRUE(PassingDrop::CanDrag(*m_view->FindRow(7), false));
    EXPECT_FALSE(PassingDrop::CanDrag(*m_view->FindRow(5), false));
    EXPECT_FALSE(PassingDrop::CanDrag(*m_view->FindRow(1), false));
    EXPECT_FALSE(PassingDrop::CanDrag(*m_view->FindRow(7), true));
}

}  // namespace
