// The operator console against the real timing server during a race: the simulated appliance
// plays eight cars over about twelve laps, the race console sets the race up, gives the green
// flag and adds two manual passings, and the console as tramox-console runs it (in this process,
// offscreen, so that the test looks into its windows) connects, builds its pages once the data
// is there and follows the race in a results list and a lap chart. Each test is one group of
// steps with its own data folders and ports; every wait has a time-out, and a failure names what
// was awaited and what arrived, with the transcript of every process. Figures of the run (the
// console's start to its pages, its processor time beside the race console's) are written to
// the test artefacts, never asserted. The screenshots are for looking at.
#include "console/app/ConsoleApp.h"
#include "console/app/ConsoleCallbacks.h"
#include "console/app/DialogLib.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/app/SetKTXConnectionDialog.h"
#include "console/controls/RMLapchart.h"
#include "console/controls/RMLapchartColumn.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/ui/ListExport.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelReport.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMData.h"
#include "core/comm/VxView.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "platform/ui/ZFontSpec.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/ReplayedRace.h"
#include "tests/integration/ResultsViewDifference.h"
#include "tests/integration/ViewRows.h"
#include "tests/integration/console/ConsoleRace.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/ListExportReadBack.h"
#include "tests/integration/console/RaceResultsWindow.h"
#include "tests/integration/console/StandInWizard.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kKindManual = 3;
// What the server's log holds of an administration console that connected and got its data.
constexpr const char* kConsoleAtServer = "Transponder usage mode setting is";
// The position cell of a results row packs the class key into its high half.
constexpr uint32_t kPositionMask = 0xFFFF;

