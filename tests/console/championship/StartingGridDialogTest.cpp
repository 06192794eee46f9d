// The starting-grid editor on screen over a scripted result manager: opened by name through the
// dialog helper, rows dragged with the mouse, the commands of its task panel and context menu,
// printing and export, and what Close writes.
#include "console/championship/StartingGridDialog.h"

#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/InvertDialog.h"
#include "console/championship/StartingGridLayoutDialog.h"
#include "console/championship/StartingGridListCtrl.h"
#include "console/championship/StartingGridModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Championship::CStartingGridModel;

// Each run-based check asks the echo for this run; the competitor ids within it come from the
// order of the scripted list.
constexpr uint32_t kRun = RMCommFixture::kRun;
// The merge test delivers this merge itself, then expects the same id in the wizard's arguments
// and in the printed dialog's UniqueID.
constexpr uint32_t kMerge = 0x20000007;

// Adds nothing to the base: reopening the competitors takes an observer, and no test here looks at
// what it is told.
class CompetitorWatcher : public CCompetitorsObserver {};

// A competitor of the run: number, names, class, start position (0: none), grid comment.
struct Rider {
    const char* number;
    const char* first;
    const char* last;
    const char* className;
    uint16_t position;
    const char* comment = "";
};

// A test scripts the records, opens the editor on them, acts on the widgets and counts what was
// sent. The echo holds the console's messages until Answer() is called, so a record is compared
// with the grid only after that call. Each test gets a fresh fixture, and its editors are locals
// of the test body, destroyed before the members they were opened over.
class StartingGridDialogTest : public ::testing::Test {
protected:
    StartingGridDialogTest() {
        OffscreenApplication::Get();
        m_echo.Load();
        // The real editor, invert and layout dialogs in place of the stand-ins; the wizard stays
        // a stand-in.
        RegisterChampionshipDialogs();
        m_dialogs.Register("CStartingGridWizardDialog");
    }

    // The run's competitors (ids 1, 2, 3 ... in the order given), opened as the editor finds
    // them.
    void Script(const std::vector<Rider>& riders) {
        std::vector<ResultManagerEcho::Competitor> competitors;
        // Ids follow the list and not the grid: the second rider listed is id 2 wherever its start
        // position puts it.
        uint32_t id = 1;
        for (const Rider& rider : riders) {
            competitors.push_back({id++, rider.number, rider.first, rider.last, 0, rider.position,
                                   rider.comment, rider.className});
        }
        m_echo.ReopenCompetitors(kRun, competitors, m_watcher);
    }
    // Competitors A, B, C ... numbered 1, 2, 3 ... at the start positions given.
    void Script(const std::vector<uint16_t>& positions) {
        // Eight names and numbers are all there is, so a test may give at most eight positions.
        // Number and id are the same here: the digits of a Grid() string can be read as competitor
        // ids.
        static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
        static const char* const kNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
        std::vector<Rider> riders;
        for (size_t i = 0; i < positions.size(); ++i) {
            riders.push_back({kNumbers[i], "Rider", kLetters[i], "MX1", positions[i]});
        }
        // The argument is a list of riders now, so this calls the overload above and not itself.
        Script(riders);
    }

    // The editor as the dialog helper makes it, shown and loaded.
    std::unique_ptr<CStartingGridDialog> Editor(uint32_t id = kRun) {
        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.id = id;
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CStartingGridDialog", args);
        std::unique_ptr<CStartingGridDialog> editor(
            dynamic_cast<CStartingGridDialog*>(made.release()));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The caller gets null and has to stop by itself.
        EXPECT_NE(editor, nullptr);
        if (editor != nullptr) {
            editor->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
            // The wait keeps the event loop running, so a load that ends after show() has returned
            // is still waited for. Without it a test could compare a grid that is not filled yet.
            EXPECT_TRUE(QTest::qWaitFor([&] { return editor->IsLoaded(); }));
            // What the console sent until now (the competitor list's opening) is answered.
            m_echo.Answer();
        }
        return editor;
    }

    // The grid as shown: the numbers of its rows, "-" for an empty place.
    static std::string Grid(const CStartingGridListCtrl& grid) {
        std::string text;
        for (int row = 0; row < grid.GetItemCount(); ++row) {
            // Column 2 holds the start number. The numbers are joined without a separator, so only
            // one-digit numbers read clearly: "4-1235" is six rows, the second of them an empty
            // place.
            const std::string number = grid.GetItemText(row, 2);
            text += number.empty() ? std::string("-") : number;
        }
        return text;
    }

