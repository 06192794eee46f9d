// The competitor import and export wizards on screen (offscreen): a file import walked page by
// page as the registration page opens it, the column page's templates against the file server
// script, the row page's menu and header, and the export's options, rows and file names for
// each kind of caller's list.
#include "console/exchange/ExchangeDialogs.h"
#include "console/exchange/ExportCompetitorCreatePage.h"
#include "console/exchange/ExportCompetitorDialog.h"
#include "console/exchange/ExportCompetitorFinishPage.h"
#include "console/exchange/ExportCompetitorGeneralPage.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportCompetitorCreatePage.h"
#include "console/exchange/ImportCompetitorDialog.h"
#include "console/exchange/ImportCompetitorFilePage.h"
#include "console/exchange/ImportCompetitorFinishPage.h"
#include "console/exchange/ImportCompetitorFormatPage.h"
#include "console/exchange/ImportCompetitorGeneralPage.h"
#include "console/exchange/ImportCompetitorGroupRunPage.h"
#include "console/exchange/ImportCompetitorListCtrl.h"
#include "console/exchange/ImportCompetitorSaveDialog.h"
#include "console/exchange/ImportRowList.h"
#include "console/exchange/ImportTemplate.h"
#include "console/exchange/ImportTemplateList.h"

#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMListCtrl.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/WFComm.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "tests/console/exchange/ExchangeScreen.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The same three ids run through the whole document: kEvent is the event most tests import into or
// export from, kDatabase is the importer's own id for the competitor database, and kFileServer is
// the connection the template tests announce to their comm.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kDatabase = CImportCompetitor::kDatabaseId;
constexpr uint16_t kFileServer = 1;
using Source = ImportWizardRoad;

// Binary mode keeps carriage returns and the leading byte order mark as written, which the
// separator check by byte offset depends on. A file that does not open gives an empty string, so a
// caller that indexes into the result checks its size first.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A caller's plain list of competitor ids, some highlighted.
class IdList : public CZelListCtrl {
public:
    // The row count is taken from m_ids because the parameter has already been moved from when the
    // body runs.
    IdList(std::vector<uint32_t> ids) : m_ids(std::move(ids)) {
        InsertColumnUtf8(0, "Id", 0, 60);
        SetItemCount(static_cast<int>(m_ids.size()));
    }
    // The row indexes the vector unchecked, so it must lie below the item count set in the
    // constructor. The order of the ids is the order of the rows, and the export test relies on
    // that order reaching the file.
    int GetItemRecordID(int row) const override { return static_cast<int>(m_ids[row]); }

private:
    std::vector<uint32_t> m_ids;
};

// Each test starts with three competitors in the event and two in the database, served by an echo
// of the result manager that replies when a test calls Answer. Requests and replies are therefore
// separate steps, and a test can look at a wizard while it is still waiting. m_holder keeps the
// event's competitor list open for the whole test and is declared after m_echo, so it is destroyed
// before the comm it is attached to.
class CompetitorWizardsTest : public ::testing::Test {
protected:
    CompetitorWizardsTest() {
        m_echo.Load();
        m_echo.SetCompetitors(
            kEvent, {{11, "7", "Anna", "Berg"}, {12, "8", "Ben", "Cole"}, {13, "9", "Cy", "Dahl"}});
        m_echo.SetCompetitors(kDatabase, {{21, "1", "Dora", "Eck"}, {22, "2", "Ed", "Falk"}});
        m_echo.Answer();
        // The event's list is open, as the caller's window holds it.
        m_holder.Attach(&m_echo.Comm(), nullptr);
        // Setting the target is what asks for the event's competitors, and the Answer after it
        // delivers them, so the comm already holds Anna, Ben and Cy when a test body begins.
        m_holder.SetTargetId(kEvent);
        m_echo.Answer();
    }

    static std::string Shot(QWidget& window, const std::string& name) {
        return ExchangeScreen::Shot(window, name);
    }

