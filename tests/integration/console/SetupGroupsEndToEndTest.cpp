// An operator sets up the groups, runs and competitors of an event with the console against the
// real timing server: the group wizard driven through its pages and the run properties dialog
// it opens, then the competitor editor with its driver identification dialog. Another client
// reads what the server stored after a restart. Each test has its own data folders and ports;
// every wait has a time-out, and a failure names what was awaited, with every process's log.
#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/events/AutoFinishRules.h"
#include "console/events/CarDriverDialog.h"
#include "console/events/DriverIDDialog.h"
#include "console/events/EventDialogs.h"
#include "console/events/EventTreeCtrl.h"
#include "console/events/GroupFinishPage.h"
#include "console/events/GroupGeneralPage.h"
#include "console/events/GroupRunPage.h"
#include "console/events/GroupWizardDialog.h"
#include "console/events/QualificationCodec.h"
#include "console/events/RunDialog.h"
#include "console/events/RunDialogModel.h"
#include "console/events/RunFinishPage.h"
#include "console/events/RunIgnoreTimelinePage.h"
#include "console/events/RunQualifiedPage.h"
#include "console/setup/GeneralSettingsDialog.h"
#include "console/setup/SettingsPage.h"
#include "console/setup/TransponderSettingsPage.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelStatic.h"
#include "core/comm/RMComm.h"
#include "core/comm/TransponderUsage.h"
#include "core/foundation/Crc16.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/integration/StoredDataReader.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/SetupEventEndToEndTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QPointer>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFinishLine = 257;
constexpr uint32_t kSplit = 258;
constexpr uint32_t kDatabase = CBaseEvent::kCompetitorDatabaseId;
constexpr const char* kNoTime = "9223372036854775807";

// The event the operator sets up: its track has a finish line and a split, and the event holds
// one run of its own, not started; nobody races.
RaceCaseText EventCase() {
    RaceCaseText event("groups");
    event
        .Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]},
                                 {"id": 258, "name": "Split", "order": 1}]})")
        .Run(R"({"flags": ["startOnFlag"]})")
        .Settings(R"({"transponderusage": 0})");
    return event;
}

// Seconds since 1970 of a day and time of day in universal time, as the console's local time
// is here.
uint32_t At(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<uint32_t>(timegm(&tm));
}

// The operator at the dialogs the console opens modally, one step after the other: a step acts
// once the top modal dialog is of its type and ready for it (its data has come). The act runs
// from the event loop, not from the look-out's timer, so that a dialog it opens in turn is met
// by the next step. Should a step not be met within the console's time-out, every modal dialog
// is cancelled and the step is named. User interface thread.
class OperatorScript {
public:
    OperatorScript() {
        m_look.setInterval(10);
        QObject::connect(&m_look, &QTimer::timeout, [this] { Look(); });
    }

    template <typename Dialog>
    OperatorScript& Then(std::string what, std::function<bool(Dialog&)> ready,
                         std::function<void(Dialog&)> act) {
        m_steps.push_back({std::move(what), [ready, act]() -> std::function<void()> {
                               const auto& stack = CZelDialog::ModalStack();
                               auto* dialog =
                                   stack.empty() ? nullptr : dynamic_cast<Dialog*>(stack.back());
                               if (dialog == nullptr || !ready(*dialog)) {
                                   return {};
                               }
                               QPointer<QWidget> alive(dialog);
                               return [alive, dialog, act] {
                                   if (alive) {
                                       act(*dialog);
                                   }
                               };
                           }});
        return *this;
    }

    void Start() {
        m_started = std::chrono::steady_clock::now();
        m_look.start();
    }
    bool Done() const { return m_next == m_steps.size(); }
    // The step not met, for the failure message.
    std::string Awaited() const {
        return m_next < m_steps.size() ? m_steps[m_next].what + (m_timedOut ? " (timed out)" : "")
                                       : "nothing";
    }

private:
    struct Step {
        std::string what;
        std::function<std::function<void()>()> find;
    };

    void Look() {
        if (m_next >= m_steps.size()) {
            m_look.stop();
            return;
        }
        if (std::function<void()> act = m_steps[m_next].find()) {
            ++m_next;
            m_started = std::chrono::steady_clock::now();
            QTimer::singleShot(0, &m_look, act);
            return;
        }
        if (std::chrono::steady_clock::now() - m_started > ConsoleUnderTest::Wait()) {
            m_look.stop();
            m_timedOut = true;
            CZelDialog::CancelAllModalDialogs();
        }
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_look;
    std::chrono::steady_clock::time_point m_started;
    bool m_timedOut = false;
};

// The dialog's control of the kind; the test fails when it has none.
template <typename Control>
Control& Item(const CZelDialog& dialog, int id) {
    auto* control = dynamic_cast<Control*>(dialog.GetDlgItem(id));
    if (control == nullptr) {
        ADD_FAILURE() << "the dialog has no control " << id << " of the kind asked";
        static Control none;
        return none;
    }
    return *control;
}

void Type(const CZelDialog& dialog, int id, const std::string& text) {
    if (auto* edit = dynamic_cast<CUTF8Edit*>(dialog.GetDlgItem(id))) {
        edit->SetWindowTextUtf8(text);
    } else {
        ADD_FAILURE() << "the dialog has no edit " << id;
    }
}

// The item of the combo box that carries the value; -1 when none does.
int ItemOf(const CUTF8ComboBox& combo, int64_t value) {
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (combo.GetItemData(i) == value) {
            return i;
        }
    }
    return -1;
}

