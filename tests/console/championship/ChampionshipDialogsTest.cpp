// The championship dialogs on screen, offscreen: what each shows, that OK goes through its rules
// (refusals keep the dialog open, saves go once through the list) and that Cancel keeps nothing;
// with the screenshots of the details, round, points editor and new round classes pages.
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipDetailsDialog.h"
#include "console/championship/ChampionshipDisplayDialog.h"
#include "console/championship/NewRoundDialog.h"
#include "console/championship/Round.h"
#include "console/championship/RoundDialog.h"
#include "console/championship/UTF8EditResultDialog.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/XmlDocument.h"
#include "platform/ui/ZResources.h"
#include "tests/console/championship/ChampionshipConsole.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Championship::CRound;
using ChampionshipRounds::Driver;

// The tests build a dialog directly, fill its controls by id and call accept, reject or its On...
// handlers. They then compare three things: the championship in memory, the recorded message boxes
// and the number of saves the console counted. No test runs a dialog's own modal loop except
// through WhenOpened, which serves the editors that a dialog opens itself. RoundDialogTest below
// extends this with a stored round and an open round dialog.
class ChampionshipDialogsTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, but no dialog is: a test makes its dialog
    // later, and the member of a derived fixture follows the base constructor. So the application
    // and the style table are there before the first widget, which Qt requires of the application.
    ChampionshipDialogsTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    // The current table is a plain pointer to m_styles, so it is withdrawn before that member is
    // destroyed.
    ~ChampionshipDialogsTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The id must name a CUTF8Edit of this dialog, because the result of the cast is dereferenced
    // at once. Combo below has the same precondition for its own type.
    static CUTF8Edit& Edit(const CZelDialog& dialog, int id) {
        return *dynamic_cast<CUTF8Edit*>(dialog.GetDlgItem(id));
    }
    static CUTF8ComboBox& Combo(const CZelDialog& dialog, int id) {
        return *dynamic_cast<CUTF8ComboBox*>(dialog.GetDlgItem(id));
    }
    // Acts on the dialog that opens next, once its modal run has begun.
    static void WhenOpened(std::function<void(CZelDialog&)> act) {
        // The zero timer fires once an event loop runs, and here that is the loop of the modal
        // dialog. Call this before the statement that opens the dialog, since that statement
        // returns only when the dialog has closed; for the same reason act has to end the dialog
        // with accept or reject. act is captured by value because WhenOpened has returned by the
        // time it runs.
        QTimer::singleShot(0, [act] {
            ASSERT_FALSE(CZelDialog::ModalStack().empty());
            act(*CZelDialog::ModalStack().back());
        });
    }

    // These members are built in this order and destroyed in reverse, so the console goes first
    // and the texts last.
    TestEnglishTexts m_texts;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ChampionshipConsole m_console;
};

TEST_F(ChampionshipDialogsTest, EveryPictureOfTheDialogsIsThere) {
    for (const int id : {10112, 10119, 10120, 10122, 10123, 10125, 10130}) {
        const std::string png = ZResources::Instance().GetPicture(id);
        // An unknown id or data that is no PNG gives a null image of size 0 by 0, so a lost
        // picture fails the size check, and the id printed after it tells which one.
        const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                              static_cast<int>(png.size()), "PNG");
        EXPECT_EQ(image.size(), QSize(32, 32)) << id;
    }
    // The task pictures sit side by side in one strip: three of 16 by 16 pixels make 48 by 16. A
    // fourth task picture would change this width.
    const std::string strip = ZResources::Instance().GetPicture(CRoundDialog::kTaskImages);
    EXPECT_EQ(QImage::fromData(reinterpret_cast<const uchar*>(strip.data()),
                               static_cast<int>(strip.size()), "PNG")
                  .size(),
              QSize(3 * 16, 16))
        << "add, edit and delete";
}

