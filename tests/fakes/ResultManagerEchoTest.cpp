/*
 * Exercises the echo itself, so that window tests can rely on it as their server. A test changes
 * or subscribes to something through the comm, checks that nothing has moved yet, then calls
 * Answer() and checks what came back. Answer() is the only point at which the simulated server
 * acts, apart from Release() for ids held back, so the checks before and after it separate what
 * the client did from what the server confirmed. The journal, commits, settings and log lines are
 * checked as records of what was sent.
 */
#include "tests/fakes/ResultManagerEcho.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/core/comm/ViewTestKit.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;

class ResultManagerEchoTest : public ::testing::Test {
protected:
    // Scripts apply from the next request on, so the rows are set before a test subscribes. Rows 1
    // and 2 are the baseline: the flag test counts up from two, the modification test changes row
    // 1.
    void SetUp() override {
        m_echo.Load();
        m_echo.SetLapRows(kRun, {LapRow(1, 1'000'000, -1, 0, 1001), LapRow(2, 2'000'000)});
    }

    // The run's lap view with an observer, loaded through the echo.
    CRMLapView& OpenLapView() {
        // The observer is attached before Answer(), which then delivers the rows while the
        // observer is listening. EXPECT_NE is used because the ASSERT macros return without a
        // value, which a function returning a reference can't do.
        CRMLapView* view = m_echo.Comm().GetLapView(kRun, 0);
        EXPECT_NE(view, nullptr);
        m_observer.AttachLapView(view);
        m_echo.Answer();
        return *view;
    }

    ResultManagerEcho m_echo;
    // Declared after m_echo and therefore destroyed before it, while the comm and its views still
    // exist.
    RecordingLapObserver m_observer;
};

TEST_F(ResultManagerEchoTest, AFlagRowSentComesBackThroughTheLapView) {
    CRMLapView& view = OpenLapView();
    ASSERT_TRUE(view.IsLoaded());
    ASSERT_EQ(view.GetRowCount(), 2u);
    EXPECT_EQ(m_echo.JournalOf(0x8000), (std::vector<std::string>{"0x8000 40000001"}));
    EXPECT_EQ(m_echo.JournalOf(0x8007), (std::vector<std::string>{"0x8007 40000001"}));

    CRMLapViewRow* flag = m_echo.Comm().NewLapViewRow(kRun);
    ASSERT_NE(flag, nullptr);
    flag->MakeFlag();
    flag->SetFlag(1, 0);
    flag->GetFields().passingTime = 3'000'000;
    // Kept from before the commit, to compare with the flags of the row the server sends back.
    const uint32_t sentFlags = flag->GetFlags();
    ASSERT_TRUE(m_echo.Comm().CommitChanges(0, 0));
    EXPECT_EQ(view.GetRowCount(), 2u) << "nothing changes before the server's answer";

    m_echo.Answer();
    ASSERT_EQ(view.GetRowCount(), 3u);
    // The flag's time of 3,000,000 is later than both scripted rows, so it is expected last in the
    // sorted view.
    const CRMLapViewRow* back = view.GetSortedRows().back();
    EXPECT_TRUE(back->IsFlag());
    EXPECT_EQ(back->GetFlags(), sentFlags);
    EXPECT_EQ(back->GetPassingTime(), 3'000'000);
    EXPECT_EQ(m_echo.Rows(kRun).back().rowId, back->GetId());
    EXPECT_EQ(m_observer.calls.back(), "added " + std::to_string(back->GetId()));
}

TEST_F(ResultManagerEchoTest, ModifiedRowsReplaceTheHeldOnesAndComeBackChanged) {
    CRMLapView& view = OpenLapView();
    // The edit goes to a copy. The view's own row keeps its deleted bit (bit 0) clear until the
    // answer arrives.
    CRMLapViewRow* copy = m_echo.Comm().ModifyLapViewRow(kRun, *view.FindRow(1));
    ASSERT_NE(copy, nullptr);
    copy->SetDeleted(true);
    ASSERT_TRUE(m_echo.Comm().CommitChanges(0, 0));
    EXPECT_EQ(view.FindRow(1)->GetFlags() & 1u, 0u);

    m_echo.Answer();
    EXPECT_EQ(view.FindRow(1)->GetFlags() & 1u, 1u);
    EXPECT_EQ(m_echo.Rows(kRun).front().flags & 1u, 1u);
    EXPECT_EQ(m_observer.calls.back(), "changed 1");
}

