// Merge tables in the result manager (MergeEngineFixture): merges from a scripted data manager
// over real result tables, and what the manager publishes read back.
#include "server/results/MergeTable.h"

#include "core/comm/ResultManagerMessageIds.h"
#include "server/results/MergeCellFields.h"
#include "tests/server/results/MergeEngineFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MergeCellFields;

// Definitions write ids as hexadecimal digits without a prefix, so this merge is "20000002" in a
// RESULTS element.
constexpr uint32_t kSourceMerge = 0x20000002;
// Flag bit that asks for a calculation. A published merge has it cleared and kCalculated set,
// which is why the tests mask both bits and compare them together.
constexpr uint8_t kRequested = CBaseMerge::kCalculate;

// A points merge over both runs, one row per registration, the most points first.
const char* const kPointsOfBothRuns =
    R"(<MERGE><RESULTS id="40000001"/><RESULTS id="40000002"/>)"
    R"(<COLLECTOR duplicate="registration" method="sum" descending="1"/></MERGE>)";

class MergeTableTest : public MergeEngineFixture {};

// The cast shows that the result manager's store creates the derived class and not a plain
// CBaseMerge. DM_ModifyMerge to the data manager is how a calculated merge is published, so its
// absence shows that flags of 0 start no calculation.
TEST_F(MergeTableTest, MergesOfTheStoreAreMergeTables) {
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, 0, kPointsOfBothRuns);
    EXPECT_NE(dynamic_cast<CMergeTable*>(m_manager->GetData()->FindMerge(kMerge)), nullptr);
    // The new merge went on to the clients; no calculation was asked for.
    EXPECT_TRUE(SentToDataManager(DM_ModifyMerge).empty());
}

// The same riders have other competitor ids in the second run, 11 and 12 for 1 and 2, so only the
// registration can join them. A gets 25 + 20 = 45 and B gets 18 + 25 = 43, which puts A first with
// B 2 points behind.
TEST_F(MergeTableTest, PublishesTheCalculatedMergeAndItsRowsInOneMessage) {
    Enter(kRun1, 1, "A", 25);
    Enter(kRun1, 2, "B", 18);
    Enter(kRun2, 11, "A", 20);
    Enter(kRun2, 12, "B", 25);
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, kRequested, kPointsOfBothRuns);

    const auto merge = PublishedMerge();
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetId(), kMerge);
    EXPECT_EQ(merge->GetFlags() & (kRequested | CMergeTable::kCalculated), CMergeTable::kCalculated);
    EXPECT_EQ(merge->GetRunIds(), (std::vector<uint32_t>{kRun1, kRun2}));
    // The definition has to come back unchanged, since the published merge replaces the parameters
    // the data manager holds.
    EXPECT_EQ(merge->GetParameters().GetStringValue("XML"), kPointsOfBothRuns);
    ASSERT_EQ(SentToDataManager(DM_AddMergeRow).size(), 1u);
    // The merge goes before its rows.
    size_t modifyAt = 0;
    size_t rowsAt = 0;
    for (size_t i = 0; i < m_sent.size(); ++i) {
        if (m_sent[i]->GetId() == DM_ModifyMerge) modifyAt = i;
        if (m_sent[i]->GetId() == DM_AddMergeRow) rowsAt = i;
    }
    EXPECT_LT(modifyAt, rowsAt);

    const auto rows = PublishedRows();
    ASSERT_EQ(rows.size(), 2u);
    CModifyMergeRow& first = *rows[0].row;
    EXPECT_EQ(first.GetRegistration(), "A");
    EXPECT_EQ(RowPosition(first), 1);
    EXPECT_DOUBLE_EQ(Points(first.GetMainCell()), 45.0);
    ASSERT_EQ(first.GetCells().GetCount(), 2u);
    // The cells follow the order of the RESULTS elements, and each keeps the competitor id of its
    // own run, here 11 for the second.
    EXPECT_EQ(SourceId(*first.GetCells().GetAt(0)), kRun1);
    EXPECT_EQ(SourceId(*first.GetCells().GetAt(1)), kRun2);
    EXPECT_EQ(CompetitorId(*first.GetCells().GetAt(1)), 11u);
    // The summed points are in the total cell only; the points field of the row itself stays 0 in
    // a merge of runs.
    EXPECT_EQ(first.GetPoints(), 0.0);
    CModifyMergeRow& second = *rows[1].row;
    EXPECT_EQ(second.GetRegistration(), "B");
    EXPECT_DOUBLE_EQ(Points(second.GetMainCell()), 43.0);
    EXPECT_EQ(GapToPrevious(second), 2);
    EXPECT_EQ(rows[0].key, 0xFFFFFFFFu);
}

