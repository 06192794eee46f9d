/*
 * Tests how a run control turns function keys and the stop button into lap rows, run-flag changes,
 * log lines and operator messages. Each test loads runs into an echoing result manager, gives the
 * tested run a lap view where one is wanted, and then presses a key or adds a flag at a chosen
 * time. The control's sends land in the echo's journal, and the echo's answer brings rows and the
 * running bit back to the console, so checks on rows or changed flags come after Answer().
 * Questions and notices go through a scripted message box and a scripted host, whose hooks can
 * press further keys while a dialog is still up. A table covers the mix of run state and key; the
 * single tests below it cover timing, re-entry, missing lap views, a second timed run and the stop
 * flows.
 */
#include "console/timing/IRunControlHost.h"
#include "console/timing/RunControl.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/kernel/LogItem.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kOtherRun = RMCommFixture::kOtherRun;
constexpr uint32_t kNextRun = 0x40000003;
constexpr uint32_t kRunning = 0x2;
constexpr uint32_t kStopped = 0x4;
// The fixture's clock starts 5,000,000 below this value, so a row that carries it took its time
// from the key and not from the clock.
constexpr int64_t kKeyTime = 1'700'000'123'456'789;
// Stands for the passing view's stop button in the table: a stop flag through the guard.
constexpr uint32_t kStopButton = 0xFFFF;

// The parts of a CLogItem the tests compare, copied out so that they outlive the message they were
// read from.
struct LogLine {
    std::string category;
    std::string text;
    uint8_t level;
    uint32_t value;
};

// The stop dialog and the timing page as the run control meets them: scripted answers, and
// the page's opening of a run, which gives the run its lap view.
class ScriptedHost : public IRunControlHost {
public:
    explicit ScriptedHost(ResultManagerEcho& echo) : m_echo(echo) {}

    QWidget* GetMessageOwner() override { return nullptr; }
    // Records the question, runs the hook as if the dialog were still open, and then fills in
    // nextRunId even when the answer is a refusal. The caller therefore has to look at the return
    // value before it uses the id.
    bool ConfirmStop(CRun& run, uint32_t& nextRunId) override {
        stopAsked.push_back(run.GetId());
        if (whileStopShown) {
            whileStopShown();
        }
        nextRunId = nextRun;
        return stopOk;
    }
    // Counts the new-row messages before it asks for the lap view, so a test can tell what had
    // already gone out when the page switched runs.
    void OpenRun(CRun& run) override {
        opened.push_back(run.GetId());
        const std::vector<uint16_t> ids = m_echo.SentIds();
        rowMessagesAtOpen.push_back(
            static_cast<size_t>(std::count(ids.begin(), ids.end(), RM_LapRowAdded)));
        if (openGivesLapView) {
            m_echo.Comm().GetLapView(run.GetId(), 0);
        }
    }

    // With the default, a stop is declined; tests that want the stop row must set this to true.
    bool stopOk = false;
    // Zero means that no next run was picked in the dialog, so a confirmed stop opens nothing.
    uint32_t nextRun = 0;
    // Set to false to act out a page that opens the run but leaves it without a lap view.
    bool openGivesLapView = true;
    // Called inside ConfirmStop, before it answers, which lets a test press keys while the stop
    // question is pending.
    std::function<void()> whileStopShown;
    std::vector<uint32_t> stopAsked;
    std::vector<uint32_t> opened;
    std::vector<size_t> rowMessagesAtOpen;  // new-row messages sent when each run was opened

private:
    // Not owned: the echo has to outlive the host.
    ResultManagerEcho& m_echo;
};