    // The messages of the id the console has sent: one per commit that held such records.
    size_t Sent(uint16_t id) const {
        // Messages are counted and not the records inside them: one commit with two changed riders
        // adds 1 here and 2 in CompetitorRecords(). A test that has already sent something takes
        // the count first and compares the difference.
        const std::vector<uint16_t> ids = m_echo.SentIds();
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }
    // The competitor records the console has sent.
    size_t CompetitorRecords() const {
        size_t records = 0;
        for (CMessage* message : m_echo.Sent()) {
            if (message->GetId() != DM_ModifyCompetitor) {
                continue;
            }
            // The run's id, then the number of records.
            const uint32_t position = message->GetPosition();
            message->Rewind();
            uint32_t runId = 0;
            int32_t count = 0;
            message->GetUInt32(runId).GetInt32(count);
            message->SetPosition(position);
            records += static_cast<size_t>(count);
        }
        return records;
    }
    // Runs the command with the invert dialog answered: the count typed (none: as shown), then
    // OK, or Cancel when asked.
    static void InvertTop(CStartingGridDialog& editor, const char* typed, bool ok = true) {
        // The timer is set before the command because the invert dialog is modal: OnCommand
        // returns only when it is closed, and the timer fires in the dialog's own event loop. Set
        // after the command, it would come too late to answer.
        QTimer::singleShot(0, [typed, ok] {
            auto* ask = dynamic_cast<CInvertDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(ask, nullptr);
            if (typed != nullptr) {
                // The field opens with a count in it; clearing it keeps the typed digits from
                // being joined to that count.
                ask->CountEdit().clear();
                QTest::keyClicks(&ask->CountEdit(), typed);
            }
            QTest::mouseClick(ask->GetDlgItem(ok ? IDOK : IDCANCEL), Qt::LeftButton);
        });
        editor.OnCommand(CStartingGridDialog::kInvertTop);
    }

    // Makes the row the only selected one.
    static void Select(CStartingGridListCtrl& grid, int row) {
        grid.SelectAll(false);
        grid.SetRowSelected(row, true);
    }

    // The middle of the number cell in viewport coordinates, which is what the mouse events sent
    // to the viewport expect. Ask again after a change of the grid and do not keep the point.
    static QPoint RowCentre(const CStartingGridListCtrl& grid, int row) {
        return grid.visualRect(grid.model()->index(row, 2)).center();
    }
    // Presses on the row and moves far enough for the drag to start.
    static void StartDrag(CStartingGridListCtrl& grid, int row) {
        const QPoint start = RowCentre(grid, row);
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, start);
        // The move goes 30 pixels sideways but only 2 down, so it passes the drag distance while
        // hardly leaving the middle of the row. The left button stays pressed: the caller ends the
        // drag with a release or cancels it.
        QTest::mouseMove(grid.viewport(), start + QPoint(30, 2));
    }

    EnglishLanguage m_english;
    // Message boxes, popup menus and file dialogs are answered from lists set by the tests, and
    // what would have been shown is kept for checking.
    FakeServices m_services;
    ResultManagerEcho m_echo;
    // Records the dialogs made by class name with their arguments and parameters; the print and
    // wizard checks read them from here.
    FakeDialogs m_dialogs;
    CompetitorWatcher m_watcher;
};

