// The starting-grid wizard offscreen over a scripted result manager, opened by name as the dialog
// helper opens it: the walk through its three pages to a committed grid, the messages that keep a
// page, direct mode, no target run, a build that never completes; and the grid editor's invert
// and layout dialogs. Each window writes its screenshot.
#include "console/championship/StartingGridWizardDialog.h"

#include "console/app/DialogFactory.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/championship/InvertDialog.h"
#include "console/championship/StartingGridFinishPage.h"
#include "console/championship/StartingGridGeneralPage.h"
#include "console/championship/StartingGridLayoutDialog.h"
#include "console/championship/StartingGridOptionsPage.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Competitor = ResultManagerEcho::Competitor;
using resultviews::GridResultRow;

constexpr uint32_t kNoId = DialogArgs::kNoId;

// The registration is also given as the second part of the name. Placed prints it, so expected
// grids can be written as "R2=1".
Competitor Rider(uint32_t id, const std::string& registration) {
    Competitor c{id, std::to_string(id), "Rider", registration};
    c.registration = registration;
    return c;
}

// Expected messages are looked up by key in the current language, so rewording a text does not
// break the tests that use this.
std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The fixture provides a qualifying run with two ranked competitors and a race without any. Wizard
// creates the dialog through the factory, RunModal operates it while it blocks, and Placed reads
// the committed start positions from the sent messages. A test notes the length of Sent() before
// running the wizard, so that setup traffic stays out of the result.
class StartingGridWizardTest : public ::testing::Test {
protected:
    StartingGridWizardTest() {
        OffscreenApplication::Get();
        m_echo.Load();
        // The factory finds dialogs by name, so they have to be registered before Wizard or the
        // layout test asks for one.
        RegisterChampionshipDialogs();
        m_qualifying = AddRun("Qualifying", CBaseRun::kTypeQualifying);
        m_race = AddRun("Race 1", CBaseRun::kTypeRace);
        m_echo.SetCompetitors(m_qualifying, {Rider(1, "R1"), Rider(2, "R2")});
        // Competitor 2 leads with 61000000 microseconds, shown as 1:01.000, and competitor 1
        // follows a second later. The order is the reverse of the ids, so a grid built in id order
        // would fail the tests.
        m_echo.SetGridResults(m_qualifying, {{2, 1, 1, "MX1", 61000000, "1:01.000"},
                                             {1, 2, 2, "MX1", 62000000, "1:02.000"}});
        // The race starts with an empty list. The wizard has to bring the competitors over from
        // the qualifying, and its check box for using only the run's own competitors is disabled.
        m_echo.SetCompetitors(m_race, {});
    }

    // The id is not read back from the answer but counted along in m_nextRun: Qualifying becomes
    // 0x40000100 and Race 1 becomes 0x40000101. This holds only while new runs are added through
    // here; the first wizard test checks the name behind m_race to catch a mismatch.
    uint32_t AddRun(const std::string& name, uint8_t type) {
        CModifyRun* run = m_echo.Comm().NewRun();
        run->SetEventId(RMCommFixture::kEvent);
        run->SetRunName(name);
        run->SetType(type);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        return m_nextRun++;
    }

    // The wizard as the dialog helper makes it.
    std::unique_ptr<CStartingGridWizardDialog> Wizard(uint32_t target, const std::any& source) {
        // An empty source gives the walk through three pages, and a run id gives direct mode.
        // std::any keeps the exact type of what it holds, so the id is passed as an unsigned
        // 32-bit value.
        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.id = target;
        args.passThrough = source;
        std::unique_ptr<IFactoryDialog> made =
            CDialogFactory::CreateDialog("CStartingGridWizardDialog", args);
        std::unique_ptr<CStartingGridWizardDialog> wizard(
            dynamic_cast<CStartingGridWizardDialog*>(made.release()));
        EXPECT_NE(wizard, nullptr);
        return wizard;
    }

