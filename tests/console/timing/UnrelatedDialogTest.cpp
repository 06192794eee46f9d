// The unrelated-transponder dialog offscreen, over a scripted result manager: it pops up when
// the run sees unknown transponders, shows them one at a time with the number waiting behind,
// takes a quick creation, shows the competitor pane for a link, keeps the rest hidden with
// "Apply to all", and forgets them on Cancel.
#include "console/timing/RelatedCompetitorListCtrl.h"
#include "console/timing/UnrelatedActionList.h"
#include "console/timing/UnrelatedDialog.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TabRowCheck.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kGroup = RMCommFixture::kEvent;
using Codes = std::vector<uint32_t>;

resultviews::UnrelatedRow Seen(uint32_t code, const char* timeline) {
    return {static_cast<int32_t>(code), code, 2, timeline};
}

class UnrelatedDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001, 0, {}, "Junior"},
                                     {2, "12", "Ben", "Cole", 1002, 0, {}, "Senior"}});
        m_echo.SetCompetitors(kGroup, {{11, "7", "Anna", "Berg", 1001, 0, {}, "Junior"},
                                       {12, "12", "Ben", "Cole", 1002, 0, {}, "Senior"},
                                       {13, "33", "Carl", "Dorn", 1033, 0, {}, "Junior"}});
        m_echo.SetCompetitors(UnrelatedQueue::kDatabase,
                              {{21, "40", "Emil", "Fox", 2040, 0, {}, "Senior"}});
        m_echo.SetUnrelated(kRun, {});
        m_dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
        m_dialog.SetRun(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
    }
    void TearDown() override {
        m_dialog.ClearRun();
        CZelStyleTable::SetCurrent(nullptr);
    }

    QString Text(int id) { return dynamic_cast<QLabel*>(m_dialog.GetDlgItem(id))->text(); }
    void Click(int id) {
        dynamic_cast<QAbstractButton*>(m_dialog.GetDlgItem(id))->click();
        m_echo.Answer();
    }
    void Choose(int action) {
        m_dialog.GetActionList().SelectItem(action);
        m_echo.Answer();
    }
    // Selects the row of the competitor in the competitor pane's list; false when not listed.
    bool SelectCompetitor(uint32_t ownerId, uint32_t competitorId) {
        CRelatedCompetitorListCtrl& list = m_dialog.GetCompetitorList();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            list.SelectAll(false);
            list.SetRowSelected(row, true);
            uint32_t owner = 0;
            uint32_t id = 0;
            if (list.GetSelectedCompetitor(owner, id) && owner == ownerId && id == competitorId) {
                return true;
            }
        }
        list.SelectAll(false);
        return false;
    }

    QApplication& m_application = OffscreenApplication::Get();
    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    QWidget m_main;
    CUnrelatedDialog m_dialog{&m_main};
};