TEST_F(ChampionshipDialogsTest, DetailsOfANewChampionshipRefuseACountOfZeroThenSaveIt) {
    CChampionshipDetailsDialog dialog;
    // The null third argument stands for a new championship. The dialog has none to return until
    // OK has passed its checks, as the null GetChampionship() after the refusal shows.
    dialog.SetContext(&m_console.echo.Comm(), &m_console.list, nullptr);
    // Shown before the visibility checks: a Qt child reports isVisible() as false while its window
    // is hidden, so the hidden count and layout would prove nothing otherwise.
    dialog.show();
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Championship Details");
    EXPECT_EQ(Edit(dialog, CChampionshipDetailsDialog::kNameId).GetWindowTextUtf8(),
              "New championship");
    EXPECT_EQ(Combo(dialog, CChampionshipDetailsDialog::kIdentifierId).GetWindowTextUtf8(),
              "Number and class");
    EXPECT_FALSE(dialog.GetDlgItem(CChampionshipDetailsDialog::kCountId)->isVisible());
    EXPECT_FALSE(dialog.GetDlgItem(CChampionshipDetailsDialog::kLayoutId)->isVisible());

    Edit(dialog, CChampionshipDetailsDialog::kNameId).SetWindowTextUtf8("Karting Cup");
    // Choosing the second entry is enough to bring up the count field; the test calls no handler
    // of the dialog for it.
    Combo(dialog, CChampionshipDetailsDialog::kValidId).SetCurSel(1);
    EXPECT_TRUE(dialog.GetDlgItem(CChampionshipDetailsDialog::kCountId)->isVisible());
    // Zero is the value just below the accepted range of 1 to 999.
    Edit(dialog, CChampionshipDetailsDialog::kCountId).SetWindowTextUtf8("0");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "a count of 0 is refused";
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Specify how many results count: a whole number from 1 to 999.");
    // A refused OK must leave no trace: nothing waits in the list to be stored, and no
    // championship was made.
    EXPECT_EQ(m_console.list.GetPendingCount(), 0u);
    EXPECT_EQ(dialog.GetChampionship(), nullptr);

    // The same dialog goes on after the refusal, with the name and the selection still in place,
    // so correcting the count alone is enough to pass.
    Edit(dialog, CChampionshipDetailsDialog::kCountId).SetWindowTextUtf8("6");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "championship", "details")));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_NE(dialog.GetChampionship(), nullptr);
    EXPECT_EQ(dialog.GetChampionship()->GetName(), "Karting Cup");
    EXPECT_EQ(dialog.GetChampionship()->GetValidCount(), 6);
    // One save for two presses of OK, which shows that the refused one sent nothing.
    EXPECT_EQ(m_console.Saves(), 1u);
}

TEST_F(ChampionshipDialogsTest, DisplayOptionsApplyToAllSavesEveryChangedChampionship) {
    CChampionship& first = m_console.Add("Alpha");
    CChampionship& second = m_console.Add("Beta");
    // Set directly on the object so that the dialog has a value to show: view mode 1 appears as
    // the combo entry "Points per run".
    first.SetViewMode(1);
    // Adding championships sends saves too. Clearing them here makes Saves() count just what the
    // dialog causes.
    m_console.ClearSent();
    CChampionshipDisplayDialog dialog;
    dialog.SetContext(&m_console.echo.Comm(), &m_console.list, &first);
    dialog.show();
    dialog.InitDialog();
    EXPECT_EQ(Combo(dialog, CChampionshipDisplayDialog::kLayoutId).GetWindowTextUtf8(),
              "Points per run");
    // The entry index is the view mode, so entry 2 ends up as GetViewMode() == 2 on the
    // championships.
    Combo(dialog, CChampionshipDisplayDialog::kLayoutId).SetCurSel(2);
    Edit(dialog, CChampionshipDisplayDialog::kFooter2Id).SetWindowTextUtf8("Provisional");
    dynamic_cast<QCheckBox*>(dialog.GetDlgItem(CChampionshipDisplayDialog::kApplyToAllId))
        ->setChecked(true);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    // One save for each championship in the list. The dialog was opened on the first, so the two
    // checks on the second one show that both the layout and the footer were carried over.
    EXPECT_EQ(m_console.Saves(), m_console.list.GetCount());
    EXPECT_EQ(second.GetViewMode(), 2);
    EXPECT_EQ(second.GetFooter2(), "Provisional");
}