    ExchangeScreen m_screen;
    EnglishLanguage m_english;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    CImportCompetitor m_holder;
    TempDir m_folder;
};

// The callback handed to WhileModal is registered first and runs while ImportCompetitors, called
// further down, blocks in its modal dialog. All checks on the pages therefore happen inside that
// call, and the checks after it see the finished import.
TEST_F(CompetitorWizardsTest, AFileOfFiveRowsIsImportedAsTheRegistrationPageOpensTheWizard) {
    const std::string path = (m_folder.Path() / "club.txt").string();
    std::ofstream(path, std::ios::binary)
        << "No;First;Last;Club\r\n29;Anne;Lund;A\r\n30;Carl;Gray;B\r\n31;Di;Holm;C\r\n"
           "32;Eva;Ives;D\r\n33;Finn;Juul;E\r\n";
    m_services.fileDialog.answers = {{true, path, 0}};
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    int result = 0;
    WhileModal<CImportCompetitorDialog>([&](CImportCompetitorDialog& wizard) {
        auto& general = *dynamic_cast<CImportCompetitorGeneralPage*>(wizard.GetPage(0));
        EXPECT_TRUE(general.Button(Source::kFromDatabase).isChecked());
        EXPECT_FALSE(general.Button(Source::kFromAppliance).isEnabled()) << "no appliance";
        Shot(wizard, "import-competitors-general");
        general.Button(Source::kFromFile).setChecked(true);
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), Source::kFile);
        auto& file = *dynamic_cast<CImportCompetitorFilePage*>(wizard.GetPage(1));
        // Next without a path must leave the wizard on the file page with a message; the same Next
        // succeeds once OnBrowse has taken the queued answer of the file dialog.
        wizard.OnNext();
        EXPECT_EQ(m_services.messageBox.shown.back().text, "Please select a file");
        file.OnBrowse();
        EXPECT_EQ(file.PathEdit().GetWindowTextUtf8(), path);
        wizard.OnNext();
        // "No" is a key, the others are not: the column page shows what was recognised.
        ASSERT_EQ(wizard.GetCurrentIndex(), Source::kFormat);
        auto& format = *dynamic_cast<CImportCompetitorFormatPage*>(wizard.GetPage(3));
        // Entry 0 of each choice means no column, so entry n stands for the file's column n
        // counted from one. The heading "No" is the first column and is recognised as entry 1,
        // while entry 2 reads "2 , First".
        EXPECT_EQ(format.Choice(0).currentIndex(), 1);
        EXPECT_EQ(format.Choice(0).itemText(2).toStdString(), "2 , First");
        EXPECT_FALSE(format.SkipFirstRowBox().isChecked()) << "not every name is a key";
        // click() emits the clicked signal as a user's press does, which setChecked would not. The
        // importer's header count of 1 shows that the page passed the change on.
        format.SkipFirstRowBox().click();
        EXPECT_EQ(wizard.Importer().GetHeader(), 1);
        // "First", "Last" and "Club" are not keys, so their columns 2, 3 and 4 are assigned by
        // hand. Choice 10 is the third additional text, which is why the club is looked for in
        // texts[2] at the end.
        format.Choice(1).setCurrentIndex(2);
        format.Choice(2).setCurrentIndex(3);
        format.Choice(10).setCurrentIndex(4);
        Shot(wizard, "import-competitors-format");
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), Source::kCreate);
        auto& create = *dynamic_cast<CImportCompetitorCreatePage*>(wizard.GetPage(4));
        EXPECT_EQ(create.List().GetItemCount(), 6) << "the header row is listed, grey";
        Shot(wizard, "import-competitors-create");
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), Source::kFinish);
        // The records were sent on leaving the row page, and their replies have to be delivered
        // before the finish page can count five added competitors.
        m_echo.Answer();
        auto& finish = *dynamic_cast<CImportCompetitorFinishPage*>(wizard.GetPage(5));
        EXPECT_EQ(finish.CountText().GetWindowTextUtf8(),
                  "5 competitors added, 0 competitors modified");
        // The server's competitor view follows the records the import made.
        std::vector<ResultManagerEcho::Competitor> held;
        // GetNextCompetitor takes no position, only the event, so the walk's place is kept by the
        // comm. The loop body must not start another walk over the same event.
        for (CBaseCompetitor* c = m_echo.Comm().GetFirstCompetitor(kEvent); c != nullptr;
             c = m_echo.Comm().GetNextCompetitor(kEvent)) {
            held.push_back({c->GetId(), c->GetNumber(), c->GetFirstName(), c->GetLastName()});
        }
        m_echo.UpdateCompetitors(kEvent, held);
        // Replies and queued window events take turns here, since the list fills only after both.
        // Eight rows are the three competitors of the fixture plus the five imported; if they
        // never arrive, the failure prints the count reached.
        EXPECT_TRUE(ProcessEventsUntil([&] {
            m_echo.Answer();
            return finish.List().GetItemCount() == 8;
        })) << finish.List().GetItemCount();
        Shot(wizard, "import-competitors-finish");
        // The competitors are already stored at this point, so the finish page offers neither a
        // way back nor a cancel. The last Next closes the dialog and makes ImportCompetitors
        // return IDOK.
        EXPECT_FALSE(wizard.BackButton().isEnabled());
        EXPECT_FALSE(wizard.CancelButton().isEnabled());
        wizard.OnNext();
    });
    result = lib.ImportCompetitors(kEvent);
    EXPECT_EQ(result, IDOK);
    std::vector<std::string> names;
    for (CBaseCompetitor* c = m_echo.Comm().GetFirstCompetitor(kEvent); c != nullptr;
         c = m_echo.Comm().GetNextCompetitor(kEvent)) {
        const std::vector<std::string>& texts = c->GetTexts();
        // The fixture's competitors carry no additional texts, so the size is tested before
        // texts[2] is read. They end in a bare space, as in "7 Anna Berg ", whereas an imported
        // one reads "29 Anne Lund A".
        names.push_back(c->GetNumber() + " " + c->GetFirstName() + " " + c->GetLastName() + " " +
                        (texts.size() > 2 ? texts[2] : std::string()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"7 Anna Berg ", "8 Ben Cole ", "9 Cy Dahl ",
                                               "29 Anne Lund A", "30 Carl Gray B", "31 Di Holm C",
                                               "32 Eva Ives D", "33 Finn Juul E"}));
}

