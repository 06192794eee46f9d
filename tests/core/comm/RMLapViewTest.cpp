// The lap view of a run against the result manager's lap-view messages: the subscription, the
// row forms byte for byte, rows in and out of order, changes and recalculated lists, section
// results and timeline passings, the sort order, the texts of rows without a competitor, the
// operator's rows, and messages cut short.
#include "core/comm/RMLapView.h"

#include "core/comm/Data.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/Run.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The largest signed 64-bit value marks a row that has no passing time. Such a row is held by the
// view but kept out of its sorted list, so this value must not turn up as the view's latest time.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;
// Times count microseconds, so 61 * kSecond is 61000000 on the wire. Tests that write bare numbers
// such as 10 or 20 mean that many microseconds and depend on their order alone.
constexpr int64_t kSecond = 1000000;

// Joins the gtest fixture to the shared communication fixture, which supplies Comm(), Deliver()
// and the list of sent messages. A test plays the server by delivering messages, then reads what
// the view holds, what the observer was told and what was sent back.
class RMLapViewTest : public ::testing::Test, public RMCommFixture {
protected:
    // The run records must be there before a test asks for a view, because GetLapView returns null
    // for a run it does not know.
    void SetUp() override { Load(); }

    // The view of kRun with one observer attached, its requests forgotten.
    CRMLapView* Open(RecordingLapObserver& observer) {
        // The 1 becomes the view's close value, and the same number is expected again in the
        // RM_LapViewClose message.
        CRMLapView* view = Comm().GetLapView(kRun, 1);
        observer.AttachLapView(view);
        // Has to follow the attaching: the first observer makes the view send its requests, and
        // those would otherwise stand in front of the messages a test wants to check.
        ClearSent();
        return view;
    }

    // The run's record with these competitors and no announcements, as the data manager opens it.
    void OpenRunWith(const std::vector<CBaseCompetitor*>& competitors) {
        // The body is the run id, a signed count, that many serialized competitors and then the
        // announcements. The run reads its own competitors from these bytes, so the objects passed
        // in may be locals of the test.
        Deliver(DM_OpenRun, [&](CVxBuffer& b) {
            b.PutUInt32(kRun).PutInt32(static_cast<int32_t>(competitors.size()));
            for (CBaseCompetitor* competitor : competitors) {
                competitor->Serialize(b, false);
            }
            b.PutInt32(0);  // no announcements
        });
    }

    // Reduces the sorted rows to their ids, so that one comparison checks order, number and
    // membership together.
    static std::vector<uint32_t> Ids(const CRMLapView::SortedRows& rows) {
        std::vector<uint32_t> ids;
        for (const CRMLapViewRow* row : rows) {
            ids.push_back(row->GetId());
        }
        return ids;
    }

    // As a member of the derived class it is destroyed before the communication fixture, so its
    // destructor can still detach from a view that exists.
    RecordingLapObserver m_observer;
};

TEST_F(RMLapViewTest, TheFirstObserverSubscribesAndASecondOneHearsTheLoadedRowsAtOnce) {
    CRMLapView* view = Comm().GetLapView(kRun, 1);
    ASSERT_NE(view, nullptr);
    // Asking again with another close value finds the same view, and the first value stays, as the
    // next check shows.
    EXPECT_EQ(Comm().GetLapView(kRun, 0), view);
    EXPECT_EQ(view->GetCloseValue(), 1);
    // This id is in no run record of the loaded data, so no view is made for it.
    EXPECT_EQ(Comm().GetLapView(0x40000099, 0), nullptr);
    ClearSent();

    m_observer.AttachLapView(view);
    // The run is opened first and the two lap-view requests follow it. ASSERT stops the test here
    // if the list is shorter, since the next lines index into it.
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{DM_OpenRun, RM_LapRows, RM_SectionResults}));
    EXPECT_EQ(Content(*Sent()[1]), WireBytes().U32(kRun).Get());
    EXPECT_EQ(Content(*Sent()[2]), WireBytes().U32(kRun).Get());

    // The two rows arrive as one list, so the observer gets a single call for the load and not one
    // for each row.
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond)});
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"refreshed"}));

    ClearSent();
    RecordingLapObserver second;
    second.AttachLapView(view);
    // The view is already loaded, so attaching itself gives the late observer its refresh. No
    // request goes out for it, because the subscription already exists.
    EXPECT_EQ(second.calls, (std::vector<std::string>{"refreshed"}));
    EXPECT_TRUE(SentIds().empty());
}

// Pins the layout of a lap row in both directions against bytes written by hand. Most fields get a
// value of their own, so that two fields swapped in reading or writing would show up below.
TEST_F(RMLapViewTest, RowsTravelInTheirFormsByteForByte) {
    CRMLapView* view = Open(m_observer);
    // Server to client: row id, then the row with its competitor id.
    const Bytes toClient = WireBytes()
                               .U32(kRun)
                               .I32(1)
                               .U32(77)
                               .U32(0x105)
                               .U32(0x20001234)
                               .U8(2)
                               .U32(0x33)
                               .U32(9)
                               .U32(0x0A0C)
                               .U16(12)
                               .U16(13)
                               .I64(61 * kSecond)
                               .I64(3600 * kSecond)
                               .I64(3)
                               .I64(900 * kSecond)
                               .I64(5)
                               .I64(4)
                               .I64(6)
                               .I32(-8)
                               .U16(40)
                               .U16(120)
                               .U8(7)
                               .Get();
    // Counting the entry above gives 94 bytes: 33 up to and including the two lap counters, 56 for
    // the seven 64-bit times and 5 + 4 for the rest. With the run id and the row count the message
    // has 102 bytes.
    EXPECT_EQ(toClient.size(), 4u + 4u + RMLapRow::kToClientEntrySize);
    Deliver(RM_LapRows, [&](CVxBuffer& b) { b.PutBytes(toClient.data(), toClient.size()); });
    const CRMLapViewRow* row = view->FindRow(77);
    ASSERT_NE(row, nullptr);
    const RMLapRow& f = row->GetFields();
    EXPECT_EQ(f.competitorId, 0x105);
    EXPECT_EQ(f.transponder, 0x20001234u);
    // The top three bits are not part of the number: 0x20001234 gives 0x1234. The raw field keeps
    // them, as the line before checks.
    EXPECT_EQ(row->GetTransponderNumber(), 0x1234u);
    EXPECT_EQ(f.driver, 2);
    EXPECT_EQ(f.secondTransponder, 0x33u);
    EXPECT_EQ(f.value, 9u);
    EXPECT_EQ(f.flags, 0x0A0Cu);
    // The kind starts at bit 2 of the flags: 0x0A0C ends in binary 1100, which shifted right by
    // two gives 3. The bits set further up do not leak into it.
    EXPECT_EQ(row->GetKind(), 3u);
    EXPECT_EQ(f.lap, 12);
    EXPECT_EQ(f.leadLaps, 13);
    EXPECT_EQ(f.lapTime, 61 * kSecond);
    EXPECT_EQ(f.passingTime, 3600 * kSecond);
    // The wire order of the times differs from what the field names suggest: time3 comes before
    // the elapsed time, and time4 after the photocell time. The small numbers 3, 5, 4 and 6 tell
    // them apart.
    EXPECT_EQ(f.time3, 3);
    EXPECT_EQ(f.elapsedTime, 900 * kSecond);
    EXPECT_EQ(f.photocellTime, 5);
    EXPECT_EQ(f.time4, 4);
    EXPECT_EQ(f.time5, 6);
    EXPECT_EQ(f.value2, -8);
    EXPECT_EQ(f.hits, 40);
    EXPECT_EQ(f.strength, 120);
    EXPECT_EQ(f.noise, 7);

    // Client to server: the same row without its competitor id.
    CRMLapViewRow* copy = Comm().ModifyLapViewRow(kRun, *row);
    ASSERT_NE(copy, nullptr);
    // ModifyLapViewRow only prepares a copy of the row; the commit is what sends it. The two
    // arguments come back in the request tag checked at the end.
    ASSERT_TRUE(Comm().CommitChanges(5, 6));
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{RM_LapRowsChanged}));
    Bytes toServer = WireBytes().U32(kRun).U32(1).U32(77).Get();
    // Skips 16 bytes of the server's message: run id, count, row id and competitor id, four bytes
    // each. The first three are written anew above, so the competitor id is all that is missing.
    toServer.insert(toServer.end(), toClient.begin() + 16, toClient.end());
    EXPECT_EQ(Content(*Sent()[0]), toServer);
    EXPECT_EQ(toServer.size(), 4u + 4u + RMLapRow::kToServerEntrySize);
    // The second argument of CommitChanges fills the upper 32 bits and the first the lower, so (5,
    // 6) gives 0x0000000600000005.
    EXPECT_EQ(Sent()[0]->GetRequestTag(), (int64_t{6} << 32) | 5);
}

