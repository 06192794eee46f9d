// The backup and restore wizard offscreen: the create mode's first page and its run to the end
// with a scripted archiver and server, the restore mode's code-page page for an older backup,
// and a computer without the archiver.
#include "console/setup/DataManagementDialog.h"

#include "console/setup/IBackupServer.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/archive/IArchiver.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Dialog = CDataManagementDialog;
using Model = CDataManagementModel;

// A run that is over before anyone polls it, so the wizard picks up its result at the first poll.
class EndedRun : public IArchiveOperation {
public:
    explicit EndedRun(int status) : m_status(status) {}
    bool Poll() override { return true; }
    void Wait() override {}
    int Status() const override { return m_status; }
    const std::string& Error() const override { return m_error; }

private:
    int m_status;
    std::string m_error;
};

// Writes the archive it is asked for and ends at once.
class WritingArchiver : public IArchiver {
public:
    // Reads a public flag, which a test changes before it makes the dialog.
    bool IsAvailable() const override { return available; }
    // The file has to appear on disk, because the model counts a run that leaves no archive as
    // failed, whatever its status. The temporary stream closes at the end of its statement, so the
    // file is complete before the run is handed back.
    std::unique_ptr<IArchiveOperation> Create(const std::string& archive, const std::string&,
                                              const std::vector<std::string>&,
                                              const std::vector<std::string>&) override {
        std::ofstream(archive) << "archive";
        created.push_back(archive);
        return std::make_unique<EndedRun>(kArchiveOk);
    }
    std::unique_ptr<IArchiveOperation> Extract(const std::string&, const std::string&,
                                               const std::vector<std::string>&) override {
        return std::make_unique<EndedRun>(kArchiveOk);
    }
    bool List(const std::string&, std::vector<ArchiveMember>&, std::string&) override {
        return false;
    }
    bool available = true;
    std::vector<std::string> created;
};

class CountingServer : public IBackupServer {
public:
    // Counts the call and returns true in one expression. True stands for a request that went out;
    // the server's result comes later, through OnBackupCreated.
    bool CreateBackup(const std::string&) override { return ++creates > 0; }
    // Keeps the code page of each check request, so an empty list proves that no restore reached
    // the server.
    bool RestoreData(const std::string&, int32_t codePage) override {
        checked.push_back(codePage);
        return true;
    }
    bool RestoreBackup(const std::string&, int32_t, int32_t) override { return true; }
    int creates = 0;
    std::vector<int32_t> checked;
};

class DataManagementDialogTest : public ::testing::Test {
protected:
    // The current style table is one shared pointer, set here before a test makes its dialog.
    // TearDown resets it because m_styles goes away with the fixture.
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        fs::create_directories(m_work);
    }
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // The dialog works on the fixture's own server and archiver, so a test can script them
    // beforehand and read them afterwards.
    std::unique_ptr<Dialog> Make(Model::Mode mode) {
        return std::make_unique<Dialog>(mode, nullptr, m_server, m_work.string(), m_archiver,
                                        nullptr, nullptr);
    }
    // Qt ignores click() on a disabled button, so a step that should be enabled but is not shows
    // up in the checks that follow. The id must belong to a button, as the cast is not checked.
    static void Click(Dialog& dialog, int id) {
        dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
    }
    // Tries an edit field, then a button, and takes anything else for a static text, so the id
    // must name one of these three.
    static std::string TextOf(Dialog& dialog, int id) {
        QWidget* control = dialog.GetDlgItem(id);
        if (auto* edit = dynamic_cast<CUTF8Edit*>(control))
            return edit->text().toStdString();
        if (auto* button = dynamic_cast<QAbstractButton*>(control))
            return button->text().toStdString();
        return dynamic_cast<CUTF8Static*>(control)->GetWindowTextUtf8();
    }
    // Qt reports a control as visible only while its parents are too, so the dialog must be shown
    // before this is asked.
    static bool Shown(Dialog& dialog, int id) { return dialog.GetDlgItem(id)->isVisible(); }

    // Members are built in the order they are declared, so the application exists before anything
    // below that may need it.
    bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    FakeServices m_services;
    TempDir m_dir;
    // Uses m_dir, so it must stay declared after it.
    fs::path m_work = m_dir.Path() / "work";
    WritingArchiver m_archiver;
    CountingServer m_server;
};