// Writes a figure of the run beside the screenshots and to the output, for the closing notes.
void RecordFigure(const std::string& text) {
    std::cout << "[figure] " << text << std::endl;
    const std::filesystem::path file =
        std::filesystem::path(Screenshot::Folder()).parent_path() / "console-e2e-figures.txt";
    std::ofstream(file, std::ios::app) << text << "\n";
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A cell's digits: the list shows numbers as the operator reads them.
std::string Digits(const std::string& cell) {
    std::string digits;
    for (const char c : cell) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

// One results row as position, number and laps.
struct Standing {
    std::string position;
    std::string number;
    std::string laps;

    bool operator==(const Standing& other) const {
        return position == other.position && number == other.number && laps == other.laps;
    }
    std::string Describe() const { return position + ". #" + number + " " + laps + " laps"; }
};

std::string Describe(const std::vector<Standing>& standings) {
    std::string text;
    for (const Standing& standing : standings) {
        text += "\n  " + standing.Describe();
    }
    return text.empty() ? "\n  (no rows)" : text;
}

// The race console's results view as standings, in the order of their positions.
std::vector<Standing> Standings(const ViewRows& view) {
    std::vector<std::pair<uint32_t, Standing>> ordered;
    for (const auto& [id, row] : view.Rows()) {
        const std::string packed = ViewRows::Value(row, "lgHeader_Pos");
        const uint32_t position =
            packed.empty() ? 0 : static_cast<uint32_t>(std::stoul(packed)) & kPositionMask;
        ordered.push_back({position,
                           {std::to_string(position), ViewRows::Value(row, "lgHeader_No"),
                            ViewRows::Value(row, "lgHeader_Laps")}});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Standing> standings;
    for (const auto& entry : ordered) {
        standings.push_back(entry.second);
    }
    return standings;
}

// The results list's rows as the console shows them, top to bottom.
std::vector<Standing> Standings(const RaceResultsWindow& results) {
    const std::vector<std::string> positions = results.Cells("lgHeader_Pos");
    const std::vector<std::string> numbers = results.Cells("lgHeader_No");
    const std::vector<std::string> laps = results.Cells("lgHeader_Laps");
    std::vector<Standing> standings;
    for (size_t row = 0; row < positions.size(); ++row) {
        standings.push_back({Digits(positions[row]), numbers[row], Digits(laps[row])});
    }
    return standings;
}

// The record ids of the list's selected rows.
std::set<int> SelectedRecords(const CRMRunResultListCtrl& list) {
    std::set<int> records;
    for (const int row : list.GetSelectedRows()) {
        records.insert(list.GetItemRecordID(row));
    }
    return records;
}

std::string Describe(const std::set<int>& records) {
    std::string text;
    for (const int record : records) {
        text += (text.empty() ? "" : ", ") + std::to_string(record);
    }
    return "{" + text + "}";
}

// What no console logs in a race: a message its client leaves unread, a missing picture or
// template, an error.
void ExpectAQuietLog(const std::string& console, const std::string& log) {
    for (const char* fault : {"not implemented", "resource missing", "Unable to load", "Error"}) {
        EXPECT_EQ(log.find(fault), std::string::npos)
            << "the " << console << " console logged \"" << fault << "\"\n"
            << log;
    }
}

// A console function watching the race as a tramox-console process of its own, beside the
// console under test, on a data folder of its own. It must read every message the server sends
// it and log no fault.
class WatchingConsole {
public:
    WatchingConsole(const std::string& function, uint16_t serverPort, uint16_t discoveryPort)
        : m_function(function),
          m_process(TestLocation("TRAMOX_CONSOLE"), {"127.0.0.1", function},
                    ConsoleUnderTest::Environment(m_data.Path(), serverPort, discoveryPort)) {}

    bool AwaitStart() {
        return m_process
            .WaitForLine(Subprocess::Stream::kError, "Console function", RaceSession::Wait())
            .has_value();
    }

    // Ends it as the operator's system would (SIGTERM) and reads its log.
    void EndAndCheckTheLog() {
        m_process.Kill(SIGTERM);
        EXPECT_EQ(m_process.Wait(RaceSession::Wait()), 0) << Transcript();
        ExpectAQuietLog(m_function, Transcript());
    }

    std::string Transcript() const {
        return "--- tramox-console " + m_function + " " + std::to_string(m_process.Pid()) + "\n" +
               m_process.Transcript();
    }

private:
    const std::string m_function;
    TempDir m_data;
    Subprocess m_process;
};

class ConsoleEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
            if (m_console) {
                std::cerr << "--- console under test\n" << m_console->Log();
            }
        }
        m_results.reset();
        m_console.reset();
    }

    // The console started on its data folder against the race's server, its main frame shown
    // only once it is connected and its pages built only once the data is ready, each once.
    void StartConsole() {
        m_connected = false;
        m_registrationPage = m_resultPage = nullptr;
        m_early.clear();
        m_pagesChanged.clear();
        m_groupWizard.reset();
        m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                       m_discovery.Port());
        // The race's event has no groups, so the registration page may open the group wizard
        // when it is shown. The operator here cancels it; the console made its dialogs above,
        // so the stand-in takes the wizard's place from now on.
        m_groupWizard = std::make_unique<StandInWizard>("CGroupWizardDialog");
        m_groupWizard->whileShown = [] { CZelDialog::CancelAllModalDialogs(); };
        const Clock::time_point started = Clock::now();
        std::string why;
        ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
        ASSERT_TRUE(RunConsoleUntil([this] { return BothPages(); }, ConsoleUnderTest::Wait()))
            << PagesWhy();
        RecordFigure("console start to both pages: " + std::to_string(MillisecondsSince(started)) +
                     " ms");
        m_registrationPage = m_console->RegistrationPage();
        m_resultPage = m_console->ResultPage();
        EXPECT_EQ(m_console->RegistrationPagesMade(), 1) << "registration pages made";
        EXPECT_EQ(m_console->ResultPagesMade(), 1) << "result pages made";
    }

    bool BothPages() const {
        return m_console->RegistrationPage() != nullptr && m_console->ResultPage() != nullptr;
    }

    std::string PagesWhy() const {
        std::string why;
        m_console->WaitForPages(why);
        return why;
    }

    // Runs the console until the condition holds, checking after every turn of its events
    // what must hold all the time: the main frame shown only when connected, the pages only
    // once the data is ready, the pages the ones first made, and the kept selection.
    bool RunConsoleUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
        return ConsoleUnderTest::RunUntil(
            [&] {
                Watch();
                return condition();
            },
            timeout);
    }

    void Watch() {
        CMainFrame* frame = m_console->Frame();
        const ConsoleCallbacks* callbacks = m_console->App().GetCallbacks();
        if (!m_connected && callbacks != nullptr && callbacks->IsConnected()) {
            m_connected = true;
        }
        if (!m_connected && frame != nullptr && frame->isVisible() && m_early.empty()) {
            m_early = "the main frame was shown before the console was connected";
        }
        CMain* main = m_console->Main();
        if (m_registrationPage == nullptr && m_console->PageCount() > 0 && main != nullptr &&
            !main->GetRMComm()->GetBridge().IsComplete() && m_early.empty()) {
            m_early = "the window held pages before the server's data set was complete";
        }
        if (m_registrationPage != nullptr &&
            (m_console->RegistrationPage() != m_registrationPage ||
             m_console->ResultPage() != m_resultPage) &&
            m_pagesChanged.empty()) {
            m_pagesChanged = "the window's pages are no longer the ones first made (" +
                             std::to_string(m_console->PageCount()) + " pages)";
        }
        if (m_results && !m_keptSelection.empty()) {
            const std::set<int> selected = SelectedRecords(m_results->List());
            if (selected != m_keptSelection && m_selectionLost.empty()) {
                m_selectionLost = "the selection became " + Describe(selected) + " instead of " +
                                  Describe(m_keptSelection) + " at case time " +
                                  std::to_string(CaseTime()) + " s";
            }
        }
    }

    // The case's clock now, in seconds.
    double CaseTime() const {
        return static_cast<double>(LiveRace::NowUtc() - m_race.StartUtc()) / 1e6;
    }

    // Runs the console until the case's clock shows the time.
    bool RunConsoleUntilCaseTime(double seconds) {
        const auto left = std::chrono::milliseconds(
            static_cast<int64_t>(std::max(0.0, seconds - CaseTime()) * 1000));
        return RunConsoleUntil([&] { return CaseTime() >= seconds; },
                               left + ConsoleUnderTest::Wait());
    }

    // The run's lap view rows at the race console once it holds them all.
    std::vector<RaceRow> AllRows(size_t count) {
        std::string why;
        EXPECT_TRUE(m_session.Tell("rows " + std::to_string(count), why)) << why;
        const auto rows = m_session.Dump(why);
        EXPECT_TRUE(rows) << why;
        return rows.value_or(std::vector<RaceRow>{});
    }

    // The race begun, then its replay played: the replay holds the operator's flags that
    // beginning gives. The replay installs the case's clock as the process's clock while it
    // plays, so it must be over before the console under test starts: the console's kernel
    // threads read the process's clock.
    void BeginRace(const ConsoleRace& race) {
        ASSERT_FALSE(m_console) << "the replay would set the clock under a running console";
        ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
        const RaceCase replayCase = m_race.ReplayCase(race.Case());
        m_replayedChanges = replayCase.changes.size();
        std::string why;
        m_replayed = ReplayedRace::Play(replayCase, why);
        ASSERT_TRUE(m_replayed) << why;
    }

    // The results the race console reads from the server once they are the replay's
    // classification of the same race.
    std::vector<Standing> ServerStandings(const ConsoleRace& race) {
        EXPECT_EQ(m_race.ReplayCase(race.Case()).changes.size(), m_replayedChanges)
            << "the operator changed the race after its replay was played: the replay lacks it";
        if (!m_replayed) {
            ADD_FAILURE() << "the race was begun without its replay (BeginRace)";
            return {};
        }
        const size_t mark = m_session.Console().Mark();
        EXPECT_TRUE(m_race.Tell("view lgView_Results UniqueID=" + std::to_string(m_race.RunId())));
        ViewRows view("lgView_Results");
        std::string difference;
        EXPECT_TRUE(AwaitResultsView(m_session.Console(), mark, m_replayed->classification, view,
                                     difference))
            << "the race console's results against the replay's:" << difference << "\n"
            << view.Describe();
        EXPECT_TRUE(m_race.Tell("unview lgView_Results"));
        return Standings(view);
    }

    // The race's results list and lap chart in a child window of the main frame, on the main
    // module's client, the laps shown.
    void OpenResults() {
        m_results = std::make_unique<RaceResultsWindow>(*m_console->Frame(), *m_console->Main(),
                                                        m_race.RunId());
        m_results->List().ShowColumn(std::string("lgHeader_Laps"));
    }

    // The results list at the race's end shows what the race console reads once that is the
    // replay's classification.
    void ExpectTheListAtTheEnd(const ConsoleRace& race) {
        ASSERT_TRUE(RunConsoleUntilCaseTime(race.End() + 0.5));
        const std::vector<Standing> server = ServerStandings(race);
        ASSERT_EQ(server.size(), ConsoleRace::kCars) << Describe(server);
        ASSERT_TRUE(RunConsoleUntil([&] { return Standings(*m_results) == server; },
                                    ConsoleUnderTest::Wait()))
            << "the results list:" << Describe(Standings(*m_results))
            << "\nthe results the race console reads:" << Describe(server);
    }

    // The lap chart holds one tile per row of the lap view, each in the column of its lap (the
    // leader's laps at the row), the manual passings with their picture.
    void ExpectTheLapChart(const std::vector<RaceRow>& rows) {
        const CRMLapchart& chart = m_results->Chart();
        EXPECT_TRUE(RunConsoleUntil([&] { return chart.GetModel().GetTileCount() == rows.size(); },
                                    ConsoleUnderTest::Wait()))
            << "tiles of the lap chart: " << chart.GetModel().GetTileCount() << ", rows of the "
            << "lap view: " << rows.size();
        size_t manual = 0;
        for (const RaceRow& row : rows) {
            const CRMLapchartEntry* tile = chart.GetModel().FindTile(row.id);
            if (tile == nullptr) {
                ADD_FAILURE() << "no tile of " << row.Describe();
                continue;
            }
            ASSERT_NE(tile->GetColumn(), nullptr) << row.Describe();
            EXPECT_EQ(static_cast<uint32_t>(tile->GetColumn()->GetNumber()), row.leaderLaps)
                << "column of the tile of " << row.Describe();
            if (row.kind == kKindManual) {
                ++manual;
                EXPECT_EQ(tile->GetImage(), 1) << "picture of the tile of " << row.Describe();
            }
        }
        EXPECT_EQ(manual, 2u) << "manual passings in the lap view";
    }

    void WriteScreenshot(QWidget& window, const std::string& name) {
        const std::string path = Screenshot::Write(window, "e2e", name);
        EXPECT_FALSE(path.empty()) << "the screenshot " << name << " was not written";
        EXPECT_TRUE(path.empty() || Screenshot::IsNotBlank(path)) << path << " is blank";
    }

    TempDir m_serverData;
    TempDir m_raceConsoleData;
    TempDir m_consoleData;
    TempDir m_launchpadData;
    TempDir m_directData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_raceConsoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    std::unique_ptr<ConsoleUnderTest> m_console;
    std::unique_ptr<StandInWizard> m_groupWizard;
    std::unique_ptr<RaceResultsWindow> m_results;
    // The replay's account of the race and the count of changes it played.
    std::optional<ReplayedRace> m_replayed;
    size_t m_replayedChanges = 0;
    CFrameLibraryPage* m_registrationPage = nullptr;
    CFrameLibraryPage* m_resultPage = nullptr;
    std::set<int> m_keptSelection;
    bool m_connected = false;
    // The first breach of what must hold all the time, or empty.
    std::string m_early;
    std::string m_pagesChanged;
    std::string m_selectionLost;
};