TEST_F(CompetitorWizardsTest, TheFirstPagesFollowTheTargetAndTheChosenGroupOrRun) {
    // Into the database: a file, never a copy.
    {
        CImportCompetitorDialog wizard;
        wizard.SetData(&m_echo.Comm());
        wizard.SetTargetId(kDatabase);
        wizard.show();
        auto& general = *dynamic_cast<CImportCompetitorGeneralPage*>(wizard.GetPage(0));
        EXPECT_TRUE(general.Button(Source::kFromFile).isChecked());
        EXPECT_FALSE(general.Button(Source::kFromDatabase).isEnabled());
        EXPECT_FALSE(general.Button(Source::kFromGroupRun).isEnabled());
        EXPECT_EQ(general.GetSubtitle(), "Import competitors in the competitor database");
    }
    // Into a run: its event is preselected, and the wizard moves on once the chosen run's
    // competitors have become rows.
    CImportCompetitorDialog wizard;
    wizard.SetData(&m_echo.Comm());
    // The target is kOtherRun and the source chosen later is kRun. The box preselects kEvent
    // although only the run's id was given, so the wizard finds the event from the run.
    wizard.SetTargetId(RMCommFixture::kOtherRun);
    wizard.show();
    auto& general = *dynamic_cast<CImportCompetitorGeneralPage*>(wizard.GetPage(0));
    general.Button(Source::kFromGroupRun).setChecked(true);
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), Source::kGroupRun);
    auto& page = *dynamic_cast<CImportCompetitorGroupRunPage*>(wizard.GetPage(2));
    const CBaseEvent* chosen = page.EventBox().TakeChoice(page.EventBox().currentIndex());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetId(), kEvent);
    // With an event but no group or run chosen, Next shows a message and stays on the page.
    wizard.OnNext();
    EXPECT_EQ(m_services.messageBox.shown.back().caption, "Select a group or run");
    EXPECT_EQ(wizard.GetCurrentIndex(), Source::kGroupRun);
    // The run's competitors are placed in the echo before the Next that requests them; otherwise
    // the reply would have no one to turn into a row.
    m_echo.SetCompetitors(RMCommFixture::kRun, {{41, "5", "Gus", "Kern"}});
    page.Tree().SelectRun(RMCommFixture::kRun);
    // This Next only sends the request. The page index stays put until Answer delivers the
    // competitors and the event loop has run, and then the wizard moves to the row page by itself,
    // without a second Next.
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), Source::kGroupRun) << "the rows are awaited";
    m_echo.Answer();
    EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.GetCurrentIndex() == Source::kCreate; }));
    ASSERT_EQ(wizard.Importer().GetRows().size(), 1u);
    EXPECT_EQ(wizard.Importer().GetRows()[0]->cells[3], "Kern");
}

