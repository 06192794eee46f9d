// The merge wizard's rules without widgets: the quick form's presets, the merge methods with their
// calculations and controls, the filters stored into the results, bestx, the requirements with the
// values the profile remembers (a stored kind the list lacks kept), and the event combo's lines.
#include "console/championship/MergeWizardRules.h"

#include "console/championship/MergeDefinition.h"
#include "tests/console/controls/RecordStoreFixture.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Championship::CMergeDefinition;
using Championship::CMergeResultEntry;
namespace Rules = MergeWizardRules;

// The tests mix both id ranges in one result list, and AddResults takes them alike.
constexpr uint32_t kRun1 = 0x40000001;
constexpr uint32_t kRun2 = 0x40000002;
constexpr uint32_t kMerge1 = 0x20000001;

// Reduces entries to their values in list order, so one comparison checks content and order
// together. Keys and the readOnly flag are dropped here, so the tests that care about them read
// the entries directly.
std::vector<int32_t> Values(const std::vector<Rules::Entry>& entries) {
    std::vector<int32_t> values;
    for (const Rules::Entry& entry : entries) {
        values.push_back(entry.value);
    }
    return values;
}

TEST(MergeWizardRulesTest, PresetsSetKindMethodOrderAndNumberAndClass) {
    struct Case {
        int preset;
        // Set on the definition before the preset is applied. Without it, a preset that leaves the
        // order alone could not be told from one that writes 0.
        int32_t descendingBefore;
        int32_t kind;
        int32_t method;
        int32_t descending;
    };
    // Both points presets store kind 3 and method 3, so only the order separates them. Most points
    // turns a 0 into 1, while least points ends at 0 from 0 and at 1 from 1.
    const Case cases[] = {
        {Rules::kPresetBestLap, 0, 1, 0, 0},     {Rules::kPresetLaps, 0, 2, 3, 0},
        {Rules::kPresetMostPoints, 0, 3, 3, 1},  {Rules::kPresetLeastPoints, 0, 3, 3, 0},
        {Rules::kPresetLeastPoints, 1, 3, 3, 1},  // the order is left as it was
    };
    for (const Case& c : cases) {
        CMergeDefinition definition;
        definition.SetDescending(c.descendingBefore);
        Rules::ApplyPreset(definition, c.preset);
        EXPECT_EQ(definition.GetMergeKind(), c.kind) << c.preset;
        EXPECT_EQ(definition.GetMethod(), c.method) << c.preset;
        EXPECT_EQ(definition.GetDescending(), c.descending) << c.preset;
        // The identifier does not depend on the preset, so 5 is expected in every row.
        EXPECT_EQ(definition.GetGroupBy(), 5) << c.preset;
    }
    EXPECT_EQ(Rules::PresetOf(3), Rules::kPresetMostPoints);
    // -1 means that no preset belongs to the value.
    EXPECT_EQ(Rules::PresetOf(0), -1);
    // Each refused call below changes one argument of this accepted one: an empty name, a choice
    // of -1, or a zero as the last argument.
    EXPECT_TRUE(Rules::QuickCanFinish("Overall", 0, 1));
    EXPECT_FALSE(Rules::QuickCanFinish("", 0, 1));
    EXPECT_FALSE(Rules::QuickCanFinish("Overall", -1, 1));
    EXPECT_FALSE(Rules::QuickCanFinish("Overall", 0, 0));
}