    // Runs the wizard modally; the operator acts every 10 ms until it returns.
    int RunModal(CStartingGridWizardDialog& wizard,
                 const std::function<void(CStartingGridWizardDialog&)>& act) {
        QTimer operatorActs;
        QObject::connect(&operatorActs, &QTimer::timeout, [&] {
            // Ticks are ignored while another modal window is in front or the wizard is not yet
            // up.
            if (QApplication::activeModalWidget() == &wizard) {
                // The server answers first, so the action sees the wizard with its outstanding
                // replies delivered.
                m_echo.Answer();
                act(wizard);
            }
        });
        operatorActs.start(10);
        const int result = wizard.DoModal();
        operatorActs.stop();
        return result;
    }

    // The target run's committed start positions: "registration=position" in commit order.
    std::vector<std::string> Placed(size_t from) const {
        std::vector<std::string> placed;
        m_echo.ForEachCompetitorSent(from, [&](uint16_t, const CBaseCompetitor& c) {
            placed.push_back(c.GetRegistration() + "=" + std::to_string(c.GetStartPosition()));
        });
        return placed;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    // The id the scripted server gives to the first new run. AddRun counts on from here.
    uint32_t m_nextRun = 0x40000100;
    uint32_t m_qualifying = 0;
    uint32_t m_race = 0;
};

// The size of the list of seen steps doubles as the step counter, so each page is handled once
// however many ticks it stays open. The order of its entries proves the route: general, options,
// finish.
TEST_F(StartingGridWizardTest, TheThreePagesBuildTheGridFromTheLastQualifying) {
    ASSERT_EQ(m_echo.Comm().FindRun(m_race)->GetRunName(), "Race 1");
    std::unique_ptr<CStartingGridWizardDialog> wizard = Wizard(m_race, {});
    const size_t from = m_echo.Sent().size();
    std::vector<std::string> seen;
    const int result = RunModal(*wizard, [&](CStartingGridWizardDialog& w) {
        const int page = w.GetCurrentIndex();
        if (page == 0 && seen.empty()) {
            auto* general = dynamic_cast<CStartingGridGeneralPage*>(w.GetPage(0));
            seen.push_back("general " + std::string(general->Tree().GetSelectedRun() == m_race
                                                        ? "target selected"
                                                        : "no selection"));
            EXPECT_TRUE(general->OnlyInRun().isVisible());
            EXPECT_EQ(general->OnlyInRun().text().toStdString(),
                      "Only use competitors in run \"Race 1\"");
            // The target has no competitors yet, so restricting the grid to them would leave
            // nobody to place.
            EXPECT_FALSE(general->OnlyInRun().isEnabled()) << "no competitors, not started";
            Screenshot::Write(w, "championship", "grid-wizard-general");
            w.OnNext();
        } else if (page == 1 && seen.size() == 1) {
            auto* options = dynamic_cast<CStartingGridOptionsPage*>(w.GetPage(1));
            // Returning without recording the step lets a later tick try again once the labels
            // have their text.
            if (options->Label(CStartingGridOptionsPage::kFirstLabelId).text().isEmpty()) {
                return;  // the layout comes a tenth of a second after the page
            }
            seen.push_back(
                "options " +
                options->Label(CStartingGridOptionsPage::kFirstLabelId).text().toStdString() +
                (options->FirstTree().GetSelectedRun() == m_qualifying ? " qualifying selected"
                                                                       : " nothing selected"));
            EXPECT_FALSE(options->SecondTree().isVisible());
            // With the second tree hidden, the first spans the room of both. QRect's right() is
            // left plus width minus 1, hence the 1 added to the difference.
            EXPECT_EQ(options->FirstTree().width(), options->SecondTree().geometry().right() -
                                                        options->FirstTree().geometry().left() + 1);
            Screenshot::Write(w, "championship", "grid-wizard-options");
            w.OnNext();
        } else if (page == 2 && seen.size() == 2 && w.Creator().IsDone()) {
            auto* finish = dynamic_cast<CStartingGridFinishPage*>(w.GetPage(2));
            // The creator can be done a little before the page enables its button, so this waits
            // for a later tick instead of pressing too early.
            if (!w.NextButton().isEnabled()) {
                return;
            }
            seen.push_back("finish " + finish->Note().text().toStdString());
            EXPECT_FALSE(w.BackButton().isEnabled());
            Screenshot::Write(w, "championship", "grid-wizard-finish");
            w.OnNext();
        }
    });
    EXPECT_EQ(seen,
              (std::vector<std::string>{"general target selected",
                                        "options Select the source run: qualifying selected",
                                        "finish " + Text("lgLabel_Click_Finish_to_Create_Grid")}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(wizard->GetWorkedId(), m_race);
    EXPECT_EQ(wizard->windowTitle().toStdString(), "Starting Grid Wizard - Club race - Race 1");
    // The faster R2 gets place 1 and R1 gets place 2, in the order they were committed.
    EXPECT_EQ(Placed(from), (std::vector<std::string>{"R2=1", "R1=2"}));
    EXPECT_EQ(
        m_echo.Comm().FindRun(m_race)->GetExtraSettings().GetStringValue("StartingGridCreated"),
        "1");
}

// The wizard is shown without a modal loop, so each press of Next can be checked straight away.
// The message box is a fake that records text, caption and style, and the test goes on without an
// operator to dismiss it.
TEST_F(StartingGridWizardTest, WrongChoicesKeepThePageWithTheirMessage) {
    std::unique_ptr<CStartingGridWizardDialog> wizard = Wizard(kNoId, {});
    wizard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    auto* general = dynamic_cast<CStartingGridGeneralPage*>(wizard->GetPage(0));
    EXPECT_FALSE(general->OnlyInRun().isVisible()) << "no target run: no check box";
    wizard->OnNext();
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              Text("lgMsgGeneral_Please_Select_Run_Without_Results"));
    EXPECT_EQ(m_services.messageBox.shown[0].caption, Text("lgTitle_Select_a_Run"));
    // The mask 0xF0 keeps the icon bits of the style, so the buttons chosen for the box do not
    // matter here.
    EXPECT_EQ(m_services.messageBox.shown[0].style & 0xF0u, static_cast<unsigned>(MB_ICONWARNING));

    // A stopped run forces only its own competitors, whatever the box shows.
    general->Tree().SelectRun(RMCommFixture::kOtherRun);
    EXPECT_EQ(wizard->GetRunID(), RMCommFixture::kOtherRun);
    // The box is cleared on purpose: the creator must still report that only the run's own
    // competitors are used, because the chosen run decides this and not the box.
    general->OnlyInRun().setChecked(false);
    wizard->OnNext();
    ASSERT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_TRUE(wizard->Creator().GetOnlyInRun());

    // Inverse without a run refuses with its message and the information icon.
    auto* options = dynamic_cast<CStartingGridOptionsPage*>(wizard->GetPage(1));
    options->Method().SetCurSel(4);
    // The list index 4 depends on the order of the methods in the combo box. Should that order
    // change, the test stops here rather than checking the wrong method.
    ASSERT_EQ(options->SelectedMethod(), CStartingGridCreator::kInverse);
    // The layout is applied directly instead of waiting for the page's delay, so the check boxes
    // below already reflect the inverse method.
    options->ApplyLayout();
    EXPECT_FALSE(options->Check(CStartingGridOptionsPage::kQualifiedId).isEnabled());
    EXPECT_FALSE(options->Check(CStartingGridOptionsPage::kByClassId).isEnabled());
    options->FirstTree().clearSelection();
    // In Qt the current item is separate from the selection, so both are cleared to leave the tree
    // without a chosen run.
    options->FirstTree().setCurrentItem(nullptr);
    wizard->OnNext();
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[1].text, Text("lgMsgGeneral_Please_Select_Run"));
    EXPECT_EQ(m_services.messageBox.shown[1].style & 0xF0u,
              static_cast<unsigned>(MB_ICONINFORMATION));
    wizard->close();
}

// Given a source, only the last page is shown and the wizard closes once the grid is there.
TEST_F(StartingGridWizardTest, DirectModeBuildsAndClosesByItself) {
    std::unique_ptr<CStartingGridWizardDialog> wizard = Wizard(m_race, std::any(m_qualifying));
    const size_t from = m_echo.Sent().size();
    // The action is empty: RunModal only keeps the server answering, and the return of DoModal
    // shows that the wizard closed by itself.
    const int result = RunModal(*wizard, [](CStartingGridWizardDialog&) {});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(wizard->GetPageCount(), 1u);
    EXPECT_EQ(Placed(from), (std::vector<std::string>{"R2=1", "R1=2"}));
}

// Without a target run nothing is built: the page says so, and Finish closes without a grid.
TEST_F(StartingGridWizardTest, WithoutATargetRunFinishClosesWithoutAGrid) {
    std::unique_ptr<CStartingGridWizardDialog> wizard = Wizard(kNoId, std::any(m_qualifying));
    const size_t from = m_echo.Sent().size();
    std::string note;
    const int result = RunModal(*wizard, [&](CStartingGridWizardDialog& w) {
        // In direct mode the finish page is the sole page and therefore has index 0, not 2 as in
        // the full walk.
        auto* finish = dynamic_cast<CStartingGridFinishPage*>(w.GetPage(0));
        if (w.NextButton().isEnabled()) {
            // The note is taken once the button can be pressed, which is when the page has settled
            // on its final text.
            note = finish->Note().text().toStdString();
            w.OnNext();
        }
    });
    EXPECT_EQ(note, Text("lgMsgGeneral_Starting_Grid_No_Target_Run"));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Placed(from), std::vector<std::string>{});
    // The race was never named as the target, so it must not be marked as having a grid.
    EXPECT_EQ(
        m_echo.Comm().FindRun(m_race)->GetExtraSettings().GetStringValue("StartingGridCreated"),
        "");
}