// Keeps competitor lists open in the console's store, as a window showing them does, and knows
// which of them have come: a list that loads tells its observers it was reloaded.
class OpenLists : public CCompetitorsObserver {
public:
    explicit OpenLists(CRMComm& comm) : m_comm(comm) {}

    // Opens the list of the event (a group, the database) or run.
    void Open(uint32_t owner) {
        m_owners.insert(owner);
        Reopen();
    }
    // Whether every list opened has come; opens those of records the store made anew.
    bool Loaded() {
        Reopen();
        for (const uint32_t owner : m_owners) {
            if (m_loaded.count(Subject(owner)) == 0) {
                return false;
            }
        }
        return true;
    }

    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject, int64_t) override {
        if (kind == kChangeReloaded) {
            m_loaded.insert(subject);
        }
    }
    void OnSubjectDestroyed(CCompetitorsSubject* subject) override { m_loaded.erase(subject); }

private:
    CCompetitorsSubject* Subject(uint32_t owner) const {
        if (owner != kDatabase && (owner & 0x40000000u) != 0) {
            return m_comm.FindRun(owner);
        }
        return m_comm.FindEvent(owner);
    }
    // Attaching is kept once per subject; a null subject is passed over.
    void Reopen() {
        for (const uint32_t owner : m_owners) {
            Attach(Subject(owner));
        }
    }

    CRMComm& m_comm;
    std::set<uint32_t> m_owners;
    std::set<CCompetitorsSubject*> m_loaded;
};

class SetupGroupsEndToEndTest : public SetupEventEndToEndTest {
protected:
    void SetUp() override { m_race.LeaveTheStartToTheOperator(); }

    // The console in this process against the server, once its pages are built; then the real
    // group wizard in place of the stand-in that cancels the one the registration page may open
    // by itself for an event without groups.
    void StartConsoleWithGroupWizard() {
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        m_groupWizard.reset();
        RegisterEventDialogs();
    }

    CRMComm& Comm() const { return *m_console->Main()->GetRMComm(); }

    // The event of the race's run.
    uint32_t EventId() const {
        CRun* run = Comm().FindRun(m_race.RunId());
        return run != nullptr ? run->GetEventId() : 0;
    }

    // The event's groups by name, as the console's store holds them.
    std::map<std::string, uint32_t> GroupsOf(uint32_t eventId) const {
        std::map<std::string, uint32_t> groups;
        for (Cevent* event = Comm().GetFirstEvent(); event != nullptr;
             event = Comm().GetNextEvent()) {
            if (event->GetParentId() == eventId) {
                groups[event->GetEventName()] = event->GetId();
            }
        }
        return groups;
    }

    // The group's runs by name, as the console's store holds them.
    std::map<std::string, uint32_t> RunsOf(uint32_t groupId) const {
        std::map<std::string, uint32_t> runs;
        for (CRun* run = Comm().GetFirstRun(); run != nullptr; run = Comm().GetNextRun()) {
            if (run->GetEventId() == groupId) {
                runs[run->GetRunName()] = run->GetId();
            }
        }
        return runs;
    }
};

// What the registration page's event trees show: each item as "<parent text>/<text>", the top
// items as their text.
std::set<std::string> EventTreeItems() {
    std::set<std::string> items;
    const std::function<void(QTreeWidgetItem*, const std::string&)> walk =
        [&](QTreeWidgetItem* item, const std::string& parent) {
            const std::string text = item->text(0).toStdString();
            items.insert(parent.empty() ? text : parent + "/" + text);
            for (int i = 0; i < item->childCount(); ++i) {
                walk(item->child(i), text);
            }
        };
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* tree = dynamic_cast<CEventTreeCtrl*>(widget)) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                walk(tree->topLevelItem(i), "");
            }
        }
    }
    return items;
}

// A prepared run's details on the wizard's runs page, as the operator types them.
struct RunDetails {
    const char* name;
    int type;
    const char* shortName;
    QDate date;
    QTime time;
};

void TypeDetails(CGroupRunPage& page, const RunDetails& run) {
    page.NameEdit().SetWindowTextUtf8(run.name);
    page.TypeList().setCurrentIndex(run.type);
    page.ShortNameEdit().SetWindowTextUtf8(run.shortName);
    page.DateEdit().setDate(run.date);
    page.TimeEdit().setTime(run.time);
}

