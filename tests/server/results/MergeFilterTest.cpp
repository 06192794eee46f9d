// Merge filters on small row lists: positions, points, competitor fields and qualification rules
// with their descriptions.
#include "server/results/MergeFilter.h"

#include "core/foundation/Languages.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseRun.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/server/results/MergeRowsKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace merge_kit;

// Times count microseconds: 60'000'000 is one minute, the value that the minbestlaptime case below
// writes out in its time attribute.
constexpr int64_t kMinute = 60 * kSecond;

// The default run properties record with the store's classified text.
class DefaultsStore : public FakeDataStore {
public:
    // Answers for the default run id alone, and then only once a test has set m_hasDefaults.
    // Otherwise the filter gets null and describes itself with the language's own "not classified"
    // text.
    CBaseRun* FindRun(uint32_t runId) override {
        return runId == CMergeFilter::kDefaultRunId && m_hasDefaults ? &m_defaults : nullptr;
    }
    CBaseRun m_defaults;
    bool m_hasDefaults = false;
};

// The framework builds a new fixture for each test, so defaults stored by one test never reach
// another.
class MergeFilterTest : public ::testing::Test {
protected:
    // Applies the filter element to the rows; its description.
    std::string Apply(const std::string& element, MergeRowList& rows) {
        CXmlDocument document;
        EXPECT_TRUE(document.SetDocumentUtf8(element));
        EXPECT_TRUE(document.FindElement(u"FILTER"));
        // The filter is built while the document stands on the FILTER element, and the rows are
        // then changed in place. A test that applies a second filter therefore needs a fresh list.
        CMergeFilter filter(document, &m_store);
        return filter.Apply(rows);
    }

    // Rows 1..n at positions 1..n.
    static MergeRowList Positions(int n) {
        MergeRowList rows;
        for (int i = 1; i <= n; ++i) {
            // The id equals the position, so the ids that Order() returns can be read as the
            // positions that were left.
            rows.push_back(Row(static_cast<uint32_t>(i), {{.position = static_cast<uint16_t>(i)}}));
        }
        return rows;
    }

    static std::vector<bool> Qualified(const MergeRowList& rows) {
        std::vector<bool> flags;
        for (const auto& row : rows) {
            flags.push_back(MergeCellFields::IsQualified(*row));
        }
        return flags;
    }

    // Looked up at run time, so the expected descriptions hold for whichever language is current.
    std::string NotClassified() const { return CLanguages::CurrentText("lgLabel_NotClassified"); }

    DefaultsStore m_store;
};