TEST_F(StartingGridDialogTest, ADragOntoRowThreeMovesTheRiderAndCloseWritesTheTwoChanged) {
    Script({1, 2, 3, 4, 5});
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    ASSERT_NE(editor, nullptr);
    CStartingGridListCtrl& grid = editor->Grid();
    EXPECT_EQ(Grid(grid), "12345");
    EXPECT_FALSE(editor->SaveButton().isEnabled()) << "the records hold the grid as shown";

    // Rows count from 0 and start positions from 1: row 2 is the rider at position 3, here number
    // 3.
    StartDrag(grid, 2);
    ASSERT_TRUE(grid.IsDragging());
    EXPECT_EQ(grid.GetDragLabel(), "3 Rider C");
    QTest::mouseMove(grid.viewport(), RowCentre(grid, 3));
    EXPECT_EQ(grid.GetDropHighlight(), 3);
    // The dragged rider takes the row it is dropped on and the riders between move up: 3 leaves
    // row 2, 4 moves up to row 2, and 3 lands on row 3, which turns 12345 into 12435.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, RowCentre(grid, 3));
    EXPECT_FALSE(grid.IsDragging());
    EXPECT_EQ(grid.GetDropHighlight(), -1);
    EXPECT_EQ(Grid(grid), "12435");
    EXPECT_EQ(grid.GetSelectedRow(), 3) << "the moved rider stays selected";
    EXPECT_TRUE(editor->SaveButton().isEnabled());
    EXPECT_EQ(Sent(DM_ModifyCompetitor), 0u) << "a drag is written by a save";

    // A right click during a drag cancels it: nothing moves.
    StartDrag(grid, 0);
    ASSERT_TRUE(grid.IsDragging());
    QTest::mouseMove(grid.viewport(), RowCentre(grid, 4));
    EXPECT_EQ(grid.GetDropHighlight(), 4);
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, RowCentre(grid, 4));
    EXPECT_FALSE(grid.IsDragging());
    // The left button is still down after the cancel. Its release must not count as a drop, or
    // rider 1 would land on row 4.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, RowCentre(grid, 4));
    EXPECT_EQ(Grid(grid), "12435");
    EXPECT_EQ(grid.GetDropHighlight(), -1);

    // An empty place is not dragged.
    Select(grid, 0);
    // The place goes in before the selected row, and this command saves by itself. Once answered,
    // riders 1 to 5 hold positions 2, 3, 5, 4 and 6, the state Close is compared with below.
    editor->OnCommand(CStartingGridListCtrl::kInsertEmptyPlace);
    m_echo.Answer();
    EXPECT_EQ(Grid(grid), "-12435");
    StartDrag(grid, 0);
    EXPECT_FALSE(grid.IsDragging());
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, RowCentre(grid, 0) + QPoint(30, 2));

    // Close: only the riders whose place changed since the last save.
    const size_t before = Sent(DM_ModifyCompetitor);
    const size_t records = CompetitorRecords();
    // An upward drag this time: rider 5 goes from row 5 to row 4 and pushes rider 3 down. Only
    // these two differ from the last save, 5 from position 6 to 5 and 3 from 5 to 6, hence two
    // records.
    StartDrag(grid, 5);
    QTest::mouseMove(grid.viewport(), RowCentre(grid, 4));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, RowCentre(grid, 4));
    EXPECT_EQ(Grid(grid), "-12453");
    QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    ASSERT_EQ(Sent(DM_ModifyCompetitor), before + 1) << "one commit";
    EXPECT_EQ(CompetitorRecords(), records + 2) << "the two riders that changed places";
    m_echo.Answer();
    std::vector<uint16_t> positions;
    // The list is in id order, so its third entry is rider 3, now at position 6, the last row of
    // "-12453".
    for (uint32_t id = 1; id <= 5; ++id) {
        positions.push_back(m_echo.Comm().FindCompetitor(kRun, id)->GetStartPosition());
    }
    EXPECT_EQ(positions, (std::vector<uint16_t>{2, 3, 6, 4, 5}));
    EXPECT_EQ(Sent(DM_ModifyRun), 0u) << "the print settings were not touched";
}

