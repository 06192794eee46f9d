// The federation's competition files: the fixed-column parser on small windows-1252 files made
// here, the import against the result manager stand-in (group and heat runs created, found again
// and their competitors replaced, a finished heat skipped, a cancel half-way), and the dialog
// offscreen with its questions.
#include "console/exchange/FederationFile.h"
#include "console/exchange/FederationImport.h"
#include "console/exchange/ImportKNSBDialog.h"

#include "console/app/DialogLib.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/RunsObserver.h"
#include "core/model/event.h"
#include "tests/console/exchange/ExchangeScreen.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The event under which the imports create their group; Groups() picks out the events that have it
// as parent.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
// Passed to Start() and expected back as the date and time of each run created.
constexpr uint32_t kStart = 1'800'000'000;

// A competitor line, each field at its column.
std::string Line(const std::string& heat, const std::string& number, const std::string& name,
                 const std::string& registration = "", const std::string& club = "") {
    // Starts as blanks up to past the last field at column 73, so a field left out reads as blank
    // and the later ones keep their columns.
    std::string line(84, ' ');
    // Overwrites as many characters as the text has, so nothing shifts. A text longer than its
    // field runs into the next one: the name has 26 columns, from 10 up to the club at 36.
    const auto put = [&line](size_t at, const std::string& text) {
        line.replace(at, text.size(), text);
    };
    put(0, heat);
    put(6, number);
    put(10, name);
    put(36, club);
    put(44, "NED");
    put(48, registration);
    put(56, "Thialf");
    put(73, "A1");
    return line;
}

// The prefix is 15 characters long, so the competition's name starts at column 15 with no blank
// before it.
std::string Header(const std::string& name) {
    return "KNSB 2026-12-18" + name;
}

// A companion line: the number, then transponders 1 and 2 at their columns.
std::string Tags(const std::string& number, const std::string& first, const std::string& second) {
    // 31 characters leave 10 columns for the first transponder, from 13 to 22, and 8 for the
    // second, from 23 to 30. An empty text leaves its columns blank.
    std::string line(31, ' ');
    line.replace(0, number.size(), number);
    line.replace(13, first.size(), first);
    line.replace(23, second.size(), second);
    return line;
}

// Joins the lines with CR LF. With lastEnded false the last line gets none, so "a" and "b" give
// "a\r\nb".
std::string Join(const std::vector<std::string>& lines, bool lastEnded = true) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || lastEnded) {
            text += "\r\n";
        }
    }
    return text;
}