// The column page alone, against templates the file server script serves.
class FormatPageTest : public CompetitorWizardsTest {
protected:
    FormatPageTest() {
        m_module.BindRecordingHooks(FakeModule::kModuleId);
        m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        // A template file holds its name on the first line and then one key and column per line,
        // with columns counted from zero. "FirstName;2" thus means the third column, which the
        // page shows as entry 3 because entry 0 is taken by None.
        m_server.files["Templates\\Club.template"] =
            "Club\r\nFirstName;2\r\nLastName;1\r\nNo;0\r\n";
        m_server.files["Templates\\Wide.template"] = "Wide\r\nClass;7\r\nNo;1\r\n";
        m_importer.Attach(&m_echo.Comm(), nullptr);
        // Every row has three cells, so only columns 0 to 2 exist. The column 7 that the Wide
        // template gives to Class falls outside on purpose.
        const std::string file = "7;Berg;Anna\n8;Cole;Ben\n9;Dahl;Cy\n10;Eck;Di\n11;Falk;Ed\n";
        m_importer.SplitLine(file, '\0', ';');
        m_importer.DetectHeader();
    }
    // The second AnswerAll serves requests that the page sends in response to the first round.
    // Activation comes last because it applies the remembered template, which must be loaded by
    // then. The function has to return void for ASSERT_EQ to compile in it.
    void Open() {
        m_page.show();
        m_server.AnswerAll(m_module, m_comm);
        m_server.AnswerAll(m_module, m_comm);
        ASSERT_EQ(m_page.Templates()->GetCount(), 2u);
        m_page.ActivatePage(true);
    }

    FakeModule m_module;
    CWFComm m_comm{&m_module};
    FileServerScript m_server;
    CImportCompetitor m_importer;
    ImportWizardRoad m_road{m_importer};
    CImportCompetitorFormatPage m_page{&m_module, &m_comm, &m_echo.Comm(), m_importer, m_road};
};