// MethodOf turns what a merge has stored back into a method, and ControlsFor then decides what the
// page shows for it. The two are chained here so that the -1 for an unknown kind is also fed to
// ControlsFor.
TEST(MergeWizardRulesTest, StoredKindAndOrderChooseTheMethodAndItsControls) {
    struct Case {
        int32_t kind;
        int32_t descending;
        int method;
        bool invert;
        bool tieSolver;
    };
    // Order matters only for kind 3, where 1 means most points and 0 least points. Kind 1 stays
    // kBestLap with either order. That is why the invert control is hidden for the points methods:
    // their order is already part of the method. Kind 9 matches nothing, gives -1, and still gets
    // a usable set of controls.
    const Case cases[] = {
        {1, 0, Rules::kBestLap, true, false},     {1, 1, Rules::kBestLap, true, false},
        {2, 0, Rules::kLaps, true, false},        {3, 1, Rules::kMostPoints, false, true},
        {3, 0, Rules::kLeastPoints, false, true}, {9, 0, -1, true, false},
    };
    for (const Case& c : cases) {
        const int method = Rules::MethodOf(c.kind, c.descending);
        EXPECT_EQ(method, c.method) << c.kind << " " << c.descending;
        const Rules::MethodControls controls = Rules::ControlsFor(method);
        EXPECT_EQ(controls.invertVisible, c.invert) << c.kind;
        EXPECT_EQ(controls.tieSolverVisible, c.tieSolver) << c.kind;
    }
    // No kind in the table above leads to kLastResult, so its controls are asked for directly.
    EXPECT_FALSE(Rules::ControlsFor(Rules::kLastResult).tieSolverVisible);
    // A name and a method are both needed; each call lacks one of them.
    EXPECT_FALSE(Rules::GeneralCanGoNext("", Rules::kLaps));
    EXPECT_FALSE(Rules::GeneralCanGoNext("Day", -1));
}

