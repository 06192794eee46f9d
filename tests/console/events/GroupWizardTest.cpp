// The group and copy group wizards offscreen over the scripted result manager: the group wizard
// through its three pages (an empty name refused, runs added, typed and edited through the run
// dialog, the group and its runs created, Finish held until then, another group asked for), its
// Cancel dropping what the run dialog queued for the default run; the copy group wizard from
// the source event through the groups and options to the copies; both opened by name. Writes
// the screenshots of the group wizard's runs and the copy group wizard's group choice.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/controls/RMEventComboBox.h"
#include "console/events/CopyGroupFinishPage.h"
#include "console/events/CopyGroupGeneralPage.h"
#include "console/events/CopyGroupSelectPage.h"
#include "console/events/CopyGroupWizardDialog.h"
#include "console/events/EventDialogs.h"
#include "console/events/GroupFinishPage.h"
#include "console/events/GroupGeneralPage.h"
#include "console/events/GroupRunPage.h"
#include "console/events/GroupWizardDialog.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/events/RunStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Steps the two wizards through their pages offscreen and checks both what the widgets show and
// what reaches the store. Pages are fetched by index and edited directly, and OnNext moves on only
// if the current page allows it. Entering the last page sends the records, so the tests hold the
// server's replies before that step when they want to see the waiting state, and OnNext on that
// page then closes the wizard. Message boxes land in FakeServices, where their text can be
// compared.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kSpringCup = 0x80000005;
constexpr uint32_t kFirstNewGroup = 0x80000100;

