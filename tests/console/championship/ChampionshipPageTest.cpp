// The championship page in the administration window, over the real championship list and a
// scripted result manager: beside the registration and result pages, its task pane and what each
// task opens, a place-up link clicked in the browser, a round deleted, the export, the page
// hidden and shown again, and a championship deleted by another console or the link lost while
// a dialog of the page is open; with the screenshots of the index and of the standings.
#include "console/app/DialogFactory.h"
#include "console/app/FrameHost.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/Main.h"
#include "console/app/PageRemoval.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipDetailsDialog.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/ChampionshipDisplayDialog.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipPage.h"
#include "console/championship/ChampionshipPagePresenter.h"
#include "console/championship/NewRoundDialog.h"
#include "console/championship/PrintChampionshipDialog.h"
#include "console/championship/RoundDialog.h"
#include "console/ui/HtmlView.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8ListCtrl.h"
#include "console/ui/ZProfile.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/AdministrationWindow.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/ScopedTempFolder.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using ChampionshipRounds::StandingNumbers;
using P = ChampionshipPagePresenter;
using Texts = std::vector<std::string>;

// The championship record of the scripted server's data set.
constexpr int32_t kLoadedRecord = 3;

// Used on the exported page. A file that was never written reads as empty, and the search for the
// championship's name then fails.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Acts on the dialog the page runs, once it runs: the action gets the topmost modal dialog and
// must end it. Every dialog seen is written down by its kind.
class ModalHand {
public:
    using Action = std::function<void(CZelDialog&)>;