// A source whose result never comes: Cancel stays offered, and after ten seconds the page says
// the grid was not built.
TEST_F(StartingGridWizardTest, ABuildThatNeverCompletesIsReportedAfterTenSeconds) {
    // The test moves time by hand, in microseconds: 9'999'999 is just short of ten seconds and one
    // more reaches it. The limit can be checked exactly without a real wait of ten seconds.
    CManualClock clock(1'000'000'000);
    // No run has this id, so its result never arrives and the build stays unfinished.
    std::unique_ptr<CStartingGridWizardDialog> wizard = Wizard(m_race, std::any(0x40000999u));
    wizard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    auto* finish = dynamic_cast<CStartingGridFinishPage*>(wizard->GetPage(0));
    const std::string waiting = Text("lgLabel_Click_Finish_to_Create_Grid");
    const std::string notBuilt = Text("lgMsgGeneral_Starting_Grid_Not_Built");
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->CancelButton().isEnabled(); }));
    EXPECT_EQ(finish->Note().text().toStdString(), waiting);
    EXPECT_FALSE(wizard->NextButton().isEnabled());
    clock.Advance(9'999'999);
    m_echo.Answer();
    QTest::qWait(0);
    EXPECT_EQ(finish->Note().text().toStdString(), waiting);
    clock.Advance(1);
    // Moving the clock does not change the page by itself; the event loop has to run until the
    // page notices the time, so the note is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finish->Note().text().toStdString() == notBuilt; }));
    EXPECT_TRUE(wizard->CancelButton().isEnabled());
    EXPECT_FALSE(wizard->NextButton().isEnabled());
    wizard->close();
}