// Steps 1-3: the race, the console's start and the live race in its results list and lap chart,
// with the announcer and the diagnostics watching it from consoles of their own.
TEST_F(ConsoleEndToEndTest, RaceAndLive) {
    const ConsoleRace race(12);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    WatchingConsole announcer("announcer", m_session.Port(), m_discovery.Port());
    WatchingConsole diagnostics("diagnostics", m_session.Port(), m_discovery.Port());
    ASSERT_TRUE(announcer.AwaitStart()) << announcer.Transcript();
    ASSERT_TRUE(diagnostics.AwaitStart()) << diagnostics.Transcript();
    ASSERT_NO_FATAL_FAILURE(StartConsole());

    CMain* main = m_console->Main();
    ASSERT_NE(main, nullptr);
    // The connection dialog shows "Yes" for a server, which always talks to the decoders.
    ASSERT_NE(CPackage::Current(), nullptr);
    EXPECT_TRUE(CPackage::Current()->IsFeatureEnabled(CSetKTXConnectionDialog::kApplianceFeature));
    CRun* run = main->GetRMComm()->FindRun(m_race.RunId());
    ASSERT_NE(run, nullptr) << "the console's store lacks the race's run " << m_race.RunId();
    CBaseEvent* current = m_console->CurrentEvent();
    ASSERT_NE(current, nullptr) << "the console chose no current event";
    EXPECT_EQ(current->GetId(), run->GetEventId())
        << "the current event is " << current->GetEventName() << ", not the race's";

    m_console->ShowPage(m_registrationPage);
    QCoreApplication::processEvents();
    WriteScreenshot(*m_console->Frame(), "registration-page");
    m_console->ShowPage(m_resultPage);
    QCoreApplication::processEvents();
    WriteScreenshot(*m_console->Frame(), "result-page");

    OpenResults();
    ASSERT_TRUE(RunConsoleUntil(
        [&] { return m_results->List().GetItemCount() >= static_cast<int>(ConsoleRace::kCars); },
        ConsoleUnderTest::Wait()))
        << "the results list holds " << m_results->List().GetItemCount() << " rows";
    // The operator selects two competitors; they stay selected wherever the updates move them.
    m_results->List().SetRowSelected(1, true);
    m_results->List().SetRowSelected(4, true);
    m_keptSelection = SelectedRecords(m_results->List());
    ASSERT_EQ(m_keptSelection.size(), 2u);

    const double cpuStart = CpuSeconds(getpid());
    const double raceConsoleCpuStart = CpuSeconds(static_cast<pid_t>(m_session.Console().Pid()));
    const Clock::time_point raceStart = Clock::now();
    for (const double at : race.ManualPassings()) {
        ASSERT_TRUE(RunConsoleUntilCaseTime(at + 0.2));
        ASSERT_TRUE(m_race.Tell("manual " + std::to_string(RaceCaseText::Us(at)) + " " +
                                std::to_string(ConsoleRace::kFinishLine)));
    }
    ASSERT_TRUE(RunConsoleUntilCaseTime(race.End() + 0.5));
    const double wall = MillisecondsSince(raceStart) / 1000;
    const double cpu = CpuSeconds(getpid()) - cpuStart;
    const double raceConsoleCpu =
        CpuSeconds(static_cast<pid_t>(m_session.Console().Pid())) - raceConsoleCpuStart;
    RecordFigure("processor time during " + std::to_string(wall) + " s of race: console " +
                 std::to_string(cpu) + " s (" + std::to_string(100 * cpu / wall) +
                 " %), race console " + std::to_string(raceConsoleCpu) + " s (" +
                 std::to_string(100 * raceConsoleCpu / wall) + " %)");

    const std::vector<RaceRow> rows = AllRows(race.Rows());
    ASSERT_EQ(rows.size(), race.Rows()) << "rows of the run's lap view at the race console";
    EXPECT_NO_FATAL_FAILURE(ExpectTheListAtTheEnd(race));
    ExpectTheLapChart(rows);

    EXPECT_TRUE(m_early.empty()) << m_early;
    EXPECT_TRUE(m_pagesChanged.empty()) << m_pagesChanged;
    EXPECT_TRUE(m_selectionLost.empty()) << m_selectionLost;
    EXPECT_EQ(SelectedRecords(m_results->List()), m_keptSelection);
    EXPECT_EQ(m_console->RegistrationPagesMade(), 1) << "registration pages made";
    EXPECT_EQ(m_console->ResultPagesMade(), 1) << "result pages made";

    WriteScreenshot(m_results->List(), "results-list");
    WriteScreenshot(m_results->Chart(), "lapchart");

    m_results.reset();
    ExpectAQuietLog("administration", m_console->Log());
    std::string why;
    EXPECT_TRUE(m_console->End(why)) << why;
    announcer.EndAndCheckTheLog();
    diagnostics.EndAndCheckTheLog();
}

