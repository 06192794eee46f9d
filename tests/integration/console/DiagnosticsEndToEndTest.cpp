// The diagnostics console against the real timing server during a race: the simulated appliance
// plays ten cars in two classes over about twelve laps, three crossings reaching the server late,
// and the console as "tramox-console 127.0.0.1 diagnostics" runs it (in this process, offscreen)
// shows the run's raw data on its data page. The page's passings are the ones the race console,
// a second client, reads from the server; the operator narrows them to a competitor and shows all
// again, deletes, undeletes, invalidates and validates a passing (each echoed to the race console
// and changing the run's results at the server, then changing them back), opens and closes a
// range, exports the passings as CSV and finds the late crossings out of sequence; the signal
// analysis fills while the race runs. Every wait has a time-out, and a failure names what was
// awaited and what arrived, with the transcript of every process. The console's processor time
// during the race and idle afterwards is written to the test artefacts, never asserted.
#include "console/app/ConsoleApp.h"
#include "console/app/Diagnostics.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/AnalyzeDialog.h"
#include "console/decoders/CompetitorListCtrl.h"
#include "console/decoders/DataPage.h"
#include "console/decoders/OutOfSequence.h"
#include "console/decoders/OutOfSequenceDialog.h"
#include "console/decoders/PassingListCtrl.h"
#include "console/decoders/RangeDialog.h"
#include "console/decoders/SignalAnalysisModel.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/ZelDialog.h"
#include "core/model/BasePassing.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/ViewRows.h"
#include "tests/integration/console/ClubRace.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/integration/console/DiagnosticsPage.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLaps = 12;

// Writes a figure of the run beside the screenshots and to the output, for the closing notes.
void RecordFigure(const std::string& text) {
    std::cout << "[figure] " << text << std::endl;
    const std::filesystem::path file =
        std::filesystem::path(Screenshot::Folder()).parent_path() / "console-e2e08-figures.txt";
    std::ofstream(file, std::ios::app) << text << "\n";
}

// A passing as the test compares it: transponder and time of day.
struct Crossing {
    uint32_t transponder = 0;
    int64_t time = 0;
    bool operator<(const Crossing& other) const {
        return transponder != other.transponder ? transponder < other.transponder
                                                : time < other.time;
    }
};

class DiagnosticsEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
            if (m_console) {
                std::cerr << "--- diagnostics console under test\n" << m_console->Log();
            }
        }
        m_console.reset();
    }

    // The case's clock now, in seconds.
    double CaseTime() const {
        return static_cast<double>(LiveRace::NowUtc() - m_race.StartUtc()) / 1e6;
    }

    bool RunUntilCaseTime(double seconds) {
        const auto left = std::chrono::milliseconds(
            static_cast<int64_t>(std::max(0.0, seconds - CaseTime()) * 1000));
        return ConsoleUnderTest::RunUntil([&] { return CaseTime() >= seconds; },
                                          left + ConsoleUnderTest::Wait());
    }

    // The transponders' passings the page's list shows, flags left out.
    static std::vector<Crossing> ListedCrossings(const CPassingListCtrl& list) {
        std::vector<Crossing> crossings;
        const RunPassingsModel& model = list.Model();
        for (int row = 0; row < model.RowCount(); ++row) {
            const CBasePassing* passing = model.PassingAt(row);
            if (passing != nullptr && !RunPassingsModel::IsFlag(*passing)) {
                crossings.push_back(
                    {passing->GetTransponder() & 0x1FFFFFFF, passing->GetTimeOfDay()});
            }
        }
        std::sort(crossings.begin(), crossings.end());
        return crossings;
    }

    static std::string Describe(const std::vector<Crossing>& crossings) {
        std::map<uint32_t, size_t> counts;
        for (const Crossing& crossing : crossings) {
            ++counts[crossing.transponder];
        }
        std::string text = std::to_string(crossings.size()) + " passings:";
        for (const auto& [transponder, count] : counts) {
            text += " " + std::to_string(transponder) + "x" + std::to_string(count);
        }
        return text;
    }

    // The row of the page's list that shows the passing of the id; -1 for none.
    static int RowOf(const CPassingListCtrl& list, int64_t passingId) {
        for (int row = 0; row < list.Model().RowCount(); ++row) {
            if (list.Model().RowId(row) == passingId) {
                return row;
            }
        }
        return -1;
    }

    // The car's laps and best lap in the run's results the race console reads from the server
    // ("<laps> laps, best <us>"), once `wanted` holds for them; what it read last otherwise.
    std::string AwaitStanding(size_t viewMark, const std::string& number,
                              const std::function<bool(const std::string&)>& wanted) {
        std::string last = "(no row of #" + number + ")";
        // The console under test runs meanwhile: the race console's lines are only looked at.
        ConsoleUnderTest::RunUntil(
            [&] {
                ViewRows view("lgView_Results");
                m_session.Console().Expect(
                    [&](const std::vector<std::string>& words) {
                        view.Take(words);
                        return false;
                    },
                    viewMark, std::chrono::milliseconds(0));
                for (const auto& [id, row] : view.Rows()) {
                    if (ViewRows::Value(row, "lgHeader_No") == number) {
                        last = ViewRows::Value(row, "lgHeader_Laps") + " laps, best " +
                               ViewRows::Value(row, "lgHeader_BestTm");
                    }
                }
                return wanted(last);
            },
            ConsoleUnderTest::Wait());
        return last;
    }

    void WriteScreenshot(QWidget& window, const std::string& name) {
        const std::string path = Screenshot::Write(window, "e2e08", name);
        EXPECT_FALSE(path.empty()) << "the screenshot " << name << " was not written";
        EXPECT_TRUE(path.empty() || Screenshot::IsNotBlank(path)) << path << " is blank";
    }

    TempDir m_serverData;
    TempDir m_raceConsoleData;
    TempDir m_consoleData;
    TempDir m_watcherData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_raceConsoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    std::unique_ptr<ConsoleUnderTest> m_console;
};

