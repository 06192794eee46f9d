/*
 * Checks the page models of the general settings dialog against a client that has been loaded with
 * chosen server settings. The table tests build a fresh SettingsServer for each row, let the page
 * Read, compare what it shows, call Apply and compare the settings written with the row's list.
 * Those lists are ordered vectors, so the order in which a page writes its keys counts as well.
 * The remaining tests follow a single page through a few edits. The field names page differs from
 * the others: its Apply only queues modifications, and CommitChanges sends them.
 */
#include "console/setup/CameraPageModel.h"
#include "console/setup/DisplayUnitsPageModel.h"
#include "console/setup/FieldNamesPageModel.h"
#include "console/setup/OvalDefaultsPageModel.h"
#include "console/setup/RunDefaultsPageModel.h"
#include "console/setup/StartingGridPageModel.h"
#include "console/setup/TimingRulesPageModel.h"
#include "console/setup/TransponderUsagePageModel.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseField.h"
#include "core/model/BaseRun.h"
#include "core/model/ConversionHelper.h"
#include "core/model/ModifyField.h"
#include "tests/console/setup/SettingsServer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Settings = SettingsServer::Settings;

// Only the settings are chosen here. The other options keep their defaults, so such a server has a
// default run, eight competitor fields and no run being timed.
SettingsServer::Options With(Settings settings) {
    SettingsServer::Options options;
    options.settings = std::move(settings);
    return options;
}

