// An operator copies a group into a later event, changes every page of the general settings and
// adds a transponder translation and a section's display with the console against the real timing
// server and its simulated appliance; another client reads what the console wrote after a restart
// of the server. Each test has its own data folders and ports; every wait has a time-out, and a
// failure names what was awaited and what arrived, with the transcript of every process.
#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeResultEntry.h"
#include "console/controls/RMEventComboBox.h"
#include "console/events/CopyGroupGeneralPage.h"
#include "console/events/CopyGroupSelectPage.h"
#include "console/events/CopyGroupWizardDialog.h"
#include "console/events/TranslationDialog.h"
#include "console/events/TranslationModel.h"
#include "console/setup/CameraIntegrationPage.h"
#include "console/setup/DisplaySettingsPage.h"
#include "console/setup/GeneralPage.h"
#include "console/setup/GeneralSettingsDialog.h"
#include "console/setup/GeneralSettingsModel.h"
#include "console/setup/IOEventsPage.h"
#include "console/setup/IOEventsPageModel.h"
#include "console/setup/J6Page.h"
#include "console/setup/OvalDefaultsPage.h"
#include "console/setup/RunDefaultsPage.h"
#include "console/setup/SectionDialog.h"
#include "console/setup/SettingsPage.h"
#include "console/setup/StartingGridPage.h"
#include "console/setup/TimingGeneralPage.h"
#include "console/setup/TransponderSettingsPage.h"
#include "console/setup/WarningLevelsPage.h"
#include "console/ui/DurationFieldModel.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelWizardDialog.h"
#include "core/comm/DMComm.h"
#include "core/comm/Data.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseField.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyField.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/StoredDataReader.h"
#include "tests/integration/console/ConsoleRace.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/ModalOperator.h"
#include "tests/integration/console/RaceResultsWindow.h"
#include "tests/integration/console/SetupEventEndToEndTest.h"
#include "tests/integration/console/StandInWizard.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000;
using G = GeneralSettingsModel;

// A wizard's Next (or Finish), once the wizard's timer has found the page ready to be left.
bool Next(CZelWizardDialog& wizard) {
    if (!ConsoleUnderTest::RunUntil([&] { return wizard.NextButton().isEnabled(); })) {
        ADD_FAILURE() << "Next stayed disabled on page " << wizard.GetCurrentIndex();
        return false;
    }
    wizard.NextButton().click();
    return true;
}

// A check box or toggle the operator clicks until it shows the state.
void SetChecked(QAbstractButton& button, bool on) {
    if (button.isChecked() != on) {
        button.click();
    }
    EXPECT_EQ(button.isChecked(), on) << button.text().toStdString();
}

// What the operator types into a field, over what it held.
void Type(QLineEdit& edit, const std::string& text) {
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, QString::fromStdString(text));
}

// The line of a box whose item data is the value, or -1.
int LineOf(const CUTF8ComboBox& box, int64_t value) {
    for (int line = 0; line < box.GetCount(); ++line) {
        if (box.GetItemData(line) == value) {
            return line;
        }
    }
    return -1;
}

// Seconds since 1970 of a local date and time, as the console's date fields make them.
uint32_t LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return static_cast<uint32_t>(std::mktime(&local));
}

// The set-up fixture, with the console's store at hand.
class SetupSettingsEndToEndTest : public SetupEventEndToEndTest {
protected:
    CRMComm& Comm() const { return *m_console->Main()->GetRMComm(); }

    // The id of the first event or group of the name, once the console's store holds it.
    uint32_t AwaitEvent(const std::string& name) {
        uint32_t id = 0;
        EXPECT_TRUE(ConsoleUnderTest::RunUntil([&] {
            for (Cevent* event = Comm().GetFirstEvent(); event != nullptr;
                 event = Comm().GetNextEvent()) {
                if (event->GetEventName() == name) {
                    id = event->GetId();
                    return true;
                }
            }
            return false;
        })) << "the event \""
            << name << "\" did not come to the console's store";
        return id;
    }
};