// The laps in the table fit the distance divided by 400 and rounded up: 1500 / 400 = 3.75 gives 4,
// 500 / 400 = 1.25 gives 2, and 10000 gives exactly 25. There is no value without digits, without
// the M after them, with another first letter than C, or for distance 0.
TEST(FederationFileTest, TheFileNameGivesTheLapsTheCompanionAndTheGroupKey) {
    const struct {
        const char* path;
        std::optional<uint16_t> laps;
    } cases[] = {
        {"/meet/C1500M.txt", 4},
        {"/meet/C500M", 2},
        {"C400M.txt", 1},
        {"/meet/C10000M.txt", 25},
        {"/meet/Cx.txt", std::nullopt},
        {"/meet/C1500.txt", std::nullopt},
        {"/meet/A1500M.txt", std::nullopt},
        {"/meet/C0M.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FederationFile::LapsFromPath(c.path), c.laps) << c.path;
    }
    // Only the leading C of the file name changes to A; folder, distance and extension stay, so
    // both files are looked for side by side.
    EXPECT_EQ(FederationFile::CompanionPath("/meet/C1500M.txt"), "/meet/A1500M.txt");
    // The key is the extension with its first character replaced by 0: "k12" gives "012". By the
    // same rule "txt" gives "0xt", which the import test below expects as the group's description.
    EXPECT_EQ(FederationFile::GroupKey("/meet/C1500M.k12"), "012");
}

TEST(FederationFileTest, FieldsAreCutByColumnTrimmedAndReadAsWindows1252) {
    // The two blanks after "Jan" show that the name is split at the first blank and the rest
    // trimmed, so the last name is "de Vries" without a blank in front.
    const FederationFile::Line full =
        FederationFile::ParseLine(Line("1", "12", "Jan  de Vries", "REG77", "IJsclub"));
    EXPECT_EQ(full.heatKey, "1");
    EXPECT_EQ(full.number, "12");
    EXPECT_EQ(full.firstName, "Jan");
    EXPECT_EQ(full.lastName, "de Vries");
    // The four texts come from columns 36, 44, 56 and 73, in that order. The registration at
    // column 48 lies between them but has its own member.
    EXPECT_EQ(full.texts, (std::vector<std::string>{"IJsclub", "NED", "Thialf", "A1"}));
    EXPECT_EQ(full.registration, "REG77");

    // One word is the last name; "\xE9" is windows-1252's e acute.
    const FederationFile::Line oneWord = FederationFile::ParseLine(Line("2", "5", "Ren\xE9"));
    EXPECT_EQ(oneWord.firstName, "");
    // The single byte E9 comes out as the two bytes C3 A9, its UTF-8 form.
    EXPECT_EQ(oneWord.lastName, "Ren\xC3\xA9");

    // A short line ends inside the name: the name is partial, the later fields empty.
    const FederationFile::Line shortLine =
        FederationFile::ParseLine(Line("3", "7", "Anna Berg").substr(0, 16));
    // The line is cut to 16 characters and the name starts at column 10, so six are left of it:
    // "Anna B".
    EXPECT_EQ(shortLine.firstName, "Anna");
    EXPECT_EQ(shortLine.lastName, "B");
    EXPECT_EQ(shortLine.texts, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(shortLine.registration, "");
}

TEST(FederationFileTest, HeatsAreOneOrTwoLinesUpToTheFirstKeyOutsideOneTo98) {
    FederationFile file;
    // Heat 1 has two lines and heat 2 one. "3   short" carries heat 3's key but is too short to
    // count, so heat 3 keeps one line. Key 99 ends the reading, and the line for heat 5 after it
    // is ignored although its key is in range.
    ASSERT_TRUE(file.Read(Join({Header("Winter Cup  "), Line("1", "12", "Jan Vries"),
                                Line("1", "123", "Piet Bos"), Line("2", "30", "Kees Mol"),
                                Line("3", "31", "Ada Lok"), "3   short", Line("4", "40", "Eva Dam"),
                                Line("99", "1", "End Mark"), Line("5", "50", "Not Read")}),
                          ""));
    EXPECT_EQ(file.GetName(), "Winter Cup");
    const std::vector<FederationFile::Heat>& heats = file.GetHeats();
    // An ASSERT and not an EXPECT, because the loop below uses the heat's index on the expected
    // table of four.
    ASSERT_EQ(heats.size(), 4u);
    const struct {
        const char* key;
        std::vector<std::string> numbers;
    } expected[] = {{"1", {"12", "123"}}, {"2", {"30"}}, {"3", {"31"}}, {"4", {"40"}}};
    for (size_t i = 0; i < heats.size(); ++i) {
        EXPECT_EQ(heats[i].key, expected[i].key);
        std::vector<std::string> numbers;
        for (const FederationFile::Line& line : heats[i].lines) {
            numbers.push_back(line.number);
        }
        EXPECT_EQ(numbers, expected[i].numbers) << "heat " << expected[i].key;
    }
}

TEST(FederationFileTest, ALastLineWithoutItsLineEndIsReadWhole) {
    FederationFile file;
    ASSERT_TRUE(file.Read(Join({Header("Winter Cup"), Line("1", "12", "Jan Vries", "R1"),
                                Line("1", "13", "Piet Bos", "R2")},
                               false),
                          ""));
    ASSERT_EQ(file.GetHeats().size(), 1u);
    ASSERT_EQ(file.GetHeats()[0].lines.size(), 2u);
    // The text at column 73 is the last field on the line, so it would be the first to suffer if
    // the missing line end cost characters.
    EXPECT_EQ(file.GetHeats()[0].lines[1].texts[3], "A1");
}

TEST(FederationFileTest, AFileWithoutHeaderOrWithAShortNameIsRefused) {
    FederationFile file;
    // The header counts only once a line break ends it; a good name alone is not enough.
    EXPECT_FALSE(file.Read(Header("Winter Cup"), "")) << "no line break";
    EXPECT_FALSE(file.Read(Join({Header("Cup"), Line("1", "1", "A B")}), "")) << "name of three";
    // The same content as before with one more letter in the name: four characters is the shortest
    // name accepted here.
    EXPECT_TRUE(file.Read(Join({Header("Cups"), Line("1", "1", "A B")}), ""));
}

TEST(FederationFileTest, ACompanionLineMatchesTheWholeNumberOnly) {
    FederationFile file;
    // The line for 123 stands before the real one for 12, so a search that compared only the
    // beginning would return 1230001 for 12. The first line, also for 12, must be passed over as
    // header.
    ASSERT_TRUE(file.Read(Join({Header("Winter Cup"), Line("1", "12", "Jan Vries")}),
                          Join({Tags("12", "999", "998"), Tags("123", "1230001", "1230002"),
                                Tags("12", "120001", "120002"), Tags("7", "", "")})));
    EXPECT_EQ(file.TranspondersOf("12"), (std::pair<uint32_t, uint32_t>{120001, 120002}))
        << "the first line is the file's header, and 123 is not 12";
    EXPECT_EQ(file.TranspondersOf("123"), (std::pair<uint32_t, uint32_t>{1230001, 1230002}));
    // Blank transponder columns give 0, the same result as for number 8, which is not in the file,
    // and for an empty number.
    EXPECT_EQ(file.TranspondersOf("7"), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(file.TranspondersOf("8"), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(file.TranspondersOf(""), (std::pair<uint32_t, uint32_t>{0, 0}));
}

// Keeps the competitor list of every run open from its arrival on, as a console's windows do,
// so that the lists the server holds can be read back after the import.
class ListHolder : public CRunsObserver, public CCompetitorsObserver {
public:
    // Both base classes have an Attach, so each call names its base. This one follows the list of
    // runs; the competitor lists are attached one by one as their runs arrive.
    explicit ListHolder(CRMComm& comm) { CRunsObserver::Attach(comm.GetDataStore()); }
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) override {
        if (kind == kChangeAdded) {
            CCompetitorsObserver::Attach(dynamic_cast<CRun*>(run));
        }
    }
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* /*subject*/,
                              int64_t /*requestNumber*/) override {
        // The hook is empty except in the cancel test, and calling an empty std::function throws.
        if (kind == kChangeAdded && onCompetitorAdded) {
            onCompetitorAdded();
        }
    }
    // Told of each competitor the server added.
    std::function<void()> onCompetitorAdded;
};

// Runs FederationImport against m_echo, which queues the import's requests until Answer() is
// called. The helpers write the input files and read the resulting groups, runs and competitors
// back from the echo's CRMComm, the same one the import works on.
class FederationImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.Answer();
        // Made after the initial data has been loaded and answered, so it is in place before an
        // import adds its first run.
        m_holder = std::make_unique<ListHolder>(m_echo.Comm());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (m_folder.Path() / name).string();
        // Binary mode keeps the CR LF as given; text mode on Windows would turn it into CR CR LF.
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Heats 1 (two lines), 2 (two lines) and 3 (one line), then the end mark.
    std::string WriteCompetition() {
        // Competitors 21 and 31 are left out of the companion and must come in with transponders
        // 0,0. The path of this file is not returned, as the import derives it from the other
        // one's name.
        Write("A1500M.txt", Join({"header", Tags("12", "120001", "120002"),
                                  Tags("13", "130001", ""), Tags("123", "1230001", "")}));
        return Write("C1500M.txt",
                     Join({Header("Winter Cup"), Line("1", "12", "Jan Vries", "R12"),
                           Line("1", "13", "Piet Bos", "R13"), Line("2", "123", "Kees Mol", "R123"),
                           Line("2", "21", "Ada Lok", "R21"), Line("3", "31", "Eva Dam", "R31"),
                           Line("99", "", "")}));
    }
    // Runs the import until the echo has nothing left to answer.
    void Run(FederationImport& import) {
        import.Start(kStart);
        // One round is not enough: an answer can make the import send its next request, so this
        // goes on until a round delivers nothing.
        while (m_echo.Answer() > 0) {
        }
    }
    // GetNextEvent() takes no argument, so the position of the walk is kept in the CRMComm. Do not
    // start a second walk over the events inside the loop.
    std::vector<Cevent*> Groups() {
        std::vector<Cevent*> groups;
        for (Cevent* e = m_echo.Comm().GetFirstEvent(); e != nullptr;
             e = m_echo.Comm().GetNextEvent()) {
            if (e->GetParentId() == kEvent) {
                groups.push_back(e);
            }
        }
        return groups;
    }
    // The pointers belong to the CRMComm and are only borrowed. The tests rely on the order of the
    // walk: heat 1's run comes first, then those of heats 2 and 3.
    std::vector<CRun*> RunsOf(uint32_t groupId) {
        std::vector<CRun*> runs;
        for (CRun* r = m_echo.Comm().GetFirstRun(); r != nullptr; r = m_echo.Comm().GetNextRun()) {
            if (r->GetEventId() == groupId) {
                runs.push_back(r);
            }
        }
        return runs;
    }
    // The run's competitors as "number first last registration transponders".
    std::vector<std::string> CompetitorsOf(uint32_t runId) {
        std::vector<std::string> rows;
        for (CBaseCompetitor* c = m_echo.Comm().GetFirstCompetitor(runId); c != nullptr;
             c = m_echo.Comm().GetNextCompetitor(runId)) {
            // Heat 1's first competitor gives "12 Jan Vries R12/R12 120001,120002". The file's one
            // registration is expected in both registration fields.
            rows.push_back(c->GetNumber() + " " + c->GetFirstName() + " " + c->GetLastName() + " " +
                           c->GetRegistration() + "/" + c->GetDriverRegistration() + " " +
                           std::to_string(c->GetTransponderAt(0)) + "," +
                           std::to_string(c->GetTransponderAt(1)));
        }
        return rows;
    }

    // The ids tell a replaced competitor from one that was kept: after a second import of the same
    // file the rows of CompetitorsOf() read the same, but the ids differ.
    std::vector<uint32_t> IdsOf(uint32_t runId) {
        std::vector<uint32_t> ids;
        for (CBaseCompetitor* c = m_echo.Comm().GetFirstCompetitor(runId); c != nullptr;
             c = m_echo.Comm().GetNextCompetitor(runId)) {
            ids.push_back(c->GetId());
        }
        return ids;
    }

    ResultManagerEcho m_echo;
    // Declared after m_echo and so destroyed before it: the observer goes while the data store it
    // is attached to still exists.
    std::unique_ptr<ListHolder> m_holder;
    TempDir m_folder;
};

TEST_F(FederationImportTest, ANewGroupAndItsHeatRunsAreCreatedWithTheHeatsCompetitors) {
    FederationImport import(m_echo.Comm(), kEvent);
    ASSERT_EQ(import.ReadFiles(WriteCompetition()), FederationImport::Check::kReady);
    EXPECT_EQ(import.GetLaps(), 4);
    Run(import);
    EXPECT_EQ(import.GetState(), FederationImport::State::kDone);
    // Heats are counted, not competitors: the file has three heats with five competitors.
    EXPECT_EQ(import.GetImportedCount(), 3u);
    EXPECT_TRUE(import.GetSkipped().empty());

    const std::vector<Cevent*> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->GetEventName(), "Winter Cup");
    EXPECT_EQ(groups[0]->GetDescription(), "0xt");
    EXPECT_EQ(import.GetGroupId(), groups[0]->GetId());
    const std::vector<CRun*> runs = RunsOf(groups[0]->GetId());
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 0; i < runs.size(); ++i) {
        const CRun& run = *runs[i];
        EXPECT_EQ(run.GetRunName(), std::to_string(i + 1));
        EXPECT_EQ(run.GetType(), CBaseRun::kTypeRace);
        EXPECT_EQ(run.GetFinishMethod(), CBaseRun::kFinishIndividualOnLaps);
        EXPECT_EQ(run.GetRaceDistance(), 4);
        EXPECT_EQ(run.GetMinimumLapTime(), 20'000'000);
        EXPECT_EQ(run.GetDateTime(), kStart);
        // The mask looks at the four lowest bits and 0x2000. Any other flag among these must be
        // clear, while flags outside the mask may have any value.
        EXPECT_EQ(run.GetFlags() & 0x200Fu, CBaseRun::kFlagFirstPassingIsLap | 0x2000u);
    }
    EXPECT_EQ(CompetitorsOf(runs[0]->GetId()),
              (std::vector<std::string>{"12 Jan Vries R12/R12 120001,120002",
                                        "13 Piet Bos R13/R13 130001,0"}));
    // Competitor 123 has a companion line with a blank second column, hence 1230001,0. Competitor
    // 21 has no line at all, hence 0,0.
    EXPECT_EQ(
        CompetitorsOf(runs[1]->GetId()),
        (std::vector<std::string>{"123 Kees Mol R123/R123 1230001,0", "21 Ada Lok R21/R21 0,0"}));
    EXPECT_EQ(CompetitorsOf(runs[2]->GetId()), (std::vector<std::string>{"31 Eva Dam R31/R31 0,0"}))
        << "a heat of one line is imported, and the import goes on";
}