// Compares the whole message with one put together by hand, because a reader takes the fields one
// after another without names: a field that is added, dropped or resized shifts everything behind
// it. The competitor has points but no laps, so the times are kNoTime.
TEST_F(MergeTableTest, RowBytesFollowTheRecordForms) {
    CBaseCompetitor& competitor = Enter(kRun1, 5, "R-5", 12.5);
    competitor.SetClass("MX2");
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, kRequested,
              R"(<MERGE><RESULTS id="40000001"/><COLLECTOR/></MERGE>)");
    const auto sent = SentToDataManager(DM_AddMergeRow);
    ASSERT_EQ(sent.size(), 1u);

    // The merge row form: key, position, state, gaps, total cell, cells, then the competitor.
    CVxBuffer cell(256);
    cell.PutUInt32(kRun1).PutUInt32(5).PutInt16(1);
    cell.PutInt64(kNoTime).PutInt16(0).PutDouble(0.0);  // best lap, its number, its speed
    cell.PutInt64(kNoTime).PutInt16(0).PutDouble(0.0);  // second best lap, number, speed
    cell.PutInt16(0).PutInt64(kNoTime);                 // laps, elapsed time
    cell.PutDouble(12.5).PutDouble(0.0).PutString("");  // points, extra, text
    // The header is the merge id and the number of rows. The cell bytes then appear twice, first
    // as the total and then as the only entry of the cell list, because a row with one result
    // keeps the copy of that cell as its total.
    CVxBuffer expected(1024);
    expected.PutUInt32(kMerge).PutUInt32(1);
    expected.PutUInt32(0xFFFFFFFF).PutInt16(1).PutUInt8(1).PutInt64(0).PutInt64(0);
    expected.PutBytes(cell.GetData(), cell.GetLength());
    expected.PutUInt32(1).PutBytes(cell.GetData(), cell.GetLength());
    expected.PutString("R-5").PutString("").PutString("5").PutString("Rider").PutString("R-5").PutString("MX2");
    expected.PutUInt8(0).PutDouble(0.0).PutString("");
    expected.PutInt32(0).PutInt32(0).PutInt32(0);
    // Strings built with an explicit length compare all bytes, including the zeros inside the
    // message.
    const std::string got(reinterpret_cast<const char*>(sent[0]->GetData()), sent[0]->GetLength());
    const std::string want(reinterpret_cast<const char*>(expected.GetData()), expected.GetLength());
    EXPECT_EQ(got, want);
}

// Sources are loaded one at a time: the merge watches a run, pauses until its passings are there,
// takes its rows and goes on to the next. Nothing may be published between the two runs, since the
// totals would then lack the second one.
TEST_F(MergeTableTest, WaitsForEachUnwatchedRunAndPublishesOnce) {
    Enter(kRun1, 1, "A", 10);
    Enter(kRun2, 11, "A", 7);
    Enter(kRun2, 12, "B", 9);
    LinkTrack();
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, kRequested, kPointsOfBothRuns);
    CMergeTable& merge = Merge(kMerge);
    EXPECT_TRUE(merge.IsPaused());
    EXPECT_EQ(merge.GetSourceIds(), (std::vector<uint32_t>{kRun1}));
    EXPECT_EQ(Run(kRun1).CResultsSubject::GetObserverCount(), 1u);
    EXPECT_TRUE(m_queued.empty());

    PassingsArrive(kRun1);
    // The rows of the run are taken during the notification itself, but going on is left to a
    // message the merge queues. Until DeliverQueued runs, the merge therefore has its working row
    // and is still waiting.
    EXPECT_EQ(merge.GetWorkingRows().size(), 1u);
    ASSERT_EQ(m_queued.size(), 1u);
    EXPECT_EQ(m_queued[0]->GetId(), RM_MergeSourceRebuilt);
    DeliverQueued();
    // Resumed, and waiting on the second run; the first run is let go.
    EXPECT_TRUE(merge.IsPaused());
    EXPECT_EQ(merge.GetSourceIds(), (std::vector<uint32_t>{kRun1, kRun2}));
    EXPECT_EQ(Run(kRun1).CResultsSubject::GetObserverCount(), 0u);
    EXPECT_TRUE(SentToDataManager(DM_ModifyMerge).empty());

    PassingsArrive(kRun2);
    DeliverQueued();
    EXPECT_FALSE(merge.IsPaused());
    ASSERT_EQ(SentToDataManager(DM_ModifyMerge).size(), 1u);
    const auto rows = PublishedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].row->GetRegistration(), "A");
    // 10 + 7 = 17 from both runs puts A before B, who has 9 from the second run only.
    EXPECT_DOUBLE_EQ(Points(rows[0].row->GetMainCell()), 17.0);
    EXPECT_EQ(rows[0].row->GetCells().GetCount(), 2u);
    EXPECT_EQ(rows[1].row->GetRegistration(), "B");
}