TEST_F(ResultManagerEchoTest, ARunModificationComesBackAsTheRunRecord) {
    CModifyRun* run = m_echo.Comm().ModifyRun(RMCommFixture::kOtherRun);
    ASSERT_NE(run, nullptr);
    run->SetRunName("Final");
    // The started flag is OR-ed in so that the run's other flags survive the modification.
    run->SetFlags(run->GetFlags() | CBaseRun::kFlagStarted);
    ASSERT_TRUE(m_echo.Comm().CommitChanges(0, 0));
    EXPECT_NE(m_echo.Comm().FindRun(RMCommFixture::kOtherRun)->GetRunName(), "Final");

    m_echo.Answer();
    // Looked up again after the answer, so the check doesn't depend on whether the comm updates
    // the run in place or replaces it.
    const CRun* held = m_echo.Comm().FindRun(RMCommFixture::kOtherRun);
    EXPECT_EQ(held->GetRunName(), "Final");
    EXPECT_TRUE(held->HasFlag(CBaseRun::kFlagStarted));
    EXPECT_EQ(m_echo.JournalOf(0x0042), (std::vector<std::string>{"0x0042 40000002"}));
}

TEST_F(ResultManagerEchoTest, ScriptedViewsAreServedForTheirRunOnly) {
    resultviews::RunInfoRow info;
    info.lapsToGo = 3;
    m_echo.SetRunInfo(kRun, {info});
    CParameters thisRun;
    thisRun.SetInt64("UniqueID", static_cast<int64_t>(kRun));
    CParameters otherRun;
    otherRun.SetInt64("UniqueID", static_cast<int64_t>(RMCommFixture::kOtherRun));
    CVxView* served = m_echo.Comm().GetView("lgView_RunInfo", false, thisRun, 0);
    CVxView* unserved = m_echo.Comm().GetView("lgView_RunInfo", false, otherRun, 0);
    // A view is asked for when it gets its first observer.
    RecordingViewObserver observer;
    observer.AttachView(served);
    observer.AttachView(unserved);
    m_echo.Answer();

    ASSERT_EQ(served->GetRowCount(), 1u);
    EXPECT_GE(served->FindColumnIndex("lgHeader_LapsToGo"), 0);
    // The second subscription is written in the journal like the first, but its run has no script
    // and so gets no rows.
    EXPECT_EQ(unserved->GetRowCount(), 0u);
    EXPECT_EQ(m_echo.JournalOf(0x8021),
              (std::vector<std::string>{"0x8021 lgView_RunInfo 40000001",
                                        "0x8021 lgView_RunInfo 40000002"}));
}

TEST_F(ResultManagerEchoTest, AHeldEchoAnswersOnlyWhenReleased) {
    CRMLapView* view = m_echo.Comm().GetLapView(kRun, 0);
    m_echo.Hold(true);
    m_observer.AttachLapView(view);
    // While held, Answer() returns 0 and leaves the messages unread, so the call after Hold(false)
    // still finds them.
    EXPECT_EQ(m_echo.Answer(), 0u);
    EXPECT_FALSE(view->IsLoaded());

    m_echo.Hold(false);
    EXPECT_GT(m_echo.Answer(), 0u);
    EXPECT_TRUE(view->IsLoaded());
}

