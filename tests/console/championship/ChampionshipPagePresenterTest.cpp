// The championship page's rules against a scripted result manager: the links of its pages, the
// tasks each state enables and the dialog each opens, what the page does when another console
// adds, deletes or changes championships, the season groups of the combo, place-up, the removal
// of a round, the export and preview files and the championship restored at start.
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipPagePresenter.h"
#include "console/championship/IChampionshipPageView.h"
#include "console/ui/ZProfile.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/ScopedTempFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Presenter = ChampionshipPagePresenter;
using Dialog = ChampionshipPagePresenter::Dialog;
using Texts = std::vector<std::string>;

// The record of the scripted server's data set; new records take ids from 100.
constexpr int32_t kLoadedRecord = 3;

// Binary mode keeps the bytes as written, so the result can be compared whole with a page built in
// memory. A file that cannot be opened reads as an empty string, and a search in it then finds
// nothing.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stands in for the page's window. The combo and round texts hold only the last fill, while
// previews, warnings and closes add up over the whole test, so a test that counts closes must know
// how many came before.
class RecordingView : public IChampionshipPageView {
public:
    void FillChampionshipCombo(const std::vector<ChampionshipComboItem>& items,
                               int selected) override {
        combo.clear();
        for (const ChampionshipComboItem& item : items) {
            // Headers go in brackets, so an empty season header reads "[]" and cannot be mistaken
            // for a championship without a name, which reads "".
            combo.push_back(item.header ? "[" + item.text + "]" : item.text);
        }
        comboSelected = selected;
    }
    void FillRoundList(const std::vector<ChampionshipRoundRow>& rows) override {
        // Each fill replaces the rows. A round numbered 1, named "Round 1" and dated 2026-04-01 is
        // kept as "1 Round 1 2026-04-01".
        rounds.clear();
        for (const ChampionshipRoundRow& row : rows) {
            rounds.push_back(row.number + " " + row.name + " " + row.date);
        }
    }
    // Nothing is kept here because the tests ask the presenter's IsTaskEnabled directly.
    void UpdateTasks() override {}
    void ShowPreviewFile(const std::string& path) override { previews.push_back(path); }
    void ShowStandingsPage(const std::string& path, const std::string& viewText) override {
        // The path joins the same list that ShowPreviewFile fills, so previews.back() is the last
        // page shown, whichever of the two calls brought it. The text is kept apart because it
        // differs from the file's content.
        previews.push_back(path);
        shownStandings = viewText;
    }
    void CloseChampionshipDialogs() override { ++closes; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }

    Texts combo;
    int comboSelected = -1;
    Texts rounds;
    Texts previews;
    std::string shownStandings;
    int closes = 0;
    Texts warnings;
};

// One console's championship page: its result-manager client, loaded, and the page's rules
// opened on it.
struct Page {
    // The path is copied into the closure as a string, so the argument may be a temporary. The
    // data set is loaded before Open, which gives the page one championship, kLoadedRecord, from
    // the start.
    explicit Page(const std::filesystem::path& preview, bool canPublish = false,
                  ZProfile* profile = nullptr)
        : presenter(
              view, [path = preview.string()] { return path; }, profile, canPublish) {
        echo.Load();
        presenter.Open(&echo.m_module, &echo.Comm());
    }

