// The points export wizard offscreen, as the dialog helper opens it: document mode hands the
// document back and writes nothing; file mode proposes the file, reports a folder that cannot be
// written and goes back to the file choice, then writes the chosen file; a run that no longer
// exists is reported and the wizard can be cancelled. With the wizard registered, the new round
// dialog offers its points-from-a-result source and takes the round from the document.
#include "console/exchange/ExchangeDialogs.h"
#include "console/exchange/ExportPointsDialog.h"
#include "console/exchange/ExportPointsFinishPage.h"
#include "console/exchange/ExportPointsGeneralPage.h"

#include "console/app/DialogLib.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/NewRoundDialog.h"
#include "console/championship/Round.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/exchange/PointsExportFixture.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

class ExportPointsWizardTest : public ::testing::Test, public PointsExportFixture {
protected:
    // The body runs after the members are built, so m_styles exists by the time it is made
    // current. The application object has to come before the first widget, as Qt demands.
    ExportPointsWizardTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        RegisterExchangeDialogs();
        PutRunResults();
    }
    // m_styles is destroyed right after this body, so the static pointer to it is cleared first
    // and does not dangle into the next test.
    ~ExportPointsWizardTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // Runs the step inside the next modal loop, on the wizard shown.
    void WhileModal(std::function<void(CExportPointsDialog&)> step) {
        // The zero timer cannot fire until an event loop runs, here the modal loop of the call
        // that follows WhileModal. The step is copied into the timer's lambda because WhileModal
        // has returned by then; whatever the step captures by reference must live until the modal
        // call ends.
        QTimer::singleShot(0, [step] {
            auto* wizard = dynamic_cast<CExportPointsDialog*>(CZelDialog::ModalStack().back());
            // A failed ASSERT leaves only this lambda, not the test, and the step is then not run.
            ASSERT_NE(wizard, nullptr);
            step(*wizard);
        });
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    TempDir m_folder;
};

TEST_F(ExportPointsWizardTest, DocumentModeHandsTheDocumentBackAndWritesNoFile) {
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    WhileModal([this](CExportPointsDialog& wizard) {
        EXPECT_EQ(wizard.GetPageCount(), 1u) << "the finish page alone";
        EXPECT_FALSE(wizard.NextButton().isEnabled());
        // The wizard waits for the server's data, and this call delivers it from inside the modal
        // loop.
        m_echo.Answer();
        // The wizard closes by itself once the document is built.
    });
    // Returns only after the modal loop has ended, so the step queued above has run by now.
    const std::string text = lib.ExportPoints(kRun);
    EXPECT_EQ(text, ReadFile(std::filesystem::path(TestLocation("TRAMOX_EXCHANGE_GOLDEN")) /
                             "points-run.xml"));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));

    // A run that no longer exists: said so, and the operator can leave.
    WhileModal([this](CExportPointsDialog& wizard) {
        // This step calls no Answer(): the missing run is already reported when the timer fires,
        // without a reply from the server.
        ASSERT_FALSE(m_services.messageBox.shown.empty());
        EXPECT_EQ(m_services.messageBox.shown.back().text,
                  "The run or merge no longer exists: no points were exported.");
        EXPECT_TRUE(wizard.CancelButton().isEnabled());
        wizard.CancelButton().click();
    });
    EXPECT_EQ(lib.ExportPoints(0x40000999), "");
}

