// A championship run by the operator console against the real timing server, and seen alike by a
// second console: the console under test (in this process, offscreen) makes a "best 2 events"
// championship on its championship page, adds rounds from points files written on another
// machine (CR LF) and one by hand, keeps two classes of a round, edits a point (Cancel first),
// settles a tie with a place-up, switches the layouts, exports the standings as HTML and prints
// them into a PDF; a second console process (console_child championships) follows every save
// through the server's records and calculates the same standings from them, and shows the index
// once the championship is deleted here. Once the club race beside it is over, the starting grid
// of its run is opened and closed without an edit and then with one move, a race merge with a
// minimum of laps is saved from the console and calculated by the server, and a points scheme of
// the console stored in the run has the server award its points. Every wait has a time-out, and
// a failure names what was awaited and what arrived, with the transcript of every process.
// Figures (commit to echo, page refresh, record size of a large season) go to the test
// artefacts, never asserted.
#include "console/app/DialogFactory.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipPage.h"
#include "console/championship/ChampionshipPagePresenter.h"
#include "console/championship/ChampionshipReportBuilder.h"
#include "console/championship/CompetitorPointsEditor.h"
#include "console/championship/CompetitorResult.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/NewRoundModel.h"
#include "console/championship/OptionWords.h"
#include "console/championship/PointsScheme.h"
#include "console/championship/Round.h"
#include "console/championship/RoundCompetitor.h"
#include "console/championship/RoundResult.h"
#include "console/championship/Standing.h"
#include "console/championship/StartingGridDialog.h"
#include "console/championship/StartingGridListCtrl.h"
#include "console/ui/ReportPaginator.h"
#include "console/ui/ZelReport.h"
#include "core/comm/RMComm.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "server/results/MergeCellFields.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/console/ClubRace.h"
#include "tests/integration/console/ConsoleUnderTest.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Championship::CRound;
using Clock = std::chrono::steady_clock;
using P = ChampionshipPagePresenter;
using Texts = std::vector<std::string>;

constexpr char kName[] = "Club Season";

// Writes a figure of the run beside the screenshots and to the output, for the closing notes.
void RecordFigure(const std::string& text) {
    std::cout << "[figure] " << text << std::endl;
    const std::filesystem::path file =
        std::filesystem::path(Screenshot::Folder()).parent_path() / "console-e2e08-figures.txt";
    std::ofstream(file, std::ios::app) << text << "\n";
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One competitor of a points file: number, class, names, place and points of its one result.
struct FileEntry {
    std::string number;
    std::string cls;
    std::string firstName;
    std::string lastName;
    int place;
    int points;
};

// A round's points file as another machine writes it: attributes escaped, CR LF line ends.
std::string PointsFile(const std::string& round, const std::string& date,
                       const std::vector<FileEntry>& entries) {
    const std::string crlf = "\r\n";
    const auto escaped = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            out += c == '\''  ? std::string("&apos;")
                   : c == '&' ? std::string("&amp;")
                              : std::string(1, c);
        }
        return out;
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + crlf + "<round name=\"" +
                       round + "\" shortname=\"R\" track=\"Ringvalley\" date=\"" + date + "\">" +
                       crlf + "  <result name=\"Final\" shortname=\"F\" id=\"12\"/>" + crlf;
    for (const FileEntry& e : entries) {
        const std::string place = std::to_string(e.place);
        text += "  <competitor firstname=\"" + escaped(e.firstName) + "\" lastname=\"" +
                escaped(e.lastName) + "\" no=\"" + e.number + "\" class=\"" + e.cls +
                "\" position=\"" + place + "\">" + crlf +
                "    <resultrow name=\"Final\" id=\"12\" points=\"" + std::to_string(e.points) +
                "\" position=\"" + place + "\"/>" + crlf + "  </competitor>" + crlf;
    }
    return text + "</round>" + crlf;
}

std::string Numbers(const CChampionship& championship) {
    std::string numbers = "standings";
    for (const auto& standing : championship.GetStandings().Items()) {
        numbers += " " + standing->GetNumber();
    }
    return numbers;
}

// Notes when the rows of a merge it observes arrive; observing opens the merge at the server.
class MergeRowsWatch : public CMergeRowsObserver {
public:
    explicit MergeRowsWatch(CMerge& merge) { Attach(&merge); }
    void OnMergeRowsChanged(int32_t /*kind*/, CMergeRowsSubject* /*subject*/,
                            int64_t /*requestNumber*/) override {
        arrived = true;
    }
    bool arrived = false;
};

class ChampionshipEndToEndTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
            if (m_console) {
                std::cerr << "--- console under test\n" << m_console->Log();
            }
            if (m_second) {
                std::cerr << Second();
            }
        }
        m_console.reset();
    }

    std::string Second() const {
        return m_second ? "--- console_child championships " + std::to_string(m_second->Pid()) +
                              "\n" + m_second->Transcript()
                        : std::string();
    }

    CChampionshipPage& Page() { return *m_console->ChampionshipPage(); }
    P& Presenter() { return *Page().Presenter(); }
    CChampionshipList& List() { return *Presenter().GetList(); }

    CChampionship* Find(const std::string& name = kName) {
        for (CChampionship* c = List().GetFirst(); c != nullptr; c = List().GetNext()) {
            if (c->GetName() == name) {
                return c;
            }
        }
        return nullptr;
    }

    // Runs the console until the server's echo of the championship's last save was read into it;
    // the time from the save to the echo is recorded under the name.
    void AwaitEcho(CChampionship& championship, uint64_t readsBefore, Clock::time_point saved,
                   const std::string& what) {
        ASSERT_TRUE(ConsoleUnderTest::RunUntil(
            [&] {
                return championship.GetReadCount() > readsBefore && List().GetPendingCount() == 0;
            },
            ConsoleUnderTest::Wait()))
            << "the server's echo of the save (" << what << "): reads "
            << championship.GetReadCount() << ", pending saves " << List().GetPendingCount();
        RecordFigure("commit to echo, " + what + ": " + std::to_string(MillisecondsSince(saved)) +
                     " ms");
    }

    // Saves the championship through the page's list and waits for its echo.
    void SaveAndAwaitEcho(CChampionship& championship, const std::string& what) {
        const uint64_t reads = championship.GetReadCount();
        const Clock::time_point saved = Clock::now();
        ASSERT_EQ(List().SaveChampionship(championship), CChampionshipList::SaveResult::kSent)
            << what;
        ASSERT_NO_FATAL_FAILURE(AwaitEcho(championship, reads, saved, what));
    }

    // The second console's standings line once it is the expected one.
    void ExpectTheSecondConsoleShows(const std::string& standings) {
        EXPECT_TRUE(m_second->WaitForLine(
            Subprocess::Stream::kOutput, [&](const std::string& line) { return line == standings; },
            RaceSession::Wait(), m_secondMark))
            << "awaited \"" << standings << "\" from the second console\n"
            << Second();
        m_secondMark = m_second->LineCount(Subprocess::Stream::kOutput);
    }

    // A round added through the new round dialog's rules from a file, keeping the classes when
    // the file holds more than one; the championship saved with it, and its echo read.
    void AddFileRound(const std::string& file, const Texts& classes) {
        CChampionship* championship = Find();
        ASSERT_NE(championship, nullptr);
        NewRoundModel round(*championship, {});
        EXPECT_FALSE(round.IsResultWayOffered())
            << "the points export is offered though the console registers no export wizard";
        ASSERT_EQ(round.Next().step, NewRoundModel::Step::kShowPage);
        ASSERT_EQ(round.GetPage(), NewRoundModel::kFilePage);
        round.SetPath(file);
        NewRoundModel::Outcome outcome = round.Next();
        if (outcome.step == NewRoundModel::Step::kShowPage) {
            ASSERT_EQ(round.GetPage(), NewRoundModel::kClassesPage) << file;
            round.SetCheckedClasses(classes);
            outcome = round.Next();
        }
        ASSERT_EQ(outcome.step, NewRoundModel::Step::kFinish) << file << ": " << outcome.message;
        const uint64_t reads = championship->GetReadCount();
        const Clock::time_point saved = Clock::now();
        ASSERT_EQ(round.Save(List()), CChampionshipList::SaveResult::kSent);
        ASSERT_NO_FATAL_FAILURE(AwaitEcho(*championship, reads, saved, "a round from a file"));
    }

    // The start positions of the run's competitors in each change of their records the race
    // console has written since the mark: one map per change, by competitor id.
    std::vector<std::map<uint32_t, uint32_t>> GridChanges(size_t mark) {
        std::vector<std::map<uint32_t, uint32_t>> changes;
        m_session.Console().Expect(
            [&](const std::vector<std::string>& words) {
                if (words.size() >= 7 && words[0] == "competitor" && words[5] == "position") {
                    const uint32_t id = static_cast<uint32_t>(std::stoul(words[1]));
                    if (changes.empty() || changes.back().count(id) != 0) {
                        changes.emplace_back();
                    }
                    changes.back()[id] = static_cast<uint32_t>(std::stoul(words[6]));
                }
                return false;
            },
            mark, std::chrono::milliseconds(0));
        return changes;
    }

    static std::string Describe(const std::vector<std::map<uint32_t, uint32_t>>& changes) {
        std::string text;
        for (const auto& change : changes) {
            text += "\n ";
            for (const auto& [id, position] : change) {
                text += " " + std::to_string(id) + "@" + std::to_string(position);
            }
        }
        return text.empty() ? "\n  (none)" : text;
    }

    // The starting-grid editor of the race's run, as the dialog helper makes it, shown and
    // loaded.
    std::unique_ptr<CStartingGridDialog> GridEditor() {
        DialogArgs args;
        args.rmComm = m_console->Main()->GetRMComm();
        args.id = m_race.RunId();
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CStartingGridDialog", args);
        std::unique_ptr<CStartingGridDialog> editor(
            dynamic_cast<CStartingGridDialog*>(made.release()));
        EXPECT_NE(editor, nullptr) << "the dialog helper made no starting-grid editor";
        if (editor != nullptr) {
            editor->show();
            EXPECT_TRUE(ConsoleUnderTest::RunUntil([&] { return editor->IsLoaded(); },
                                                   ConsoleUnderTest::Wait()))
                << "the starting-grid editor did not load the run's competitors";
        }
        return editor;
    }

    void WriteScreenshot(QWidget& window, const std::string& name) {
        QCoreApplication::processEvents();
        const std::string path = Screenshot::Write(window, "e2e08", name);
        EXPECT_FALSE(path.empty()) << "the screenshot " << name << " was not written";
        EXPECT_TRUE(path.empty() || Screenshot::IsNotBlank(path)) << path << " is blank";
    }

    TempDir m_serverData;
    TempDir m_raceConsoleData;
    TempDir m_consoleData;
    TempDir m_secondData;
    TempDir m_files;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_raceConsoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    std::unique_ptr<ConsoleUnderTest> m_console;
    std::unique_ptr<Subprocess> m_second;
    size_t m_secondMark = 0;
};