    // A new championship saved and answered, with the three test rounds when asked.
    CChampionship& Add(const std::string& name, const std::string& season = "2026",
                       bool rounds = false) {
        // Goes through the list as a dialog would: create, fill in, save, then let the server
        // answer. The returned reference belongs to the list and is good only while the list keeps
        // that championship.
        CChampionshipList& list = *presenter.GetList();
        std::unique_ptr<CChampionship> made = list.CreateChampionship();
        made->SetName(name);
        made->SetSeason(season);
        if (rounds) {
            ChampionshipRounds::AddThreeRounds(*made);
        }
        // The id has to be copied now, because the save below takes the object over and leaves the
        // pointer empty.
        const std::string key = made->GetId();
        EXPECT_EQ(list.SaveChampionship(std::move(made)), CChampionshipList::SaveResult::kSent);
        echo.Answer();
        // The list is searched again after the answer by the championship's own id, so nothing
        // here depends on the saved object still being the one in the list.
        for (CChampionship* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
            if (c->GetId() == key) {
                return *c;
            }
        }
        // A function that returns a reference cannot use a fatal assertion. The failure is
        // recorded and the first championship returned, which the data set provides, so the test
        // runs on to its end.
        ADD_FAILURE() << name << " did not come back";
        return *list.GetFirst();
    }
    // Shows the championship through its link on the index page.
    void Show(const CChampionship& championship) {
        // The link carries the sequence number, not the record id. A failed assertion leaves only
        // this method, so the calling test goes on.
        presenter.OnHtmlAction("?action=5&id=" + std::to_string(championship.GetSequenceNumber()));
        ASSERT_EQ(presenter.GetShownChampionship(), &championship);
    }
    std::string ShownName() const {
        const CChampionship* shown = presenter.GetShownChampionship();
        // The brackets keep "(index)" apart from a championship whose name is empty.
        return shown != nullptr ? shown->GetName() : "(index)";
    }
    // The championship modifications the comm has sent, answered or not.
    size_t Modifications() const { return Sent(DM_ModifyChampionship); }
    size_t Sent(uint16_t id) const {
        // Counts over everything sent since the echo was made. A test interested in one step takes
        // the count before it and compares the difference.
        const std::vector<uint16_t> ids = echo.SentIds();
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }

    // The order of these members matters. The presenter is given the view, the module and the
    // comm, so it is built last and destroyed first, while they still exist.
    ResultManagerEcho echo;
    RecordingView view;
    Presenter presenter;
};

class ChampionshipPagePresenterTest : public ::testing::Test {
protected:
    // The English texts must be current before a test builds a page, and tests build their pages
    // in their bodies, after this constructor.
    ChampionshipPagePresenterTest() {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  "/nonexistent");
        CLanguages::SetCurrent(&m_languages);
    }
    // Runs before m_languages is destroyed, so the global pointer never outlives the object it
    // points to.
    ~ChampionshipPagePresenterTest() override { CLanguages::SetCurrent(nullptr); }

    // Tests with two consoles pass a name for each, because two pages on one file would overwrite
    // each other's preview.
    std::filesystem::path Preview(const std::string& name = "preview") const {
        return m_folder.Path() / (name + ".HTML");
    }

    TempDir m_folder;
    CLanguages m_languages;
};

TEST_F(ChampionshipPagePresenterTest, OnlyTheLinksOfThePageAreActions) {
    // The file the browser is taken to show. A link with a path of its own counts as an action
    // only when that path is this one.
    const std::string pageFile = "/tmp/page/Tramox1.HTML";
    // In both numbers -1 stands for a part that is missing or cannot be read.
    struct Case {
        std::string href;
        int32_t action;
        int32_t id;
    };
    // The action has to come first and the id directly after it. In "?action=12abc&id=3" the
    // digits give 12, but "abc" stands where "&id=" should, so the id stays -1. An action too
    // large for 32 bits, such as 99999999999, gives -1 for both. An id that no standing or
    // championship has, such as 99, is still passed on, and it is for the action to turn it down.
    const std::vector<Case> cases{
        {"?action=1&id=2", 1, 2},
        {"?action=1", 1, -1},
        {"?action=x", -1, -1},
        {"?action=x&id=2", -1, -1},
        {"?action=1&id=99", 1, 99},
        {"?action=5&id=0", 5, 0},
        {"?action=12abc&id=3", 12, -1},
        {"?action=1&id=", 1, -1},
        {"?action=99999999999&id=2", -1, -1},
        {"?id=2&action=1", -1, -1},
        {"file:///tmp/page/Tramox1.HTML?action=8", 8, -1},
        {"http://example.com/?action=1&id=2", -1, -1},
        {"//example.com/?action=1&id=2", -1, -1},
        {"file:///tmp/other.html?action=7", -1, -1},
        {"javascript:alert('?action=7')", -1, -1},
    };
    for (const Case& c : cases) {
        const Presenter::Action action = Presenter::ParseLink(c.href, pageFile);
        EXPECT_EQ(action.action, c.action) << c.href;
        EXPECT_EQ(action.id, c.id) << c.href;
    }
}