TEST_F(UnrelatedDialogTest, ThreeUnknownTranspondersAreDecidedOneByOne) {
    EXPECT_FALSE(m_dialog.isVisible());
    m_echo.DeliverUnrelatedAdded(
        kRun, {Seen(4711, "Start/Finish"), Seen(4712, "Pit In"), Seen(4713, "Start/Finish")});
    ASSERT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(Text(CUnrelatedDialog::kTransponderId), "4711");
    EXPECT_EQ(Text(CUnrelatedDialog::kTimelineId), "Start/Finish");
    EXPECT_EQ(Text(CUnrelatedDialog::kBufferId), "In buffer: 2");
    EXPECT_TRUE(m_dialog.GetDlgItem(CUnrelatedDialog::kBufferId)->isVisible());
    EXPECT_EQ(m_dialog.GetSelectedAction(), UnrelatedQueue::kCreate);
    ASSERT_NE(m_dialog.GetNumberEdit(), nullptr);
    EXPECT_TRUE(m_dialog.GetNumberEdit()->isVisible());
    EXPECT_FALSE(m_dialog.GetApplyToAll().isEnabled()) << "only for the keep actions";
    EXPECT_FALSE(m_dialog.GetSourceTabs().isVisible()) << "the competitor pane is for links";
    EXPECT_EQ(m_dialog.windowTitle(), "Unrelated Transponder Detected");
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(m_dialog, "timing", "unrelated")));

    // Quick creation of #77: one competitor for the first transponder, then the next one.
    m_dialog.GetNumberEdit()->SetWindowTextUtf8("77");
    const size_t added = m_echo.JournalOf(DM_AddCompetitor).size();
    Click(IDOK);
    EXPECT_EQ(m_echo.JournalOf(DM_AddCompetitor).size(), added + 1);
    const CBaseCompetitor* created = m_echo.Comm().FindCompetitorByTransponder(kRun, 4711);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetNumber(), "77");
    EXPECT_EQ(m_dialog.GetNumberEdit()->GetWindowTextUtf8(), "");
    EXPECT_EQ(Text(CUnrelatedDialog::kTransponderId), "4712");
    EXPECT_EQ(Text(CUnrelatedDialog::kTimelineId), "Pit In");
    EXPECT_EQ(Text(CUnrelatedDialog::kBufferId), "In buffer: 1");

    // The link action widens the dialog by the competitor pane, with its four sources; the
    // first lists the run's competitors (#77 among them now) and those of its group not in the
    // run.
    const int narrow = m_dialog.width();
    Choose(UnrelatedQueue::kLink);
    EXPECT_TRUE(m_dialog.GetSourceTabs().isVisible());
    EXPECT_GT(m_dialog.width(), narrow);
    EXPECT_FALSE(m_dialog.GetNumberEdit()->isVisible());
    ASSERT_EQ(m_dialog.GetSourceTabs().count(), 4);
    EXPECT_EQ(m_dialog.GetSourceTabs().GetItemTextUtf8(3), "Database");
    ASSERT_NE(m_dialog.GetCompetitorList().GetView(), nullptr);
    EXPECT_EQ(m_dialog.GetCompetitorList().GetView()->GetName(), "lgView_CombinedCompetitors");
    EXPECT_EQ(m_dialog.GetCompetitorList().GetItemCount(), 4);
    // The group's own tab lists all of its competitors.
    m_dialog.GetSourceTabs().setCurrentIndex(CUnrelatedDialog::kTabGroup);
    m_echo.Answer();
    EXPECT_EQ(m_dialog.GetCompetitorList().GetOwner(), kGroup);
    EXPECT_EQ(m_dialog.GetCompetitorList().GetItemCount(), 3);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(m_dialog, "timing", "unrelated-link")));
    // OK without a chosen competitor sends nothing and keeps the transponder.
    m_echo.Answer();
    const size_t sent = m_echo.Journal().size();
    Click(IDOK);
    EXPECT_EQ(m_echo.Journal().size(), sent);
    EXPECT_EQ(m_dialog.GetQueue()->GetCodes(), (Codes{4712, 4713}));
    // On the database tab the list is filtered on the transponder, which the search shows.
    m_dialog.GetSourceTabs().setCurrentIndex(CUnrelatedDialog::kTabDatabase);
    m_echo.Answer();
    EXPECT_EQ(m_dialog.GetCompetitorList().GetOwner(), UnrelatedQueue::kDatabase);
    EXPECT_EQ(m_dialog.GetSearch().GetWindowTextUtf8(), "4712");
    EXPECT_EQ(m_dialog.GetCompetitorList().GetItemCount(), 0) << "nobody there holds 4712";
    // Ben of the run, chosen on the first tab, takes the transponder as his only one.
    m_dialog.GetSourceTabs().setCurrentIndex(CUnrelatedDialog::kTabRunOrGroup);
    m_echo.Answer();
    ASSERT_TRUE(SelectCompetitor(kRun, 2));
    Click(IDOK);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 2)->GetTransponders(), (Codes{4712}));
    EXPECT_EQ(m_echo.Comm().FindCompetitorByText(kGroup, "12")->GetTransponders(), (Codes{4712}));
    EXPECT_EQ(Text(CUnrelatedDialog::kTransponderId), "4713");
    EXPECT_EQ(m_dialog.GetSelectedAction(), UnrelatedQueue::kLink)
        << "a chosen link stays for the next transponder";

    // Keep hidden for the one that is left.
    Choose(UnrelatedQueue::kKeepUnrelated);
    EXPECT_EQ(m_dialog.width(), narrow);
    EXPECT_FALSE(m_dialog.GetApplyToAll().isVisible()) << "one transponder waits";
    Click(IDOK);
    EXPECT_TRUE(m_dialog.GetQueue()->IsEmpty());
    EXPECT_FALSE(m_dialog.isVisible());

    // A new one pops the dialog up with quick creation again; Cancel forgets it.
    m_echo.DeliverUnrelatedAdded(kRun, {Seen(4714, "Start/Finish")});
    ASSERT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.GetSelectedAction(), UnrelatedQueue::kCreate);
    EXPECT_FALSE(m_dialog.GetDlgItem(CUnrelatedDialog::kBufferId)->isVisible());
    EXPECT_FALSE(m_dialog.GetApplyToAll().isVisible());
    Click(IDCANCEL);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_TRUE(m_dialog.GetQueue()->IsEmpty());
}

