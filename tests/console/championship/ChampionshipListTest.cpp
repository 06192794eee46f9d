// The console's championship list against a scripted result manager: loading, saving new and
// held championships through their echo, what a lost link leaves, deletes seen by a second
// console, reloads, the display order and the index page.
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipKey.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipListObserver.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "tests/console/championship/HtmlTree.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using SaveResult = CChampionshipList::SaveResult;
using Texts = std::vector<std::string>;

// The record the scripted server's full data set holds, and the id its first new record takes.
constexpr int32_t kLoadedRecord = 3;
// Further new records count up from here: the index page test expects its second championship
// under 101.
constexpr int32_t kFirstNewRecord = 100;

// Counting, instead of just searching, lets a test fail when a message goes out twice.
int Count(const std::vector<uint16_t>& ids, uint16_t id) {
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

// Turns each notification into a line of text, so that a test can compare what was heard and in
// which order. The tests expect kind 0 after a load, 1 for an added championship, 2 for a changed
// one and 3 for a deleted one.
class RecordingListObserver : public CChampionshipListObserver {
public:
    void OnChampionshipListChanged(int32_t kind, CChampionship* championship) override {
        // Without a championship the text is the bare number, as in "0". A championship with an
        // empty name still leaves the space, as in "2 ", so the two cases can be told apart.
        calls.push_back(std::to_string(kind) +
                        (championship != nullptr ? " " + championship->GetName() : ""));
    }
    void OnChampionshipNotSaved(CChampionship& championship) override {
        calls.push_back("not saved " + championship.GetName());
    }
    Texts calls;
};

// One console: its result-manager client, its list and an observer of the list.
struct Console {
    // The order matters: the data is loaded first, so the list fills while it attaches, and the
    // observer is already in place to hear it. That is why calls starts with "0" in the tests that
    // use a Console.
    Console() {
        echo.Load();
        observer.Attach(&list);
        list.Attach(&echo.m_module, &echo.Comm());
    }
    // The names in the list's display order.
    Texts Names() {
        Texts names;
        // GetNext takes no argument, so the list itself keeps the place of the walk. A second walk
        // started inside this loop would disturb it.
        for (CChampionship* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
            names.push_back(c->GetName());
        }
        return names;
    }
    // A new championship saved and answered.
    void Add(const std::string& name, const std::string& season = "2026") {
        std::unique_ptr<CChampionship> made = list.CreateChampionship();
        made->SetName(name);
        made->SetSeason(season);
        // The assertion only leaves Add when it fails, and the calling test runs on. The list
        // takes over the championship, so made is empty after this line.
        ASSERT_EQ(list.SaveChampionship(std::move(made)), SaveResult::kSent);
        // The new championship is listed only once the server's answer is in, so callers can look
        // it up as soon as Add returns.
        echo.Answer();
    }

    // Members are destroyed in reverse order: the observer goes first, then the list, and last the
    // module and connection the list was attached to. Keep echo above list and list above
    // observer.
    ResultManagerEcho echo;
    CChampionshipList list;
    RecordingListObserver observer;
};

// Makes the English texts current while a test runs, since the index page is compared with English
// wording.
class ChampionshipListTest : public ::testing::Test {
protected:
    ChampionshipListTest() {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  "/nonexistent");
        CLanguages::SetCurrent(&m_languages);
    }
    // The body runs before m_languages is destroyed, so the current pointer is cleared while its
    // target still exists.
    ~ChampionshipListTest() override { CLanguages::SetCurrent(nullptr); }

    CLanguages m_languages;
};