// Step 8: the program as a process, offscreen: connected to the race's server it shows its main
// frame, and SIGTERM ends it in order with its place written; without a display it says so and
// ends with status 2; an unknown console function is reported and ends it.
TEST_F(ConsoleEndToEndTest, Program) {
    std::string why;
    ASSERT_TRUE(m_session.StartServer(why)) << why;
    const auto environment =
        ConsoleUnderTest::Environment(m_consoleData.Path(), m_session.Port(), m_discovery.Port());
    std::vector<std::unique_ptr<Subprocess>> consoles;
    const auto start = [&](const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& variables) -> Subprocess& {
        consoles.push_back(
            std::make_unique<Subprocess>(TestLocation("TRAMOX_CONSOLE"), arguments, variables));
        return *consoles.back();
    };
    const auto transcripts = [&] {
        std::string text;
        for (const auto& console : consoles) {
            text += "--- tramox-console " + std::to_string(console->Pid()) + "\n" +
                    console->Transcript();
        }
        return text;
    };
    using Stream = Subprocess::Stream;

    // The administration finds no archiver on its search path, as on a computer without one:
    // its Setup tab offers no backup, so the close that the signal asks for asks nothing.
    auto withoutArchiver = environment;
    withoutArchiver["PATH"] =
        std::filesystem::path(TestLocation("TRAMOX_CONSOLE")).parent_path().string();
    Subprocess& administration = start({"127.0.0.1"}, withoutArchiver);
    EXPECT_TRUE(administration.WaitForLine(Stream::kError, "Console function", RaceSession::Wait()))
        << "the administration's main frame was not shown\n"
        << transcripts();
    EXPECT_TRUE(WaitUntil([&] { return !m_session.ServerLogLines(kConsoleAtServer).empty(); },
                          RaceSession::Wait()))
        << "the server's log does not show the console\n"
        << transcripts();
    administration.Kill(SIGTERM);
    EXPECT_EQ(administration.Wait(RaceSession::Wait()), 0) << transcripts();
    std::ifstream profileFile(m_consoleData.Path() / "Config" / "Tramox.ini");
    const std::string profile{std::istreambuf_iterator<char>(profileFile),
                              std::istreambuf_iterator<char>()};
    EXPECT_NE(profile.find("[Frame]"), std::string::npos) << "Config/Tramox.ini:\n" << profile;

    auto withoutDisplay = environment;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        withoutDisplay[variable] = "";
    }
    Subprocess& blind = start({"127.0.0.1"}, withoutDisplay);
    EXPECT_TRUE(
        blind.WaitForLine(Stream::kError, CConsoleApp::kNoDisplayMessage, RaceSession::Wait()))
        << transcripts();
    EXPECT_EQ(blind.Wait(RaceSession::Wait()), CConsoleApp::kExitNoDisplay) << transcripts();

    Subprocess& unknown = start({"127.0.0.1", "timekeeper"}, environment);
    EXPECT_TRUE(unknown.WaitForLine(Stream::kError, "\"timekeeper\" names no console function",
                                    RaceSession::Wait()))
        << transcripts();
    // The operator closes the message.
    unknown.Kill(SIGTERM);
    const auto status = unknown.Wait(RaceSession::Wait());
    ASSERT_TRUE(status.has_value()) << transcripts();
    EXPECT_NE(*status, 0) << transcripts();
}

