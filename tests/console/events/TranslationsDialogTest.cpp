// The club transponders window offscreen over a scripted result manager and a scripted decoder
// manager: opened by name, it lists the translations and offers the appliance tasks only with a
// decoder-manager client; a write to the appliance disables it until the answer, ten seconds
// without one (manual clock) or the connection going, each with its message; short numbers that
// are no numbers are reported; imports report bad lines and damaged files; an export adds
// ".txt" and reports a file it cannot write; delete sends the deletions; new, edit, double click
// and the list's menu open the translation editor. Writes its screenshot.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/ApplianceTranslations.h"
#include "console/events/EventDialogs.h"
#include "console/events/TranslationsDialog.h"
#include "console/events/TranslationsListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyTxTranslation.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <QAbstractItemModel>
#include <QPoint>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Dialog = CTranslationsDialog;

// Each test starts from the same four translations, which the constructor commits through the
// scripted result manager. Open then puts a window over them, the test drives it with OnCommand,
// and m_echo.Answer() or a call on m_server plays the other side. Message boxes, file dialogs and
// menus end up in m_services, where the test reads what was shown or queues what is chosen.
class TranslationsDialogTest : public testing::Test {
protected:
    TranslationsDialogTest() {
        // Qt needs its application object before the first widget exists, so this comes before
        // anything that could make one.
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        // The current style table is a global pointer to a member of this fixture, so the
        // destructor has to take it back.
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        // The ids are collected first and deleted in a second loop, so that the walk with GetFirst
        // and GetNext is over before the list changes.
        std::vector<uint32_t> loaded;
        for (CBaseTxTranslation* t = Comm().GetFirstTxTranslation(); t != nullptr;
             t = Comm().GetNextTxTranslation()) {
            loaded.push_back(t->GetId());
        }
        for (const uint32_t id : loaded) {
            Comm().DeleteTxTranslation(id);
        }
        // Each entry has a purpose: "A1" is the short number that a write reports, 0x6000000 +
        // 112345 is shown as CF-12345, and the four numbers sort differently as text (101, 12, 7,
        // A1) than by their digits (1, 7, 12, 101).
        for (const auto& [number, code] : std::vector<std::pair<std::string, uint32_t>>{
                 {"12", 1234567}, {"7", 0x6000000 + 112345}, {"A1", 2500000}, {"101", 16384}}) {
            CModifyTxTranslation* added = Comm().NewTxTranslation();
            added->SetId(code);
            added->SetText(number);
        }
        // The additions are committed and answered here, so the window opens on a settled list and
        // later Answer calls concern the test's own changes.
        Comm().CommitChanges(0, 0);
        m_echo.Answer();
        m_server.Connect({}, {});
    }
    // The body of a destructor runs before the members go, so the global pointer is cleared while
    // m_styles still exists.
    ~TranslationsDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }
    CRMComm& Comm() { return m_echo.Comm(); }

    // Makes the window through the factory, shows it and returns once its four rows are there. The
    // caller owns the result, and a Dialog reference taken from it is good only while that pointer
    // lives.
    std::unique_ptr<IFactoryDialog> Open(bool withDecoderManager) {
        RegisterEventDialogs();
        DialogArgs args;
        args.rmComm = &Comm();
        args.dmComm = withDecoderManager ? &m_server.Comm() : nullptr;
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CTranslationsDialog", args);
        // A dynamic_cast of null gives null, so this one check covers both a name the factory does
        // not know and a window of another type.
        auto* dialog = dynamic_cast<Dialog*>(made.get());
        if (dialog == nullptr) {
            ADD_FAILURE() << "not built";
            return made;
        }
        dialog->show();
        m_echo.Answer();
        // The rows are awaited in the event loop, because the list need not be filled when show
        // and Answer return.
        EXPECT_TRUE(ProcessEventsUntil([dialog] { return dialog->List().GetItemCount() == 4; }));
        return made;
    }
    // A task that is absent counts as disabled, so a false result does not tell a missing task
    // from a greyed one.
    static bool TaskEnabled(Dialog& dialog, uint32_t command) {
        const TasksModel::Task* task = dialog.Tasks().Tasks().FindTask(command);
        return task != nullptr && task->enabled;
    }
    // Gives the texts in the order they were shown, from the start of the test, so back() is the
    // newest message.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const FakeMessageBox::Shown& shown : m_services.messageBox.shown) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    // These members are destroyed after the test body's local windows, so a window made in a test
    // never outlives the managers it works on.
    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    DecoderManagerScript m_server;
    TempDir m_folder;
};