class RoundDialogTest : public ChampionshipDialogsTest {
protected:
    // Builds a round of two results and three competitors, stores it and opens the dialog on it.
    // Number 12 has no row for result 2 on purpose, which gives the list an empty cell to show.
    RoundDialogTest() : m_championship(m_console.Add("Club Series")) {
        ChampionshipRounds::AddRound(
            m_championship, 2,
            {Driver("7", "1", {{1, 25, "1"}, {2, 12.5, "2"}}), Driver("12", "2", {{1, 18, "2"}}),
             Driver("3", "3", {{1, 15, "3"}, {2, 25, "1"}})});
        CRound* added = m_championship.GetRound(0);
        added->SetName("Spring Sprint");
        added->SetDate("2026-05-03");
        added->SetImportDate("05/04/26");
        // Save, let the echo answer, then clear, so that the tests start from a stored
        // championship with a save count of 0. After Answer() the pointer in added must not be
        // used any more.
        m_console.list.SaveChampionship(m_championship);
        m_console.echo.Answer();
        m_console.ClearSent();
        // The echo reads the championship again, which makes its rounds anew.
        m_round = m_championship.GetRound(0);
        // The round, the facade and the list are handed over before InitDialog, after which the
        // tests expect the rows and the name to be filled in.
        m_dialog.SetContext(m_round, &m_championship);
        m_dialog.SetRecordFacade(&m_console.echo.Comm());
        m_dialog.SetChampionshipList(&m_console.list);
        m_dialog.show();
        m_dialog.InitDialog();
    }

    // Returns the texts of a row from left to right. Column 1 is the number, and the points start
    // at column 5 with one column per result, so two results give the 7 columns the first test
    // expects.
    std::vector<std::string> Row(int row) {
        std::vector<std::string> texts;
        for (int column = 0; column < m_dialog.List().GetColumnCount(); ++column) {
            texts.push_back(m_dialog.List().GetItemTextUtf8(row, column));
        }
        return texts;
    }
    void Select(int row) { m_dialog.List().selectRow(row); }
    // Looks in the first task group. Task 0 adds, 1 edits and 2 deletes, in the order of the
    // picture strip.
    bool TaskEnabled(size_t task) {
        return m_dialog.Tasks().Tasks().GetGroups().at(0)->tasks.at(task)->enabled;
    }

    // Refers to the object in the console's list. The echo replaces the rounds inside it but not
    // the object, so this reference stays good where a round pointer would not.
    CChampionship& m_championship;
    CRound* m_round = nullptr;
    // Declared last and therefore destroyed first, while the championship, the list and the style
    // table it works with still exist.
    CRoundDialog m_dialog;
};

TEST_F(RoundDialogTest, ShowsTheCompetitorsWithTheirPointsPerResult) {
    ASSERT_EQ(m_dialog.List().GetColumnCount(), 7);
    ASSERT_EQ(m_dialog.List().GetItemCount(), 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "7", "Driver", "7", "", "25", "12.5"}));
    // A result the competitor has no row for shows as "--", which keeps it apart from a result
    // with 0 points.
    EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "12", "Driver", "12", "", "18", "--"}));
    EXPECT_EQ(Edit(m_dialog, CRoundDialog::kNameId).GetWindowTextUtf8(), "Spring Sprint");
    // No row is selected after InitDialog, so edit and delete are off; selecting one turns them
    // on, while adding needs no selection.
    EXPECT_FALSE(TaskEnabled(1));
    EXPECT_FALSE(TaskEnabled(2));
    Select(1);
    EXPECT_TRUE(TaskEnabled(1));
    EXPECT_TRUE(TaskEnabled(2));
    EXPECT_TRUE(TaskEnabled(0));
    EXPECT_TRUE(
        Screenshot::IsNotBlank(Screenshot::Write(m_dialog, "championship", "round-dialog")));
}