TEST_F(FederationImportTest, ASecondImportFindsTheGroupAndRunsAndReplacesTheirCompetitors) {
    const std::string path = WriteCompetition();
    FederationImport first(m_echo.Comm(), kEvent);
    ASSERT_EQ(first.ReadFiles(path), FederationImport::Check::kReady);
    Run(first);
    const size_t events = m_echo.Comm().GetEventCount();
    const size_t runs = m_echo.Comm().GetRunCount();
    const uint32_t groupId = first.GetGroupId();
    // The pointers are used again after the second import, which works because that import reuses
    // the runs instead of creating new ones.
    const std::vector<CRun*> heats = RunsOf(groupId);
    std::vector<std::vector<std::string>> before;
    std::vector<std::vector<uint32_t>> idsBefore;
    for (CRun* heat : heats) {
        before.push_back(CompetitorsOf(heat->GetId()));
        idsBefore.push_back(IdsOf(heat->GetId()));
    }

    // A new object that shares nothing with the first, so the group and the runs can only be found
    // through the CRMComm.
    FederationImport second(m_echo.Comm(), kEvent);
    ASSERT_EQ(second.ReadFiles(path), FederationImport::Check::kReady);
    Run(second);
    EXPECT_EQ(second.GetState(), FederationImport::State::kDone);
    EXPECT_EQ(second.GetImportedCount(), 3u);
    EXPECT_EQ(second.GetGroupId(), groupId);
    EXPECT_EQ(m_echo.Comm().GetEventCount(), events);
    EXPECT_EQ(m_echo.Comm().GetRunCount(), runs);
    for (size_t i = 0; i < heats.size(); ++i) {
        // This check and the one on the ids belong together. Equal rows rule out that competitors
        // were added twice, and new ids rule out that the old ones were simply left alone.
        EXPECT_EQ(CompetitorsOf(heats[i]->GetId()), before[i]) << "replaced, not added";
        for (const uint32_t id : IdsOf(heats[i]->GetId())) {
            EXPECT_EQ(std::count(idsBefore[i].begin(), idsBefore[i].end(), id), 0)
                << "the old competitors were deleted";
        }
    }
}

