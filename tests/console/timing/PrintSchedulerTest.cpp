/*
 * Tests the rules that decide when the results of a watched run are printed automatically, first
 * on the bare trigger object and then through the dialog that owns one. The leader's lap count or
 * the elapsed time goes in together with the raw text of an edit field, and an optional print
 * holding run and lap comes back. A lead lap of N means that lap N-1 is complete, and that
 * completed lap is the one printed. The triggers and the dialog work on the caller's settings
 * object, which reads its values from the profile when it is constructed.
 */
#include "console/app/DialogLib.h"
#include "console/timing/PrintSchedulerDialog.h"
#include "console/timing/PrintSchedulerSettings.h"
#include "console/timing/PrintSchedulerTriggers.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/DebugCapture.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Triggers = PrintSchedulerTriggers;
using Print = PrintSchedulerTriggers::Print;
using Settings = CPrintSchedulerSettings;
constexpr uint32_t kRun = RMCommFixture::kRun;
// Elapsed times are passed in microseconds, while the edit fields and the stored count are in
// minutes.
constexpr int64_t kMinuteUs = 60'000'000;

// Blanks around the number and a leading sign are accepted, but the rest of the text must be
// digits and the value must fit an int32_t. 2147483648 is one past the maximum and gives no value
// instead of wrapping or being clamped.
TEST(PrintSchedulerTriggersTest, ParsesWholeNumbersOnly) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"5", 5},
        {" 12 ", 12},
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"12x", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(Triggers::ParseNumber(text), value) << '"' << text << '"';
    }
}

// A period has to be positive. Zero, negative and unreadable texts yield the stored count, so
// callers can divide by the result. The closing limits play no part here: "3" is a valid period
// although the scheduler refuses to close with it.
TEST(PrintSchedulerTriggersTest, EditTextsThatGiveNoPeriodFallBackToTheStoredCount) {
    TestProfile profile;
    Settings settings;
    settings.lapsCount = 10;
    settings.minutesCount = 30;
    const Triggers triggers(settings);
    // The different stored counts, 10 laps and 30 minutes, show that each method falls back to its
    // own setting.
    const std::pair<const char*, int32_t> laps[] = {{"0", 10}, {"-3", 10}, {"x", 10},
                                                    {"3", 3},  {"5", 5},   {"", 10}};
    for (const auto& [text, period] : laps) {
        EXPECT_EQ(triggers.LapPeriod(text), period) << text;
        // One table serves both methods by taking an expected 10 as the sign of a fallback, which
        // becomes 30 for minutes. This holds only while no text in the table is itself "10".
        EXPECT_EQ(triggers.MinutePeriod(text), period == 10 ? 30 : period) << text;
    }
}

// The test is made on the completed lap, lead - 1, against the period. With "5", the lead laps 1,
// 6 and 11 complete laps 0, 5 and 10, so the very first lead lap already prints lap 0.
TEST(PrintSchedulerTriggersTest, LapsModePrintsTheLapBeforeEveryNth) {
    TestProfile profile;
    Settings settings;
    settings.lapsMode = 1;
    Triggers triggers(settings);
    triggers.Watch(kRun);
    std::vector<int32_t> printed;
    for (uint16_t lead = 1; lead <= 12; ++lead) {
        if (const auto print = triggers.OnLeadLap(lead, "5")) {
            EXPECT_EQ(print->runId, kRun);
            printed.push_back(print->leadLap);
        }
    }
    EXPECT_EQ(printed, (std::vector<int32_t>{0, 5, 10}));
    // A late back marker's row, a repeated count and the no-lap value trigger nothing.
    EXPECT_EQ(triggers.OnLeadLap(11, "5"), std::nullopt);
    EXPECT_EQ(triggers.OnLeadLap(4, "5"), std::nullopt);
    EXPECT_EQ(triggers.OnLeadLap(Triggers::kNoLap, "5"), std::nullopt);
    // The three refused values left the state alone. Had the late row with 4 been stored, the next
    // row of the leader would count as new again and could print a lap twice.
    EXPECT_EQ(triggers.GetLastLeadLap(), 12);
    // Edit texts that give no period: the stored 10 is used, nothing divides by zero.
    for (const char* text : {"0", "-3", "x"}) {
        // Each text needs its own object, because a lead lap is accepted only when it is higher
        // than the last one and the loop starts again at 1.
        Triggers other(settings);
        other.Watch(kRun);
        std::vector<int32_t> laps;
        for (uint16_t lead = 1; lead <= 21; ++lead) {
            if (const auto print = other.OnLeadLap(lead, text)) {
                laps.push_back(print->leadLap);
            }
        }
        // With the stored 10, the lead laps 1, 11 and 21 complete laps 0, 10 and 20.
        EXPECT_EQ(laps, (std::vector<int32_t>{0, 10, 20})) << text;
    }
}