TEST_F(RoundDialogTest, CancelAfterAddingAndDeletingLeavesTheChampionshipAsItWas) {
    // Comparing the whole stored document also catches a change that checks on single fields would
    // miss.
    const std::string before = StoredDocument(m_championship);
    // Queued first, because OnAddCompetitor runs the editor modally and comes back after it has
    // closed.
    WhenOpened([](CZelDialog& editor) {
        dynamic_cast<CUTF8Edit*>(editor.GetDlgItem(CUTF8EditResultDialog::kNumberId))
            ->SetWindowTextUtf8("44");
        dynamic_cast<CUTF8Edit*>(editor.GetDlgItem(CUTF8EditResultDialog::kFirstPointsId))
            ->SetWindowTextUtf8("9");
        editor.accept();
    });
    m_dialog.OnAddCompetitor();
    // The new competitor is in the list of the dialog as row 3, after the three stored ones,
    // although nothing has reached the championship yet.
    ASSERT_EQ(m_dialog.List().GetItemCount(), 4);
    EXPECT_EQ(Row(3)[1], "44");
    EXPECT_EQ(Row(3)[5], "9");

    Select(0);
    // The answer has to be queued before the call that asks. With No the list stays at 4, and with
    // Yes further down it drops to 3.
    m_services.messageBox.answers.push_back(IDNO);
    m_dialog.OnDeleteCompetitor();
    EXPECT_EQ(m_dialog.List().GetItemCount(), 4) << "No keeps the competitor";
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm competitor delete");
    Select(0);
    m_services.messageBox.answers.push_back(IDYES);
    m_dialog.OnDeleteCompetitor();
    EXPECT_EQ(m_dialog.List().GetItemCount(), 3);

    Edit(m_dialog, CRoundDialog::kNameId).SetWindowTextUtf8("Renamed");
    // By now a competitor was added, another deleted and the name changed. Cancel has to drop all
    // three, and not even a save with unchanged content may go out.
    m_dialog.reject();
    EXPECT_EQ(StoredDocument(m_championship), before);
    EXPECT_EQ(m_console.Saves(), 0u);
}

TEST_F(RoundDialogTest, ADoubleClickBelowTheRowsAddsACompetitorAndOnARowEditsIt) {
    // Item views take mouse events on their viewport, so the event goes there with viewport
    // coordinates. sendEvent delivers it directly: the editor opens and closes inside this call,
    // and the checks may follow at once.
    const auto doubleClick = [this](QPoint at) {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), QPointF(at),
                          m_dialog.List().viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_dialog.List().viewport(), &click);
    };
    // Row 0 is selected first so that the empty number seen below proves the point: an editor
    // opened on the selection would have shown "7".
    Select(0);
    std::string shown;
    // shown can be captured by reference because the editor runs within doubleClick, while the
    // variable is still alive.
    WhenOpened([&shown](CZelDialog& editor) {
        shown = dynamic_cast<CUTF8Edit*>(editor.GetDlgItem(CUTF8EditResultDialog::kNumberId))
                    ->GetWindowTextUtf8();
        dynamic_cast<CUTF8Edit*>(editor.GetDlgItem(CUTF8EditResultDialog::kNumberId))
            ->SetWindowTextUtf8("55");
        editor.accept();
    });
    // Five pixels above the lower edge, where the three rows must not reach. A smaller list or
    // taller rows would turn this into a click on a row.
    doubleClick({5, m_dialog.List().viewport()->height() - 5});
    EXPECT_EQ(shown, "") << "below the rows: a new competitor";
    ASSERT_EQ(m_dialog.List().GetItemCount(), 4);
    EXPECT_EQ(Row(3)[1], "55");

    // visualRect answers in viewport coordinates, which is what doubleClick expects. Row 1 is
    // number 12.
    const QRect second = m_dialog.List().visualRect(m_dialog.List().model()->index(1, 0));
    WhenOpened([&shown](CZelDialog& editor) {
        shown = dynamic_cast<CUTF8Edit*>(editor.GetDlgItem(CUTF8EditResultDialog::kNumberId))
                    ->GetWindowTextUtf8();
        editor.reject();
    });
    doubleClick(second.center());
    EXPECT_EQ(shown, "12") << "on a row: that competitor";
    // Still the three stored competitors and the one added above, since the second editor was
    // cancelled.
    EXPECT_EQ(m_dialog.List().GetItemCount(), 4);
}