// Step 5: a group of an event held on a Saturday, with a run on the Sunday, is copied with its
// competitors (transponders reset) into an event that starts on the Monday after, through the
// copy group wizard's pages, with its merges. Every run keeps its time of day and moves by the two
// days between the events' start days; the copies of the competitors carry no transponders, the
// originals keep theirs; the merge over two of the group's runs is rebuilt over their copies, and
// the one that takes in another group's race is reported as not copied. After a restart of the
// server another client reads the copies as the wizard made them.
TEST_F(SetupSettingsEndToEndTest, CopyGroupTwoDaysLater) {
    std::string why;
    ASSERT_TRUE(m_session.StartServer(why)) << why;
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CRMComm& comm = Comm();

    // What the event wizard, the group wizard and the competitor editor left: a track, the first
    // round with its group, three runs and three competitors, and the second round.
    const std::string trackName = "Lakeside circuit";
    comm.NewTrack()->SetName(trackName);
    comm.CommitChanges(0, 0);
    uint32_t trackId = 0;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        for (CTrack* track = comm.GetFirstTrack(); track != nullptr; track = comm.GetNextTrack()) {
            if (track->GetName() == trackName) {
                trackId = track->GetId();
            }
        }
        return trackId != 0;
    })) << "the track did not come to the console's store";
    const uint32_t saturday = LocalTime(2026, 5, 2, 8, 0);
    const uint32_t monday = LocalTime(2026, 5, 4, 8, 0);
    const std::string firstName = "Spring Cup, round 1";
    const std::string secondName = "Spring Cup, round 2";
    const std::pair<std::string, uint32_t> rounds[] = {{firstName, saturday}, {secondName, monday}};
    for (const auto& [name, start] : rounds) {
        CModifyEvent* event = comm.NewEvent();
        event->SetEventName(name);
        event->SetStartDate(start);
        event->SetEndDate(start + 86'400);
        event->SetTrackId(trackId);
    }
    comm.CommitChanges(0, 0);
    const uint32_t first = AwaitEvent(firstName);
    const uint32_t second = AwaitEvent(secondName);
    ASSERT_FALSE(first == 0 || second == 0);
    const std::string groupName = "Juniors";
    CModifyEvent* group = comm.NewEvent();
    group->SetEventName(groupName);
    group->SetParentId(first);
    group->SetTrackId(trackId);
    group->SetStartDate(saturday);
    comm.CommitChanges(0, 0);
    const uint32_t groupId = AwaitEvent(groupName);
    ASSERT_NE(groupId, 0u);

    struct Planned {
        const char* name;
        uint32_t date;
        uint32_t moved;
        uint8_t finishMethod;
    };
    const Planned planned[] = {
        {"Juniors practice", LocalTime(2026, 5, 2, 9, 30), LocalTime(2026, 5, 4, 9, 30), 1},
        {"Juniors qualifying", LocalTime(2026, 5, 2, 11, 15), LocalTime(2026, 5, 4, 11, 15), 1},
        {"Juniors race", LocalTime(2026, 5, 3, 14, 5), LocalTime(2026, 5, 5, 14, 5), 2},
    };
    for (const Planned& run : planned) {
        CModifyRun* made = comm.NewRun();
        made->SetRunName(run.name);
        made->SetEventId(groupId);
        made->SetDateTime(run.date);
        made->SetFinishMethod(run.finishMethod);
        made->SetRaceDistance(run.finishMethod == 2 ? 12 : 65535);
    }
    comm.CommitChanges(0, 0);
    const auto runsOf = [&](uint32_t owner) {
        std::vector<CRun*> runs;
        for (CRun* run = comm.GetFirstRun(); run != nullptr; run = comm.GetNextRun()) {
            if (run->GetEventId() == owner) {
                runs.push_back(run);
            }
        }
        return runs;
    };
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return runsOf(groupId).size() == 3; }))
        << "the group's runs did not come to the console's store";
    const auto runNamed = [&](const std::string& name) {
        for (CRun* run = comm.GetFirstRun(); run != nullptr; run = comm.GetNextRun()) {
            if (run->GetRunName() == name) {
                return run->GetId();
            }
        }
        return 0u;
    };

    // Another group of the first round, not copied, with a race of its own; and two merges of
    // the juniors as the merge wizard makes them: one over two of their runs, one that takes in
    // the other group's race as well.
    CModifyEvent* seniors = comm.NewEvent();
    seniors->SetEventName("Seniors");
    seniors->SetParentId(first);
    seniors->SetTrackId(trackId);
    comm.CommitChanges(0, 0);
    const uint32_t seniorsId = AwaitEvent("Seniors");
    ASSERT_NE(seniorsId, 0u);
    CModifyRun* seniorsRace = comm.NewRun();
    seniorsRace->SetRunName("Seniors race");
    seniorsRace->SetEventId(seniorsId);
    seniorsRace->SetDateTime(LocalTime(2026, 5, 2, 16, 0));
    comm.CommitChanges(0, 0);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return runNamed("Seniors race") != 0; }));
    const std::string copiedMerge = "Juniors day";
    const std::string refusedMerge = "Juniors and seniors";
    const std::pair<std::string, std::vector<std::string>> merges[] = {
        {copiedMerge, {"Juniors practice", "Juniors qualifying"}},
        {refusedMerge, {"Juniors race", "Seniors race"}}};
    for (const auto& [name, runs] : merges) {
        Championship::CMergeDefinition definition;
        definition.SetData(&comm);
        ASSERT_TRUE(definition.Load(-1, static_cast<int32_t>(groupId)));
        definition.SetName(name);
        for (const std::string& run : runs) {
            ASSERT_NE(definition.AddResult(runNamed(run)), nullptr);
        }
        ASSERT_TRUE(definition.Save(false, 0)) << name;
    }
    const auto mergesOf = [&](uint32_t owner) {
        std::vector<std::string> names;
        for (CMerge* merge = comm.GetFirstMerge(); merge != nullptr; merge = comm.GetNextMerge()) {
            if (merge->GetEventId() == owner) {
                names.push_back(merge->GetName());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return mergesOf(groupId).size() == 2; }))
        << "the merges did not come to the console's store";

    struct Entrant {
        const char* number;
        const char* firstName;
        const char* lastName;
        const char* registration;
        uint32_t transponder;
    };
    const Entrant entrants[] = {{"7", "Mia", "Lund", "R-0007", 4'200'107},
                                {"11", "Oskar", "Berg", "R-0011", 4'200'111},
                                {"23", "Ida", "Holm", "R-0023", 4'200'123}};
    {
        CCompetitorsObserver held;
        held.Attach(comm.FindEvent(groupId));
        for (const Entrant& entrant : entrants) {
            CModifyCompetitor* competitor = comm.NewCompetitor(groupId);
            ASSERT_NE(competitor, nullptr);
            competitor->SetNumber(entrant.number);
            competitor->SetFirstName(entrant.firstName);
            competitor->SetLastName(entrant.lastName);
            competitor->SetRegistration(entrant.registration);
            competitor->SetClass("Junior");
            competitor->SetTransponders({entrant.transponder});
        }
        comm.CommitChanges(0, 0);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
            return comm.GetCompetitorCount(groupId) == std::size(entrants);
        })) << "the group's competitors did not come to the console's store";
        // The list closes here: the wizard opens it again for itself, as from the event tree.
    }

    // The operator copies the group into the second round from its registration page.
    bool sourceChosen = false;
    bool groupListed = false;
    bool finished = false;
    ModalOperator<CCopyGroupWizardDialog> copying(
        [](CCopyGroupWizardDialog& wizard) { return wizard.GetCurrentIndex() == 0; },
        [&](CCopyGroupWizardDialog& wizard) {
            auto& general = dynamic_cast<CCopyGroupGeneralPage&>(*wizard.GetPage(0));
            CRMEventComboBox& events = general.Events();
            const int line = LineOf(events, first);
            if (line >= 0) {
                events.SetCurSel(line);
                sourceChosen = true;
            }
            if (!Next(wizard)) {
                CZelDialog::CancelAllModalDialogs();
                return;
            }
            auto& select = dynamic_cast<CCopyGroupSelectPage&>(*wizard.GetPage(1));
            QTreeWidget& groups = select.Groups();
            for (int row = 0; row < groups.topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = groups.topLevelItem(row);
                if (item->text(0).toStdString() == groupName) {
                    groupListed = true;
                    // A click on the row's name ticks it.
                    QTest::mouseClick(groups.viewport(), Qt::LeftButton, {},
                                      groups.visualItemRect(item).center());
                }
            }
            SetChecked(select.CompetitorsBox(), true);
            EXPECT_TRUE(select.ResetBox().isEnabled());
            SetChecked(select.ResetBox(), true);
            SetChecked(select.MergesBox(), true);
            if (!Next(wizard)) {
                CZelDialog::CancelAllModalDialogs();
                return;
            }
            EXPECT_EQ(wizard.GetCurrentIndex(), 2) << "the wizard did not reach its last page";
            // Finish: once every group and run is back.
            finished = Next(wizard);
            if (!finished) {
                CZelDialog::CancelAllModalDialogs();
            }
        });
    EXPECT_EQ(CDialogLib::Get()->CopyGroupWizard(second), IDOK);
    ASSERT_TRUE(copying.Acted()) << "the copy group wizard was not shown";
    EXPECT_TRUE(sourceChosen) << "the first round is not among the events to copy from";
    ASSERT_TRUE(groupListed) << "the group is not listed to be copied";
    ASSERT_TRUE(finished) << "the copy did not finish";
    // Leaving the last page: the merge over a run of the other group was not copied.
    const auto& told = m_console->Services().messageBox.shown;
    ASSERT_FALSE(told.empty()) << "the merge not copied was not reported";
    EXPECT_EQ(told.back().caption, "Copy Merge Error");
    EXPECT_NE(told.back().text.find("The following merges are not copied"), std::string::npos)
        << told.back().text;
    EXPECT_NE(told.back().text.find(refusedMerge), std::string::npos) << told.back().text;
    EXPECT_EQ(told.back().text.find(copiedMerge), std::string::npos) << told.back().text;
    const uint32_t copyId = [&] {
        for (Cevent* event = comm.GetFirstEvent(); event != nullptr; event = comm.GetNextEvent()) {
            if (event->GetParentId() == second && event->GetEventName() == groupName) {
                return event->GetId();
            }
        }
        return 0u;
    }();
    ASSERT_NE(copyId, 0u) << "the second round holds no copy of the group";
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return runsOf(copyId).size() == 3; }))
        << "the copy holds " << runsOf(copyId).size() << " runs";
    EndConsole();

    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    const std::string copy = std::to_string(copyId);
    EXPECT_EQ(stored->Get("event", copy, "parent"), std::to_string(second))
        << stored->Describe("event", copy);
    EXPECT_EQ(stored->Get("event", copy, "name"), groupName);
    EXPECT_EQ(stored->Get("event", copy, "track"), std::to_string(trackId));
    EXPECT_EQ(stored->KeysWhere("event", "parent", std::to_string(second)).size(), 1u)
        << "groups of the second round";
    // The runs by name: date, finish rule and distance as copied.
    std::map<std::string, std::string> runs;
    for (const std::string& key : stored->KeysWhere("run", "event", copy)) {
        runs[stored->Get("run", key, "name").value_or("")] = key;
    }
    ASSERT_EQ(runs.size(), std::size(planned)) << "runs of the copy";
    for (const Planned& run : planned) {
        SCOPED_TRACE(run.name);
        ASSERT_EQ(runs.count(run.name), 1u);
        const std::string& key = runs[run.name];
        EXPECT_EQ(stored->Get("run", key, "date"), std::to_string(run.moved))
            << "moved from " << run.date << " by " << (int64_t{run.moved} - run.date) << " s; "
            << stored->Describe("run", key);
        EXPECT_EQ(stored->Get("run", key, "finish-method"), std::to_string(run.finishMethod));
        EXPECT_EQ(stored->Get("run", key, "race-distance"), run.finishMethod == 2 ? "12" : "65535");
    }
    // The competitors: the copies without transponders, the originals with theirs.
    // One merge in the copy, over the copies of the practice and the qualifying; the group's
    // own two stay as they were.
    const std::vector<std::string> copyMerges = stored->KeysWhere("merge", "event", copy);
    ASSERT_EQ(copyMerges.size(), 1u) << "merges of the copy";
    EXPECT_EQ(stored->Get("merge", copyMerges[0], "name"), copiedMerge);
    Championship::CMergeDefinition definition;
    ASSERT_TRUE(definition.FromXml(stored->Get("merge", copyMerges[0], "definition").value_or("")))
        << stored->Describe("merge", copyMerges[0]);
    std::vector<std::string> sources;
    for (size_t i = 0; i < definition.GetResultCount(); ++i) {
        sources.push_back(std::to_string(definition.GetResult(i)->GetId()));
    }
    EXPECT_EQ(sources,
              (std::vector<std::string>{runs["Juniors practice"], runs["Juniors qualifying"]}))
        << stored->Describe("merge", copyMerges[0]);
    EXPECT_EQ(stored->KeysWhere("merge", "event", std::to_string(groupId)).size(), 2u);

    const std::vector<std::string> copied = stored->Keys("competitor", copy);
    ASSERT_EQ(copied.size(), std::size(entrants)) << "competitors of the copy";
    for (const Entrant& entrant : entrants) {
        SCOPED_TRACE(entrant.number);
        const std::vector<std::string> holders =
            stored->KeysWhere("competitor", "registration", entrant.registration);
        std::string original;
        std::string duplicate;
        for (const std::string& key : holders) {
            if (key.rfind(std::to_string(groupId) + "/", 0) == 0) {
                original = key;
            } else if (key.rfind(copy + "/", 0) == 0) {
                duplicate = key;
            }
        }
        ASSERT_FALSE(original.empty() || duplicate.empty()) << "holders " << holders.size();
        EXPECT_EQ(stored->Get("competitor", duplicate, "number"), entrant.number);
        EXPECT_EQ(stored->Get("competitor", duplicate, "first-name"), entrant.firstName);
        EXPECT_EQ(stored->Get("competitor", duplicate, "last-name"), entrant.lastName);
        EXPECT_EQ(stored->Get("competitor", duplicate, "class"), "Junior");
        EXPECT_EQ(stored->Get("competitor", duplicate, "transponders"), "")
            << stored->Describe("competitor", duplicate);
        EXPECT_EQ(stored->Get("competitor", original, "transponders"),
                  std::to_string(entrant.transponder));
    }
}