// Follows a merge through a second calculation. The first total is 10 + 7 = 17; the rebuild
// changes the second run to 9, so the new one must be 10 + 9 = 19 with two cells. Leftover working
// rows would show as extra cells or points.
TEST_F(MergeTableTest, ALaterRebuildOfASourceRunAsksForTheWholeMergeAgainWithoutItsOldRows) {
    Enter(kRun1, 1, "A", 10);
    CBaseCompetitor& second = Enter(kRun2, 11, "A", 7);
    LinkTrack();
    // Both runs are watched by somebody else and have their rows: the merge reads them at once
    // and keeps watching them.
    CResultsObserver console;
    for (uint32_t run : {kRun1, kRun2}) {
        console.Attach(&Run(run));
        PassingsArrive(run);
    }
    DeliverQueued();
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, kRequested, kPointsOfBothRuns);
    ASSERT_EQ(SentToDataManager(DM_ModifyMerge).size(), 1u);
    ASSERT_EQ(SentToDataManager(DM_AddMergeRow).size(), 1u);
    // The second run loads its passings again before the data manager's answer to the
    // publication has come back.
    second.SetPoints(9);
    PassingsArrive(kRun2);
    // The rebuild only queues a message; the merge reacts when that is delivered, so the count
    // must not change yet.
    EXPECT_EQ(SentToDataManager(DM_ModifyMerge).size(), 1u);
    DeliverQueued();
    // The data manager holds the published rows: the merge is not published again on top of
    // them but asked for as a console asks, so that the data manager drops them first.
    ASSERT_EQ(SentToDataManager(DM_ModifyMerge).size(), 2u);
    EXPECT_EQ(SentToDataManager(DM_AddMergeRow).size(), 1u);
    const auto request = PublishedMerge();
    ASSERT_NE(request, nullptr);
    // Requested without calculated: this message is a request and not a result, and no rows go
    // with it.
    EXPECT_EQ(request->GetFlags() & (kRequested | CMergeTable::kCalculated), kRequested);
    // The answers in the data manager's order: the publication, then the request, whose answer
    // calculates.
    SendMerge(DM_ModifyMerge, kMerge, CMergeTable::kTypePoints, CMergeTable::kCalculated,
              kPointsOfBothRuns);
    // The late answer to the first publication has only kCalculated set, so it must not start a
    // calculation. The answer to the request follows and does.
    EXPECT_EQ(SentToDataManager(DM_ModifyMerge).size(), 2u);
    SendMerge(DM_ModifyMerge, kMerge, CMergeTable::kTypePoints, kRequested, kPointsOfBothRuns);
    ASSERT_EQ(SentToDataManager(DM_ModifyMerge).size(), 3u);
    ASSERT_EQ(SentToDataManager(DM_AddMergeRow).size(), 2u);
    const auto published = PublishedMerge();
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->GetFlags() & (kRequested | CMergeTable::kCalculated),
              CMergeTable::kCalculated);
    const auto rows = PublishedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(Points(rows[0].row->GetMainCell()), 19.0);
    EXPECT_EQ(rows[0].row->GetCells().GetCount(), 2u);
    // The observer is local to the test while the runs belong to the fixture and live longer, so
    // it is taken off both before it goes out of scope.
    console.Detach(&Run(kRun1));
    console.Detach(&Run(kRun2));
}

// The four definitions are empty text, text that does not parse, a root other than MERGE, and a
// MERGE that is not the root. Calculating the same merge again must add no log line. The request
// bit stays set because no calculation has completed.
TEST_F(MergeTableTest, ABadDefinitionPublishesNothingAndIsLoggedOnce) {
    const char* const definitions[] = {"", "not a definition <", "<RESULTS id=\"40000001\"/>",
                                       "<OTHER><MERGE/></OTHER>"};
    uint32_t id = kMerge;
    for (const char* xml : definitions) {
        SendMerge(DM_AddMerge, id, CMergeTable::kTypePoints, kRequested, xml);
        const size_t logged = LogLines();
        EXPECT_GE(logged, 1u) << xml;
        Merge(id).Calculate();
        EXPECT_EQ(LogLines(), logged) << xml;
        EXPECT_TRUE(SentToDataManager(DM_ModifyMerge).empty()) << xml;
        EXPECT_NE(Merge(id).GetFlags() & kRequested, 0) << xml;
        m_sent.clear();
        ++id;
    }
}