TEST_F(RMLapViewTest, AFullLoadSortsByPassingTimeAndKeepsRowsWithoutATimeOutOfTheList) {
    CRMLapView* view = Open(m_observer);
    // Five entries with four different ids: row 3 comes twice, at 30 and at 5 seconds, and row 9
    // has no time. That leaves four rows held and three listed.
    DeliverRows(RM_LapRows, {LapRow(3, 30 * kSecond), LapRow(1, 10 * kSecond), LapRow(9, kNoTime),
                             LapRow(2, 20 * kSecond), LapRow(3, 5 * kSecond)});
    EXPECT_TRUE(view->IsLoaded());
    EXPECT_EQ(view->GetRowCount(), 4u);
    // The later row 3 replaced the earlier one.
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{3, 1, 2}));
    // Neither the 30 seconds of the replaced row 3 nor the no-time marker of row 9 may count here;
    // the largest time in the list is that of row 2.
    EXPECT_EQ(view->GetLatestTime(), 20 * kSecond);
    EXPECT_NE(view->FindRow(9), nullptr);
}

TEST_F(RMLapViewTest, RowsInTimeOrderAreAppendedAndAnEarlierOneIsInsertedInPlace) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond)});
    m_observer.calls.clear();

    DeliverRowAdded(LapRow(3, 30 * kSecond));
    // The new row goes to the end and moves no other, so the observer hears of nothing but the
    // addition.
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"added 3"}));
    EXPECT_EQ(view->GetLatestTime(), 30 * kSecond);

    m_observer.calls.clear();
    DeliverRowAdded(LapRow(4, 15 * kSecond));
    // At 15 seconds row 4 lands between rows 1 and 2. Rows 2 and 3 each move down one place and
    // are therefore reported as changed, after the addition; row 1 keeps its place and is not
    // named.
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"added 4", "changed 2 3"}));
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 4, 2, 3}));
    // An inserted row that is earlier than the last one must not pull the latest time back to 15
    // seconds.
    EXPECT_EQ(view->GetLatestTime(), 30 * kSecond);

    // A row without a passing time is held, not listed.
    m_observer.calls.clear();
    DeliverRowAdded(LapRow(5, kNoTime));
    // No call is made at all, since the list the observers show has not changed.
    EXPECT_TRUE(m_observer.calls.empty());
    EXPECT_NE(view->FindRow(5), nullptr);
    EXPECT_EQ(view->GetSortedRows().size(), 4u);
}

TEST_F(RMLapViewTest, ARowArrivingUnderAHeldIdUpdatesThatRowInPlace) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows,
                {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond), LapRow(3, 30 * kSecond)});
    // The pointer is kept so that the test can tell an update of the row from its replacement by a
    // new object.
    CRMLapViewRow* held = view->FindRow(2);
    m_observer.calls.clear();

    RMLapRow again = LapRow(2, 40 * kSecond);
    again.lap = 9;
    DeliverRowAdded(again);
    // The same object, read again and moved to its place; nothing else points at a freed row.
    EXPECT_EQ(view->FindRow(2), held);
    EXPECT_EQ(held->GetFields().lap, 9);
    EXPECT_EQ(view->GetRowCount(), 3u);
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 3, 2}));
    // Guards against the row being put in its new place without being taken out of the old one,
    // which would list it twice.
    EXPECT_EQ(std::count(view->GetSortedRows().begin(), view->GetSortedRows().end(), held), 1);
    // The message says a row was added, but observers hear of a change, because the id was already
    // listed. Row 3 moves up one place here and is not reported.
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"changed 2"}));
    EXPECT_EQ(view->GetLatestTime(), 40 * kSecond);

    // Once more without a passing time: it leaves the list and stays held.
    m_observer.calls.clear();
    DeliverRowAdded(LapRow(2, kNoTime));
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"removed 2"}));
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(view->FindRow(2), held);
    // With its latest row gone from the list, the view falls back from 40 to the 30 seconds of row
    // 3, so this time can also go down.
    EXPECT_EQ(view->GetLatestTime(), 30 * kSecond);
}

// A changed-rows message may touch only rows the view holds. It can move a row, and an id it does
// not know must not create one.
TEST_F(RMLapViewTest, ChangedRowsAreReadAgainAndUnknownOnesDropped) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows,
                {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond), LapRow(3, 30 * kSecond)});
    m_observer.calls.clear();

    // The same passing time with another lap number: row 3 keeps its place in the list and is
    // still reported as changed.
    RMLapRow lapOnly = LapRow(3, 30 * kSecond);
    lapOnly.lap = 4;
    DeliverRows(RM_LapRowsChanged, {LapRow(1, 25 * kSecond), LapRow(42, 5 * kSecond), lapOnly});
    // One call names both rows. Row 1 moves from the front to between rows 2 and 3, at 25 seconds;
    // row 42 is unknown and is left out.
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"changed 1 3"}));
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_EQ(view->FindRow(42), nullptr);
    EXPECT_EQ(view->FindRow(3)->GetFields().lap, 4);
}

TEST_F(RMLapViewTest, APhotocellRowWhoseTimeIsClearedLeavesTheListAloneAndStaysHeld) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond, -1, 1),
                             LapRow(3, 30 * kSecond), LapRow(4, kNoTime, -1, 2)});
    m_observer.calls.clear();

    DeliverRows(RM_LapRowsChanged, {LapRow(2, kNoTime, -1, 1), LapRow(3, 31 * kSecond)});
    // One message leads to two calls: first the rows that left the list, then those that changed
    // and stayed in it. Row 2 is named as removed and not as changed.
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"removed 2", "changed 3"}));
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 3}));
    EXPECT_NE(view->FindRow(2), nullptr);

    // A photocell row that gets a time joins the list.
    m_observer.calls.clear();
    DeliverRows(RM_LapRowsChanged, {LapRow(4, 15 * kSecond, -1, 2)});
    // Row 4 was held without being listed. Getting a time makes it new to the list, so it is
    // reported as added, and also as changed because its fields were read again.
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"added 4", "changed 4"}));
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 4, 3}));
}