// The lead lap is recorded even with both modes off, so a mode switched on later starts from the
// current lap. The jump from 1 to 7 shows that the counts need not be consecutive.
TEST(PrintSchedulerTriggersTest, NoModeNoPrintButTheLeadLapIsFollowed) {
    TestProfile profile;
    Settings settings;
    Triggers triggers(settings);
    triggers.Watch(kRun);
    EXPECT_EQ(triggers.OnLeadLap(1, "5"), std::nullopt);
    EXPECT_EQ(triggers.OnLeadLap(7, "5"), std::nullopt);
    EXPECT_EQ(triggers.GetLastLeadLap(), 7);
    EXPECT_EQ(triggers.OnElapsed(30 * kMinuteUs, "30", Triggers::TimeChoice::kLastCompleted),
              std::nullopt);
}

// The cases run in order on one object, because whether a second has already printed depends on
// the calls before it. Reordering them changes the expected results.
TEST(PrintSchedulerTriggersTest, TimeModeLastCompletedPrintsOncePerPeriod) {
    TestProfile profile;
    Settings settings;
    settings.timeMode = 1;
    Triggers triggers(settings);
    triggers.Watch(kRun);
    // The leader ends on lead lap 17, so lap 16 is the last completed one and is what the time
    // prints below carry.
    for (uint16_t lead = 1; lead <= 17; ++lead) {
        EXPECT_EQ(triggers.OnLeadLap(lead, "10"), std::nullopt) << "laps mode is off";
    }
    struct Case {
        int64_t elapsedUs;
        const char* minutes;
        std::optional<Print> print;
    };
    const auto last = Triggers::TimeChoice::kLastCompleted;
    // A print needs a whole multiple of the period. 45 minutes with "x" is checked against the
    // stored 30 and gives nothing, while 60 minutes with "0" is twice the stored 30 and prints.
    // Zero and negative elapsed times give nothing, although both are multiples of 30.
    const Case cases[] = {
        {0, "30", std::nullopt},
        {29 * kMinuteUs, "30", std::nullopt},
        {30 * kMinuteUs, "30", Print{kRun, 16}},
        {30 * kMinuteUs + 400'000, "30", std::nullopt},  // the same second again
        {30 * kMinuteUs + 1'000'000, "30", std::nullopt},
        {45 * kMinuteUs, "x", std::nullopt},  // falls back to the stored 30
        {60 * kMinuteUs, "0", Print{kRun, 16}},
        {-30 * kMinuteUs, "30", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(triggers.OnElapsed(c.elapsedUs, c.minutes, last), c.print)
            << c.elapsedUs << " " << c.minutes;
    }
}

// Here the elapsed period prints nothing itself. It marks the lap the leader is on, and the row
// that completes this lap does the printing.
TEST(PrintSchedulerTriggersTest, TimeModeNextCompletedWaitsForTheLeader) {
    TestProfile profile;
    Settings settings;
    settings.timeMode = 1;
    Triggers triggers(settings);
    triggers.Watch(kRun);
    for (uint16_t lead = 1; lead <= 17; ++lead) {
        triggers.OnLeadLap(lead, "");
    }
    const auto next = Triggers::TimeChoice::kNextCompleted;
    EXPECT_EQ(triggers.OnElapsed(30 * kMinuteUs, "30", next), std::nullopt);
    // At lead lap 17 the leader is still driving lap 17, so that is the lap to wait for.
    EXPECT_EQ(triggers.GetNextCompletedLap(), 17);
    EXPECT_EQ(triggers.OnLeadLap(17, ""), std::nullopt) << "a back marker";
    EXPECT_EQ(triggers.OnLeadLap(18, ""), (Print{kRun, 17}));
    // The print clears the pending lap, with kNoTime as the mark for none. Otherwise row 19 could
    // answer the same period again.
    EXPECT_EQ(triggers.GetNextCompletedLap(), Triggers::kNoTime);
    EXPECT_EQ(triggers.OnLeadLap(19, ""), std::nullopt);
    // LastCompleted follows the leader, not the last print: after lead lap 19 it reports lap 18,
    // which was never printed.
    EXPECT_EQ(triggers.LastCompleted(), (Print{kRun, 18}));
}

// Lap 10 is a multiple of 5 and is also the lap the elapsed period waits for. Lead lap 11
// satisfies both modes, and the single optional result carries one print.
TEST(PrintSchedulerTriggersTest, ARowAnsweringBothModesPrintsOnce) {
    TestProfile profile;
    Settings settings;
    settings.lapsMode = 1;
    settings.timeMode = 1;
    Triggers triggers(settings);
    triggers.Watch(kRun);
    for (uint16_t lead = 1; lead <= 10; ++lead) {
        triggers.OnLeadLap(lead, "5");
    }
    triggers.OnElapsed(30 * kMinuteUs, "30", Triggers::TimeChoice::kNextCompleted);
    ASSERT_EQ(triggers.GetNextCompletedLap(), 10);
    EXPECT_EQ(triggers.OnLeadLap(11, "5"), (Print{kRun, 10}));
    // The pending lap is cleared even though laps mode alone would have printed this row, so the
    // time mode does not ask for lap 10 a second time.
    EXPECT_EQ(triggers.GetNextCompletedLap(), Triggers::kNoTime);
}

// Only the count of the active mode can block closing: 5 to 1000 for laps, 5 to 1440 for minutes.
// A refusal names the edit and its limits and stores nothing; a success leaves both limits at 0.
TEST(PrintSchedulerTriggersTest, ClosingChecksTheLimitsOfTheModeOn) {
    struct Case {
        const char* name;
        int32_t lapsMode;
        int32_t timeMode;
        const char* laps;
        const char* minutes;
        bool ok;
        bool lapsEdit;
        int32_t low;
        int32_t high;
        int32_t storedLaps;
        int32_t storedMinutes;
    };
    // A bad count of the inactive mode is dropped without a message. In "laps 5" the 2000 minutes
    // are out of range, so 5 is stored and the minutes stay at 30. In "laps 1000" both texts are
    // valid, and both are stored.
    const Case cases[] = {
        {"laps 3", 1, 0, "3", "30", false, true, 5, 1000, 10, 30},
        {"laps x", 1, 0, "x", "30", false, true, 5, 1000, 10, 30},
        {"laps 0", 1, 0, "0", "30", false, true, 5, 1000, 10, 30},
        {"laps 1000", 1, 0, "1000", "45", true, false, 0, 0, 1000, 45},
        {"laps 5", 1, 0, "5", "2000", true, false, 0, 0, 5, 30},
        {"minutes 1441", 0, 1, "12", "1441", false, false, 5, 1440, 10, 30},
        {"minutes -3", 0, 1, "12", "-3", false, false, 5, 1440, 10, 30},
        {"minutes 1440", 0, 1, "x", "1440", true, false, 0, 0, 10, 1440},
        {"no mode", 0, 0, "x", "0", true, false, 0, 0, 10, 30},
    };
    for (const Case& c : cases) {
        // A new profile for each case keeps the counts stored by one case from becoming the
        // starting values of the next.
        TestProfile profile;
        Settings settings;
        settings.lapsMode = c.lapsMode;
        settings.timeMode = c.timeMode;
        // The triggers write through to this settings object, as the checks after Close rely on,
        // so it has to outlive them.
        Triggers triggers(settings);
        const Triggers::CloseCheck check = triggers.Close(c.laps, c.minutes);
        EXPECT_EQ(check.ok, c.ok) << c.name;
        EXPECT_EQ(check.lapsEdit, c.lapsEdit) << c.name;
        EXPECT_EQ(check.low, c.low) << c.name;
        EXPECT_EQ(check.high, c.high) << c.name;
        EXPECT_EQ(settings.lapsCount, c.storedLaps) << c.name;
        EXPECT_EQ(settings.minutesCount, c.storedMinutes) << c.name;
        if (c.ok) {
            // A second settings object reads the profile afresh, which proves that Close saved the
            // counts and did not just change them in memory.
            const Settings reread;
            EXPECT_EQ(reread.lapsCount, c.storedLaps) << c.name;
            EXPECT_EQ(reread.minutesCount, c.storedMinutes) << c.name;
        }
    }
}

// Stored values out of range are pulled to the nearest limit rather than replaced by the default:
// 1001 laps become 1000 and 4 minutes become 5. The defaults 10 and 30 apply only when the profile
// has no entry.
TEST(PrintSchedulerSettingsTest, StoredCountsAreHeldWithinTheirLimits) {
    struct Case {
        std::optional<int> laps;
        std::optional<int> minutes;
        int32_t expectedLaps;
        int32_t expectedMinutes;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 10, 30},
        {25, 60, 25, 60},
        {0, 0, 5, 5},
        {-4, 5000, 5, 1440},
        {1001, 4, 1000, 5},
    };
    for (const Case& c : cases) {
        TestProfile profile;
        // The profile has to be written before the settings are constructed, since the constructor
        // does the reading. An absent value leaves its key unwritten, so the default is tested.
        if (c.laps) {
            profile.Profile().WriteProfileInt("PrintScheduler", "PrintOnLapsCount", *c.laps);
        }
        if (c.minutes) {
            profile.Profile().WriteProfileInt("PrintScheduler", "PrintOnTimeCount", *c.minutes);
        }
        const Settings settings;
        EXPECT_EQ(settings.lapsCount, c.expectedLaps);
        EXPECT_EQ(settings.minutesCount, c.expectedMinutes);
        EXPECT_EQ(settings.lapsMode, 0);
        EXPECT_EQ(settings.timeMode, 0);
        EXPECT_TRUE(settings.printerName.empty());
    }
}

TEST(PrintSchedulerTriggersTest, TheJobCarriesTemplateRunLapPrinterAndDevice) {
    TestProfile profile;
    Settings settings;
    settings.printerName = "Office";
    // Neighbouring bytes differ, so a shifted or shortened copy of the block would not compare
    // equal.
    uint8_t block[Settings::kDeviceSettingsSize];
    for (size_t i = 0; i < sizeof block; ++i) {
        block[i] = static_cast<uint8_t>(i);
    }
    settings.SetDeviceSettings(block);
    const PrintJob job = Triggers::MakeJob(settings, Print{kRun, 17});
    EXPECT_EQ(job.templateName, "HourlyResults.pmt");
    EXPECT_EQ(job.printerName, "Office");
    EXPECT_EQ(job.copies, 1);
    EXPECT_EQ(job.options, 0U);
    EXPECT_EQ(job.deviceSettings, std::vector<uint8_t>(block, block + sizeof block));
    // The parameters hand out signed integers, so the run id is cast back to unsigned for the
    // comparison.
    int32_t run = 0;
    int32_t lap = 0;
    ASSERT_TRUE(job.parameters.GetInt("UniqueID", run));
    ASSERT_TRUE(job.parameters.GetInt("LeadLap", lap));
    EXPECT_EQ(static_cast<uint32_t>(run), kRun);
    EXPECT_EQ(lap, 17);
    // A null pointer resets the block to zeros at its full size; the job does not get an empty
    // vector.
    settings.SetDeviceSettings(nullptr);
    EXPECT_EQ(Triggers::MakeJob(settings, Print{kRun, 1}).deviceSettings,
              std::vector<uint8_t>(Settings::kDeviceSettingsSize, 0));
}

// A row whose lead lap count is what matters. Higher ids pass one second later each, so rows
// delivered in id order are also in time order.
RMLapRow LeadRow(uint32_t id, uint16_t leadLaps) {
    RMLapRow row = LapRow(id, 36'000'000'000LL + id * 1'000'000LL, 1, 0, 1001);
    row.leadLaps = leadLaps;
    return row;
}

// Runs the real dialog against a scripted result manager holding one race with three rows, the
// newest with lead lap 3.
class PrintSchedulerDialogTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is created, so it is fetched here,
    // ahead of SetUp and the test body.
    PrintSchedulerDialogTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_echo.Load();
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        m_echo.SetLapRows(kRun, {LeadRow(1, 1), LeadRow(2, 2), LeadRow(3, 3)});
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    }
    // The dialogs are locals of the test bodies and are gone by the time the library is destroyed
    // here.
    void TearDown() override { CDialogLib::Destroy(); }

    // The dialog watching the race in laps mode every 5 laps, with a printer chosen.
    std::unique_ptr<CPrintSchedulerDialog> Open() {
        m_settings.printerName = "Office";
        // The dialog keeps using m_settings: a test clears the printer name later and the dialog
        // notices. The fixture member outlives the dialog, which is local to the test.
        auto dialog = std::make_unique<CPrintSchedulerDialog>(m_settings, nullptr);
        dialog->Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
        dialog->InitDialog();
        dialog->SetRun(m_echo.Comm().FindRun(kRun));
        dialog->LapsEdit().SetWindowTextUtf8("5");
        // The run and the period are in place before the mode goes on, because switching it on is
        // what starts the watching. The Answer that follows delivers the lap rows.
        dialog->OnLapsMode();
        m_echo.Answer();
        return dialog;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    Settings m_settings;
};

TEST_F(PrintSchedulerDialogTest, APendingRaceIsWatchedOnceAModeIsOn) {
    std::unique_ptr<CPrintSchedulerDialog> dialog = Open();
    ASSERT_NE(dialog->GetWatchedRun(), nullptr);
    EXPECT_EQ(dialog->GetWatchedRun()->GetId(), kRun);
    EXPECT_EQ(dialog->Triggers().GetLastLeadLap(), 3) << "the loaded view's newest row";
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Print Scheduler");
}

TEST_F(PrintSchedulerDialogTest, WithoutAPrintPreviewATriggerLogsAndPrintsNothing) {
    std::unique_ptr<CPrintSchedulerDialog> dialog = Open();
    // The capture starts after Open, so output from building the scheduler itself is not counted.
    DebugCapture debug;
    // Lead lap 6 completes lap 5, a multiple of 5, and asks for a print. Lead lap 7 below
    // completes lap 6 and asks for nothing, so the count stays at one.
    m_echo.DeliverRowAdded(LeadRow(4, 6));
    EXPECT_EQ(debug.Count("dialog not built: CPrintPreview\r\n"), 1U) << debug.Text();
    m_echo.DeliverRowAdded(LeadRow(5, 7));
    EXPECT_EQ(debug.Count("dialog not built: CPrintPreview\r\n"), 1U);
}

TEST_F(PrintSchedulerDialogTest, TriggersReachThePrintPreview) {
    FakeDialogs fakes;
    // The library is created again now that the fakes exist. In the test above, which has none,
    // the print preview cannot be built.
    CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    std::unique_ptr<CPrintSchedulerDialog> dialog = Open();
    m_echo.DeliverRowAdded(LeadRow(4, 6));
    m_echo.DeliverRowAdded(LeadRow(5, 4));  // a back marker
    // The edit is read when a row arrives, so a new text takes effect without switching the mode
    // again.
    dialog->LapsEdit().SetWindowTextUtf8("0");
    m_echo.DeliverRowAdded(LeadRow(6, 11));  // the stored 10 laps: 10 is a multiple
    ASSERT_EQ(fakes.prints.size(), 2U);
    int32_t lap = -1;
    ASSERT_TRUE(fakes.prints[0].job.parameters.GetInt("LeadLap", lap));
    EXPECT_EQ(lap, 5);
    ASSERT_TRUE(fakes.prints[1].job.parameters.GetInt("LeadLap", lap));
    EXPECT_EQ(lap, 10);
    EXPECT_EQ(fakes.prints[0].className, "CPrintPreview");
    EXPECT_EQ(fakes.prints[0].job.templateName, "HourlyResults.pmt");
    EXPECT_EQ(fakes.prints[0].job.printerName, "Office");
    EXPECT_FALSE(fakes.prints[0].preview);

    // A preview by hand takes the last completed lap, 10 after lead lap 11, and does not wait for
    // a trigger. It differs from an automatic print by the preview flag.
    dialog->OnPreview();
    ASSERT_EQ(fakes.prints.size(), 3U);
    EXPECT_TRUE(fakes.prints[2].preview);
    ASSERT_TRUE(fakes.prints[2].job.parameters.GetInt("LeadLap", lap));
    EXPECT_EQ(lap, 10);

    m_settings.printerName.clear();
    // Lead lap 21 completes lap 20, a multiple of the stored 10, so the missing printer is the
    // only reason that nothing is printed.
    m_echo.DeliverRowAdded(LeadRow(7, 21));
    EXPECT_EQ(fakes.prints.size(), 3U) << "no printer: nothing printed";
}

// A refused close shows the limits and keeps the dialog open with its text, so the count can be
// corrected and the close repeated.
TEST_F(PrintSchedulerDialogTest, ClosingRefusesACountOutOfItsLimits) {
    std::unique_ptr<CPrintSchedulerDialog> dialog = Open();
    dialog->show();
    dialog->LapsEdit().SetWindowTextUtf8("3");
    EXPECT_FALSE(dialog->CloseScheduler());
    // This has to be an ASSERT, because calling back() on an empty list is undefined.
    ASSERT_FALSE(m_services.messageBox.shown.empty());
    EXPECT_EQ(m_services.messageBox.shown.back().text, "Please enter a value between 5 and 1000");
    EXPECT_EQ(m_services.messageBox.shown.back().caption, "Error");
    EXPECT_TRUE(dialog->isVisible());
    dialog->LapsEdit().SetWindowTextUtf8("25");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*dialog, "timing", "print-scheduler")));
    EXPECT_TRUE(dialog->CloseScheduler());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(m_settings.lapsCount, 25);
    // The default of 0 lies outside the limits, so 25 can only come from the value written on
    // closing.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("PrintScheduler", "PrintOnLapsCount", 0), 25);
}

}  // namespace