TEST_F(FederationImportTest, AFinishedHeatIsSkippedAndNamed) {
    const std::string path = WriteCompetition();
    FederationImport first(m_echo.Comm(), kEvent);
    ASSERT_EQ(first.ReadFiles(path), FederationImport::Check::kReady);
    Run(first);
    const std::vector<CRun*> heats = RunsOf(first.GetGroupId());
    CModifyRun* stopped = m_echo.Comm().ModifyRun(heats[1]->GetId());
    // Both flags are set on heat 2, and this is the state in which the import skips it. The change
    // takes the usual way, through CommitChanges() and the server's answer, before the second
    // import looks at the run.
    stopped->SetFlags(stopped->GetFlags() | CBaseRun::kFlagStarted | CBaseRun::kFlagStopped);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    // Taken after the flags have been answered and before the second import, so a difference later
    // can only come from that import.
    const std::vector<uint32_t> finishedIds = IdsOf(heats[1]->GetId());
    const std::vector<uint32_t> firstIds = IdsOf(heats[0]->GetId());

    FederationImport second(m_echo.Comm(), kEvent);
    ASSERT_EQ(second.ReadFiles(path), FederationImport::Check::kReady);
    Run(second);
    EXPECT_EQ(second.GetState(), FederationImport::State::kDone);
    EXPECT_EQ(second.GetImportedCount(), 2u);
    // Skipped heats are listed by their key in the file: heats[1] is heat "2".
    EXPECT_EQ(second.GetSkipped(), (std::vector<std::string>{"2"}));
    EXPECT_EQ(IdsOf(heats[1]->GetId()), finishedIds) << "the finished heat keeps its competitors";
    EXPECT_NE(IdsOf(heats[0]->GetId()), firstIds) << "the heat after it was imported";
    EXPECT_EQ(IdsOf(heats[2]->GetId()).size(), 1u);
}