class RunControlTest : public ::testing::Test {
protected:
    // Loads the event's three runs with their flag words; the server's current run is the one
    // it holds running.
    void Load(uint32_t runFlags, uint32_t otherFlags = 0, uint32_t nextFlags = 0) {
        // Log lines are read back from the messages the module sent, so the limit is raised to
        // 255, well above the level 100 that the key tests expect.
        m_echo.m_module.SetMaxLogPriority(255);
        m_echo.Greet();
        ServerForms::FullDataSet set;
        set.events = {{0x80000000, "Competitor Database"}, {RMCommFixture::kEvent, "Club race"}};
        set.runs = {{kRun, runFlags}, {kOtherRun, otherFlags}, {kNextRun, nextFlags}};
        m_echo.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        // The run is looked up after the data set is delivered, because it is that delivery which
        // creates the run the control is given.
        m_control.SetRun(Comm().FindRun(kRun));
    }
    // Gives a run its lap view, loaded.
    void OpenLapView(uint32_t runId) {
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on
        // without a lap view.
        ASSERT_NE(Comm().GetLapView(runId, 0), nullptr);
        m_echo.Answer();
    }
    // Marks what was sent, logged and asked so far.
    void Mark() {
        // Journal, log and message box lists grow as a test runs, so remembering their sizes is
        // enough to cut off the older entries later. Without a call to Mark() the marks stay 0 and
        // the helpers below return everything.
        m_journalMark = m_echo.Journal().size();
        m_logMark = Logs().size();
        m_messageMark = m_services.messageBox.shown.size();
    }
    std::vector<std::string> SentSinceMark() const {
        return {m_echo.Journal().begin() + static_cast<long>(m_journalMark),
                m_echo.Journal().end()};
    }
    std::vector<LogLine> Logs() const {
        std::vector<LogLine> lines;
        for (const auto& message : m_echo.m_module.m_sent) {
            if (message->GetId() == FakeModule::kLogItem) {
                CLogItem item;
                // Reading moves the message's read position, so it is set back first; otherwise a
                // second call to Logs() would not find the item again.
                message->Rewind();
                ReadVxObject(*message, item);
                lines.push_back(
                    {item.GetCategory(), item.GetText(), item.GetPriority(), item.GetUserField()});
            }
        }
        return lines;
    }
    std::vector<LogLine> LogsSinceMark() const {
        const std::vector<LogLine> all = Logs();
        return {all.begin() + static_cast<long>(m_logMark), all.end()};
    }
    std::vector<std::string> CategoriesSinceMark() const {
        std::vector<std::string> categories;
        for (const LogLine& line : LogsSinceMark()) {
            categories.push_back(line.category);
        }
        return categories;
    }
    std::vector<FakeMessageBox::Shown> MessagesSinceMark() const {
        const auto& shown = m_services.messageBox.shown;
        return {shown.begin() + static_cast<long>(m_messageMark), shown.end()};
    }
    uint32_t RunFlags(uint32_t runId) {
        CRun* run = Comm().FindRun(runId);
        // Masks out the other flag bits. The value for an unknown run, 0xFFFFFFFF, cannot be
        // mistaken for a real result, which is at most 0x6.
        return run != nullptr ? run->GetFlags() & (kRunning | kStopped) : 0xFFFFFFFF;
    }
    CRMComm& Comm() { return m_echo.Comm(); }

    EnglishLanguage m_language;
    FakeServices m_services;
    CManualClock m_clock{kKeyTime - 5'000'000};
    // Members are built in the order they are declared. The echo must stay ahead of the host and
    // the control, since both are handed parts of it, and it is then destroyed after them.
    ResultManagerEcho m_echo;
    ScriptedHost m_host{m_echo};
    RunControl m_control{&m_echo.Comm(), &m_host};
    size_t m_journalMark = 0;
    size_t m_logMark = 0;
    size_t m_messageMark = 0;
};

// One key press on a run in a given state, with all that must follow from it: the outcome, the
// row, the run's bits, the log categories and the questions asked.
struct KeyCase {
    const char* name;
    uint32_t runFlags;
    uint32_t key;  // a key id, or kStopButton
    // F9 depends on this setting: on a running run it adds a yellow row when set and is ignored
    // when not.
    bool oval;
    std::optional<int> answer;  // the restart question's answer, when it is to be asked
    RunControl::Outcome outcome;
    std::optional<uint32_t> rowFlags;  // the row sent, at the key time
    // The running and stopped bits after the echo has answered, not straight after the key.
    uint32_t runFlagsAfter;
    // Log categories in the order they are written; empty for a manual passing, which adds a row
    // without a log line.
    std::vector<std::string> logs;
    bool stopAsked;
};

constexpr uint32_t kCtrl = RunControl::kCtrl;
constexpr uint32_t kF5 = RunControl::kKeyF5;
constexpr uint32_t kF6 = RunControl::kKeyF6;
constexpr uint32_t kF7 = RunControl::kKeyF7;
constexpr uint32_t kF8 = RunControl::kKeyF8;
constexpr uint32_t kF9 = RunControl::kKeyF9;
constexpr uint32_t kF10 = RunControl::kKeyF10;
// The Windows key code of F11, which the control must ignore even on a running oval run.
constexpr uint32_t kF11 = 122;
using O = RunControl::Outcome;