// The server numbers a run's competitors from 0: the first, chosen on the run's tab, takes the
// transponder.
TEST_F(UnrelatedDialogTest, TheCompetitorNumberedZeroIsLinked) {
    // The run opened again on the server's new list.
    m_dialog.ClearRun();
    m_echo.SetCompetitors(kRun, {{0, "60", "Ida", "Lind", 1060, 0, {}, "Senior"}});
    m_dialog.SetRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    m_echo.DeliverUnrelatedAdded(kRun, {Seen(4711, "Start/Finish")});
    ASSERT_TRUE(m_dialog.isVisible());
    Choose(UnrelatedQueue::kLink);
    m_dialog.GetSourceTabs().setCurrentIndex(CUnrelatedDialog::kTabRun);
    m_echo.Answer();
    ASSERT_TRUE(SelectCompetitor(kRun, 0))
        << "the run's tab lists " << m_dialog.GetCompetitorList().GetItemCount() << " rows";
    Click(IDOK);
    const CBaseCompetitor* joined = m_echo.Comm().FindCompetitorByTransponder(kRun, 4711);
    ASSERT_NE(joined, nullptr) << "nobody in the run holds 4711";
    EXPECT_EQ(joined->GetNumber(), "60");
    EXPECT_FALSE(m_dialog.isVisible());
}

TEST_F(UnrelatedDialogTest, ATransponderLeavingTheViewLeavesTheDialog) {
    m_echo.DeliverUnrelatedAdded(kRun, {Seen(4711, "Start/Finish"), Seen(4712, "Pit In")});
    ASSERT_TRUE(m_dialog.isVisible());
    // Linked at another console: the server's view drops it, and the dialog shows the next.
    m_echo.DeliverUnrelatedRemoved(kRun, {Seen(4711, "Start/Finish")});
    EXPECT_EQ(Text(CUnrelatedDialog::kTransponderId), "4712");
    m_echo.DeliverUnrelatedRemoved(kRun, {Seen(4712, "Pit In")});
    EXPECT_FALSE(m_dialog.isVisible());
    // The timing manager's request comes first; without a run nothing is asked.
    m_dialog.ShowUnrelatedTransponder(4800);
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(Text(CUnrelatedDialog::kTransponderId), "4800");
    m_dialog.ClearRun();
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.GetSourceTabs().count(), 0);
    m_dialog.ShowUnrelatedTransponder(4801);
    EXPECT_FALSE(m_dialog.isVisible());
}

// The competitor pane's source tabs stay in sight, and its list below their row, however the
// dialog is sized.
TEST_F(UnrelatedDialogTest, TheSourceTabsStayInSight) {
    m_echo.DeliverUnrelatedAdded(kRun, {Seen(4711, "Start/Finish")});
    ASSERT_TRUE(m_dialog.isVisible());
    Choose(UnrelatedQueue::kLink);
    const CUTF8TabCtrl& tabs = m_dialog.GetSourceTabs();
    ASSERT_EQ(tabs.count(), 4);
    const QWidget& list = m_dialog.GetCompetitorList();
    for (const int height : {m_dialog.height() + 300, m_dialog.height()}) {
        m_dialog.resize(m_dialog.width(), height);
        QApplication::processEvents();
        SCOPED_TRACE(height);
        EXPECT_EQ(TabRowFault(tabs, list, m_dialog), "");
    }
    const std::string path = Screenshot::Write(m_dialog, "timing", "unrelated-source-tabs");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

}  // namespace