TEST_F(FederationImportTest, CancelHalfWayKeepsWhatWasCommitted) {
    FederationImport import(m_echo.Comm(), kEvent);
    ASSERT_EQ(import.ReadFiles(WriteCompetition()), FederationImport::Check::kReady);
    // Once the first heat's competitors come back, the next run is held on its way.
    m_holder->onCompetitorAdded = [this] { m_echo.HoldBack(DM_AddRun); };
    import.Start(kStart);
    while (m_echo.Answer() > 0) {
    }
    // Taken off before the release below, so that nothing arriving after it can hold the runs back
    // again.
    m_holder->onCompetitorAdded = nullptr;
    // Heat 1 is complete and counted. For heat 2 the run has been sent but its answer is held, so
    // its competitors have not been sent.
    EXPECT_EQ(import.GetState(), FederationImport::State::kWaitingForRun);
    EXPECT_EQ(import.GetImportedCount(), 1u);
    import.Cancel();
    EXPECT_EQ(import.GetState(), FederationImport::State::kCancelled);
    // The run's answer now arrives at an import that is already cancelled. The run itself appears
    // in the store, but no competitors may follow it.
    m_echo.Release(DM_AddRun);
    while (m_echo.Answer() > 0) {
    }
    EXPECT_EQ(import.GetImportedCount(), 1u);
    const std::vector<CRun*> runs = RunsOf(import.GetGroupId());
    ASSERT_EQ(runs.size(), 2u) << "the second heat's run was committed before the cancel";
    EXPECT_EQ(CompetitorsOf(runs[0]->GetId()).size(), 2u);
    EXPECT_TRUE(CompetitorsOf(runs[1]->GetId()).empty()) << "nothing is imported after cancel";
}