    // Cancels every dialog it sees, unless given another action.
    ModalHand() {
        // The dialogs run their own event loop inside the call that opens them, so the test cannot
        // go on until they end. The timer fires within that loop and is how the test reaches the
        // open dialog.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }
    // One action is used for each dialog, in the order they were queued. A dialog that finds the
    // queue empty is only recorded and cancelled.
    void Next(Action action) { m_actions.push_back(std::move(action)); }

    Texts seen;

private:
    void Look() {
        const std::vector<CZelDialog*>& stack = CZelDialog::ModalStack();
        // The busy mark is needed because an action may process events itself, which lets the
        // timer fire again and handle the same dialog a second time.
        if (stack.empty() || !stack.back()->isVisible() || m_busy) {
            return;
        }
        CZelDialog& dialog = *stack.back();
        // Recorded before the action runs, because afterwards the dialog may be closed and must
        // not be examined.
        seen.push_back(KindOf(dialog));
        m_busy = true;
        if (!m_actions.empty()) {
            // The action is taken out of the queue before it is called, so it may queue another
            // one without disturbing the one that runs.
            Action action = std::move(m_actions.front());
            m_actions.erase(m_actions.begin());
            action(dialog);
        }
        // Whatever the action left open is cancelled.
        if (!CZelDialog::ModalStack().empty() && CZelDialog::ModalStack().back() == &dialog &&
            dialog.isVisible()) {
            // Reached only when this dialog is still the topmost. Its address is compared with the
            // stack first, and only then is it asked whether it is visible, so a dialog that has
            // gone is not touched.
            dialog.EndDialog(IDCANCEL);
        }
        m_busy = false;
    }
    // A dialog of another kind reads "other", so it shows up as a mismatch in the expected list
    // instead of passing unnoticed.
    static std::string KindOf(CZelDialog& dialog) {
        if (dynamic_cast<CChampionshipDetailsDialog*>(&dialog) != nullptr) {
            return "details";
        }
        if (dynamic_cast<CChampionshipDisplayDialog*>(&dialog) != nullptr) {
            return "display";
        }
        if (dynamic_cast<CNewRoundDialog*>(&dialog) != nullptr) {
            return "new round";
        }
        if (dynamic_cast<CRoundDialog*>(&dialog) != nullptr) {
            return "round";
        }
        if (dynamic_cast<CPrintChampionshipDialog*>(&dialog) != nullptr) {
            return "print";
        }
        return "other";
    }

    QTimer m_timer;
    std::vector<Action> m_actions;
    bool m_busy = false;
};

// Builds the real window for each test, with three pages over one scripted server. The tests act
// as the operator does, through the combo, the task commands and clicks, and let the server answer
// only when they call Answer, so they can check the page both before and after the echo.
class ChampionshipPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server's data comes first and the pages are registered before they are made, since
        // CreatePage finds them by their names.
        m_echo.Load();
        CMain::RegisterPages();
        RegisterChampionshipDialogs();
        m_window = &m_administration.Open(m_echo.Comm());
        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.module = &m_echo.m_module;
        // The order here sets the page numbers: registration 0, results 1, championship 2.
        // ShowPage and the tests that switch pages rely on them.
        for (const char* factory :
             {CMain::kRegistrationPage, CMain::kResultPage, CMain::kChampionshipPage}) {
            std::unique_ptr<CFrameLibraryPage> page = CDialogFactory::CreatePage(factory, args);
            ASSERT_NE(page, nullptr) << factory;
            // The pointer is caught before the page is handed over. After AddPage the window owns
            // it, and it must not be used once the window is closed.
            if (auto* championship = dynamic_cast<CChampionshipPage*>(page.get())) {
                m_page = championship;
            }
            ASSERT_TRUE(m_window->AddPage(std::move(page)));
        }
        m_window->showMaximized();
        m_window->OnDataReady();
        // The page has to be visible before List() is used, because a hidden page has no list.
        ShowPage();
        // The scripted data set's one championship record holds no championship of a name; the
        // tests start without it.
        CChampionship* loaded = List().FindByRecordId(kLoadedRecord);
        ASSERT_NE(loaded, nullptr);
        // The deletion goes through the server like any other, so one delete message has been sent
        // before a test begins.
        ASSERT_TRUE(List().DeleteChampionship(loaded));
        m_echo.Answer();
    }
    void TearDown() override {
        // The window goes first and the registrations after it. They are kept outside the fixture,
        // so they are taken back for the next test to make its own.
        m_administration.Close();
        CDialogFactory::UnregisterPage(CMain::kRegistrationPage);
        CDialogFactory::UnregisterPage(CMain::kResultPage);
        CDialogFactory::UnregisterPage(CMain::kChampionshipPage);
    }

    CFrameLibraryDialog& Frame() { return *m_window->GetFrameDialog(); }
    void ShowPage() {
        Frame().SelectPage(2);
        // Selecting the page does not promise that it is visible on return, so events are
        // processed until it is.
        ASSERT_TRUE(ProcessEventsUntil([this] { return m_page->isVisible(); }));
    }
    P& Presenter() { return *m_page->Presenter(); }
    // Valid only while the page is shown. With the page hidden the presenter returns no list, and
    // this would dereference null.
    CChampionshipList& List() { return *Presenter().GetList(); }

    // A new championship saved through the page's list and answered by the server.
    CChampionship& Add(const std::string& name, const std::string& season, bool rounds) {
        std::unique_ptr<CChampionship> made = List().CreateChampionship();
        made->SetName(name);
        made->SetSeason(season);
        if (rounds) {
            ChampionshipRounds::AddThreeRounds(*made);
        }
        // Copied before the save, which takes the object over. The championship that comes back is
        // recognised by it.
        const std::string key = made->GetId();
        EXPECT_EQ(List().SaveChampionship(std::move(made)), CChampionshipList::SaveResult::kSent);
        m_echo.Answer();
        for (CChampionship* c = List().GetFirst(); c != nullptr; c = List().GetNext()) {
            if (c->GetId() == key) {
                return *c;
            }
        }
        // Records the failure without ending the test, as a function returning a reference cannot
        // use a fatal assertion.
        ADD_FAILURE() << name << " did not come back";
        return *List().GetFirst();
    }
    CChampionship& Find(const std::string& name) {
        for (CChampionship* c = List().GetFirst(); c != nullptr; c = List().GetNext()) {
            if (c->GetName() == name) {
                return *c;
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return *List().GetFirst();
    }
    // The operator picks the championship in the combo.
    void Choose(const std::string& name) {
        CUTF8ComboBoxEx& combo = *m_page->Combo();
        // The indent of a championship is kept apart from its text, so the bare name matches. A
        // season header would be found as well if it had the same text.
        const int index = combo.findText(QString::fromStdString(name));
        ASSERT_GE(index, 0) << name;
        combo.setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so it is emitted by hand.
        emit combo.activated(index);
        ASSERT_NE(Presenter().GetShownChampionship(), nullptr);
        ASSERT_EQ(Presenter().GetShownChampionship()->GetName(), name);
    }
    // The message is sent, not posted: when a task opens a dialog, this returns only after the
    // dialog has ended. A ModalHand or a scripted answer must therefore be ready before the call.
    void Click(uint32_t command) { m_page->SendMessage(WM_COMMAND, command); }
    // The messages of the id the page's comm has sent, answered or not.
    size_t Sent(uint16_t id) const {
        // Covers everything since the fixture was built, including the deletion made in SetUp.
        const std::vector<uint16_t> ids = m_echo.SentIds();
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }
    // The tasks enabled, as "x" or "-" in the pane's order.
    std::string Enabled() const {
        std::string marks;
        // Goes through the groups as the pane shows them. Publishing comes before export and print
        // there, so it is the eighth mark.
        for (const auto& group : m_page->Tasks()->Tasks().GetGroups()) {
            for (const auto& task : group->tasks) {
                marks += task->enabled ? "x" : "-";
            }
        }
        return marks;
    }
    Texts ComboTexts() const {
        Texts texts;
        for (int index = 0; index < m_page->Combo()->count(); ++index) {
            const std::string text = m_page->Combo()->itemText(index).toStdString();
            // Two spaces mark an indented championship, which tells it apart from a season header.
            texts.push_back(m_page->Combo()->GetItemIndent(index) > 0 ? "  " + text : text);
        }
        return texts;
    }
    Texts RoundRows() const {
        Texts rows;
        CUTF8ListCtrl& list = *m_page->RoundList();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            // The columns are number, name and date, as in "1 Round 1 2026-04-01".
            rows.push_back(list.GetItemTextUtf8(row, 0) + " " + list.GetItemTextUtf8(row, 1) + " " +
                           list.GetItemTextUtf8(row, 2));
        }
        return rows;
    }
    void SelectRound(int row) {
        // Selects in the list control itself, so the check below also proves that the selection
        // reaches the presenter.
        m_page->RoundList()->selectRow(row);
        ASSERT_NE(Presenter().GetSelectedRound(), nullptr);
    }
    // The links of the page the browser shows, in document order.
    Texts Links() const {
        Texts links;
        const QTextDocument& document = *m_page->Browser()->document();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // A fragment is a run of text in one format. A link with a change of format inside it
            // would be listed once for each run.
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QTextCharFormat format = fragment.fragment().charFormat();
                if (format.isAnchor()) {
                    links.push_back(format.anchorHref().toStdString());
                }
            }
        }
        return links;
    }
    // Clicks the link with the mouse where the browser shows it; false when it is not shown.
    bool ClickLink(const std::string& href) {
        CHtmlView& browser = *m_page->Browser();
        const QTextDocument& document = *browser.document();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QTextFragment piece = fragment.fragment();
                // The first fragment with exactly this target is used. Any later one is never
                // reached.
                if (piece.charFormat().anchorHref().toStdString() != href) {
                    continue;
                }
                QTextCursor cursor(block);
                // The middle of the fragment is aimed at, so the click cannot land on its edge: a
                // link at position 40 with 6 characters is clicked at 43.
                cursor.setPosition(piece.position() + piece.length() / 2);
                browser.setTextCursor(cursor);
                // The page is scrolled before the point is worked out, since the cursor's
                // rectangle is given in coordinates of the visible part.
                browser.ensureCursorVisible();
                const QPoint point = browser.cursorRect(cursor).center();
                // The click goes to the viewport, the child widget of a Qt scroll area that
                // receives the mouse.
                QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, point);
                return true;
            }
        }
        return false;
    }
    std::string BrowserText() const { return m_page->Browser()->toPlainText().toStdString(); }

    // First, so that the page's preview file is made in it.
    ScopedTempFolder m_temp;
    // These members are made before the window and destroyed after it, so the texts, the services
    // and the server are there for as long as a page can use them.
    TestEnglishTexts m_texts;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    AdministrationWindow m_administration{1400, 900};
    // Set in SetUp. The tests that destroy the page themselves reset m_page, so that it does not
    // point to a page that is gone.
    CFrameLibraryChildWnd* m_window = nullptr;  // owned by the main frame's window area
    CChampionshipPage* m_page = nullptr;        // owned by the window
};