// Covers both orders: a list attached to a loaded client fills at once, and one attached earlier
// stays empty until the load.
TEST_F(ChampionshipListTest, AttachingLoadsTheStoreAtOnceOrWhenItConnects) {
    Console console;
    EXPECT_EQ(console.list.GetCount(), 1u);
    ASSERT_NE(console.list.FindByRecordId(kLoadedRecord), nullptr);
    EXPECT_EQ(console.list.FindByRecordId(kLoadedRecord)->GetSequenceNumber(), 1);
    // Loading is reported once for the whole list, with no championship passed, and not as an
    // addition per record.
    EXPECT_EQ(console.observer.calls, Texts{"0"});

    ResultManagerEcho echo;
    CChampionshipList list;
    list.Attach(&echo.m_module, &echo.Comm());
    EXPECT_EQ(list.GetCount(), 0u);
    echo.Load();
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(ChampionshipListTest, ANewChampionshipIsPendingUntilItsEchoArrives) {
    Console console;
    std::unique_ptr<CChampionship> made = console.list.CreateChampionship();
    EXPECT_EQ(made->GetRecordId(), -1);
    // The key and the sequence number are copied now because made gives up its championship in the
    // save below.
    const std::string key = made->GetId();
    made->SetName("Spring Cup");
    const int32_t madeSequence = made->GetSequenceNumber();

    ASSERT_EQ(console.list.SaveChampionship(std::move(made)), SaveResult::kSent);
    EXPECT_EQ(Count(console.echo.SentIds(), DM_AddChampionship), 1);
    ASSERT_EQ(console.list.GetPendingCount(), 1u);
    EXPECT_EQ(console.list.GetPending(0)->GetName(), "Spring Cup");
    EXPECT_EQ(console.list.GetCount(), 1u) << "nothing listed before the echo";

    console.echo.Answer();
    EXPECT_EQ(console.list.GetPendingCount(), 0u);
    ASSERT_EQ(console.list.GetCount(), 2u);
    const CChampionship* listed = console.list.FindByRecordId(kFirstNewRecord);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->GetName(), "Spring Cup");
    EXPECT_EQ(listed->GetId(), key);
    // The sequence number does not survive the save: if made had 2, the listed championship has 3.
    // The key is what stays the same between the pending championship and its echo.
    EXPECT_EQ(listed->GetSequenceNumber(), madeSequence + 1);
    EXPECT_EQ(console.observer.calls.back(), "1 Spring Cup");
}

TEST_F(ChampionshipListTest, ALostLinkIsReportedAndTheNewChampionshipKeptForARetry) {
    Console console;
    // Holding starts before the save, so that the add is still under way when the link is dropped.
    console.echo.Hold(true);
    std::unique_ptr<CChampionship> made = console.list.CreateChampionship();
    made->SetName("Spring Cup");
    ASSERT_EQ(console.list.SaveChampionship(std::move(made)), SaveResult::kSent);
    // The link goes before the server has it.
    console.echo.Drop();
    console.echo.Hold(false);
    console.echo.Comm().OnServerConnection(RMCommFixture::kResultManager,
                                           RMCommFixture::kServerProcess,
                                           RMCommFixture::kOwnComputer, false);
    // Entry 0 is the "0" from the Console's own load, so the report of the lost save is entry 1.
    EXPECT_EQ(console.observer.calls.at(1), "not saved Spring Cup");
    // The loaded championship leaves the list with the link, while the unsaved one stays in the
    // pending list.
    EXPECT_EQ(console.list.GetCount(), 0u);
    ASSERT_EQ(console.list.GetPendingCount(), 1u);
    // The list still owns the pending championship, so the retry passes a reference. Only a
    // championship fresh from CreateChampionship is handed over as a unique_ptr.
    CChampionship& kept = *console.list.GetPending(0);

    // Without a server nothing is queued or sent.
    const size_t sent = console.echo.Sent().size();
    EXPECT_EQ(console.list.SaveChampionship(kept), SaveResult::kNotConnected);
    EXPECT_EQ(console.echo.Sent().size(), sent);
    std::unique_ptr<CChampionship> another = console.list.CreateChampionship();
    another->SetName("Autumn Cup");
    // Even a save that is turned down takes the championship in, so the user's entries are kept:
    // the pending count goes from 1 to 2.
    EXPECT_EQ(console.list.SaveChampionship(std::move(another)), SaveResult::kNotConnected);
    EXPECT_EQ(console.list.GetPendingCount(), 2u);

    // Back on line, each save is sent once and comes back.
    console.echo.Load();
    // Sending does not take a championship off the pending list; its echo does. So index 1 on the
    // next line still means the second one.
    EXPECT_EQ(console.list.SaveChampionship(*console.list.GetPending(0)), SaveResult::kSent);
    EXPECT_EQ(console.list.SaveChampionship(*console.list.GetPending(1)), SaveResult::kSent);
    console.echo.Answer();
    // Two adds for two championships: the attempt lost with the link does not count as a third.
    EXPECT_EQ(console.echo.JournalOf(DM_AddChampionship).size(), 2u);
    EXPECT_EQ(console.list.GetPendingCount(), 0u);
    // No season was set here, so the names alone decide, and the loaded record's empty name comes
    // first.
    EXPECT_EQ(console.Names(), (Texts{"", "Autumn Cup", "Spring Cup"}));
}