// Flag rows: kind 0x10, colour in bits 16-18, kind in 19-21.
constexpr uint32_t Flag(uint32_t colour, uint32_t kind) {
    return 0x10 | (colour << 16) | (kind << 19);
}
constexpr uint32_t kGreenRow = Flag(1, 0);
constexpr uint32_t kYellowRow = Flag(2, 0);
constexpr uint32_t kYellowNcRow = Flag(3, 0);
constexpr uint32_t kRedRow = Flag(4, 0);
constexpr uint32_t kFinishRow = Flag(0, 2);
// A manual passing: kind 0x0C, lap time invalid, not in pits.
constexpr uint32_t kManualRow = 0x0C | 0x2;

// Grouped by the run's bits before the key. Without the stopped bit, a green or yellow flag logs
// "startrun" as well, even if the run is already running. With the stopped bit alone, F5 must
// first be confirmed, and a yes adds the running bit but keeps the stopped one: 0x4 becomes 0x6.
// With both bits set the same key just adds its flag, with no question and no start.
const KeyCase kKeyCases[] = {
    // Never started.
    {"NewF5Starts",
     0,
     kF5,
     false,
     {},
     O::kAdded,
     kGreenRow,
     kRunning,
     {"startrun", "addflag"},
     false},
    {"NewF6Starts",
     0,
     kF6,
     false,
     {},
     O::kAdded,
     kYellowRow,
     kRunning,
     {"startrun", "addflag"},
     false},
    {"NewF9OvalStarts",
     0,
     kF9,
     true,
     {},
     O::kAdded,
     kYellowNcRow,
     kRunning,
     {"startrun", "addflag"},
     false},
    {"NewCtrlF5Ignored", 0, kF5 | kCtrl, false, {}, O::kIgnored, {}, 0, {}, false},
    {"NewF7Ignored", 0, kF7, false, {}, O::kIgnored, {}, 0, {}, false},
    {"NewF8Ignored", 0, kF8, false, {}, O::kIgnored, {}, 0, {}, false},
    {"NewF10Ignored", 0, kF10, false, {}, O::kIgnored, {}, 0, {}, false},
    {"NewStopIgnored", 0, kStopButton, false, {}, O::kIgnored, {}, 0, {}, false},
    // Running.
    {"RunningF5StartsAgain",
     kRunning,
     kF5,
     false,
     {},
     O::kAdded,
     kGreenRow,
     kRunning,
     {"startrun", "addflag"},
     false},
    {"RunningCtrlF5",
     kRunning,
     kF5 | kCtrl,
     false,
     {},
     O::kAdded,
     kGreenRow,
     kRunning,
     {"startrun", "addflag"},
     false},
    {"RunningF6",
     kRunning,
     kF6,
     false,
     {},
     O::kAdded,
     kYellowRow,
     kRunning,
     {"startrun", "addflag"},
     false},
    {"RunningF7", kRunning, kF7, false, {}, O::kAdded, kRedRow, kRunning, {"addflag"}, false},
    {"RunningCtrlF7",
     kRunning,
     kF7 | kCtrl,
     false,
     {},
     O::kAdded,
     kRedRow,
     kRunning,
     {"addflag"},
     false},
    {"RunningF8", kRunning, kF8, false, {}, O::kAdded, kFinishRow, kRunning, {"addflag"}, false},
    {"RunningCtrlF8",
     kRunning,
     kF8 | kCtrl,
     true,
     {},
     O::kAdded,
     kFinishRow,
     kRunning,
     {"addflag"},
     false},
    {"RunningF9Oval",
     kRunning,
     kF9,
     true,
     {},
     O::kAdded,
     kYellowNcRow,
     kRunning,
     {"startrun", "addflag"},
     false},
    {"RunningF9NoOval", kRunning, kF9, false, {}, O::kIgnored, {}, kRunning, {}, false},
    {"RunningCtrlF9", kRunning, kF9 | kCtrl, true, {}, O::kIgnored, {}, kRunning, {}, false},
    {"RunningF10", kRunning, kF10, false, {}, O::kAdded, kManualRow, kRunning, {}, false},
    {"RunningCtrlF10", kRunning, kF10 | kCtrl, false, {}, O::kIgnored, {}, kRunning, {}, false},
    {"RunningF11", kRunning, kF11, true, {}, O::kIgnored, {}, kRunning, {}, false},
    {"RunningStopAsks", kRunning, kStopButton, false, {}, O::kDeclined, {}, kRunning, {}, true},
    // Stopped.
    {"StoppedF5Yes",
     kStopped,
     kF5,
     false,
     IDYES,
     O::kAdded,
     kGreenRow,
     kRunning | kStopped,
     {"restartrun", "addflag"},
     false},
    {"StoppedF5No", kStopped, kF5, false, IDNO, O::kDeclined, {}, kStopped, {}, false},
    {"StoppedCtrlF5Ignored",
     kStopped,
     kF5 | kCtrl,
     false,
     {},
     O::kIgnored,
     {},
     kStopped,
     {},
     false},
    {"StoppedF7Ignored", kStopped, kF7, false, {}, O::kIgnored, {}, kStopped, {}, false},
    {"StoppedF8Ignored", kStopped, kF8, false, {}, O::kIgnored, {}, kStopped, {}, false},
    {"StoppedStopIgnored", kStopped, kStopButton, false, {}, O::kIgnored, {}, kStopped, {}, false},
    // Both bits.
    {"BothF5",
     kRunning | kStopped,
     kF5,
     false,
     {},
     O::kAdded,
     kGreenRow,
     kRunning | kStopped,
     {"addflag"},
     false},
    {"BothCtrlF6",
     kRunning | kStopped,
     kF6 | kCtrl,
     false,
     {},
     O::kAdded,
     kYellowRow,
     kRunning | kStopped,
     {"addflag"},
     false},
    {"BothF8",
     kRunning | kStopped,
     kF8,
     false,
     {},
     O::kAdded,
     kFinishRow,
     kRunning | kStopped,
     {"addflag"},
     false},
    {"BothStopAsks",
     kRunning | kStopped,
     kStopButton,
     false,
     {},
     O::kDeclined,
     {},
     kRunning | kStopped,
     {},
     true},
};