// The values the operator gives every page of the general settings, and the server settings they
// are stored as.
const std::map<std::string, std::string>& SettingsSet() {
    static const std::map<std::string, std::string> settings = {
        {"set_dnf_on_stop", "1"},
        {"dnf_move_to_bottom", "1"},
        {"set_best_in_pit", "1"},
        {"best_skip_second_time", "1"},
        {"sections_times_under_red_flag", "1"},
        {"enable_remote_timing_console", "1"},
        {"ClassifiedText", "Did not qualify"},
        {"Ascending", "0"},
        {"PoleLeft", "0"},
        {"OddRows", "3"},
        {"EvenRows", "1"},
        {"AlphaNumeric", "1"},
        {"Enable Oval", "1"},
        {"Lineup Method", "2"},
        {"Lineup Scheme", "2"},
        {"Enable Sandbagging", "1"},
        {"Sandbagging Time", "90000000"},
        {"transponderusage", "1"},
        {"TemperatureUnit", "1"},
        {"AlKamelCameraHostURLKey", "http://camera.lakeside.test/live"},
        {"hit_normal", "20"},
        {"hit_low", "10"},
        {"hit_critical", "5"},
        {"strength_normal", "95"},
        {"strength_low", "70"},
        {"strenght_critical", "40"},
    };
    return settings;
}

