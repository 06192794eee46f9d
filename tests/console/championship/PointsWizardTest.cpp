// The points wizard offscreen, opened through the dialog helper as the result page's command
// opens it, over a scripted result manager and a scripted file server: the stored assignment of
// the group's first run shown once the schemes arrive, two classes combined and given a scheme,
// and the finish page computing and listing the points, with the screenshots of both pages.
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/Points.h"
#include "console/championship/PointsAssignmentListCtrl.h"
#include "console/championship/PointsDialog.h"
#include "console/championship/PointsFinishPage.h"
#include "console/championship/PointsSchemeList.h"
#include "console/championship/PointsSchemePage.h"

#include "console/app/DialogLib.h"
#include "console/controls/RMListCtrl.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/WFComm.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>

namespace {

constexpr uint16_t kFileServer = 1;
constexpr uint32_t kRun = RMCommFixture::kRun;

// The id also fills the two numeric texts, so Rider(2, "MX2") starts as 2, "2", "Rider", "2"; the
// class is set by name afterwards.
ResultManagerEcho::Competitor Rider(uint32_t id, const std::string& className) {
    ResultManagerEcho::Competitor c{id, std::to_string(id), "Rider", std::to_string(id)};
    c.className = className;
    return c;
}

class PointsWizardTest : public ::testing::Test {
protected:
    // The style table has to be current, and both scripted servers filled, before a test opens the
    // wizard, because the first page reads its schemes and the stored assignment as soon as it
    // runs.
    PointsWizardTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_files.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        // Club names points for places 1 and 2 only, so a combined group of three riders also
        // holds one without an entry of its own.
        m_server.files["Points\\Club.xml"] =
            "<POINTS name=\"Club\" assigntype=\"0\"><POS pos=\"1\" points=\"25\"/>"
            "<POS pos=\"2\" points=\"20\"/></POINTS>";
        m_server.files["Points\\Open.xml"] =
            "<POINTS name=\"Open\" assigntype=\"0\"><POS pos=\"1\" points=\"10\"/></POINTS>";
        m_echo.Load();
        // The group's other run keeps one scheme for all classes.
        m_echo.Comm()
            .ModifyRun(RMCommFixture::kOtherRun)
            ->GetExtraSettings()
            .SetString(
                Championship::CPoints::kAssignmentKey,
                "<ASSIGN PERCLASS=\"0\"><POINTS CLASS=\"MX1\tMX2\t\" SCHEME=\"Open\"/></ASSIGN>");
        // The setting travels by a commit and the scripted manager's answer, so the assignment is
        // in place before the wizard looks for one in the group.
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        // The run's competitors are open, as the result window holds them.
        m_echo.ReopenCompetitors(kRun, {Rider(1, "MX1"), Rider(2, "MX2"), Rider(3, "MX1")},
                                 m_watcher);
        m_echo.SetClassResults(kRun, {{1, 1, "1", "MX1", 1, "25"},
                                      {2, 2, "2", "MX2", 1, "25"},
                                      {3, 3, "3", "MX1", 1, "20"}});
        m_echo.Answer();
        RegisterChampionshipDialogs();
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while
    // m_styles still exists.
    ~PointsWizardTest() override { CZelStyleTable::SetCurrent(nullptr); }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    // Declared before m_files, which takes its address in its initialiser; swapping the two would
    // hand over a member not yet constructed.
    FakeModule m_module;
    CWFComm m_files{&m_module};
    FileServerScript m_server;
    ResultManagerEcho m_echo;
    class Watcher : public CCompetitorsObserver {
    } m_watcher;
};

TEST_F(PointsWizardTest, TwoClassesCombinedGetOneSchemeAndThePointsAreListed) {
    CDialogLib lib(nullptr, &m_echo.Comm(), &m_files, nullptr, nullptr);
    // ShowPointsWizard does not return until the wizard closes, so the steps are queued first and
    // run inside its modal event loop.
    QTimer::singleShot(0, [this] {
        auto* wizard = dynamic_cast<CPointsDialog*>(CZelDialog::ModalStack().back());
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->windowTitle().toStdString(),
                  "Assign Points Wizard - Club race - Run 1073741825");
        auto& page = *dynamic_cast<CPointsSchemePage*>(wizard->GetPage(0));
        EXPECT_TRUE(page.LivePointsBox().isVisible());
        EXPECT_FALSE(page.LivePointsBox().isChecked());
        m_echo.Answer();
        // The file server answers inside the condition, so requests sent while events are being
        // processed get their reply as well; one answer before the wait would miss those.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            m_server.AnswerAll(m_module, m_files);
            return page.SchemeList()->IsLoaded();
        }));
        // Rows 3 and 4 are the single classes MX1 and MX2; row 0 carries the assignment for all
        // classes. Column 0 is the label, 1 the scheme and 2 the class key.
        ASSERT_EQ(page.List().GetItemCount(), 5);
        EXPECT_EQ(page.List().GetItemTextUtf8(0, 1), "Open") << "the group's first assignment";
        EXPECT_EQ(page.List().GetItemTextUtf8(3, 1), "Select a scheme");
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard->NextButton().isEnabled(); }));

        page.List().SetRowSelected(3, true);
        page.List().SetRowSelected(4, true);
        EXPECT_TRUE(page.CombineButton().isEnabled());
        // The answer is put in before the call, since combining asks for confirmation and the fake
        // message box has to reply at once.
        m_services.messageBox.answers = {IDYES};
        page.OnCombineClasses();
        // Two rows became one, 5 - 1 = 4, and the merged row takes the place of the first. Its
        // label joins the classes with a comma, its key with a tab.
        ASSERT_EQ(page.List().GetItemCount(), 4);
        EXPECT_EQ(page.List().GetItemTextUtf8(3, 0), "MX1, MX2");
        EXPECT_EQ(page.List().GetItemTextUtf8(3, 2), "MX1\tMX2");
        // A scheme for a class row takes the one for all classes away: row 0 falls from "Open"
        // back to the prompt, so the two kinds of assignment never stand together here.
        page.AssignScheme(3, page.SchemeList()->FindByName("Club"));
        EXPECT_EQ(page.List().GetItemTextUtf8(0, 1), "Select a scheme");
        EXPECT_EQ(page.List().GetItemTextUtf8(3, 1), "Club");
        EXPECT_TRUE(Screenshot::IsNotBlank(
            Screenshot::Write(*wizard, "championship", "points-wizard-schemes")));

        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentIndex(), 1);
        // Only Club is left in use, as Open lost its single row above.
        EXPECT_EQ(wizard->Points().GetSchemes().size(), 1u);
        EXPECT_FALSE(wizard->CancelButton().isEnabled());
        auto& finish = *dynamic_cast<CPointsFinishPage*>(wizard->GetPage(1));
        // Both conditions are needed: the rows may be listed before the last answer of the result
        // manager has marked the points as done.
        EXPECT_TRUE(ProcessEventsUntil([&] {
            m_echo.Answer();
            return finish.ResultList().GetItemCount() == 3 && wizard->Points().IsDone();
        }));
        EXPECT_TRUE(Screenshot::IsNotBlank(
            Screenshot::Write(*wizard, "championship", "points-wizard-finish")));
        // On the last page this ends the wizard with OK, which lets the blocked ShowPointsWizard
        // call below return.
        wizard->OnNext();
    });
    EXPECT_EQ(lib.ShowPointsWizard(std::any(kRun)), IDOK);
    // One key for both classes: one group of three, the points of its order.
    std::string stored;
    // Read from the opened run itself, not from the other run that supplied the first assignment.
    // The key is expected without the trailing tab that the other run's text has.
    m_echo.Comm().FindRun(kRun)->GetExtraSettings().GetString(Championship::CPoints::kAssignmentKey,
                                                              stored);
    EXPECT_NE(stored.find("CLASS=\"MX1\tMX2\" SCHEME=\"Club\""), std::string::npos) << stored;
}

}  // namespace