TEST_F(ChampionshipPagePresenterTest, TasksFollowTheShownChampionshipAndTheSelectedRound) {
    // This order fixes the letters in the texts below: the fifth and sixth are editing and
    // deleting a round, the eighth is publishing.
    const std::vector<int> commands{Presenter::kNewChampionship,    Presenter::kEditChampionship,
                                    Presenter::kDeleteChampionship, Presenter::kNewEventResult,
                                    Presenter::kEditEventResult,    Presenter::kDeleteEventResult,
                                    Presenter::kDisplayOptions,     Presenter::kPublish,
                                    Presenter::kExportHtml,         Presenter::kPrint};
    // The enabled tasks as a text, one letter a task in the order above ("-" disabled).
    const auto Enabled = [&](const Presenter& presenter) {
        std::string text;
        for (const int command : commands) {
            text += presenter.IsTaskEnabled(command) ? 'x' : '-';
        }
        return text;
    };
    Page page(Preview(), false);
    // A second page on a server of its own, allowed to publish. The two are not joined, so what
    // one adds does not reach the other.
    Page publishing(Preview("publishing"), true);
    EXPECT_EQ(Enabled(page.presenter), "x---------") << "the index page, one championship";
    EXPECT_FALSE(page.presenter.IsShowTiesEnabled());
    EXPECT_EQ(page.presenter.DialogFor(Presenter::kNewChampionship), Dialog::kNewChampionship);
    EXPECT_EQ(page.presenter.DialogFor(Presenter::kDisplayOptions), Dialog::kNone);
    EXPECT_EQ(page.presenter.DialogFor(Presenter::kPublish), Dialog::kNone);

    CChampionship& cup = page.Add("Cup", "2026", true);
    page.Add("Trophy");
    EXPECT_EQ(Enabled(page.presenter), "x---------") << "several, none shown";
    page.Show(cup);
    // With a championship shown and no round selected, letters five and six stay off for want of a
    // round, and letter eight because this page was built with canPublish false.
    EXPECT_EQ(Enabled(page.presenter), "xxxx--x-xx") << "publishing needs its connection";
    EXPECT_TRUE(page.presenter.IsShowTiesEnabled());
    // Rows count from 0, so this is the second of the three rounds.
    page.presenter.SelectRoundRow(1);
    EXPECT_EQ(Enabled(page.presenter), "xxxxxxx-xx");
    // The valid rows are 0 to 2. A row past the end clears the selection instead of keeping the
    // previous one.
    page.presenter.SelectRoundRow(3);
    EXPECT_EQ(Enabled(page.presenter), "xxxx--x-xx") << "no round in row 3";

    publishing.Add("Cup");
    // Permission to publish is not enough, since a championship has to be shown as well.
    EXPECT_FALSE(publishing.presenter.IsTaskEnabled(Presenter::kPublish));
    // This page's server also numbers new records from 100, so its first added championship is
    // record 100.
    publishing.Show(*publishing.presenter.GetList()->FindByRecordId(100));
    EXPECT_TRUE(publishing.presenter.IsTaskEnabled(Presenter::kPublish));
    EXPECT_EQ(publishing.presenter.DialogFor(Presenter::kPublish), Dialog::kPublish);

    // The dialog each task opens, with a championship shown and a round selected.
    page.presenter.SelectRoundRow(0);
    // Two tasks give no dialog here. Publishing is not allowed on this page, and a new round has
    // no frame event to start from yet, although its task is enabled.
    const std::vector<std::pair<int, Dialog>> dialogs{
        {Presenter::kNewChampionship, Dialog::kNewChampionship},
        {Presenter::kEditChampionship, Dialog::kEditChampionship},
        {Presenter::kDeleteChampionship, Dialog::kConfirmChampionshipDelete},
        {Presenter::kNewEventResult, Dialog::kNone},
        {Presenter::kEditEventResult, Dialog::kRound},
        {Presenter::kDeleteEventResult, Dialog::kConfirmRoundDelete},
        {Presenter::kDisplayOptions, Dialog::kDisplayOptions},
        {Presenter::kPublish, Dialog::kNone},
        {Presenter::kExportHtml, Dialog::kExportFile},
        {Presenter::kPrint, Dialog::kPrint},
    };
    for (const auto& [command, dialog] : dialogs) {
        EXPECT_EQ(page.presenter.DialogFor(command), dialog) << command;
    }
    // A new round starts from the frame's event: none selected, none offered.
    // Event ids have their top bit set.
    page.presenter.SetFrameEvent(0x80000010);
    EXPECT_EQ(page.presenter.DialogFor(Presenter::kNewEventResult), Dialog::kNewRound);
    // Links of the page reach the same dialogs as the tasks do: action 3 the new round, action 7
    // the new championship.
    EXPECT_EQ(page.presenter.OnHtmlAction("?action=3"), Dialog::kNewRound);
    EXPECT_EQ(page.presenter.OnHtmlAction("?action=7"), Dialog::kNewChampionship);

    // Action 8 leads back to the index page, which also takes away everything that needs a shown
    // championship.
    page.presenter.OnHtmlAction("?action=8");
    EXPECT_EQ(page.ShownName(), "(index)");
    EXPECT_EQ(Enabled(page.presenter), "x---------");
    // The frame's event is still set, so it is the missing championship alone that stops the new
    // round.
    EXPECT_EQ(page.presenter.OnHtmlAction("?action=3"), Dialog::kNone);

    // Closing lets the list go, and without a list even creating a championship is off.
    page.presenter.Close();
    EXPECT_EQ(Enabled(page.presenter), "----------") << "no list while hidden";
}