TEST_F(FormatPageTest, TemplatesLoadSaveAndAreRefusedAsTheServerSays) {
    // The setting must be in place before Open, which activates the page. Wide maps No to column
    // 1, so choice 0 lands on entry 2.
    m_module.m_settings["Import/LastTemplate"] = "Wide";
    Open();
    EXPECT_EQ(m_page.Choice(0).currentIndex(), 2) << "the last template is applied when shown";
    EXPECT_EQ(m_page.Choice(3).currentIndex(), -1) << "a cell past the row leaves no choice";
    EXPECT_EQ(m_page.Sample().GetItemCount(), 4);

    // Command 33000 loads Club, the first template. Its "No;0" gives entry 1 and its "FirstName;2"
    // gives entry 3, replacing what Wide had set.
    m_page.RunTemplateCommand(33000);
    EXPECT_EQ(m_page.Choice(0).currentIndex(), 1);
    EXPECT_EQ(m_page.Choice(1).currentIndex(), 3);
    EXPECT_EQ(m_module.m_settings["Import/LastTemplate"], "Club") << "Load remembers";

    // Save into Club with "No" on None: the key leaves the file; the setting stays.
    m_page.Choice(0).setCurrentIndex(0);
    m_page.RunTemplateCommand(34001);
    m_server.AnswerAll(m_module, m_comm);
    EXPECT_EQ(m_server.files["Templates\\Club.template"], "Club\r\nFirstName;2\r\nLastName;1\r\n");

    // New with an empty name is refused; with a name it is stored.
    const auto answerName = [](const std::string& name) {
        QTimer::singleShot(0, [name] {
            auto* dialog =
                dynamic_cast<CImportCompetitorSaveDialog*>(CZelDialog::ModalStack().back());
            ASSERT_NE(dialog, nullptr);
            dialog->NameEdit().SetWindowTextUtf8(name);
            dialog->accept();
        });
    };
    answerName("");
    m_page.RunTemplateCommand(34000);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Please enter a name for the template.");
    answerName("Sprint");
    // The new template takes the choices as they stand, so "No", still on None, is missing from
    // Sprint as well. Unlike loading, creating a template leaves the remembered one at Club.
    m_page.RunTemplateCommand(34000);
    m_server.AnswerAll(m_module, m_comm);
    EXPECT_EQ(m_server.files["Templates\\Sprint.template"],
              "Sprint\r\nFirstName;2\r\nLastName;1\r\n");
    EXPECT_EQ(m_module.m_settings["Import/LastTemplate"], "Club");

    // A store the server refuses is shown.
    m_server.failWrites = true;
    m_page.RunTemplateCommand(34001);
    m_server.AnswerAll(m_module, m_comm);
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[1].caption, "Column template");
    EXPECT_NE(m_services.messageBox.shown[1].text.find("Unable to open file"), std::string::npos);

    // The menu as shown, and leaving maps every key to its choice less one.
    m_services.menuRunner.choices = {35001};
    m_page.OnTemplateMenu();
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_page.Templates()->GetCount(), 2u) << "Wide deleted";
    m_page.OnLeavePage();
    // Entries 3 and 2 become columns 2 and 1. "No" stands on entry 0 and is left out of the map
    // altogether, not stored as -1.
    EXPECT_EQ(m_importer.GetColumnMap(),
              (std::map<std::string, int32_t>{{"FirstName", 2}, {"LastName", 1}}));
}