// Step 7: the server lost and back. With a wizard open through the dialog helper the server is
// killed: the wizard returns cancelled, the pages go and the console function ends in order, as
// does a console function process; a launchpad shows the server as lost. The server starts again
// on its port in the middle of the race and the race console resumes; the launchpad connects
// again with one click on the server its host box kept, and the administration started again builds
// its two pages once, chooses the race's event again and follows the rest of the race in a results
// list on its new module's client.
TEST_F(ConsoleEndToEndTest, ServerLostAndBack) {
    const ConsoleRace race(8);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    using Stream = Subprocess::Stream;
    Subprocess launchpad(TestLocation("CONSOLE_CHILD"), {"launchpad"},
                         ConsoleUnderTest::Environment(m_launchpadData.Path(), m_session.Port(),
                                                       m_discovery.Port()));
    Subprocess direct(
        TestLocation("TRAMOX_CONSOLE"), {"127.0.0.1"},
        ConsoleUnderTest::Environment(m_directData.Path(), m_session.Port(), m_discovery.Port()));
    const auto transcripts = [&] {
        return "--- launchpad " + std::to_string(launchpad.Pid()) + "\n" + launchpad.Transcript() +
               "--- tramox-console " + std::to_string(direct.Pid()) + "\n" + direct.Transcript();
    };
    ASSERT_TRUE(launchpad.WaitForLine(Stream::kOutput, "connected", RaceSession::Wait()))
        << transcripts();
    ASSERT_TRUE(direct.WaitForLine(Stream::kError, "Console function", RaceSession::Wait()))
        << transcripts();
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CMain* main = m_console->Main();
    ASSERT_NE(main, nullptr);
    CRun* run = main->GetRMComm()->FindRun(m_race.RunId());
    ASSERT_NE(run, nullptr) << "the console's store lacks the race's run " << m_race.RunId();
    const uint32_t eventId = run->GetEventId();
    m_results = std::make_unique<RaceResultsWindow>(*m_console->Frame(), *main, m_race.RunId());
    const double lost = LiveRace::Lead() + (race.End() - LiveRace::Lead()) / 3;
    ASSERT_TRUE(RunConsoleUntilCaseTime(lost));

    // From here the pages are to go.
    m_registrationPage = m_resultPage = nullptr;
    StandInWizard wizard("CCopyGroupWizardDialog");
    std::optional<int> killed;
    wizard.whileShown = [&] { killed = m_session.StopServer(SIGKILL); };
    // Should the loss not end the wizard, the test does, and says so.
    bool stuck = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stuck = true;
        CZelDialog::CancelAllModalDialogs();
    });
    guard.start(ConsoleUnderTest::Wait());
    CDialogLib::Get()->CopyGroupWizard(eventId);
    guard.stop();
    ASSERT_EQ(killed, 128 + SIGKILL) << "the server's end";
    EXPECT_FALSE(stuck) << "the wizard stayed open after the server was lost";
    ASSERT_EQ(wizard.Results().size(), 1u);
    EXPECT_EQ(wizard.Results()[0], IDCANCEL) << "what the wizard's DoModal returned";
    EXPECT_TRUE(
        RunConsoleUntil([&] { return m_console->PageCount() == 0; }, ConsoleUnderTest::Wait()))
        << "the window still holds " << m_console->PageCount() << " pages";
    EXPECT_FALSE(m_results->IsOpen()) << "the results window still shows the run";
    CMainFrame* frame = m_console->Frame();
    EXPECT_TRUE(
        RunConsoleUntil([&] { return frame->IsShutdownComplete(); }, ConsoleUnderTest::Wait()))
        << "the console function did not end in order";
    EXPECT_EQ(m_console->App().GetExitStatus(), 0);
    m_results.reset();
    std::string why;
    EXPECT_TRUE(m_console->End(why)) << why;
    m_console.reset();
    EXPECT_EQ(direct.Wait(RaceSession::Wait()), 0) << "the console function process's end\n"
                                                   << transcripts();
    // The administration watched the race up to the loss: every message it was sent was read.
    EXPECT_EQ(direct.Transcript().find("not implemented"), std::string::npos) << transcripts();
    const auto shown = launchpad.WaitForLine(Stream::kOutput, "lost", RaceSession::Wait());
    ASSERT_TRUE(shown) << "the launchpad did not show the server as lost\n" << transcripts();
    const std::string screenshot = shown->substr(shown->find(' ') + 1);
    EXPECT_TRUE(Screenshot::IsNotBlank(screenshot)) << screenshot;

    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(m_session.RestartServer(why)) << why;
    ASSERT_TRUE(m_session.StartConsole(why)) << why;
    ASSERT_TRUE(
        m_race.Tell("resume " + m_session.CaseFile() + " " + std::to_string(m_race.StartUtc())));
    ASSERT_TRUE(m_race.Tell("appliance 1:257:0"));
    ASSERT_TRUE(m_race.Tell("restore"));
    const size_t mark = launchpad.LineCount(Stream::kOutput);
    ASSERT_TRUE(launchpad.WriteLine("connect"));
    ASSERT_TRUE(launchpad.WaitForLine(Stream::kOutput, "connected", RaceSession::Wait(), mark))
        << "the launchpad did not connect again\n"
        << transcripts();

    ASSERT_NO_FATAL_FAILURE(StartConsole());
    RecordFigure("server restart to both pages back: " +
                 std::to_string(MillisecondsSince(restarted)) + " ms");
    main = m_console->Main();
    ASSERT_NE(main, nullptr);
    CBaseEvent* current = m_console->CurrentEvent();
    ASSERT_NE(current, nullptr) << "the console chose no current event after the restart";
    EXPECT_EQ(current->GetId(), eventId)
        << "the current event is " << current->GetEventName() << ", not the race's";
    OpenResults();
    ASSERT_NO_FATAL_FAILURE(ExpectTheListAtTheEnd(race));
    EXPECT_TRUE(m_early.empty()) << m_early;
    EXPECT_TRUE(m_pagesChanged.empty()) << m_pagesChanged;
    EXPECT_EQ(m_console->RegistrationPagesMade(), 1) << "registration pages made";
    EXPECT_EQ(m_console->ResultPagesMade(), 1) << "result pages made";
    m_console->ShowPage(m_resultPage);
    QCoreApplication::processEvents();
    WriteScreenshot(*m_console->Frame(), "after-restart");

    ASSERT_TRUE(launchpad.WriteLine("quit"));
    EXPECT_EQ(launchpad.Wait(RaceSession::Wait()), 0) << transcripts();
}