// Follows one page through four changes made by a second console. The order matters: the records
// are 100 for "Cup", 101 for "Trophy" and 102 for "Autumn Cup", and each step starts from the list
// the step before has left.
TEST_F(ChampionshipPagePresenterTest,
       ChangesFromAnotherConsoleKeepTheShownChampionshipWhileItLives) {
    Page page(Preview("first"));
    Page other(Preview("second"));
    // From here on an answered change of either console reaches the other one too.
    page.echo.Join(other.echo);
    CChampionship& cup = page.Add("Cup", "2026", true);
    page.Add("Trophy");
    page.Show(cup);
    page.presenter.SelectRoundRow(0);

    // Another console adds one: the combo gains it, the page stays.
    other.Add("Autumn Cup");
    EXPECT_EQ(page.ShownName(), "Cup");
    // Within a season the names are sorted, so the last one added stands first. The last two
    // entries are the data set's championship, which has neither season nor name.
    EXPECT_EQ(page.view.combo, (Texts{"[2026]", "Autumn Cup", "Cup", "Trophy", "[]", ""}));
    // Header rows count in the index: "[2026]" is 0, "Autumn Cup" 1 and "Cup" 2.
    EXPECT_EQ(page.view.comboSelected, 2);
    EXPECT_EQ(page.presenter.GetSelectedRound(), nullptr) << "rows made again";
    EXPECT_EQ(page.view.rounds.size(), 3u);

    // Another deleted elsewhere: gone from the combo, the page stays.
    CChampionshipList& theirs = *other.presenter.GetList();
    // Record 101 is "Trophy", which the first page lists but does not show.
    ASSERT_TRUE(theirs.DeleteChampionship(theirs.FindByRecordId(101)));
    other.echo.Answer();
    EXPECT_EQ(page.ShownName(), "Cup");
    EXPECT_EQ(page.view.combo, (Texts{"[2026]", "Autumn Cup", "Cup", "[]", ""}));
    // Dialogs are closed only for the loss of the shown championship, so this deletion must leave
    // the count at zero.
    EXPECT_EQ(page.view.closes, 0);

    // The shown one changed elsewhere: shown again, read anew.
    CChampionship* theirCup = theirs.FindByRecordId(cup.GetRecordId());
    // The other console has an object of its own for the record. Changing it touches nothing on
    // the first page until the save has been answered.
    ASSERT_NE(theirCup, nullptr);
    theirCup->SetName("Spring Cup");
    // Index 2 is the third and last round, so two rounds remain.
    theirCup->RemoveRound(theirCup->GetRound(2));
    ASSERT_EQ(theirs.SaveChampionship(*theirCup), CChampionshipList::SaveResult::kSent);
    other.echo.Answer();
    EXPECT_EQ(page.ShownName(), "Spring Cup");
    EXPECT_EQ(page.view.rounds.size(), 2u);
    // The preview file has to be written again too, not only the view's lists.
    EXPECT_NE(ReadFile(Preview("first")).find("Spring Cup"), std::string::npos);

    // The shown one deleted elsewhere: the index page, and its dialogs close.
    ASSERT_TRUE(theirs.DeleteChampionship(theirCup));
    other.echo.Answer();
    EXPECT_EQ(page.ShownName(), "(index)");
    // The first close in this test, which shows that neither the additions nor the rename above
    // closed a dialog.
    EXPECT_EQ(page.view.closes, 1);
    EXPECT_TRUE(page.view.rounds.empty());
    EXPECT_EQ(page.view.comboSelected, -1);
    // The index and the standings go to the same file, so the table class of the index tells which
    // of the two was written last.
    EXPECT_NE(ReadFile(Preview("first")).find("class=\"championships\""), std::string::npos);
}