TEST_F(CompetitorWizardsTest, TheRowPageChoosesHighlightedRowsAndSortsByItsHeader) {
    CImportCompetitor importer;
    importer.Attach(&m_echo.Comm(), nullptr);
    importer.SetTargetId(kEvent);
    m_echo.Answer();
    // All three headings are keys, so DetectHeader takes the first line as a header, unlike in the
    // file import above where one key among four names was not enough. The list then has five
    // rows: the header in row 0 and the competitors 40 to 43 in rows 1 to 4.
    importer.SplitLine("No;LastName;Additional3\n40;Ann;b\n41;Bo;d\n42;Cid;a\n43;Dan;c\n", '\0',
                       ';');
    importer.DetectHeader();
    ImportWizardRoad road(importer);
    CImportCompetitorCreatePage page(&m_echo.Comm(), importer, road);
    page.show();
    page.ActivatePage(true);
    CImportRowList& list = page.List();
    ASSERT_EQ(list.GetItemCount(), 5);
    // Rows 1, 2 and 4 are 40, 41 and 43; row 3, number 42, is never highlighted. The menu commands
    // act on highlighted rows only, and the highlight outlasts them, so deselect, select and
    // deselect again work on the same three rows and leave just 42 chosen.
    for (const int row : {1, 2, 4}) {
        list.SetRowSelected(row, true);
    }
    m_services.menuRunner.choices = {CImportCompetitorCreatePage::kDeselectCommand};
    page.OnListMenu({10, 10});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown[0][1].text, "&Deselect");
    EXPECT_FALSE(page.Picker().IsChosen(1));
    EXPECT_TRUE(page.Picker().IsChosen(3));
    m_services.menuRunner.choices = {CImportCompetitorCreatePage::kSelectCommand};
    page.OnListMenu({10, 10});
    EXPECT_TRUE(page.Picker().IsChosen(2));
    m_services.menuRunner.choices = {CImportCompetitorCreatePage::kDeselectCommand};
    page.OnListMenu({10, 10});

    // Row 0 stays the header, so row 1 is the first sorted row. The first click sorts upwards and
    // brings "a" there, the second reverses the order and brings "d".
    page.OnHeaderClick(10);
    EXPECT_EQ(list.GetItemText(1, 10), "a");
    page.OnHeaderClick(10);
    EXPECT_EQ(list.GetItemText(1, 10), "d");
    EXPECT_TRUE(list.horizontalHeader()->isSortIndicatorShown());

    const size_t before = m_echo.Sent().size();
    // After the second sort, 42 with its "a" has moved from row 3 to row 4. That it is still the
    // one imported shows the choice belongs to the record and not to the row's position.
    ASSERT_TRUE(page.OnLeavePage());
    m_echo.Answer();
    EXPECT_EQ(importer.GetAddedCount(), 1) << "only the row left chosen: " << before;
    std::vector<std::string> numbers;
    for (CBaseCompetitor* c = m_echo.Comm().GetFirstCompetitor(kEvent); c != nullptr;
         c = m_echo.Comm().GetNextCompetitor(kEvent)) {
        numbers.push_back(c->GetNumber());
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"7", "8", "9", "42"}));
}