// Joins the fixture with the table, so each row of the table gets a fresh echo, host and control.
class RunControlKeyTest : public RunControlTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RunControlKeyTest, RowsRunBitsLogsAndQuestions) {
    const KeyCase& c = GetParam();
    Load(c.runFlags);
    OpenLapView(kRun);
    m_control.SetOval(c.oval);
    // An answer is queued just for the rows that expect the restart question; the number of boxes
    // shown is checked further down.
    if (c.answer) {
        m_services.messageBox.answers.push_back(*c.answer);
    }
    // Taken after the lap view is loaded, so the comparison below counts the rows this key added
    // and nothing else.
    const size_t rowsBefore = m_echo.Rows(kRun).size();
    Mark();

    // The stop button is not a key: it goes in as a flag of colour 0 and kind 3. The host declines
    // by default, so where the question is asked the outcome is kDeclined and no row is sent.
    const RunControl::Outcome outcome = c.key == kStopButton
                                            ? m_control.AddFlagGuarded(0, 3, kKeyTime)
                                            : m_control.OnKeyCommand(c.key, kKeyTime);
    // The new row shows up in the console's lap view once the echo has answered, so the rows are
    // compared after this call.
    m_echo.Answer();
    const std::vector<std::string> sent = SentSinceMark();

    EXPECT_EQ(outcome, c.outcome);
    const std::vector<RMLapRow>& rows = m_echo.Rows(kRun);
    if (c.rowFlags) {
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        EXPECT_EQ(rows.back().flags, *c.rowFlags);
        EXPECT_EQ(rows.back().passingTime, kKeyTime);
        // A row made by a key belongs to no competitor, whether it is a flag or a manual passing.
        EXPECT_EQ(rows.back().competitorId, -1);
    } else {
        EXPECT_EQ(rows.size(), rowsBefore);
    }
    // A journal line holds a message id and a run id: 0x0042 carries the run's record and 0x8001 a
    // new row. StoppedF5Yes changes 0x4 to 0x6 and sends both. RunningF5StartsAgain leaves the
    // bits at 0x2 but still sends both, which is why the "startrun" log is tested too. BothF5
    // sends just the row.
    if (!c.rowFlags) {
        EXPECT_TRUE(sent.empty()) << "Nothing is sent for a key that adds nothing";
    } else if (c.runFlagsAfter != c.runFlags || (c.logs.size() > 0 && c.logs[0] == "startrun")) {
        // The running bit goes with its row, in the same commit.
        EXPECT_EQ(sent, (std::vector<std::string>{"0x0042 40000001", "0x8001 40000001"}));
    } else {
        EXPECT_EQ(sent, std::vector<std::string>{"0x8001 40000001"});
    }
    EXPECT_EQ(RunFlags(kRun), c.runFlagsAfter);
    EXPECT_EQ(CategoriesSinceMark(), c.logs);
    for (const LogLine& line : LogsSinceMark()) {
        EXPECT_EQ(line.level, 100);
        EXPECT_EQ(line.value, kRun);
    }
    const auto messages = MessagesSinceMark();
    if (c.answer) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Are you sure you want to Restart Dozeze of \"Run " +
                                        std::to_string(kRun) + "\"?");
        EXPECT_EQ(messages[0].caption, "Confirm Restart Run");
        EXPECT_EQ(messages[0].style, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    } else {
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(m_host.stopAsked.size(), c.stopAsked ? 1u : 0u);
    // The guard that blocks nested keys must be released on each path, also when the key was
    // ignored or the question declined; otherwise later keys would be answered with kBusy.
    EXPECT_TRUE(m_control.IsReady());
}