TEST_F(ExportPointsWizardTest, AFileThatCannotBeWrittenIsReportedAndAnotherIsChosen) {
    TestProfile profile;
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    // The folder "gone" is never created, so writing there fails. The check near the end of the
    // test shows that the export did not create it either.
    const std::filesystem::path blocked = m_folder.Path() / "gone" / "cup";
    const std::filesystem::path chosen = m_folder.Path() / "Cup";
    // The fake file dialog hands these out in order: the first OnBrowse() gets the blocked path,
    // the second the good one.
    m_services.fileDialog.answers = {{true, blocked.string(), 0}, {true, chosen.string(), 0}};
    WhileModal([&](CExportPointsDialog& wizard) {
        // File mode puts the general page, with the file choice, at index 0 and the finish page at
        // index 1.
        ASSERT_EQ(wizard.GetPageCount(), 2u);
        auto& general = *dynamic_cast<CExportPointsGeneralPage*>(wizard.GetPage(0));
        EXPECT_EQ(std::filesystem::path(general.PathEdit().GetWindowTextUtf8()).filename(),
                  "Spring Cup - Final A.xml");
        const std::string shot = Screenshot::Write(wizard, "exchange", "export-points-general");
        EXPECT_TRUE(Screenshot::IsNotBlank(shot));
        general.OnBrowse();
        // The extension is added to the name that was browsed: a path ending in "cup" becomes one
        // ending in "cup.xml".
        EXPECT_EQ(general.PathEdit().GetWindowTextUtf8(), blocked.string() + ".xml");
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
        // Cancel is disabled on the finish page while the export still waits for the server's
        // data.
        EXPECT_FALSE(wizard.CancelButton().isEnabled());
        m_echo.Answer();
        // The failure is shown and the file is chosen again.
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.GetCurrentIndex() == 0; }));
        ASSERT_FALSE(m_services.messageBox.shown.empty());
        EXPECT_EQ(m_services.messageBox.shown.back().text,
                  "The points could not be written to " + blocked.string() + ".xml.");
        // "none" is the default passed in, so getting it back means that no LastPath has been
        // stored so far.
        EXPECT_EQ(profile.Profile().GetProfileString("ExportPoints", "LastPath", "none"), "none")
            << "only a written file's folder is remembered";
        general.OnBrowse();
        wizard.OnNext();
        m_echo.Answer();
        auto& finish = *dynamic_cast<CExportPointsFinishPage*>(wizard.GetPage(1));
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
        EXPECT_TRUE(finish.CanGoNext());
        // Next on the finish page ends the wizard, and ExportPointsDialog() below then returns
        // IDOK.
        wizard.OnNext();
    });
    EXPECT_EQ(lib.ExportPointsDialog(kRun), IDOK);
    // The same golden file serves document mode and file mode, so both must give the same bytes.
    EXPECT_EQ(
        ReadFile(chosen.string() + ".xml"),
        ReadFile(std::filesystem::path(TestLocation("TRAMOX_EXCHANGE_GOLDEN")) / "points-run.xml"));
    EXPECT_FALSE(std::filesystem::exists(blocked.parent_path()));
    // The folder is stored and not the file: for "Cup.xml" in the temporary folder, the folder's
    // own path.
    EXPECT_EQ(profile.Profile().GetProfileString("ExportPoints", "LastPath", "none"),
              m_folder.Path().string());
}

TEST_F(ExportPointsWizardTest, TheNewRoundTakesTheRoundFromTheExportedDocument) {
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    CChampionshipList list;
    list.Attach(&m_echo.m_module, &m_echo.Comm());
    std::unique_ptr<Championship::CChampionship> made = list.CreateChampionship();
    made->SetName("Spring Series");
    // The list takes ownership of the new championship here, so "made" is empty afterwards. kSent
    // only says that the request went out; the object to work with is fetched with GetFirst() once
    // the server has answered.
    ASSERT_EQ(list.SaveChampionship(std::move(made)), CChampionshipList::SaveResult::kSent);
    m_echo.Answer();
    Championship::CChampionship* championship = list.GetFirst();
    ASSERT_NE(championship, nullptr);

    CNewRoundDialog dialog;
    dialog.SetContext(&m_echo.Comm(), championship);
    dialog.SetChampionshipList(&list);
    dialog.SetInitialEvent(kEvent);
    // The dialog uses lib for the export. lib is declared before the dialog and therefore outlives
    // it.
    dialog.SetPointsExport(CNewRoundDialog::PointsExportOf(&lib));
    // Shown for real, since Qt's isVisible() on the class list below is true only while the dialog
    // around it is visible.
    dialog.show();
    dialog.InitDialog();
    auto& fromResult =
        *dynamic_cast<QRadioButton*>(dialog.GetDlgItem(CNewRoundDialog::kResultRadioId));
    EXPECT_TRUE(fromResult.isEnabled());
    EXPECT_TRUE(fromResult.isChecked());
    dialog.OnNext();
    // The answer is delivered before SelectRun(), which needs kRun to be in the tree.
    m_echo.Answer();
    dynamic_cast<CRMTreeCtrl*>(dialog.GetDlgItem(CNewRoundDialog::kTreeId))->SelectRun(kRun);
    // Queued before OnNext(), which opens the wizard in document mode and blocks. One answer is
    // enough, as the wizard closes by itself once the document is built.
    WhileModal([this](CExportPointsDialog&) { m_echo.Answer(); });
    dialog.OnNext();
    ASSERT_TRUE(dialog.ClassList().isVisible());
    ASSERT_EQ(dialog.ClassList().GetItemCount(), 2);
    EXPECT_EQ(dialog.ClassList().GetItemTextUtf8(0, 0), "MX1");
    EXPECT_EQ(dialog.ClassList().GetItemTextUtf8(1, 0), "MX2");
    dialog.OnNext();
    // The round is in the championship as soon as OnNext() returns; no server answer is needed in
    // between.
    ASSERT_EQ(championship->GetRoundCount(), 1u);
    EXPECT_EQ(championship->GetRound(0)->GetName(), "Spring Cup");
    EXPECT_EQ(championship->GetRound(0)->GetCompetitors().GetCount(), 3u);
}

}  // namespace