// After a reload the shown championship is found again by its record id. The data set always
// brings record 3 back, but never a record that was added later.
TEST_F(ChampionshipPagePresenterTest, AReloadKeepsTheShownChampionshipWhenItsRecordStillExists) {
    Page page(Preview());
    page.Show(*page.presenter.GetList()->FindByRecordId(kLoadedRecord));
    // Loading a second time replaces the data while the page is open, so the pointer is asked for
    // again below.
    page.echo.Load();
    ASSERT_NE(page.presenter.GetShownChampionship(), nullptr);
    EXPECT_EQ(page.presenter.GetShownChampionship()->GetRecordId(), kLoadedRecord);
    EXPECT_EQ(page.view.closes, 0);

    // The data set loaded again has no record 100: the page leaves it.
    page.Show(page.Add("Cup"));
    page.echo.Load();
    EXPECT_EQ(page.ShownName(), "(index)");
    // The reload that kept the shown record closed nothing, so this one close comes from losing
    // record 100.
    EXPECT_EQ(page.view.closes, 1);
}

TEST_F(ChampionshipPagePresenterTest, TheComboGroupsChampionshipsBySeason) {
    Page page(Preview());
    // The data set's championship has no name and no season.
    EXPECT_EQ(page.view.combo, (Texts{""})) << "a first empty season has no header";
    page.Add("B", "2024");
    page.Add("C", "2023");
    page.Add("A", "2024");
    page.Add("D", "2025/26");
    // Seasons run from the newest down and names upward within a season, whatever the order they
    // were added in. The empty season comes last and now has a header, because it no longer stands
    // first.
    EXPECT_EQ(page.view.combo,
              (Texts{"[2025/26]", "D", "[2024]", "A", "B", "[2023]", "C", "[]", ""}));

    // A header shows the index page; a championship shows itself.
    page.presenter.SelectComboItem(3);
    // Row 3 is "A": the rows are "[2025/26]", "D", "[2024]", "A" and so on, with headers counted.
    EXPECT_EQ(page.ShownName(), "A");
    EXPECT_EQ(page.view.comboSelected, 3);
    // Row 5 is the header "[2023]".
    page.presenter.SelectComboItem(5);
    EXPECT_EQ(page.ShownName(), "(index)");
    EXPECT_EQ(page.view.comboSelected, -1);
    // The combo has nine rows, 0 to 8. An index outside them selects nothing and leaves the index
    // page.
    page.presenter.SelectComboItem(42);
    EXPECT_EQ(page.ShownName(), "(index)");
}