// The name field becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(States, RunControlKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControlTest, LogTextsNameTheFlag) {
    Load(0);
    OpenLapView(kRun);
    Mark();
    ASSERT_EQ(m_control.OnKeyCommand(kF5, kKeyTime), O::kAdded);
    // F8 is ignored on a run that was never started, so the running bit has to come back from the
    // echo before the next key. That key comes one tick later, since the same time would be
    // dropped.
    m_echo.Answer();
    ASSERT_EQ(m_control.OnKeyCommand(kF8, kKeyTime + 1), O::kAdded);
    const std::vector<LogLine> logs = LogsSinceMark();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].text, "Starting the run.");
    // The first number in the text is the flag's colour and the second its kind, so green reads
    // (0x01, 0x00) and finish (0x00, 0x02).
    EXPECT_EQ(logs[1].text, "Adding a flag (0x01, 0x00) to the current run");
    EXPECT_EQ(logs[2].text, "Adding a flag (0x00, 0x02) to the current run");
}

TEST_F(RunControlTest, KeyDuringTheRestartQuestionDoesNothing) {
    Load(kStopped);
    OpenLapView(kRun);
    std::vector<RunControl::Outcome> nested;
    // Presses keys from inside the message box, as can happen while a modal box keeps handling
    // input. Each nested call has its own time, so kBusy cannot be confused with the refusal of a
    // repeated time.
    m_services.messageBox.whileShown = [&] {
        nested.push_back(m_control.OnKeyCommand(kF5, kKeyTime + 1000));
        nested.push_back(m_control.OnKeyCommand(kF10, kKeyTime + 2000));
        nested.push_back(m_control.AddFlagGuarded(4, 0, kKeyTime + 3000));
    };
    m_services.messageBox.answers.push_back(IDYES);
    Mark();
    EXPECT_EQ(m_control.OnKeyCommand(kF5, kKeyTime), O::kAdded);
    m_echo.Answer();
    EXPECT_EQ(nested, (std::vector<RunControl::Outcome>{O::kBusy, O::kBusy, O::kBusy}));
    EXPECT_EQ(MessagesSinceMark().size(), 1u) << "One question for one key";
    // The confirmed F5 adds its row with the time at which it was pressed, untouched by the nested
    // keys.
    ASSERT_EQ(m_echo.Rows(kRun).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kRun)[0].passingTime, kKeyTime);
    EXPECT_TRUE(m_control.IsReady());
    // Free again once the question is answered.
    EXPECT_EQ(m_control.OnKeyCommand(kF7, kKeyTime + 4000), O::kAdded);
}

TEST_F(RunControlTest, KeyDuringTheStopDialogDoesNothing) {
    Load(kRunning);
    OpenLapView(kRun);
    std::vector<RunControl::Outcome> nested;
    // The same guard must hold while the host's stop dialog is up, both for a key and for a second
    // press of the stop button.
    m_host.whileStopShown = [&] {
        nested.push_back(m_control.OnKeyCommand(kF7, kKeyTime + 1000));
        nested.push_back(m_control.AddFlagGuarded(0, 3, kKeyTime + 2000));
    };
    m_host.stopOk = true;
    EXPECT_EQ(m_control.AddFlagGuarded(0, 3, kKeyTime), O::kAdded);
    m_echo.Answer();
    EXPECT_EQ(nested, (std::vector<RunControl::Outcome>{O::kBusy, O::kBusy}));
    EXPECT_EQ(m_host.stopAsked.size(), 1u);
    ASSERT_EQ(m_echo.Rows(kRun).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kRun)[0].flags, Flag(0, 3));
}