TEST_F(StartingGridWizardTest, TheInvertDialogKeepsTheLastCount) {
    // Declared outside the inner block so that it outlives the first dialog and is still there
    // when the second one looks for the last count.
    TestProfile profile;
    {
        CInvertDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.CountEdit().text().toStdString(), "6") << "first use";
        EXPECT_EQ(dialog.UpDown().minimum(), 1);
        EXPECT_EQ(dialog.UpDown().maximum(), 999);
        // The preset 6 is removed first, otherwise the typed digits would be added to it.
        dialog.CountEdit().clear();
        QTest::keyClicks(&dialog.CountEdit(), "1x2");
        EXPECT_EQ(dialog.CountEdit().text().toStdString(), "12") << "digits only";
        Screenshot::Write(dialog, "championship", "grid-invert");
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        EXPECT_EQ(dialog.GetResultText(), "12");
    }
    CInvertDialog again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.CountEdit().text().toStdString(), "12");
    again.CountEdit().clear();
    QTest::mouseClick(again.GetDlgItem(IDOK), Qt::LeftButton);
    // The up-down control starts at 1, yet an emptied field is accepted and yields 0, which the
    // grid model takes as inverting nothing.
    EXPECT_EQ(again.GetResultText(), "0") << "an empty count is 0";
    EXPECT_EQ(CInvertDialog::CountOf("007"), 7);
}