TEST_F(RoundDialogTest, OkWithOneChangedPointCommitsOnce) {
    Select(1);
    WhenOpened([](CZelDialog& editor) {
        dynamic_cast<CUTF8Edit*>(editor.GetDlgItem(CUTF8EditResultDialog::kFirstPointsId))
            ->SetWindowTextUtf8("19");
        editor.accept();
    });
    m_dialog.OnEditCompetitor();
    // The list already shows 19 while the round still holds 18: the dialog edits its own copy and
    // hands it over on OK.
    EXPECT_EQ(Row(1)[5], "19");
    EXPECT_EQ(m_round->GetCompetitors().GetAt(1)->FindResult(1)->GetPoints(), 18.0);
    m_dialog.accept();
    EXPECT_EQ(m_console.Saves(), 1u);
    // echo.Answer() is not called in this test, so the rounds were not read anew and m_round can
    // still be used after the save.
    EXPECT_EQ(m_round->GetCompetitors().GetAt(1)->FindResult(1)->GetPoints(), 19.0);
}

TEST_F(ChampionshipDialogsTest, ThePointsEditorPagesAndKeepsNothingOnCancel) {
    // This championship is not in the console's list; the editor works on the round it is given.
    CChampionship championship(1, -1);
    CRound& round =
        ChampionshipRounds::AddRound(championship, 7,
                                     {Driver("1", "1", {{1, 25, "1"}, {2, 18, "2"}, {7, 6, "7"}}),
                                      Driver("2", "2", {{1, 18, "2"}}), Driver("3", "3", {})});
    CUTF8EditResultDialog dialog;
    dialog.SetOption(&m_console.echo.Comm());
    dialog.SetData(&round, round.GetFirstCompetitor());
    dialog.show();
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Edit the Competitor Result");
    EXPECT_TRUE(dialog.GetDlgItem(CUTF8EditResultDialog::kFirstLabelId + 10)->isVisible());
    // The first points field belongs to result 1 of the first competitor, who has 25 points there.
    // Previous is off because nobody comes before that competitor.
    EXPECT_EQ(Edit(dialog, CUTF8EditResultDialog::kFirstPointsId).GetWindowTextUtf8(), "25");
    EXPECT_FALSE(dialog.GetDlgItem(CUTF8EditResultDialog::kPreviousId)->isEnabled());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "championship", "points-editor")));

    // Next and Previous step through the competitors, and what was typed has to survive the way
    // there and back. The editor holds the 30 itself, so it shows again on return while the round
    // keeps 25.
    Edit(dialog, CUTF8EditResultDialog::kFirstPointsId).SetWindowTextUtf8("30");
    dialog.OnNext();
    EXPECT_EQ(Edit(dialog, CUTF8EditResultDialog::kNumberId).GetWindowTextUtf8(), "2");
    // Competitor 2 has a row for result 1 alone, so the other points fields are blank rather than
    // 0.
    EXPECT_EQ(Edit(dialog, CUTF8EditResultDialog::kFirstPointsId + 2).GetWindowTextUtf8(), "");
    dialog.OnPrevious();
    EXPECT_EQ(Edit(dialog, CUTF8EditResultDialog::kFirstPointsId).GetWindowTextUtf8(), "30");
    dialog.reject();
    EXPECT_EQ(round.GetFirstCompetitor()->FindResult(1)->GetPoints(), 25.0);
}