TEST_F(ChampionshipPagePresenterTest, PlaceUpMovesAStandingOnlyWithinTheStandingsAndSavesOnce) {
    using ChampionshipRounds::StandingNumbers;
    // The saves column counts modifications sent, which is not the same as a changed order:
    // placing up standing 3 sends one although the order stays.
    struct Case {
        std::string link;
        Texts order;
        size_t saves;
    };
    // Only ids 2 and 3 name a standing with another above it. Standing 1 is first already, 4, 99
    // and 0 do not exist, and the last two links lack an id or an action.
    const std::vector<Case> cases{
        {"?action=1&id=2", {"2", "1", "3"}, 1},
        // Not tied: the totals put it back, as the model's move says.
        {"?action=1&id=3", {"1", "2", "3"}, 1},
        {"?action=1&id=1", {"1", "2", "3"}, 0},
        {"?action=1&id=4", {"1", "2", "3"}, 0},
        {"?action=1&id=99", {"1", "2", "3"}, 0},
        {"?action=1&id=0", {"1", "2", "3"}, 0},
        {"?action=1", {"1", "2", "3"}, 0},
        {"?action=x&id=2", {"1", "2", "3"}, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a page and a server of its own, so a move in one case cannot reorder the
        // standings of the next.
        Page page(Preview());
        CChampionship& cup = page.Add("Cup", "2026", true);
        page.Show(cup);
        ASSERT_EQ(StandingNumbers(cup), (Texts{"1", "2", "3"}));
        // Counted after the championship was added and shown, so the difference below holds only
        // what the link caused.
        const size_t before = page.Modifications();
        EXPECT_EQ(page.presenter.OnHtmlAction(c.link), Dialog::kNone);
        EXPECT_EQ(page.Modifications() - before, c.saves) << c.link;
        // The championship is read through the presenter after this, since the answer may have
        // changed what the page holds.
        page.echo.Answer();
        // What the server stored comes back: the new order holds after the echo.
        EXPECT_EQ(StandingNumbers(*page.presenter.GetShownChampionship()), c.order) << c.link;
    }
}

TEST_F(ChampionshipPagePresenterTest, ARemovedRoundLeavesNoRowOnEitherConsole) {
    Page first(Preview("first"));
    Page second(Preview("second"));
    first.echo.Join(second.echo);
    CChampionship& cup = first.Add("Cup", "2026", true);
    first.Show(cup);
    // The second console shows its own object of the same record, found by the record id. The
    // object of the first must not be passed to it.
    second.Show(*second.presenter.GetList()->FindByRecordId(cup.GetRecordId()));
    ASSERT_EQ(second.view.rounds.size(), 3u);

    first.presenter.SelectRoundRow(2);
    EXPECT_EQ(first.presenter.DialogFor(Presenter::kDeleteEventResult),
              Dialog::kConfirmRoundDelete);
    const size_t before = first.Modifications();
    // The presenter deletes without asking. DialogFor only names the confirmation, and whoever
    // calls is expected to have shown it.
    first.presenter.DeleteSelectedRound();
    // At once, before the echo: no row refers to the removed round.
    EXPECT_EQ(first.view.rounds, (Texts{"1 Round 1 2026-04-01", "2 Round 2 2026-05-01"}));
    EXPECT_EQ(first.presenter.GetSelectedRound(), nullptr);
    EXPECT_EQ(first.Modifications() - before, 1u);
    // Row 2 was the removed round. With two rows left it lies past the end and selects nothing, so
    // there is no round to edit.
    first.presenter.SelectRoundRow(2);
    EXPECT_EQ(first.presenter.DialogFor(Presenter::kEditEventResult), Dialog::kNone);

    // The second console had the old row selected; the echo refreshes it.
    second.presenter.SelectRoundRow(2);
    // The server has not answered yet, so the second console still has three rows and the third
    // can be selected.
    ASSERT_NE(second.presenter.GetSelectedRound(), nullptr);
    first.echo.Answer();
    EXPECT_EQ(second.view.rounds.size(), 2u);
    EXPECT_EQ(second.presenter.GetSelectedRound(), nullptr);
    // Selecting the old row number again must not reach the removed round either.
    second.presenter.SelectRoundRow(2);
    EXPECT_EQ(second.presenter.GetSelectedRound(), nullptr);
    EXPECT_EQ(second.presenter.DialogFor(Presenter::kEditEventResult), Dialog::kNone);
    EXPECT_FALSE(second.presenter.IsTaskEnabled(Presenter::kDeleteEventResult));
    // With no round selected the deletion does nothing, and the two remaining rounds stay.
    second.presenter.DeleteSelectedRound();
    EXPECT_EQ(second.presenter.GetShownChampionship()->GetRoundCount(), 2u);
}

TEST_F(ChampionshipPagePresenterTest, ANewChampionshipIsShownWhenItsRecordArrives) {
    Page page(Preview());
    page.Add("Trophy");
    // As the details dialog saves a new championship.
    CChampionshipList& list = *page.presenter.GetList();
    std::unique_ptr<CChampionship> made = list.CreateChampionship();
    made->SetName("Cup");
    // Taken before the move, because the pointer is empty after it. The object itself goes on
    // living in the list's care, which the call to ExpectNewChampionship relies on.
    CChampionship& held = *made;
    ASSERT_EQ(list.SaveChampionship(std::move(made)), CChampionshipList::SaveResult::kSent);
    // This comes after the save and before the answer. Any later and the record would have arrived
    // with nobody waiting for it.
    page.presenter.ExpectNewChampionship(held);
    EXPECT_EQ(page.ShownName(), "(index)");
    page.echo.Answer();
    EXPECT_EQ(page.ShownName(), "Cup");
    // The checked access matters: with nothing selected, -1 becomes a huge index, and at() throws
    // instead of reading outside the list.
    EXPECT_EQ(page.view.combo.at(static_cast<size_t>(page.view.comboSelected)), "Cup");
}

TEST_F(ChampionshipPagePresenterTest, DeletingTheShownChampionshipShowsTheIndexAtOnce) {
    Page page(Preview());
    page.Show(page.Add("Cup"));
    // The return value tells whether there was a championship to delete. The last line of this
    // test gets false for the index page.
    ASSERT_TRUE(page.presenter.DeleteShownChampionship());
    EXPECT_EQ(page.ShownName(), "(index)");
    // Only the data set's unnamed championship is left, and the deleted one is gone before the
    // server has answered.
    EXPECT_EQ(page.view.combo, (Texts{""}));
    EXPECT_EQ(page.Sent(DM_DeleteChampionship), 1u);
    page.echo.Answer();
    EXPECT_EQ(page.presenter.GetList()->GetCount(), 1u);
    EXPECT_FALSE(page.presenter.DeleteShownChampionship());
}

TEST_F(ChampionshipPagePresenterTest, ExportAddsHtmlToANameWithoutItAndWritesTheWholePage) {
    // Only the exact lower-case ending ".html" is left alone. "a.HTML" and "a.htm" both get it
    // added, which gives "a.HTML.html" and "a.htm.html".
    const std::vector<std::pair<std::string, std::string>> names{
        {"a", "a.html"},
        {"a.html", "a.html"},
        {"a.HTML", "a.HTML.html"},
        {"a.htm", "a.htm.html"},
        {"/x/standings", "/x/standings.html"},
    };
    for (const auto& [chosen, written] : names) {
        EXPECT_EQ(Presenter::ExportFileName(chosen), written) << chosen;
    }

    Page page(Preview());
    // The result is an error number with 0 for success, so any other value counts as a failure
    // here.
    EXPECT_NE(page.presenter.ExportHtml((m_folder.Path() / "none").string()), 0) << "nothing shown";
    CChampionship& cup = page.Add("Cup", "2026", true);
    page.Show(cup);
    const std::filesystem::path path = m_folder.Path() / "standings.html";
    // An old file far longer than the page. Were it not cut on opening, the x's past the end of
    // the new page would remain. The temporary stream is closed at the end of this statement,
    // before the export.
    std::ofstream(path) << std::string(4'000'000, 'x');
    ASSERT_EQ(page.presenter.ExportHtml((m_folder.Path() / "standings").string()), 0);
    // The first argument adds the page's own links and the second the ties. An exported page has
    // neither, whatever the preview shows.
    EXPECT_EQ(ReadFile(path), cup.GetStandingsHtml(false, false)) << "no old tail";
    EXPECT_EQ(ReadFile(path).find("?action="), std::string::npos);
    // The export does not create a missing folder but reports the failure.
    EXPECT_NE(page.presenter.ExportHtml((m_folder.Path() / "missing" / "s").string()), 0);
}

TEST_F(ChampionshipPagePresenterTest, ThePreviewIsATemporaryFileShowingTheIndexOrTheStandings) {
    {
        // The preview files are made in the temporary folder, and this object supplies one of the
        // test's own, so the entries counted below are only those made here.
        const ScopedTempFolder temp;
        {
            const CTempFile one = Presenter::MakePreviewFileName("Tramox");
            const CTempFile two = Presenter::MakePreviewFileName("Tramox");
            ASSERT_TRUE(one.IsValid());
            // The same prefix must still give two files, or two open pages would share a preview.
            EXPECT_NE(one.GetPath(), two.GetPath());
            const std::filesystem::path path(one.GetPath());
            EXPECT_EQ(path.parent_path(), temp.Path());
            // A search from the back that may only match at position 0 asks whether the name
            // starts with the prefix.
            EXPECT_EQ(path.filename().string().rfind("Tramox", 0), 0u) << one.GetPath();
            EXPECT_EQ(path.extension(), ".HTML");
            EXPECT_TRUE(std::filesystem::exists(path));
            std::ofstream(one.GetPath()) << "<html></html>";
            // Writing to the first path filled the file that was already there, so there are two
            // files and not three.
            EXPECT_EQ(temp.CountEntries(), 2u);
        }
        EXPECT_EQ(temp.CountEntries(), 0u) << "the preview files go with their owners";
    }

    Page page(Preview());
    // Opening the page already writes and shows the index, with no link followed.
    ASSERT_FALSE(page.view.previews.empty());
    EXPECT_EQ(page.view.previews.back(), Preview().string());
    EXPECT_EQ(ReadFile(Preview()), page.presenter.GetList()->BuildIndexHtml());
    CChampionship& cup = page.Add("Cup", "2026", true);
    page.Show(cup);
    // Unlike the export, the preview carries the page's links, hence true for the first argument.
    EXPECT_EQ(ReadFile(Preview()), cup.GetStandingsHtml(true, false));
    // The browser is given the same page in its view form, as the preview file's page.
    EXPECT_EQ(page.view.previews.back(), Preview().string());
    EXPECT_EQ(page.view.shownStandings, cup.GetStandingsViewHtml(true, false));
    // Changing the setting writes the page again at once, without the championship being chosen
    // anew.
    page.presenter.SetShowTies(true);
    EXPECT_EQ(ReadFile(Preview()), cup.GetStandingsHtml(true, true));
    EXPECT_EQ(page.view.shownStandings, cup.GetStandingsViewHtml(true, true));
    // The link is written with its ampersand escaped, as HTML requires. ParseLink gets it with a
    // plain "&", as in the cases of the first test.
    EXPECT_NE(ReadFile(Preview()).find("?action=1&amp;id=2"), std::string::npos);
}

TEST_F(ChampionshipPagePresenterTest, ThePreviewFileIsAskedForOnlyWhenAPreviewIsWritten) {
    ResultManagerEcho echo;
    echo.Load();
    RecordingView view;
    // Declared before the presenter, whose closure refers to it.
    int asked = 0;
    Presenter presenter(
        view,
        [&asked, path = Preview().string()] {
            ++asked;
            return path;
        },
        nullptr, false);
    EXPECT_EQ(asked, 0) << "a page never shown makes no file";
    EXPECT_FALSE(std::filesystem::exists(Preview()));
    presenter.Open(&echo.m_module, &echo.Comm());
    // The number of requests is left open. What counts is that none came before the page was
    // opened.
    EXPECT_GT(asked, 0);
    EXPECT_EQ(ReadFile(Preview()), presenter.GetList()->BuildIndexHtml());
}

TEST_F(ChampionshipPagePresenterTest, TheLastChampionshipShownComesBackWhenItStillExists) {
    const std::filesystem::path file = m_folder.Path() / "profile.ini";
    ZProfile profile(file.string(), (m_folder.Path() / "profile.lock").string());
    // Keeps a value that no record has until the first page has filled it in.
    int32_t cupRecord = -1;
    {
        // The block ends the first page before the profile is examined, as when a console is
        // closed.
        Page page(Preview(), false, &profile);
        CChampionship& cup = page.Add("Cup");
        page.Show(cup);
        cupRecord = cup.GetRecordId();
    }
    EXPECT_EQ(
        profile.GetProfileInt(Presenter::kProfileSection, Presenter::kLastChampionshipEntry, -1),
        cupRecord);
    // The value above came from the profile in memory. The file can be checked only after the
    // flush.
    ASSERT_TRUE(profile.Flush());
    EXPECT_NE(ReadFile(file).find("LastChampionshipID=" + std::to_string(cupRecord)),
              std::string::npos);

    // Another console's store holds record 100 as well: the page opens on it.
    {
        ResultManagerEcho echo;
        echo.Load();
        CChampionshipList list;
        // This list plays the details dialog of an earlier session. It saves "Cup" as the first
        // new record, which is 100 again, before any page is opened on this server.
        list.Attach(&echo.m_module, &echo.Comm());
        std::unique_ptr<CChampionship> made = list.CreateChampionship();
        made->SetName("Cup");
        ASSERT_EQ(list.SaveChampionship(std::move(made)), CChampionshipList::SaveResult::kSent);
        echo.Answer();
        RecordingView view;
        Presenter presenter(
            view, [path = Preview().string()] { return path; }, &profile, false);
        presenter.Open(&echo.m_module, &echo.Comm());
        ASSERT_NE(presenter.GetShownChampionship(), nullptr);
        EXPECT_EQ(presenter.GetShownChampionship()->GetName(), "Cup");
        // Both championships are without a season, and an empty season at the top gets no header,
        // so "Cup" is row 1.
        EXPECT_EQ(view.combo, (Texts{"", "Cup"}));
        EXPECT_EQ(view.comboSelected, 1);
    }
    // A store without it: the index page.
    Page page(Preview(), false, &profile);
    // The profile still names record 100, but this server has only the data set's record 3, so
    // nothing can be restored.
    EXPECT_EQ(page.ShownName(), "(index)");
}

}  // namespace