TEST_F(ChampionshipPageTest, ThePreviewFileGoesWithTheWindow) {
    // Showing the page wrote the index, so its one preview file is there before any championship
    // is added.
    ASSERT_EQ(m_temp.CountEntries(".HTML"), 1u);
    EXPECT_EQ(std::filesystem::path(m_page->GetPreviewPath()).parent_path(), m_temp.Path());
    Add("Club Cup", "2026", true);
    Choose("Club Cup");
    EXPECT_GT(std::filesystem::file_size(m_page->GetPreviewPath()), 0u);
    // TearDown closes the window once more after this, so Close has to bear a second call.
    m_administration.Close();
    // The page was destroyed with its window.
    m_page = nullptr;
    EXPECT_EQ(m_temp.CountEntries(".HTML"), 0u)
        << "no preview file is left in the temporary folder";
}

TEST_F(ChampionshipPageTest, StandsBesideTheRegistrationAndResultPagesAndShowsTheIndex) {
    FrameHost& host = Frame().Host();
    ASSERT_EQ(host.GetPageCount(), 3u);
    EXPECT_EQ(host.GetPage(0).GetCaption(), CLanguages::CurrentText("lgButton_Registration"));
    EXPECT_EQ(host.GetPage(1).GetCaption(),
              CLanguages::CurrentText("lgButton_ResultPostProcessing"));
    EXPECT_EQ(host.GetPage(2).GetCaption(), "Championship");
    // ShowPage selected the third page, and the host has to agree with the pointer caught in
    // SetUp.
    EXPECT_EQ(host.GetCurrentPage(), m_page);
    // No championship yet: the combo is empty and disabled, the index offers a new one.
    EXPECT_FALSE(m_page->Combo()->isEnabled());
    EXPECT_EQ(Enabled(), "x---------");
    EXPECT_FALSE(m_page->ShowTiesBox()->isEnabled());
    const Texts links = Links();
    // Counted, not just found: the empty index offers the new championship exactly once.
    EXPECT_EQ(std::count(links.begin(), links.end(), "?action=7"), 1);

    // Added with the older season first and the names unsorted, so the order in the combo cannot
    // come from the order of adding.
    Add("Winter Series", "2025", false);
    Add("Club Cup", "2026", true);
    Add("Autumn Trophy", "2026", false);
    // Newest season first, a header over each season's championships.
    EXPECT_EQ(ComboTexts(),
              (Texts{"2026", "  Autumn Trophy", "  Club Cup", "2025", "  Winter Series"}));
    EXPECT_TRUE(m_page->Combo()->isEnabled());
    // No championship is shown, so nothing is selected, although the combo now has entries.
    EXPECT_EQ(m_page->Combo()->currentIndex(), -1);
    const std::string index = BrowserText();
    for (const char* name : {"Winter Series", "Club Cup", "Autumn Trophy"}) {
        EXPECT_NE(index.find(name), std::string::npos) << name;
    }
    // Both paths are compared in normal form, so that a difference in spelling alone does not
    // count.
    EXPECT_EQ(m_page->Browser()->GetPageFile(),
              std::filesystem::path(m_page->GetPreviewPath()).lexically_normal().string());
    const std::string path = Screenshot::Write(*m_window, "championship", "page-index");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    // A championship link of the index, clicked, shows it; a season header shows the index.
    const CChampionship& cup = *List().FindByRecordId([this] {
        for (CChampionship* c = List().GetFirst(); c != nullptr; c = List().GetNext()) {
            if (c->GetName() == "Club Cup") {
                return c->GetRecordId();
            }
        }
        return -1;
    }());
    // The index links by sequence number, while the list is searched by record id, so the two must
    // not be exchanged.
    ASSERT_TRUE(ClickLink("?action=5&id=" + std::to_string(cup.GetSequenceNumber())));
    ASSERT_EQ(Presenter().GetShownChampionship(), &cup);
    // The row is looked up through the combo's current index, headers included. "Club Cup" is row
    // 2, after the header "2026" and "Autumn Trophy".
    EXPECT_EQ(ComboTexts().at(static_cast<size_t>(m_page->Combo()->currentIndex())), "  Club Cup");
    EXPECT_EQ(RoundRows(),
              (Texts{"1 Round 1 2026-04-01", "2 Round 2 2026-05-01", "3 Round 3 2026-06-01"}));
    emit m_page->Combo()->activated(0);
    // Row 0 is the header "2026". Choosing it leaves the championship and empties the round list.
    EXPECT_EQ(Presenter().GetShownChampionship(), nullptr);
    EXPECT_TRUE(RoundRows().empty());
}