// The first dialog has no settings from the server and shows its built-in defaults; it is then
// cancelled. The second opens after the server has delivered the same values, so what OK sends can
// be compared with what is held.
TEST_F(StartingGridWizardTest, TheLayoutDialogShowsTheDefaultsAndSendsWhatChanged) {
    DialogArgs args;
    args.rmComm = &m_echo.Comm();
    using D = CStartingGridLayoutDialog;
    std::unique_ptr<IFactoryDialog> made =
        CDialogFactory::CreateDialog("CStartingGridLayoutDialog", args);
    auto* layout = dynamic_cast<D*>(made.get());
    ASSERT_NE(layout, nullptr);
    layout->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(layout));
    EXPECT_TRUE(layout->Button(D::kAscendId).isChecked());
    EXPECT_FALSE(layout->Button(D::kDescendId).isChecked());
    EXPECT_TRUE(layout->Button(D::kLeftId).isChecked());
    EXPECT_FALSE(layout->Button(D::kRightId).isChecked());
    EXPECT_EQ(layout->Combo(D::kOddRowsId).GetWindowTextUtf8(), "2 Competitors");
    // The rows' lists start at one competitor, so index 1 means two. This is why index 2, chosen
    // further down, is written as "3".
    EXPECT_EQ(layout->Combo(D::kEvenRowsId).GetCurSel(), 1);
    EXPECT_EQ(layout->Combo(D::kPositionsId).GetCurSel(), 0);
    EXPECT_EQ(layout->Combo(D::kOddRowsId).GetCount(), 6);
    Screenshot::Write(*layout, "championship", "grid-layout");
    // The pairs: pressing one releases the other.
    QTest::mouseClick(&layout->Button(D::kDescendId), Qt::LeftButton);
    EXPECT_FALSE(layout->Button(D::kAscendId).isChecked());
    EXPECT_TRUE(layout->Button(D::kDescendId).isChecked());
    // A second press must not release the button, or the pair would be left with neither direction
    // chosen.
    QTest::mouseClick(&layout->Button(D::kDescendId), Qt::LeftButton);
    EXPECT_TRUE(layout->Button(D::kDescendId).isChecked()) << "pressing again keeps it pressed";
    QTest::mouseClick(&layout->Button(D::kRightId), Qt::LeftButton);
    EXPECT_FALSE(layout->Button(D::kLeftId).isChecked());
    QTest::mouseClick(layout->GetDlgItem(IDCANCEL), Qt::LeftButton);
    EXPECT_TRUE(m_echo.SettingsWritten().empty()) << "Cancel writes nothing";

    // The server holds the defaults; only the odd rows change.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"Ascending", "1"},
                                                          {"PoleLeft", "1"},
                                                          {"EvenRows", "2"},
                                                          {"OddRows", "2"},
                                                          {"AlphaNumeric", "0"}}) {
        const DMSetting setting{key, value};
        // The settings arrive as server messages, not as writes by the dialog, so they do not
        // appear in SettingsWritten.
        m_echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) { setting.WriteTo(b); });
    }
    D second(&m_echo.Comm());
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    second.Combo(D::kOddRowsId).SetCurSel(2);
    QTest::mouseClick(second.GetDlgItem(IDOK), Qt::LeftButton);
    // The other four settings still equal what the server holds and are left out, although OK was
    // pressed for the whole dialog.
    EXPECT_EQ(m_echo.SettingsWritten(),
              (std::vector<std::pair<std::string, std::string>>{{"OddRows", "3"}}));
}

}  // namespace