// Flags and manual passings share one last time. F6 takes T, so F7 and F10 at T are dropped; F10
// at T+1 is added and takes that time, so F8 at T+1 is dropped as well. Two rows remain.
TEST_F(RunControlTest, SameTimeAsThePreviousFlagIsDroppedAndLogged) {
    Load(kRunning);
    OpenLapView(kRun);
    Mark();
    EXPECT_EQ(m_control.OnKeyCommand(kF6, kKeyTime), O::kAdded);
    EXPECT_EQ(m_control.OnKeyCommand(kF7, kKeyTime), O::kSameTime);
    EXPECT_EQ(m_control.OnKeyCommand(kF10, kKeyTime), O::kSameTime) << "Passings share the time";
    EXPECT_EQ(m_control.OnKeyCommand(kF10, kKeyTime + 1), O::kAdded);
    EXPECT_EQ(m_control.OnKeyCommand(kF8, kKeyTime + 1), O::kSameTime);
    m_echo.Answer();
    ASSERT_EQ(m_echo.Rows(kRun).size(), 2u);
    EXPECT_EQ(m_echo.Rows(kRun)[0].flags, kYellowRow);
    EXPECT_EQ(m_echo.Rows(kRun)[1].flags, kManualRow);
    const std::vector<LogLine> logs = LogsSinceMark();
    // Two lines come from F6, "startrun" and "addflag", and one from each of the three drops. The
    // manual passing that was added writes none.
    ASSERT_EQ(logs.size(), 5u);
    EXPECT_EQ(logs[2].text,
              "Dropped a flag (0x04, 0x00) with the time of the previous flag or passing.");
    EXPECT_EQ(logs[3].text,
              "Dropped a manual passing with the time of the previous flag or passing.");
    EXPECT_EQ(logs[4].text,
              "Dropped a flag (0x00, 0x02) with the time of the previous flag or passing.");
    EXPECT_TRUE(MessagesSinceMark().empty());
}

// Neither ClearRun() nor SetRun() resets the last time. A flag on the next run at the time just
// used on the first is still refused, though the two rows would belong to different runs.
TEST_F(RunControlTest, TheLastTimeIsKeptAcrossRuns) {
    Load(kRunning, 0, kRunning);
    OpenLapView(kRun);
    OpenLapView(kNextRun);
    EXPECT_EQ(m_control.OnKeyCommand(kF6, kKeyTime), O::kAdded);
    m_control.ClearRun();
    EXPECT_EQ(m_control.OnKeyCommand(kF6, kKeyTime + 1), O::kNoRun);
    m_control.SetRun(Comm().FindRun(kNextRun));
    EXPECT_EQ(m_control.OnKeyCommand(kF6, kKeyTime), O::kSameTime);
}

TEST_F(RunControlTest, NoTimeMeansNow) {
    Load(kRunning);
    OpenLapView(kRun);
    // The call below leaves out the time, so the row must carry this clock reading.
    m_clock.Set(kKeyTime + 777);
    EXPECT_EQ(m_control.AddFlagGuarded(4, 0), O::kAdded);
    m_echo.Answer();
    ASSERT_EQ(m_echo.Rows(kRun).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kRun)[0].passingTime, kKeyTime + 777);
}

