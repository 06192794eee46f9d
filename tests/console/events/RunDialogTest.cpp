// The run properties dialog offscreen over the scripted result manager: its tabs for a run and
// for the default run, a race's auto finish chosen and saved with OK, a refused Apply that stays
// on the auto finish page and a Cancel that leaves nothing queued, "Apply and create another"
// making two runs, and the dialog helper opening the real dialog. Writes the screenshots of the
// General, Dozeze and Auto finish pages.
#include "console/app/DialogLib.h"
#include "console/events/ClassDialog.h"
#include "console/events/EventDialogs.h"
#include "console/events/GroupDialog.h"
#include "console/events/RunDialog.h"
#include "console/events/RunDialogModel.h"
#include "console/events/RunFinishPage.h"
#include "console/events/RunGeneralPage.h"
#include "console/events/RunIgnoreTimelinePage.h"
#include "console/events/RunQualifiedPage.h"
#include "console/events/RunTimingPage.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/comm/Data.h"
#include "core/foundation/ManualClock.h"
#include "core/model/Run.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/events/RunStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/support/DebugCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr int64_t kNowUs = 1714818600LL * 1'000'000;  // 2024-05-04 10:30 local

class RunDialogTest : public testing::Test {
protected:
    RunDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    ~RunDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The dialog shown, as the dialog helper sets it up.
    void Open(CRunDialog& dialog, uint32_t runId, uint32_t groupId) {
        dialog.SetData(&m_store.Comm())
            .SetRunID(runId)
            .SetGroupID(groupId)
            .SetTrackID(RunStore::kTrack);
        dialog.show();
        dialog.InitDialog();
    }

    std::vector<std::string> TabTexts(CRunDialog& dialog) {
        std::vector<std::string> texts;
        for (int i = 0; i < dialog.Tabs().count(); ++i) {
            texts.push_back(dialog.Tabs().GetItemTextUtf8(i));
        }
        return texts;
    }

    std::vector<std::string> Committed() {
        m_store.Answer();
        std::vector<std::string> lines;
        for (const ResultManagerEcho::Commit& commit : m_store.Commits()) {
            char line[40];
            std::snprintf(line, sizeof line, "%04X %08X", commit.messageId, commit.recordId);
            lines.push_back(line);
        }
        return lines;
    }

    // The item of the combo whose item data is the value.
    static int ItemOf(CUTF8ComboBox& combo, int64_t value) {
        for (int i = 0; i < combo.GetCount(); ++i) {
            if (combo.GetItemData(i) == value) {
                return i;
            }
        }
        return -1;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    CManualClock m_clock{kNowUs};
    RunStore m_store;
};

TEST_F(RunDialogTest, ARunsTabsShowItsSettingsAndOkSavesARaceFinishingOnLaps) {
    CRunDialog dialog;
    Open(dialog, kRun, kEvent);
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Run Settings");
    EXPECT_EQ(TabTexts(dialog),
              (std::vector<std::string>{"General", "Dozeze", "Auto finish",
                                        "Qualification Requirements", "Timelines"}));
    EXPECT_FALSE(dialog.GetDlgItem(CRunDialog::kApplyCreateOtherId)->isVisible());
    auto& general = *dynamic_cast<CRunGeneralPage*>(dialog.GetPage(RunDialogModel::kGeneralPage));
    EXPECT_TRUE(general.isVisible());
    EXPECT_EQ(general.NameEdit().GetWindowTextUtf8(), "Run " + std::to_string(kRun));
    general.TypeCombo().SetCurSel(2);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "run-dialog-general")));

    // The race's rules are offered on the auto finish page.
    dialog.Tabs().setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(dialog.GetShownPage(), RunDialogModel::kFinishPage);
    auto& finish = *dynamic_cast<CRunFinishPage*>(dialog.GetPage(RunDialogModel::kFinishPage));
    EXPECT_TRUE(finish.isVisible());
    EXPECT_FALSE(general.isVisible());
    EXPECT_EQ(finish.RuleCombo().GetCount(), 7);
    finish.RuleCombo().SetCurSel(ItemOf(finish.RuleCombo(), AutoFinishRules::kTimeOrLaps));
    EXPECT_TRUE(finish.TimeCtrl().isEnabled());
    EXPECT_TRUE(finish.LapsEdit().isEnabled());
    finish.RuleCombo().SetCurSel(ItemOf(finish.RuleCombo(), AutoFinishRules::kLaps));
    EXPECT_FALSE(finish.TimeCtrl().isEnabled());
    finish.LapsEdit().SetWindowTextUtf8("12");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "run-dialog-finish")));

    // The Dozeze page offers the green-flag rule only for a start on the flag.
    auto& timing = *dynamic_cast<CRunTimingPage*>(dialog.GetPage(RunDialogModel::kTimingPage));
    timing.StartMethodCombo().SetCurSel(1);
    EXPECT_EQ(timing.FirstPassingCombo().GetCount(), 3);
    timing.FirstPassingCombo().SetCurSel(2);
    timing.StartMethodCombo().SetCurSel(2);
    EXPECT_EQ(timing.FirstPassingCombo().GetCount(), 2);
    EXPECT_EQ(timing.FirstPassingCombo().GetCurSel(), 1);
    dialog.Tabs().setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "run-dialog-timing")));

    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Committed(), (std::vector<std::string>{"0042 40000001", "0042 40000000"}));
    const CRun* saved = m_store.Comm().FindRun(kRun);
    EXPECT_EQ(saved->GetType(), 2);
    EXPECT_EQ(saved->GetFinishMethod(), 2);
    EXPECT_EQ(saved->GetRaceDistance(), 12);
    EXPECT_EQ(saved->GetFlags() & (0x08 | 0x10 | 0x20 | 0x40 | 0x1000), 0x08u | 0x10u | 0x40u);
    EXPECT_EQ(m_store.Comm().GetDefaultRun()->GetType(), 2) << "the next new run is a race";
}