TEST_F(TranslationsDialogTest, ListsTheTranslationsAndOffersTheApplianceOnlyWithItsClient) {
    std::unique_ptr<IFactoryDialog> made = Open(true);
    auto& dialog = dynamic_cast<Dialog&>(*made);
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Club Transponders");
    // Sorted on the number in the short number's digits.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"A1", "2500000"}, {"7", "CF-12345"}, {"12", "1234567"}, {"101", "16384"}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(dialog.List().GetItemTextUtf8(row, 0), rows[static_cast<size_t>(row)].first);
        EXPECT_EQ(dialog.List().GetItemTextUtf8(row, 1), rows[static_cast<size_t>(row)].second);
    }
    EXPECT_TRUE(TaskEnabled(dialog, Dialog::kWriteToAppliance));
    EXPECT_TRUE(TaskEnabled(dialog, Dialog::kReadFromAppliance));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "translations")));

    // The second window opens while the first still lives, over the same result manager but with a
    // null decoder-manager client.
    std::unique_ptr<IFactoryDialog> without = Open(false);
    auto& bare = dynamic_cast<Dialog&>(*without);
    EXPECT_FALSE(TaskEnabled(bare, Dialog::kWriteToAppliance));
    EXPECT_FALSE(TaskEnabled(bare, Dialog::kReadFromAppliance));
    // Forgets what was sent so far, so the empty list below speaks only for the two commands that
    // follow.
    m_server.ClearSent();
    // OnCommand goes past the disabled tasks, so the window itself has to refuse a command it
    // cannot carry out.
    bare.OnCommand(Dialog::kWriteToAppliance);
    bare.OnCommand(Dialog::kReadFromAppliance);
    EXPECT_TRUE(m_server.SentIds().empty());
    // A write that had started would have disabled the window, so being enabled shows that it
    // waits for nothing.
    EXPECT_TRUE(bare.isEnabled());
}

TEST_F(TranslationsDialogTest, AWriteDisablesTheWindowUntilItsAnswer) {
    std::unique_ptr<IFactoryDialog> made = Open(true);
    auto& dialog = dynamic_cast<Dialog&>(*made);
    dialog.OnCommand(Dialog::kWriteToAppliance);
    EXPECT_EQ(m_server.SentIds(), std::vector<uint16_t>{0x0130});
    EXPECT_FALSE(dialog.isEnabled());
    // The short number "A1" is reported, yet the message to the appliance went out all the same:
    // the report does not stop the write.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("\"A1\""), std::string::npos);
    // The argument is the appliance's result: 1 leads to the success message, 0 further down to
    // the failure message.
    m_server.TranspondersWritten(1);
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(Messages().back(), "Exported club transponders successfully.");

    // The second write from the same window works only if the first answer has ended the waiting
    // state.
    dialog.OnCommand(Dialog::kWriteToAppliance);
    m_server.TranspondersWritten(0);
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(Messages().back(), "Failed to export club transponders.");
    // The mask picks the error icon's bits out of the style, so other style flags do not matter
    // here.
    EXPECT_EQ(m_services.messageBox.shown.back().style & MB_ICONERROR, unsigned{MB_ICONERROR});
}