TEST_F(StartingGridDialogTest, OpeningAndClosingWritesNothingAndSaveConfirmsWhatTheLoadChanged) {
    struct Case {
        const char* what;
        std::vector<uint16_t> positions;
        std::string grid;
        bool saveEnabled;
    };
    // Positions 1, 2, 5 keep places 3 and 4 empty. In 1, 13 the eleven empty places are dropped
    // and rider 2 stands at 2, which its record does not say, so Save is offered. Riders without a
    // position are placed in list order. The cases show that a gap of 2 stays and one of 11 does
    // not, not where the limit lies.
    const Case cases[] = {
        {"in order with a gap of 2", {1, 2, 5}, "12--3", false},
        {"a gap of 11 closed", {1, 13}, "12", true},
        {"none placed", {0, 0}, "12", true},
        {"no competitors: an empty grid", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script(c.positions);
        // The echo is shared by all cases of the loop, so each one compares with the counts at its
        // own start.
        const size_t competitors = Sent(DM_ModifyCompetitor);
        const size_t runs = Sent(DM_ModifyRun);
        std::unique_ptr<CStartingGridDialog> editor = Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Grid(editor->Grid()), c.grid);
        EXPECT_EQ(editor->SaveButton().isEnabled(), c.saveEnabled);
        // Also for the cases where Save is enabled: what the load rearranged is not an edit by the
        // operator, and Close leaves it unwritten.
        QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
        m_echo.Answer();
        EXPECT_EQ(Sent(DM_ModifyCompetitor), competitors) << "Close without an edit";
        EXPECT_EQ(Sent(DM_ModifyRun), runs);
    }

    // Save writes what the load changed, and is then disabled.
    Script({1, 13, 0});
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    ASSERT_TRUE(editor->SaveButton().isEnabled());
    // The load gave the grid 123: rider 2 moved from 13 to 2, and rider 3, without a position,
    // follows at 3. The click on Save is therefore the first write.
    const size_t before = Sent(DM_ModifyCompetitor);
    QTest::mouseClick(&editor->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(Sent(DM_ModifyCompetitor), before + 1);
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 2)->GetStartPosition(), 2);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 3)->GetStartPosition(), 3);
    EXPECT_FALSE(editor->SaveButton().isEnabled());
    EXPECT_TRUE(editor->isVisible()) << "Save keeps the editor open";
}

TEST_F(StartingGridDialogTest, EscapeDropsTheMovesAndTheSettingsAreSavedWhenChanged) {
    Script({1, 2, 3});
    {
        std::unique_ptr<CStartingGridDialog> editor = Editor();
        InvertTop(*editor, nullptr);  // no profile: the top 6, all three
        EXPECT_EQ(Grid(editor->Grid()), "321");
        QTest::keyClick(editor.get(), Qt::Key_Escape);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(Sent(DM_ModifyCompetitor), 0u);
    }

    // Reads the records again. The order 123 shows that the inversion dropped with Escape never
    // reached them.
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    EXPECT_EQ(Grid(editor->Grid()), "123");
    CUTF8ComboBox& data = editor->DataCombo();
    // With at least two entries the last one is sure to differ from the first, so choosing it
    // below is a real change.
    ASSERT_GE(data.GetCount(), 2);
    EXPECT_EQ(data.GetItemData(data.GetCurSel()), CStartingGridModel::kDataNone);
    data.SetCurSel(data.GetCount() - 1);  // the class
    editor->HeaderCombo().SetWindowTextUtf8("Final, 12 laps");
    // Both fields were set from code and not typed, and the editor still has to notice that they
    // differ from the saved settings.
    EXPECT_TRUE(editor->SaveButton().isEnabled());
    QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_EQ(Sent(DM_ModifyCompetitor), 0u) << "the grid was not changed";
    // Grid and print settings are written apart: places and comments with the competitors, header,
    // footer and data choice with the run. Changing only the settings sends one run message and no
    // competitor message.
    ASSERT_EQ(Sent(DM_ModifyRun), 1u);
    m_echo.Answer();
    const CParameters& settings = m_echo.Comm().FindRun(kRun)->GetExtraSettings();
    EXPECT_EQ(settings.GetStringValue("StartingGridHeader"), "Final, 12 laps");
    EXPECT_EQ(settings.GetStringValue("StartingGridFooter"), "");
    EXPECT_EQ(settings.GetStringValue("StartingGridData"), "1000");

    // Shown again as saved, and the header offered as a choice.
    std::unique_ptr<CStartingGridDialog> again = Editor();
    EXPECT_EQ(again->HeaderCombo().GetWindowTextUtf8(), "Final, 12 laps");
    EXPECT_EQ(again->HeaderCombo().FindStringExactUtf8(-1, "Final, 12 laps"), 0);
    EXPECT_EQ(again->DataCombo().GetItemData(again->DataCombo().GetCurSel()),
              CStartingGridModel::kDataClass);
}