// Steps 5 and 6: the results list of a finished race written as CSV, TXT, HTML (through the
// export's file dialog, scripted) and XML, each file read back by its own rules and holding the
// list's cells; and printed into a PDF through the report printer, whose pages are the ones its
// rows need and whose text holds the page footer and the competitors' numbers.
TEST_F(ConsoleEndToEndTest, ExportsAndPdf) {
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(BeginRace(race));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CMain* main = m_console->Main();
    ASSERT_NE(main, nullptr);
    OpenResults();
    ASSERT_NO_FATAL_FAILURE(ExpectTheListAtTheEnd(race));

    const CRMRunResultListCtrl& list = m_results->List();
    ASSERT_EQ(static_cast<size_t>(list.GetItemCount()), ConsoleRace::kCars);
    const std::filesystem::path folder = m_consoleData.Path() / "exports";
    FakeFileDialog& files = m_console->Services().fileDialog;
    ASSERT_NO_FATAL_FAILURE(ExpectListExportsReadBack(
        list, m_console->Frame(), files, folder, "results",
        {"Results", "Export results", "Tramox", "Results", "Race console", "Heat 1"}));

    if (!std::filesystem::exists("/usr/bin/pdftotext") ||
        !std::filesystem::exists("/usr/bin/pdfinfo")) {
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    }
    const ZFontSpec normal = ZFontSpec::Pixels("", 12);
    const ZFontSpec bold = ZFontSpec::Pixels("", 12, 700);
    CZelReport report(&normal);
    ListPrinter::Fill(list, report, false, normal, bold);
    files.answers.push_back({true, (folder / "results").string(), 0});
    ASSERT_TRUE(report.ExportPdf(m_console->Frame()));
    const std::string pdf = (folder / "results.pdf").string();
    const int pages = report.Layout().Total();
    EXPECT_EQ(pages, 1) << "eight rows fit one page";
    Subprocess info("/usr/bin/pdfinfo", {pdf});
    EXPECT_TRUE(info.WaitForLine(
        Subprocess::Stream::kOutput,
        [&](const std::string& line) {
            return line.rfind("Pages:", 0) == 0 && Digits(line) == std::to_string(pages);
        },
        RaceSession::Wait()))
        << info.Transcript();
    Subprocess text("/usr/bin/pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.WaitForLine(Subprocess::Stream::kOutput, "Page 1/" + std::to_string(pages),
                                 RaceSession::Wait()))
        << text.Transcript();
    for (size_t car = 0; car < ConsoleRace::kCars; ++car) {
        EXPECT_TRUE(text.WaitForLine(Subprocess::Stream::kOutput,
                                     " " + ConsoleRace::Number(car) + " ", RaceSession::Wait()))
            << "competitor " << ConsoleRace::Number(car) << " in the PDF\n"
            << text.Transcript();
    }
}