TEST(MergeWizardRulesTest, ChoosingAMethodRefillsTheCalculationsAndSelectsByValue) {
    // The lists differ by kind in content and order, so an index from one list means something
    // else in another. Calculation 0 is at index 3 for kind 3 but at index 0 for kinds 1 and 2,
    // and 4 exists only for kind 3, which is why IndexOf gives -1 for it under kind 1.
    EXPECT_EQ(Values(Rules::CalculationEntries(3)), (std::vector<int32_t>{1, 2, 3, 0, 4}));
    EXPECT_EQ(Values(Rules::CalculationEntries(1)), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(Values(Rules::CalculationEntries(2)), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(Rules::IndexOf(Rules::CalculationEntries(3), 0), 3);
    EXPECT_EQ(Rules::IndexOf(Rules::CalculationEntries(1), 4), -1);

    struct Case {
        int method;
        bool invert;
        int32_t kind;
        int32_t descending;
        int32_t tieRule;
        int entry;
        int32_t calculation;
    };
    // Invert reaches the order for kBestLap but is ignored by the points methods: kLeastPoints
    // with invert set still ends at 0. The returned entry is an index into the list of the
    // resulting kind, so entry 2 is calculation 3 in both {0, 2, 3} and {1, 2, 3, 0, 4}.
    const Case cases[] = {
        {Rules::kBestLap, true, 1, 1, 0, 0, 0},     {Rules::kLaps, false, 2, 0, 0, 2, 3},
        {Rules::kMostPoints, true, 3, 1, 1, 2, 3},  {Rules::kLeastPoints, true, 3, 0, 1, 2, 3},
        {Rules::kLastResult, false, 2, 0, 0, 2, 3},  // the laps kind the merge had stays
    };
    for (const Case& c : cases) {
        CMergeDefinition definition;
        // Gives every row the same starting kind. The kLastResult row depends on it, because that
        // method leaves the kind untouched.
        definition.SetMergeKind(CMergeDefinition::kKindRace);
        // The last argument is 1 in every row, yet the tie rule ends at 1 only for the two points
        // methods, the same ones for which ControlsFor shows the tie solver. The others end at 0.
        const int entry = Rules::ApplyMethod(definition, c.method, c.invert, 1);
        EXPECT_EQ(definition.GetMergeKind(), c.kind) << c.method;
        EXPECT_EQ(definition.GetDescending(), c.descending) << c.method;
        EXPECT_EQ(definition.GetTieRule(), c.tieRule) << c.method;
        EXPECT_EQ(entry, c.entry) << c.method;
        // The use of at() makes an index of -1 or one past the end throw and fail the test, where
        // plain indexing would read outside the list.
        EXPECT_EQ(Rules::CalculationEntries(c.kind).at(entry).value, c.calculation) << c.method;
    }

    // One definition goes through all three calls: no calculation chosen, no method chosen, then a
    // complete page. The kind is still 1 after the first refusal and becomes 2 only when the page
    // is accepted.
    CMergeDefinition definition;
    EXPECT_FALSE(Rules::LeaveGeneral(definition, "Day", std::nullopt, Rules::kLaps, false, 0));
    EXPECT_EQ(definition.GetMergeKind(), 1) << "nothing but the name is taken";
    EXPECT_FALSE(Rules::LeaveGeneral(definition, "Day", 3, -1, false, 0));
    EXPECT_TRUE(Rules::LeaveGeneral(definition, "Day", 3, Rules::kLaps, true, 0));
    EXPECT_EQ(definition.GetName(), "Day");
    EXPECT_EQ(definition.GetMethod(), 3);
    EXPECT_EQ(definition.GetMergeKind(), 2);
    EXPECT_EQ(definition.GetDescending(), 1);
}

// Each pair says whether the source exists and whether it is finished. Only an existing,
// unfinished source clears the default, so an empty list leaves it set.
TEST(MergeWizardRulesTest, CalculateStartsClearedWhileAnExistingSourceIsUnfinished) {
    EXPECT_TRUE(Rules::CalculateByDefault({}));
    EXPECT_TRUE(Rules::CalculateByDefault({{true, true}, {false, false}}))
        << "a source that no longer exists is ignored";
    EXPECT_FALSE(Rules::CalculateByDefault({{true, true}, {true, false}}));
}

TEST(MergeWizardRulesTest, FiltersGoToEveryResultWithSameFilterElseToTheCurrentOne) {
    struct Case {
        bool same;
        int32_t kind;
        bool kindOnly;
        // Per result: the kind, bounds, qualified flag and values stored.
        std::vector<std::string> expected;
    };
    // Every row stores the same input: bounds 1 to 10 and two class names. What arrives depends on
    // the kind: position and points take the bounds, class takes the names, qualified sets its
    // flag. An entry that was not touched reads "0 1-20 q0 ". With kindOnly the kind changes but
    // bounds and names stay at their defaults, as in the last row, where class stores no names.
    const Case cases[] = {
        {true, CMergeResultEntry::kFilterPosition, false, {"2 1-10 q0 ", "2 1-10 q0 "}},
        {false, CMergeResultEntry::kFilterPosition, false, {"0 1-20 q0 ", "2 1-10 q0 "}},
        {false, CMergeResultEntry::kFilterPoints, false, {"0 1-20 q0 ", "1 1-10 q0 "}},
        {true, CMergeResultEntry::kFilterClass, false, {"3 1-20 q0 MX1,MX2", "3 1-20 q0 MX1,MX2"}},
        {false, CMergeResultEntry::kFilterQualified, true, {"0 1-20 q0 ", "4 1-20 q1 "}},
        {true, CMergeResultEntry::kFilterClass, true, {"3 1-20 q0 ", "3 1-20 q0 "}},
    };
    for (const Case& c : cases) {
        CMergeDefinition definition;
        // Two results are needed because the current one is index 1; index 0 then shows whether
        // the filter spread to the others.
        ASSERT_TRUE(Rules::AddResults(definition, {kRun1, kRun2}));
        Rules::StoreFilter(definition, c.same, 1, {c.kind, 1, 10, {"MX1", "MX2"}}, c.kindOnly);
        EXPECT_EQ(definition.GetSameForAll(), c.same ? 1 : 0);
        std::vector<std::string> stored;
        for (size_t i = 0; i < definition.GetResultCount(); ++i) {
            const CMergeResultEntry& entry = *definition.GetResult(i);
            std::string values;
            for (const std::string& value : entry.GetValues()) {
                values += (values.empty() ? "" : ",") + value;
            }
            // The text is kind, bounds, qualified flag, then the values joined by commas. The
            // space before the values is always written, so expected texts without values end in a
            // space.
            stored.push_back(std::to_string(entry.GetFilterKind()) + " " +
                             std::to_string(entry.GetMinimum()) + "-" +
                             std::to_string(entry.GetMaximum()) + " q" +
                             std::to_string(entry.GetQualifiedOnly()) + " " + values);
        }
        EXPECT_EQ(stored, c.expected) << c.same << " " << c.kind << " " << c.kindOnly;
    }

    CMergeDefinition definition;
    Rules::AddResults(definition, {kRun1});
    Rules::StoreFilter(definition, false, std::nullopt, {2, 1, 10, {}}, false);
    EXPECT_EQ(definition.GetResult(0)->GetFilterKind(), 0) << "no current result, no change";
    // The list order is not numeric, so a filter kind must not be used as an index into it.
    EXPECT_EQ(Values(Rules::FilterEntries()), (std::vector<int32_t>{0, 2, 3, 1, 4}));
}

TEST(MergeWizardRulesTest, AddingFollowsTheCountUpToTheLimitAndRemovingLeavesBestX) {
    CMergeDefinition definition;
    EXPECT_TRUE(Rules::AddResults(definition, {kRun1, kMerge1, kRun1}));
    EXPECT_EQ(definition.GetResultCount(), 2u) << "a result added twice is kept once";
    EXPECT_EQ(definition.GetBestX(), 2);
    // Only adding moves bestx. One result is left here, yet bestx stays at 2.
    definition.RemoveResult(kRun1);
    EXPECT_EQ(definition.GetBestX(), 2);

    // One result is still held, so not all of these new ids fit. AddResults then returns false but
    // keeps those that did fit, filling the definition to the limit; a false return does not mean
    // that nothing changed.
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < CMergeDefinition::kMaxResults + 1; ++i) {
        many.push_back(0x40000100 + i);
    }
    EXPECT_FALSE(Rules::AddResults(definition, many));
    EXPECT_EQ(definition.GetResultCount(), CMergeDefinition::kMaxResults);
    EXPECT_EQ(definition.GetBestX(), 51);

    struct Case {
        int32_t typed;
        size_t results;
        int32_t bestX;
    };
    // The typed number is capped at the number of results: 9 of 4 becomes 4, while 3 of 4 stays 3.
    for (const Case& c : {Case{9, 4, 4}, Case{3, 4, 3}, Case{4, 4, 4}}) {
        EXPECT_EQ(Rules::BestXOf(c.typed, c.results), c.bestX) << c.typed << " of " << c.results;
    }
    // Duplicates are dropped and the order is by byte, not by language: capitals come before "b",
    // and "Ä" comes last because its bytes lie above ASCII.
    EXPECT_EQ(Rules::ClassNames({"b", "MX2", "MX1", "b", "Ä", "A"}),
              (std::vector<std::string>{"A", "MX1", "MX2", "b", "Ä"}));
}

TEST(MergeWizardRulesTest, RequirementEntriesFollowTheKindAndKeepAnUnlistedStoredKind) {
    struct Case {
        int32_t kind;
        int32_t stored;
        std::vector<int32_t> values;
    };
    // Stored kinds 3 and 6 are in none of the regular lists and are appended at the end. Stored
    // kind 1 under kind 3 is also unlisted, but it is not added, so a requirement that belongs to
    // another merge kind drops out.
    const Case cases[] = {
        {1, 0, {0, 1, 2, 7}},    {2, 0, {0, 4, 5, 7}},    {3, 0, {0, 7}},
        {1, 3, {0, 1, 2, 7, 3}}, {2, 6, {0, 4, 5, 7, 6}}, {3, 1, {0, 7}},
    };
    for (const Case& c : cases) {
        const std::vector<Rules::Entry> entries = Rules::RequirementEntries(c.kind, c.stored);
        EXPECT_EQ(Values(entries), c.values) << c.kind << " " << c.stored;
        // An appended kind is the last entry, so checking back() is enough. It is read-only, while
        // a regular last entry is not.
        EXPECT_EQ(entries.back().readOnly, c.stored == 3 || c.stored == 6);
    }

    // A stored minimum lap time goes back unchanged when the page is left on it.
    TestProfile profile;
    CMergeDefinition definition;
    definition.SetRequirementKind(CMergeDefinition::kRequireMinimumLapTime);
    definition.SetMinimumLapTime(61'500'000);
    Rules::RequirementInput input;
    input.groupBy = 0;
    input.requirement = CMergeDefinition::kRequireMinimumLapTime;
    // The value field is hidden for this requirement, so the page hands over an empty text.
    // LeaveRequirements must not turn that into a time, or the stored one would be lost.
    input.value = "";
    ASSERT_TRUE(Rules::LeaveRequirements(definition, input, &profile.Profile()));
    EXPECT_EQ(definition.GetRequirementKind(), CMergeDefinition::kRequireMinimumLapTime);
    EXPECT_EQ(definition.GetMinimumLapTime(), 61'500'000);
    EXPECT_NE(definition.ToXml().find("minbestlaptime"), std::string::npos) << definition.ToXml();

    const Rules::RequirementControls kept =
        Rules::RequirementControlsFor(CMergeDefinition::kRequireMinimumLapTime, false);
    EXPECT_FALSE(kept.valueVisible);
    EXPECT_TRUE(kept.keepEnabled);
    // Requirement 2 shows a second field, the top x, beside its value.
    const Rules::RequirementControls top = Rules::RequirementControlsFor(2, false);
    EXPECT_TRUE(top.valueVisible);
    EXPECT_TRUE(top.topXVisible);
    EXPECT_EQ(top.valueLabelKey, "lgLabel_Perc_BestTmTop");
    EXPECT_FALSE(Rules::RequirementControlsFor(0, true).valueVisible);
}

TEST(MergeWizardRulesTest, IdentifierEntriesAndTheUnsetIdentifier) {
    // Nine names go in, but only values 7 to 14 are named entries, so eight are used and "Ninth"
    // gets none. The first name, "Team", belongs to value 7.
    const std::vector<Rules::Entry> entries =
        Rules::IdentifierEntries({"Team", "Bike", "A3", "A4", "A5", "A6", "A7", "A8", "Ninth"});
    EXPECT_EQ(Values(entries),
              (std::vector<int32_t>{0, 15, 5, 4, 6, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(entries[7].key, "Team");
    // An unset identifier is shown as 5 for 3, the value the quick presets store, but stays unset
    // for 4, whose label asks for a team identifier. A stored identifier such as 2 is shown as it
    // is.
    EXPECT_EQ(Rules::ShownGroupBy(CMergeDefinition::kNoGroupBy, 3), 5);
    EXPECT_EQ(Rules::ShownGroupBy(CMergeDefinition::kNoGroupBy, 4), CMergeDefinition::kNoGroupBy);
    EXPECT_EQ(Rules::ShownGroupBy(2, 3), 2);
    EXPECT_EQ(Rules::IdentifierLabelKey(4), "lgLabel_Team_Identifier");
    EXPECT_EQ(Rules::IdentifierLabelKey(3), "lgLabel_Unique_Identifier");
    EXPECT_TRUE(Rules::CountLineVisible(2));
    EXPECT_TRUE(Rules::CountLineVisible(3));
    EXPECT_FALSE(Rules::CountLineVisible(0));
    // The carriage return and line feed together become one space, not two.
    EXPECT_EQ(Rules::ComboText("Most\r\npoints"), "Most points");

    // No identifier chosen keeps the page, and writes no "duplicate".
    CMergeDefinition definition;
    // groupBy is left unassigned on purpose, so the input carries no choice. The refusal comes
    // without a profile, which is why nullptr can be passed.
    Rules::RequirementInput input;
    input.requirement = 0;
    EXPECT_FALSE(Rules::LeaveRequirements(definition, input, nullptr));
    EXPECT_EQ(definition.ToXml().find("duplicate"), std::string::npos) << definition.ToXml();
}

// The defaults must be read first, because the LeaveRequirements calls further down write to this
// same profile.
TEST(MergeWizardRulesTest, ProfileDefaultsAndRememberedValues) {
    TestProfile profile;
    struct Case {
        int32_t requirement;
        std::string value;
    };
    for (const Case& c : {Case{1, "107"}, Case{2, "107"}, Case{4, "50"}, Case{5, "50"},
                          Case{7, "30"}, Case{0, ""}}) {
        EXPECT_EQ(Rules::RememberedValue(&profile.Profile(), c.requirement), c.value)
            << c.requirement;
    }
    EXPECT_EQ(Rules::RememberedTopX(&profile.Profile()), "3");

    struct Leave {
        int32_t requirement;
        std::string value;
        std::string topX;
    };
    // Requirements 1 and 2 start from the same default, 107, but are remembered apart: 105 and 110
    // afterwards. Only the second row has a top x, and the empty one in the row after it must not
    // erase the remembered 5.
    for (const Leave& leave : {Leave{1, "105", ""}, Leave{2, "110", "5"}, Leave{7, "12", ""}}) {
        CMergeDefinition definition;
        definition.SetMethod(3);
        // Four distinct results, so the typed count of 9 is capped at 4.
        Rules::AddResults(definition, {kRun1, kRun2, kMerge1, 0x40000009});
        Rules::RequirementInput input;
        input.groupBy = 6;
        input.count = "9";
        input.requirement = leave.requirement;
        input.value = leave.value;
        input.topX = leave.topX;
        // The input's sense is the reverse of the stored flag: dontKeep true becomes
        // KeepNotQualified 0.
        input.dontKeep = true;
        ASSERT_TRUE(Rules::LeaveRequirements(definition, input, &profile.Profile()));
        EXPECT_EQ(definition.GetBestX(), 4) << "9 with 4 results";
        EXPECT_EQ(definition.GetGroupBy(), 6);
        EXPECT_EQ(definition.GetKeepNotQualified(), 0);
        EXPECT_EQ(definition.GetRequirementKind(), leave.requirement);
        EXPECT_EQ(Rules::RequirementValue(definition, leave.requirement), leave.value);
    }
    EXPECT_EQ(Rules::RememberedValue(&profile.Profile(), 1), "105");
    EXPECT_EQ(Rules::RememberedValue(&profile.Profile(), 2), "110");
    EXPECT_EQ(Rules::RememberedTopX(&profile.Profile()), "5");
    EXPECT_EQ(Rules::RememberedValue(&profile.Profile(), 7), "12");

    // A merge id marks the merge as existing, and its stored bestx is then shown: 1 of 2 results.
    // A bestx of -1 falls back to the number of results, here 2. Without an id the stored 1 is
    // ignored and the empty list gives 0.
    CMergeDefinition existing;
    existing.SetMergeId(0x20000005);
    Rules::AddResults(existing, {kRun1, kRun2});
    existing.SetBestX(1);
    EXPECT_EQ(Rules::ShownCount(existing), 1);
    existing.SetBestX(-1);
    EXPECT_EQ(Rules::ShownCount(existing), 2);
    CMergeDefinition fresh;
    fresh.SetBestX(1);
    EXPECT_EQ(Rules::ShownCount(fresh), 0) << "a new merge shows the number of results";
}

TEST(MergeWizardRulesTest, EventComboLinesWithYearsAndTheGroupsEventSelected) {
    // Both times are noon UTC, away from midnight, so the expected dates do not shift in time
    // zones less than twelve hours from UTC.
    constexpr uint32_t kMay2024 = 1714910400;
    constexpr uint32_t kJune2025 = 1748779200;
    RecordStoreFixture store;
    // Three of these must not appear in the list: the competitor database, "Heats", which lies
    // under another event, and the event removed again below. "Spring B" is stored before "Spring
    // A" with the same time, so the expected order cannot come from insertion.
    store.PutEvent(0x80000000, "Competitor Database", 0xFFFFFFFF, kJune2025);
    store.PutEvent(0x80000001, "Spring B", 0xFFFFFFFF, kMay2024);
    store.PutEvent(0x80000002, "Spring A", 0xFFFFFFFF, kMay2024);
    store.PutEvent(0x80000003, "Finals", 0xFFFFFFFF, kJune2025);
    store.PutEvent(0x80000004, "Heats", 0x80000001, kMay2024);
    store.PutEvent(0x80000005, "Hidden", 0xFFFFFFFF, kJune2025);
    store.RemoveEvent(0x80000005);

    // The id passed is that of "Heats", which has no line of its own, so its parent 0x80000001 is
    // selected instead.
    const NewRoundModel::EventList list = Rules::EventComboLines(store.Store(), 0x80000004);
    std::vector<std::string> texts;
    for (const NewRoundModel::EventLine& line : list.lines) {
        texts.push_back(line.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"2025", "Finals, Sunday, June 1, 2025", "2024",
                                               "Spring A, Sunday, May 5, 2024",
                                               "Spring B, Sunday, May 5, 2024"}));
    // The index counts the year lines too: "2025", "Finals", "2024", "Spring A", then "Spring B"
    // at 4.
    EXPECT_EQ(list.selected, 4) << "the event above the merge's group";
    EXPECT_EQ(list.lines[4].value, 0x80000001);
    // Year lines carry -1 in place of an event id, so code that reads a chosen line has to tell
    // them apart from events.
    EXPECT_EQ(list.lines[2].value, -1);
}

}  // namespace