TEST_F(StartingGridDialogTest, TheCommandsActOnTheSelectedRowAndSaveAfter) {
    TestProfile profile;
    // Written before the dialog is opened, since InvertTop without a typed count accepts whatever
    // count the dialog shows.
    profile.Profile().WriteProfileInt("Starting Grid", "Invert Top", 3);
    Script({1, 2, 3, 4, 5});
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    CStartingGridListCtrl& grid = editor->Grid();

    editor->OnCommand(CStartingGridListCtrl::kSendToBack);
    EXPECT_EQ(Grid(grid), "12345") << "nothing selected: nothing moves";
    EXPECT_EQ(Sent(DM_ModifyCompetitor), 0u) << "and nothing differs to be written";

    // A row of -1 leaves the selection alone. The steps build on each other: the grid of one step
    // is the start of the next, so a new step changes what all later ones expect.
    struct Step {
        uint32_t command;
        int row;
        const char* grid;
    };
    // Inverting the top 3 of 12345 gives 32145, and the whole grid then gives 54123. Deleting an
    // empty place on row 2 does nothing, as rider 1 stands there. Sending row 1 back moves the
    // empty place itself to the end, where the last step deletes it.
    const Step steps[] = {
        {CStartingGridDialog::kInvertTop, -1, "32145"},
        {CStartingGridDialog::kInvertGrid, -1, "54123"},
        {CStartingGridListCtrl::kSendToBack, 0, "41235"},
        {CStartingGridListCtrl::kInsertEmptyPlace, 1, "4-1235"},
        {CStartingGridListCtrl::kDeleteEmptyPlace, 2, "4-1235"},
        {CStartingGridListCtrl::kSendToBack, 1, "41235-"},
        {CStartingGridListCtrl::kDeleteEmptyPlace, 5, "41235"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        if (step.row >= 0) {
            Select(grid, step.row);
        }
        // This command waits in a modal dialog, so it has to go through the helper that answers
        // it; the other commands return by themselves.
        if (step.command == CStartingGridDialog::kInvertTop) {
            InvertTop(*editor, nullptr);  // the profile's 3
        } else {
            editor->OnCommand(step.command);
        }
        m_echo.Answer();
        EXPECT_EQ(Grid(grid), step.grid);
    }
    // Every command but the top-N inversion saved after itself.
    std::vector<uint16_t> positions;
    // Read from the records and not from the screen: in 41235 rider 4 is first, so ids 1 to 5 hold
    // 2, 3, 4, 1 and 5.
    for (uint32_t id = 1; id <= 5; ++id) {
        positions.push_back(m_echo.Comm().FindCompetitor(kRun, id)->GetStartPosition());
    }
    EXPECT_EQ(positions, (std::vector<uint16_t>{2, 3, 4, 1, 5}));

    // Deleting a competitor asks; No keeps it, Yes removes it from the run.
    m_services.messageBox.answers = {IDNO, IDYES};
    Select(grid, 0);
    editor->OnCommand(CStartingGridListCtrl::kDeleteSelectedCompetitor);
    EXPECT_EQ(Grid(grid), "41235");
    Select(grid, 0);
    editor->OnCommand(CStartingGridListCtrl::kDeleteSelectedCompetitor);
    m_echo.Answer();
    EXPECT_EQ(Grid(grid), "1235");
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm competitor delete");
    // With rider 4 gone, rider 1 moves from position 2 to 1, and the record says so without a Save
    // or Close.
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 1)->GetStartPosition(), 1);
}

TEST_F(StartingGridDialogTest, InvertTopAsksForTheCountAndLayoutOpensItsDialog) {
    TestProfile profile;
    Script({1, 2, 3, 4, 5});
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    InvertTop(*editor, "3");
    EXPECT_EQ(Grid(editor->Grid()), "32145");
    // A count confirmed with OK is kept in the profile.
    EXPECT_EQ(profile.Profile().GetProfileString("Starting Grid", "Invert Top", ""), "3");
    // A count of 5 would have turned 32145 into 54123 and replaced the stored 3; Cancel must leave
    // both alone.
    InvertTop(*editor, "5", false);
    EXPECT_EQ(Grid(editor->Grid()), "32145") << "Cancel changes nothing";
    EXPECT_EQ(profile.Profile().GetProfileString("Starting Grid", "Invert Top", ""), "3");

    // The layout dialog gets the editor's comm: it shows the server's layout.
    std::string shown;
    // Same order as in InvertTop: the timer first, then the command that blocks. If the layout
    // dialog does not open, the text stays empty and the comparison after the command fails.
    QTimer::singleShot(0, [&shown] {
        auto* layout = dynamic_cast<CStartingGridLayoutDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(layout, nullptr);
        shown = layout->Combo(CStartingGridLayoutDialog::kOddRowsId).GetWindowTextUtf8();
        QTest::mouseClick(layout->GetDlgItem(IDCANCEL), Qt::LeftButton);
    });
    editor->OnCommand(CStartingGridDialog::kGridLayout);
    EXPECT_EQ(shown, "2 Competitors");
    EXPECT_TRUE(m_echo.SettingsWritten().empty());
}