// The export wizard for each kind of caller's list, and a number of highlighted rows.
TEST_F(CompetitorWizardsTest, TheExportOffersAndWritesWhatTheCallersListHolds) {
    CRMListCtrl rmList;
    rmList.SetDataSource(nullptr, &m_echo.Comm());
    rmList.ShowColumn(std::string("lgHeader_No"));
    CParameters parameters;
    parameters.SetUInt("UniqueID", kEvent);
    // The column is shown and the data source set before the view is opened for the event. Its
    // rows come as replies, so the list is usable only after the wait for three items.
    rmList.OpenView("lgView_Competitors", true, parameters, 0);
    m_echo.Answer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return rmList.GetItemCount() == 3; }));
    // The ids are deliberately out of the server's order, so a file reading Dahl, Berg, Cole can
    // only have followed the caller's list. The database list holds just one of the two
    // competitors, which separates exporting what is shown (Falk) from exporting with no list (Eck
    // and Falk).
    IdList eventList({13, 11, 12});
    IdList databaseList({22});

    enum Context { kZel, kRm, kNone };
    struct Case {
        Context context;
        uint32_t owner;
        int highlighted;
        ExportCompetitorChoices::Choice checked;
        bool selectedEnabled;
        // The last names written, in order, for the preselected choice.
        std::vector<std::string> written;
    };
    using E = ExportCompetitorChoices;
    // The rule in the table: no highlighted row disables the choice of selected rows, one row
    // enables it but leaves all preselected, and from two rows on it is preselected. With one row
    // highlighted the whole list is therefore still written.
    const std::vector<Case> cases = {
        {kZel, kEvent, 0, E::kAll, false, {"Dahl", "Berg", "Cole"}},
        {kZel, kEvent, 1, E::kAll, true, {"Dahl", "Berg", "Cole"}},
        {kZel, kEvent, 2, E::kSelected, true, {"Dahl", "Berg"}},
        {kRm, kEvent, 0, E::kAll, false, {"Berg", "Cole", "Dahl"}},
        {kRm, kEvent, 1, E::kAll, true, {"Berg", "Cole", "Dahl"}},
        {kRm, kEvent, 2, E::kSelected, true, {"Berg", "Cole"}},
        {kNone, kEvent, 0, E::kAll, false, {"Berg", "Cole", "Dahl"}},
        {kZel, kDatabase, 0, E::kAll, false, {"Falk"}},
        {kZel, kDatabase, 1, E::kAll, true, {"Falk"}},
        {kNone, kDatabase, 0, E::kAll, false, {"Eck", "Falk"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        CZelListCtrl* list = c.context == kRm       ? static_cast<CZelListCtrl*>(&rmList)
                             : c.owner == kDatabase ? &databaseList
                                                    : &eventList;
        // The lists are shared by all cases, so a highlight left from the previous case would
        // change the preselected choice.
        list->clearSelection();
        for (int row = 0; row < c.highlighted; ++row) {
            list->SetRowSelected(row, true);
        }
        // For kNone passThrough stays unset, and the wizard has only the owner's id to find its
        // competitors by.
        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.id = c.owner;
        if (c.context == kRm) {
            args.passThrough = &rmList;
        } else if (c.context == kZel) {
            args.passThrough = list;
        }
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CExportCompetitorDialog", args);
        auto& wizard = *dynamic_cast<CExportCompetitorDialog*>(made.get());
        wizard.show();
        // Each case gets its own file, so no case can read what an earlier one wrote. The name has
        // no extension; the CSV filter makes the wizard add ".csv", which is why the bytes are
        // read from there.
        const std::string path = (m_folder.Path() / ("list" + std::to_string(n++))).string();
        m_services.fileDialog.answers = {{true, path, E::kCsvFilter}};
        dynamic_cast<CExportCompetitorGeneralPage*>(wizard.GetPage(0))->OnBrowse();
        wizard.OnNext();
        auto& create = *dynamic_cast<CExportCompetitorCreatePage*>(wizard.GetPage(1));
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
        EXPECT_TRUE(create.Button(c.checked).isChecked());
        EXPECT_EQ(create.Button(E::kSelected).isEnabled(), c.selectedEnabled);
        // isVisibleTo asks whether the button would show if the page did, so the result does not
        // depend on the page's own visibility.
        EXPECT_EQ(create.Button(E::kDatabase).isVisibleTo(&create), c.owner == kDatabase);
        if (c.owner == kDatabase && c.context == kZel) {
            EXPECT_EQ(create.Button(E::kAll).text().toStdString(),
                      "Export the competitors that are currently shown");
            Shot(wizard, "export-competitors-create");
        }
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), 2);
        const std::string bytes = ReadBytes(path + ".csv");
        std::vector<std::string> names;
        std::istringstream lines(bytes);
        std::string line;
        // The first line holds the column headings and is dropped.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream cells(line);
            std::string cell;
            // The last name is the fourth cell, so the loop keeps the fourth one read. The substr
            // then takes off the quotes: a cell of six characters around Berg gives the four from
            // position 1. Splitting at plain commas is enough because no test name contains one.
            for (int i = 0; i < 4; ++i) {
                std::getline(cells, cell, ',');
            }
            names.push_back(cell.substr(1, cell.size() - 2));
        }
        EXPECT_EQ(names, c.written);
        wizard.OnNext();
        EXPECT_FALSE(wizard.isVisible());
    }
}