// Step 3: the group wizard opened for the event, through its pages: a group of a practice, a
// qualifying run and a race, the race given auto finish on laps, a qualification rule and an
// ignored timeline in the run properties dialog its Advanced button opens; then "Create another
// group" once, for a group of one race. After a restart of the server another client reads the
// groups and their runs with exactly those settings.
TEST_F(SetupGroupsEndToEndTest, GroupWizard) {
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(EventCase(), {{1, kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsoleWithGroupWizard());
    CRMComm& comm = Comm();
    const uint32_t eventId = EventId();
    ASSERT_NE(eventId, 0u) << "the console's store does not hold the race's run";
    const Cevent* event = comm.FindEvent(eventId);
    ASSERT_NE(event, nullptr);
    const uint32_t trackId = event->GetTrackId();
    const CRun* defaults = comm.GetDefaultRun();
    ASSERT_NE(defaults, nullptr) << "the console's store holds no default run";
    const uint32_t defaultFlags = defaults->GetFlags();
    const int defaultFinish = defaults->GetFinishMethod();
    const int defaultQualification = defaults->GetQualificationType();
    EXPECT_NE(defaults->GetType(), 2) << "the default run is a race before the wizard";

    const QDate day(2027, 6, 12);
    const RunDetails seniors[] = {{"Practice", 0, "PR", day, QTime(9, 30)},
                                  {"Qualifying", 1, "QU", day, QTime(11, 0)},
                                  {"Race", 2, "RA", day, QTime(14, 15)}};
    const RunDetails junior = {"Junior race", 2, "JR", day.addDays(1), QTime(16, 5)};
    OperatorScript script;
    script
        .Then<CGroupWizardDialog>(
            "the first group wizard's first page",
            [](CGroupWizardDialog& wizard) { return wizard.GetCurrentIndex() == 0; },
            [&](CGroupWizardDialog& wizard) {
                auto& general = *dynamic_cast<CGroupGeneralPage*>(wizard.GetPage(0));
                EXPECT_EQ(general.NameEdit().GetWindowTextUtf8(), "New group");
                // Without a name the wizard stays on its first page.
                general.NameEdit().SetWindowTextUtf8("");
                wizard.NextButton().click();
                EXPECT_EQ(wizard.GetCurrentIndex(), 0) << "Next without a group name";
                general.NameEdit().SetWindowTextUtf8("Seniors");
                general.DescriptionEdit().SetWindowTextUtf8("Over 16\r\nTwo heats a day");
                wizard.NextButton().click();
                ASSERT_EQ(wizard.GetCurrentIndex(), 1);
                EXPECT_EQ(wizard.SubtitleStatic().GetWindowTextUtf8(),
                          "Select the runs for \"Seniors\"");
                auto& runs = *dynamic_cast<CGroupRunPage*>(wizard.GetPage(1));
                ASSERT_EQ(runs.RunList().topLevelItemCount(), 1);
                TypeDetails(runs, seniors[0]);
                for (size_t i = 1; i < std::size(seniors); ++i) {
                    Click(runs, CGroupRunPage::kAddRunId);
                    EXPECT_EQ(runs.NameEdit().GetWindowTextUtf8(), "New run");
                    EXPECT_EQ(runs.TypeList().currentIndex(), seniors[i - 1].type)
                        << "the new run takes the type shown for the one before";
                    TypeDetails(runs, seniors[i]);
                }
                ASSERT_EQ(runs.RunList().topLevelItemCount(), 3);
                EXPECT_EQ(runs.RunList().topLevelItem(2)->text(1).toStdString(), "Race");
                QApplication::processEvents();
                WriteScreenshot(wizard, "group-wizard");
                // The race's other settings in the run properties dialog (the next step).
                Click(runs, CGroupRunPage::kAdvancedId);
                EXPECT_EQ(runs.NameEdit().GetWindowTextUtf8(), "Race")
                    << "the details after the run properties dialog";
                wizard.NextButton().click();
                EXPECT_EQ(wizard.GetCurrentIndex(), 2);
            })
        .Then<CRunDialog>(
            "the race's run properties dialog", [](CRunDialog&) { return true; },
            [&](CRunDialog& dialog) {
                dialog.ShowTab(RunDialogModel::kFinishPage);
                auto& finish =
                    *dynamic_cast<CRunFinishPage*>(dialog.GetPage(RunDialogModel::kFinishPage));
                const int onLaps = ItemOf(finish.RuleCombo(), AutoFinishRules::kLaps);
                ASSERT_GE(onLaps, 0) << "a race offers auto finish on laps";
                finish.RuleCombo().SetCurSel(onLaps);
                EXPECT_TRUE(finish.LapsEdit().isEnabled());
                finish.LapsEdit().SetWindowTextUtf8("12");

                dialog.ShowTab(RunDialogModel::kQualificationPage);
                auto& qualified = *dynamic_cast<CRunQualifiedPage*>(
                    dialog.GetPage(RunDialogModel::kQualificationPage));
                const int minimumLaps =
                    ItemOf(qualified.CriterionCombo(), QualificationCodec::kMinimumLaps);
                ASSERT_GE(minimumLaps, 0) << "a race offers a minimum of laps";
                qualified.CriterionCombo().SetCurSel(minimumLaps);
                qualified.OnCriterionPicked();
                EXPECT_EQ(qualified.ValueEdit().GetWindowTextUtf8(), "30");
                qualified.ValueEdit().SetWindowTextUtf8("8");

                dialog.ShowTab(RunDialogModel::kTimelinesPage);
                auto& timelines = *dynamic_cast<CRunIgnoreTimelinePage*>(
                    dialog.GetPage(RunDialogModel::kTimelinesPage));
                QTreeWidget& list = timelines.List();
                ASSERT_EQ(list.topLevelItemCount(), 2) << "the event track's timelines";
                for (int row = 0; row < list.topLevelItemCount(); ++row) {
                    QTreeWidgetItem* line = list.topLevelItem(row);
                    EXPECT_EQ(line->checkState(0), Qt::Checked) << line->text(1).toStdString();
                    if (line->text(1) == "Split") {
                        line->setCheckState(0, Qt::Unchecked);
                    }
                }
                Click(dialog, IDOK);
            })
        .Then<CGroupWizardDialog>(
            "the first group created with its runs, and the default run a race",
            [&comm](CGroupWizardDialog& wizard) {
                // The race edited in the run properties dialog made the default run's type a
                // race, sent with the group: the next group's first run starts as one.
                const CRun* defaultRun = comm.GetDefaultRun();
                return wizard.GetCurrentIndex() == 2 && wizard.NextButton().isEnabled() &&
                       defaultRun != nullptr && defaultRun->GetType() == 2;
            },
            [](CGroupWizardDialog& wizard) {
                EXPECT_EQ(wizard.NextButton().GetWindowTextUtf8(), "Finish");
                auto& finish = *dynamic_cast<CGroupFinishPage*>(wizard.GetPage(2));
                auto* finished = dynamic_cast<QAbstractButton*>(
                    finish.GetDlgItem(CGroupFinishPage::kFinishedId));
                EXPECT_TRUE(finished != nullptr && finished->isChecked())
                    << "\"Finished creating groups and runs\" is chosen at first";
                Click(finish, CGroupFinishPage::kAnotherId);
                wizard.NextButton().click();
            })
        .Then<CGroupWizardDialog>(
            "the second group wizard's first page",
            [](CGroupWizardDialog& wizard) { return wizard.GetCurrentIndex() == 0; },
            [&](CGroupWizardDialog& wizard) {
                auto& general = *dynamic_cast<CGroupGeneralPage*>(wizard.GetPage(0));
                EXPECT_EQ(general.NameEdit().GetWindowTextUtf8(), "New group");
                general.NameEdit().SetWindowTextUtf8("Juniors");
                wizard.NextButton().click();
                ASSERT_EQ(wizard.GetCurrentIndex(), 1);
                auto& runs = *dynamic_cast<CGroupRunPage*>(wizard.GetPage(1));
                ASSERT_EQ(runs.RunList().topLevelItemCount(), 1) << "a fresh first run";
                EXPECT_EQ(runs.NameEdit().GetWindowTextUtf8(), "New run");
                EXPECT_EQ(runs.TypeList().currentIndex(), 2) << "the default run's type";
                TypeDetails(runs, junior);
                wizard.NextButton().click();
                EXPECT_EQ(wizard.GetCurrentIndex(), 2);
            })
        .Then<CGroupWizardDialog>(
            "the second group created with its run",
            [](CGroupWizardDialog& wizard) {
                return wizard.GetCurrentIndex() == 2 && wizard.NextButton().isEnabled();
            },
            [](CGroupWizardDialog& wizard) { wizard.NextButton().click(); });
    script.Start();
    CDialogLib::Get()->NewGroupWizard(eventId);
    ASSERT_TRUE(script.Done()) << "awaited: " << script.Awaited();

    std::map<std::string, uint32_t> groups;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        groups = GroupsOf(eventId);
        return groups.size() == 2 && RunsOf(groups["Seniors"]).size() == 3 &&
               RunsOf(groups["Juniors"]).size() == 1;
    })) << "the groups and runs did not come back to the console's store";
    // The registration page's event tree shows the groups with their runs.
    m_console->ShowPage(m_console->RegistrationPage());
    // Runs by their start time and name.
    const std::set<std::string> shown = {"Seniors/09:30 - Practice", "Seniors/11:00 - Qualifying",
                                         "Seniors/14:15 - Race", "Juniors/16:05 - Junior race"};
    std::set<std::string> tree;
    EXPECT_TRUE(ConsoleUnderTest::RunUntil([&] {
        tree = EventTreeItems();
        return std::includes(tree.begin(), tree.end(), shown.begin(), shown.end());
    })) << "the event tree shows "
        << ::testing::PrintToString(tree);
    const std::map<std::string, uint32_t> seniorRuns = RunsOf(groups["Seniors"]);
    const uint32_t juniorRun = RunsOf(groups["Juniors"]).begin()->second;
    EndConsole();

    std::string why;
    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    const auto field = [&](const char* kind, uint32_t id, const char* name) {
        return stored->Get(kind, std::to_string(id), name).value_or("(none)");
    };
    for (const auto& [name, description] : std::map<std::string, std::string>{
             {"Seniors", "Over 16\r\nTwo heats a day"}, {"Juniors", ""}}) {
        const uint32_t group = groups[name];
        EXPECT_EQ(field("event", group, "name"), name);
        EXPECT_EQ(field("event", group, "description"), description);
        EXPECT_EQ(field("event", group, "parent"), std::to_string(eventId));
        EXPECT_EQ(field("event", group, "track"), std::to_string(trackId));
    }
    EXPECT_EQ(stored->KeysWhere("run", "event", std::to_string(groups["Seniors"])).size(), 3u);
    for (const RunDetails& run : seniors) {
        const uint32_t id = seniorRuns.at(run.name);
        SCOPED_TRACE(run.name);
        EXPECT_EQ(field("run", id, "type"), std::to_string(run.type));
        EXPECT_EQ(field("run", id, "short-name"), run.shortName);
        EXPECT_EQ(field("run", id, "date"),
                  std::to_string(At(2027, 6, 12, run.time.hour(), run.time.minute())));
    }
    // The practice and the qualifying run are the default run's copies.
    for (const char* name : {"Practice", "Qualifying"}) {
        const uint32_t id = seniorRuns.at(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(field("run", id, "flags"), std::to_string(defaultFlags));
        EXPECT_EQ(field("run", id, "finish-method"), std::to_string(defaultFinish));
        EXPECT_EQ(field("run", id, "qualification-type"), std::to_string(defaultQualification));
        EXPECT_EQ(field("run", id, "ignored-timelines"), "");
    }
    // The race: what the run properties dialog set.
    const uint32_t race = seniorRuns.at("Race");
    EXPECT_EQ(field("run", race, "finish-method"), std::to_string(AutoFinishRules::kLaps));
    EXPECT_EQ(field("run", race, "race-distance"), "12");
    EXPECT_EQ(field("run", race, "race-time"), kNoTime);
    EXPECT_EQ(field("run", race, "qualification-type"),
              std::to_string(QualificationCodec::kMinimumLaps));
    EXPECT_EQ(field("run", race, "qualification-value"), "8");
    EXPECT_EQ(field("run", race, "ignored-timelines"), std::to_string(kSplit));
    const uint32_t raceFlags = static_cast<uint32_t>(std::stoul(field("run", race, "flags")));
    // Counting under yellow is set on every save; no single competitor qualifying; the start
    // method and the first passing as the default run has them.
    EXPECT_NE(raceFlags & 0x10u, 0u) << raceFlags;
    EXPECT_EQ(raceFlags & AutoFinishRules::kSingleCompetitorBit, 0u) << raceFlags;
    EXPECT_EQ(raceFlags & 0x1068u, defaultFlags & 0x1068u) << raceFlags;
    // The second group's one run.
    EXPECT_EQ(field("run", juniorRun, "name"), junior.name);
    EXPECT_EQ(field("run", juniorRun, "type"), "2");
    EXPECT_EQ(field("run", juniorRun, "date"), std::to_string(At(2027, 6, 13, 16, 5)));
    EXPECT_EQ(field("run", juniorRun, "ignored-timelines"), "");
}