TEST_F(DataManagementDialogTest, CreateModeRunsToTheEnd) {
    auto dialog = Make(Model::Mode::kCreate);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Create Backup Wizard");
    EXPECT_EQ(TextOf(*dialog, Dialog::kTitleId), "Create a backup");
    EXPECT_TRUE(Shown(*dialog, Dialog::kBackupLogId));
    EXPECT_FALSE(Shown(*dialog, Dialog::kRestoreEventsId));
    EXPECT_FALSE(Shown(*dialog, Dialog::kCodePageListId));
    // Next stays disabled until a file is chosen, and there is no page to go back to yet.
    EXPECT_FALSE(dialog->GetDlgItem(Dialog::kNextId)->isEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(Dialog::kBackId)->isEnabled());

    const std::string chosen = (m_dir.Path() / "Race Day").string();
    // The answer is queued before the click, because the file dialog is asked and answered during
    // the click.
    m_services.fileDialog.answers.push_back({true, chosen, 0});
    Click(*dialog, Dialog::kBrowseId);
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].kind, "save");
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Select a file to backup to");
    // The chosen name had no extension, so the wizard added .tjb and shows the result.
    EXPECT_EQ(TextOf(*dialog, Dialog::kFileId), chosen + ".tjb");
    EXPECT_TRUE(dialog->GetDlgItem(Dialog::kNextId)->isEnabled());
    // The other checks look at control state only; the picture also catches a page that paints
    // nothing.
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*dialog, "setup", "backup-create")));

    Click(*dialog, Dialog::kNextId);
    EXPECT_EQ(m_server.creates, 1);
    EXPECT_TRUE(Shown(*dialog, Dialog::kProgressId));
    // While the backup runs the cancel button reads Finish but cannot be pressed.
    EXPECT_EQ(TextOf(*dialog, IDCANCEL), "Finish");
    EXPECT_FALSE(dialog->GetDlgItem(IDCANCEL)->isEnabled());
    EXPECT_FALSE(Shown(*dialog, Dialog::kFileId));

    // The test plays the server's answer; 0 means its files are ready, and packing starts.
    dialog->OnBackupCreated(0);
    // Waiting here keeps the event loop going, which lets the dialog notice by itself that the run
    // has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Model().GetPage() == Model::Page::kEnded; }));
    EXPECT_EQ(m_archiver.created, std::vector<std::string>{chosen + ".tjb"});
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(DataManagementDialogTest, RestoreOfAnOlderBackupAsksForTheCodePage) {
    const fs::path file = m_dir.Path() / "Season 2009.tqf";
    // The extension alone leads to the code-page page; the content is not looked at until the
    // restore starts, at the last Next below.
    std::ofstream(file) << "old";  // shorter than its header
    auto dialog = Make(Model::Mode::kRestore);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Confirm Restore Backup");
    EXPECT_TRUE(Shown(*dialog, Dialog::kRestoreEventsId));
    EXPECT_TRUE(Shown(*dialog, Dialog::kRestorePrintId));
    EXPECT_FALSE(Shown(*dialog, Dialog::kBackupLogId));

    m_services.fileDialog.answers.push_back({true, file.string(), 0});
    Click(*dialog, Dialog::kBrowseId);
    EXPECT_EQ(m_services.fileDialog.asked[0].kind, "open");
    Click(*dialog, Dialog::kNextId);
    ASSERT_EQ(dialog->Model().GetPage(), Model::Page::kCodePage);
    EXPECT_TRUE(Shown(*dialog, Dialog::kCodePageListId));
    EXPECT_TRUE(Shown(*dialog, Dialog::kCodePageTextId));
    EXPECT_FALSE(Shown(*dialog, Dialog::kFileId));
    EXPECT_TRUE(dialog->GetDlgItem(Dialog::kBackId)->isEnabled());
    auto& list = *dynamic_cast<CUTF8ComboBox*>(dialog->GetDlgItem(Dialog::kCodePageListId));
    // The same number of entries as the model's own list of code pages, but in another order: the
    // model starts with 1250, the box with Arabic. That is why the test picks Greek by its text
    // and not by an index.
    ASSERT_EQ(list.count(), 14);
    EXPECT_EQ(list.itemText(0).toStdString(), "Arabic");
    EXPECT_EQ(list.currentText().toStdString(), "Western European");
    EXPECT_EQ(TextOf(*dialog, Dialog::kLanguagesHeaderId),
              "This encoding includes the following language(s):");
    EXPECT_NE(TextOf(*dialog, Dialog::kLanguagesId).find("Afrikaans"), std::string::npos);
    EXPECT_TRUE(
        Screenshot::IsNotBlank(Screenshot::Write(*dialog, "setup", "backup-restore-codepage")));

    // Changing the choice must refresh the language text at once, without a press of Next.
    list.setCurrentIndex(list.findText("Greek"));
    EXPECT_EQ(TextOf(*dialog, Dialog::kLanguagesId), "Greek");
    Click(*dialog, Dialog::kNextId);
    EXPECT_EQ(dialog->Model().GetPage(), Model::Page::kConfirm);
    EXPECT_NE(TextOf(*dialog, Dialog::kConfirmId).find(file.string()), std::string::npos)
        << TextOf(*dialog, Dialog::kConfirmId);
    EXPECT_TRUE(Shown(*dialog, Dialog::kConfirmId));
    // Back from the confirm page leads to the code page and not to the file, since this kind of
    // backup has that page in between.
    Click(*dialog, Dialog::kBackId);
    EXPECT_EQ(dialog->Model().GetPage(), Model::Page::kCodePage);
    Click(*dialog, Dialog::kNextId);
    // The file is no backup: refused before anything reaches the server.
    Click(*dialog, Dialog::kNextId);
    EXPECT_TRUE(m_server.checked.empty());
    // One message and a cancelled result: the user is told once, and the wizard ends.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Unable to restore the backup file.");
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

// The reason stands in the confirm text on the first page, and the buttons that lead on are
// disabled. Cancel stays enabled so that the wizard can be closed.
TEST_F(DataManagementDialogTest, WithoutTheArchiverTheWizardSaysSo) {
    m_archiver.available = false;
    auto dialog = Make(Model::Mode::kCreate);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_TRUE(Shown(*dialog, Dialog::kConfirmId));
    EXPECT_EQ(TextOf(*dialog, Dialog::kConfirmId),
              "Backups cannot be created or restored: the 7-Zip program (7z) is not installed.");
    EXPECT_FALSE(dialog->GetDlgItem(Dialog::kBrowseId)->isEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(Dialog::kNextId)->isEnabled());
    EXPECT_TRUE(dialog->GetDlgItem(IDCANCEL)->isEnabled());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*dialog, "setup", "backup-no-archiver")));
}

}  // namespace