TEST_F(ResultManagerEchoTest, WritesDownCommitsWithTheirRequestNumbersAndGivesNewRunsIds) {
    CRMComm& comm = m_echo.Comm();
    comm.ModifyRun(kRun)->SetRunName("Changed");
    comm.NewRun()->SetRunName("Added");
    ASSERT_TRUE(comm.CommitChanges(7, 1));
    // Counted after the commit but before the answer, so the one extra run below can only come
    // from the server's record.
    const size_t runs = comm.GetRunCount();
    m_echo.Answer();
    ASSERT_EQ(m_echo.Commits().size(), 2u);
    // The new run goes out before the modified one, although ModifyRun was called first.
    EXPECT_EQ(m_echo.Commits()[0].messageId, DM_AddRun);
    EXPECT_EQ(m_echo.Commits()[0].recordId, 0xFFFFFFFFu);
    // The second argument of CommitChanges fills the upper 32 bits and the first the lower: (7, 1)
    // gives 0x100000007. The 64-bit one is needed because shifting a 32-bit int by 32 is
    // undefined.
    EXPECT_EQ(m_echo.Commits()[0].requestNumber, (int64_t{1} << 32) | 7);
    EXPECT_EQ(m_echo.Commits()[1].messageId, DM_ModifyRun);
    EXPECT_EQ(m_echo.Commits()[1].recordId, kRun);
    EXPECT_EQ(comm.GetRunCount(), runs + 1) << "the new run came back with an id of its own";
    EXPECT_EQ(m_echo.MessagesTo(RMCommFixture::kResultManager, DM_ModifyRun).size(), 1u);
    EXPECT_TRUE(m_echo.MessagesTo(RMCommFixture::kResultManager + 1).empty());
}

TEST_F(ResultManagerEchoTest, HoldsBackOneKindOfAnswerUntilReleasedAndAnswersByScript) {
    CRMComm& comm = m_echo.Comm();
    m_echo.HoldBack(DM_ModifyRun);
    comm.ModifyRun(kRun)->SetRunName("Later");
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    m_echo.Answer();
    EXPECT_NE(comm.FindRun(kRun)->GetRunName(), "Later");
    EXPECT_EQ(m_echo.Commits().size(), 1u) << "written down while held back";
    // Release answers the one waiting message and also ends the holding back: the later
    // "Confirmed" change comes through Answer() alone.
    EXPECT_EQ(m_echo.Release(DM_ModifyRun), 1u);
    EXPECT_EQ(comm.FindRun(kRun)->GetRunName(), "Later");

    std::vector<uint16_t> scripted;
    // This script only notes the id and sends nothing back, so the run keeps the name "Later".
    m_echo.ScriptAnswer(DM_ModifyRun,
                        [&scripted](CMessage& message) { scripted.push_back(message.GetId()); });
    comm.ModifyRun(kRun)->SetRunName("Never confirmed");
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    m_echo.Answer();
    EXPECT_EQ(scripted, std::vector<uint16_t>{DM_ModifyRun});
    EXPECT_EQ(comm.FindRun(kRun)->GetRunName(), "Later");
    // An empty script restores the echo's own answer for the id.
    m_echo.ScriptAnswer(DM_ModifyRun, {});
    comm.ModifyRun(kRun)->SetRunName("Confirmed");
    ASSERT_TRUE(comm.CommitChanges(0, 0));
    m_echo.Answer();
    EXPECT_EQ(comm.FindRun(kRun)->GetRunName(), "Confirmed");
}

TEST_F(ResultManagerEchoTest, ReadsBackTheSettingsAndLogLinesWritten) {
    // Raised before the line is written, so that its level of 100 lies within the limit.
    m_echo.m_module.SetMaxLogPriority(255);
    CRMComm& comm = m_echo.Comm();
    ASSERT_TRUE(comm.SetSetting("TemperatureUnit", "1"));
    comm.WriteLog("ignoretimeline", "a line", 100, 0);
    // No Answer() is needed first: settings and log lines are read from what the comm has sent,
    // not from a reply.
    EXPECT_EQ(m_echo.SettingsWritten(),
              (std::vector<std::pair<std::string, std::string>>{{"TemperatureUnit", "1"}}));
    ASSERT_EQ(m_echo.LogLines().size(), 1u);
    EXPECT_EQ(m_echo.LogLines()[0].category, "ignoretimeline");
    EXPECT_EQ(m_echo.LogLines()[0].text, "a line");
    EXPECT_EQ(m_echo.LogLines()[0].level, 100);
}

}  // namespace