// RM_LapRowsUpdate carries the complete new list, unlike RM_LapRowsChanged. A held row that is
// missing from it is therefore deleted, not left as it was.
TEST_F(RMLapViewTest, ARecalculatedListAddsChangesAndRemovesRowsWithOrWithoutATime) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond), LapRow(3, kNoTime),
                             LapRow(4, 40 * kSecond)});
    m_observer.calls.clear();

    DeliverRows(RM_LapRowsUpdate,
                {LapRow(1, 10 * kSecond), LapRow(4, 5 * kSecond), LapRow(6, 60 * kSecond)});
    // The calls come in the order removed, added, changed. Row 3 is named as removed although it
    // had no time and was not listed, and row 1 as changed although its fields are the same as
    // before.
    EXPECT_EQ(m_observer.calls,
              (std::vector<std::string>{"removed 2 3", "added 6", "changed 1 4"}));
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{4, 1, 6}));
    EXPECT_EQ(view->GetRowCount(), 3u);
    EXPECT_EQ(view->FindRow(2), nullptr);
    EXPECT_EQ(view->FindRow(3), nullptr);
    EXPECT_EQ(view->GetLatestTime(), 60 * kSecond);
}

// The groups of section results are flattened into one list in the view, and later single results
// are appended to it. Timeline passings are handed to the observers.
TEST_F(RMLapViewTest, SectionResultsAndTimelinePassingsReachTheObservers) {
    CRMLapView* view = Open(m_observer);
    RMSectionResultGroups groups;
    groups.runId = kRun;
    groups.groups.resize(2);
    groups.groups[0].resize(2);
    groups.groups[0][0].uniqueId = 1;
    groups.groups[0][1].uniqueId = 2;
    groups.groups[1].resize(1);
    groups.groups[1][0].uniqueId = 3;
    Deliver(RM_SectionResults, [&](CVxBuffer& b) { groups.WriteTo(b); });
    ASSERT_EQ(view->GetSectionResults().size(), 3u);
    // Two results of the first group come before the one of the second, so index 2 holds unique id
    // 3. The view keeps no border between the groups.
    EXPECT_EQ(view->GetSectionResults()[2]->uniqueId, 3);

    RMSectionResultReport report;
    report.runId = kRun;
    report.result.uniqueId = 4;
    report.result.sectionSpeed = 181.25;
    Deliver(RM_SectionResultAdded, [&](CVxBuffer& b) { report.WriteTo(b); });
    ASSERT_EQ(view->GetSectionResults().size(), 4u);
    EXPECT_EQ(view->GetSectionResults()[3]->sectionSpeed, 181.25);

    RMTimelinePassingReport passing;
    passing.runId = kRun;
    passing.passing.passingId = 17;
    Deliver(RM_TimelinePassing, [&](CVxBuffer& b) { passing.WriteTo(b); });
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"sections", "section 4", "timeline 17"}));

    // The wire form of the group list, field by field.
    CVxBuffer written(64);
    RMSectionResultGroups one;
    one.runId = kRun;
    // One group with a single default result and one empty group, so the test also covers a group
    // that consists of nothing but its count.
    one.groups = {{CRMSectionResult()}, {}};
    one.WriteTo(written);
    Bytes expected = WireBytes().U32(kRun).U32(2).U32(1).Get();
    // The bytes of a result are taken from its own WriteTo, so this part pins the counts and the
    // order around the results, not the layout of a result.
    CVxBuffer result(64);
    CRMSectionResult().WriteTo(result);
    const Bytes resultBytes = Content(result);
    expected.insert(expected.end(), resultBytes.begin(), resultBytes.end());
    const Bytes empty = WireBytes().U32(0).Get();
    expected.insert(expected.end(), empty.begin(), empty.end());
    EXPECT_EQ(Content(written), expected);
}

TEST_F(RMLapViewTest, MessagesForARunWithoutAViewAreIgnored) {
    Open(m_observer);
    // Rows for a run nobody watches must neither reach the observer of another run nor create a
    // view as a side effect, which the last check looks up.
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond)}, kOtherRun);
    EXPECT_TRUE(m_observer.calls.empty());
    EXPECT_EQ(Comm().FindLapView(kOtherRun), nullptr);
}

TEST_F(RMLapViewTest, TheLastObserverClosesTheViewOnlyWhenAskedToTellTheServer) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond)});

    // With false the view drops its rows but sends nothing, and the view object itself remains,
    // which is why it can be attached to again below.
    m_observer.DetachLapView(view, false);
    EXPECT_TRUE(SentIds().empty());
    EXPECT_EQ(view->GetRowCount(), 0u);
    EXPECT_FALSE(view->IsLoaded());
    EXPECT_TRUE(m_observer.GetLapViews().empty());

    m_observer.AttachLapView(view);
    // The rows were dropped, so the list and the section results are requested afresh. DM_OpenRun
    // is missing this time: the server was not told to close the run.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{RM_LapRows, RM_SectionResults}));
    ClearSent();
    {
        RecordingLapObserver leaving;
        leaving.AttachLapView(view);
        // Asking to tell the server has no effect yet, because the other observer is still
        // attached. Only the departure of the last one sends the closing messages.
        m_observer.DetachLapView(view, true);
        EXPECT_TRUE(SentIds().empty());
        // The last observer's destructor tells the server.
    }
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{DM_CloseRun, RM_LapViewClose}));
    // The body is the run id and then 1, the close value that Open gave to GetLapView.
    EXPECT_EQ(Content(*Sent()[1]), WireBytes().U32(kRun).I32(1).Get());
}

// Observers are allowed to detach from inside a call. The view has to cope with its observer list
// shrinking while it walks through it, and with having nobody left before the message has been
// dealt with.
TEST_F(RMLapViewTest, AnObserverMayLeaveDuringANotificationWithoutSkippingTheNext) {
    CRMLapView* view = Open(m_observer);
    RecordingLapObserver second;
    RecordingLapObserver third;
    second.AttachLapView(view);
    third.AttachLapView(view);
    // The first observer takes itself out during its own call. If the walk simply went on by
    // index, the next observer would slide into the free place and be passed over.
    m_observer.then = [&](const std::string&) { m_observer.DetachLapView(view, true); };
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond)});
    EXPECT_EQ(second.calls, (std::vector<std::string>{"refreshed"}));
    EXPECT_EQ(third.calls, (std::vector<std::string>{"refreshed"}));

    // The last observers leave while rows are being told; the rows stay until the message is
    // done.
    second.then = [&](const std::string&) {
        second.DetachLapView(view, true);
        third.DetachLapView(view, true);
    };
    // Clearing the time takes row 1 out of the list, which causes the removed call in which both
    // remaining observers leave.
    DeliverRows(RM_LapRowsChanged, {LapRow(1, kNoTime)});
    EXPECT_EQ(second.calls.back(), "removed 1");
    EXPECT_EQ(view->GetObserverCount(), 0u);
    // The rows are gone once the message has been handled, but the view object still answers, so
    // the test may go on using the pointer.
    EXPECT_EQ(view->GetRowCount(), 0u);
}

TEST_F(RMLapViewTest, ClearedPassingsEmptyTheViewAndADisconnectDestroysIt) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond)});
    // Resetting empties the view and tells the observer, and the view stays attached and usable.
    Comm().ResetLapView(kRun);
    EXPECT_EQ(view->GetRowCount(), 0u);
    EXPECT_EQ(m_observer.calls.back(), "cleared");

    // The false reports that the connection to the result manager is lost, which destroys the
    // view. From here on the pointer above is dead and must not be used.
    m_comm->OnServerConnection(kResultManager, kServerProcess, kOwnComputer, false);
    EXPECT_EQ(Comm().GetLapViewCount(), 0u);
    EXPECT_EQ(m_observer.calls.back(), "gone");
    // The observer has forgotten the view, so its destructor will not try to detach from an object
    // that no longer exists.
    EXPECT_TRUE(m_observer.GetLapViews().empty());
}