TEST_F(StartingGridDialogTest, TheContextMenuAndCommentEditing) {
    Script({1, 2, 3});
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    CStartingGridListCtrl& grid = editor->Grid();

    // A right click with no row selected opens nothing.
    QContextMenuEvent none(QContextMenuEvent::Mouse, RowCentre(grid, 1),
                           grid.viewport()->mapToGlobal(RowCentre(grid, 1)));
    // The event is sent alone, without a mouse press before it, so the click cannot select a row
    // on its way to the menu.
    QApplication::sendEvent(grid.viewport(), &none);
    EXPECT_TRUE(m_services.menuRunner.shown.empty());

    Select(grid, 1);
    // Stands for the operator's click in the menu: the runner returns this command and the editor
    // carries it out, which opens the comment field checked further down.
    m_services.menuRunner.choices = {CStartingGridListCtrl::kEditComment};
    QContextMenuEvent open(QContextMenuEvent::Mouse, RowCentre(grid, 1),
                           grid.viewport()->mapToGlobal(RowCentre(grid, 1)));
    QApplication::sendEvent(grid.viewport(), &open);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    std::vector<std::string> texts;
    for (const ZMenuItem& item : m_services.menuRunner.shown[0]) {
        // A separator is written as "-", so one comparison covers both the texts and the grouping.
        // The ampersands are kept, as they mark the shortcut letters.
        texts.push_back(item.separator ? "-" : item.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Send to &Back", "-", "Insert empty place", "Delete empty place", "-",
                         "Delete selected competitor", "-", "&Edit Comment"}));
    QLineEdit* comment = grid.GetCommentEditor();
    ASSERT_NE(comment, nullptr);
    QTest::keyClicks(comment, "Pole");
    QTest::keyClick(comment, Qt::Key_Return);
    // A null comment editor means that none is open: Return has taken the text into column 0 and
    // closed the field.
    EXPECT_EQ(grid.GetCommentEditor(), nullptr);
    EXPECT_EQ(grid.GetItemText(1, 0), "Pole");
    EXPECT_EQ(Sent(DM_ModifyCompetitor), 0u) << "the comment is written by a later save";

    // Escape leaves the comment and the editor open.
    Select(grid, 1);
    editor->OnCommand(CStartingGridListCtrl::kEditComment);
    ASSERT_NE(grid.GetCommentEditor(), nullptr);
    QTest::keyClicks(grid.GetCommentEditor(), "Back row");
    // The comment field has to use up this Escape. If it reached the dialog, the dialog would
    // close and drop the pending comment "Pole" as well.
    QTest::keyClick(grid.GetCommentEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid.GetItemText(1, 0), "Pole");
    EXPECT_TRUE(editor->isVisible());

    // A line break is refused with a message.
    EXPECT_FALSE(grid.SetComment(1, "Pole\nposition"));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "A grid comment is printed on one line: it cannot hold a line break.");
    EXPECT_EQ(grid.GetItemText(1, 0), "Pole");

    QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 2)->GetGridComment(), "Pole");
    // The comment alone makes the rider count as changed: no place has moved, yet Close writes one
    // competitor message.
    EXPECT_EQ(Sent(DM_ModifyCompetitor), 1u);
}