// Step 4: the operator's column layout across a restart. The test moves, resizes and hides
// columns of the results list and ends the console in order; a second console process on the
// same data folder opens the same list and shows the same columns, in the same order and widths,
// read from Config/Tramox.ini.
TEST_F(ConsoleEndToEndTest, LayoutAcrossARestart) {
    const ConsoleRace race(3);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ConsoleRace::kFinishLine}}));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    CMain* main = m_console->Main();
    ASSERT_NE(main, nullptr);
    m_results = std::make_unique<RaceResultsWindow>(*m_console->Frame(), *main, m_race.RunId());
    CRMRunResultListCtrl& list = m_results->List();
    ASSERT_TRUE(RunConsoleUntil(
        [&] {
            return list.GetView() != nullptr && list.GetView()->GetColumnCount() > 0 &&
                   list.GetItemCount() > 0;
        },
        ConsoleUnderTest::Wait()))
        << "the results list got no columns and rows";
    const auto layout = [&] {
        std::vector<std::string> names;
        std::vector<int> widths;
        list.GetColumnNames(names);
        list.GetColumnWidths(widths, false);
        std::string text = "columns";
        for (size_t i = 0; i < names.size() && i < widths.size(); ++i) {
            text += " " + names[i] + ":" + std::to_string(widths[i]);
        }
        return text;
    };
    const std::string before = layout();

    // The operator drags the number before the position, widens the name and hides the gap.
    QHeaderView& header = *list.horizontalHeader();
    const int number = m_results->ListColumn("lgHeader_No");
    const int name = m_results->ListColumn("lgHeader_Name");
    ASSERT_GE(number, 0);
    ASSERT_GE(name, 0);
    header.moveSection(header.visualIndex(number), 0);
    header.resizeSection(name, header.sectionSize(name) + 57);
    list.HideColumn(std::string("lgHeader_Gap"));
    QCoreApplication::processEvents();
    const std::string chosen = layout();
    EXPECT_NE(chosen, before);
    EXPECT_EQ(chosen.find("lgHeader_Gap"), std::string::npos) << chosen;
    EXPECT_EQ(chosen.rfind("columns lgHeader_No:", 0), 0u) << chosen;

    m_results.reset();
    std::string why;
    ASSERT_TRUE(m_console->End(why)) << why;
    m_console.reset();
    const std::string profile = ReadFile(m_consoleData.Path() / "Config" / "Tramox.ini");
    EXPECT_NE(profile.find("RaceSetup_column_order"), std::string::npos) << profile;

    Subprocess second(
        TestLocation("CONSOLE_CHILD"), {"layout", std::to_string(m_race.RunId())},
        ConsoleUnderTest::Environment(m_consoleData.Path(), m_session.Port(), m_discovery.Port()));
    const auto shown =
        second.WaitForLine(Subprocess::Stream::kOutput, "columns", RaceSession::Wait());
    ASSERT_TRUE(shown) << second.Transcript();
    EXPECT_EQ(*shown, chosen) << "the second console's columns against those the operator chose";
    EXPECT_TRUE(second.WaitForLine(Subprocess::Stream::kOutput, "ended", RaceSession::Wait()))
        << second.Transcript();
    EXPECT_EQ(second.Wait(RaceSession::Wait()), 0) << second.Transcript();
}

}  // namespace