// Checks the order for the columns in the table. Equal keys are ordered by passing time and then
// by row id, which gives a fixed order however the rows stood before.
TEST_F(RMLapViewTest, SortKeysAndDirectionsWithTies) {
    CRMLapView* view = Open(m_observer);
    // Most columns are derived from the lap or the hits, so the expected orders can be worked out
    // by hand. Lead laps and lap time fall as the lap rises: laps 1, 2 and 3 give 9, 8 and 7 lead
    // laps, which turns the order round.
    auto row = [](uint32_t id, int64_t time, uint16_t lap, uint16_t hits, uint32_t transponder,
                  int32_t competitor) {
        RMLapRow r = LapRow(id, time, competitor, 0, transponder);
        r.lap = lap;
        r.leadLaps = static_cast<uint16_t>(10 - lap);
        r.lapTime = 100 - lap;
        r.elapsedTime = lap * 1000;
        r.hits = hits;
        r.strength = static_cast<uint16_t>(hits * 2);
        r.noise = static_cast<uint8_t>(hits);
        r.photocellTime = time + 1;
        return r;
    };
    // Rows 3 and 4 agree in time, lap and hits, so the row id has to decide between them. Row 3
    // has neither a transponder nor a competitor, and row 1 has a transponder with a high bit set,
    // which counts as 7.
    DeliverRows(RM_LapRows,
                {row(1, 30, 2, 5, 0x20000007, 3), row(2, 10, 1, 5, 9, 2),
                 row(3, 20, 2, 7, 0xFFFFFFFF, -1), row(4, 20, 2, 7, 8, 1), row(5, 40, 3, 1, 6, 4)});
    // A direction of 1 sorts upwards and 0 downwards. The ids are listed in the order expected
    // after sorting.
    struct Case {
        int32_t column;
        int32_t direction;
        std::vector<uint32_t> order;
    };
    // In the transponder case the masked numbers are compared: row 1 counts as 7 and stands
    // between 6 and 8. Compared raw, its 0x20000007 would put it behind row 2 with 9. Sorting
    // downwards also reverses the ties, so the two orders by hits are exact mirrors.
    const std::vector<Case> cases = {
        {CRMLapView::kSortPassingTime, 1, {2, 3, 4, 1, 5}},
        {CRMLapView::kSortLap, 1, {2, 3, 4, 1, 5}},  // equal laps by time, then row id
        {CRMLapView::kSortLap, 0, {5, 1, 4, 3, 2}},  // later time first; 3 and 4 by id
        {CRMLapView::kSortLeadLaps, 1, {5, 3, 4, 1, 2}},
        {CRMLapView::kSortLapTime, 1, {5, 3, 4, 1, 2}},
        {CRMLapView::kSortLapTime2, 1, {5, 3, 4, 1, 2}},
        {CRMLapView::kSortElapsedTime, 1, {2, 3, 4, 1, 5}},
        {CRMLapView::kSortHits, 1, {5, 2, 1, 3, 4}},
        {CRMLapView::kSortHits, 0, {4, 3, 1, 2, 5}},
        {CRMLapView::kSortStrength, 1, {5, 2, 1, 3, 4}},
        {CRMLapView::kSortNoise, 1, {5, 2, 1, 3, 4}},
        {CRMLapView::kSortPhotocellTime, 1, {2, 3, 4, 1, 5}},
        {CRMLapView::kSortTransponder, 1, {5, 1, 4, 2, 3}},  // none sorts as 0xFFFFFFFF
        {0, 1, {4, 2, 1, 5, 3}},                             // competitor id, -1 unsigned
    };
    // The cases run on the same view, so each starts from the order the previous one left. A sort
    // that kept old places for equal keys would fail here.
    for (const Case& c : cases) {
        view->SortRows(c.column, c.direction);
        EXPECT_EQ(Ids(view->GetSortedRows()), c.order) << c.column << "/" << c.direction;
    }
}

TEST_F(RMLapViewTest, RowsWithoutACompetitorShowTheirKindsText) {
    CRMLapView* view = Open(m_observer);
    // Builds a flag row: the colour sits from bit 16 and the event from bit 19. Colour 3 with
    // event 1, as in row 16, adds 0x30000 and 0x80000, together 0xB0000.
    auto flag = [](uint32_t id, uint32_t colour, uint32_t event) {
        RMLapRow r = LapRow(id, 100 + id, -1, CRMLapViewRow::kKindFlag);
        r.flags |= (colour << 16) | (event << 19);
        return r;
    };
    // Rows 1 to 7 go through the other kinds, with 0 to 3, 5 and 6 as the kind. Rows 10 to 15 go
    // through the colours without an event, and rows 16 to 20 through the events.
    DeliverRows(RM_LapRows, {LapRow(1, 1, -1, 0, 4711), LapRow(2, 2, -1, 1), LapRow(3, 3, -1, 2),
                             LapRow(4, 4, -1, 3), LapRow(5, 5, -1, 6), LapRow(6, 6, -1, 5),
                             LapRow(7, 7, 0x999, 0), flag(10, 0, 0), flag(11, 1, 0), flag(12, 2, 0),
                             flag(13, 3, 0), flag(14, 4, 0), flag(15, 5, 0), flag(16, 3, 1),
                             flag(17, 0, 2), flag(18, 0, 3), flag(19, 0, 4), flag(20, 0, 5)});
    struct Case {
        uint32_t id;
        std::string text;
    };
    // The expected texts are looked up by key in the current language, as literal words would tie
    // the test to one language.
    auto text = [](const char* key) { return CLanguages::CurrentText(key); };
    // An event takes precedence over the colour: row 16 has colour 3 and still shows the white
    // flag, and row 17 shows the finish flag instead of the warm-up text of colour 0. Events 1 and
    // 2 together, as 3 in row 18, have a text of their own.
    const std::vector<Case> cases = {
        {1, "4711"},
        {2, text("lgLabel_Unassigned_Photocell")},
        {3, text("lgLabel_Unassigned_Photocell")},
        {4, text("lgLabel_Unassigned_Manual")},
        {5, text("lgLabel_Camera_Photocell")},
        {6, ""},
        {7, ""},  // a competitor the run does not hold
        {10, text("lgLabel_Warmup_Flag")},
        {11, text("lgLabel_Green_Flag")},
        {12, text("lgLabel_Yellow_Flag")},
        {13, text("lgLabel_YellowNC_Flag")},
        {14, text("lgLabel_Red_Flag")},
        {15, ""},
        {16, text("lglabel_White_Flag")},
        {17, text("lgLabel_Finish_Flag")},
        {18, text("lgLabel_Extra_Flag")},
        {19, ""},  // bit 21: no text
        {20, ""},
    };
    for (const Case& c : cases) {
        const CRMLapViewRow* row = view->FindRow(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        // Without a linked competitor the text and the name are the same, the number is shown as
        // two question marks, and the row counts as lacking a registration.
        EXPECT_EQ(row->GetText(), c.text) << c.id;
        EXPECT_EQ(row->GetName(), c.text) << c.id;
        EXPECT_EQ(row->GetCompetitorNumber(), "??") << c.id;
        EXPECT_TRUE(row->LacksRegistration()) << c.id;
    }
    EXPECT_TRUE(view->FindRow(4)->IsManual());
    // Kind 6, the camera's photocell, counts as a photocell as well, while a plain transponder row
    // of kind 0 does not.
    EXPECT_TRUE(view->FindRow(5)->IsPhotocell());
    EXPECT_FALSE(view->FindRow(1)->IsPhotocell());
}

TEST_F(RMLapViewTest, RowsFindTheirCompetitorsAndLoseTheLinkWhenOneIsRemoved) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10, 7), LapRow(2, 20, 8), LapRow(3, kNoTime, 7)});
    // The row knows competitor id 7, but the run has no such competitor yet. The link stays null
    // until there is an object to point to.
    EXPECT_EQ(view->FindRow(1)->GetCompetitor(), nullptr);

    // The run's competitor list arrives after the rows.
    CBaseCompetitor anna;
    anna.SetId(7);
    anna.SetFirstName("Anna");
    anna.SetLastName("Berg");
    anna.SetNumber("12");
    anna.SetRegistration("R-7");
    CBaseCompetitor ben;
    ben.SetId(8);
    ben.SetFirstName("Ben");
    ben.SetLastName("Cole");
    // Delivering the run's competitors must make the view go through the rows it already holds and
    // link them; the rows are not sent again.
    OpenRunWith({&anna, &ben});
    ASSERT_NE(view->FindRow(1)->GetCompetitor(), nullptr);
    EXPECT_EQ(view->FindRow(1)->GetName(), "Anna Berg");
    EXPECT_EQ(view->FindRow(1)->GetCompetitorNumber(), "12");
    EXPECT_FALSE(view->FindRow(1)->LacksRegistration());
    // Ben was found but has no registration set, so a linked row can lack one too.
    EXPECT_TRUE(view->FindRow(2)->LacksRegistration());
    // Row 3 has no passing time and is not listed. It must be linked all the same, so the linking
    // has to cover the held rows and not just the sorted ones.
    EXPECT_EQ(view->FindRow(3)->GetCompetitor(), view->FindRow(1)->GetCompetitor());

    // The body is the run id, a count of one and the competitor's id.
    Deliver(DM_DeleteCompetitor, [](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(1).PutUInt32(7); });
    EXPECT_EQ(view->FindRow(1)->GetCompetitor(), nullptr);
    // The unlisted row must lose its link as well, or it would keep pointing at a deleted
    // competitor and show it once it got a time.
    EXPECT_EQ(view->FindRow(3)->GetCompetitor(), nullptr);
    EXPECT_NE(view->FindRow(2)->GetCompetitor(), nullptr);
}