class GroupWizardTest : public testing::Test {
protected:
    // The application has to exist before any widget is made, and the style table must be filled
    // and current before a dialog is built.
    GroupWizardTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    // The current table is a member of this fixture, so the global pointer is cleared before the
    // member is destroyed.
    ~GroupWizardTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The walk uses the store's single run position and keeps its order, so created[0] is the run
    // that was prepared first.
    std::vector<const CRun*> RunsOf(uint32_t group) {
        std::vector<const CRun*> runs;
        for (CRun* run = m_store.Comm().GetFirstRun(); run != nullptr;
             run = m_store.Comm().GetNextRun()) {
            if (run->GetEventId() == group) {
                runs.push_back(run);
            }
        }
        return runs;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    RunStore m_store;
};

TEST_F(GroupWizardTest, TheGroupWizardCreatesTheGroupAndThenItsRuns) {
    CGroupWizardDialog wizard;
    wizard.SetData(&m_store.Comm());
    wizard.SetEventId(kEvent);
    wizard.show();
    ASSERT_EQ(wizard.GetPageCount(), 3u);
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Group wizard");
    EXPECT_EQ(wizard.GetImageBitmapId(), 10096);

    auto& general = *dynamic_cast<CGroupGeneralPage*>(wizard.GetPage(0));
    EXPECT_EQ(general.NameEdit().GetWindowTextUtf8(), "New group");
    EXPECT_EQ(general.NameEdit().maxLength(), 40);
    EXPECT_EQ(general.DescriptionEdit().maxLength(), 240);
    EXPECT_FALSE(general.CanGoBack());
    // An empty name closes Next in two ways: CanGoNext turns false, and a direct call of OnNext
    // stays on page 0.
    general.NameEdit().SetWindowTextUtf8("");
    EXPECT_FALSE(general.CanGoNext());
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    general.NameEdit().SetWindowTextUtf8("Juniors");
    general.DescriptionEdit().SetWindowTextUtf8("Under 16");
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    // The subtitle repeats the name typed on the page before, so it has to be filled when the page
    // is entered rather than when it is built.
    EXPECT_EQ(wizard.SubtitleStatic().GetWindowTextUtf8(), "Select the runs for \"Juniors\"");

    auto& runs = *dynamic_cast<CGroupRunPage*>(wizard.GetPage(1));
    ASSERT_EQ(runs.RunList().topLevelItemCount(), 1);
    EXPECT_EQ(runs.RunList().topLevelItem(0)->text(0).toStdString(), "New run");
    EXPECT_EQ(runs.RunList().topLevelItem(0)->text(1).toStdString(), "Qualifying");
    // Typing goes straight into the prepared run and its row in the list; there is no separate
    // step to apply it.
    runs.NameEdit().SetWindowTextUtf8("Heat 1");
    // Index 2 is stored as run type 2 and shown as "Race".
    runs.TypeList().setCurrentIndex(2);
    EXPECT_EQ(runs.RunList().topLevelItem(0)->text(0).toStdString(), "Heat 1");
    EXPECT_EQ(runs.RunList().topLevelItem(0)->text(1).toStdString(), "Race");
    runs.OnAddRun();
    ASSERT_EQ(runs.RunList().topLevelItemCount(), 2);
    // The selection moves to the added run, so the edits that follow change row 1 and leave "Heat
    // 1" alone.
    EXPECT_EQ(runs.RunList().currentItem(), runs.RunList().topLevelItem(1));
    EXPECT_EQ(runs.NameEdit().GetWindowTextUtf8(), "New run");
    EXPECT_EQ(runs.TypeList().currentIndex(), 2) << "the new run takes the type shown before";
    EXPECT_EQ(wizard.Item().GetRun(1)->GetType(), 2);
    runs.NameEdit().SetWindowTextUtf8("Final");
    // What the run dialog writes into the prepared run reaches the created run.
    runs.SetRunDialogOpener([](CModifyRun& run, uint32_t groupId, uint32_t trackId) {
        EXPECT_EQ(groupId, kEvent);
        EXPECT_EQ(trackId, CGroupItem::kNoId);
        run.SetMinimumLapTime(45'000'000);
    });
    // The selection is still on "Final", so the opener changes that run alone. At the end it has
    // 45'000'000 while "Heat 1" keeps the 30'000'000 of the default run.
    runs.OnAdvanced();
    // This third run is selected as soon as it is added, so OnDeleteRun removes it and not one of
    // the two that are to be created.
    runs.OnAddRun();
    ASSERT_EQ(runs.RunList().topLevelItemCount(), 3);
    runs.OnDeleteRun();
    EXPECT_EQ(runs.RunList().topLevelItemCount(), 2);
    runs.RunList().setCurrentItem(runs.RunList().topLevelItem(0));
    // Pending events are handled first so that the picture shows the new selection.
    QApplication::processEvents();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(wizard, "events", "group-wizard-runs")));

    // The last page sends the group; Finish and Cancel wait for the server.
    m_store.Hold(true);
    // The hold set just before keeps the group unconfirmed, which leaves all three ways off the
    // page closed.
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);
    auto& finish = *dynamic_cast<CGroupFinishPage*>(wizard.GetPage(2));
    EXPECT_FALSE(finish.CanGoNext());
    EXPECT_FALSE(finish.CanCancel());
    EXPECT_FALSE(finish.CanGoBack());
    m_store.Hold(false);
    m_store.Answer();
    EXPECT_TRUE(finish.CanGoNext());
    // The choice for another group is read when the wizard finishes and is left for the caller in
    // IsAgainRequested; the wizard itself just closes.
    dynamic_cast<QRadioButton*>(finish.GetDlgItem(CGroupFinishPage::kAnotherId))->setChecked(true);
    wizard.OnNext();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(wizard.IsAgainRequested());

    const Cevent* group = m_store.Comm().FindEvent(kFirstNewGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetEventName(), "Juniors");
    EXPECT_EQ(group->GetDescription(), "Under 16");
    // Two runs exist although three were prepared at one point, so the deleted one never reached
    // the server.
    const std::vector<const CRun*> created = RunsOf(kFirstNewGroup);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]->GetRunName(), "Heat 1");
    EXPECT_EQ(created[1]->GetRunName(), "Final");
    EXPECT_EQ(created[1]->GetType(), 2);
    EXPECT_EQ(created[1]->GetMinimumLapTime(), 45'000'000);
    EXPECT_EQ(created[0]->GetMinimumLapTime(), 30'000'000);
}

