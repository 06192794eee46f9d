/*
 * Checks the live passings list, the signal matrix and the colour scale behind it, without any
 * window. In most cases a scripted decoder manager sends batches through its comm, and
 * PassingsFeed, attached as an observer, passes them to the model under test. The live list takes
 * a batch at once and reports what it added and dropped. The matrix only collects passings and
 * shows them after Tick, so a test must call it before reading rows. Some cases hand passings to a
 * model directly.
 */
#include "console/decoders/LivePassingsModel.h"
#include "console/decoders/SignalColour.h"
#include "console/decoders/SignalMatrixModel.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DMCommObserver.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint8_t kPhotocell1 = 4;
constexpr uint8_t kPhotocell2 = 8;
constexpr uint8_t kExternalStart = 0x10;
// Combines the bits of kExternalStart and kPhotocell1, yet such a passing is left out while either
// value alone is listed. Kinds therefore depend on the whole combination, not on one bit.
constexpr uint8_t kNotKept = 0x14;

// The defaults make an ordinary transponder passing on timeline 257; the id stays 0, so tests tell
// passings apart by transponder.
CBasePassing LivePassing(uint32_t transponder, uint32_t timeline = 257, uint8_t bits = 0) {
    CBasePassing passing(0);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(timeline);
    passing.SetBits(bits);
    return passing;
}

CBasePassing Signal(uint32_t transponder, uint32_t timeline, uint16_t strength, uint8_t noise,
                    uint16_t hits) {
    CBasePassing passing = LivePassing(transponder, timeline);
    passing.SetStrength(strength);
    passing.SetNoise(noise);
    passing.SetHits(hits);
    return passing;
}

// Hands every batch the decoder manager forwards to the models, as the lists do.
class PassingsFeed : public CDMCommObserver {
public:
    // Either model may be null and is then skipped. The feed does not own them, so the tests
    // declare the model first and it outlives the feed.
    PassingsFeed(CDMComm& comm, LivePassingsModel* live, SignalMatrixModel* signal)
        : m_live(live), m_signal(signal) {
        AttachComm(&comm);
    }
    void OnPassings(const std::vector<CBasePassing>& passings) override {
        if (m_live != nullptr) {
            // One entry per batch, so the index in changes is the number of the batch, counted
            // from 0.
            changes.push_back(m_live->Append(passings));
        }
        // AddPassings returns true when a batch opens a new burst and a timer is due. Later
        // batches of the same burst return false, so the counter counts bursts, not batches.
        if (m_signal != nullptr && m_signal->AddPassings(passings)) {
            ++timersStarted;
        }
    }
    std::vector<LivePassingsModel::Change> changes;
    int timersStarted = 0;

private:
    LivePassingsModel* m_live;
    SignalMatrixModel* m_signal;
};

class LivePassingsModelTest : public ::testing::Test {
protected:
    // The script connects before the test body runs, so a feed made there can attach to its comm
    // and receive batches at once.
    LivePassingsModelTest() { m_script.Connect({}, {}); }

    EnglishLanguage m_english;
    DecoderManagerScript m_script;
};