// A competitor as the operator enters it in the editor.
struct Entrant {
    const char* number;
    const char* firstName;
    const char* lastName;
    const char* transponder;
};

// The competitor of the list with the number, or null.
const CBaseCompetitor* WithNumber(CRMComm& comm, uint32_t owner, const std::string& number) {
    for (CBaseCompetitor* c = comm.GetFirstCompetitor(owner); c != nullptr;
         c = comm.GetNextCompetitor(owner)) {
        if (c->GetNumber() == number) {
            return c;
        }
    }
    return nullptr;
}

// Whether the text is a registration the editor generates: the CRC-16 of the text it is made
// from and a part of the tick count, in lower-case hexadecimal.
::testing::AssertionResult IsGenerated(const std::string& registration, const std::string& from) {
    static uint16_t table[256];
    static bool built = (BuildCrc16Table(table), true);
    (void)built;
    char crc[8] = {};
    std::snprintf(crc, sizeof crc, "%x", static_cast<unsigned>(ComputeCrc16(table, from.c_str())));
    const bool hex = !registration.empty() &&
                     registration.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (hex && registration.rfind(crc, 0) == 0 && registration.size() > std::strlen(crc) &&
        registration.size() <= std::strlen(crc) + 4) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << registration << "\" is not generated from \""
                                         << from << "\" (CRC " << crc << ")";
}