TEST_F(ChampionshipListTest, TwoConsolesSeeEachOthersSaveAndDelete) {
    Console first;
    Console second;
    first.echo.Join(second.echo);
    first.Add("Spring Cup");
    EXPECT_EQ(second.list.GetCount(), 2u);
    // The pointer is kept to show below that an update fills the existing object, so pointers held
    // elsewhere on this console stay good across a change.
    CChampionship* seen = first.list.FindByRecordId(kFirstNewRecord);
    ASSERT_NE(seen, nullptr);
    const int32_t sequence = seen->GetSequenceNumber();

    CChampionship* theirs = second.list.FindByRecordId(kFirstNewRecord);
    ASSERT_NE(theirs, nullptr);
    theirs->SetName("Summer Cup");
    ASSERT_EQ(second.list.SaveChampionship(*theirs), SaveResult::kSent);
    // The second console has changed only its own object; the first one learns of it with the
    // answer.
    EXPECT_EQ(first.list.FindByRecordId(kFirstNewRecord)->GetName(), "Spring Cup");
    second.echo.Answer();
    EXPECT_EQ(first.list.FindByRecordId(kFirstNewRecord), seen) << "the same object re-read";
    EXPECT_EQ(seen->GetName(), "Summer Cup");
    EXPECT_EQ(seen->GetSequenceNumber(), sequence);
    EXPECT_EQ(first.observer.calls.back(), "2 Summer Cup");

    ASSERT_TRUE(second.list.DeleteChampionship(theirs));
    // The deleting console drops the championship before the server answers, while the first
    // console still counts 2 until then.
    EXPECT_EQ(second.list.GetCount(), 1u) << "out of the walk at once";
    EXPECT_EQ(Count(second.echo.SentIds(), DM_DeleteChampionship), 1);
    EXPECT_EQ(first.list.GetCount(), 2u);
    second.echo.Answer();
    EXPECT_EQ(first.list.GetCount(), 1u);
    EXPECT_EQ(first.list.FindByRecordId(kFirstNewRecord), nullptr);
    // A deletion is reported without a championship, so an observer can't ask which one went.
    EXPECT_EQ(first.observer.calls.back(), "3");
    EXPECT_EQ(second.list.GetCount(), 1u);
}

TEST_F(ChampionshipListTest, AReloadDropsTheChampionshipsWhoseRecordsAreGone) {
    Console console;
    console.Add("Spring Cup");
    console.Add("Summer Cup");
    ASSERT_EQ(console.list.GetCount(), 3u);
    // Kept for comparison: a reload reuses the object of a record that is still there, and removes
    // those of records 100 and 101.
    CChampionship* loaded = console.list.FindByRecordId(kLoadedRecord);
    // The server's full data set holds only the record it always had.
    console.echo.Load();
    EXPECT_EQ(console.list.GetCount(), 1u);
    EXPECT_EQ(console.list.FindByRecordId(kLoadedRecord), loaded);
    EXPECT_EQ(console.list.FindByRecordId(kFirstNewRecord), nullptr);
    EXPECT_EQ(console.observer.calls.back(), "0");
}