TEST_F(DiagnosticsEndToEndTest, DataPageDuringAndAfterTheRace) {
    const ClubRace race(kLaps);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ClubRace::kFinishLine}}));
    m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                   m_discovery.Port());
    std::string why;
    ASSERT_TRUE(m_console->Start("127.0.0.1 diagnostics", why)) << why;
    CDataPage* page = nullptr;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return (page = DiagnosticsPage::Find(*m_console)) != nullptr; },
        ConsoleUnderTest::Wait()))
        << "the diagnostics console shows no data page";
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return DiagnosticsPage::ChooseRun(*page, m_race.RunId()); },
        ConsoleUnderTest::Wait()))
        << "the data page offers no run " << m_race.RunId() << "; it shows run "
        << page->Presenter().GetRunId();
    CPassingListCtrl& passings = page->Passings();

    // The signal analysis opened while the race runs fills from the live passings.
    const double cpuStart = CpuSeconds(getpid());
    const Clock::time_point raceStart = Clock::now();
    page->Presenter().OnCommand(DataPagePresenter::kAnalyzeTransponders);
    CAnalyzeDialog& analysis = page->AnalysisWindow();
    ASSERT_TRUE(analysis.isVisible()) << "the signal analysis is not shown";
    // The page keeps the chosen run and the open analysis through the race, also when the
    // console reads the run list again (which replaces every run record): how often it showed
    // no run or another one is counted, and is none.
    int lost = 0;
    bool shown = true;
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] {
            const bool now = page->Presenter().GetRunId() == m_race.RunId();
            lost += shown && !now ? 1 : 0;
            shown = now;
            return analysis.Model().RowCount() >= static_cast<int>(ClubRace::kCars);
        },
        std::chrono::milliseconds(static_cast<int64_t>(race.End() * 1000)) +
            ConsoleUnderTest::Wait()))
        << "the signal analysis holds " << analysis.Model().RowCount()
        << " rows; the page shows run " << page->Presenter().GetRunId() << " with "
        << passings.Model().RowCount() << " passings listed, the analysis is "
        << (analysis.isVisible() ? "shown" : "hidden") << ", case time " << CaseTime() << " s";
    EXPECT_LT(CaseTime(), race.End()) << "the signal analysis filled only after the race";
    EXPECT_EQ(lost, 0) << "the data page lost the chosen run during the race";
    EXPECT_TRUE(analysis.isVisible()) << "the signal analysis was hidden during the race";
    RecordFigure("diagnostics data page: the chosen run lost " + std::to_string(lost) +
                 " times during the race");
    WriteScreenshot(analysis, "signal-analysis");

    // Every crossing is at the server once the last late one arrived.
    ASSERT_TRUE(RunUntilCaseTime(race.LastArrival() + 0.5));
    const double wall = std::chrono::duration<double>(Clock::now() - raceStart).count();
    const double cpu = CpuSeconds(getpid()) - cpuStart;
    ASSERT_TRUE(m_session.Tell("rows " + std::to_string(race.Passings() + 1), why)) << why;
    const auto rows = m_session.Dump(why);
    ASSERT_TRUE(rows) << why;
    std::vector<Crossing> server;
    int64_t offset = 0;
    for (const RaceRow& row : *rows) {
        // The lap view's flag rows carry a transponder of their own.
        const bool car = row.transponder >= ClubRace::Transponder(0) &&
                         row.transponder <= ClubRace::Transponder(ClubRace::kCars - 1);
        if (car && row.time) {
            server.push_back({static_cast<uint32_t>(row.transponder), *row.time});
        }
    }
    std::sort(server.begin(), server.end());
    ASSERT_EQ(server.size(), race.Passings()) << Describe(server);
    std::vector<Crossing> listed;
    ConsoleUnderTest::RunUntil(
        [&] {
            listed = ListedCrossings(passings);
            return listed.size() == server.size();
        },
        ConsoleUnderTest::Wait());
    ASSERT_EQ(listed.size(), server.size())
        << "the data page lists " << Describe(listed) << "\nthe server holds " << Describe(server);
    // The race console writes times on the case's clock: one offset maps them all.
    offset = listed.front().time - server.front().time;
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].transponder, server[i].transponder) << "passing " << i;
        EXPECT_EQ(listed[i].time - server[i].time, offset)
            << "passing " << i << " of transponder " << listed[i].transponder;
    }

    // The console idle beside the race: the same page, nothing arriving.
    const double idleCpuStart = CpuSeconds(getpid());
    const Clock::time_point idleStart = Clock::now();
    ConsoleUnderTest::RunUntil([&] { return Clock::now() - idleStart >= std::chrono::seconds(5); },
                               std::chrono::seconds(10));
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double idleCpu = CpuSeconds(getpid()) - idleCpuStart;
    RecordFigure(
        "diagnostics console processor time, data page with live passings and signal "
        "analysis open: " +
        std::to_string(cpu) + " s in " + std::to_string(wall) + " s of race (" +
        std::to_string(100 * cpu / wall) + " %), idle " + std::to_string(idleCpu) + " s in " +
        std::to_string(idleWall) + " s (" + std::to_string(100 * idleCpu / idleWall) + " %)");

    // A competitor's click narrows the passings to its transponder; Show All lists all again.
    const size_t car = 4;
    CCompetitorListCtrl& competitors = page->Competitors();
    ASSERT_EQ(competitors.GetItemCount(), static_cast<int>(ClubRace::kCars));
    int competitorRow = -1;
    for (int row = 0; row < competitors.GetItemCount(); ++row) {
        if (static_cast<uint32_t>(competitors.GetItemRecordID(row)) ==
            m_race.CompetitorIds().at(ClubRace::Number(car))) {
            competitorRow = row;
        }
    }
    ASSERT_GE(competitorRow, 0) << "the competitor list lacks #" << ClubRace::Number(car);
    competitors.SelectAll(false);
    competitors.SetRowSelected(competitorRow, true);
    page->OnCompetitorClick();
    const std::vector<Crossing> narrowed = ListedCrossings(passings);
    EXPECT_EQ(narrowed.size(), static_cast<size_t>(kLaps + 1)) << Describe(narrowed);
    for (const Crossing& crossing : narrowed) {
        EXPECT_EQ(crossing.transponder, ClubRace::Transponder(car));
    }
    EXPECT_TRUE(page->ShowAllButton().isEnabled()) << "Show All is not offered while narrowed";
    page->ShowAllButton().click();
    EXPECT_EQ(ListedCrossings(passings).size(), race.Passings()) << "after Show All";
    EXPECT_FALSE(page->ShowAllButton().isEnabled()) << "Show All is offered with all shown";

    // The crossing that ends the car's best lap deleted, undeleted, invalidated and validated:
    // the race console sees each change, and the car's standing at the server (its laps, its
    // best lap) changes and comes back.
    std::vector<std::pair<int64_t, int64_t>> own;  // time, passing id
    for (int row = 0; row < passings.Model().RowCount(); ++row) {
        const CBasePassing* passing = passings.Model().PassingAt(row);
        if (passing != nullptr && !RunPassingsModel::IsFlag(*passing) &&
            (passing->GetTransponder() & 0x1FFFFFFF) == ClubRace::Transponder(car)) {
            own.push_back({passing->GetTimeOfDay(), passings.Model().RowId(row)});
        }
    }
    std::sort(own.begin(), own.end());
    ASSERT_EQ(own.size(), static_cast<size_t>(kLaps + 1));
    size_t best = 1;
    for (size_t i = 2; i < own.size(); ++i) {
        if (own[i].first - own[i - 1].first < own[best].first - own[best - 1].first) {
            best = i;
        }
    }
    const int64_t chosenId = own[best].second;
    // A second diagnostics console, a process of its own, shows the same run.
    using Stream = Subprocess::Stream;
    Subprocess watcher(
        TestLocation("CONSOLE_CHILD"), {"diagnostics", std::to_string(m_race.RunId())},
        ConsoleUnderTest::Environment(m_watcherData.Path(), m_session.Port(), m_discovery.Port()));
    const auto watcherLog = [&] {
        return "--- second diagnostics console " + std::to_string(watcher.Pid()) + "\n" +
               watcher.Transcript();
    };
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] {
            return watcher.WaitForLine(Stream::kOutput, "watching", std::chrono::milliseconds(0))
                .has_value();
        },
        RaceSession::Wait()))
        << "the second console does not list the run's passings\n"
        << watcherLog();
    const size_t viewMark = m_session.Console().Mark();
    ASSERT_TRUE(m_race.Tell("view lgView_Results UniqueID=" + std::to_string(m_race.RunId())));
    const std::string number = ClubRace::Number(car);
    const std::string fullLaps = std::to_string(kLaps) + " laps, ";
    const std::string before = AwaitStanding(viewMark, number, [&](const std::string& standing) {
        return standing.rfind(fullLaps, 0) == 0;
    });
    ASSERT_EQ(before.rfind(fullLaps, 0), 0u) << "the standing of #" << number << " at the server";
    struct Action {
        const char* name;
        bool deleted;
        bool set;
    };
    const Action actions[] = {{"delete", true, true},
                              {"undelete", true, false},
                              {"invalidate", false, true},
                              {"validate", false, false}};
    for (const Action& action : actions) {
        const int row = RowOf(passings, chosenId);
        ASSERT_GE(row, 0) << "the list lost passing " << chosenId << " before the " << action.name;
        const size_t echoMark = m_session.Console().Mark();
        const size_t watcherMark = watcher.LineCount(Stream::kOutput);
        passings.SelectAll(false);
        passings.SetRowSelected(row, true);
        if (action.deleted) {
            passings.MarkDeleted(action.set);
        } else {
            passings.MarkInvalid(action.set);
        }
        const std::string id = std::to_string(chosenId);
        EXPECT_TRUE(ConsoleUnderTest::RunUntil(
            [&] {
                return m_session.Console()
                    .Expect(
                        [&](const std::vector<std::string>& words) {
                            return words.size() > 2 && words[0] == "row" && words[2] == id;
                        },
                        echoMark, std::chrono::milliseconds(0))
                    .has_value();
            },
            ConsoleUnderTest::Wait()))
            << "the race console saw no echo of the " << action.name << " of passing " << id;
        // The second console's list shows the passing's bit as the operator left it.
        const std::string watched = "passing " + id + " bits ";
        const unsigned bit = action.deleted ? CBasePassing::kDeleted : CBasePassing::kInvalid;
        std::optional<std::string> shown;
        EXPECT_TRUE(ConsoleUnderTest::RunUntil(
            [&] {
                shown = watcher.WaitForLine(
                    Stream::kOutput,
                    [&](const std::string& line) {
                        return line.rfind(watched, 0) == 0 &&
                               ((std::stoul(line.substr(watched.size())) & bit) != 0) == action.set;
                    },
                    std::chrono::milliseconds(0), watcherMark);
                return shown.has_value();
            },
            ConsoleUnderTest::Wait()))
            << "the second console did not show the " << action.name << " of passing " << id << "\n"
            << watcherLog();
        const std::string after = AwaitStanding(viewMark, number, [&](const std::string& standing) {
            return (standing != before) == action.set;
        });
        EXPECT_EQ(after != before, action.set)
            << "the standing of #" << number << " at the server after the " << action.name << ": "
            << after << " (before: " << before << ")";
    }
    EXPECT_TRUE(m_race.Tell("unview lgView_Results"));
    ASSERT_TRUE(watcher.WriteLine("quit"));
    EXPECT_EQ(watcher.Wait(RaceSession::Wait()), 0) << watcherLog();
    EXPECT_EQ(watcher.Transcript().find("not implemented"), std::string::npos) << watcherLog();

    // A range opened and closed leaves the run's ranges as they were.
    const size_t ranges = page->Presenter().RangeRows().size();
    std::string shownDialog;
    QTimer::singleShot(0, [&] {
        if (!CZelDialog::ModalStack().empty()) {
            shownDialog = dynamic_cast<CRangeDialog*>(CZelDialog::ModalStack().back()) != nullptr
                              ? "range"
                              : "another";
        }
        CZelDialog::CancelAllModalDialogs();
    });
    page->Presenter().OnCommand(DataPagePresenter::kAddRange);
    EXPECT_EQ(shownDialog, "range") << "the dialog the range command opened";
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Presenter().RangeRows().size(), ranges) << "ranges after a cancelled range";

    // The shown passings exported as Passings.csv: a header and one record per row, the finish
    // line's name with its quote read back.
    const std::filesystem::path csvPath = m_consoleData.Path() / "Passings.csv";
    m_console->Services().fileDialog.answers.push_back({true, csvPath.string(), 0});
    page->Presenter().OnCommand(DataPagePresenter::kExportPassings);
    const ExportedList::Csv csv = ExportedList::ReadCsv(ReadFile(csvPath));
    ASSERT_TRUE(csv.read) << csvPath << " does not read as CSV";
    ASSERT_EQ(csv.records.size(), static_cast<size_t>(passings.Model().RowCount()) + 1)
        << "header and rows of Passings.csv";
    size_t named = 0;
    for (const ExportedList::Cells& record : csv.records) {
        named += static_cast<size_t>(
            std::count(record.begin(), record.end(), std::string(ClubRace::kFinishName)));
    }
    EXPECT_EQ(named, race.Passings()) << "cells naming " << ClubRace::kFinishName;

    // Out of sequence: exactly the three late crossings, each after the later one it followed.
    page->Presenter().OnCommand(DataPagePresenter::kCheckOutOfSequence);
    COutOfSequenceDialog& sequence = page->SequenceWindow();
    ASSERT_TRUE(sequence.isVisible()) << "the out-of-sequence window is not shown";
    // The window computes when it is given the run and when the operator chooses: compared per
    // timeline, on the finish line.
    sequence.TimelineRadio().click();
    CUTF8ComboBox& timelines = sequence.TimelineCombo();
    int finish = -1;
    for (int entry = 0; entry < timelines.count(); ++entry) {
        if (static_cast<uint32_t>(timelines.GetItemData(entry)) == ClubRace::kFinishLine) {
            finish = entry;
        }
    }
    ASSERT_GE(finish, 0) << "the out-of-sequence window offers no finish line";
    timelines.SetCurSel(finish);
    emit timelines.activated(finish);
    QCoreApplication::processEvents();
    const OutOfSequence::Result& result = sequence.Result();
    ASSERT_EQ(result.Pairs(), race.LatePassings().size())
        << sequence.Summary().text().toStdString();
    for (size_t pair = 0; pair < result.Pairs(); ++pair) {
        const CBasePassing& late = result.rows[2 * pair + 1].passing;
        const ClubRace::LatePassing& expected = race.LatePassings()[pair];
        EXPECT_EQ(late.GetTransponder() & 0x1FFFFFFF, expected.transponder) << "pair " << pair + 1;
        EXPECT_EQ(late.GetTimeOfDay() - offset, RaceCaseText::Us(expected.at))
            << "pair " << pair + 1;
    }
    WriteScreenshot(sequence, "out-of-sequence");
    QCoreApplication::processEvents();
    WriteScreenshot(*m_console->Frame(), "data-page");

    // The server read every message the diagnostics console's windows sent it.
    char sender[16];
    std::snprintf(sender, sizeof sender, "(0x%04X -> ", CDiagnostics::kModuleId);
    for (const std::string& line : m_session.ServerLogLines("not implemented")) {
        EXPECT_EQ(line.find(sender), std::string::npos) << "the server logged: " << line;
    }
    for (const char* fault : {"not implemented", "resource missing", "Unable to load", "Error"}) {
        EXPECT_EQ(m_console->Log().find(fault), std::string::npos)
            << "the diagnostics console logged \"" << fault << "\"";
    }
    EXPECT_TRUE(m_console->End(why)) << why;
}

}  // namespace