// The runs page's buttons as the operator clicks them: Add Run, Advanced on the selected run
// and Delete Run.
TEST_F(GroupWizardTest, TheRunsPageButtonsAddOpenAndDeleteRuns) {
    // The test above calls the page's handlers directly; this one goes through the buttons and so
    // also covers their connection to those handlers.
    CGroupWizardDialog wizard;
    wizard.SetData(&m_store.Comm());
    wizard.SetEventId(kEvent);
    wizard.show();
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    auto& runs = *dynamic_cast<CGroupRunPage*>(wizard.GetPage(1));
    // A failed ASSERT inside the lambda leaves the lambda and not the test, so the message carries
    // the button id to show which lookup failed.
    const auto click = [&runs](int id) {
        auto* button = dynamic_cast<QAbstractButton*>(runs.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    };
    runs.NameEdit().SetWindowTextUtf8("Heat 1");
    click(CGroupRunPage::kAddRunId);
    ASSERT_EQ(runs.RunList().topLevelItemCount(), 2);
    EXPECT_EQ(runs.RunList().currentItem(), runs.RunList().topLevelItem(1));
    runs.NameEdit().SetWindowTextUtf8("Final");
    std::vector<std::string> opened;
    // The opener only notes the run's name, which is enough to tell which run Advanced was given.
    runs.SetRunDialogOpener(
        [&opened](CModifyRun& run, uint32_t, uint32_t) { opened.push_back(run.GetRunName()); });
    click(CGroupRunPage::kAdvancedId);
    EXPECT_EQ(opened, std::vector<std::string>{"Final"});
    click(CGroupRunPage::kDeleteRunId);
    ASSERT_EQ(runs.RunList().topLevelItemCount(), 1);
    // The list on the page and the item behind it must shrink together, so both are counted.
    ASSERT_EQ(wizard.Item().GetRunCount(), 1u);
    EXPECT_EQ(wizard.Item().GetRun(0)->GetRunName(), "Heat 1");
    // Cancel ends the wizard before the last page, so no group is sent by this test.
    wizard.CancelButton().click();
}

TEST_F(GroupWizardTest, CancelSendsNothingAndDropsTheDefaultRunTypeQueued) {
    CGroupWizardDialog wizard;
    wizard.SetData(&m_store.Comm());
    wizard.SetEventId(kEvent);
    wizard.show();
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    // Takes the place of the run dialog, which queues the default run's new type on the shared
    // comm object and not in the wizard.
    m_store.Comm().ModifyRun(RunStore::kDefaultRun)->SetType(2);
    wizard.CancelButton().click();
    EXPECT_FALSE(wizard.isVisible());
    // A change left behind by Cancel would go out with this commit and show up in Commits.
    m_store.Comm().CommitChanges(0, 0);
    m_store.Answer();
    EXPECT_TRUE(m_store.Commits().empty());
}

TEST_F(GroupWizardTest, AnOverdueGroupMayBeGivenUpAndWhatWasNotCreatedIsNamed) {
    // The wizard is never handed this clock, yet Advance decides when Cancel opens, so the clock
    // is set up before the group is sent.
    CManualClock clock(1'000'000);
    CGroupWizardDialog wizard;
    wizard.SetData(&m_store.Comm());
    wizard.SetEventId(kEvent);
    wizard.show();
    dynamic_cast<CGroupGeneralPage*>(wizard.GetPage(0))->NameEdit().SetWindowTextUtf8("Juniors");
    wizard.OnNext();
    dynamic_cast<CGroupRunPage*>(wizard.GetPage(1))->NameEdit().SetWindowTextUtf8("Heat 1");
    // The confirmation must be kept back before OnNext, because entering the last page sends the
    // group.
    m_store.HoldBack(DM_AddEvent);
    wizard.OnNext();
    m_store.Answer();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);
    auto& finish = *dynamic_cast<CGroupFinishPage*>(wizard.GetPage(2));
    EXPECT_TRUE(finish.GetDlgItem(CGroupFinishPage::kWaitId)->isVisible());
    // Escape does nothing while Cancel is not offered.
    wizard.reject();
    EXPECT_TRUE(wizard.isVisible());
    // Exactly 10'000'000 units after sending, the group counts as overdue. Cancel opens, while
    // Finish stays closed because nothing was confirmed.
    clock.Advance(10'000'000);
    EXPECT_TRUE(finish.CanCancel());
    EXPECT_FALSE(finish.CanGoNext());
    // The same call that was ignored above now gives up the group, closes the wizard and reports
    // what was not created.
    wizard.reject();
    EXPECT_FALSE(wizard.isVisible());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // The names stand on lines of their own, the group before its run, in the order in which the
    // item returns them.
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "The server did not confirm these records; they were not created:\r\n\r\n"
              "Juniors\r\nHeat 1");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Records not created");
    // The group the server adds after all gets no runs.
    m_store.Release(DM_AddEvent);
    m_store.Answer();
    ASSERT_NE(m_store.Comm().FindEvent(kFirstNewGroup), nullptr);
    EXPECT_TRUE(RunsOf(kFirstNewGroup).empty());
}