// The order of events after a server restart: the view of kRun is open and loaded with linked
// rows when the greeting is answered a second time and a second full data set replaces the run
// records. The view stays with its rows and subscription, follows the new record of the run
// (its rows link to the new record's competitors once they arrive, never to the freed ones),
// and the lap rows that come next reach it.
TEST_F(RMLapViewTest, TheViewOfARunReadAgainByASecondDataSetStaysAndTakesTheNextRows) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond, 7), LapRow(2, 20 * kSecond)});
    CBaseCompetitor anna;
    anna.SetId(7);
    anna.SetFirstName("Anna");
    anna.SetLastName("Berg");
    const auto deliverCompetitors = [&] {
        OpenRunWith({&anna});
    };
    deliverCompetitors();
    ASSERT_NE(view->FindRow(1)->GetCompetitor(), nullptr);
    // Kept for a comparison of addresses only. The record behind it is replaced by the next load
    // and must not be read through this pointer afterwards.
    CRun* const before = Comm().FindRun(kRun);
    m_observer.calls.clear();
    ClearSent();

    Load();
    ASSERT_NE(Comm().FindRun(kRun), nullptr);
    EXPECT_NE(Comm().FindRun(kRun), before) << "the second data set did not replace the run";
    ASSERT_EQ(Comm().GetLapViewCount(), 1u);
    // Asking for the view again must find the old one, since the observer and its rows are
    // attached to it.
    EXPECT_EQ(Comm().GetLapView(kRun, 1), view);
    EXPECT_EQ(view->GetRun(), Comm().FindRun(kRun));
    // The reload by itself changes no row, so the observer hears nothing.
    EXPECT_EQ(m_observer.calls, std::vector<std::string>{});
    EXPECT_EQ(view->GetRowCount(), 2u);
    EXPECT_TRUE(view->IsLoaded());
    // The link is cleared although competitor 7 will come back, because the object it pointed to
    // belonged to the replaced record.
    EXPECT_EQ(view->FindRow(1)->GetCompetitor(), nullptr);
    // The new record's competitors are asked for; the rows are not asked for again.
    const std::vector<uint16_t> sent = SentIds();
    EXPECT_NE(std::find(sent.begin(), sent.end(), DM_OpenRun), sent.end());
    // A second request for the rows would load the list twice; the subscription of the view is
    // still in force.
    EXPECT_EQ(std::find(sent.begin(), sent.end(), RM_LapRows), sent.end());

    deliverCompetitors();
    ASSERT_NE(view->FindRow(1)->GetCompetitor(), nullptr);
    EXPECT_EQ(view->FindRow(1)->GetName(), "Anna Berg");
    DeliverRowAdded(LapRow(3, 30 * kSecond));
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(m_observer.calls.back(), "added 3");
}

TEST_F(RMLapViewTest, RowAccessorsAndSetters) {
    CRMLapViewRow row;
    // A new row starts with an id of all ones, 255 as its value and driver, and no passing time.
    EXPECT_EQ(row.GetId(), 0xFFFFFFFFu);
    EXPECT_EQ(row.GetFields().value, 255u);
    EXPECT_EQ(row.GetFields().driver, 255);
    EXPECT_FALSE(row.HasPassingTime());
    // All ones means no transponder and is returned whole, without the masking that other numbers
    // get.
    row.GetFields().transponder = 0xFFFFFFFF;
    EXPECT_EQ(row.GetTransponderNumber(), 0xFFFFFFFFu);
    row.GetFields().secondTransponder = 0xE0000005;
    EXPECT_EQ(row.GetSecondTransponderNumber(), 5u);

    row.MakeManual();
    EXPECT_TRUE(row.IsManual());
    // Making a row manual sets kind 3, shifted to bit 2, and marks the row invalid at the same
    // time.
    EXPECT_EQ(row.GetFlags(), CRMLapViewRow::kFlagInvalid | (3u << 2));
    row.SetValidated(true);
    EXPECT_NE(row.GetFlags() & CRMLapViewRow::kFlagValidated, 0u);
    // Deletion wins over validation: the flag was set two lines earlier, and after the deletion
    // even asking for it again leaves it clear.
    row.SetDeleted(true);
    row.SetValidated(true);
    EXPECT_EQ(row.GetFlags() & CRMLapViewRow::kFlagValidated, 0u);
    row.SetAssigned(true);
    EXPECT_NE(row.GetFlags() & CRMLapViewRow::kFlagAssigned, 0u);
    row.MakeFlag();
    // The first argument is the colour and the second the event, with the same numbers as in the
    // table of texts above: colour 4 is red and event 1 is white.
    row.SetFlag(4, 0);
    EXPECT_TRUE(row.IsFlag());
    EXPECT_STREQ(CRMLapViewRow::FlagTextKey(row.GetFlags()), "lgLabel_Red_Flag");
    row.SetFlag(0, 1);
    EXPECT_STREQ(CRMLapViewRow::FlagTextKey(row.GetFlags()), "lglabel_White_Flag");
}