// Run 40000009 and merge 20000009 do not exist, and the second run exists but is flagged as
// deleted; the unknown FUTURE element must not stop the parsing either. One usable source is
// enough to publish.
TEST_F(MergeTableTest, MissingAndDeletedSourcesAreSkipped) {
    Enter(kRun1, 1, "A", 10);
    Enter(kRun2, 11, "B", 7);
    Run(kRun2).SetFlags(Run(kRun2).GetFlags() | CBaseRun::kFlagDeleted);
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, kRequested,
              R"(<MERGE><RESULTS id="40000009"/><RESULTS id="40000001"/><RESULTS id="40000002"/>)"
              R"(<RESULTS id="20000009"/><FUTURE/><COLLECTOR sameforall="1"/></MERGE>)");
    const auto merge = PublishedMerge();
    ASSERT_NE(merge, nullptr);
    // The run ids repeat the definition, in its order, whether or not a source could be read.
    EXPECT_EQ(merge->GetRunIds(), (std::vector<uint32_t>{0x40000009, kRun1, kRun2, 0x20000009}));
    const auto rows = PublishedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row->GetRegistration(), "A");
}

// The two filters act at different points. The points are 10, 20, 30 and 40; the source filter
// drops R1 with 10 before the merge, which leaves three rows. The collector filter works on the
// final positions 1 to 3, and because of keep_not_qualified the third row, R2, stays in the list
// marked as not qualified.
TEST_F(MergeTableTest, FiltersOfASourceAndOfTheCollectorAndTheStoredDescription) {
    for (uint32_t i = 1; i <= 4; ++i) {
        Enter(kRun1, i, "R" + std::to_string(i), 10.0 * i);
    }
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, kRequested,
              R"(<MERGE><RESULTS id="40000001"><FILTER name="points" min="15"/></RESULTS>)"
              R"(<COLLECTOR descending="1"><FILTER name="pos" max="2" keep_not_qualified="1"/></COLLECTOR></MERGE>)");
    const auto rows = PublishedRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].row->GetRegistration(), "R4");
    EXPECT_TRUE(IsQualified(*rows[1].row));
    EXPECT_FALSE(IsQualified(*rows[2].row));
    const auto merge = PublishedMerge();
    EXPECT_NE(merge->GetParameters().GetStringValue("NotQualifiedDescription"), "");
}

// The rows of a source merge are not at hand as those of a run are; they are fetched by opening
// the merge at the data manager. The scripted answer has the form of a real one: merge id, number
// of rows, the rows, then the number of announcements.
TEST_F(MergeTableTest, AMergeOfMergesTakesTheSourceRowsWithTheirPoints) {
    SendMerge(DM_AddMerge, kSourceMerge, CMergeTable::kTypePoints, 0, "");
    m_answer = [](CMessage& query) {
        auto answer = std::make_unique<CMessage>(DM_OpenMerge, query);
        answer->PutUInt32(kSourceMerge);
        answer->PutInt32(2);
        const double points[] = {30, 20};
        for (uint32_t i = 0; i < 2; ++i) {
            CModifyMergeRow row;
            row.SetRowKey(i);
            row.SetId(i + 1);
            row.SetRegistration(i == 0 ? "A" : "B");
            row.SetPoints(points[i]);
            row.SetPosition(static_cast<int16_t>(i + 1));
            // The total cell gets 99 points and an extra of 4.5 to differ from the row. The merged
            // cell must take the 30 points of the row and leave the extra at 0.
            SetPoints(row.GetMainCell(), 99);
            SetExtra(row.GetMainCell(), 4.5);
            WriteVxObject(*answer, row);
        }
        answer->PutInt32(0);
        // The reader has to start at the merge id, not behind the last value written.
        answer->Rewind();
        return answer;
    };
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, kRequested,
              R"(<MERGE><RESULTS id="20000002"/><COLLECTOR descending="1"/></MERGE>)");
    EXPECT_EQ(m_queries, (std::vector<uint16_t>{DM_OpenMerge}));
    // Read and let go: the source merge is closed again.
    EXPECT_EQ(SentToDataManager(DM_CloseMerge).size(), 1u);
    EXPECT_FALSE(Merge(kSourceMerge).IsOpen());
    const auto rows = PublishedRows();
    ASSERT_EQ(rows.size(), 2u);
    const CBaseMergeCell& cell = *rows[0].row->GetCells().GetAt(0);
    EXPECT_EQ(SourceId(cell), kSourceMerge);
    EXPECT_DOUBLE_EQ(Points(cell), 30.0);
    EXPECT_DOUBLE_EQ(Extra(cell), 0.0);
    // Unlike in a merge of runs, where the row's own points stay 0, they are set here.
    EXPECT_EQ(rows[0].row->GetPoints(), 30.0);
    EXPECT_EQ(rows[1].row->GetRegistration(), "B");
}