// The I/O terminals of the simulated appliance, and the flag the operator binds to channels.
constexpr int kStartBox = 3;
const std::string kFieldNames[] = {"Entrant", "Tyre brand"};
const std::map<int, uint32_t> kChannelFlags = {{1, 2}, {2, 3}, {3, 4}, {8, 5}};
const std::vector<std::string> kWarningFields = {"20", "10", "5", "95", "70", "40"};

class SettingsDialogView {
public:
    explicit SettingsDialogView(CGeneralSettingsDialog& dialog) : m_dialog(dialog) {}

    template <typename T>
    T& At(int page, int id) const {
        return m_dialog.GetPage(page)->Item<T>(id);
    }

    // The I/O page has the server's answer and the appliance's terminals, the J6 page its
    // switches' states.
    bool HasServerState() const {
        const auto& devices = At<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kDeviceId);
        return devices.isEnabled() && LineOf(devices, kStartBox) >= 0 &&
               At<QCheckBox>(G::kJ6, CJ6Page::kExportId).isEnabled() &&
               At<QCheckBox>(G::kJ6, CJ6Page::kTriggerId).isEnabled();
    }

    // Every page changed as the operator does, through its controls.
    void ChangeEveryPage(bool j6Export, bool j6Trigger) const {
        Type(At<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId), kFieldNames[0]);
        Type(At<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId + 3), kFieldNames[1]);

        SetChecked(At<QCheckBox>(G::kTiming, CTimingGeneralPage::kDnfId), true);
        At<CUTF8ComboBox>(G::kTiming, CTimingGeneralPage::kDnfChoiceId).SetCurSel(1);
        SetChecked(At<QCheckBox>(G::kTiming, CTimingGeneralPage::kBestInPitId), true);
        At<CUTF8ComboBox>(G::kTiming, CTimingGeneralPage::kTieChoiceId).SetCurSel(1);
        SetChecked(At<QCheckBox>(G::kTiming, CTimingGeneralPage::kSectionsUnderRedId), true);
        SetChecked(At<QCheckBox>(G::kTiming, CTimingGeneralPage::kRemoteTimingId), true);

        auto& classified = At<CUTF8ComboBox>(G::kRunDefaults, CRunDefaultsPage::kClassifiedId);
        EXPECT_NE(classified.lineEdit(), nullptr) << "the printout text cannot be typed";
        if (classified.lineEdit() != nullptr) {
            Type(*classified.lineEdit(), SettingsSet().at("ClassifiedText"));
        }

        At<QPushButton>(G::kStartingGrid, CStartingGridPage::kDescendId).click();
        At<QPushButton>(G::kStartingGrid, CStartingGridPage::kRightId).click();
        At<CUTF8ComboBox>(G::kStartingGrid, CStartingGridPage::kOddRowsId).SetCurSel(2);
        At<CUTF8ComboBox>(G::kStartingGrid, CStartingGridPage::kEvenRowsId).SetCurSel(0);
        At<CUTF8ComboBox>(G::kStartingGrid, CStartingGridPage::kPositionsId).SetCurSel(1);

        SetChecked(At<QCheckBox>(G::kOvalDefaults, COvalDefaultsPage::kOvalId), true);
        At<QRadioButton>(G::kOvalDefaults, COvalDefaultsPage::kRaceId).click();
        At<QRadioButton>(G::kOvalDefaults, COvalDefaultsPage::kResultId).click();
        SetChecked(At<QCheckBox>(G::kOvalDefaults, COvalDefaultsPage::kSandbaggingId), true);
        // A minute and a half, its seconds stepped up and down again as with the arrow keys:
        // the page takes what the field shows.
        auto& time = At<CZelDateTimeCtrl>(G::kOvalDefaults, COvalDefaultsPage::kTimeId);
        time.SetDuration(90 * kSecond);
        time.SetCurrentField(DurationFieldModel::Field::kSeconds);
        QTest::keyClick(&time, Qt::Key_Up);
        QTest::keyClick(&time, Qt::Key_Down);

        At<QRadioButton>(G::kTransponder, TransponderSettingsPage::kManualId).click();
        At<CUTF8ComboBox>(G::kDisplay, CDisplaySettingsPage::kTemperatureId).SetCurSel(1);

        SetChecked(At<QCheckBox>(G::kJ6, CJ6Page::kExportId), j6Export);
        SetChecked(At<QCheckBox>(G::kJ6, CJ6Page::kTriggerId), j6Trigger);

        auto& devices = At<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kDeviceId);
        devices.SetCurSel(LineOf(devices, kStartBox));
        SetChecked(At<QCheckBox>(G::kIOEvents, IOEventsPage::kRestrictId), true);
        for (const auto& [channel, flag] : kChannelFlags) {
            auto& box = At<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kFirstChannelId + channel);
            box.SetCurSel(LineOf(box, flag));
        }

        Type(At<CUTF8Edit>(G::kCamera, CameraIntegrationPage::kHostId),
             SettingsSet().at("AlKamelCameraHostURLKey"));
    }

    void TypeWarningLevels(const std::vector<std::string>& levels) const {
        for (size_t i = 0; i < levels.size(); ++i) {
            Type(At<CUTF8Edit>(G::kWarningLevels,
                               CWarningLevelsPage::kFirstFieldId + static_cast<int>(i)),
                 levels[i]);
        }
    }

    // What the pages show, by the setting each control stands for (the field names and the
    // switches of the appliance link as well).
    std::map<std::string, std::string> Shown() const {
        std::map<std::string, std::string> shown;
        const auto flag = [&](int page, int id) {
            return At<QAbstractButton>(page, id).isChecked() ? std::string("1") : "0";
        };
        const auto line = [&](int page, int id) {
            return std::to_string(At<CUTF8ComboBox>(page, id).GetCurSel());
        };
        shown["field 0"] =
            At<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId).GetWindowTextUtf8();
        shown["field 3"] =
            At<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId + 3).GetWindowTextUtf8();
        shown["set_dnf_on_stop"] = flag(G::kTiming, CTimingGeneralPage::kDnfId);
        shown["dnf_move_to_bottom"] = line(G::kTiming, CTimingGeneralPage::kDnfChoiceId);
        shown["set_best_in_pit"] = flag(G::kTiming, CTimingGeneralPage::kBestInPitId);
        shown["best_skip_second_time"] = line(G::kTiming, CTimingGeneralPage::kTieChoiceId);
        shown["sections_times_under_red_flag"] =
            flag(G::kTiming, CTimingGeneralPage::kSectionsUnderRedId);
        shown["enable_remote_timing_console"] =
            flag(G::kTiming, CTimingGeneralPage::kRemoteTimingId);
        shown["ClassifiedText"] =
            At<CUTF8ComboBox>(G::kRunDefaults, CRunDefaultsPage::kClassifiedId).GetWindowTextUtf8();
        shown["Ascending"] = flag(G::kStartingGrid, CStartingGridPage::kAscendId);
        shown["PoleLeft"] = flag(G::kStartingGrid, CStartingGridPage::kLeftId);
        shown["OddRows"] = std::to_string(
            At<CUTF8ComboBox>(G::kStartingGrid, CStartingGridPage::kOddRowsId).GetCurSel() + 1);
        shown["EvenRows"] = std::to_string(
            At<CUTF8ComboBox>(G::kStartingGrid, CStartingGridPage::kEvenRowsId).GetCurSel() + 1);
        shown["AlphaNumeric"] = line(G::kStartingGrid, CStartingGridPage::kPositionsId);
        shown["Enable Oval"] = flag(G::kOvalDefaults, COvalDefaultsPage::kOvalId);
        shown["Lineup Method"] =
            At<QRadioButton>(G::kOvalDefaults, COvalDefaultsPage::kRaceId).isChecked()   ? "2"
            : At<QRadioButton>(G::kOvalDefaults, COvalDefaultsPage::kBackId).isChecked() ? "1"
                                                                                         : "-1";
        shown["Lineup Scheme"] =
            At<QRadioButton>(G::kOvalDefaults, COvalDefaultsPage::kResultId).isChecked() ? "2"
            : At<QRadioButton>(G::kOvalDefaults, COvalDefaultsPage::kTrackOrderId).isChecked()
                ? "1"
                : "-1";
        shown["Enable Sandbagging"] = flag(G::kOvalDefaults, COvalDefaultsPage::kSandbaggingId);
        shown["Sandbagging Time"] = std::to_string(
            At<CZelDateTimeCtrl>(G::kOvalDefaults, COvalDefaultsPage::kTimeId).GetDuration());
        shown["transponderusage"] =
            At<QRadioButton>(G::kTransponder, TransponderSettingsPage::kManualId).isChecked()
                ? "1"
                : "other";
        shown["TemperatureUnit"] = line(G::kDisplay, CDisplaySettingsPage::kTemperatureId);
        shown["AlKamelCameraHostURLKey"] =
            At<CUTF8Edit>(G::kCamera, CameraIntegrationPage::kHostId).GetWindowTextUtf8();
        const char* levels[] = {"hit_normal",      "hit_low",      "hit_critical",
                                "strength_normal", "strength_low", "strenght_critical"};
        for (int i = 0; i < 6; ++i) {
            shown[levels[i]] =
                At<CUTF8Edit>(G::kWarningLevels, CWarningLevelsPage::kFirstFieldId + i)
                    .GetWindowTextUtf8();
        }
        return shown;
    }

    // The I/O page: terminal, restriction and the channels' flags as "<channel>=<flag>".
    std::string ShownIOEvents() const {
        const auto& devices = At<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kDeviceId);
        const int device = devices.GetCurSel();
        std::string text =
            "device " + (device >= 0 ? devices.GetWindowTextUtf8() : "none") + " restrict " +
            (At<QCheckBox>(G::kIOEvents, IOEventsPage::kRestrictId).isChecked() ? "1" : "0");
        for (int channel = 1; channel <= 8; ++channel) {
            const auto& box =
                At<CUTF8ComboBox>(G::kIOEvents, IOEventsPage::kFirstChannelId + channel);
            const int chosen = box.GetCurSel();
            text += " " + std::to_string(channel) + "=" +
                    (chosen >= 0 ? std::to_string(box.GetItemData(chosen)) : "none");
        }
        return text;
    }

    std::string ShownJ6() const {
        return std::string("export ") +
               (At<QCheckBox>(G::kJ6, CJ6Page::kExportId).isChecked() ? "1" : "0") + " trigger " +
               (At<QCheckBox>(G::kJ6, CJ6Page::kTriggerId).isChecked() ? "1" : "0");
    }