TEST_F(GroupWizardTest, TheCopyGroupWizardCopiesTheTickedGroups) {
    CModifyEvent spring;
    spring.SetId(kSpringCup);
    spring.SetEventName("Spring cup");
    // A parent of 0xFFFFFFFF makes this a top-level event, so it can receive groups.
    spring.SetParentId(0xFFFFFFFF);
    m_store.Deliver(DM_AddEvent, [&spring](CVxBuffer& b) { WriteVxObject(b, spring); });

    CCopyGroupWizardDialog wizard;
    wizard.SetData(&m_store.Comm());
    // This is the event the copies go into; the event to copy from is chosen on the first page.
    wizard.SetEventId(kSpringCup);
    wizard.show();
    ASSERT_EQ(wizard.GetPageCount(), 3u);
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Copy group wizard");
    auto& general = *dynamic_cast<CCopyGroupGeneralPage*>(wizard.GetPage(0));
    // The line is looked up by event id because the order of the box is not fixed here. If the
    // event is not listed, -1 remains and the assertion stops the test before SetCurSel.
    int line = -1;
    for (int i = 0; i < general.Events().GetCount(); ++i) {
        if (general.Events().GetItemData(i) == kEvent) {
            line = i;
        }
    }
    ASSERT_GE(line, 0);
    general.Events().SetCurSel(line);
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    EXPECT_EQ(wizard.Item().GetSourceEvent(), kEvent);

    auto& select = *dynamic_cast<CCopyGroupSelectPage*>(wizard.GetPage(1));
    ASSERT_EQ(select.Groups().topLevelItemCount(), 1);
    EXPECT_EQ(select.Groups().topLevelItem(0)->text(0).toStdString(), "Heats");
    // Nothing is ticked at first, so Next is closed and the direct call of OnNext below has no
    // effect either.
    EXPECT_FALSE(select.CanGoNext());
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    select.Groups().topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(select.CanGoNext());
    // Resetting applies to copied competitors, so its box stays disabled until they are to be
    // copied as well.
    EXPECT_FALSE(select.ResetBox().isEnabled());
    select.CompetitorsBox().setChecked(true);
    EXPECT_TRUE(select.ResetBox().isEnabled());
    // The wizard's tick enables Next for the ticked group.
    EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(wizard, "events", "copy-group-select")));

    // With the replies held, the page can be seen in the state where neither Finish nor Cancel is
    // open.
    m_store.Hold(true);
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);
    auto& finish = *dynamic_cast<CCopyGroupFinishPage*>(wizard.GetPage(2));
    EXPECT_FALSE(finish.CanGoNext());
    EXPECT_FALSE(finish.CanCancel());
    m_store.Hold(false);
    m_store.Answer();
    EXPECT_TRUE(finish.CanGoNext());
    wizard.OnNext();
    EXPECT_FALSE(wizard.isVisible());
    // GetCopyOf leads from the source group to the id of its copy. The copy keeps the name "Heats"
    // but has the target event as its parent.
    const Cevent* copy = m_store.Comm().FindEvent(wizard.Item().GetCopyOf(RunStore::kGroup));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetEventName(), "Heats");
    EXPECT_EQ(copy->GetParentId(), kSpringCup);
    // Merges were not asked for, so there is nothing to report as left out.
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(GroupWizardTest, TheCopyGroupWizardReportsTheMergesNotCopiedWhenFinished) {
    CModifyEvent spring;
    spring.SetId(kSpringCup);
    spring.SetEventName("Spring cup");
    spring.SetParentId(0xFFFFFFFF);
    m_store.Deliver(DM_AddEvent, [&spring](CVxBuffer& b) { WriteVxObject(b, spring); });
    // A merge of the group over another merge's result cannot be rebuilt over copies.
    CModifyMerge merge;
    merge.SetId(0x20000001);
    merge.SetName("Season");
    merge.SetEventId(RunStore::kGroup);
    merge.SetType(2);
    // The merge refers to a result by an id that is not one of the group's runs, so no copied run
    // can take its place.
    merge.GetParameters().SetString("XML", "<MERGE><RESULTS id=\"20000099\"/><COLLECTOR/></MERGE>");
    m_store.Deliver(DM_AddMerge, [&merge](CVxBuffer& b) { WriteVxObject(b, merge); });

    CCopyGroupWizardDialog wizard;
    wizard.SetData(&m_store.Comm());
    wizard.SetEventId(kSpringCup);
    wizard.show();
    auto& general = *dynamic_cast<CCopyGroupGeneralPage*>(wizard.GetPage(0));
    for (int i = 0; i < general.Events().GetCount(); ++i) {
        if (general.Events().GetItemData(i) == kEvent) {
            general.Events().SetCurSel(i);
        }
    }
    wizard.OnNext();
    auto& select = *dynamic_cast<CCopyGroupSelectPage*>(wizard.GetPage(1));
    ASSERT_EQ(select.Groups().topLevelItemCount(), 1);
    select.Groups().topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Without this tick merges are not considered at all, and there would be nothing to report.
    select.MergesBox().setChecked(true);
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);
    // The replies are not held in this test, so one Answer completes the copy and the next OnNext
    // finishes the wizard.
    m_store.Answer();
    wizard.OnNext();
    EXPECT_FALSE(wizard.isVisible());
    // The report comes on finishing: the copy itself went through, and the box names the merge
    // that was left out.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "The following merges are not copied because they consists of one ore more runs "
              "that are in a different group.\r\n\r\nSeason\r\n");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Copy Merge Error");
    EXPECT_EQ(m_services.messageBox.shown[0].style, unsigned{MB_OK | MB_ICONINFORMATION});
    // The merge delivered above came from the server's side and is not in the journal, so an empty
    // journal means the wizard sent no merge.
    EXPECT_TRUE(m_store.JournalOf(DM_AddMerge).empty());
}

TEST_F(GroupWizardTest, BothWizardsOpenByName) {
    // The names have to be registered before the factory can look them up.
    RegisterEventDialogs();
    DialogArgs args;
    args.rmComm = &m_store.Comm();
    args.id = kEvent;
    // The created dialog is a temporary that lives until the end of the statement, so its type is
    // checked within the same expression.
    EXPECT_NE(dynamic_cast<CGroupWizardDialog*>(
                  CDialogFactory::CreateDialog("CGroupWizardDialog", args).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CCopyGroupWizardDialog*>(
                  CDialogFactory::CreateDialog("CCopyGroupWizardDialog", args).get()),
              nullptr);
}

}  // namespace