// Seasons run 2024, 2023, then none, whatever the order of adding. Within 2024 "Z" comes before
// "a" because capitals have the lower byte values; a comparison ignoring case would swap them. The
// loaded record has neither season nor name, so it stands just before "C".
TEST_F(ChampionshipListTest, NewestSeasonFirstThenNamesInByteOrder) {
    Console console;
    console.Add("B", "2023");
    console.Add("a", "2024");
    console.Add("Z", "2024");
    console.Add("A", "2023");
    console.Add("C", "");
    EXPECT_EQ(console.Names(), (Texts{"Z", "a", "A", "B", "", "C"}));
}

TEST_F(ChampionshipListTest, AChampionshipWhoseDocumentWasRefusedIsNeverSavedOverItsRecord) {
    Console console;
    // The element is left open, so the document can't be read. It arrives as a change to a record
    // the list already holds.
    console.echo.Deliver(DM_ModifyChampionship, [](CVxBuffer& b) {
        ServerForms::PutChampionship(b, kLoadedRecord, "<championship name=\"Cup\">");
    });
    CChampionship* refused = console.list.FindByRecordId(kLoadedRecord);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->IsRefused());
    // The name stays empty: nothing of the broken document, not even its name "Cup", is taken
    // over.
    EXPECT_EQ(console.observer.calls.back(), "2 ") << "still listed, as it was";
    const size_t sent = console.echo.Sent().size();
    // Sending would replace the server's document with what this console holds, which lacks
    // whatever it couldn't read. The refusal comes before anything is sent.
    EXPECT_EQ(console.list.SaveChampionship(*refused), SaveResult::kRefused);
    EXPECT_EQ(console.echo.Sent().size(), sent);
}

// An observer that leaves the list, and takes another with it, on the first change it hears.
class LeavingObserver : public RecordingListObserver {
public:
    // The call is recorded before leaving, so the test can see that it was heard exactly once.
    void OnChampionshipListChanged(int32_t kind, CChampionship* championship) override {
        RecordingListObserver::OnChampionshipListChanged(kind, championship);
        Detach(list);
        other->Detach(list);
    }
    CChampionshipList* list = nullptr;
    // Has to be set before the first change arrives, since the notification calls through it
    // without a check.
    CChampionshipListObserver* other = nullptr;
};

// The list has to cope with its observers changing while it notifies them. Here leaving is
// attached before later, so later is removed during the very notification it is still waiting for.
TEST_F(ChampionshipListTest, ObserversMayLeaveFromInsideANotification) {
    Console console;
    LeavingObserver leaving;
    RecordingListObserver later;
    leaving.list = &console.list;
    leaving.other = &later;
    leaving.Attach(&console.list);
    later.Attach(&console.list);
    console.Add("Spring Cup");
    EXPECT_EQ(leaving.calls, Texts{"1 Spring Cup"});
    EXPECT_TRUE(later.calls.empty()) << "removed before its turn";
    EXPECT_EQ(console.observer.calls.back(), "1 Spring Cup");
    // A second change shows that leaving is really gone and was not just skipped once.
    console.Add("Summer Cup");
    EXPECT_EQ(leaving.calls.size(), 1u);
}

TEST_F(ChampionshipListTest, NewKeysAre128RandomBitsInHex) {
    const std::string key = Championship::NewChampionshipKey();
    // Each hex digit carries 4 bits, so 128 bits need 32 digits, leading zeros included.
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    EXPECT_NE(Championship::NewChampionshipKey(), key);
}

