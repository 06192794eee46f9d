// The points scheme list and editor offscreen over schemes that a scripted file server holds:
// the list opened by its registered name as the console's command opens it, its wait for the
// schemes, and the editor's typed points, with the screenshots of both.
#include "console/championship/PointSchemesDialog.h"
#include "console/championship/PointsEditDialog.h"

#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/PointSchemesListCtrl.h"
#include "console/championship/PointSchemesModel.h"
#include "console/championship/PointsEditListCtrl.h"
#include "console/championship/PointsEditModel.h"
#include "console/championship/PointsScheme.h"
#include "console/championship/PointsSchemeList.h"
#include "core/comm/WFComm.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/support/DebugCapture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using Championship::CPointsSchemeList;

// Each test has its own connection to a server whose folder is the files map, with a club table
// and the two built-in kinds in it. What the dialogs ask of the server waits in the fake module
// until Answer() lets the script reply, so a test decides when the schemes arrive. One test goes
// through the console's modal command and acts from a timer, while the others show the dialogs
// without a modal loop and call InitDialog themselves.
constexpr uint16_t kFileServer = 1;

// Runs the event loop until the condition holds; false when it never did.
bool WaitFor(const std::function<bool()>& condition) {
    // The cap only bounds a failing run. The condition is tested before any event is processed, so
    // one that already holds returns at once.
    const QDeadlineTimer cap(30000);
    while (!condition()) {
        if (cap.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class PointsSchemeDialogsTest : public ::testing::Test {
protected:
    // The application object has to exist before any widget is made. The members below are
    // constructed before this body runs, so none of them may be a widget.
    PointsSchemeDialogsTest() {
        OffscreenApplication::Get();
        m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        // The half point in third place shows that fractions survive: this table becomes the row
        // text "25 20 16.5" in the list.
        m_server.files["Points\\Club.xml"] =
            "<POINTS name=\"Club\" assigntype=\"0\"><POS pos=\"1\" points=\"25\"/>"
            "<POS pos=\"2\" points=\"20\"/><POS pos=\"3\" points=\"16.5\"/></POINTS>";
        // For assign types 1 and 2 the name in the file is not what the list shows: "a" and "d"
        // appear as the built-in ascending and descending schemes.
        m_server.files["Points\\Ascending.xml"] = "<POINTS name=\"a\" assigntype=\"1\"/>";
        m_server.files["Points\\Descending.xml"] = "<POINTS name=\"d\" assigntype=\"2\"/>";
        RegisterChampionshipDialogs();
    }

    void Answer() { m_server.AnswerAll(m_module, m_comm); }

    // The list as the console's command makes it.
    std::unique_ptr<CPointSchemesDialog> Create() {
        DialogArgs args;
        args.wfComm = &m_comm;
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CPointSchemesDialog", args);
        // The cast is done while the factory's pointer still owns the dialog, so a wrong type is
        // deleted on return. Ownership moves to the result only after the cast has succeeded.
        auto* dialog = dynamic_cast<CPointSchemesDialog*>(made.get());
        // An ASSERT cannot stand here because it returns no value from a function that has to
        // return one, hence the separate null check.
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) {
            return nullptr;
        }
        made.release();
        return std::unique_ptr<CPointSchemesDialog>(dialog);
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    FakeModule m_module;
    // The connection is given the module's address, so the module is declared before it and
    // outlives it.
    CWFComm m_comm{&m_module};
    FileServerScript m_server;
};

TEST_F(PointsSchemeDialogsTest, TheConsolesCommandOpensTheListInManageMode) {
    // The operator looks at the list once the schemes are there, then closes it.
    bool waited = false;
    std::vector<std::string> rows;
    bool manage = false;
    QTimer operatorActs;
    // ShowPointsSchemesDialog blocks in the modal loop, so the operator's part has to run from
    // this timer inside that loop. The locals captured by reference outlive it.
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CPointSchemesDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // No rows means the schemes have not arrived. This tick notes the wait cursor and answers,
        // and a later tick finds the rows.
        if (dialog->List().GetItemCount() == 0) {
            waited = waited || QApplication::overrideCursor() != nullptr;
            Answer();
            return;
        }
        for (int row = 0; row < dialog->List().GetItemCount(); ++row) {
            rows.push_back(dialog->List().GetItemText(row, 0) + "|" +
                           dialog->List().GetItemText(row, 1));
        }
        manage = dialog->Model()->IsManageMode();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(
            Screenshot::IsNotBlank(Screenshot::Write(*dialog, "championship", "points-schemes")));
        // Closing is what ends the modal call below. Rejecting makes it return IDCANCEL.
        dialog->reject();
    });
    operatorActs.start(10);
    DebugCapture log;
    CDialogLib lib(nullptr, nullptr, &m_comm, nullptr, nullptr);
    EXPECT_EQ(lib.ShowPointsSchemesDialog(), IDCANCEL);
    operatorActs.stop();

    EXPECT_TRUE(waited) << "the wait cursor shows until the schemes are there";
    EXPECT_EQ(rows, (std::vector<std::string>{"Club|25 20 16.5", "Built-in: Ascending scheme|",
                                              "Built-in: Descending scheme|"}));
    EXPECT_TRUE(manage);
    EXPECT_FALSE(log.AnyStartsWith("dialog not built"));
}

TEST_F(PointsSchemeDialogsTest, AnEmptyFolderLeavesNoWaitCursor) {
    m_server.files.clear();
    // Answered after the dialog shows, and before.
    for (const bool answerFirst : {false, true}) {
        SCOPED_TRACE(answerFirst);
        std::unique_ptr<CPointSchemesDialog> dialog = Create();
        ASSERT_NE(dialog, nullptr);
        if (answerFirst) {
            Answer();
        }
        dialog->show();
        dialog->InitDialog();
        Answer();
        // Override cursors are a stack for the whole application, so a null here means each one
        // set was restored, and one left by the first pass would show in the second.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(dialog->List().GetItemCount(), 0);
        dialog->hide();
    }
}

TEST_F(PointsSchemeDialogsTest, TheEditorTypesPointsRowAfterRow) {
    CPointsSchemeList list(m_comm, m_module, nullptr);
    ASSERT_TRUE(list.RequestFileList());
    // The schemes have to be read before FindByName below can return the one to edit.
    Answer();
    CPointsEditDialog editor;
    editor.SetData(nullptr, &list);
    editor.SetScheme(list.FindByName("Club"));
    editor.show();
    editor.InitDialog();
    CPointsEditListCtrl& rows = editor.List();
    // Three table entries and one empty row after them for typing the next.
    ASSERT_EQ(rows.GetItemCount(), 4);
    EXPECT_EQ(rows.GetItemText(2, 0), "16.5");
    EXPECT_EQ(rows.GetItemText(2, 1), "3");

    // Typed into the last row, Return appends a row and the next edit starts by itself.
    rows.EditRow(3);
    ASSERT_TRUE(rows.IsEditing());
    rows.Editor()->setText("12,5");
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(rows.Editor(), &enter);
    // The next edit starts from the event loop and not within the key press, so the test has to
    // pump events until it does.
    ASSERT_TRUE(WaitFor([&rows] { return rows.IsEditing(); }));
    EXPECT_EQ(rows.GetItemCount(), 5);
    // The cell keeps the comma as typed. Only BuildTable below turns it into 12.5.
    EXPECT_EQ(rows.GetItemText(3, 0), "12,5");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(editor, "championship", "points-edit")));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(rows.Editor(), &escape);
    EXPECT_FALSE(rows.IsEditing());
    editor.hide();
    // Of the five rows the last is still empty and gives no entry, so four values remain.
    EXPECT_EQ(editor.Model()->BuildTable(), (std::vector<double>{25, 20, 16.5, 12.5}));
}

}  // namespace