TEST_F(ChampionshipPageTest, TheFactoryMakesThePageOnlyWithAModuleAndAComm) {
    DialogArgs args;
    // Neither the comm nor the module is set, so the factory returns null and no half-working
    // page.
    EXPECT_EQ(CDialogFactory::CreatePage(CMain::kChampionshipPage, args), nullptr);
    args.rmComm = &m_echo.Comm();
    EXPECT_EQ(CDialogFactory::CreatePage(CMain::kChampionshipPage, args), nullptr)
        << "the championships log through the module";
    args.module = &m_echo.m_module;
    // This page is never added to the window. It belongs to the test and goes at its end, beside
    // the fixture's own page.
    std::unique_ptr<CFrameLibraryPage> page =
        CDialogFactory::CreatePage(CMain::kChampionshipPage, args);
    ASSERT_NE(dynamic_cast<CChampionshipPage*>(page.get()), nullptr);
    EXPECT_EQ(page->GetTemplateId(), 10098);
    EXPECT_EQ(page->GetLargeImageId(), 10118);
    EXPECT_EQ(page->GetTabImageId(), 10121);
}

TEST_F(ChampionshipPageTest, TheTaskPaneHoldsTenTasksInThreeGroupsThatFollowTheSelection) {
    Add("Club Cup", "2026", true);
    Texts groups;
    Texts tasks;
    for (const auto& group : m_page->Tasks()->Tasks().GetGroups()) {
        groups.push_back(group->caption);
        for (const auto& task : group->tasks) {
            tasks.push_back(std::to_string(task->command) + " " + task->caption);
        }
    }
    EXPECT_EQ(groups, (Texts{"Championship Tasks", "Event Result Tasks", "Publish tasks"}));
    // The command numbers do not follow the pane's order: 33009, publishing, stands before 33008
    // and 33007. Enabled() uses the pane's order.
    EXPECT_EQ(tasks, (Texts{"33000 Create a new championship", "33001 Edit championship",
                            "33002 Delete championship", "33003 Add event result",
                            "33004 Edit event result", "33005 Delete event result",
                            "33006 Display options", "33009 Publish on the online results site",
                            "33008 Export to file", "33007 Print"}));
    // A championship exists but none is shown, and that alone does not enable the tasks that work
    // on one.
    EXPECT_EQ(Enabled(), "x---------");
    Choose("Club Cup");
    // Without an online results service address publishing stays off.
    EXPECT_EQ(Enabled(), "xxxx--x-xx");
    EXPECT_TRUE(m_page->ShowTiesBox()->isEnabled());
    SelectRound(1);
    // The selected round adds marks five and six, editing and deleting it. Publishing, the eighth,
    // stays off.
    EXPECT_EQ(Enabled(), "xxxxxxx-xx");
    // Clearing the list control has to reach the presenter as well, or the round tasks would stay
    // on without a marked row.
    m_page->RoundList()->clearSelection();
    EXPECT_EQ(Presenter().GetSelectedRound(), nullptr);
    EXPECT_EQ(Enabled(), "xxxx--x-xx");
}