TEST_F(TranslationsDialogTest, AWriteWithoutAnswerOrConnectionEnablesTheWindowAgain) {
    // The manual clock is in place before the window and its write, so the start of the wait and
    // the later check read the same time, which moves only through Advance.
    CManualClock clock(1'000'000'000);
    std::unique_ptr<IFactoryDialog> made = Open(true);
    auto& dialog = dynamic_cast<Dialog&>(*made);
    dialog.OnCommand(Dialog::kWriteToAppliance);
    ASSERT_FALSE(dialog.isEnabled());
    // Advances by exactly the limit, so a wait that has lasted the full time already counts as
    // expired.
    clock.Advance(ApplianceTranslations::kAnswerTimeoutUs);
    // The window finds the expiry while events are processed, so the test has to run the event
    // loop instead of looking at once.
    EXPECT_TRUE(ProcessEventsUntil([&dialog] { return dialog.isEnabled(); }));
    // back() is needed because each write first shows its report on "A1", which comes before this
    // message.
    EXPECT_NE(Messages().back().find("did not answer within 10 seconds"), std::string::npos);

    dialog.OnCommand(Dialog::kWriteToAppliance);
    ASSERT_FALSE(dialog.isEnabled());
    // The loss of the connection works inside this call: the next line finds the window enabled
    // without any event processing.
    m_server.LoseServer();
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_NE(Messages().back().find("connection to the J6 Server was lost"), std::string::npos);

    // Nothing can go out now: said at once, the window stays usable.
    dialog.OnCommand(Dialog::kWriteToAppliance);
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(Messages().back(), "There is no connection to the J6 Server. Nothing was sent.");
}

TEST_F(TranslationsDialogTest, ImportsReportBadLinesAndDamagedFiles) {
    std::unique_ptr<IFactoryDialog> made = Open(true);
    auto& dialog = dynamic_cast<Dialog&>(*made);
    const std::string text = (m_folder.Path() / "club.txt").string();
    // The middle line is the bad one. Its neighbours still come in, so the list grows from 4 to 6
    // rows and one refused line does not stop the import.
    WriteFile(text, "20\t3000000\r\n12345\t3000001\r\n21\t3000002\r\n");
    const std::string damaged = (m_folder.Path() / "club.bin").string();
    // The length is given because the text starts with zero bytes; without it the string would end
    // at the first of them and be empty.
    WriteFile(damaged, std::string("\0\0\x05\0\0\0", 6));
    // The answers are used up in order, one for each import command below.
    m_services.fileDialog.answers.push_back({true, text, 0});
    m_services.fileDialog.answers.push_back({true, damaged, 1});
    dialog.OnCommand(Dialog::kImport);
    m_echo.Answer();
    EXPECT_EQ(m_services.fileDialog.asked.at(0).title, "Open file");
    EXPECT_EQ(Messages(), std::vector<std::string>{"One or more competitors are not imported."});
    EXPECT_NE(Comm().FindTxTranslation(3000000), nullptr);
    EXPECT_NE(Comm().FindTxTranslation(3000002), nullptr);
    EXPECT_TRUE(ProcessEventsUntil([&dialog] { return dialog.List().GetItemCount() == 6; }));

    dialog.OnCommand(Dialog::kImport);
    EXPECT_EQ(Messages().back(),
              "The file holds fewer club transponders than it announces. Nothing was imported.");
}

TEST_F(TranslationsDialogTest, ExportAddsTheExtensionAndReportsAFileItCannotWrite) {
    std::unique_ptr<IFactoryDialog> made = Open(true);
    auto& dialog = dynamic_cast<Dialog&>(*made);
    // The chosen name has no extension, and the file is read back under the name with ".txt"
    // added.
    const std::string chosen = (m_folder.Path() / "club").string();
    m_services.fileDialog.answers.push_back({true, chosen, 0});
    dialog.OnCommand(Dialog::kExport);
    EXPECT_EQ(m_services.fileDialog.asked.at(0).title, "Save translation file");
    const std::string written = ReadFile(chosen + ".txt");
    // Each line is the short number, a tab, the code as the list shows it and CR LF, so the second
    // code is written as CF-12345 and not as its plain number.
    EXPECT_NE(written.find("12\t1234567\r\n"), std::string::npos);
    EXPECT_NE(written.find("7\tCF-12345\r\n"), std::string::npos);
    // A successful export to a file shows no message, unlike a write to the appliance.
    EXPECT_TRUE(Messages().empty());

    // The folder "missing" is never made, so the file cannot be created. The name already ends in
    // ".txt", so the message must quote it unchanged.
    const std::string nowhere = (m_folder.Path() / "missing" / "club.txt").string();
    m_services.fileDialog.answers.push_back({true, nowhere, 0});
    dialog.OnCommand(Dialog::kExport);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "The file " + nowhere +
                                 " could not be written. The club transponders were not exported.");
}