// The display text and one name contain markup characters. They read back unchanged only if the
// page escapes them.
TEST_F(ChampionshipListTest, TheIndexPageListsTheChampionshipsWithTheirLinks) {
    Console console;
    console.echo.m_module.SetDisplayText("Tramox <Console>");
    console.Add("A<B & \"C\"", "2025");
    console.Add("Spring Cup", "2026");
    const std::vector<HtmlNode> top = ReadHtmlTree(console.list.BuildIndexHtml());
    ASSERT_EQ(top.size(), 1u);
    const HtmlNode& page = top[0];
    EXPECT_EQ(page.Child("head").Child("title").text, "Championships");
    EXPECT_EQ(page.Child("head").Child("style").text, CChampionshipList::GetIndexStyleSheet());
    const HtmlNode& width = page.Child("body").Child("div");
    EXPECT_EQ(width.Attribute("style"), "width: 500");
    ASSERT_EQ(width.children.size(), 6u);
    EXPECT_EQ(width.children[0].text, "Championship Standings");
    EXPECT_EQ(width.children[2].Child("a").Attribute("href"), "?action=7");
    EXPECT_EQ(width.children[2].Child("a").text, "Create a new championship");
    EXPECT_EQ(width.children[3].text, "Select a Championship");
    const HtmlNode& table = width.children[4];
    EXPECT_EQ(table.Attribute("class"), "championships");
    // One header row and three championships.
    ASSERT_EQ(table.children.size(), 4u);
    EXPECT_EQ(table.children[0].ChildTexts(), (Texts{"Name", "Season"}));
    const Texts classes{"even", "odd", "even"};
    const Texts names{"Spring Cup", "A<B & \"C\"", ""};
    for (size_t row = 0; row < 3; ++row) {
        const HtmlNode& tr = table.children[row + 1];
        EXPECT_EQ(tr.Attribute("class"), classes[row]);
        const HtmlNode& link = tr.Child("td").Child("a");
        EXPECT_EQ(link.text, names[row]);
        // Rows run by season, newest first, which here reverses the order of adding: row 0 is
        // record 100 + 1 - 0 = 101, row 1 is record 100, and row 2 is the loaded record 3.
        const int32_t sequence =
            console.list
                .FindByRecordId(row == 2 ? kLoadedRecord
                                         : kFirstNewRecord + 1 - static_cast<int32_t>(row))
                ->GetSequenceNumber();
        // Links carry the console's sequence number, not the server's record id.
        EXPECT_EQ(link.Attribute("href"), "?action=5&id=" + std::to_string(sequence));
    }
    EXPECT_EQ(width.children[5].Attribute("class"), "footer");
    EXPECT_EQ(width.children[5].text, "Tramox <Console>");
}

TEST_F(ChampionshipListTest, AnIndexOfAnUnattachedListHasNoFooter) {
    CChampionshipList list;
    const std::vector<HtmlNode> top = ReadHtmlTree(list.BuildIndexHtml());
    ASSERT_EQ(top.size(), 1u);
    const HtmlNode& width = top[0].Child("body").Child("div");
    // One child fewer than on an attached list's page: the footer is missing and the table is
    // last.
    ASSERT_EQ(width.children.size(), 5u);
    EXPECT_EQ(width.children[4].children.size(), 1u) << "only the header row";
}

TEST_F(ChampionshipListTest, TheIndexFileIsReplacedWholeOrTheFailureReported) {
    Console console;
    TempDir folder;
    const std::string path = (folder.Path() / "index.html").string();
    // Long old content, so that a tail left behind by writing over the start of the file would
    // fail the comparison.
    WriteFile(path, std::string(100000, 'x'));
    ASSERT_EQ(console.list.WriteIndexHtml(path), 0);
    EXPECT_EQ(ReadFile(path), console.list.BuildIndexHtml());

    // A folder in the way of the file: nothing can be renamed over it, not even by root.
    const std::string taken = (folder.Path() / "taken.html").string();
    std::filesystem::create_directory(taken);
    EXPECT_NE(console.list.WriteIndexHtml(taken), 0);
    const Texts logs = commtest::LogTexts(console.echo.m_module);
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find(taken), std::string::npos) << logs.back();
    // Root may write regardless of permission bits, so this part would fail for root.
    if (geteuid() != 0) {
        const std::filesystem::path locked = folder.Path() / "locked";
        WriteFile(locked / "index.html", "old");
        // Without write permission on the folder no file in it can be created, renamed or
        // replaced.
        std::filesystem::permissions(
            locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_NE(console.list.WriteIndexHtml((locked / "index.html").string()), 0);
        // Write permission is given back so that the folder can be removed after the test.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadFile(locked / "index.html"), "old");
    }
}

}  // namespace