// The page made while the profile names the online results service.
class ChampionshipPageWithServiceTest : public ChampionshipPageTest {
protected:
    void SetUp() override {
        ASSERT_NE(ZProfile::Current(), nullptr);
        // Written before the base SetUp makes the page, as a page made earlier would not have seen
        // the address.
        ZProfile::Current()->WriteProfileString("Modules\\Distribution", "ServerName",
                                                "https://results.example");
        ChampionshipPageTest::SetUp();
    }
    void TearDown() override {
        // The page goes first, and the entry is reset after it so that the next test starts
        // without a service.
        ChampionshipPageTest::TearDown();
        ZProfile::Current()->WriteProfileString("Modules\\Distribution", "ServerName", "");
    }
};

TEST_F(ChampionshipPageWithServiceTest, PublishingIsOnWithAChampionshipShown) {
    Add("Club Cup", "2026", true);
    EXPECT_EQ(Enabled(), "x---------");
    Choose("Club Cup");
    // The same state gives "xxxx--x-xx" without the service, so only the eighth mark differs.
    EXPECT_EQ(Enabled(), "xxxx--xxxx");
}

TEST_F(ChampionshipPageTest, TasksOpenTheirDialogsOnTheShownChampionship) {
    Add("Club Cup", "2026", true);
    Choose("Club Cup");
    // No action is queued, so every dialog is recorded and cancelled at once.
    ModalHand hand;
    Click(P::kEditChampionship);
    Click(P::kDisplayOptions);
    Click(P::kPrint);
    // A new round starts from the frame's event; without one none is offered.
    m_page->OnEventSelected(m_echo.Comm().GetStore().FindEvent(ResultManagerEcho::kEvent));
    // The event selected in the frame lets the task open its dialog. It is taken away next, and
    // the same command then opens nothing.
    Click(P::kNewEventResult);
    m_page->OnEventSelected(nullptr);
    Click(P::kNewEventResult);
    SelectRound(0);
    Click(P::kEditEventResult);
    // Six commands but five dialogs, because the second request for a new round came without an
    // event.
    EXPECT_EQ(hand.seen, (Texts{"details", "display", "print", "new round", "round"}));
    // The round list's menu offers the round tasks; its choice goes to the task.
    m_services.menuRunner.choices = {P::kEditEventResult};
    m_page->ShowRoundMenu({10, 10});
    // The menu runner is scripted too: it records the items it is given and returns the next
    // prepared choice.
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    Texts menu;
    for (const ZMenuItem& item : m_services.menuRunner.shown[0]) {
        // A disabled item would be marked, so the plain texts below say that all three are
        // enabled. Adding is enabled even without an event, as the task needs only a shown
        // championship.
        menu.push_back(item.text + (item.enabled ? "" : " (disabled)"));
    }
    EXPECT_EQ(menu, (Texts{"Add event result", "Edit event result", "Delete event result"}));
    EXPECT_EQ(hand.seen.back(), "round");
    // Nothing was changed, nothing was saved.
    EXPECT_EQ(Sent(DM_ModifyChampionship), 0u);
}