TEST_F(RunDialogTest, TheDefaultRunHasNoTimelinesAndNoNamesToChange) {
    CRunDialog dialog;
    Open(dialog, RunStore::kDefaultRun, DialogArgs::kNoId);
    EXPECT_EQ(TabTexts(dialog).size(), 4u);
    EXPECT_EQ(dialog.GetPage(RunDialogModel::kTimelinesPage), nullptr);
    auto& general = *dynamic_cast<CRunGeneralPage*>(dialog.GetPage(RunDialogModel::kGeneralPage));
    EXPECT_FALSE(general.NameEdit().isEnabled());
    EXPECT_FALSE(general.DateCtrl().isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(CRunDialog::kApplyCreateOtherId)->isVisible());
    dialog.reject();
}

TEST_F(RunDialogTest, ARefusedApplyStaysOnTheAutoFinishPageAndCancelLeavesNothingQueued) {
    CRunDialog dialog;
    Open(dialog, DialogArgs::kNoId, RunStore::kGroup);
    auto& general = *dynamic_cast<CRunGeneralPage*>(dialog.GetPage(RunDialogModel::kGeneralPage));
    EXPECT_EQ(general.NameEdit().GetWindowTextUtf8(), "New run");
    EXPECT_TRUE(dialog.GetDlgItem(CRunDialog::kApplyCreateOtherId)->isVisible());
    // The default run is a qualifying run with a staggered start and a pit entry ignored.
    EXPECT_EQ(general.TypeCombo().GetCurSel(), 1);
    auto& timelines =
        *dynamic_cast<CRunIgnoreTimelinePage*>(dialog.GetPage(RunDialogModel::kTimelinesPage));
    ASSERT_EQ(timelines.List().topLevelItemCount(), 3);
    EXPECT_EQ(timelines.List().topLevelItem(2)->checkState(0), Qt::Unchecked);

    auto& finish = *dynamic_cast<CRunFinishPage*>(dialog.GetPage(RunDialogModel::kFinishPage));
    finish.RuleCombo().SetCurSel(ItemOf(finish.RuleCombo(), AutoFinishRules::kTime));
    finish.TimeCtrl().SetDuration(0);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetShownPage(), RunDialogModel::kFinishPage);
    EXPECT_FALSE(m_store.Comm().GetStore().HasPendingModifications());

    // Single competitor qualifying disables the criteria of a qualifying run once saved; without
    // laps it is refused at the laps edit.
    finish.RuleCombo().SetCurSel(
        ItemOf(finish.RuleCombo(), AutoFinishRules::kSingleCompetitorQualifying));
    finish.LapsEdit().SetWindowTextUtf8("0");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(m_services.messageBox.shown.empty()) << "the auto finish page says nothing";

    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(m_store.Comm().GetStore().HasPendingModifications());
    EXPECT_TRUE(m_store.Comm().CommitChanges(0, 0));
    EXPECT_TRUE(Committed().empty());
}

TEST_F(RunDialogTest, AQualificationValueThatWouldReadBackWrongIsRefusedWithAMessage) {
    CRunDialog dialog;
    Open(dialog, kRun, kEvent);
    auto& qualified =
        *dynamic_cast<CRunQualifiedPage*>(dialog.GetPage(RunDialogModel::kQualificationPage));
    const int top = ItemOf(qualified.CriterionCombo(), QualificationCodec::kTopAveragePercentage);
    ASSERT_GE(top, 0);
    qualified.CriterionCombo().SetCurSel(top);
    qualified.OnCriterionPicked();
    EXPECT_EQ(qualified.ValueEdit().GetWindowTextUtf8(), "107");
    EXPECT_EQ(qualified.TopEdit().GetWindowTextUtf8(), "3");
    EXPECT_TRUE(qualified.TopEdit().isVisibleTo(&qualified));
    qualified.ValueEdit().SetWindowTextUtf8("1500");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetShownPage(), RunDialogModel::kQualificationPage);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "The percentage must be at least 0 and below 1000.");
    EXPECT_TRUE(Committed().empty());

    qualified.ValueEdit().SetWindowTextUtf8("107.5");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    Committed();
    EXPECT_DOUBLE_EQ(m_store.Comm().FindRun(kRun)->GetQualificationValue(), 3107.5);
}