TEST_F(FederationImportTest, FilesThatCannotBeImportedAreToldApart) {
    FederationImport import(m_echo.Comm(), kEvent);
    // Cx.txt does not exist either, yet the answer is kNoDistance: the name is checked before the
    // file is opened.
    EXPECT_EQ(import.ReadFiles((m_folder.Path() / "Cx.txt").string()),
              FederationImport::Check::kNoDistance);
    // This name has a distance, so the check gets as far as opening the file, which was never
    // written.
    EXPECT_EQ(import.ReadFiles((m_folder.Path() / "C500M.txt").string()),
              FederationImport::Check::kUnreadable);
    Write("C800M.txt", "no header line");
    EXPECT_EQ(import.ReadFiles((m_folder.Path() / "C800M.txt").string()),
              FederationImport::Check::kNoCompetition);
    const std::string alone =
        Write("C400M.txt", Join({Header("Winter Cup"), Line("1", "1", "A B")}));
    EXPECT_EQ(import.ReadFiles(alone), FederationImport::Check::kNoCompanion);
    // The competition has been read when only the companion is missing, so the laps are known. The
    // dialog test below goes on from this state after asking.
    EXPECT_EQ(import.GetLaps(), 1);
}

// Adds what the dialog needs to the import fixture: the offscreen screen, the English texts, and
// fake services that answer its file dialog and message boxes from lists set beforehand.
class FederationDialogTest : public FederationImportTest {
protected:
    ExchangeScreen m_screen;
    EnglishLanguage m_english;
    FakeServices m_services;
};