TEST_F(ChampionshipPageTest, ANewChampionshipFromTheIndexLinkIsShownWhenItsRecordArrives) {
    ModalHand hand;
    // The operator takes the details as offered and presses OK.
    hand.Next([](CZelDialog& dialog) { dialog.accept(); });
    // The click returns only after the dialog it opened has been accepted, so the recorded kinds
    // can be checked right away.
    ASSERT_TRUE(ClickLink("?action=7"));
    EXPECT_EQ(hand.seen, (Texts{"details"}));
    EXPECT_EQ(Presenter().GetShownChampionship(), nullptr) << "shown when its record arrives";
    // Only the server's answer makes the championship known to the page as a record, and then it
    // is shown without a further choice.
    m_echo.Answer();
    ASSERT_NE(Presenter().GetShownChampionship(), nullptr);
    // The test types no name, so this is the one the dialog offered. It is read back and not
    // spelled out here.
    const std::string name = Presenter().GetShownChampionship()->GetName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(m_page->Combo()->currentText().toStdString(), name);
    EXPECT_EQ(Enabled(), "xxxx--x-xx");
}

TEST_F(ChampionshipPageTest, APlaceUpLinkClickedInTheBrowserReordersTheStandings) {
    CChampionship& cup = Add("Club Cup", "2026", true);
    Choose("Club Cup");
    // The starting order, with the totals in favour of 1, 2, 3. The link must change it by
    // settling a tie.
    ASSERT_EQ(StandingNumbers(cup), (Texts{"1", "2", "3"}));
    // Without the ties shown there is nothing to place up.
    const Texts plain = Links();
    // The list of links was taken with the box unchecked, so it must not hold the place-up link
    // that is clicked later.
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "?action=1&id=2"), 0);
    m_page->ShowTiesBox()->click();
    ASSERT_TRUE(m_page->ShowTiesBox()->isChecked());
    const std::string before = BrowserText();
    // The names are compared by where they stand in the page's text, the smaller position being
    // the higher place.
    ASSERT_LT(before.find("Driver 1"), before.find("Driver 2"));
    const std::string path = Screenshot::Write(*m_window, "championship", "page-standings");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    // A link that leads out of the page is no action, even with an action in it.
    m_page->Browser()->OnLinkClicked("https://example.org/?action=1&id=2");
    // The address is handed to the system's opener unchanged, and the count below proves that no
    // standing was moved for it.
    EXPECT_EQ(m_services.urlOpener.opened, (Texts{"https://example.org/?action=1&id=2"}));
    EXPECT_EQ(Sent(DM_ModifyChampionship), 0u);

    // Counts changes of the browser's document, to tell a page that was set again from one left
    // alone.
    int loads = 0;
    QObject::connect(m_page->Browser()->document(), &QTextDocument::contentsChanged,
                     [&loads] { ++loads; });
    ASSERT_TRUE(ClickLink("?action=1&id=2"));
    EXPECT_EQ(Sent(DM_ModifyChampionship), 1u) << "saved with one commit";
    // The new order is shown at once; the echo of the save brings the same page, which the
    // browser keeps as it is.
    EXPECT_GT(loads, 0);
    const std::string moved = BrowserText();
    // Checked before the answer, so this order comes from the page's own change and not from the
    // server.
    EXPECT_LT(moved.find("Driver 2"), moved.find("Driver 1"));
    // Reset after the move, so that from here only the echo is counted.
    loads = 0;
    m_echo.Answer();
    // Setting the same page again would at least cost the operator the place they had scrolled to,
    // so no change at all is expected.
    EXPECT_EQ(loads, 0);
    // What the server stored comes back, shown in the new order.
    CChampionship& shown = *Presenter().GetShownChampionship();
    // The records are compared, not the addresses, because the echo may have given the list
    // another object.
    EXPECT_EQ(shown.GetRecordId(), cup.GetRecordId());
    EXPECT_EQ(StandingNumbers(shown), (Texts{"2", "1", "3"}));
    const std::string after = BrowserText();
    EXPECT_LT(after.find("Driver 2"), after.find("Driver 1"));
    EXPECT_TRUE(m_page->ShowTiesBox()->isChecked());
}