// Tries each way of adding a row on a run whose lap view was never requested. The running bit must
// not go out alone, so the missing view has to be noticed before anything is sent.
TEST_F(RunControlTest, WithoutALapViewNothingIsCommittedAndTheOperatorIsTold) {
    struct Case {
        const char* name;
        uint32_t runFlags;
        uint32_t key;
    };
    const Case cases[] = {
        {"start", 0, kF5},           {"restart", kStopped, kF5},      {"red", kRunning, kF7},
        {"passing", kRunning, kF10}, {"stop", kRunning, kStopButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a run without a lap view, so it gets its own echo, host and control. The
        // message box is still the fixture's, which is why boxes are counted as a difference.
        ResultManagerEcho echo;
        ScriptedHost host(echo);
        host.stopOk = true;
        RunControl control(&echo.Comm(), &host);
        echo.m_module.SetMaxLogPriority(255);
        echo.Greet();
        ServerForms::FullDataSet set;
        set.events = {{0x80000000, "Competitor Database"}, {RMCommFixture::kEvent, "Club race"}};
        set.runs = {{kRun, c.runFlags}};
        echo.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        control.SetRun(echo.Comm().FindRun(kRun));
        echo.Answer();
        // Queued for every case, though just the restart asks a question. The leftover answer is
        // cleared after the key so that it cannot reach a later case.
        m_services.messageBox.answers.push_back(IDYES);
        const size_t shown = m_services.messageBox.shown.size();
        const size_t journal = echo.Journal().size();

        const RunControl::Outcome outcome = c.key == kStopButton
                                                ? control.AddFlagGuarded(0, 3, kKeyTime)
                                                : control.OnKeyCommand(c.key, kKeyTime);
        echo.Answer();
        m_services.messageBox.answers.clear();

        EXPECT_EQ(outcome, O::kNoLapView);
        EXPECT_EQ(echo.Journal().size(), journal) << "Neither the running bit nor a row";
        EXPECT_EQ(echo.Comm().FindRun(kRun)->GetFlags() & (kRunning | kStopped), c.runFlags);
        ASSERT_FALSE(m_services.messageBox.shown.empty());
        // The restart shows two boxes, its question and then the notice; the other cases show the
        // notice alone.
        EXPECT_EQ(m_services.messageBox.shown.size() - shown, c.runFlags == kStopped ? 2u : 1u);
        const FakeMessageBox::Shown& told = m_services.messageBox.shown.back();
        EXPECT_EQ(told.caption, "Flag Not Added");
        EXPECT_EQ(told.text, "Nothing was sent: the passings of \"Run " + std::to_string(kRun) +
                                 "\" are not loaded, so no flag or passing can be added to it.");
        const std::vector<std::string> logs = commtest::LogTexts(echo.m_module);
        ASSERT_FALSE(logs.empty());
        EXPECT_NE(logs.back().find("no lap view"), std::string::npos) << logs.back();
    }
}

// The other run holds the running bit and is therefore the current one. F8 on a run never started
// is normally ignored in silence, but here it is refused with a message, as F5 is.
TEST_F(RunControlTest, AFlagForARunNotRunningWhileAnotherIsTimedIsRefusedAloud) {
    Load(0, kRunning);
    OpenLapView(kRun);
    ASSERT_EQ(Comm().GetCurrentRun(), Comm().FindRun(kOtherRun));
    // All three keys use the same time, and still none is answered with kSameTime: a refused flag
    // does not block the next key.
    for (uint32_t key : {kF5, kF8, kF10}) {
        SCOPED_TRACE(key);
        Mark();
        const RunControl::Outcome outcome = m_control.OnKeyCommand(key, kKeyTime);
        m_echo.Answer();
        EXPECT_TRUE(SentSinceMark().empty());
        EXPECT_EQ(RunFlags(kRun), 0u);
        if (key == kF10) {
            // A manual passing never starts a run: it is ignored as on any run not running.
            EXPECT_EQ(outcome, O::kIgnored);
            EXPECT_TRUE(MessagesSinceMark().empty());
            continue;
        }
        EXPECT_EQ(outcome, O::kOtherRunTimed);
        const auto messages = MessagesSinceMark();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "The flag was not added: the server is timing \"Run " +
                                        std::to_string(kOtherRun) + "\". Stop that run first.");
        const std::vector<LogLine> logs = LogsSinceMark();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].category, "addflag");
        EXPECT_EQ(logs[0].value, kRun);
        EXPECT_NE(logs[0].text.find("another run"), std::string::npos);
    }
    EXPECT_TRUE(m_echo.Rows(kRun).empty());
}

// The stop flows.

TEST_F(RunControlTest, PlainStopSendsTheStopRowOnly) {
    Load(kRunning, 0, 0);
    OpenLapView(kRun);
    m_host.stopOk = true;
    Mark();
    EXPECT_EQ(m_control.AddFlagGuarded(4, 3, kKeyTime), O::kAdded);
    m_echo.Answer();
    EXPECT_EQ(SentSinceMark(), std::vector<std::string>{"0x8001 40000001"});
    ASSERT_EQ(m_echo.Rows(kRun).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kRun)[0].flags, Flag(4, 3)) << "The caller's colour is kept";
    EXPECT_EQ(m_echo.Rows(kRun)[0].passingTime, kKeyTime);
    EXPECT_TRUE(m_host.opened.empty());
    const std::vector<LogLine> logs = LogsSinceMark();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].category, "stoprun");
    EXPECT_EQ(logs[0].text, "Stopping the current run.");
    EXPECT_EQ(RunFlags(kRun), kRunning) << "The server stops the run, not the console";
}

TEST_F(RunControlTest, CancelledStopSendsNothing) {
    Load(kRunning);
    OpenLapView(kRun);
    m_host.stopOk = false;
    // A next run is offered along with the refusal, to show that the id is ignored when the stop
    // is not confirmed.
    m_host.nextRun = kNextRun;
    Mark();
    EXPECT_EQ(m_control.AddFlagGuarded(0, 3, kKeyTime), O::kDeclined);
    m_echo.Answer();
    EXPECT_TRUE(SentSinceMark().empty());
    EXPECT_TRUE(m_host.opened.empty());
    EXPECT_TRUE(LogsSinceMark().empty());
}