private:
    CGeneralSettingsDialog& m_dialog;
};

// What the settings pages are expected to show once the values are stored.
std::map<std::string, std::string> ExpectedShown() {
    std::map<std::string, std::string> shown = SettingsSet();
    shown["field 0"] = kFieldNames[0];
    shown["field 3"] = kFieldNames[1];
    return shown;
}

// The I/O page once the mapping is stored: the device as the page names it, and the channels the
// operator left as they were shown at opening (`opening`, the page's text then).
std::string ExpectedIOEvents(const std::string& device, const std::string& opening) {
    std::string text = "device " + device + " restrict 1";
    for (int channel = 1; channel <= 8; ++channel) {
        const auto flag = kChannelFlags.find(channel);
        std::string shown;
        if (flag != kChannelFlags.end()) {
            shown = std::to_string(flag->second);
        } else {
            const std::string word = " " + std::to_string(channel) + "=";
            const size_t at = opening.find(word);
            shown = at == std::string::npos
                        ? "?"
                        : opening.substr(at + word.size(),
                                         opening.find(' ', at + 1) - at - word.size());
        }
        text += " " + std::to_string(channel) + "=" + shown;
    }
    return text;
}

std::string Describe(const std::map<std::string, std::string>& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        text += "\n  " + key + " = " + value;
    }
    return text;
}