TEST_F(ChampionshipDialogsTest, ANewRoundFromAFileKeepsTheClassesLeftChecked) {
    CChampionship& championship = m_console.Add("Karting Cup");
    m_console.ClearSent();
    TempDir folder;
    const std::string path = (folder.Path() / "points.xml").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the dialog reads it. Binary mode keeps the line ends as they are written here.
    std::ofstream(path, std::ios::binary)
        << "<round name=\"Spring Sprint\" date=\"2026-05-03\">\r\n"
           "<result name=\"Final\" id=\"4\"/>\r\n"
           "<competitor no=\"7\" class=\"Senior\" position=\"1\">"
           "<resultrow id=\"4\" points=\"25\" position=\"1\"/></competitor>\r\n"
           "<competitor no=\"8\" class=\"Junior\" position=\"2\">"
           "<resultrow id=\"4\" points=\"18\" position=\"2\"/></competitor>\r\n"
           "<competitor no=\"9\" class=\"Senior\" position=\"3\">"
           "<resultrow id=\"4\" points=\"15\" position=\"3\"/></competitor>\r\n"
           "</round>\r\n";
    CNewRoundDialog dialog;
    dialog.SetContext(&m_console.echo.Comm(), &championship);
    dialog.SetChampionshipList(&m_console.list);
    dialog.show();
    dialog.InitDialog();
    EXPECT_FALSE(dialog.GetDlgItem(CNewRoundDialog::kResultRadioId)->isEnabled())
        << "the points export is not built";
    EXPECT_TRUE(
        dynamic_cast<QRadioButton*>(dialog.GetDlgItem(CNewRoundDialog::kFileRadioId))->isChecked());
    // The first page has nothing to go back to.
    EXPECT_FALSE(dialog.GetDlgItem(CNewRoundDialog::kBackId)->isEnabled());
    dialog.OnNext();
    EXPECT_TRUE(dialog.GetDlgItem(CNewRoundDialog::kPathId)->isVisible());
    EXPECT_FALSE(dialog.GetDlgItem(CNewRoundDialog::kFileRadioId)->isVisible());
    // Queued before OnBrowse, which takes its path from this answer instead of opening a real file
    // dialog.
    m_services.fileDialog.answers.push_back({true, path, 0});
    dialog.OnBrowse();
    EXPECT_EQ(Edit(dialog, CNewRoundDialog::kPathId).GetWindowTextUtf8(), path);
    dialog.OnNext();
    ASSERT_TRUE(dialog.ClassList().isVisible());
    // The file has two Seniors, numbers 7 and 9, and one Junior, number 8. The page lists each
    // class once, by name and not in file order, so Junior with 1 comes before Senior with 2.
    ASSERT_EQ(dialog.ClassList().GetItemCount(), 2);
    EXPECT_EQ(dialog.ClassList().GetItemTextUtf8(0, 0), "Junior");
    EXPECT_EQ(dialog.ClassList().GetItemTextUtf8(0, 1), "1");
    EXPECT_EQ(dialog.ClassList().GetItemTextUtf8(1, 1), "2");
    EXPECT_TRUE(
        Screenshot::IsNotBlank(Screenshot::Write(dialog, "championship", "new-round-classes")));
    EXPECT_EQ(championship.GetRoundCount(), 0u) << "nothing is added before the dialog ends";

    // The check box belongs to the first column of the row, so the state is set on the model item.
    // This leaves Junior out.
    dynamic_cast<QStandardItemModel*>(dialog.ClassList().model())
        ->item(0, 0)
        ->setCheckState(Qt::Unchecked);
    // Next on the classes page ends the dialog and adds the round in one save. Of the three
    // competitors, 7 and 9 remain.
    dialog.OnNext();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(championship.GetRoundCount(), 1u);
    EXPECT_EQ(championship.GetRound(0)->GetCompetitors().GetCount(), 2u);
    EXPECT_EQ(m_console.Saves(), 1u);
}