TEST_F(FederationDialogTest, TheRegistrationPageImportsAFileAndIsToldHowManyHeatsCame) {
    const std::string path = WriteCompetition();
    // Without the companion file the dialog has to ask its first question, whether to go on.
    std::remove((m_folder.Path() / "A1500M.txt").string().c_str());
    m_services.fileDialog.answers = {{true, path, 0}};
    // Used in order: yes to going on without the companion, yes to importing the competition
    // found, and OK to the closing count.
    m_services.messageBox.answers = {IDYES, IDYES, IDOK};
    int shown = 0;
    WhileModal<CImportKNSBDialog>([&](CImportKNSBDialog& dialogShown) {
        CImportKNSBDialog* dialog = &dialogShown;
        dialog->OnBrowse();
        EXPECT_EQ(dialog->PathEdit().GetWindowTextUtf8(), path);
        dialog->DateCtrl().setDate(QDate(2027, 1, 9));
        dialog->TimeCtrl().setTime(QTime(14, 30));
        ExchangeScreen::Shot(*dialog, "federation-import");
        ++shown;
        dialog->accept();
        // accept() starts the import and the dialog closes when it is done, so the loop ends on a
        // closed dialog. It also ends when nothing is left to answer, so a stuck import does not
        // hang here.
        while (dialog->isVisible() && m_echo.Answer() > 0) {
        }
    });
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    // The result is IDCANCEL here after a complete import and also in the next test after a
    // refusal, so it does not tell the two apart; the messages and the runs do.
    EXPECT_EQ(lib.ImportFederationCompetitors(kEvent), IDCANCEL);
    // Shows that the step ran, and only once; otherwise its own checks could be missed unnoticed.
    EXPECT_EQ(shown, 1);
    const auto& asked = m_services.messageBox.shown;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].caption, "File not found");
    EXPECT_NE(asked[0].text.find("A1500M.txt not found."), std::string::npos);
    EXPECT_EQ(asked[1].text,
              "Winter Cup found. \r\n\r\nClick yes to import the competitors of Winter Cup.");
    EXPECT_EQ(asked[2].text, "3 heats imported, 0 heats skipped because their run has finished.");
    const std::vector<Cevent*> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<CRun*> runs = RunsOf(groups[0]->GetId());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(CompetitorsOf(runs[0]->GetId())[0], "12 Jan Vries R12/R12 0,0")
        << "without the companion, no transponders";
}

TEST_F(FederationDialogTest, AFileNameWithoutDistanceIsRefusedWithAMessage) {
    const std::string path = Write("Cx.txt", Join({Header("Winter Cup"), Line("1", "1", "A B")}));
    m_services.fileDialog.answers = {{true, path, 0}};
    WhileModal<CImportKNSBDialog>([&](CImportKNSBDialog& dialogShown) {
        CImportKNSBDialog* dialog = &dialogShown;
        dialog->OnBrowse();
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays";
        // The refusal comes before Start(), so the import is still idle and the server has been
        // asked for nothing.
        EXPECT_EQ(dialog->GetImport()->GetState(), FederationImport::State::kIdle);
        // The dialog is still open after the refusal, so it is closed here to let the modal call
        // below return.
        dialog->reject();
    });
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    EXPECT_EQ(lib.ImportFederationCompetitors(kEvent), IDCANCEL);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_NE(m_services.messageBox.shown[0].text.find("C<distance>M"), std::string::npos);
    EXPECT_TRUE(Groups().empty());
}

}  // namespace