// Step 6: the general settings with the appliance connected. Every page is changed through its
// controls; warning levels 8/12/4 are refused with their message and the dialog stays on that
// page; corrected, OK stores every page. Reopened, the dialog shows what was set, also the I/O
// events the appliance link holds. After a restart of the server another client reads every
// setting and field name, and a console started again shows them all.
TEST_F(SetupSettingsEndToEndTest, GeneralSettingsEveryPage) {
    const ConsoleRace race(3);
    // The appliance offers two I/O terminals.
    m_race.BeforeServerStarts([this] {
        const std::filesystem::path file = m_serverData.Path() / "race.json";
        std::ifstream in(file);
        std::string scenario((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
        in.close();
        ASSERT_EQ(scenario.front(), '{');
        scenario.insert(1, R"("ioTerminals": [{"id": 3, "name": "Start box"},)"
                           R"( {"id": 7, "name": "Pit lane"}], )");
        std::ofstream(file) << scenario;
    });
    // No run is being timed: the field names can be changed.
    m_race.LeaveTheStartToTheOperator();
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CRMComm& comm = Comm();
    FakeServices& services = m_console->Services();
    CJ6DataComm& j6 = *m_console->Main()->GetJ6Comm();

    bool refused = false;
    std::string ioAtOpening;
    std::string unchangedField;
    bool j6Export = false;
    bool j6Trigger = false;
    ModalOperator<CGeneralSettingsDialog> setting(
        [](CGeneralSettingsDialog& dialog) { return SettingsDialogView(dialog).HasServerState(); },
        [&](CGeneralSettingsDialog& dialog) {
            const SettingsDialogView view(dialog);
            EXPECT_TRUE(view.At<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId).isEnabled())
                << "the field names cannot be changed";
            ioAtOpening = view.ShownIOEvents();
            unchangedField =
                view.At<CUTF8Edit>(G::kGeneral, CGeneralPage::kFirstNameId + 1).GetWindowTextUtf8();
            // The switches turned the other way from what the server reported.
            j6Export = !view.At<QCheckBox>(G::kJ6, CJ6Page::kExportId).isChecked();
            j6Trigger = !view.At<QCheckBox>(G::kJ6, CJ6Page::kTriggerId).isChecked();
            view.ChangeEveryPage(j6Export, j6Trigger);
            // Normal below low: refused, the dialog stays on the warning levels.
            view.TypeWarningLevels({"8", "12", "4"});
            dialog.ShowPage(G::kTiming);
            const size_t asked = services.messageBox.shown.size();
            Click(dialog, IDOK);
            // Leaving the last field may have checked its group already: the refusal of OK is
            // the last message.
            refused = services.messageBox.shown.size() > asked && dialog.isVisible() &&
                      dialog.GetCurrentPage() == G::kWarningLevels;
            if (services.messageBox.shown.size() > asked) {
                EXPECT_EQ(services.messageBox.shown.back().text,
                          "Normal warning level must be greater than low warning level");
                EXPECT_EQ(services.messageBox.shown.back().caption, "Invalid warning level value");
            }
            EXPECT_EQ(dialog.GetCurrentPage(), G::kWarningLevels);
            // Nothing of the refused OK left: not even the field names it would have queued.
            EXPECT_FALSE(comm.GetStore().HasPendingModifications());
            view.TypeWarningLevels(kWarningFields);
            Click(dialog, IDOK);
        });
    CDialogLib::Get()->ShowGeneralSettingsDialog();
    ASSERT_TRUE(setting.Acted()) << "the settings dialog did not get the server's state";
    // A fresh server has no terminal and no channel bound.
    EXPECT_EQ(ioAtOpening, "device Not Used restrict 0 1=0 2=0 3=0 4=0 5=0 6=0 7=0 8=0");
    EXPECT_TRUE(refused) << "warning levels 8/12/4 were not refused with a message";
    // The settings in the store of the console running now.
    const auto stored = [&] {
        std::map<std::string, std::string> values;
        for (const auto& [key, value] : SettingsSet()) {
            std::string held;
            values[key] = Comm().GetSetting(key, held) ? held : "(unset)";
        }
        return values;
    };
    // The changed field names in the store of the console running now.
    const auto namesStored = [&] {
        for (const int row : {0, 1}) {
            const CBaseField* field =
                Comm().GetField(CModifyField::kCompetitorFields, row == 0 ? 0 : 3);
            if (field == nullptr || field->GetFieldName() != kFieldNames[row]) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        return stored() == SettingsSet() && namesStored() &&
               j6.GetCompetitorExport() == (j6Export ? 1 : 0) &&
               j6.GetPassingTrigger() == (j6Trigger ? 1 : 0);
    })) << "the console's store holds:"
        << Describe(stored()) << "\nexport " << j6.GetCompetitorExport() << " trigger "
        << j6.GetPassingTrigger();

    // Whether the running console's J6 link has heard of both switches from the server.
    const auto switchesReported = [&] {
        CMain* main = m_console->Main();
        const CJ6DataComm* switches = main != nullptr ? main->GetJ6Comm() : nullptr;
        return switches != nullptr && switches->IsCompetitorExportReported() &&
               switches->IsPassingTriggerReported();
    };

    // Reopened: the values set. `connected`: the appliance is connected (else the I/O page waits
    // for the server's answer only). The new field names and transponder usage make the result
    // manager let its clients go: the administration removes its pages, cancelling a dialog open
    // then, and builds them again; the operator then opens the dialog again.
    const auto reopen = [&](bool connected, const std::string& screenshot, std::string& io,
                            std::string& j6Shown, std::map<std::string, std::string>& shown) {
        for (int opened = 0; opened < 3; ++opened) {
            // The dialog reads the store as it opens: the administration with its pages, its
            // store holding what was set. The J6 page too takes the switches as the server
            // reported them then, and keeps them disabled while none was: a console just
            // started may hear of them after its data.
            if (!ConsoleUnderTest::RunUntil([&] {
                    CMain* main = m_console->Main();
                    return main != nullptr && !main->IsRemovalPending() &&
                           m_console->ResultPage() != nullptr && stored() == SettingsSet() &&
                           namesStored() && switchesReported();
                })) {
                ADD_FAILURE() << "the console's store holds:" << Describe(stored())
                              << "\nJ6 switches reported: " << switchesReported();
                return false;
            }
            const int pages = m_console->RegistrationPagesMade();
            ModalOperator<CGeneralSettingsDialog> looking(
                [connected](CGeneralSettingsDialog& dialog) {
                    const SettingsDialogView view(dialog);
                    return connected
                               ? view.HasServerState()
                               : dialog.Model()->IOEvents().HasAnswer() &&
                                     view.At<QCheckBox>(G::kJ6, CJ6Page::kExportId).isEnabled();
                },
                [&](CGeneralSettingsDialog& dialog) {
                    const SettingsDialogView view(dialog);
                    shown = view.Shown();
                    io = view.ShownIOEvents();
                    j6Shown = view.ShownJ6();
                    if (!screenshot.empty()) {
                        dialog.ShowPage(G::kIOEvents);
                        QCoreApplication::processEvents();
                        WriteScreenshot(dialog, screenshot);
                    }
                    Click(dialog, IDCANCEL);
                });
            CDialogLib::Get()->ShowGeneralSettingsDialog();
            if (looking.Acted()) {
                return true;
            }
            if (!ConsoleUnderTest::RunUntil(
                    [&] { return m_console->RegistrationPagesMade() > pages; })) {
                return false;
            }
        }
        return false;
    };
    const std::string j6Expected =
        std::string("export ") + (j6Export ? "1" : "0") + " trigger " + (j6Trigger ? "1" : "0");
    {
        std::string io;
        std::string j6Shown;
        std::map<std::string, std::string> shown;
        ASSERT_TRUE(reopen(true, "settings", io, j6Shown, shown))
            << "the dialog did not open again";
        EXPECT_EQ(shown, ExpectedShown()) << "shown:" << Describe(shown);
        EXPECT_EQ(io, ExpectedIOEvents("Start box", ioAtOpening));
        EXPECT_EQ(j6Shown, j6Expected);
    }
    EndConsole();

    std::string why;
    const std::optional<StoredData> read = m_reader.RestartAndRead(why);
    ASSERT_TRUE(read) << why;
    for (const auto& [key, value] : SettingsSet()) {
        EXPECT_EQ(read->Get("setting", key, "value"), value) << key;
    }
    EXPECT_EQ(read->Get("field", "3/0", "name"), kFieldNames[0]) << read->Describe("field", "3/0");
    EXPECT_EQ(read->Get("field", "3/3", "name"), kFieldNames[1]) << read->Describe("field", "3/3");
    EXPECT_EQ(read->Get("field", "3/1", "name"), unchangedField)
        << "a field name not changed: " << read->Describe("field", "3/1");

    // A console started again on the restarted server shows them all. The server connects to
    // the appliance only when told: the I/O page shows the mapping the server kept, disabled,
    // with the terminal it names but cannot list.
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    {
        std::string io;
        std::string j6Shown;
        std::map<std::string, std::string> shown;
        ASSERT_TRUE(reopen(false, "", io, j6Shown, shown))
            << "the dialog did not open after the restart";
        EXPECT_EQ(shown, ExpectedShown()) << "shown:" << Describe(shown);
        EXPECT_EQ(io, ExpectedIOEvents("Unknown name (3)", ioAtOpening));
        EXPECT_EQ(j6Shown, j6Expected);
    }
    EndConsole();
}