TEST_F(StartingGridDialogTest, PrintsWithTheFourTemplatesAndExportsTheGridAsShown) {
    Script({1, 2, 4});
    // The shared dialog library has to exist while the print commands run; it is destroyed after
    // the last of them.
    CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    // A move, which printing saves first: the printed grid reads the records.
    Select(editor->Grid(), 0);
    // Positions 1, 2, 4 open as 12-3. Sending rider 1 to the back gives 2-31, the order the
    // exported file has to show.
    editor->OnCommand(CStartingGridListCtrl::kSendToBack);
    m_echo.Answer();
    const size_t saved = Sent(DM_ModifyCompetitor);

    struct Case {
        uint32_t command;
        const char* templateName;
    };
    const Case cases[] = {
        {CStartingGridDialog::kPrint, "StartingGrid.PMT"},
        {CStartingGridDialog::kPrintLandscape, "StartingGridLandscape.PMT"},
        {CStartingGridDialog::kPrintNumbers, "StartingGridReduced.PMT"},
        {CStartingGridDialog::kPrintList, "StartingGridList.PMT"},
    };
    for (const Case& c : cases) {
        // Each command is checked alone: without clearing, the dialogs of earlier templates would
        // be counted too.
        m_dialogs.made.clear();
        editor->OnCommand(c.command);
        const std::vector<const FakeDialogs::Made*> printed =
            m_dialogs.MadeOf("CPrintTemplateDialog");
        ASSERT_EQ(printed.size(), 1u) << c.templateName;
        EXPECT_EQ(printed[0]->args.text, c.templateName);
        EXPECT_EQ(printed[0]->parameters.GetInt64Value("UniqueID"), kRun) << c.templateName;
    }
    EXPECT_EQ(Sent(DM_ModifyCompetitor), saved) << "nothing more to write";
    CDialogLib::Destroy();

    Select(editor->Grid(), 0);
    editor->OnCommand(CStartingGridListCtrl::kEditComment);
    // A comma and quotation marks in one comment: the export has to quote the cell for it to come
    // back as a single one.
    QTest::keyClicks(editor->Grid().GetCommentEditor(), "Pole, \"wet\"");
    QTest::keyClick(editor->Grid().GetCommentEditor(), Qt::Key_Return);
    TempDir folder;
    const std::string path = (folder.Path() / "grid.csv").string();
    m_services.fileDialog.answers = {{true, path, 0}};
    editor->OnCommand(CStartingGridDialog::kExport);
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    const CRun* run = m_echo.Comm().FindRun(kRun);
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Save starting grid for " + run->GetRunName());
    // Read as bytes, so that line ends reach the reader as they were written.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const ExportedList::Csv csv = ExportedList::ReadCsv(bytes.str());
    ASSERT_TRUE(csv.read);
    // The empty place is a row of five empty cells, without a position, but it still counts: the
    // next rider has 3 and not 2. Rider 2's comment is the one on screen, not yet saved.
    EXPECT_EQ(csv.records, (std::vector<ExportedList::Cells>{
                               {"Start Pos", "No.", "Name", "Class", "Comment"},
                               {"1", "2", "Rider B", "MX1", "Pole, \"wet\""},
                               {"", "", "", "", ""},
                               {"3", "3", "Rider C", "MX1", ""},
                               {"4", "1", "Rider A", "MX1", ""},
                           }));
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 2)->GetGridComment(), "")
        << "the export does not save";
}

TEST_F(StartingGridDialogTest, TheDialogHelperOpensTheEditorAndRunsTheWizardItAsksFor) {
    Script({1, 2});
    if (CModifyRun* change = m_echo.Comm().ModifyRun(kRun)) {
        // With this setting the helper opens the editor at once. In the merge test, where it is
        // not set, the wizard comes first.
        change->GetExtraSettings().SetString("StartingGridCreated", "1");
        m_echo.Comm().CommitChanges(0, 0);
    }
    m_echo.Answer();
    const size_t written = Sent(DM_ModifyCompetitor);
    m_dialogs.answers["CStartingGridWizardDialog"] = {{IDOK, false, kRun}};

    // The operator asks for the wizard in the first editor and closes the second.
    std::vector<std::string> seen;
    // OpenStartingGrid returns only after the last dialog has closed, so a repeating timer acts
    // from inside its event loops. Ticks that find no loaded editor on top do nothing and wait for
    // the next.
    QTimer operatorActs;
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        auto* editor = dynamic_cast<CStartingGridDialog*>(QApplication::activeModalWidget());
        if (editor == nullptr || !editor->IsLoaded()) {
            return;
        }
        seen.push_back(Grid(editor->Grid()));
        // The grid is noted before acting, so the count tells which editor this is: 1 for the
        // first, which asks for the wizard, and 2 for the one opened after it.
        if (seen.size() == 1) {
            editor->OnCommand(CStartingGridDialog::kWizard);
        } else {
            QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
        }
    });
    operatorActs.start(10);
    DebugCapture log;
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    lib.OpenStartingGrid(kRun);
    operatorActs.stop();

    EXPECT_EQ(seen, (std::vector<std::string>{"12", "12"}));
    EXPECT_EQ(m_dialogs.ShownClasses(), std::vector<std::string>{"CStartingGridWizardDialog"});
    EXPECT_FALSE(log.AnyStartsWith("dialog not built"));
    EXPECT_EQ(Sent(DM_ModifyCompetitor), written) << "opened and closed twice, nothing edited";
}