// The timing rules: only a stored 1 ticks a box or picks a second choice, and applying writes
// each rule whose value differs from the mirror as 1 or 0.
TEST(TimingRulesPageTest, StoredValuesShowAndApplyAsOneOrZero) {
    // `shown` is indexed by the value of the Rule enumerator, while `written` lists the expected
    // writes in the order the page sends them. An empty `written` states that Apply must send
    // nothing.
    struct Case {
        const char* name;
        Settings stored;
        std::array<bool, TimingRulesPageModel::kRuleCount> shown;
        Settings written;
    };
    // A missing key differs from "0", so the absent row expects all six rules to be written
    // although no box is ticked. In the out of range row, 2 and -1 show as unticked and are
    // replaced by 0, while the four rules already stored as 0 are not sent again.
    const std::vector<Case> cases = {
        {"absent",
         {},
         {false, false, false, false, false, false},
         {{"set_dnf_on_stop", "0"},
          {"dnf_move_to_bottom", "0"},
          {"set_best_in_pit", "0"},
          {"best_skip_second_time", "0"},
          {"sections_times_under_red_flag", "0"},
          {"enable_remote_timing_console", "0"}}},
        {"valid",
         {{"set_dnf_on_stop", "1"},
          {"dnf_move_to_bottom", "0"},
          {"set_best_in_pit", "1"},
          {"best_skip_second_time", "1"},
          {"sections_times_under_red_flag", "0"},
          {"enable_remote_timing_console", "1"}},
         {true, false, true, true, false, true},
         {}},
        {"out of range",
         {{"set_dnf_on_stop", "2"},
          {"dnf_move_to_bottom", "-1"},
          {"set_best_in_pit", "0"},
          {"best_skip_second_time", "0"},
          {"sections_times_under_red_flag", "0"},
          {"enable_remote_timing_console", "0"}},
         {false, false, false, false, false, false},
         {{"set_dnf_on_stop", "0"}, {"dnf_move_to_bottom", "0"}}},
        {"non-numeric",
         {{"set_dnf_on_stop", "yes"},
          {"dnf_move_to_bottom", "0"},
          {"set_best_in_pit", "0"},
          {"best_skip_second_time", "0"},
          {"sections_times_under_red_flag", "0"},
          {"enable_remote_timing_console", "0"}},
         {false, false, false, false, false, false},
         {{"set_dnf_on_stop", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer server(With(c.stored));
        TimingRulesPageModel page(server.Comm(), false);
        page.Read();
        // The loop turns 0 to kRuleCount - 1 into rules, which needs the enumerators to be
        // consecutive from 0. The streamed number tells which rule failed within the row named by
        // SCOPED_TRACE.
        for (int rule = 0; rule < TimingRulesPageModel::kRuleCount; ++rule) {
            EXPECT_EQ(page.Get(static_cast<TimingRulesPageModel::Rule>(rule)), c.shown[rule])
                << rule;
        }
        // No box was changed since Read, so what is written here comes purely from stored values
        // that are not exactly the 1 or 0 the box stands for.
        page.Apply();
        EXPECT_EQ(server.Written(), c.written);
    }
}

// With the second constructor argument true, the page must not offer the remote timing rule, and
// Apply must not send it even after Set was called for it. The rule for the best time in the pit
// shows that other changes still go through.
TEST(TimingRulesPageTest, ARemoteConsoleLeavesTheRemoteTimingPageAlone) {
    SettingsServer server;
    TimingRulesPageModel page(server.Comm(), true);
    page.Read();
    EXPECT_FALSE(page.CanSetRemoteTiming());
    page.Set(TimingRulesPageModel::kRemoteTimingConsole, true);
    page.Set(TimingRulesPageModel::kBestInPit, true);
    page.Apply();
    for (const auto& [key, value] : server.Written()) {
        EXPECT_NE(key, "enable_remote_timing_console");
    }
    // Nothing is stored, so set_dnf_on_stop and dnf_move_to_bottom are written as 0 first, and
    // set_best_in_pit lands at index 2 with the 1 that was just set.
    EXPECT_EQ(server.Written()[2], (std::pair<std::string, std::string>{"set_best_in_pit", "1"}));
}

// The starting grid: unset keys and the all-ones value take the defaults, row counts outside
// 1 to 6 show and write the default 2, and only values that differ from the mirror are sent.
TEST(StartingGridPageTest, StoredValuesShowWithTheirDefaultsAndApplyInRange) {
    // EvenRows is expected before OddRows in `written`, whatever the order in which a row stores
    // them, because the comparison follows the page's own writing order.
    struct Case {
        const char* name;
        Settings stored;
        bool ascending;
        bool poleLeft;
        int odd;
        int even;
        bool alpha;
        Settings written;
    };
    // As 32-bit values "-1" and "4294967295" are the same, all bits set, and both count as unset:
    // Ascending and PoleLeft fall back to true and OddRows to 2. The stored 3 for EvenRows is
    // within range, so it is the one key missing from that row's writes. AlphaNumeric is true just
    // for a stored 1: a 2 shows as false and is written back as 0.
    const std::vector<Case> cases = {
        {"absent",
         {},
         true,
         true,
         2,
         2,
         false,
         {{"Ascending", "1"},
          {"PoleLeft", "1"},
          {"EvenRows", "2"},
          {"OddRows", "2"},
          {"AlphaNumeric", "0"}}},
        {"valid",
         {{"Ascending", "0"},
          {"PoleLeft", "0"},
          {"OddRows", "1"},
          {"EvenRows", "6"},
          {"AlphaNumeric", "1"}},
         false,
         false,
         1,
         6,
         true,
         {}},
        {"all ones",
         {{"Ascending", "-1"},
          {"PoleLeft", "4294967295"},
          {"OddRows", "-1"},
          {"EvenRows", "3"},
          {"AlphaNumeric", "-1"}},
         true,
         true,
         2,
         3,
         false,
         {{"Ascending", "1"}, {"PoleLeft", "1"}, {"OddRows", "2"}, {"AlphaNumeric", "0"}}},
        {"out of range",
         {{"Ascending", "1"},
          {"PoleLeft", "1"},
          {"OddRows", "0"},
          {"EvenRows", "7"},
          {"AlphaNumeric", "2"}},
         true,
         true,
         2,
         2,
         false,
         {{"EvenRows", "2"}, {"OddRows", "2"}, {"AlphaNumeric", "0"}}},
        {"non-numeric reads as unset",
         {{"Ascending", "up"},
          {"PoleLeft", "1"},
          {"OddRows", "two"},
          {"EvenRows", "2"},
          {"AlphaNumeric", "0"}},
         true,
         true,
         2,
         2,
         false,
         {{"Ascending", "1"}, {"OddRows", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer server(With(c.stored));
        StartingGridPageModel page(server.Comm());
        page.Read();
        EXPECT_EQ(page.IsAscending(), c.ascending);
        EXPECT_EQ(page.IsPoleLeft(), c.poleLeft);
        EXPECT_EQ(page.GetOddRows(), c.odd);
        EXPECT_EQ(page.GetEvenRows(), c.even);
        EXPECT_EQ(page.IsAlphaNumeric(), c.alpha);
        page.Apply();
        EXPECT_EQ(server.Written(), c.written);
    }
}

// The oval page: the line-up choices, the oval and sandbagging switches and the time, and what
// applying writes with oval features off and on.
TEST(OvalDefaultsPageTest, StoredValuesShowAndApplyByTheOvalSwitch) {
    // `method` and `scheme` hold what the page shows, which can differ from what it writes: with
    // oval off, -1 is written even when a choice is shown. `timeEnabled` is separate from `time`,
    // since a stored time still shows while its field is disabled.
    struct Case {
        const char* name;
        Settings stored;
        bool oval;
        int method;
        int scheme;
        bool sandbagging;
        int64_t time;
        bool timeEnabled;
        Settings written;
    };
    using M = OvalDefaultsPageModel;
    // A missing key, the non-numeric method and the scheme of -1 show the default choices, whereas
    // an unknown number shows kNone while oval is off. With oval on, unknown numbers are replaced:
    // method 5 becomes 1 and scheme 7 becomes 2, and both are written. With oval off, the line-up
    // keys are written as -1 and sandbagging as 0 unless they are stored that way already. The
    // stored time is left alone then, as the 5 in the fourth row shows.
    const std::vector<Case> cases = {
        {"absent",
         {},
         false,
         M::kBackToLastCompletedLap,
         M::kCurrentTrackOrder,
         false,
         0,
         false,
         {{"Enable Oval", "0"},
          {"Lineup Method", "-1"},
          {"Lineup Scheme", "-1"},
          {"Enable Sandbagging", "0"}}},
        {"valid, on",
         {{"Enable Oval", "1"},
          {"Lineup Method", "2"},
          {"Lineup Scheme", "2"},
          {"Enable Sandbagging", "1"},
          {"Sandbagging Time", "90000000"}},
         true,
         M::kRaceUpToYellow,
         M::kCurrentResult,
         true,
         90'000'000,
         true,
         {}},
        {"on, no choice stored",
         {{"Enable Oval", "1"},
          {"Lineup Method", "5"},
          {"Lineup Scheme", "7"},
          {"Enable Sandbagging", "0"},
          {"Sandbagging Time", "0"}},
         true,
         M::kBackToLastCompletedLap,
         M::kCurrentResult,
         false,
         0,
         false,
         {{"Lineup Method", "1"}, {"Lineup Scheme", "2"}}},
        {"off, out of range",
         {{"Enable Oval", "2"},
          {"Lineup Method", "3"},
          {"Lineup Scheme", "0"},
          {"Enable Sandbagging", "1"},
          {"Sandbagging Time", "5"}},
         false,
         M::kNone,
         M::kNone,
         true,
         5,
         false,
         {{"Enable Oval", "0"},
          {"Lineup Method", "-1"},
          {"Lineup Scheme", "-1"},
          {"Enable Sandbagging", "0"}}},
        {"non-numeric reads as unset",
         {{"Enable Oval", "on"}, {"Lineup Method", "back"}, {"Lineup Scheme", "-1"}},
         false,
         M::kBackToLastCompletedLap,
         M::kCurrentTrackOrder,
         false,
         0,
         false,
         {{"Enable Oval", "0"}, {"Lineup Method", "-1"}, {"Enable Sandbagging", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer server(With(c.stored));
        OvalDefaultsPageModel page(server.Comm());
        page.Read();
        EXPECT_EQ(page.IsOval(), c.oval);
        EXPECT_EQ(page.GetMethod(), c.method);
        EXPECT_EQ(page.GetScheme(), c.scheme);
        EXPECT_EQ(page.IsSandbagging(), c.sandbagging);
        EXPECT_EQ(page.GetSandbaggingTime(), c.time);
        EXPECT_EQ(page.IsTimeEnabled(), c.timeEnabled);
        // With oval off, Apply writes sandbagging as 0 even where the page shows it ticked, so the
        // shown and the written state need separate checks.
        page.Apply();
        EXPECT_EQ(server.Written(), c.written);
    }
}

// The stored 9s match no choice, so the page starts with no scheme picked and the line-up
// disabled. Switching oval on must then supply a method and a scheme by itself, so that Apply has
// valid choices to store.
TEST(OvalDefaultsPageTest, SwitchingOvalOnPicksChoicesAndEnablesTheTime) {
    SettingsServer server(With({{"Lineup Method", "9"}, {"Lineup Scheme", "9"}}));
    OvalDefaultsPageModel page(server.Comm());
    page.Read();
    EXPECT_FALSE(page.IsLineupEnabled());
    EXPECT_EQ(page.GetScheme(), OvalDefaultsPageModel::kNone);
    page.SetOval(true);
    EXPECT_TRUE(page.IsLineupEnabled());
    EXPECT_TRUE(page.IsSandbaggingEnabled());
    // This has to be checked before SetSandbagging(true) below. A page that reads oval on and
    // sandbagging 0 from the settings has the time disabled, as the table above expects, while
    // switching oval on in the open page enables it.
    EXPECT_TRUE(page.IsTimeEnabled()) << "even while sandbagging is off";
    EXPECT_EQ(page.GetMethod(), OvalDefaultsPageModel::kBackToLastCompletedLap);
    EXPECT_EQ(page.GetScheme(), OvalDefaultsPageModel::kCurrentResult);
    page.SetSandbagging(true);
    page.SetSandbaggingTime(90'000'000);
    page.Apply();
    EXPECT_EQ(server.Written(), (Settings{{"Enable Oval", "1"},
                                          {"Lineup Method", "1"},
                                          {"Lineup Scheme", "2"},
                                          {"Enable Sandbagging", "1"},
                                          {"Sandbagging Time", "90000000"}}));
}

// Transponder usage: a change is stored and logged; an unchanged mode sends and logs nothing.
TEST(TransponderUsagePageTest, AChangedModeIsStoredWithItsLogLine) {
    // -1 stands for no mode, both as shown and as chosen. A row whose `chosen` equals `shown` is
    // the unchanged case.
    struct Case {
        const char* name;
        Settings stored;
        int32_t shown;
        int32_t chosen;
        Settings written;
        std::vector<std::string> logged;
    };
    // A stored 3 shows as -1, and leaving it at -1 sends nothing, so the 3 stays on the server
    // instead of being cleared. Choosing 2 from there counts as a change, and both the setting and
    // the log line carry the new value.
    const std::vector<Case> cases = {
        {"absent, none chosen", {}, -1, -1, {}, {}},
        {"absent, manual chosen",
         {},
         -1,
         1,
         {{"transponderusage", "1"}},
         {"Transponder usage mode setting is changed to 1"}},
        {"valid, unchanged", {{"transponderusage", "2"}}, 2, 2, {}, {}},
        {"valid, changed",
         {{"transponderusage", "2"}},
         2,
         0,
         {{"transponderusage", "0"}},
         {"Transponder usage mode setting is changed to 0"}},
        {"out of range, left", {{"transponderusage", "3"}}, -1, -1, {}, {}},
        {"out of range, chosen",
         {{"transponderusage", "3"}},
         -1,
         2,
         {{"transponderusage", "2"}},
         {"Transponder usage mode setting is changed to 2"}},
        {"non-numeric reads as unset", {{"transponderusage", "auto"}}, -1, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer server(With(c.stored));
        TransponderUsagePageModel page(server.Comm());
        page.Read();
        EXPECT_EQ(page.GetMode(), c.shown);
        // The setter runs in every row, also when it picks the mode already shown. The page must
        // therefore decide by comparing values and not by whether SetMode was called.
        page.SetMode(c.chosen);
        page.Apply();
        EXPECT_EQ(server.Written(), c.written);
        // Lines of other categories are ignored. Comparing the whole list also catches a change
        // that is logged twice.
        std::vector<std::string> logged;
        for (const ResultManagerEcho::LogLine& line : server.Rm().LogLines()) {
            if (line.category == "transponderusage") {
                logged.push_back(line.text);
            }
        }
        EXPECT_EQ(logged, c.logged);
    }
}

// Display units: the unit converter decides what shows; a stored 3 reads as Celsius and stays
// stored when Celsius is confirmed.
TEST(DisplayUnitsPageTest, TheConverterShowsAndStoresTheTemperatureUnit) {
    struct Case {
        const char* name;
        Settings stored;
        bool fahrenheit;
        bool chosen;
        Settings written;
    };
    // Unlike the timing and grid pages, this one leaves an absent key absent when the shown unit
    // is confirmed. "F" reads as Celsius, so choosing Fahrenheit is a change and writes 1.
    const std::vector<Case> cases = {
        {"absent", {}, false, false, {}},
        {"fahrenheit", {{"TemperatureUnit", "1"}}, true, true, {}},
        {"out of range", {{"TemperatureUnit", "3"}}, false, false, {}},
        {"non-numeric", {{"TemperatureUnit", "F"}}, false, true, {{"TemperatureUnit", "1"}}},
        {"back to celsius", {{"TemperatureUnit", "1"}}, true, false, {{"TemperatureUnit", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer server(With(c.stored));
        CConversionHelper* converter = CConversionHelper::Instance(&server.Comm());
        // The page is given the converter and not the connection, so the converter has to load
        // this row's settings before the page reads the unit from it.
        converter->Reload();
        DisplayUnitsPageModel page(converter);
        page.Read();
        EXPECT_EQ(page.IsFahrenheit(), c.fahrenheit);
        page.SetFahrenheit(c.chosen);
        page.Apply();
        EXPECT_EQ(server.Written(), c.written);
        // The converter was given the address of this row's Comm, which goes away with `server` at
        // the end of the loop body. Destroying it here lets the next row start with a converter
        // for its own server. The checks above are EXPECT and not ASSERT, so a row that fails
        // still gets here.
        CConversionHelper::DestroyInstance();
    }
}

// The camera address: an empty or absent setting shows the placeholder, which OK stores.
TEST(CameraPageTest, TheAddressShowsAndIsWrittenAsShown) {
    struct Case {
        const char* name;
        Settings stored;
        std::string shown;
        Settings written;
    };
    const std::vector<Case> cases = {
        {"absent",
         {},
         CameraPageModel::kPlaceholderAddress,
         {{CameraPageModel::kSettingKey, CameraPageModel::kPlaceholderAddress}}},
        {"empty",
         {{CameraPageModel::kSettingKey, ""}},
         CameraPageModel::kPlaceholderAddress,
         {{CameraPageModel::kSettingKey, CameraPageModel::kPlaceholderAddress}}},
        {"valid",
         {{CameraPageModel::kSettingKey, "http://cam.example/"}},
         "http://cam.example/",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer server(With(c.stored));
        CameraPageModel page(server.Comm());
        page.Read();
        EXPECT_EQ(page.GetAddress(), c.shown);
        // Apply compares the shown address with the stored one, so merely confirming the page
        // turns the placeholder into a real setting. In the valid row both are equal and nothing
        // is sent.
        page.Apply();
        EXPECT_EQ(server.Written(), c.written);
    }
}

// The run defaults page: the printout text's choices and the summary of the default run.
TEST(RunDefaultsPageTest, ThePrintoutTextShowsAsAChoiceAndIsWrittenBack) {
    struct Case {
        const char* name;
        Settings stored;
        std::vector<std::string> choices;
        int selection;
        Settings written;
    };
    // The setting stores the label key itself, not a translated text, so the absent row writes
    // "lgLabel_NotClassified". "DNQ" matches neither standard key, so it is appended as a third
    // choice at index 2 and selected; being equal to the stored text, it is not written again.
    const std::vector<Case> cases = {
        {"absent",
         {},
         {"lgLabel_NotClassified", "lgLabel_NotQualified"},
         0,
         {{"ClassifiedText", "lgLabel_NotClassified"}}},
        {"not qualified",
         {{"ClassifiedText", "lgLabel_NotQualified"}},
         {"lgLabel_NotClassified", "lgLabel_NotQualified"},
         1,
         {}},
        {"own text",
         {{"ClassifiedText", "DNQ"}},
         {"lgLabel_NotClassified", "lgLabel_NotQualified", "DNQ"},
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer server(With(c.stored));
        RunDefaultsPageModel page(server.Comm());
        page.Read();
        // Without a default run the page has no choices, so the comparisons below would only
        // repeat the same failure. ASSERT leaves the whole test, not just this row.
        ASSERT_TRUE(page.HasDefaultRun());
        EXPECT_EQ(page.GetChoices(), c.choices);
        EXPECT_EQ(page.GetSelection(), c.selection);
        page.Apply();
        EXPECT_EQ(server.Written(), c.written);
    }
}

TEST(RunDefaultsPageTest, ATypedTextIsWrittenAsTyped) {
    SettingsServer server;
    RunDefaultsPageModel page(server.Comm());
    page.Read();
    // A selection of -1 takes the page off its list, so the text typed next is what Apply stores,
    // not the standard text selected by Read.
    page.Select(-1);
    page.SetShownText("Out of time");
    page.Apply();
    EXPECT_EQ(server.Written(), (Settings{{"ClassifiedText", "Out of time"}}));
}

// An empty page must not count as an answer: if Apply wrote anything here, it would replace the
// stored "DNQ" although the user was never shown a text.
TEST(RunDefaultsPageTest, WithoutADefaultRunThePageIsEmptyAndTheStoredTextStays) {
    SettingsServer::Options options = With({{"ClassifiedText", "DNQ"}});
    options.defaultRun = false;
    SettingsServer server(options);
    RunDefaultsPageModel page(server.Comm());
    page.Read();
    EXPECT_FALSE(page.HasDefaultRun());
    EXPECT_TRUE(page.GetChoices().empty());
    page.Apply();
    EXPECT_TRUE(server.Written().empty());
}

TEST(RunDefaultsPageTest, TheSummaryFollowsTheDefaultRunWhileOpen) {
    SettingsServer server;
    RunDefaultsPageModel page(server.Comm());
    int changes = 0;
    page.SetChangeHandler([&changes] { ++changes; });
    page.Read();
    // Each row becomes one "label=value" string. A value is either a text key such as lgCombo_No
    // or plain text such as 0:00:00, so joining the two shows whichever is filled. Blank rows come
    // out as "=", and headings end in "=".
    const auto values = [&page] {
        std::vector<std::string> shown;
        for (const RunDefaultsPageModel::Row& row : page.GetRows()) {
            shown.push_back(std::string(row.labelKey) + "=" + row.valueKey + row.valueText);
        }
        return shown;
    };
    EXPECT_EQ(values(),
              (std::vector<std::string>{
                  "lgLabel_Timing_and_Scoring=", "lgLabel_Start_Method=lgCombo_FirstPassing",
                  "lgLabel_Count_First=lgCombo_No", "=", "lgLabel_Minimum_Laptime=0:00:00", "=",
                  "lgLabel_Finish=", "lgLabel_Auto_Finish=lgCombo_Finish_None"}));
    // The two headings are at 0 and 6 because the blank rows at 3 and 5 count as rows too.
    EXPECT_TRUE(page.GetRows()[0].bold);
    EXPECT_TRUE(page.GetRows()[6].bold);

    // Both start flags: the staggered start wins.
    server.ModifyDefaultRun(CBaseRun::kFlagStartOnFlag | CBaseRun::kFlagStartStaggered |
                                CBaseRun::kFlagFirstPassingIsLap,
                            95'000'000, 6);
    // The handler was set before Read, so a count of 1 shows two things: Read itself reports no
    // change, and flags, lap time and finish method altered in one commit are reported once.
    EXPECT_EQ(changes, 1);
    const std::vector<std::string> shown = values();
    EXPECT_EQ(shown[1], "lgLabel_Start_Method=lgCombo_StaggeredStart");
    EXPECT_EQ(shown[2], "lgLabel_Count_First=lgCombo_Yes");
    // The lap time is given in microseconds: 95'000'000 is 95 seconds, shown as 0:01:35.
    EXPECT_EQ(shown[4], "lgLabel_Minimum_Laptime=0:01:35");
    EXPECT_EQ(shown[7], "lgLabel_Auto_Finish=lgCombo_Finish_Individual_On_Time");

    // These flags replace the earlier set, so with the staggered flag gone the start shows as a
    // green flag. The page picks this up without a second Read.
    server.ModifyDefaultRun(CBaseRun::kFlagStartOnFlag, 0, 7);
    EXPECT_EQ(values()[1], "lgLabel_Start_Method=lgCombo_GreenFlag");
    EXPECT_EQ(values()[7], "lgLabel_Auto_Finish=") << "a method without a name shows empty";
}

// The field names: shown and editable with all eight fields and no run being timed; a changed
// row queues one modification for that field only.
TEST(FieldNamesPageTest, NamesAreEditableOnlyWithEightFieldsAndNoCurrentRun) {
    // `hasFields` and `editable` are separate because the page has three states: empty with fewer
    // than eight fields, shown but locked while a run is timed, and open for editing.
    struct Case {
        const char* name;
        int fields;
        bool running;
        bool hasFields;
        bool editable;
    };
    const std::vector<Case> cases = {
        {"eight, no run", 8, false, true, true},
        {"seven", 7, false, false, false},
        {"eight, run timed", 8, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer::Options options;
        options.fields = c.fields;
        options.running = c.running;
        SettingsServer server(options);
        FieldNamesPageModel page(server.Comm());
        page.Read();
        EXPECT_EQ(page.HasFields(), c.hasFields);
        EXPECT_EQ(page.IsEditable(), c.editable);
        EXPECT_EQ(page.GetRow(0).name, c.hasFields ? "Team" : "");
        // The rename is tried in every row, including the empty and the locked page. Apply must
        // ignore it there, which is why the pending state has to equal `editable`.
        page.SetName(3, "Sponsor");
        page.Apply();
        EXPECT_EQ(server.Comm().GetStore().HasPendingModifications(), c.editable);
    }
}

// Sending takes two steps: Apply puts changed rows into the store as pending, and CommitChanges
// sends them. An Apply without edits must leave the store empty; after that two rows are changed,
// one by name and one by its shown state, and each must give one message.
TEST(FieldNamesPageTest, OneRenamedFieldQueuesOneModification) {
    SettingsServer server;
    FieldNamesPageModel page(server.Comm());
    page.Read();
    page.Apply();
    EXPECT_FALSE(server.Comm().GetStore().HasPendingModifications()) << "nothing changed";
    page.SetName(2, "Sponsor");
    page.SetShown(5, true);
    page.Apply();
    server.Comm().CommitChanges(0, 0);
    std::vector<std::string> sent;
    for (CMessage* message : server.Rm().MessagesTo(5, DM_ModifyField)) {
        // Reading has to begin at the start of the message and keep its order, the position first
        // and then the field object.
        message->Rewind();
        DMFieldPosition position;
        CBaseField field;
        ASSERT_TRUE(position.ReadFrom(*message, true));
        ReadVxObject(*message, field);
        ASSERT_FALSE(message->Failed());
        // Each message is packed into one string of kind, index, name and the lowest flag bit,
        // which is the one SetShown(5, true) is expected to set.
        sent.push_back(std::to_string(position.kind) + " " + std::to_string(position.index) + " " +
                       field.GetFieldName() + " " + std::to_string(field.GetFlags() & 1));
    }
    // Indexes start at 0 with "Team", so index 5 is "Field 6". It keeps its name and has the bit
    // set, while index 2 carries the new name with the bit clear.
    EXPECT_EQ(sent, (std::vector<std::string>{"3 2 Sponsor 0", "3 5 Field 6 1"}));
}

// The commit after Discard makes sure the rename has really left the store: a modification that
// stayed behind would go out with the next commit, although the user had cancelled the page.
TEST(FieldNamesPageTest, DiscardDropsWhatThePageQueued) {
    SettingsServer server;
    FieldNamesPageModel page(server.Comm());
    page.Read();
    page.SetName(0, "Club");
    page.Apply();
    ASSERT_TRUE(server.Comm().GetStore().HasPendingModifications());
    page.Discard();
    EXPECT_FALSE(server.Comm().GetStore().HasPendingModifications());
    server.Comm().CommitChanges(0, 0);
    EXPECT_TRUE(server.Rm().MessagesTo(5, DM_ModifyField).empty());
}

}  // namespace
