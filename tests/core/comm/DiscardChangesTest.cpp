/*
 * Checks that changes queued on a result-manager client and then discarded do not go out when a
 * later commit sends what is left in the queue. Each test queues several changes, drops all of
 * them, those of one record or those of one kind, and then commits something that must survive.
 * Mark() is called after the discard, so SentFromHere() shows just what that commit sent. Where
 * names or rows are checked afterwards, Answer() runs first so that the committed change has come
 * back to the client.
 */
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyAnnouncement.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTxTranslation.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kOtherRun = RMCommFixture::kOtherRun;

// The empty body is enough because the tests need only an observer attached to the run's
// competitors, not a record of what it hears.
class CompetitorWatcher : public CCompetitorsObserver {};

class DiscardChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole"}});
        m_echo.SetLapRows(kRun, {LapRow(1, 1'000'000, 1, 0, 1001)});
        m_watcher.Attach(m_echo.Comm().FindRun(kRun));
        m_observer.AttachComm(&m_echo.Comm());
        // Attaching the observers can leave requests to be answered, so they are settled here and
        // the recorded calls are dropped. Each test then starts with an empty list.
        m_echo.Answer();
        m_observer.calls.clear();
    }

    // The ids the comm sends from here on.
    std::vector<uint16_t> SentFromHere() {
        // The list of sent ids is cut at the mark, so it must not be cleared between Mark() and
        // this call, or the start would lie past the end. Without a mark the whole list comes
        // back.
        const std::vector<uint16_t> all = m_echo.SentIds();
        return std::vector<uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(m_mark), all.end());
    }
    void Mark() { m_mark = m_echo.SentIds().size(); }

    ResultManagerEcho m_echo;
    CompetitorWatcher m_watcher;
    RecordingCommObserver m_observer;
    size_t m_mark = 0;
};

TEST_F(DiscardChangesTest, DroppedRecordsAreNotSentByALaterCommit) {
    CRMComm& comm = m_echo.Comm();
    comm.ModifyRun(kRun)->SetRunName("Dropped");
    comm.ModifyCompetitor(kRun, 1)->SetFirstName("Dropped");
    ASSERT_NE(comm.NewAnnouncement(kRun), nullptr);
    ASSERT_NE(comm.NewTxTranslation(), nullptr);
    comm.NewPassing();

    comm.DiscardChanges();
    // Several kinds of change were queued, yet the observer hears one single call for the whole
    // discard.
    EXPECT_EQ(m_observer.calls, std::vector<std::string>{"pending cleared"});
    EXPECT_EQ(comm.GetPendingPassingCount(), 0u);

    Mark();
    comm.ModifyRun(kOtherRun)->SetRunName("Kept");
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyRun});
    m_echo.Answer();
    EXPECT_EQ(comm.FindRun(kOtherRun)->GetRunName(), "Kept");
    EXPECT_NE(comm.FindRun(kRun)->GetRunName(), "Dropped");
    EXPECT_EQ(comm.FindCompetitor(kRun, 1)->GetFirstName(), "Anna") << "the record stays";
}

TEST_F(DiscardChangesTest, DroppedLapRowsAreNotSentByALaterCommit) {
    CRMComm& comm = m_echo.Comm();
    RecordingLapObserver lapObserver;
    CRMLapView* view = comm.GetLapView(kRun, 0);
    lapObserver.AttachLapView(view);
    m_echo.Answer();
    ASSERT_EQ(view->GetRowCount(), 1u);
    comm.NewLapViewRow(kRun)->MakeFlag();
    comm.ModifyLapViewRow(kRun, *view->FindRow(1))->SetDeleted(true);
    ASSERT_TRUE(view->HasPendingRows());

    comm.DiscardChanges();
    EXPECT_FALSE(view->HasPendingRows());
    // The new flag row and the deletion were only queued, so the view still holds its one row from
    // SetUp.
    EXPECT_EQ(view->GetRowCount(), 1u) << "the held rows stay";

    Mark();
    comm.NewLapViewRow(kRun)->MakeManual();
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{RM_LapRowAdded});
    m_echo.Answer();
    EXPECT_EQ(view->GetRowCount(), 2u);
    EXPECT_EQ(view->FindRow(1)->GetFlags() & 1u, 0u) << "the dropped deletion never went out";
}

TEST_F(DiscardChangesTest, DroppingOneRecordKeepsTheOthersOfItsKindQueued) {
    CRMComm& comm = m_echo.Comm();
    comm.ModifyRun(kRun)->SetRunName("Dropped");
    comm.ModifyRun(kOtherRun)->SetRunName("Kept");
    // A second modification of the same record goes too.
    comm.ModifyRun(kRun)->SetRunName("Dropped again");

    // The kind and the record id together select what goes. Both modifications of kRun are
    // dropped, while the one of kOtherRun, of the same kind, stays and is the single message sent
    // below.
    comm.GetStore().DiscardPendingModifications(CData::PendingKind::kRun, kRun);
    EXPECT_TRUE(comm.GetStore().HasPendingModifications());

    Mark();
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyRun});
    m_echo.Answer();
    EXPECT_EQ(comm.FindRun(kOtherRun)->GetRunName(), "Kept");
    // The id is printed in decimal, so the untouched name for 0x40000001 is "Run 1073741825".
    EXPECT_EQ(comm.FindRun(kRun)->GetRunName(), "Run " + std::to_string(kRun));
}

TEST_F(DiscardChangesTest, DroppingAKindKeepsTheOtherKindsQueued) {
    CRMComm& comm = m_echo.Comm();
    comm.ModifyRun(kRun)->SetRunName("Dropped");
    comm.NewRun()->SetRunName("Dropped new");
    ASSERT_NE(comm.NewTxTranslation(), nullptr);

    // With kNoRecord in place of an id, the whole kind goes: the change to kRun as well as the new
    // run. The translation is of another kind and stays queued.
    comm.GetStore().DiscardPendingModifications(CData::PendingKind::kRun, CData::kNoRecord);

    Mark();
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_AddTxTranslation});
    // The commit itself empties the queue; no answer from the server has been played at this
    // point.
    EXPECT_FALSE(comm.GetStore().HasPendingModifications());
}

}  // namespace