TEST_F(ChampionshipPageTest, ADeletedRoundLeavesTheListAtOnce) {
    Add("Club Cup", "2026", true);
    Choose("Club Cup");
    SelectRound(2);
    // The prepared answers are used in order: the first command is refused, the second confirmed.
    m_services.messageBox.answers = {IDNO, IDYES};
    Click(P::kDeleteEventResult);
    EXPECT_EQ(RoundRows().size(), 3u) << "No keeps the round";
    Click(P::kDeleteEventResult);
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[1].caption, "Confirm Event Delete");
    // The second button is the default, so pressing Enter by habit answers No and keeps the round.
    EXPECT_EQ(m_services.messageBox.shown[1].style, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    // At once, before the echo: no row refers to the removed round.
    EXPECT_EQ(RoundRows(), (Texts{"1 Round 1 2026-04-01", "2 Round 2 2026-05-01"}));
    // The selection goes with the row. A pointer kept here would refer to a round that no longer
    // exists.
    EXPECT_EQ(Presenter().GetSelectedRound(), nullptr);
    EXPECT_EQ(Enabled(), "xxxx--x-xx");
    m_echo.Answer();
    // The echo brings the same two rounds, and the removed one must not come back with it.
    EXPECT_EQ(RoundRows().size(), 2u);
}

TEST_F(ChampionshipPageTest, DeletingTheShownChampionshipAsksAndShowsTheIndex) {
    Add("Club Cup", "2026", false);
    Choose("Club Cup");
    // SetUp has already sent a deletion, so the count starts from there and not from zero.
    const size_t deletes = Sent(DM_DeleteChampionship);
    m_services.messageBox.answers = {IDYES};
    Click(P::kDeleteChampionship);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Are you sure you want to delete Club Cup?");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm Championship Delete");
    EXPECT_EQ(Presenter().GetShownChampionship(), nullptr);
    EXPECT_EQ(Enabled(), "x---------");
    // One confirmed question leads to one message, sent before the server has answered.
    EXPECT_EQ(Sent(DM_DeleteChampionship) - deletes, 1u);
    m_echo.Answer();
    // The data set's own championship was removed in SetUp, so not even a header remains.
    EXPECT_TRUE(ComboTexts().empty());
}

TEST_F(ChampionshipPageTest, ExportWritesTheStandingsAndShowsAFailure) {
    // A folder apart from the temporary one of the fixture, so the exported file is not mixed with
    // the preview.
    TempDir folder;
    Add("Club Cup", "2026", true);
    Choose("Club Cup");
    // Both names are given without an ending. The first lies in an existing folder, the second in
    // one that is never created.
    m_services.fileDialog.answers = {{true, (folder.Path() / "standings").string(), 0},
                                     {true, (folder.Path() / "missing" / "cup").string(), 0}};
    Click(P::kExportHtml);
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].kind, "save");
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Export Championship");
    EXPECT_EQ(m_services.fileDialog.asked[0].filter, "Championship (*.html)");
    // The file dialog returned "standings", and the page is found under "standings.html".
    const std::string page = ReadFile(folder.Path() / "standings.html");
    EXPECT_NE(page.find("Club Cup"), std::string::npos);
    // Written without the page's own links.
    EXPECT_EQ(page.find("?action="), std::string::npos);
    // A successful export is silent. The one box expected further down therefore belongs to the
    // failure.
    EXPECT_TRUE(m_services.messageBox.shown.empty());

    Click(P::kExportHtml);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // The message has to name the file that was really tried, with ".html" added, not the name as
    // it was chosen.
    const std::string target = (folder.Path() / "missing" / "cup.html").string();
    EXPECT_NE(m_services.messageBox.shown[0].text.find(target), std::string::npos)
        << m_services.messageBox.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ChampionshipPageTest, HiddenThePageLetsTheListGoAndShownAgainRestoresTheLastChampionship) {
    CChampionship& cup = Add("Club Cup", "2026", false);
    Add("Trophy", "2026", false);
    // Copied now, because the list goes when the page is hidden and the reference to the
    // championship is not to be used after that.
    const int32_t record = cup.GetRecordId();
    Choose("Club Cup");
    // The entry is there as soon as the championship is chosen, so it does not depend on the page
    // being hidden or closed properly.
    EXPECT_EQ(ZProfile::Current()->GetProfileInt(P::kProfileSection, P::kLastChampionshipEntry, -1),
              record);
    // Page 1 is the result page, which hides the championship page.
    Frame().SelectPage(1);
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_page->isVisible(); }));
    // Letting the list go also drops the shown championship, so after a return only the entry in
    // the profile can bring it back.
    EXPECT_EQ(Presenter().GetList(), nullptr);
    EXPECT_EQ(Presenter().GetShownChampionship(), nullptr);
    ShowPage();
    ASSERT_NE(Presenter().GetShownChampionship(), nullptr);
    // The list is a new one, so the championship is recognised by its record number.
    EXPECT_EQ(Presenter().GetShownChampionship()->GetRecordId(), record);
    EXPECT_EQ(m_page->Combo()->currentText().toStdString(), "Club Cup");
}