// The reply goes back under the console's own request tag, 77, so that the console can match it to
// its question. Opening a merge that is not in the store gives no reply at all.
TEST_F(MergeTableTest, ConsolesOpenAndCloseAMergeThroughTheResultManager) {
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, 0, kPointsOfBothRuns);
    m_answer = [](CMessage& query) {
        auto answer = std::make_unique<CMessage>(DM_OpenMerge, query);
        answer->PutUInt32(kMerge).PutInt32(0).PutInt32(0);
        answer->Rewind();
        return answer;
    };
    auto reply = FromConsole(DM_OpenMerge, kMerge);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetRequestTag(), 77);
    uint32_t id = 0;
    int32_t rows = -1;
    int32_t announcements = -1;
    reply->GetUInt32(id).GetInt32(rows).GetInt32(announcements);
    EXPECT_EQ(id, kMerge);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(announcements, 0);
    EXPECT_TRUE(Merge(kMerge).IsOpen());
    EXPECT_EQ(FromConsole(DM_OpenMerge, 0x20000077), nullptr);

    // A row the data manager adds reaches the console.
    m_sent.clear();
    FromDataManager(DM_AddMergeRow, [](CVxBuffer& b) {
        b.PutUInt32(kMerge).PutUInt32(1);
        CModifyMergeRow row;
        row.SetRowKey(3);
        row.SetRegistration("A");
        WriteVxObject(b, row);
    }, 55);
    std::vector<CMessage*> toConsole;
    // Filters by destination, because only the copy sent on to the console is of interest; it
    // keeps the tag 55 the data manager gave it.
    for (auto& message : m_sent) {
        if (message->GetId() == DM_AddMergeRow && message->GetDestinationModule() == kConsole) {
            toConsole.push_back(message.get());
        }
    }
    ASSERT_EQ(toConsole.size(), 1u);
    EXPECT_EQ(toConsole[0]->GetRequestTag(), 55);

    // The console was the only client, so its close also closes the merge at the data manager.
    FromConsole(DM_CloseMerge, kMerge);
    EXPECT_EQ(SentToDataManager(DM_CloseMerge).size(), 1u);
    EXPECT_FALSE(Merge(kMerge).IsOpen());
}

// A console that goes away sends no DM_CloseMerge, so the disconnect has to do the same work. The
// client is known by module, process and computer, which is why the message carries all three.
// With the last client gone, the merge is closed at the data manager once.
TEST_F(MergeTableTest, ADisconnectingConsoleReleasesItsMerges) {
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, 0, kPointsOfBothRuns);
    FromConsole(DM_OpenMerge, kMerge);
    EXPECT_EQ(Merge(kMerge).CountClients(), 1u);
    CMessage goodbye(DM_Disconnect, CResultManager::kModuleId, 0, 0);
    goodbye.SetSource(kConsole, kConsoleProcess, kConsoleComputer);
    m_manager->HandleMessage(goodbye);
    EXPECT_EQ(Merge(kMerge).CountClients(), 0u);
    EXPECT_EQ(SentToDataManager(DM_CloseMerge).size(), 1u);
}

// What starts a calculation is the request bit going from off to on, not the bit being set.
// Otherwise each repeated DM_ModifyMerge would publish again. In the rebuild test above, an answer
// with kCalculated lies between the two requests, so there the second one counts as new.
TEST_F(MergeTableTest, OnlyANewRequestCalculates) {
    Enter(kRun1, 1, "A", 10);
    SendMerge(DM_AddMerge, kMerge, CMergeTable::kTypePoints, 0, kPointsOfBothRuns);
    SendMerge(DM_ModifyMerge, kMerge, CMergeTable::kTypePoints, kRequested, kPointsOfBothRuns);
    EXPECT_EQ(SentToDataManager(DM_ModifyMerge).size(), 1u);
    // The bit was set already: the same request.
    SendMerge(DM_ModifyMerge, kMerge, CMergeTable::kTypePoints, kRequested, kPointsOfBothRuns);
    EXPECT_EQ(SentToDataManager(DM_ModifyMerge).size(), 1u);
}

}  // namespace