TEST_F(LivePassingsModelTest, BatchesPastTheCapDropTheOldestAndKeepTheOrder) {
    LivePassingsModel model;
    PassingsFeed feed(m_script.Comm(), &model, nullptr);
    uint32_t next = 1;
    // 52 batches of 1,000 make 52,000 passings, 2,000 more than the list holds. The transponder
    // numbers count upwards, so each row tells when its passing arrived.
    for (int batch = 0; batch < 52; ++batch) {
        std::vector<CBasePassing> passings;
        for (int i = 0; i < 1000; ++i) {
            passings.push_back(LivePassing(next++));
        }
        m_script.Passings(passings);
    }
    ASSERT_EQ(feed.changes.size(), 52u);
    // Batch 49 fills the list to exactly 50,000 and drops nothing; each of the next two pushes out
    // as many as it brings.
    EXPECT_EQ(feed.changes[49].added, 1000u);
    EXPECT_EQ(feed.changes[49].dropped, 0u);
    EXPECT_EQ(feed.changes[50].dropped, 1000u);
    EXPECT_EQ(feed.changes[51].dropped, 1000u);
    ASSERT_EQ(model.RowCount(), LivePassingsModel::kMaxPassings);
    // Passings 1 to 2,000 went; 2,001 to 52,000 stay in arrival order.
    EXPECT_EQ(model.PassingAt(0)->GetTransponder(), 2001u);
    EXPECT_EQ(model.PassingAt(1)->GetTransponder(), 2002u);
    EXPECT_EQ(model.PassingAt(49'999)->GetTransponder(), 52'000u);
    // A row past the end gives null.
    EXPECT_EQ(model.PassingAt(50'000), nullptr);
    // A step of 997 instead of 1,000 lands on a different place within the batch each time, so a
    // shift inside a batch would show as well.
    for (size_t row = 0; row < model.RowCount(); row += 997) {
        EXPECT_EQ(model.PassingAt(row)->GetTransponder(), 2001u + row);
    }
    // A batch crossing the cap drops only what it overflows.
    model.Clear();
    EXPECT_EQ(model.RowCount(), 0u);
    // 49,990 rows leave room for 10, so the next 25 push out 15 old ones. The added count still
    // covers the whole batch.
    std::vector<CBasePassing> big(LivePassingsModel::kMaxPassings - 10, LivePassing(7));
    EXPECT_EQ(model.Append(big).dropped, 0u);
    const LivePassingsModel::Change crossing =
        model.Append(std::vector<CBasePassing>(25, LivePassing(8)));
    EXPECT_EQ(crossing.added, 25u);
    EXPECT_EQ(crossing.dropped, 15u);
    EXPECT_EQ(model.PassingAt(model.RowCount() - 1)->GetTransponder(), 8u);
}

TEST_F(LivePassingsModelTest, NotKeptPassingsAndOtherTimelinesStayOut) {
    LivePassingsModel model;
    PassingsFeed feed(m_script.Comm(), &model, nullptr);
    // Without a filter any timeline is let in, and so is a photocell passing with transponder 0.
    // Only the kNotKept one is missing, which leaves three rows.
    m_script.Passings({LivePassing(1), LivePassing(2, 257, kNotKept), LivePassing(3, 1281),
                       LivePassing(0, 257, kPhotocell1)});
    ASSERT_EQ(model.RowCount(), 3u);
    EXPECT_EQ(model.PassingAt(1)->GetTimelineId(), 1281u);
    // The filter applies to passings that arrive from now on. The three rows already listed stay,
    // and of the next batch only transponder 5 joins them: 4 is on another timeline and 6 is of
    // the kind not kept.
    model.SetTimelineFilter(1281u);
    m_script.Passings({LivePassing(4), LivePassing(5, 1281), LivePassing(6, 1281, kNotKept)});
    ASSERT_EQ(model.RowCount(), 4u);
    EXPECT_EQ(model.PassingAt(3)->GetTransponder(), 5u);
    EXPECT_EQ(feed.changes.back().added, 1u);
}

TEST_F(LivePassingsModelTest, CellTextsAndQualityIconsByKind) {
    LivePassingsModel model;
    CBasePassing transponder = Signal(1234, 257, 142, 12, 31);
    // 45,296 s is 12 * 3,600 + 34 * 60 + 56, which gives 12:34:56, and the extra 500,000
    // microseconds give .500.
    transponder.SetTime(int64_t{45296} * 1'000'000 + 500'000);
    transponder.SetOffsetTime(2'000'000);
    // The quality code starts at bit 18; code 2 leads to icon 3 further down.
    transponder.SetCalculatedBits(2u << 18);
    CBasePassing photocell = LivePassing(0, 1281, kPhotocell1);
    // The photocell gets hits so that its empty hits cell shows the kind being respected, not a
    // missing value.
    photocell.SetHits(9);
    // Rows follow this order. Row 2 has a timeline without a standard name, and row 4 combines the
    // bits of kExternalStart and kPhotocell2, which yields no transponder text although its code
    // is 5.
    model.Append({transponder, photocell, LivePassing(0, 999, kPhotocell2),
                  LivePassing(0, 257, kExternalStart), LivePassing(5, 257, 0x18)});
    struct Case {
        size_t row;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {0, LivePassingsModel::kTimeOfDayColumn, "12:34:56.500"},
        {0, LivePassingsModel::kTransponderColumn, "1234"},
        {0, LivePassingsModel::kTimelineColumn, "Start/Finish"},  // the standard name
        {0, LivePassingsModel::kHitsColumn, "31"},
        {0, LivePassingsModel::kStrengthColumn, "142"},
        {0, LivePassingsModel::kNoiseColumn, "12"},
        {0, LivePassingsModel::kRtcDiffColumn, "0:00:02.000"},
        {1, LivePassingsModel::kTransponderColumn, "Photocell 1"},
        {1, LivePassingsModel::kTimelineColumn, "Pit In"},
        {1, LivePassingsModel::kHitsColumn, ""},
        {1, LivePassingsModel::kRtcTimeColumn, ""},
        {2, LivePassingsModel::kTransponderColumn, "Photocell 2"},
        {2, LivePassingsModel::kTimelineColumn, ""},
        {3, LivePassingsModel::kTransponderColumn, "External start"},
        {4, LivePassingsModel::kTransponderColumn, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model.CellText(c.row, c.column, 3), c.text)
            << "row " << c.row << " column " << c.column;
    }
    // With a track, its names; a timeline it lacks is empty.
    CBaseTimeline finish;
    finish.SetId(257);
    finish.SetName("Finish line");
    // Once a lookup is set, the standard names no longer step in: 1281 read "Pit In" above and is
    // empty now, because the lookup returns null for it. The lookup refers to finish, which has to
    // outlive its use.
    model.SetTimelines([&finish](uint32_t id) { return id == 257 ? &finish : nullptr; });
    EXPECT_EQ(model.CellText(0, LivePassingsModel::kTimelineColumn, 3), "Finish line");
    EXPECT_EQ(model.CellText(1, LivePassingsModel::kTimelineColumn, 3), "");
    // Quality icons: code 1 → 4, 2 → 3, 4 → 2, others 5; none for other kinds.
    EXPECT_EQ(model.CellImage(0, LivePassingsModel::kQualityColumn), 3);
    EXPECT_EQ(model.CellImage(1, LivePassingsModel::kQualityColumn), -1);
    EXPECT_EQ(model.CellImage(0, LivePassingsModel::kHitsColumn), -1);
    // The code is compared as a number, not as flags: 3 contains the bits of 1 and 2 but gets icon
    // 5 like other unlisted codes.
    const std::pair<uint32_t, int> icons[] = {{0, 5}, {1, 4}, {2, 3}, {3, 5}, {4, 2}, {7, 5}};
    for (const auto& [code, icon] : icons) {
        CBasePassing passing = LivePassing(1);
        // The low eight bits are filled to show that they do not affect the icon.
        passing.SetCalculatedBits((code << 18) | 0xFF);
        EXPECT_EQ(LivePassingsModel::QualityIcon(passing), icon) << code;
    }
}

TEST(SignalColourTest, TheScaleRunsFromRedThroughYellowToGreen) {
    struct Case {
        SignalMode mode;
        int value;
        COLORREF colour;
    };
    // With limits 50 and 150 yellow lies at 100. 125 is halfway from there to green, so red drops
    // to 127, that is 127.5 cut off, while green stays at 255; 75 mirrors this with green at 127.
    // Values beyond the limits keep the end colours.
    const Case cases[] = {
        {SignalMode::kStrength, 100, RGB(255, 255, 0)},
        {SignalMode::kStrength, 150, RGB(0, 255, 0)},
        {SignalMode::kStrength, 151, RGB(0, 255, 0)},
        {SignalMode::kStrength, 125, RGB(127, 255, 0)},
        {SignalMode::kStrength, 75, RGB(255, 127, 0)},
        {SignalMode::kStrength, 50, RGB(255, 0, 0)},
        {SignalMode::kStrength, 49, RGB(255, 0, 0)},
        {SignalMode::kStrength, 0, RGB(255, 0, 0)},
        {SignalMode::kHits, 30, RGB(255, 255, 0)},
        {SignalMode::kHits, 41, RGB(0, 255, 0)},
        {SignalMode::kHits, 19, RGB(255, 0, 0)},
        {SignalMode::kStrengthNoise, 45, RGB(255, 127, 0)},
        {SignalMode::kStrengthNoise, 55, RGB(127, 255, 0)},
        {SignalMode::kStrengthNoise, 50, RGB(255, 255, 0)},
        {SignalMode::kStrengthNoise, 61, RGB(0, 255, 0)},
        {SignalMode::kStrengthNoise, 39, RGB(255, 0, 0)},
        {SignalMode::kStrengthNoise, -20, RGB(255, 0, 0)},
    };
    for (const Case& c : cases) {
        // Hits run from 20 to 40, with yellow at 30. The kStrengthNoise cases are passed 50 and
        // 150 like strength, yet their colours follow a scale from 40 to 60, so that mode does not
        // use the limits given.
        const bool hits = c.mode == SignalMode::kHits;
        EXPECT_EQ(SignalColour(c.mode, c.value, hits ? 20 : 50, hits ? 40 : 150), c.colour)
            << static_cast<int>(c.mode) << " " << c.value;
    }
    // A scale without room between its points divides by nothing.
    EXPECT_EQ(SignalColour(SignalMode::kStrength, 60, 60, 60), RGB(255, 0, 0));
    // With limits only 1 apart the upper one still gives full green, while in the line above,
    // where both limits are equal, the result is red.
    EXPECT_EQ(SignalColour(SignalMode::kStrength, 61, 60, 61), RGB(0, 255, 0));
}

TEST_F(LivePassingsModelTest, SignalRowsRebuildOncePerBurst) {
    SignalMatrixModel model;
    // Sets the columns behind the three fixed ones: 257 becomes column 3 and 1281 column 4.
    model.SetTimelineColumns({257, 1281});
    PassingsFeed feed(m_script.Comm(), nullptr, &model);
    // The transponders arrive as 30, 10, 20, so the ascending rows checked below come from
    // sorting, not from arrival.
    m_script.Passings({Signal(30, 257, 120, 10, 35), Signal(10, 257, 160, 10, 45)});
    m_script.Passings({Signal(20, 1281, 90, 10, 25), LivePassing(0, 257, kPhotocell1)});
    m_script.Passings({Signal(10, 1281, 155, 10, 41)});
    // One timer for the burst; nothing shown until it fires.
    EXPECT_EQ(feed.timersStarted, 1);
    EXPECT_TRUE(model.IsRefreshPending());
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.GetRebuildCount(), 0);
    // Tick stands in for the timer firing: it ends the burst and builds the rows from all three
    // batches at once.
    model.Tick();
    EXPECT_EQ(model.GetRebuildCount(), 1);
    EXPECT_FALSE(model.IsRefreshPending());
    ASSERT_EQ(model.RowCount(), 3);  // the photocell has no row
    EXPECT_EQ(model.RowTransponder(0), 10);
    EXPECT_EQ(model.RowTransponder(1), 20);
    EXPECT_EQ(model.RowTransponder(2), 30);
    model.Tick();  // no burst: no rebuild
    EXPECT_EQ(model.GetRebuildCount(), 1);
    // The next burst starts a timer again; the latest passing per timeline wins.
    m_script.Passings({Signal(20, 1281, 130, 10, 25)});
    EXPECT_EQ(feed.timersStarted, 2);
    model.Tick();
    // The cell texts below are read with values switched on. Row 1 is transponder 20, whose 130
    // has replaced the earlier 90.
    model.SetShowValues(true);
    EXPECT_EQ(model.CellText(1, 4), "130");
    EXPECT_EQ(model.CellText(1, 3), "");  // no passing over the first timeline
    EXPECT_EQ(model.CellText(1, 0), "-");
    EXPECT_EQ(model.CellText(1, 2), "20");
    // A cell without a passing is white, so it cannot be taken for a weak signal, which would be
    // red.
    EXPECT_EQ(model.CellColors(1, 3).background, RGB(255, 255, 255));
    EXPECT_EQ(model.CellColors(1, 4).background, SignalColour(SignalMode::kStrength, 130, 50, 150));
    EXPECT_EQ(model.CellColors(1, 2).text, RGB(23, 145, 217));
    EXPECT_EQ(model.CellColors(1, 2).background, RGB(230, 230, 230));
}

TEST_F(LivePassingsModelTest, BadSignalsOnlyListsRowsWithABadCellInTheMode) {
    SignalMatrixModel model;
    model.SetTimelineColumns({257, 1281});
    // The passings go straight into the model, so a single Tick is enough to show them. Each row
    // is meant to fail in certain modes only, with bad meaning below 150 for strength, 60 for
    // strength minus noise and 40 for hits.
    model.AddPassings({
        Signal(1, 257, 160, 10, 45), Signal(1, 1281, 149, 95, 45),  // strength 149 is bad
        Signal(2, 257, 150, 10, 45), Signal(2, 1281, 200, 10, 39),  // 150 is not; hits 39 are
        Signal(3, 257, 200, 100, 50),                               // s-n 100 good
        Signal(4, 257, 200, 141, 50),                               // s-n 59 bad
    });
    model.Tick();
    const auto shown = [&model] {
        std::vector<int64_t> rows;
        for (int row = 0; row < model.RowCount(); ++row) {
            rows.push_back(model.RowTransponder(row));
        }
        return rows;
    };
    EXPECT_EQ(shown(), (std::vector<int64_t>{1, 2, 3, 4}));
    ASSERT_TRUE(model.RunCommand(SignalMatrixModel::kShowBadOnly));
    EXPECT_EQ(shown(), (std::vector<int64_t>{1}));
    // Changing the mode filters the rows at once, without a Tick. Transponder 1 stays because of
    // its second cell, 149 - 95 = 54, and 4 joins with 200 - 141 = 59.
    ASSERT_TRUE(model.RunCommand(SignalMatrixModel::kShowStrengthNoise));
    EXPECT_EQ(shown(), (std::vector<int64_t>{1, 4}));
    ASSERT_TRUE(model.RunCommand(SignalMatrixModel::kShowHits));
    EXPECT_EQ(shown(), (std::vector<int64_t>{2}));
    // The menu ticks the mode and the options.
    const std::vector<ZMenuItem> menu = model.ContextMenu();
    // Entries 0 to 2 are the modes, of which the last one chosen, hits, is ticked; the options
    // follow after the separator.
    ASSERT_EQ(menu.size(), 10u);
    EXPECT_FALSE(menu[0].checked);
    EXPECT_TRUE(menu[2].checked);
    EXPECT_TRUE(menu[3].separator);
    EXPECT_TRUE(menu[4].checked);   // bad signals only
    EXPECT_FALSE(menu[5].checked);  // values hidden
    EXPECT_EQ(menu[9].command, SignalMatrixModel::kClear);
    // Clearing removes the collected transponders as well as the rows shown.
    ASSERT_TRUE(model.RunCommand(SignalMatrixModel::kClear));
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.TransponderCount(), 0u);
    // The model does not carry out the export command itself and reports that with false, unlike
    // the commands above.
    EXPECT_FALSE(model.RunCommand(SignalMatrixModel::kExport));
}

}  // namespace