TEST_F(ChampionshipDialogsTest, AnExportWithoutResultsSaysSoStaysAndCancelAddsNothing) {
    CChampionship& championship = m_console.Add("Karting Cup");
    m_console.ClearSent();
    std::vector<uint32_t> exported;
    CNewRoundDialog dialog;
    dialog.SetContext(&m_console.echo.Comm(), &championship);
    dialog.SetChampionshipList(&m_console.list);
    dialog.SetInitialEvent(RMCommFixture::kEvent);
    // With an export given, the choice of results is enabled, unlike in the test before. This one
    // notes the ids it is asked for and returns a round without competitors.
    dialog.SetPointsExport([&exported](uint32_t id) {
        exported.push_back(id);
        return std::string("<round name=\"Empty\"/>");
    });
    dialog.show();
    dialog.InitDialog();
    EXPECT_TRUE(dialog.GetDlgItem(CNewRoundDialog::kResultRadioId)->isEnabled());
    dialog.OnNext();
    EXPECT_TRUE(dialog.GetDlgItem(CNewRoundDialog::kTreeId)->isVisible());
    // The initial event is not yet a choice of a run, so this press neither calls the export nor
    // shows a message.
    dialog.OnNext();
    EXPECT_TRUE(exported.empty()) << "no run or merge chosen: Next does nothing";
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    auto& tree = *dynamic_cast<CRMTreeCtrl*>(dialog.GetDlgItem(CNewRoundDialog::kTreeId));
    tree.SelectRun(RMCommFixture::kRun);
    dialog.OnNext();
    // One id in the vector also proves that the earlier press without a choice did not reach the
    // export.
    EXPECT_EQ(exported, (std::vector<uint32_t>{RMCommFixture::kRun}));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "No results found: nothing was added.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.GetDlgItem(CNewRoundDialog::kTreeId)->isVisible()) << "stays on the page";
    EXPECT_EQ(championship.GetRoundCount(), 0u);
    dialog.reject();
    EXPECT_EQ(championship.GetRoundCount(), 0u);
    EXPECT_EQ(m_console.Saves(), 0u);
}

TEST_F(ChampionshipDialogsTest, AManualRoundKeepsItsNameAsTypedAndEndsTheDialog) {
    CChampionship& championship = m_console.Add("Karting Cup");
    m_console.ClearSent();
    CNewRoundDialog dialog;
    dialog.SetContext(&m_console.echo.Comm(), &championship);
    dialog.SetChampionshipList(&m_console.list);
    dialog.show();
    dialog.InitDialog();
    // Radio buttons in the same group exclude each other, so checking this one takes the check
    // from the choice the dialog started with.
    dynamic_cast<QRadioButton*>(dialog.GetDlgItem(CNewRoundDialog::kManualRadioId))
        ->setChecked(true);
    dialog.OnNext();
    EXPECT_TRUE(dialog.GetDlgItem(CNewRoundDialog::kNameId)->isVisible());
    // These characters have a meaning in XML. The name must come out as typed: escaping is left to
    // the document writer, and doing it here as well would show up as entities in the name.
    Edit(dialog, CNewRoundDialog::kNameId).SetWindowTextUtf8("Night <B> & \"Day\"");
    dialog.OnNext();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(championship.GetRoundCount(), 1u);
    EXPECT_EQ(championship.GetRound(0)->GetName(), "Night <B> & \"Day\"");
    EXPECT_EQ(m_console.Saves(), 1u);
}

}  // namespace