TEST_F(RunDialogTest, ApplyAndCreateAnotherMakesTwoRunsInTheGroup) {
    CRunDialog dialog;
    Open(dialog, DialogArgs::kNoId, RunStore::kGroup);
    auto& general = *dynamic_cast<CRunGeneralPage*>(dialog.GetPage(RunDialogModel::kGeneralPage));
    general.NameEdit().SetWindowTextUtf8("Heat 1");
    auto* another = dynamic_cast<QPushButton*>(dialog.GetDlgItem(CRunDialog::kApplyCreateOtherId));
    another->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(general.NameEdit().GetWindowTextUtf8(), "New run");
    general.NameEdit().SetWindowTextUtf8("Heat 2");
    another->click();
    dialog.reject();
    EXPECT_EQ(Committed(), (std::vector<std::string>{"0041 FFFFFFFF", "0041 FFFFFFFF"}));
    std::vector<std::string> names;
    for (CRun* run = m_store.Comm().GetFirstRun(); run != nullptr;
         run = m_store.Comm().GetNextRun()) {
        if (run->GetEventId() == RunStore::kGroup) {
            names.push_back(run->GetRunName());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Heat 1", "Heat 2"}));
    EXPECT_EQ(m_store.LogLines().size(), 4u) << "each run's timelines and red-flag lines";
}

TEST_F(RunDialogTest, TheDialogHelperOpensTheRealDialogForAStoredRun) {
    RegisterEventDialogs();
    bool seen = false;
    QTimer operatorActs;
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CRunDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->GetPage(RunDialogModel::kGeneralPage) == nullptr) {
            return;
        }
        seen = dialog->GetRunID() == kRun && dialog->GetGroupID() == kEvent;
        dialog->reject();
    });
    operatorActs.start(10);
    DebugCapture log;
    CDialogLib lib(nullptr, &m_store.Comm(), nullptr, nullptr, nullptr);
    lib.EditRun(kRun);
    operatorActs.stop();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(log.AnyStartsWith("dialog not built"));
}

TEST_F(RunDialogTest, EnterAndEscapeOnAPageActAsTheDialogsOkAndCancel) {
    CRunDialog escaped;
    Open(escaped, kRun, kEvent);
    auto& finish = *dynamic_cast<CRunFinishPage*>(escaped.GetPage(RunDialogModel::kFinishPage));
    QTest::keyClick(&finish, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    EXPECT_TRUE(Committed().empty());

    CRunDialog entered;
    Open(entered, kRun, kEvent);
    auto& general = *dynamic_cast<CRunGeneralPage*>(entered.GetPage(RunDialogModel::kGeneralPage));
    general.NameEdit().SetWindowTextUtf8("Final");
    QTest::keyClick(&general.NameEdit(), Qt::Key_Return);
    EXPECT_FALSE(entered.isVisible());
    EXPECT_EQ(Committed(), (std::vector<std::string>{"0042 40000001", "0042 40000000"}));
    EXPECT_EQ(m_store.Comm().FindRun(kRun)->GetRunName(), "Final");
}

// The dialog helper looks windows' templates up by id: the group and class editors opened
// beside the run dialog must not take the run pages' templates, nor the pages theirs.
TEST_F(RunDialogTest, TheGroupAndClassEditorsAndTheRunPagesKeepTheirTemplatesApart) {
    const auto holds = [](unsigned templateId, int controlId) {
        const ZDialogTemplate* found =
            ZResources::Instance().GetDialog(static_cast<int>(templateId));
        return found != nullptr &&
               std::any_of(found->controls.begin(), found->controls.end(),
                           [&](const ZDialogTemplate::Control& c) { return c.id == controlId; });
    };
    const auto caption = [](unsigned templateId) {
        const ZDialogTemplate* found =
            ZResources::Instance().GetDialog(static_cast<int>(templateId));
        return found != nullptr ? found->caption : std::string();
    };
    CRunDialog first;
    Open(first, kRun, kEvent);
    CGroupDialog group;
    CClassDialog classes;
    EXPECT_TRUE(holds(CRunGeneralPage::kTemplateId, CRunGeneralPage::kDateId));
    EXPECT_TRUE(holds(CRunTimingPage::kTemplateId, CRunTimingPage::kDeletePassingsDuringRedId));
    CRunDialog second;
    Open(second, kRun, kEvent);
    EXPECT_EQ(caption(CGroupDialog::kTemplateId), "lgTitle_Group_Settings");
    EXPECT_TRUE(holds(CGroupDialog::kTemplateId, CGroupDialog::kDescriptionId));
    EXPECT_EQ(caption(CClassDialog::kTemplateId), "lgTitle_Class_Settings");
    EXPECT_TRUE(holds(CClassDialog::kTemplateId, CClassDialog::kImageListId));
}

}  // namespace