TEST_F(MergeFilterTest, PositionKeepsOrMarksTheRowsOutsideTheRange) {
    MergeRowList kept = Positions(12);
    const std::string description =
        Apply(R"(<FILTER name="pos" min="1" max="10" keep_not_qualified="1"/>)", kept);
    // ASSERT, not EXPECT: the loop below indexes twelve rows and must not run on a shorter list.
    ASSERT_EQ(kept.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        // Index i holds position i + 1, so i < 10 covers positions 1 to 10. With
        // keep_not_qualified the last two rows stay in the list and only lose their qualified
        // mark.
        EXPECT_EQ(MergeCellFields::IsQualified(*kept[i]), i < 10) << i;
    }
    EXPECT_EQ(description,
              NotClassified() + " (" + CLanguages::CurrentText("lgLabel_From_Pos") + " 10)");

    MergeRowList removed = Positions(12);
    Apply(R"(<FILTER name="pos" min="1" max="10"/>)", removed);
    EXPECT_EQ(Order(removed), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(MergeFilterTest, PositionBounds) {
    struct Case {
        const char* element;
        std::vector<uint32_t> left;
    };
    // Both bounds are inclusive. A missing max and max="0" differ: the first leaves the range
    // open, the second removes everyone, as positions start at 1.
    const Case cases[] = {
        // min 0 reads as 1.
        {R"(<FILTER name="pos" min="0" max="2"/>)", {1, 2}},
        {R"(<FILTER name="pos" min="3" max="4"/>)", {3, 4}},
        // No "max": no upper bound.
        {R"(<FILTER name="pos" min="4"/>)", {4, 5}},
        // An explicit 0 stays 0.
        {R"(<FILTER name="pos" max="0"/>)", {}},
    };
    for (const Case& c : cases) {
        MergeRowList rows = Positions(5);
        Apply(c.element, rows);
        EXPECT_EQ(Order(rows), c.left) << c.element;
    }
}

TEST_F(MergeFilterTest, PositionUsesTheStoredClassifiedTextAsItStands) {
    m_store.m_hasDefaults = true;
    // The stored text replaces only the label; the filter still adds the bound in brackets.
    m_store.m_defaults.GetExtraSettings().SetString("ClassifiedText", "Out of the final");
    MergeRowList rows = Positions(3);
    EXPECT_EQ(Apply(R"(<FILTER name="pos" max="2"/>)", rows),
              "Out of the final (" + CLanguages::CurrentText("lgLabel_From_Pos") + " 2)");
}

TEST_F(MergeFilterTest, PointsRange) {
    struct Case {
        const char* element;
        std::vector<uint32_t> left;
    };
    // Both ends are inclusive, so 5 and 20 stay while 25.5 falls out. As with positions, max="0"
    // is a real bound and keeps only the row with 0 points. This filter gives no description.
    const Case cases[] = {
        {R"(<FILTER name="points" min="5" max="20"/>)", {2, 3}},
        {R"(<FILTER name="points" min="5"/>)", {2, 3, 4}},
        {R"(<FILTER name="points" max="0"/>)", {1}},
        {R"(<FILTER name="points"/>)", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        MergeRowList rows;
        rows.push_back(Row(1, {{.points = 0}}));
        rows.push_back(Row(2, {{.points = 5}}));
        rows.push_back(Row(3, {{.points = 20}}));
        rows.push_back(Row(4, {{.points = 25.5}}));
        EXPECT_EQ(Apply(c.element, rows), "") << c.element;
        EXPECT_EQ(Order(rows), c.left) << c.element;
    }
}

TEST_F(MergeFilterTest, FieldKeepsTheRowsOfTheListedValues) {
    // Builds a new list for each case, because the filter removes rows from the one it is given.
    const auto rows = [] {
        MergeRowList list;
        const char* classes[] = {"A", "B", "C", "A", ""};
        for (uint32_t i = 0; i < 5; ++i) {
            list.push_back(Row(i + 1, {{}}));
            list.back()->SetClass(classes[i]);
            list.back()->SetFirstName(i == 2 ? "Ann" : "Bo");
        }
        return list;
    };
    struct Case {
        const char* element;
        std::vector<uint32_t> left;
    };
    // A row stays when its field equals one of the values: "A" matches rows 1 and 4, "B" row 2.
    // Row 5 has an empty class, which no case can select because an empty value ends the list.
    const Case cases[] = {
        {R"(<FILTER name="field" field="class" value0="A" value1="B"/>)", {1, 2, 4}},
        {R"(<FILTER name="field" field="firstname" value0="Ann"/>)", {3}},
        // The values end at the first empty one.
        {R"(<FILTER name="field" field="class" value0="C" value1="" value2="A"/>)", {3}},
        // No value, or a field that cannot be filtered: nothing happens.
        {R"(<FILTER name="field" field="class"/>)", {1, 2, 3, 4, 5}},
        {R"(<FILTER name="field" field="no" value0="1"/>)", {1, 2, 3, 4, 5}},
        {R"(<FILTER name="colour" field="class" value0="A"/>)", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        MergeRowList list = rows();
        EXPECT_EQ(Apply(c.element, list), "") << c.element;
        EXPECT_EQ(Order(list), c.left) << c.element;
    }
}

// The first row is the leader: 107% of 80 s is 85.6 s. The limit is inclusive, so row 2 qualifies
// exactly on it and row 3 misses by one microsecond. Row 4 has no best lap and cannot qualify.
TEST_F(MergeFilterTest, BestLapPercentageOfTheLeader) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.best = 80 * kSecond}}));
    rows.push_back(Row(2, {{.best = 85'600'000}}));
    rows.push_back(Row(3, {{.best = 85'600'001}}));
    rows.push_back(Row(4, {{}}));
    const std::string element =
        R"(<FILTER name="qualified" type="bestlaptime" percentage="107" keep_not_qualified="1"/>)";
    EXPECT_EQ(Apply(element, rows), NotClassified() + " (107% = 1:25.600)");
    EXPECT_EQ(Qualified(rows), (std::vector<bool>{true, true, false, false}));
}

TEST_F(MergeFilterTest, LapShares) {
    struct Case {
        const char* type;
        int threshold;
    };
    // 75% of the leader's 10 laps is 7.5. The "laps" type asks for 8, while "lapsdown" drops the
    // fraction and asks for 7, so the row with 7 laps stays only under the second.
    for (const Case& c : {Case{"laps", 8}, Case{"lapsdown", 7}}) {
        MergeRowList rows;
        for (uint16_t laps : {10, 8, 7}) {
            rows.push_back(Row(laps, {{.laps = laps}}));
        }
        const std::string description = Apply(
            std::string(R"(<FILTER name="qualified" percentage="75" type=")") + c.type + "\"/>", rows);
        EXPECT_EQ(description, NotClassified() + " (75% = " + std::to_string(c.threshold) + " " +
                                   CLanguages::CurrentText("lgHeader_Laps") + ")")
            << c.type;
        EXPECT_EQ(rows.size(), c.threshold == 8 ? 2u : 3u) << c.type;
    }
}