TEST_F(StartingGridDialogTest, AMergeOpensItsOwnEmptyGridThatWritesNothing) {
    Script({1, 2});
    CModifyMerge merge;
    merge.SetId(kMerge);
    merge.SetName("Overall");
    merge.SetEventId(RMCommFixture::kEvent);
    // The merge arrives as a message from the server would, so the console holds it as a record of
    // its own before the editor looks for it.
    m_echo.Deliver(DM_AddMerge, [&merge](CVxBuffer& b) { WriteVxObject(b, merge); });
    ASSERT_NE(m_echo.Comm().FindMerge(kMerge), nullptr);
    // The sum of three counts: as messages only add up, an unchanged sum means that none of the
    // three kinds was sent.
    const auto writes = [this] {
        return Sent(DM_ModifyCompetitor) + Sent(DM_ModifyRun) + Sent(DM_ModifyMerge);
    };
    const size_t written = writes();

    // The dialog helper asks the wizard first; it worked on the merge, so the editor follows.
    m_dialogs.answers["CStartingGridWizardDialog"] = {{IDOK, false, kMerge}};
    std::vector<std::string> seen;
    QTimer operatorActs;
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        auto* editor = dynamic_cast<CStartingGridDialog*>(QApplication::activeModalWidget());
        if (editor == nullptr || !editor->IsLoaded()) {
            return;
        }
        // One text for two facts: the rows, and " save" behind them when Save is enabled. An empty
        // entry thus means no rows and a disabled button, and a single entry means the editor
        // opened once.
        seen.push_back(Grid(editor->Grid()) + (editor->SaveButton().isEnabled() ? " save" : ""));
        // Every command that saves, then Close: a merge holds no competitors of a run.
        editor->OnCommand(CStartingGridDialog::kInvertGrid);
        // A header change is what makes Close write the settings of a run; for a merge it must
        // send nothing.
        editor->HeaderCombo().SetWindowTextUtf8("Overall");
        QTest::mouseClick(editor->GetDlgItem(IDOK), Qt::LeftButton);
    });
    operatorActs.start(10);
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    lib.OpenStartingGrid(kMerge);
    operatorActs.stop();
    EXPECT_EQ(seen, std::vector<std::string>{""}) << "an empty grid, Save disabled";
    ASSERT_EQ(m_dialogs.ShownClasses(), std::vector<std::string>{"CStartingGridWizardDialog"});
    const std::vector<const FakeDialogs::Made*> wizards =
        m_dialogs.MadeOf("CStartingGridWizardDialog");
    ASSERT_EQ(wizards.size(), 1u);
    EXPECT_EQ(wizards[0]->args.id, kMerge);
    EXPECT_EQ(writes(), written) << "nothing written for the merge or the run";

    // Printed with the merge's id, which the printed grid reads.
    CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    std::unique_ptr<CStartingGridDialog> editor = Editor(kMerge);
    EXPECT_EQ(editor->windowTitle().toStdString(), "Starting grid editor");
    m_dialogs.made.clear();
    editor->OnCommand(CStartingGridDialog::kPrint);
    const std::vector<const FakeDialogs::Made*> printed = m_dialogs.MadeOf("CPrintTemplateDialog");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0]->parameters.GetInt64Value("UniqueID"), kMerge);
    CDialogLib::Destroy();
    EXPECT_EQ(writes(), written);
}

TEST_F(StartingGridDialogTest, Screenshot) {
    Script({{"7", "Anna", "Berg", "MX1", 1, "Pole"},
            {"23", "Jonas", "Lind", "MX2", 2},
            {"4", "Ella", "Strand", "MX1", 4, "Wildcard"},
            {"118", "Oskar", "Nyberg", "MX2", 5},
            {"61", "Maja", "Holm", "MX1", 6},
            {"9", "Lukas", "Ek", "MX2", 7}});
    std::unique_ptr<CStartingGridDialog> editor = Editor();
    // Position 3 is free, so row 2 is an empty place and row 3 is number 4, who starts fourth.
    Select(editor->Grid(), 3);
    const std::string shot = Screenshot::Write(*editor, "championship", "starting-grid");
    // Only an empty picture fails here; the look of the editor is not compared with anything.
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
}

}  // namespace