// New and modified rows are collected first and leave together with the commit. The server has to
// recognise the request by its tag, and it gets the rows in the shorter form.
TEST_F(RMLapViewTest, TheOperatorsRowsGoOutWithTheRequestNumberAndWithoutCompetitor) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond, 7)});
    CRMLapViewRow* manual = Comm().NewLapViewRow(kRun);
    ASSERT_NE(manual, nullptr);
    manual->MakeManual();
    manual->GetFields().passingTime = 12 * kSecond;
    CRMLapViewRow* flag = Comm().NewLapViewRow(kRun);
    flag->MakeFlag();
    flag->SetFlag(1, 0);
    CRMLapViewRow* changed = Comm().ModifyLapViewRow(kRun, *view->FindRow(1));
    changed->SetDeleted(true);
    // Nobody has opened a view for this run, so there is nothing to add a row to.
    EXPECT_EQ(Comm().NewLapViewRow(kOtherRun), nullptr);

    ASSERT_TRUE(Comm().CommitChanges(3, 4));
    // The new rows go out in a message each, in the order they were created, and the changed one
    // follows in a list. The indexes used below depend on this order.
    ASSERT_EQ(SentIds(),
              (std::vector<uint16_t>{RM_LapRowAdded, RM_LapRowAdded, RM_LapRowsChanged}));
    for (const CMessage* message : Sent()) {
        EXPECT_EQ(message->GetRequestTag(), (int64_t{4} << 32) | 3);
        EXPECT_EQ(message->GetDestinationModule(), kResultManager);
    }
    CVxBuffer first = Received(Content(*Sent()[0]));
    RMLapRowAdding added;
    ASSERT_TRUE(added.ReadFrom(first, LapRowForm::kToServer));
    // Reading must end exactly at the end of the message. Bytes left over would mean that the two
    // forms of the row had been mixed up.
    EXPECT_EQ(first.GetPosition(), first.GetLength());
    EXPECT_EQ(added.runId, kRun);
    // A row made here keeps the id of all ones that a fresh row starts with, whereas the modified
    // row goes out under its own id, 1.
    EXPECT_EQ(added.row.rowId, 0xFFFFFFFFu);
    EXPECT_EQ(added.row.passingTime, 12 * kSecond);
    EXPECT_EQ(added.row.flags, CRMLapViewRow::kFlagInvalid | (3u << 2));
    CVxBuffer third = Received(Content(*Sent()[2]));
    RMLapRowList list;
    ASSERT_TRUE(list.ReadFrom(third, LapRowForm::kToServer));
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].rowId, 1u);
    EXPECT_EQ(list.rows[0].flags & CRMLapViewRow::kFlagDeleted, 1u);
    // The competitor id stays with the server.
    EXPECT_EQ(list.rows[0].competitorId, -1);
    // After the commit nothing may stay behind, or the next commit would send the same rows again.
    EXPECT_FALSE(view->HasPendingRows());
}

TEST_F(RMLapViewTest, EveryMessageCutShortIsRefusedWholeWithALogLine) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 10 * kSecond), LapRow(2, 20 * kSecond)});
    m_observer.calls.clear();

    // Turns a writing function into the complete bytes of its message, which the loop below then
    // cuts at different lengths.
    auto bytesOf = [](const std::function<void(CVxBuffer&)>& write) {
        CVxBuffer buffer(64);
        write(buffer);
        return Content(buffer);
    };
    RMSectionResultGroups groups{kRun, {{CRMSectionResult()}}};
    RMSectionResultReport section;
    section.runId = kRun;
    RMTimelinePassingReport passing;
    passing.runId = kRun;
    // One well-formed message of each kind the view reads. The first holds two rows and is 8 + 2 *
    // 94 = 196 bytes long, so a cut at 102 leaves one complete row, and even that must not be
    // taken over.
    const std::vector<std::pair<uint16_t, Bytes>> messages = {
        {RM_LapRows, bytesOf([](CVxBuffer& b) {
             RMLapRowList{kRun, {LapRow(5, 1), LapRow(6, 2)}}.WriteTo(b, LapRowForm::kToClient);
         })},
        {RM_LapRowAdded, bytesOf([](CVxBuffer& b) {
             RMLapRowAdding{kRun, LapRow(5, 1)}.WriteTo(b, LapRowForm::kToClient);
         })},
        {RM_LapRowsChanged, bytesOf([](CVxBuffer& b) {
             RMLapRowList{kRun, {LapRow(1, 5)}}.WriteTo(b, LapRowForm::kToClient);
         })},
        {RM_LapRowsUpdate, bytesOf([](CVxBuffer& b) {
             RMLapRowList{kRun, {LapRow(1, 5)}}.WriteTo(b, LapRowForm::kToClient);
         })},
        {RM_SectionResults, bytesOf([&](CVxBuffer& b) { groups.WriteTo(b); })},
        {RM_SectionResultAdded, bytesOf([&](CVxBuffer& b) { section.WriteTo(b); })},
        {RM_TimelinePassing, bytesOf([&](CVxBuffer& b) { passing.WriteTo(b); })},
    };
    for (const auto& [id, bytes] : messages) {
        // The cuts start at 4 because the first four bytes are the run id, without which the
        // message could not be matched to the view. The full length is left out, as that message
        // would be valid.
        for (size_t cut = 4; cut < bytes.size(); ++cut) {
            const size_t logged = LogTexts().size();
            // The bytes are captured under a new initialiser because a lambda cannot portably
            // capture a structured binding directly in C++17.
            Deliver(id, [&bytes = bytes, cut](CVxBuffer& b) {
                b.PutBytes(bytes.data(), static_cast<uint32_t>(cut));
            });
            // Exactly one line per refused message: none would hide the loss, and several would
            // mean that the reading went on after the first failure.
            EXPECT_EQ(LogTexts().size(), logged + 1) << id << " cut at " << cut;
        }
    }
    EXPECT_TRUE(m_observer.calls.empty());
    // The rows and their order are those from before the loop, so no message was applied in part
    // before its end was found missing.
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(view->GetSectionResults().empty());
    // The last message tried was a timeline passing, so its id is the one in the text.
    EXPECT_EQ(LogTexts().back(), "Refused a short or corrupt lap view message 0x8005");

    // A count that the bytes left cannot hold allocates nothing and is refused.
    const size_t logged = LogTexts().size();
    // At 94 bytes a row this count would stand for about 200 gigabytes, while no bytes follow it.
    // The count has to be checked against the bytes left before room is made for the rows.
    Deliver(RM_LapRows, [](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(0x7FFFFFFF); });
    Deliver(RM_SectionResults,
            [](CVxBuffer& b) { b.PutUInt32(kRun).PutUInt32(1).PutUInt32(1000000); });
    EXPECT_EQ(LogTexts().size(), logged + 2);
    EXPECT_EQ(view->GetRowCount(), 2u);
}

}  // namespace

namespace {

// Tests for a lap list that arrives in several messages. The view collects the pieces apart from
// the rows it shows and swaps them in when the last piece has come.
class RMLapViewPiecesTest : public RMLapViewTest {
protected:
    // The fields of the rows shown, in their order.
    static std::vector<std::string> Shown(const CRMLapView& view) {
        // Writes each row in its wire form, so that a comparison covers the fields without naming
        // them. The link to the competitor does not travel, so it is added as a word.
        std::vector<std::string> lines;
        for (const CRMLapViewRow* row : view.GetSortedRows()) {
            CVxBuffer buffer(128);
            row->GetFields().WriteTo(buffer, LapRowForm::kToClient);
            const Bytes bytes = Content(buffer);
            lines.emplace_back(bytes.begin(), bytes.end());
            lines.back() += row->GetCompetitor() != nullptr ? " linked" : " alone";
        }
        return lines;
    }