TEST_F(MergeFilterTest, MinimumLapsAndMinimumBestLap) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.laps = 12, .best = 61 * kSecond}}));
    rows.push_back(Row(2, {{.laps = 3, .best = 59 * kSecond}}));
    EXPECT_EQ(Apply(R"(<FILTER name="qualified" type="minlaps" minlaps="5"/>)", rows),
              NotClassified() + " (5 " + CLanguages::CurrentText("lgHeader_Laps") + ")");
    EXPECT_EQ(Order(rows), (std::vector<uint32_t>{1}));

    MergeRowList timed;
    timed.push_back(Row(1, {{.best = 61 * kSecond}}));
    timed.push_back(Row(2, {{.best = 59 * kSecond}}));
    // The limit is the time attribute itself: the percentage of 50 has no influence, as the
    // description still shows 1:00.000. Faster laps pass, so 59 s stays and 61 s goes.
    EXPECT_EQ(Apply(R"(<FILTER name="qualified" type="minbestlaptime" percentage="50" time="60000000"/>)",
                    timed),
              NotClassified() + " (1:00.000)");
    EXPECT_EQ(Order(timed), (std::vector<uint32_t>{2}));
}

// The share of 12 laps would be 1.2e29, beyond any 64-bit integer, and C++ leaves converting such
// a double undefined. The threshold must stay huge instead of turning into a small or negative
// number that lets rows through.
TEST_F(MergeFilterTest, APercentageFarTooLargeAsksMoreThanAnyoneHas) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.laps = 12, .best = 61 * kSecond}}));
    rows.push_back(Row(2, {{.laps = 3, .best = 59 * kSecond}}));
    Apply(R"(<FILTER name="qualified" type="laps" percentage="1e30"/>)", rows);
    EXPECT_TRUE(rows.empty());

    // A best-lap threshold that large lets every lap in.
    MergeRowList timed;
    timed.push_back(Row(1, {{.best = 61 * kSecond}}));
    timed.push_back(Row(2, {{.best = 59 * kSecond}}));
    Apply(R"(<FILTER name="qualified" type="bestlaptime" percentage="1e30"/>)", timed);
    EXPECT_EQ(Order(timed), (std::vector<uint32_t>{1, 2}));
}

// topx="3" takes the first three rows, not three rows with a lap: row 2 is skipped without a
// replacement, so the average is (60 + 62) / 2 = 61 s and the description counts 2. Row 4, at 65
// s, is over the limit.
TEST_F(MergeFilterTest, TopAverageSkipsRowsWithoutABestLap) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.best = 1 * kMinute}}));
    rows.push_back(Row(2, {{}}));
    rows.push_back(Row(3, {{.best = 1 * kMinute + 2 * kSecond}}));
    rows.push_back(Row(4, {{.best = 1 * kMinute + 5 * kSecond}}));
    const std::string description = Apply(
        R"(<FILTER name="qualified" type="bestlaptime_topx" topx="3" percentage="105"/>)", rows);
    // (61 s / 100) x 105 = 64.05 s.
    EXPECT_EQ(description,
              NotClassified() + " (105% " + CLanguages::CurrentText("lgLabel_Top_X") + " 2 = 1:04.050)");
    EXPECT_EQ(Order(rows), (std::vector<uint32_t>{1, 3}));
}

// Each of these inputs yields no usable threshold, and then the rows stay untouched and the
// description is empty. Applied as a limit, a threshold of 0 would remove every row, since no lap
// is that fast.
TEST_F(MergeFilterTest, NothingToCompareWithAppliesNoFilter) {
    MergeRowList rows;
    rows.push_back(Row(1, {{}}));
    rows.push_back(Row(2, {{.best = 70 * kSecond}}));
    // The leader has no best lap: the threshold is 0.
    EXPECT_EQ(Apply(R"(<FILTER name="qualified" type="bestlaptime" percentage="107"/>)", rows), "");
    EXPECT_EQ(rows.size(), 2u);
    // "position" is not a known qualification type, so it is ignored in the same way.
    EXPECT_EQ(Apply(R"(<FILTER name="qualified" type="position" percentage="107"/>)", rows), "");
    EXPECT_EQ(rows.size(), 2u);
    // An empty list has no leader to take a share from.
    MergeRowList none;
    EXPECT_EQ(Apply(R"(<FILTER name="qualified" type="laps" percentage="75"/>)", none), "");
}

// Here the stored text is itself a language key, so the description must show the text behind the
// key. It is returned even though the only row, with 4 laps against a minimum of 2, stays.
TEST_F(MergeFilterTest, QualificationTranslatesAStoredLanguageKey) {
    m_store.m_hasDefaults = true;
    m_store.m_defaults.GetExtraSettings().SetString("ClassifiedText", "lgLabel_DNF");
    MergeRowList rows;
    rows.push_back(Row(1, {{.laps = 4}}));
    EXPECT_EQ(Apply(R"(<FILTER name="qualified" type="minlaps" minlaps="2"/>)", rows),
              CLanguages::CurrentText("lgLabel_DNF") + " (2 " +
                  CLanguages::CurrentText("lgHeader_Laps") + ")");
}

}  // namespace