TEST_F(RunControlTest, StopWithTheNextRunStartsItWithItsWarmupInOneCommit) {
    Load(kRunning, 0, 0);
    OpenLapView(kRun);
    m_host.stopOk = true;
    m_host.nextRun = kNextRun;
    Mark();
    EXPECT_EQ(m_control.AddFlagGuarded(0, 3, kKeyTime), O::kAdded);
    m_echo.Answer();
    // The stop first, then the next run's record with its warm-up row in one commit (the next
    // run's lap view subscription went out when the page opened the run).
    std::vector<std::string> sent = SentSinceMark();
    // Keeps the new-row and run-record messages and drops the rest, so the lap view subscription
    // does not disturb the comparison of their order.
    std::erase_if(sent, [](const std::string& line) {
        return line.rfind("0x8001", 0) != 0 && line.rfind("0x0042", 0) != 0;
    });
    EXPECT_EQ(sent,
              (std::vector<std::string>{"0x8001 40000001", "0x0042 40000003", "0x8001 40000003"}));
    EXPECT_EQ(m_host.opened, std::vector<uint32_t>{kNextRun});
    EXPECT_EQ(m_host.rowMessagesAtOpen, std::vector<size_t>{1})
        << "The stop row was sent before the page opened the next run and closed this one";
    ASSERT_EQ(m_echo.Rows(kRun).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kRun)[0].flags, Flag(0, 3));
    ASSERT_EQ(m_echo.Rows(kNextRun).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kNextRun)[0].flags, Flag(0, 0)) << "A warm-up flag";
    EXPECT_EQ(m_echo.Rows(kNextRun)[0].passingTime, kKeyTime) << "At the stop's time";
    // The next run was loaded with no bits set, so the running bit seen here came from the
    // automatic start.
    EXPECT_EQ(RunFlags(kNextRun), kRunning);
    const std::vector<LogLine> logs = LogsSinceMark();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].category, "stoprun");
    EXPECT_EQ(logs[1].category, "addflagauto");
    EXPECT_EQ(logs[1].text, "Adding a flag (0x00, 0x00) to the current run (auto start next run)");
    EXPECT_EQ(logs[1].value, kRun) << "The stopped run's id";
}

// A next run that already has the stopped bit is neither opened nor restarted; the stop of the
// current run goes through all the same.
TEST_F(RunControlTest, AStoppedNextRunStartsNothing) {
    Load(kRunning, 0, kStopped);
    OpenLapView(kRun);
    m_host.stopOk = true;
    m_host.nextRun = kNextRun;
    EXPECT_EQ(m_control.AddFlagGuarded(0, 3, kKeyTime), O::kAdded);
    m_echo.Answer();
    EXPECT_TRUE(m_host.opened.empty());
    EXPECT_EQ(m_echo.Rows(kRun).size(), 1u);
    EXPECT_TRUE(m_echo.Rows(kNextRun).empty());
    EXPECT_EQ(RunFlags(kNextRun), kStopped);
}

TEST_F(RunControlTest, ANextRunWithoutLapViewIsNotStartedButTheStopGoes) {
    Load(kRunning, 0, 0);
    OpenLapView(kRun);
    m_host.stopOk = true;
    m_host.nextRun = kNextRun;
    m_host.openGivesLapView = false;
    Mark();
    // The outcome describes the stop row, which was sent, so it is kAdded even though the next run
    // could not be started. The operator learns of that from the message box.
    EXPECT_EQ(m_control.AddFlagGuarded(0, 3, kKeyTime), O::kAdded);
    m_echo.Answer();
    ASSERT_EQ(m_echo.Rows(kRun).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kRun)[0].flags, Flag(0, 3));
    EXPECT_EQ(RunFlags(kNextRun), 0u) << "No running bit without its warm-up row";
    const auto messages = MessagesSinceMark();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The run was stopped, but \"Run " + std::to_string(kNextRun) +
                                    "\" was not started: its passings are not loaded.");
}

// Ctrl+F5 is ignored on a new run while plain F5 starts it, so the two calls show that the Ctrl
// state reaches the key command. Ignored keys do not use up their time: F5 is accepted at the time
// of the ignored Ctrl+F5, and Ctrl+F7 is accepted at T+1 after being ignored at T+1.
TEST_F(RunControlTest, HandleKeyJoinsTheCtrlState) {
    Load(0);
    OpenLapView(kRun);
    EXPECT_EQ(m_control.HandleKey(kF5, true, kKeyTime), O::kIgnored);
    EXPECT_EQ(m_control.HandleKey(kF5, false, kKeyTime), O::kAdded);
    EXPECT_EQ(m_control.HandleKey(kF7, true, kKeyTime + 1), O::kIgnored)
        << "The running bit is not back from the server yet";
    m_echo.Answer();
    EXPECT_EQ(m_control.HandleKey(kF7, true, kKeyTime + 1), O::kAdded);
}

}  // namespace