// The race of the translation and section steps: four cars with club transponders over a finish
// line and a split, seven laps each; the split and the line form one section.
class SectionRace {
public:
    static constexpr uint32_t kFinish = 257;
    static constexpr uint32_t kSplit = 258;
    static constexpr size_t kCars = 4;
    static constexpr uint32_t kFirstTransponder = 1'234'561;

    SectionRace() {
        const double lead = LiveRace::Lead();
        m_case
            .Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]},)"
                   R"( {"id": 258, "name": "Split"}],)"
                   R"( "sections": [{"id": 1, "name": "Sector 1", "entry": 257, "exit": 258}]})")
            .Run(R"({"flags": ["startOnFlag"]})")
            .Settings(R"({"transponderusage": 0})");
        for (size_t car = 0; car < kCars; ++car) {
            const uint32_t transponder = kFirstTransponder + static_cast<uint32_t>(car);
            m_case.Competitor(static_cast<uint32_t>(car + 1), Number(car), transponder);
            double at = lead + 0.4 + 0.2 * static_cast<double>(car);
            for (int lap = 0; lap <= 7; ++lap) {
                const double pace = 4.0 + 0.3 * static_cast<double>(car) +
                                    0.1 * static_cast<double>((car + static_cast<size_t>(lap)) % 3);
                if (lap > 0) {
                    at += pace;
                }
                m_case.Passing(at, transponder, kFinish);
                if (lap < 7) {
                    m_case.Passing(at + pace / 2, transponder, kSplit);
                }
                m_end = std::max(m_end, at);
            }
        }
    }

    const RaceCaseText& Case() const { return m_case; }
    double End() const { return m_end; }
    static std::string Number(size_t car) { return std::to_string(31 + car); }

private:
    RaceCaseText m_case{"sections"};
    double m_end = 0;
};