// Another console on the same server deletes the championship while this page's dialog is open
// on it: the dialog closes as cancelled and the page shows the index.
TEST_F(ChampionshipPageTest, AChampionshipDeletedElsewhereClosesTheDialogOpenOnIt) {
    ResultManagerEcho other;
    other.Load();
    // Joined before the championship is added, so the second console knows it too and can delete
    // it.
    m_echo.Join(other);
    CChampionshipList otherList;
    // The other console needs no page. A list attached to its module and comm is enough to send
    // the deletion.
    otherList.Attach(&other.m_module, &other.Comm());
    Add("Club Cup", "2026", true);
    Choose("Club Cup");
    // Kept as a number, since the object is gone by the time the action has finished.
    const int32_t record = Presenter().GetShownChampionship()->GetRecordId();
    SelectRound(0);

    ModalHand hand;
    bool stillOpen = false;
    hand.Next([&](CZelDialog& dialog) {
        // Runs inside the round dialog's own loop. A failed assertion leaves only this action, and
        // the dialog is then cancelled by the hand.
        ASSERT_TRUE(otherList.DeleteChampionship(otherList.FindByRecordId(record)));
        other.Answer();
        // Noted inside the action, because once it returns the hand cancels whatever is still
        // open, and the difference would be lost. The dialog is looked up in the stack by its
        // address before it is asked whether it is visible.
        stillOpen = std::find(CZelDialog::ModalStack().begin(), CZelDialog::ModalStack().end(),
                              &dialog) != CZelDialog::ModalStack().end() &&
                    dialog.isVisible();
    });
    // Returns once the dialog has ended, by which time the page has already moved to the index.
    Click(P::kEditEventResult);
    EXPECT_EQ(hand.seen, (Texts{"round"}));
    EXPECT_FALSE(stillOpen) << "the round dialog was not closed";
    EXPECT_EQ(Presenter().GetShownChampionship(), nullptr);
    EXPECT_TRUE(RoundRows().empty());
    EXPECT_EQ(Enabled(), "x---------");
    // Closing as cancelled is what matters here: an accepted dialog would have saved a
    // championship that no longer exists.
    EXPECT_EQ(Sent(DM_ModifyChampionship), 0u) << "nothing saved";
}

// The link goes while a dialog of the page is open: the dialog is cancelled and the pages go
// once its modal loop has returned.
TEST_F(ChampionshipPageTest, TheLinkLostWhileADialogIsOpenRemovesThePageAfterTheDialog) {
    Add("Club Cup", "2026", true);
    Choose("Club Cup");
    // Made before the dialog opens, so the action can report the lost link from inside the
    // dialog's loop.
    PageRemoval removal(*m_window, [] {});
    ModalHand hand;
    // The page is still in the middle of running its dialog at this point. Destroying it here
    // would leave that call returning into a deleted object.
    hand.Next([&](CZelDialog&) { removal.Disconnect(); });
    Click(P::kDisplayOptions);
    EXPECT_EQ(hand.seen, (Texts{"display"}));
    // The page is still there after the command has returned, so it can be asked for its path.
    // This is the last use of the pointer.
    const std::string preview = m_page->GetPreviewPath();
    ASSERT_TRUE(std::filesystem::exists(preview));
    // The pages go only while events are processed after the dialog's end, so the test has to wait
    // for it.
    ASSERT_TRUE(ProcessEventsUntil([this] { return !Frame().HasPages(); }));
    m_page = nullptr;
    EXPECT_FALSE(std::filesystem::exists(preview)) << "the preview file goes with its page";
    // No dialog may stay on the stack once its page has gone, or the next one would find a dead
    // entry below it.
    EXPECT_TRUE(CZelDialog::ModalStack().empty());
}

}  // namespace