TEST_F(ChampionshipEndToEndTest, SeasonAcrossTwoConsoles) {
    const ClubRace race(12);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race.Case(), {{1, ClubRace::kFinishLine}}));
    m_second = std::make_unique<Subprocess>(
        TestLocation("CONSOLE_CHILD"), Texts{"championships", kName},
        ConsoleUnderTest::Environment(m_secondData.Path(), m_session.Port(), m_discovery.Port()));
    ASSERT_TRUE(m_second->WaitForLine(Subprocess::Stream::kOutput, "watching", RaceSession::Wait()))
        << Second();

    m_console = std::make_unique<ConsoleUnderTest>(m_consoleData.Path(), m_session.Port(),
                                                   m_discovery.Port());
    std::string why;
    ASSERT_TRUE(m_console->Start("127.0.0.1", why)) << why;
    ASSERT_TRUE(m_console->WaitForPages(why)) << why;
    ASSERT_NE(m_console->ChampionshipPage(), nullptr) << "the administration's championship page";
    m_console->ShowPage(m_console->ChampionshipPage());
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return Page().Presenter() != nullptr && Presenter().GetList() != nullptr; },
        ConsoleUnderTest::Wait()))
        << "the championship page got no list";

    // A new "best 2 events" championship, shown once the server's record of it arrives.
    {
        std::unique_ptr<CChampionship> made = List().CreateChampionship();
        made->SetName(kName);
        made->SetSeason("2026");
        made->SetValidMethod(Championship::kValidEvents);
        made->SetValidCount(2);
        Presenter().ExpectNewChampionship(*made);
        const Clock::time_point saved = Clock::now();
        ASSERT_EQ(List().SaveChampionship(std::move(made)), CChampionshipList::SaveResult::kSent);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil(
            [&] { return Find() != nullptr && Find()->GetRecordId() >= 0; },
            ConsoleUnderTest::Wait()))
            << "the server's record of the new championship";
        RecordFigure("commit to echo, a new championship: " +
                     std::to_string(MillisecondsSince(saved)) + " ms");
    }
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] { return Presenter().GetShownChampionship() == Find(); }, ConsoleUnderTest::Wait()))
        << "the page does not show the new championship";
    EXPECT_FALSE(Presenter().IsTaskEnabled(P::kPublish))
        << "publishing is offered without an online results connection";
    EXPECT_TRUE(Presenter().IsTaskEnabled(P::kNewEventResult));

    // Two rounds from points files written on another machine; the first holds a third class,
    // which the operator leaves out.
    const std::filesystem::path spring = m_files.Path() / "spring.xml";
    std::ofstream(spring, std::ios::binary)
        << PointsFile("Spring Sprint", "2026-04-12",
                      {{"11", "Senior", "Anna", "Berg", 1, 25},
                       {"12", "Junior", "Liam", "O'Neil", 2, 20},
                       {"13", "Veteran", "Otto", "Kranz", 3, 16},
                       {"14", "Senior", "Mia", "Stone", 4, 13},
                       {"15", "Junior", "Ben", "Frost", 5, 11}});
    const std::filesystem::path summer = m_files.Path() / "summer.xml";
    std::ofstream(summer, std::ios::binary)
        << PointsFile("Summer Cup", "2026-06-21",
                      {{"12", "Junior", "Liam", "O'Neil", 1, 25},
                       {"11", "Senior", "Anna", "Berg", 2, 20},
                       {"14", "Senior", "Mia", "Stone", 3, 16},
                       {"15", "Junior", "Ben", "Frost", 4, 13}});
    ASSERT_NE(ReadWhole(spring).find("\r\n"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(AddFileRound(spring.string(), {"Junior", "Senior"}));
    ASSERT_NO_FATAL_FAILURE(AddFileRound(summer.string(), {"Junior", "Senior"}));

    // A third round by hand: a manual round, and two competitors typed into the points editor.
    {
        CChampionship* championship = Find();
        ASSERT_NE(championship, nullptr);
        NewRoundModel round(*championship, {});
        round.SetWay(NewRoundModel::Way::kManual);
        ASSERT_EQ(round.Next().step, NewRoundModel::Step::kShowPage);
        round.SetManualName("Autumn by hand");
        ASSERT_EQ(round.Next().step, NewRoundModel::Step::kFinish);
        CRound* autumn = championship->GetRound(2);
        ASSERT_NE(autumn, nullptr);
        for (const FileEntry& typed : {FileEntry{"14", "Senior", "Mia", "Stone", 1, 25},
                                       FileEntry{"15", "Junior", "Ben", "Frost", 2, 20}}) {
            CompetitorPointsEditor editor(*autumn, nullptr);
            ASSERT_EQ(editor.GetRowCount(), 1u);
            editor.Edits().number = typed.number;
            editor.Edits().className = typed.cls;
            editor.Edits().firstName = typed.firstName;
            editor.Edits().lastName = typed.lastName;
            editor.Edits().points[0] = std::to_string(typed.points);
            editor.Edits().positions[0] = std::to_string(typed.place);
            editor.Accept();
        }
        ASSERT_NO_FATAL_FAILURE(SaveAndAwaitEcho(*championship, "a round by hand"));
    }

    CChampionship* championship = Find();
    ASSERT_NE(championship, nullptr);
    ASSERT_EQ(championship->GetRoundCount(), 3u);
    for (const auto& competitor : championship->GetRound(0)->GetCompetitors().Items()) {
        EXPECT_NE(competitor->GetClass(), "Veteran")
            << "#" << competitor->GetNumber() << " of a class the operator left out";
    }
    // Best two events: 11 and 12 have 45 each with one win and one second (a tie no rule
    // settles), 14 drops its 13 for 41, 15 drops its 11 for 33.
    championship->Calculate();
    const auto& standings = championship->GetStandings().Items();
    ASSERT_EQ(standings.size(), 4u) << Numbers(*championship);
    ASSERT_EQ(standings[0]->GetTotal(true), 45) << Numbers(*championship);
    ASSERT_EQ(standings[1]->GetTotal(true), 45) << Numbers(*championship);
    EXPECT_EQ(standings[2]->GetNumber(), "14");
    EXPECT_EQ(standings[2]->GetTotal(true), 41);
    EXPECT_EQ(standings[3]->GetNumber(), "15");
    EXPECT_EQ(standings[3]->GetTotal(true), 33);
    EXPECT_NE(standings[1]->GetTied(), 0) << "the two on 45 are not shown as tied";
    const std::string tied = Numbers(*championship);
    ExpectTheSecondConsoleShows(tied);

    // One point edited: Cancel leaves the round as it was and saves nothing, OK changes it.
    {
        CRound* autumn = championship->GetRound(2);
        Championship::CRoundCompetitor* ben = nullptr;
        for (const auto& competitor : autumn->GetCompetitors().Items()) {
            if (competitor->GetNumber() == "15") {
                ben = competitor.get();
            }
        }
        ASSERT_NE(ben, nullptr);
        const int32_t result = autumn->GetResult(0)->GetId();
        {
            CompetitorPointsEditor cancelled(*autumn, ben);
            cancelled.Edits().points[0] = "22";
            // The operator cancels: the editor goes without Accept.
        }
        ASSERT_NE(ben->FindResult(result), nullptr);
        EXPECT_EQ(ben->FindResult(result)->GetPoints(), 20) << "Cancel changed the points";
        EXPECT_EQ(List().GetPendingCount(), 0u) << "Cancel saved the championship";
        CompetitorPointsEditor editor(*autumn, ben);
        editor.Edits().points[0] = "22";
        editor.Accept();
        ASSERT_NO_FATAL_FAILURE(SaveAndAwaitEcho(*championship, "one point edited"));
        championship->Calculate();
        EXPECT_EQ(championship->GetStandings().Items()[3]->GetTotal(true), 35)
            << "15's total after its point was edited";
    }

    // The tie settled: the second of the two placed up.
    const std::string second = championship->GetStandings().Items()[1]->GetNumber();
    const std::string first = championship->GetStandings().Items()[0]->GetNumber();
    {
        const uint64_t reads = championship->GetReadCount();
        const Clock::time_point saved = Clock::now();
        Presenter().PlaceUp(2);
        ASSERT_NO_FATAL_FAILURE(AwaitEcho(*championship, reads, saved, "place up"));
    }
    championship->Calculate();
    EXPECT_EQ(championship->GetStandings().Items()[0]->GetNumber(), second)
        << Numbers(*championship);
    EXPECT_EQ(championship->GetStandings().Items()[1]->GetNumber(), first)
        << Numbers(*championship);
    const std::string settled = "standings " + second + " " + first + " 14 15";
    EXPECT_EQ(Numbers(*championship), settled);
    ExpectTheSecondConsoleShows(settled);

    // The layouts switched: each view mode stored and shown, the standings the same.
    std::string html;
    for (const int32_t mode :
         {Championship::kViewRun, Championship::kViewRunEvent, Championship::kViewEvent}) {
        championship->SetViewMode(mode);
        ASSERT_NO_FATAL_FAILURE(SaveAndAwaitEcho(*championship, "layout " + std::to_string(mode)));
        EXPECT_EQ(championship->GetViewMode(), mode) << "the echo's view mode";
        championship->Calculate();
        const std::string page = championship->GetStandingsHtml(true, true);
        EXPECT_NE(page, html) << "layout " << mode << " shows what the one before did";
        html = page;
        EXPECT_EQ(Numbers(*championship), settled) << "layout " << mode;
    }
    m_console->ShowPage(&Page());
    WriteScreenshot(*m_console->Frame(), "championship-standings");
    {
        const Clock::time_point start = Clock::now();
        Presenter().RefreshShown();
        QCoreApplication::processEvents();
        RecordFigure("championship page refresh, 3 rounds x 5 competitors: " +
                     std::to_string(MillisecondsSince(start)) + " ms");
    }

    // The standings exported as HTML, read by another HTML parser.
    const std::filesystem::path exported = m_files.Path() / "standings.html";
    ASSERT_EQ(Presenter().ExportHtml(exported.string()), 0);
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/xmllint"))
        << "xmllint is not installed (scripts/install-deps.sh installs it)";
    {
        Subprocess parser("/usr/bin/xmllint",
                          {"--html", "--xpath", "string(//table)", exported.string()});
        const auto status = parser.Wait(RaceSession::Wait());
        ASSERT_EQ(status, 0) << parser.Transcript();
        const std::string transcript = parser.Transcript();
        EXPECT_EQ(transcript.find("error"), std::string::npos) << transcript;
        for (const char* text : {"O'Neil", "Berg", "Stone", "Frost"}) {
            EXPECT_NE(transcript.find(text), std::string::npos)
                << text << " in the exported standings\n"
                << transcript;
        }
        EXPECT_EQ(transcript.find("Kranz"), std::string::npos)
            << "a competitor of a class left out in the exported standings";
    }

    // The standings printed into a PDF: its text names the leader.
    {
        const std::filesystem::path pdf = m_files.Path() / "standings.pdf";
        Championship::CChampionshipReportBuilder builder;
        builder.SetFonts();
        builder.AddChampionship(championship);
        builder.SetLayout(Championship::CChampionshipReportBuilder::LayoutOfViewMode(
            championship->GetViewMode()));
        CZelReport report(&builder.RegularFont());
        builder.Fill(report,
                     ReportPaginator::GetPageSize(report.GetPaperSize(), report.IsLandscape()).cx,
                     "Printed: now");
        m_console->Services().fileDialog.answers.push_back({true, pdf.string(), 0});
        ASSERT_TRUE(report.ExportPdf(m_console->Frame()));
        Subprocess text("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"});
        const std::string leader = second == "12" ? "O'Neil" : "Berg";
        EXPECT_TRUE(text.WaitForLine(Subprocess::Stream::kOutput, leader, RaceSession::Wait()))
            << "the leader " << leader << " in the PDF\n"
            << text.Transcript();
        EXPECT_EQ(text.Wait(RaceSession::Wait()), 0) << text.Transcript();
    }

    // Deleted here, the championship makes the second console show the index.
    ASSERT_TRUE(Presenter().DeleteShownChampionship());
    ASSERT_TRUE(
        ConsoleUnderTest::RunUntil([&] { return Find() == nullptr; }, ConsoleUnderTest::Wait()))
        << "the championship is still listed after its deletion";
    const auto index =
        m_second->WaitForLine(Subprocess::Stream::kOutput, "index ", RaceSession::Wait());
    ASSERT_TRUE(index) << "awaited the index on the second console\n" << Second();
    const std::string indexShot = index->substr(6);
    EXPECT_TRUE(Screenshot::IsNotBlank(indexShot)) << indexShot;

    // A season of 20 rounds and 300 competitors: its commit to echo, its record's size and the
    // page's refresh, for the notes.
    {
        constexpr char kLarge[] = "Large Season";
        std::unique_ptr<CChampionship> made = List().CreateChampionship();
        made->SetName(kLarge);
        made->SetSeason("2026");
        made->SetValidMethod(Championship::kValidEvents);
        made->SetValidCount(15);
        for (int round = 0; round < 20; ++round) {
            std::vector<ChampionshipRounds::Entry> entries;
            for (int place = 1; place <= 300; ++place) {
                const int driver = (place * 7 + round * 13) % 300 + 1;
                entries.push_back(
                    ChampionshipRounds::Driver(std::to_string(driver), std::to_string(place),
                                               {{.id = 1,
                                                 .points = std::max(0, 301 - place) * 1.0,
                                                 .position = std::to_string(place)}}));
            }
            ChampionshipRounds::AddRound(*made, 1, entries);
        }
        CXmlDocument document;
        made->WriteXml(document);
        const size_t size = document.GetDocumentUtf8().size();
        Presenter().ExpectNewChampionship(*made);
        const Clock::time_point saved = Clock::now();
        ASSERT_EQ(List().SaveChampionship(std::move(made)), CChampionshipList::SaveResult::kSent);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil(
            [&] {
                return Find(kLarge) != nullptr && Find(kLarge)->GetRecordId() >= 0 &&
                       Presenter().GetShownChampionship() == Find(kLarge);
            },
            ConsoleUnderTest::Wait()))
            << "the server's record of the large championship";
        RecordFigure("commit to echo, a new championship of 20 rounds x 300 competitors: " +
                     std::to_string(MillisecondsSince(saved)) + " ms, its document " +
                     std::to_string(size) + " bytes");
        CChampionship& large = *Find(kLarge);
        large.SetFooter1("Changed");
        ASSERT_NO_FATAL_FAILURE(
            SaveAndAwaitEcho(large, "a change of a championship of 20 rounds x 300 competitors"));
        const Clock::time_point start = Clock::now();
        Presenter().RefreshShown();
        QCoreApplication::processEvents();
        RecordFigure("championship page refresh, 20 rounds x 300 competitors: " +
                     std::to_string(MillisecondsSince(start)) + " ms");
        ASSERT_TRUE(Presenter().DeleteShownChampionship());
    }

    // The starting grid of the race's run once the race is over. The race console writes the
    // run's competitors at each change of their records: opening and closing the editor writes
    // none, so the only change after it is that of one drag, which changes the two records that
    // swap places.
    ASSERT_TRUE(ConsoleUnderTest::RunUntil(
        [&] {
            return static_cast<double>(LiveRace::NowUtc() - m_race.StartUtc()) / 1e6 >
                   race.End() + 1;
        },
        std::chrono::milliseconds(static_cast<int64_t>(race.End() * 1000)) +
            ConsoleUnderTest::Wait()))
        << "the race did not end";
    {
        std::map<uint32_t, uint32_t> before;
        const size_t opened = m_session.Console().Mark();
        {
            std::unique_ptr<CStartingGridDialog> editor = GridEditor();
            ASSERT_NE(editor, nullptr);
            ASSERT_EQ(editor->Grid().GetItemCount(), static_cast<int>(ClubRace::kCars));
            // The start positions the race set, as the editor loaded them.
            CRMComm& comm = *m_console->Main()->GetRMComm();
            for (CBaseCompetitor* competitor = comm.GetFirstCompetitor(m_race.RunId());
                 competitor != nullptr; competitor = comm.GetNextCompetitor(m_race.RunId())) {
                before[competitor->GetId()] = competitor->GetStartPosition();
            }
            ASSERT_EQ(before.size(), ClubRace::kCars);
            QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
            EXPECT_FALSE(editor->isVisible()) << "the editor stayed open after Close";
        }
        std::unique_ptr<CStartingGridDialog> editor = GridEditor();
        ASSERT_NE(editor, nullptr);
        CStartingGridListCtrl& grid = editor->Grid();
        EXPECT_FALSE(editor->SaveButton().isEnabled())
            << "the grid as loaded differs from the run's records";
        const auto rowCentre = [&](int row) {
            return grid.visualRect(grid.model()->index(row, 2)).center();
        };
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, rowCentre(2));
        QTest::mouseMove(grid.viewport(), rowCentre(2) + QPoint(30, 2));
        ASSERT_TRUE(grid.IsDragging()) << "the drag of row 3 did not start";
        QTest::mouseMove(grid.viewport(), rowCentre(3));
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, rowCentre(3));
        EXPECT_TRUE(editor->SaveButton().isEnabled()) << "the move left nothing to save";
        WriteScreenshot(*editor, "starting-grid");
        QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
        ASSERT_TRUE(ConsoleUnderTest::RunUntil([&] { return !GridChanges(opened).empty(); },
                                               ConsoleUnderTest::Wait()))
            << "the race console saw no change of the run's competitors after the move";
        const auto after = GridChanges(opened);
        ASSERT_EQ(after.size(), 1u)
            << "changes of the run's competitors since the editor was first opened (its Close "
               "without an edit must write none, the move one):"
            << Describe(after);
        std::vector<uint32_t> changed;
        for (const auto& [id, position] : after[0]) {
            if (before.count(id) == 0 || before.at(id) != position) {
                changed.push_back(id);
            }
        }
        ASSERT_EQ(changed.size(), 2u) << "records changed by one move:" << Describe(after)
                                      << "\nbefore it:" << Describe({before});
        EXPECT_EQ(after[0].at(changed[0]), before.at(changed[1]));
        EXPECT_EQ(after[0].at(changed[1]), before.at(changed[0]));
    }

    // A race merge of the run saved from the console with a requirement of ten laps: the
    // server's merged result leaves out the car that retired halfway.
    {
        CRMComm& comm = *m_console->Main()->GetRMComm();
        CRun* run = comm.FindRun(m_race.RunId());
        ASSERT_NE(run, nullptr);
        constexpr char kMergeName[] = "Club merge";
        Championship::CMergeDefinition definition;
        definition.SetData(&comm);
        ASSERT_TRUE(definition.Load(Championship::CMergeDefinition::kNewMerge,
                                    static_cast<int32_t>(run->GetEventId())));
        definition.SetName(kMergeName);
        definition.SetMergeKind(Championship::CMergeDefinition::kKindRace);
        // Competitors are found again by their numbers.
        definition.SetGroupBy(3);
        definition.AddResult(m_race.RunId());
        definition.SetRequirementKind(Championship::CMergeDefinition::kRequireMinimumLaps);
        definition.SetMinimumLaps(10);
        definition.SetKeepNotQualified(0);
        ASSERT_TRUE(definition.Save(true, 0));
        CMerge* merge = nullptr;
        ASSERT_TRUE(ConsoleUnderTest::RunUntil(
            [&] {
                for (CMerge* m = comm.GetFirstMerge(); m != nullptr; m = comm.GetNextMerge()) {
                    if (m->GetName() == kMergeName) {
                        merge = m;
                    }
                }
                return merge != nullptr;
            },
            ConsoleUnderTest::Wait()))
            << "the server's record of the merge";
        MergeRowsWatch watch(*merge);
        const uint32_t retired =
            m_race.CompetitorIds().at(ClubRace::Number(ClubRace::RetiringCar()));
        const auto rows = [&] {
            std::string text;
            for (size_t i = 0; i < merge->GetRowOrder().GetCount(); ++i) {
                CBaseMergeCell& cell = merge->GetRowOrder().GetAt(i)->GetMainCell();
                text += " " + std::to_string(MergeCellFields::CompetitorId(cell)) + ":" +
                        std::to_string(MergeCellFields::Laps(cell));
            }
            return text;
        };
        ASSERT_TRUE(ConsoleUnderTest::RunUntil(
            [&] {
                const uint8_t flags = merge->GetFlags();
                return watch.arrived && (flags & CBaseMerge::kCalculate) == 0 &&
                       (flags & CBaseMerge::kSetupSaved) != 0 &&
                       merge->GetRowOrder().GetCount() == ClubRace::kCars - 1;
            },
            ConsoleUnderTest::Wait()))
            << "awaited the merged result of the nine cars with ten laps or more; it holds"
            << rows() << " (competitor:laps), flags " << static_cast<int>(merge->GetFlags());
        std::set<uint32_t> expected;
        for (const auto& [number, id] : m_race.CompetitorIds()) {
            if (id != retired) {
                expected.insert(id);
            }
        }
        std::set<uint32_t> merged;
        for (size_t i = 0; i < merge->GetRowOrder().GetCount(); ++i) {
            CBaseMergeCell& cell = merge->GetRowOrder().GetAt(i)->GetMainCell();
            merged.insert(MergeCellFields::CompetitorId(cell));
            EXPECT_GE(MergeCellFields::Laps(cell), 10) << rows();
        }
        EXPECT_EQ(merged, expected) << "the merged result's competitors:" << rows()
                                    << " (the retired car is " << retired << ")";

        // A points scheme of the console stored in the run for the Senior class: the server awards
        // each Senior the points the console's scheme gives its place among them, in the race's
        // order (the merged result's, where every Senior did all the laps), as the race console
        // reads them back.
        {
            Championship::CPointsScheme scheme;
            scheme.SetName("Club points");
            scheme.GetTable() = {25, 18, 15, 12, 10, 8};
            std::vector<uint32_t> seniors;
            for (size_t i = 0; i < merge->GetRowOrder().GetCount(); ++i) {
                const uint32_t id =
                    MergeCellFields::CompetitorId(merge->GetRowOrder().GetAt(i)->GetMainCell());
                for (size_t car = 0; car < ClubRace::kCars; ++car) {
                    if (m_race.CompetitorIds().at(ClubRace::Number(car)) == id &&
                        ClubRace::ClassOf(car) == "Senior") {
                        seniors.push_back(id);
                    }
                }
            }
            ASSERT_EQ(seniors.size(), 5u) << "Seniors in the merged result:" << rows();
            std::map<uint32_t, double> expected;
            for (size_t place = 0; place < seniors.size(); ++place) {
                expected[seniors[place]] = scheme.GetPoints(
                    static_cast<int32_t>(place + 1), 0, static_cast<int32_t>(seniors.size()), true);
            }
            const size_t mark = m_session.Console().Mark();
            CModifyRun* change = comm.ModifyRun(m_race.RunId());
            ASSERT_NE(change, nullptr);
            change->SetDataBlock("Senior", scheme.WriteXml());
            ASSERT_TRUE(comm.CommitChanges(0, 0));
            std::map<uint32_t, double> awarded;
            const auto points = [&] {
                awarded.clear();
                m_session.Console().Expect(
                    [&](const std::vector<std::string>& words) {
                        if (words.size() == 9 && words[0] == "competitor" && words[7] == "points") {
                            const uint32_t id = static_cast<uint32_t>(std::stoul(words[1]));
                            if (expected.count(id) != 0) {
                                awarded[id] = std::stod(words[8]);
                            }
                        }
                        return false;
                    },
                    mark, std::chrono::milliseconds(0));
                return awarded;
            };
            const auto describe = [](const std::map<uint32_t, double>& byId) {
                std::string text;
                for (const auto& [id, value] : byId) {
                    text += " " + std::to_string(id) + ":" + std::to_string(value);
                }
                return text.empty() ? std::string(" (none)") : text;
            };
            EXPECT_TRUE(ConsoleUnderTest::RunUntil([&] { return points() == expected; },
                                                   ConsoleUnderTest::Wait()))
                << "awaited the Seniors' points" << describe(expected) << "; the race console read"
                << describe(awarded);
        }
    }

    ASSERT_TRUE(m_second->WriteLine("quit"));
    EXPECT_TRUE(m_second->WaitForLine(Subprocess::Stream::kOutput, "ended", RaceSession::Wait()))
        << Second();
    EXPECT_EQ(m_second->Wait(RaceSession::Wait()), 0) << Second();
    EXPECT_TRUE(m_console->End(why)) << why;
}

}  // namespace