    // A grid of laps with what a list may hold besides: a row without a passing time, and an id
    // that comes twice (the later row replaces the earlier in its place).
    static std::vector<RMLapRow> List() {
        // Three competitors over six laps give 18 rows with ids from 1 upwards. With the two rows
        // put in below, the list has 20 entries, 19 different ids and 18 rows with a passing time.
        std::vector<RMLapRow> rows = LapGrid(3, 6);
        rows.insert(rows.begin() + 4, LapRow(500, kNoTime));
        // A copy of row 3 with another lap. It goes in at index 11, behind row 10, far enough from
        // index 2 that small pieces separate the two.
        RMLapRow again = rows[2];
        again.lap = 99;
        rows.insert(rows.begin() + 11, again);
        return rows;
    }
};

TEST_F(RMLapViewPiecesTest, APieceTravelsByteForByte) {
    CRMLapView* view = Open(m_observer);
    const RMLapRow row = LapRow(77, 10 * kSecond, 3);
    CVxBuffer rowBytes(128);
    row.WriteTo(rowBytes, LapRowForm::kToClient);
    // Run id, the whole list's total, the piece's first place in it, its count, its rows.
    Bytes piece = WireBytes().U32(kRun).U32(2).U32(1).U32(1).Get();
    const Bytes rowContent = Content(rowBytes);
    piece.insert(piece.end(), rowContent.begin(), rowContent.end());
    // The head is four 32-bit numbers, 16 bytes, and one row adds 94, so this piece has 110.
    ASSERT_EQ(piece.size(), RMLapRowPiece::kHeadSize + RMLapRow::kToClientEntrySize);

    CVxBuffer written(16);
    RMLapRowPiece{kRun, 2, 1, 1}.WriteTo(written);
    row.WriteTo(written, LapRowForm::kToClient);
    EXPECT_EQ(Content(written), piece);

    // The piece under test starts at place 1, so the piece for place 0 has to come before it or it
    // would be refused.
    DeliverPiece(2, 0, {LapRow(76, 5 * kSecond, 3)});
    Deliver(RM_LapRowsPiece, [&](CVxBuffer& b) { b.PutBytes(piece.data(), piece.size()); });
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{76, 77}));
    EXPECT_EQ(view->FindRow(77)->GetFields().passingTime, 10 * kSecond);
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"refreshed"}));
}

TEST_F(RMLapViewPiecesTest, ALongListThatCameInPiecesIsTheSameAsTheListInOne) {
    const std::vector<RMLapRow> rows = List();
    CRMLapView* view = Open(m_observer);
    // Competitors 1 and 2 of the grid's three are the run's: their rows link to them.
    CBaseCompetitor first;
    first.SetId(1);
    CBaseCompetitor second;
    second.SetId(2);
    OpenRunWith({&first, &second});
    // The same list is first loaded in a single message, and its result is the model for the loads
    // in pieces.
    DeliverRows(RM_LapRows, rows);
    const std::vector<std::string> whole = Shown(*view);
    ASSERT_EQ(whole.size(), 18u);
    EXPECT_NE(whole[0].find(" linked"), std::string::npos);
    // The third row belongs to competitor 3, whom the run does not have, so both the linked and
    // the unlinked case are in the comparison.
    EXPECT_NE(whole[2].find(" alone"), std::string::npos);
    EXPECT_EQ(view->FindRow(3)->GetFields().lap, 99);
    const int64_t latest = view->GetLatestTime();

    // The 20 entries come as 20, 5, 3 and 2 messages. With four a piece, the two entries of row 3
    // fall into the first and the third piece, so the replacement must also work across pieces.
    for (const size_t perPiece : {size_t{1}, size_t{4}, size_t{7}, rows.size() - 1}) {
        m_observer.calls.clear();
        DeliverInPieces(rows, perPiece);
        EXPECT_EQ(Shown(*view), whole) << perPiece << " rows a piece";
        EXPECT_EQ(view->GetRowCount(), 19u);
        EXPECT_EQ(view->FindRow(3)->GetFields().lap, 99);
        EXPECT_EQ(view->GetLatestTime(), latest);
        EXPECT_TRUE(view->IsLoaded());
        EXPECT_FALSE(view->IsReceivingPieces());
        // A single refresh for the whole list, however many messages it took.
        EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"refreshed"}));
    }
}

TEST_F(RMLapViewPiecesTest, AListNotYetWholeIsNeverShown) {
    CRMLapView* view = Open(m_observer);
    // The arguments are the total of the list, the place of the first row in this piece, and the
    // rows. Two of six have come, so the list is not complete.
    DeliverPiece(6, 0, {LapRow(1, 1 * kSecond), LapRow(2, 2 * kSecond)});
    EXPECT_FALSE(view->IsLoaded());
    EXPECT_TRUE(view->GetSortedRows().empty());
    EXPECT_EQ(view->GetRowCount(), 0u);
    // Even a lookup by id must not find a row that is still waiting; otherwise code could work
    // with rows that the observers have not been shown.
    EXPECT_EQ(view->FindRow(1), nullptr);
    EXPECT_TRUE(view->IsReceivingPieces());
    EXPECT_TRUE(m_observer.calls.empty());

    DeliverPiece(6, 2, {LapRow(3, 3 * kSecond), LapRow(4, 4 * kSecond)});
    EXPECT_TRUE(view->GetSortedRows().empty());
    EXPECT_TRUE(m_observer.calls.empty());

    // Places 4 and 5 complete the total of six, and now the whole list appears in one step.
    DeliverPiece(6, 4, {LapRow(5, 5 * kSecond), LapRow(6, 6 * kSecond)});
    EXPECT_TRUE(view->IsLoaded());
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"refreshed"}));

    // The next list in pieces leaves these rows shown until it is whole, then replaces them.
    m_observer.calls.clear();
    DeliverPiece(3, 0, {LapRow(7, 7 * kSecond), LapRow(8, 8 * kSecond)});
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(view->FindRow(1), nullptr);
    EXPECT_EQ(view->FindRow(7), nullptr);
    EXPECT_TRUE(m_observer.calls.empty());
    DeliverPiece(3, 2, {LapRow(9, 9 * kSecond)});
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(view->FindRow(1), nullptr);
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"refreshed"}));
}

TEST_F(RMLapViewPiecesTest, APieceOutOfItsPlaceDropsTheListAndTheRowsShownStay) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 1 * kSecond)});
    m_observer.calls.clear();
    const size_t logged = LogTexts().size();

    // A piece lost on the way: the next one does not start where the last ended.
    DeliverPiece(6, 0, {LapRow(2, 2 * kSecond), LapRow(3, 3 * kSecond)});
    // The view has places 0 and 1 and expects 2, but this piece starts at 4. The list collected so
    // far is given up.
    DeliverPiece(6, 4, {LapRow(6, 6 * kSecond), LapRow(7, 7 * kSecond)});
    EXPECT_FALSE(view->IsReceivingPieces());
    EXPECT_EQ(LogTexts().size(), logged + 1);
    EXPECT_EQ(LogTexts().back(), "Refused a short or corrupt lap view message 0x8008");
    // Nor does any later piece of that list make it whole.
    DeliverPiece(6, 2, {LapRow(4, 4 * kSecond), LapRow(5, 5 * kSecond)});
    // Neither this piece nor the one before starts at 0 and no list is being collected any more,
    // so each adds a log line, which makes three.
    DeliverPiece(6, 4, {LapRow(6, 6 * kSecond), LapRow(7, 7 * kSecond)});
    EXPECT_EQ(LogTexts().size(), logged + 3);
    // A piece of another total, and one passing its total.
    DeliverPiece(6, 0, {LapRow(2, 2 * kSecond)});
    // The piece before it opened a list of six and was accepted. This one continues at the right
    // place but names five, so it is refused and the list is dropped.
    DeliverPiece(5, 1, {LapRow(3, 3 * kSecond)});
    // One row before it and two in it make three, more than its total of two.
    DeliverPiece(2, 1, {LapRow(3, 3 * kSecond), LapRow(4, 4 * kSecond)});
    EXPECT_EQ(LogTexts().size(), logged + 5);
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(m_observer.calls.empty());

    // The list sent again from its start is taken.
    DeliverInPieces({LapRow(2, 2 * kSecond), LapRow(3, 3 * kSecond), LapRow(4, 4 * kSecond)}, 2);
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"refreshed"}));
}