TEST_F(TranslationsDialogTest, DeleteSendsTheSelectedTranslationsDeletions) {
    std::unique_ptr<IFactoryDialog> made = Open(true);
    auto& dialog = dynamic_cast<Dialog&>(*made);
    dialog.List().SetRowSelected(0, true);
    dialog.List().SetRowSelected(1, true);
    // The codes are copied before the command, since the rows and their selection disappear with
    // the deletion.
    const std::vector<uint32_t> selected = dialog.List().GetSelectedCodes();
    ASSERT_EQ(selected.size(), 2u);
    // The constructor has already deleted the translations that came with the loaded data, so only
    // the growth of this journal counts.
    const size_t before = m_echo.JournalOf(0x0082).size();
    dialog.OnCommand(Dialog::kDelete);
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(0x0082).size() - before, 2u);
    for (const uint32_t code : selected) {
        EXPECT_EQ(Comm().FindTxTranslation(code), nullptr);
    }
    EXPECT_TRUE(ProcessEventsUntil([&dialog] { return dialog.List().GetItemCount() == 2; }));
}

TEST_F(TranslationsDialogTest, NewEditDoubleClickAndTheMenuOpenTheEditor) {
    // Made directly: the stand-ins take the editor's name while they live.
    Dialog dialog;
    dialog.SetData(nullptr, &Comm(), &m_server.Comm());
    dialog.show();
    m_echo.Answer();
    ASSERT_TRUE(ProcessEventsUntil([&dialog] { return dialog.List().GetItemCount() == 4; }));
    FakeDialogs editors;
    auto openedIds = [&editors] {
        std::vector<uint32_t> ids;
        for (const FakeDialogs::Made* made : editors.MadeOf("CTranslationDialog")) {
            ids.push_back(made->args.id);
        }
        return ids;
    };
    dialog.OnCommand(Dialog::kEdit);
    EXPECT_TRUE(openedIds().empty()) << "nothing selected";
    dialog.OnCommand(Dialog::kNew);
    // Row 2 is short number "12" in the sorted list, which is why the editor is expected to get
    // 1234567.
    dialog.List().SetRowSelected(2, true);
    dialog.OnCommand(Dialog::kEdit);
    // The view's signal is emitted by hand with the row's index, so no mouse position has to hit
    // the row.
    emit dialog.List().doubleClicked(dialog.List().model()->index(2, 0));
    // New passes kNoId, while Edit and the double click each pass the code of row 2.
    EXPECT_EQ(openedIds(), (std::vector<uint32_t>{DialogArgs::kNoId, 1234567, 1234567}));

    // The menu: Modify only for one row, Delete for any; the choice is carried out.
    m_services.menuRunner.choices = {Dialog::kModifyMenu};
    emit dialog.List().customContextMenuRequested(QPoint(5, 5));
    // Adds row 3 (101, code 16384) to the selection, so the second menu is opened over two rows.
    dialog.List().SetRowSelected(3, true);
    m_services.menuRunner.choices = {Dialog::kDeleteMenu};
    emit dialog.List().customContextMenuRequested(QPoint(5, 5));
    m_echo.Answer();
    ASSERT_EQ(m_services.menuRunner.shown.size(), 2u);
    // What the two menus must allow: the first has one row selected, the second has two, which
    // turns Modify off and leaves Delete on.
    struct Expected {
        bool modify;
        bool remove;
    };
    const Expected expected[] = {{true, true}, {false, true}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<ZMenuItem>& items = m_services.menuRunner.shown[i];
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].text, "&Add Club Transponder");
        EXPECT_TRUE(items[0].enabled);
        EXPECT_EQ(items[1].enabled, expected[i].modify);
        EXPECT_EQ(items[2].enabled, expected[i].remove);
    }
    // Three editors came from the commands and the double click and one from Modify in the menu;
    // Delete opens none.
    EXPECT_EQ(openedIds().size(), 4u);
    // Both selected rows are gone, so Delete in the menu acts on the whole selection and not on
    // one row alone.
    EXPECT_EQ(Comm().FindTxTranslation(1234567), nullptr);
    EXPECT_EQ(Comm().FindTxTranslation(16384), nullptr);
}

}  // namespace