// Step 7, the rest: while the race runs, a translation is added whose transponder comes from the
// decoder's next passing; once the run is stopped, the operator has the race's section show time
// and speed, and the console's result views come back after the result manager rebuilt them.
// After a restart of the server another client reads the translation and the section's flags.
TEST_F(SetupSettingsEndToEndTest, TranslationAndSectionDisplay) {
    const SectionRace race;
    ASSERT_NO_FATAL_FAILURE(
        m_race.Begin(race.Case(), {{1, SectionRace::kFinish}, {2, SectionRace::kSplit}}));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CRMComm& comm = Comm();
    ZProfile* profile = ZProfile::Current();
    ASSERT_NE(profile, nullptr);
    // The operator's console takes a new translation's transponder from the decoder.
    profile->WriteProfileInt(CTranslationDialog::kProfileSection, CTranslationDialog::kProfileEntry,
                             1);

    std::string code;
    ModalOperator<CTranslationDialog> translating(
        [](CTranslationDialog& dialog) { return !dialog.CodeEdit().GetWindowTextUtf8().empty(); },
        [&](CTranslationDialog& dialog) {
            code = dialog.CodeEdit().GetWindowTextUtf8();
            Type(dialog.ShortNumberEdit(), "7");
            Click(dialog, IDOK);
        });
    EXPECT_EQ(CDialogLib::Get()->NewTranslation(), IDOK);
    ASSERT_TRUE(translating.Acted()) << "no decoder passing filled the transponder";
    const uint32_t number = TranslationModel::ReadCode(code);
    EXPECT_TRUE(number >= SectionRace::kFirstTransponder &&
                number < SectionRace::kFirstTransponder + SectionRace::kCars)
        << "the transponder " << code << " is none of the race's";
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        const CBaseTxTranslation* translation = comm.FindTxTranslation(number);
        return translation != nullptr && translation->GetText() == "7";
    })) << "the translation did not come back to the console's store";

    // The race ends and the run is stopped.
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return CaseTime() > race.End() + 0.5; },
        std::chrono::milliseconds(static_cast<int64_t>((race.End() + 1 - CaseTime()) * 1000)) +
            ConsoleUnderTest::Wait()));
    ASSERT_TRUE(m_race.Tell("stop"));
    const uint32_t runId = m_race.RunId();
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        CRun* run = comm.FindRun(runId);
        return run != nullptr && (run->GetFlags() & CBaseRun::kFlagStopped) != 0;
    })) << "the console's store does not show the run stopped";

    std::vector<std::string> numbers;
    for (size_t car = 0; car < SectionRace::kCars; ++car) {
        numbers.push_back(SectionRace::Number(car));
    }
    std::sort(numbers.begin(), numbers.end());
    const auto listed = [](const RaceResultsWindow& results) {
        std::vector<std::string> cells = results.Cells("lgHeader_No");
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    auto results =
        std::make_unique<RaceResultsWindow>(*m_console->Frame(), *m_console->Main(), runId);
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return listed(*results) == numbers; }))
        << "the results list shows " << listed(*results).size() << " competitors";

    CRun* run = comm.FindRun(runId);
    ASSERT_NE(run, nullptr);
    Cevent* event = comm.FindEvent(run->GetEventId());
    ASSERT_NE(event, nullptr);
    const uint32_t trackId = event->GetTrackId();
    CTrack* track = comm.FindTrack(trackId);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->GetSections().GetCount(), 1u);
    const CBaseSection* section = track->GetSections().GetAt(0);
    const uint32_t sectionId = section->GetId();
    const uint8_t flagsBefore = section->GetFlags();
    ASSERT_EQ(flagsBefore & CBaseSection::kShowTimeAndSpeed, 0);
    const int pagesBefore = m_console->ResultPagesMade();

    // The section list's Edit: the section dialog on the section, Show "Time and Speed".
    {
        CSectionDialog dialog(m_console->Frame());
        dialog.SetData(&comm.GetStore(), track, sectionId, false);
        ModalOperator<CSectionDialog> showing(
            [](CSectionDialog&) { return true; },
            [&](CSectionDialog& shown) {
                auto* box = dynamic_cast<CUTF8ComboBox*>(shown.GetDlgItem(CSectionDialog::kShowId));
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->GetCurSel(), 0) << "shows time";
                box->SetCurSel(2);
                // The race's section came without a short description, which OK requires.
                auto* shortName =
                    dynamic_cast<CUTF8Edit*>(shown.GetDlgItem(CSectionDialog::kShortNameId));
                ASSERT_NE(shortName, nullptr);
                EXPECT_EQ(shortName->GetWindowTextUtf8(), "");
                Type(*shortName, "S1");
                const size_t told = m_console->Services().messageBox.shown.size();
                Click(shown, IDOK);
                if (shown.isVisible()) {
                    const auto& messages = m_console->Services().messageBox.shown;
                    ADD_FAILURE() << "the section dialog stayed open"
                                  << (messages.size() > told ? ": " + messages.back().text : "");
                    CZelDialog::CancelAllModalDialogs();
                }
            });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        ASSERT_TRUE(showing.Acted());
    }
    // Every client of the result manager is let go and comes back: the results list loses
    // its run, the administration builds its pages again, and a list opened then shows the run.
    EXPECT_TRUE(ConsoleUnderTest::RunUntil([&] { return !results->IsOpen(); }))
        << "the result views were not rebuilt: the list still shows the run";
    EXPECT_TRUE(ConsoleUnderTest::RunUntil([&] {
        return m_console->ResultPagesMade() > pagesBefore && m_console->ResultPage() != nullptr;
    })) << "the result page did not come back";
    results.reset();
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        CTrack* held = comm.FindTrack(trackId);
        return held != nullptr && held->GetSections().GetCount() == 1 &&
               (held->GetSections().GetAt(0)->GetFlags() & CBaseSection::kShowTimeAndSpeed) != 0;
    })) << "the section's flags did not come back to the console's store";
    results = std::make_unique<RaceResultsWindow>(*m_console->Frame(), *m_console->Main(), runId);
    EXPECT_TRUE(ConsoleUnderTest::RunUntil([&] { return listed(*results) == numbers; }))
        << "after the rebuild the results list shows " << listed(*results).size() << " competitors";
    results.reset();
    EndConsole();

    std::string why;
    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    EXPECT_EQ(stored->Get("translation", std::to_string(number), "text"), "7");
    EXPECT_EQ(stored->Count("translation"), 1u);
    const std::vector<std::string> sections = stored->Keys("section", std::to_string(trackId));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(stored->Get("section", sections[0], "flags"),
              std::to_string(flagsBefore | CBaseSection::kShowTimeAndSpeed))
        << stored->Describe("section", sections[0]);
    EXPECT_EQ(stored->Get("section", sections[0], "short-name"), "S1");
    EXPECT_EQ(stored->Get("section", sections[0], "name"), "Sector 1");
    EXPECT_EQ(stored->Get("section", sections[0], "entry"), std::to_string(SectionRace::kFinish));
    EXPECT_EQ(stored->Get("section", sections[0], "exit"), std::to_string(SectionRace::kSplit));
}

}  // namespace