TEST_F(RMLapViewPiecesTest, AWholeListOverridesAListComingInPieces) {
    CRMLapView* view = Open(m_observer);
    DeliverPiece(4, 0, {LapRow(1, 1 * kSecond), LapRow(2, 2 * kSecond)});
    // The complete list wins at once, and the two rows already collected are thrown away.
    DeliverRows(RM_LapRows, {LapRow(8, 8 * kSecond)});
    EXPECT_FALSE(view->IsReceivingPieces());
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{8}));
    const size_t logged = LogTexts().size();
    DeliverPiece(4, 2, {LapRow(3, 3 * kSecond), LapRow(4, 4 * kSecond)});
    // The rest of the overridden list no longer has a beginning and is refused with a log line,
    // instead of being joined to the rows of the complete list.
    EXPECT_EQ(LogTexts().size(), logged + 1);
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{8}));
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"refreshed"}));
}

TEST_F(RMLapViewPiecesTest, TheServerLostWhileAListComesInPiecesTakesTheViewWithoutShowingIt) {
    CRMLapView* view = Open(m_observer);
    DeliverPiece(4, 0, {LapRow(1, 1 * kSecond), LapRow(2, 2 * kSecond)});
    ASSERT_TRUE(view->IsReceivingPieces());
    m_comm->OnServerConnection(kResultManager, kServerProcess, kOwnComputer, false);
    EXPECT_EQ(Comm().GetLapViewCount(), 0u);
    // The observer is told that the view was emptied and then that it is gone. There is no
    // refresh, since the list was not complete.
    EXPECT_EQ(m_observer.calls, (std::vector<std::string>{"cleared", "gone"}));

    // The rest of the list, had it come, finds no view; a view opened again starts empty and
    // takes a list only from its first piece.
    DeliverPiece(4, 2, {LapRow(3, 3 * kSecond), LapRow(4, 4 * kSecond)});
    // The run records are loaded again so that the run is known and a view of it can be opened.
    // The old pointer is not used any more.
    Load();
    RecordingLapObserver again;
    CRMLapView* reopened = Open(again);
    // The new view must not take up the list where the old one stopped: a piece for place 2 is
    // refused, as nothing has come before it.
    DeliverPiece(4, 2, {LapRow(3, 3 * kSecond), LapRow(4, 4 * kSecond)});
    EXPECT_FALSE(reopened->IsLoaded());
    EXPECT_TRUE(reopened->GetSortedRows().empty());
    DeliverInPieces({LapRow(1, 1 * kSecond), LapRow(2, 2 * kSecond), LapRow(3, 3 * kSecond)}, 2);
    EXPECT_EQ(Ids(reopened->GetSortedRows()), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(again.calls, (std::vector<std::string>{"refreshed"}));
}

TEST_F(RMLapViewPiecesTest, APieceWhoseCountPassesItsBytesOrItsTotalIsRefusedWhole) {
    CRMLapView* view = Open(m_observer);
    DeliverRows(RM_LapRows, {LapRow(1, 1 * kSecond)});
    m_observer.calls.clear();
    CVxBuffer full(64);
    // The head promises two rows from place 0 of a list of three. The whole message is 16 + 2 * 94
    // = 204 bytes; cuts below 16 hit the head, and one at 110 leaves exactly one row.
    RMLapRowPiece{kRun, 3, 0, 2}.WriteTo(full);
    LapRow(2, 2 * kSecond).WriteTo(full, LapRowForm::kToClient);
    LapRow(3, 3 * kSecond).WriteTo(full, LapRowForm::kToClient);
    const Bytes bytes = Content(full);
    for (size_t cut = 4; cut < bytes.size(); ++cut) {
        const size_t logged = LogTexts().size();
        Deliver(RM_LapRowsPiece, [&bytes, cut](CVxBuffer& b) {
            b.PutBytes(bytes.data(), static_cast<uint32_t>(cut));
        });
        EXPECT_EQ(LogTexts().size(), logged + 1) << "cut at " << cut;
        // A refused first piece must not leave a list half begun, or the next pass of the loop
        // would start from another state.
        EXPECT_FALSE(view->IsReceivingPieces());
    }
    // A count the bytes cannot hold allocates nothing.
    const size_t logged = LogTexts().size();
    Deliver(RM_LapRowsPiece, [](CVxBuffer& b) {
        // The count is below the total of 0xFFFFFFFF, so the check against the total lets it pass.
        // It is the comparison with the bytes that are there that has to stop it.
        RMLapRowPiece{kRun, 0xFFFFFFFF, 0, 0x7FFFFFFF}.WriteTo(b);
    });
    EXPECT_EQ(LogTexts().size(), logged + 1);
    EXPECT_EQ(Ids(view->GetSortedRows()), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(m_observer.calls.empty());
}

// The rows of a list in pieces find their competitors as they are read; a competitor added or
// removed before the last piece is followed by the rows already read, as by the rows shown.
TEST_F(RMLapViewPiecesTest, RowsReadFromPiecesFollowTheCompetitorsThatChangeBeforeTheLast) {
    const std::vector<RMLapRow> rows = LapGrid(3, 2);  // laps 1 (ids 1-3) and 2 (ids 4-6)
    CRMLapView* view = Open(m_observer);
    CBaseCompetitor first;
    first.SetId(1);
    CBaseCompetitor third;
    third.SetId(3);
    OpenRunWith({&first, &third});
    // Rows 1 to 3 are read while the run has competitors 1 and 3: row 2 has no link yet, and row 3
    // has one.
    DeliverPiece(6, 0, {rows.begin(), rows.begin() + 3});
    // Competitor 2 arrives while row 2 is waiting in the unfinished list, so the linking must
    // reach the collected rows too.
    Deliver(DM_AddCompetitor, [](CVxBuffer& b) {
        b.PutUInt32(kRun).PutInt32(1);
        CBaseCompetitor second;
        second.SetId(2);
        second.Serialize(b, false);
    });
    // Row 3 already points at this competitor. If the waiting rows were passed over, it would be
    // shown later with a pointer to a deleted object.
    Deliver(DM_DeleteCompetitor, [](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(1).PutUInt32(3); });
    DeliverPiece(6, 3, {rows.begin() + 3, rows.end()});

    ASSERT_EQ(view->GetRowCount(), 6u);
    // Rows 3 and 6 belong to the removed competitor: the first lost its link while waiting, the
    // second was read after the removal. The other four must be linked, and to the competitor
    // whose id they carry.
    for (uint32_t id = 1; id <= 6; ++id) {
        const CRMLapViewRow* row = view->FindRow(id);
        ASSERT_NE(row, nullptr) << id;
        if (row->GetCompetitorId() == 3) {
            EXPECT_EQ(row->GetCompetitor(), nullptr) << "row " << id << " of the removed one";
        } else {
            ASSERT_NE(row->GetCompetitor(), nullptr) << "row " << id;
            EXPECT_EQ(static_cast<int32_t>(row->GetCompetitor()->GetId()),
                      row->GetCompetitorId());
        }
    }
}

}  // namespace