// Step 4: the competitor editor opened for a new competitor of a group with two runs. Eight
// competitors entered one after the other with Next, their registrations generated, added to
// the database and to the group's runs. A car registration the database holds is refused; a
// transponder a competitor of the group holds is asked about, and No saves nothing. Number 3
// changed in the first run, with the database and the group to be updated, changes every copy.
// After the transponder usage is switched to driver ID in the general settings, a team of six
// drivers with their transponders. Another client reads every copy after a restart of the
// server.
TEST_F(SetupGroupsEndToEndTest, CompetitorsOfAGroup) {
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(EventCase(), {{1, kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsoleWithGroupWizard());
    CRMComm& comm = Comm();
    const uint32_t eventId = EventId();
    ASSERT_NE(eventId, 0u) << "the console's store does not hold the race's run";

    // The group with two races, as the group wizard makes them.
    CModifyEvent* made = comm.NewEvent();
    ASSERT_NE(made, nullptr);
    made->SetParentId(eventId);
    made->SetTrackId(comm.FindEvent(eventId)->GetTrackId());
    made->SetEventName("Seniors");
    comm.CommitChanges(0, 0);
    uint32_t group = 0;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        const std::map<std::string, uint32_t> groups = GroupsOf(eventId);
        group = groups.count("Seniors") != 0 ? groups.at("Seniors") : 0;
        return group != 0;
    })) << "the group did not come back to the console's store";
    for (const char* name : {"Heat", "Final"}) {
        CModifyRun* run = comm.NewRun();
        ASSERT_NE(run, nullptr);
        run->SetRunName(name);
        run->SetEventId(group);
        run->SetType(2);
        run->SetDateTime(At(2027, 6, 12, 14, 0));
    }
    comm.CommitChanges(0, 0);
    std::vector<uint32_t> runs;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return RunsOf(group).size() == 2; }))
        << "the group's runs did not come back to the console's store";
    for (const auto& [name, id] : RunsOf(group)) {
        runs.push_back(id);
    }
    OpenLists lists(comm);
    for (const uint32_t owner : {kDatabase, group, runs[0], runs[1]}) {
        lists.Open(owner);
    }
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return lists.Loaded(); }))
        << "the competitor lists did not come to the console's store";
    const size_t inDatabase = comm.GetCompetitorCount(kDatabase);
    const auto everywhere = [&](size_t count) {
        return comm.GetCompetitorCount(kDatabase) == inDatabase + count &&
               comm.GetCompetitorCount(group) == count &&
               comm.GetCompetitorCount(runs[0]) == count &&
               comm.GetCompetitorCount(runs[1]) == count;
    };

    const Entrant entrants[] = {{"1", "Ada", "Archer", "5001"},  {"2", "Ben", "Baker", "5002"},
                                {"3", "Cleo", "Carter", "5003"}, {"4", "Dan", "Dyer", "5004"},
                                {"5", "Eve", "Evans", "5005"},   {"6", "Finn", "Fisher", "5006"},
                                {"7", "Gail", "Glover", "5007"}, {"8", "Hugo", "Hunter", "5008"}};
    FakeServices& services = m_console->Services();
    using C = CCarDriverDialog;
    const auto enter = [](CCarDriverDialog& editor, const Entrant& entrant) {
        Type(editor, C::kNumberId, entrant.number);
        if (auto* classes = dynamic_cast<CUTF8ComboBoxEx*>(editor.GetDlgItem(C::kClassId))) {
            classes->SetWindowTextUtf8("Senior");
        }
        Type(editor, C::kFirstNameId, entrant.firstName);
        Type(editor, C::kLastNameId, entrant.lastName);
        Type(editor, C::kTransponderId, entrant.transponder);
    };
    const auto checked = [](const CZelDialog& dialog, int id) {
        auto* box = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        return box != nullptr && box->isChecked();
    };
    size_t refusals = 0;
    OperatorScript script;
    script
        .Then<CCarDriverDialog>(
            "the competitor editor for the group", [](CCarDriverDialog&) { return true; },
            [&](CCarDriverDialog& editor) {
                if (auto* title = dynamic_cast<CUTF8Static*>(editor.GetDlgItem(C::kTitleId))) {
                    EXPECT_EQ(title->GetWindowTextUtf8(), "Create a new competitor in Seniors");
                }
                EXPECT_TRUE(editor.GetDlgItem(C::kAddToDatabaseId)->isVisible());
                EXPECT_TRUE(checked(editor, C::kAddToDatabaseId)) << "as the profile has it";
                EXPECT_TRUE(checked(editor, C::kAutoCarId));
                EXPECT_TRUE(checked(editor, C::kAutoDriverId));
                EXPECT_TRUE(editor.GetDlgItem(C::kAddToRunsId)->isVisible());
                EXPECT_FALSE(checked(editor, C::kAddToRunsId)) << "cleared at every opening";
                Click(editor, C::kAddToRunsId);
                for (const Entrant& entrant : entrants) {
                    enter(editor, entrant);
                    if (std::string(entrant.number) == "8") {
                        // The third field repeats the first: it is stored once.
                        Type(editor, C::kTransponderId + 1, "5108");
                        Type(editor, C::kTransponderId + 2, entrant.transponder);
                        EXPECT_TRUE(editor.GetDlgItem(C::kTransponderId + 2)->isVisible())
                            << "the third transponder's row once the second holds one";
                    }
                    Click(editor, C::kNextId);
                    EXPECT_TRUE(editor.isVisible()) << "Next keeps the editor for the next one";
                    EXPECT_EQ(Item<CUTF8Edit>(editor, C::kNumberId).GetWindowTextUtf8(), "")
                        << "after " << entrant.number;
                }
                refusals = services.messageBox.shown.size();
            })
        .Then<CCarDriverDialog>(
            "the eight competitors back in every list",
            [&](CCarDriverDialog&) { return everywhere(std::size(entrants)); },
            [&](CCarDriverDialog& editor) {
                // A car registration the database holds, typed by hand.
                const CBaseCompetitor* first = WithNumber(comm, kDatabase, "1");
                ASSERT_NE(first, nullptr);
                const Entrant copy = {"9", "Ivy", "Irwin", "5009"};
                enter(editor, copy);
                Click(editor, C::kAutoCarId);
                EXPECT_TRUE(editor.GetDlgItem(C::kCarRegistrationId)->isEnabled());
                Type(editor, C::kCarRegistrationId, first->GetRegistration());
                // Refused also for a competitor not to be added to the database.
                Click(editor, C::kAddToDatabaseId);
                EXPECT_FALSE(checked(editor, C::kAddToDatabaseId));
                Click(editor, C::kNextId);
                ASSERT_EQ(services.messageBox.shown.size(), refusals + 1)
                    << "the registration the database holds was not refused";
                EXPECT_EQ(services.messageBox.shown.back().text,
                          "Car with this registration already in database.");
                EXPECT_EQ(services.messageBox.shown.back().caption,
                          "Please Check the Registration Numbers");
                EXPECT_EQ(Item<CUTF8Edit>(editor, C::kNumberId).GetWindowTextUtf8(), "9")
                    << "the refused competitor stays on screen";

                // Generated again, but with the transponder of number 2: asked, and No.
                Click(editor, C::kAddToDatabaseId);
                Click(editor, C::kAutoCarId);
                Type(editor, C::kTransponderId, "5002");
                services.messageBox.answers = {IDNO};
                Click(editor, C::kNextId);
                ASSERT_EQ(services.messageBox.shown.size(), refusals + 2)
                    << "the transponder in use was not asked about";
                const std::string asked = services.messageBox.shown.back().text;
                EXPECT_EQ(asked.rfind("Transponder is already in use by 2 - ", 0), 0u) << asked;
                EXPECT_NE(asked.find("Baker"), std::string::npos) << asked;
                EXPECT_NE(asked.find("Are you sure you want to use this transponder?"),
                          std::string::npos)
                    << asked;
                EXPECT_EQ(services.messageBox.shown.back().caption, "Transponder Warning");
                EXPECT_EQ(services.messageBox.shown.back().style,
                          unsigned{MB_YESNO | MB_ICONQUESTION});
                EXPECT_FALSE(comm.GetStore().HasPendingModifications()) << "No queued something";
                Click(editor, IDCANCEL);
            });
    script.Start();
    EXPECT_FALSE(CDialogLib::Get()->NewCompetitorInEvent(group, ""))
        << "the editor was left with Cancel";
    ASSERT_TRUE(script.Done()) << "awaited: " << script.Awaited();

    // Number 3 changed in the first run, the changes spread to the database, the group and
    // the group's other run, found there by the car registration.
    const CBaseCompetitor* third = WithNumber(comm, runs[0], "3");
    ASSERT_NE(third, nullptr);
    OperatorScript editing;
    editing.Then<CCarDriverDialog>(
        "the competitor editor for number 3 of the first run",
        [](CCarDriverDialog& editor) {
            return Item<CUTF8Edit>(editor, C::kNumberId).GetWindowTextUtf8() == "3";
        },
        [&](CCarDriverDialog& editor) {
            if (auto* title = dynamic_cast<CUTF8Static*>(editor.GetDlgItem(C::kTitleId))) {
                EXPECT_EQ(title->GetWindowTextUtf8(), "Enter the competitor details");
            }
            EXPECT_FALSE(editor.GetDlgItem(C::kCarRegistrationId)->isEnabled())
                << "registrations are not edited";
            for (const int box : {C::kUpdateDatabaseId, C::kUpdateGroupId}) {
                EXPECT_TRUE(editor.GetDlgItem(box)->isVisible()) << box;
                if (!checked(editor, box)) {
                    Click(editor, box);
                }
            }
            Type(editor, C::kLastNameId, "Carter-Lee");
            Type(editor, C::kTransponderId, "5013");
            Click(editor, IDOK);
        });
    editing.Start();
    EXPECT_TRUE(CDialogLib::Get()->EditCompetitorInRun(runs[0], third->GetId(), true));
    ASSERT_TRUE(editing.Done()) << "awaited: " << editing.Awaited();
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        for (const uint32_t owner : {kDatabase, group, runs[0], runs[1]}) {
            const CBaseCompetitor* copy = WithNumber(comm, owner, "3");
            if (copy == nullptr || copy->GetLastName() != "Carter-Lee") {
                return false;
            }
        }
        return true;
    })) << "the change of number 3 did not come back to every list";

    // Driver ID: one transponder per driver, set in the general settings; the server then has
    // every client load its data again.
    OperatorScript settings;
    settings.Then<CGeneralSettingsDialog>(
        "the general settings", [](CGeneralSettingsDialog&) { return true; },
        [](CGeneralSettingsDialog& dialog) {
            dialog.ShowPage(5);
            SettingsPage* page = dialog.GetPage(5);
            ASSERT_NE(page, nullptr) << "the transponder settings page";
            Click(*page, TransponderSettingsPage::kDriverIdId);
            Click(dialog, IDOK);
        });
    settings.Start();
    CDialogLib::Get()->ShowGeneralSettingsDialog();
    ASSERT_TRUE(settings.Done()) << "awaited: " << settings.Awaited();
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] {
        return TransponderUsage::IsDriverId(comm) && lists.Loaded() &&
               everywhere(std::size(entrants));
    })) << "the console's store did not come back in driver ID mode with the competitors";

    const std::vector<std::string> drivers = {"Ola North", "Per South", "Rut East",
                                              "Sam West",  "Tor Upper", "Una Lower"};
    OperatorScript team;
    team.Then<CCarDriverDialog>(
            "the competitor editor in driver ID mode",
            [](CCarDriverDialog& editor) {
                return editor.GetDlgItem(C::kEditDriversId)->isVisible();
            },
            [&](CCarDriverDialog& editor) {
                EXPECT_EQ(Item<CUTF8Static>(editor, C::kFirstNameLabelId).GetWindowTextUtf8(),
                          "Team:");
                Type(editor, C::kNumberId, "10");
                if (auto* classes =
                        dynamic_cast<CUTF8ComboBoxEx*>(editor.GetDlgItem(C::kClassId))) {
                    classes->SetWindowTextUtf8("Senior");
                }
                Type(editor, C::kFirstNameId, "Night Owls");
                for (int field = 0; field < 3; ++field) {
                    Type(editor, C::kTransponderId + field, std::to_string(6001 + field));
                }
                Click(editor, C::kAddToRunsId);
                Click(editor, C::kEditDriversId);
                Click(editor, IDOK);
            })
        .Then<CDriverIDDialog>(
            "the driver identification dialog", [](CDriverIDDialog&) { return true; },
            [&](CDriverIDDialog& dialog) {
                for (int row = 0; row < 6; ++row) {
                    if (row < 3) {
                        EXPECT_EQ(Item<CUTF8Edit>(dialog, CDriverIDDialog::kTransponderId + row)
                                      .GetWindowTextUtf8(),
                                  std::to_string(6001 + row))
                            << "the editor's transponder " << row + 1;
                    } else {
                        Type(dialog, CDriverIDDialog::kTransponderId + row,
                             std::to_string(6001 + row));
                    }
                    Type(dialog, CDriverIDDialog::kNameId + row, drivers[static_cast<size_t>(row)]);
                }
                Click(dialog, IDOK);
            });
    team.Start();
    EXPECT_TRUE(CDialogLib::Get()->NewCompetitorInEvent(group, "")) << "the team was not saved";
    ASSERT_TRUE(team.Done()) << "awaited: " << team.Awaited();
    ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return everywhere(std::size(entrants) + 1); }))
        << "the team did not come back to every list";
    EndConsole();

    std::string why;
    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    ASSERT_TRUE(stored) << why;
    EXPECT_EQ(stored->Get("setting", "transponderusage", "value"), "2");
    // Each list's competitors by number.
    const auto byNumber = [&](uint32_t owner) {
        std::map<std::string, std::string> keys;
        for (const std::string& key : stored->Keys("competitor", std::to_string(owner))) {
            keys[stored->Get("competitor", key, "number").value_or("")] = key;
        }
        return keys;
    };
    const std::map<std::string, std::string> inGroup = byNumber(group);
    ASSERT_EQ(inGroup.size(), std::size(entrants) + 1);
    std::set<std::string> registrations;
    for (const uint32_t owner : {kDatabase, group, runs[0], runs[1]}) {
        SCOPED_TRACE("list " + std::to_string(owner));
        const std::map<std::string, std::string> keys = byNumber(owner);
        EXPECT_EQ(keys.count("9"), 0u) << "the refused competitor was stored";
        EXPECT_EQ(keys.size(), (owner == kDatabase ? inDatabase : 0) + std::size(entrants) + 1);
        for (const Entrant& entrant : entrants) {
            SCOPED_TRACE(entrant.number);
            ASSERT_EQ(keys.count(entrant.number), 1u);
            const std::string& key = keys.at(entrant.number);
            const auto get = [&](const char* name) {
                return stored->Get("competitor", key, name).value_or("(none)");
            };
            EXPECT_EQ(get("first-name"), entrant.firstName);
            // Number 3 as changed in the first run.
            const bool changed = std::string(entrant.number) == "3";
            EXPECT_EQ(get("last-name"), changed ? "Carter-Lee" : entrant.lastName);
            EXPECT_EQ(get("class"), "Senior");
            const std::string transponders = changed ? "5013"
                                             : std::string(entrant.number) == "8"
                                                 ? "5008,5108"
                                                 : entrant.transponder;
            EXPECT_EQ(get("transponders"), transponders);
            const std::string registration = get("registration");
            EXPECT_TRUE(IsGenerated(registration, std::string(entrant.number) + "Senior"));
            EXPECT_TRUE(IsGenerated(get("driver-registration"),
                                    std::string(entrant.firstName) + entrant.lastName));
            // The same competitor in every list: the registration ties the copies.
            const std::string inTheGroup =
                stored->Get("competitor", inGroup.at(entrant.number), "registration").value_or("");
            EXPECT_EQ(registration, inTheGroup);
            registrations.insert(registration);
        }
        ASSERT_EQ(keys.count("10"), 1u) << "the team";
        const std::string& key = keys.at("10");
        EXPECT_EQ(stored->Get("competitor", key, "first-name"), "Night Owls");
        EXPECT_EQ(stored->Get("competitor", key, "transponders"), "6001,6002,6003,6004,6005,6006");
        EXPECT_EQ(stored->Get("competitor", key, "drivers"),
                  "Ola North|Per South|Rut East|Sam West|Tor Upper|Una Lower");
        EXPECT_TRUE(
            IsGenerated(stored->Get("competitor", key, "registration").value_or(""), "10Senior"));
    }
    EXPECT_EQ(registrations.size(), std::size(entrants)) << "each car its own registration";
}

}  // namespace