TEST_F(CompetitorWizardsTest, TheExportNamesItsFileAndReportsWhatFails) {
    struct Case {
        const char* chosen;
        int filter;
        const char* field;
        char separator;
    };
    using E = ExportCompetitorChoices;
    // The extension of the chosen filter is added unless the name already ends in it, whatever the
    // case of its letters. "list.txt" under the CSV filter thus becomes "list.txt.csv", while
    // "List.TXT" under the text filter is left alone.
    for (const Case& c : std::vector<Case>{{"competitors", E::kTextFilter, "competitors.txt", '\t'},
                                           {"competitors", E::kCsvFilter, "competitors.csv", ','},
                                           {"list.txt", E::kCsvFilter, "list.txt.csv", ','},
                                           {"List.TXT", E::kTextFilter, "List.TXT", '\t'}}) {
        SCOPED_TRACE(c.chosen);
        CExportCompetitorDialog wizard;
        wizard.SetData(&m_echo.Comm());
        wizard.SetSource(kEvent, nullptr);
        wizard.show();
        const std::string folder = m_folder.Path().string() + "/";
        m_services.fileDialog.answers = {{true, folder + c.chosen, c.filter}};
        auto& general = *dynamic_cast<CExportCompetitorGeneralPage*>(wizard.GetPage(0));
        general.OnBrowse();
        EXPECT_EQ(m_services.fileDialog.asked.back().filter,
                  "Text file (*.txt);;CSV files (*.csv)");
        EXPECT_EQ(general.PathEdit().GetWindowTextUtf8(), folder + c.field);
        wizard.OnNext();
        wizard.OnNext();
        const std::string bytes = ReadBytes(folder + c.field);
        ASSERT_GT(bytes.size(), 10u);
        // The UTF-8 mark takes bytes 0 to 2 and the quoted "No" bytes 3 to 6, so the first
        // separator is byte 7.
        EXPECT_EQ(bytes[7], c.separator) << "after the mark and \"No\"";
    }

    // A file that cannot be written keeps the option page; a file that does not open is said.
    CExportCompetitorDialog wizard;
    wizard.SetData(&m_echo.Comm());
    wizard.SetSource(kEvent, nullptr);
    wizard.show();
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0) << "no file chosen";
    EXPECT_EQ(m_services.messageBox.shown.back().text, "Please select a file");
    // The folders do not exist, so choosing the path succeeds and the failure comes only with the
    // second Next, which writes the file. The wizard stays on page 1, where the user can go back
    // and choose another path.
    m_services.fileDialog.answers = {{true, m_folder.Path().string() + "/no/such/list", 0}};
    dynamic_cast<CExportCompetitorGeneralPage*>(wizard.GetPage(0))->OnBrowse();
    wizard.OnNext();
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    EXPECT_EQ(m_services.messageBox.shown.back().caption, "Unable to export");
    m_services.fileDialog.answers = {{true, m_folder.Path().string() + "/list", 0}};
    // Going back after a failed export must leave the wizard usable: a new path is chosen in the
    // same dialog and the two Next calls then reach the finish page.
    wizard.OnBack();
    dynamic_cast<CExportCompetitorGeneralPage*>(wizard.GetPage(0))->OnBrowse();
    wizard.OnNext();
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);
    auto& finish = *dynamic_cast<CExportCompetitorFinishPage*>(wizard.GetPage(2));
    finish.OpenFileBox().setChecked(true);
    // The opener records the address and then reports failure. Filter 0 is the text filter, so the
    // file chosen as "list" is opened as "list.txt".
    m_services.urlOpener.fail = true;
    wizard.OnNext();
    ASSERT_EQ(m_services.urlOpener.opened.size(), 1u);
    EXPECT_EQ(m_services.urlOpener.opened[0], "file://" + m_folder.Path().string() + "/list.txt");
    EXPECT_EQ(m_services.messageBox.shown.back().caption, "Open export file error");
    EXPECT_FALSE(wizard.isVisible()) << "the wizard ends all the same";
}

}  // namespace
