/*
 * Tests three list controls for passings as a user and a server would drive them: the diagnostics
 * list of a run, the live list of arrivals and the list of signal strengths by transponder.
 * Messages reach the lists through RMCommFixture or DecoderManagerScript, and the tests then read
 * rows, icons, colours and the ids of messages sent back. Menus, file dialogs and message boxes go
 * to FakeServices, whose answers must be queued before the call that asks for them. Some tests
 * also write a screenshot and check that it is not blank.
 */
#include "console/decoders/DMAnalyzeTransponderListCtrl.h"
#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/PassingListCtrl.h"
#include "core/comm/DMComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BasePassing.h"
#include "core/model/PassingsSubject.h"
#include "core/model/RunPassingsForm.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kMicros = 1'000'000;
// 23 May 2019, 14:05:00 as a time of day.
constexpr int64_t kRaceStart = int64_t{1558620300} * kMicros;

// Derives the secondary fields from the id, so that rows differ but repeat from run to run. Id 1
// gives 21 hits, strength 97, noise 11, decoder 0x00123401 and driver 1. With id 0, as the live
// tests use it, these fields are the same for each passing unless a test sets them.
CBasePassing RacePassing(uint32_t id, uint8_t bits, uint32_t transponder, int64_t offsetMs,
                         uint32_t calculated = 0) {
    CBasePassing passing(id);
    passing.SetBits(bits);
    passing.SetTransponderCode(transponder);
    passing.SetCalculatedBits(calculated);
    passing.SetTimelineId(257);
    // The offset is in milliseconds and the passing's time in microseconds.
    passing.SetTime(kRaceStart + offsetMs * 1000);
    passing.SetHits(static_cast<uint16_t>(20 + id % 30));
    passing.SetStrength(static_cast<uint16_t>(90 + (id * 7) % 80));
    passing.SetNoise(static_cast<uint8_t>(10 + id % 20));
    passing.SetDecoderId(0x00123400 + id % 4);
    passing.SetDriver(static_cast<uint8_t>(id % 3 == 0 ? 255 : id % 3));
    return passing;
}

class PassingListsTest : public ::testing::Test {
protected:
    // The base constructor finishes before members of a derived fixture are built, so the
    // application already exists when a list control is made there.
    PassingListsTest() { OffscreenApplication::Get(); }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
};

// The diagnostics list over a run of the fixture's data store.
class DiagnosticsPassingListTest : public PassingListsTest {
protected:
    // The data store is filled first, then the list is tied to the connection it will ask for
    // passings.
    DiagnosticsPassingListTest() {
        m_fixture.Load();
        m_list.resize(1320, 330);
        m_list.InitColumns(&m_fixture.Comm());
    }
    // Plays the server's side. The same body serves the answer to a request and the message about
    // added passings; the message id tells them apart.
    void DeliverRunPassings(uint16_t id, const std::vector<CBasePassing>& passings) {
        m_fixture.Deliver(id, [&passings](CVxBuffer& b) {
            CRunPassingsForm::Write(b, RMCommFixture::kRun, passings);
        });
    }
    // The ids run from 1 in row order, so row n shows passing n + 1. The tests rely on this when
    // they select row 5 for the deleted passing and row 6 for the invalid one.
    std::vector<CBasePassing> Race() {
        return {
            RacePassing(1, 0, 1021, 0),
            RacePassing(2, 16, 0xFFFFFFFF, 100, 1),  // green flag
            RacePassing(3, 0, 1022, 31'250),
            RacePassing(4, 4, 0xFFFFFFFF, 31'400),  // photocell
            RacePassing(5, 12, 1021, 62'900),       // manual
            RacePassing(6, CBasePassing::kDeleted, 1023, 63'120),
            RacePassing(7, CBasePassing::kInvalid, 1022, 64'005),
            RacePassing(8, 0, 100'663'297, 64'500),      // not a competitor's transponder
            RacePassing(9, 0, 1021, 93'870, 1),          // calculated
            RacePassing(10, 16, 0xFFFFFFFF, 95'000, 4),  // red flag
        };
    }
    // Read from the rows the list shows, so a filter and the order of the rows both take effect.
    std::vector<int64_t> Ids() const {
        std::vector<int64_t> ids;
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            ids.push_back(m_list.Model().RowId(row));
        }
        return ids;
    }

    // Declared before the list, so it is destroyed after it: the list holds a pointer to the
    // fixture's connection.
    RMCommFixture m_fixture;
    CPassingListCtrl m_list;
};

TEST_F(DiagnosticsPassingListTest, ListsTheRunsPassingsAndFollowsItsChanges) {
    // Forgets what was sent during setup, so that the check below sees just the request made by
    // SetRun.
    m_fixture.ClearSent();
    m_list.SetRun(RMCommFixture::kRun);
    EXPECT_EQ(m_fixture.SentIds(), std::vector<uint16_t>{DM_GetPassings});
    // Setting the run sends a request and shows nothing yet. The rows come with the answer.
    EXPECT_EQ(m_list.GetItemCount(), 0);
    DeliverRunPassings(DM_GetPassings, Race());
    ASSERT_EQ(m_list.GetItemCount(), 10);
    // A column's id is not its position in the list, so it is looked up before a cell is read.
    EXPECT_EQ(m_list.GetItemText(1, m_list.FindColumnIndex(RunPassingsModel::kTransponderColumn)),
              "Green Flag");
    // The last three bytes are the decoder id of passing 1, 0x123401.
    EXPECT_EQ(m_list.GetItemText(0, m_list.FindColumnIndex(RunPassingsModel::kMacColumn)),
              "0A-5C-E1-12-34-01");
    EXPECT_EQ(m_list.GetItemImage(5, m_list.FindColumnIndex(RunPassingsModel::kIdColumn)),
              RunPassingsModel::kDeletedIcon);
    m_list.show();
    const std::string shot = Screenshot::Write(m_list, "decoders", "diagnostics-passings");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    // A filter keeps the flags; a new passing of another transponder stays out.
    m_list.SetTransponderFilter({1021});
    // Passings 1, 5 and 9 carry the transponder, and 2 and 10 are the flags. The photocell, number
    // 4, has the same transponder value as the flags but is filtered out.
    EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 2, 5, 9, 10}));
    DeliverRunPassings(DM_AddPassings,
                       {RacePassing(11, 0, 1021, 120'000), RacePassing(12, 0, 1022, 121'000)});
    EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 2, 5, 9, 10, 11}));
    // Another run empties the filter.
    m_list.SetRun(RMCommFixture::kOtherRun);
    m_list.SetRun(RMCommFixture::kRun);
    // Ten passings from the first answer and the two added. Number 12 was hidden by the filter but
    // had been stored, and no further answer is delivered for the return to the run.
    EXPECT_EQ(m_list.GetItemCount(), 12);
}

TEST_F(DiagnosticsPassingListTest, TheMenuActsOnTheSelectionWithOneCommitAndTheEchoRefills) {
    m_list.SetRun(RMCommFixture::kRun);
    DeliverRunPassings(DM_GetPassings, Race());
    m_list.SetRowSelected(0, true);  // a valid passing
    m_list.SetRowSelected(5, true);  // a deleted one
    m_list.SetRowSelected(6, true);  // an invalid one
    // Queued first, because the menu is shown, answered and acted on within ShowContextMenu. The
    // fake returns this command although the menu for row 5 offers the opposite one.
    m_services.menuRunner.choices.push_back(RunPassingsModel::kDeletePassings);
    m_fixture.ClearSent();
    // The menu follows the passing under the mouse: row 5 is deleted.
    m_list.ShowContextMenu({10, 10}, 5);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const std::vector<ZMenuItem>& items = m_services.menuRunner.shown[0];
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].command, RunPassingsModel::kUndeletePassings);
    // Row 5 is deleted but not invalid, so the first entry would take a bit away and the second
    // would set one.
    EXPECT_EQ(items[1].command, RunPassingsModel::kInvalidatePassings);
    EXPECT_EQ(items.back().command, RunPassingsModel::kImportMessages);
    // The chosen command sets the bit on every selected row: one modification message.
    ASSERT_EQ(m_fixture.SentIds(), std::vector<uint16_t>{DM_ModifyPassings});
    EXPECT_TRUE(m_list.GetSelectedRows().empty());
    // The server's echo lists the run again with the new bits.
    std::vector<CBasePassing> echoed = {
        RacePassing(1, CBasePassing::kDeleted, 1021, 0),
        RacePassing(7, CBasePassing::kInvalid | CBasePassing::kDeleted, 1022, 64'005)};
    m_fixture.Deliver(DM_ModifyPassings, [&echoed](CVxBuffer& b) {
        // The body is the run, the number of passings and then the passings themselves. The count
        // must match what the loop writes.
        b.PutUInt32(RMCommFixture::kRun).PutInt32(static_cast<int32_t>(echoed.size()));
        for (CBasePassing& passing : echoed) {
            passing.Serialize(b, false);
        }
    });
    EXPECT_EQ(m_list.GetItemImage(0, m_list.FindColumnIndex(RunPassingsModel::kIdColumn)),
              RunPassingsModel::kDeletedIcon);
    // This passing is now both invalid and deleted, and the icon for deleted wins.
    EXPECT_EQ(m_list.GetItemImage(6, m_list.FindColumnIndex(RunPassingsModel::kIdColumn)),
              RunPassingsModel::kDeletedIcon);
    // Right click on no passing: only the import.
    m_list.ShowContextMenu({10, 10}, -1);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 2u);
    ASSERT_EQ(m_services.menuRunner.shown[1].size(), 1u);
}

TEST_F(DiagnosticsPassingListTest, WithoutARunTheStoresOwnPassingsAreListedAndMarked) {
    // Run 0 means no run. The list then shows what the store holds outside the runs.
    m_list.SetRun(0);
    EXPECT_EQ(m_list.GetItemCount(), 0);
    std::vector<CBasePassing> all = {RacePassing(21, 0, 1021, 0), RacePassing(22, 0, 1022, 500)};
    // The store's list of all passings, as a data store that follows every run receives it.
    m_fixture.Comm().GetStore().HandleMessage(*m_fixture.FromServer(
        DM_GetPassings,
        [&all](CVxBuffer& b) { CRunPassingsForm::Write(b, CPassingsSubject::kNoRun, all); }));
    ASSERT_EQ(Ids(), (std::vector<int64_t>{21, 22}));
    // No filter applies to the store's list.
    m_list.SetTransponderFilter({1022});
    EXPECT_EQ(Ids(), (std::vector<int64_t>{21, 22}));
    m_list.SetRowSelected(1, true);
    m_fixture.ClearSent();
    m_list.MarkInvalid(true);
    ASSERT_EQ(m_fixture.SentIds(), std::vector<uint16_t>{DM_ModifyPassings});
    // The import needs a run to add to: it is not offered.
    m_list.ShowContextMenu({10, 10}, -1);
    // Without a run there is nothing to put in a menu opened beside the passings, so no menu
    // appears at all, rather than an empty one.
    EXPECT_TRUE(m_services.menuRunner.shown.empty());
}

TEST_F(DiagnosticsPassingListTest, AMessageLogIsImportedIntoTheRunAndTheCountsAreShown) {
    m_list.SetRun(RMCommFixture::kRun);
    DeliverRunPassings(DM_GetPassings, Race());
    TempDir folder;
    const std::string logPath = (folder.Path() / "ZOD Messages Received 1.txt").string();
    const std::string mapPath = (folder.Path() / "DecoderTimeline.txt").string();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the import opens it. Binary mode keeps CR LF as written on all platforms.
    std::ofstream(mapPath, std::ios::binary) << "101\t5\r\n";
    std::ofstream(logPath, std::ios::binary)
        << "2019/5/23 12:34:56.789 INFO Decoder: event=passing, decoder=5, transponder=1234, "
           "hits=31, strength=142, time=45296.5\r\n"
           "2019/5/23 12:34:57.000 INFO Decoder: event=passing, decoder=9, transponder=1235, "
           "hits=31, strength=142, time=45297\r\n"
           "2019/5/23 12:34:58.000 INFO Decoder: event=passing, decoder=5, transponder=1236, "
           "hits=30, strength=120, time=45298";
    // Queued in the order the import asks: first for the log, then for the map.
    m_services.fileDialog.answers.push_back({true, logPath});
    m_services.fileDialog.answers.push_back({true, mapPath});
    m_fixture.ClearSent();
    ASSERT_TRUE(m_list.OnCommand(RunPassingsModel::kImportMessages));
    ASSERT_EQ(m_services.fileDialog.asked.size(), 2u);
    // The pattern in the parentheses has a question mark where the file name has a space. As a
    // wildcard it stands for any one character, so names with spaces match.
    EXPECT_EQ(m_services.fileDialog.asked[0].filter,
              "ZOD Messages Received*.txt (ZOD?Messages?Received*.txt)");
    EXPECT_EQ(m_services.fileDialog.asked[1].filter, "DecoderTimeline*.txt (DecoderTimeline*.txt)");
    // The passings of the log's one piece, then of its last line.
    EXPECT_EQ(m_fixture.SentIds(), (std::vector<uint16_t>{DM_AddPassings, DM_AddPassings}));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "2 passings were imported from the message log. They are marked invalid and wait "
              "to be validated. 1 passing messages could not be imported.");
}

TEST_F(PassingListsTest, TheLivePassingListShowsArrivalsAndKeepsTheNewest) {
    // Declared before the list, as the list is attached to its connection and has to go first.
    DecoderManagerScript script;
    script.Connect({}, {});
    CDMPassingListCtrl list;
    list.resize(1120, 300);
    list.Attach(&script.Comm(), true);
    std::vector<CBasePassing> batch;
    for (uint32_t i = 0; i < 12; ++i) {
        CBasePassing passing = RacePassing(0, 0, 1021 + i % 5, i * 7'321);
        passing.SetCalculatedBits((i % 4 == 0 ? 1u : i % 4 == 1 ? 2u : i % 4 == 2 ? 4u : 0u) << 18);
        // The first arrival gets 1281, the timeline whose name the check on row 0 expects.
        passing.SetTimelineId(i % 3 == 0 ? 1281 : 257);
        passing.SetOffsetTime(1'500 * i);
        batch.push_back(passing);
    }
    batch.push_back(RacePassing(0, 4, 0, 90'000));
    batch.push_back(RacePassing(0, 0x14, 1021, 91'000));  // not kept
    script.Passings(batch);
    // Twelve transponder passings and the photocell; the one with bits 0x14 is missing. Rows stand
    // in order of arrival, so the photocell is row 12.
    ASSERT_EQ(list.GetItemCount(), 13);
    EXPECT_EQ(list.GetItemText(12, list.FindColumnIndex(LivePassingsModel::kTransponderColumn)),
              "Photocell 1");
    EXPECT_EQ(list.GetItemText(0, list.FindColumnIndex(LivePassingsModel::kTimelineColumn)),
              "Pit In");
    list.show();
    const std::string shot = Screenshot::Write(list, "decoders", "live-passings");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    // Past the cap the count stays and the newest passings are at the end.
    std::vector<CBasePassing> many(LivePassingsModel::kMaxPassings, RacePassing(0, 0, 7, 0));
    // As many arrivals as the list may hold push out all 13 earlier ones, so even row 0 shows
    // transponder 7.
    script.Passings(many);
    EXPECT_EQ(list.GetItemCount(), static_cast<int>(LivePassingsModel::kMaxPassings));
    EXPECT_EQ(list.Model().PassingAt(0)->GetTransponder(), 7u);
}

TEST_F(PassingListsTest, TheSignalListRebuildsOncePerBurstOverTheTracksTimelines) {
    DecoderManagerScript script;
    script.Connect({}, {});
    TestTrack track;
    track.AddTimeline(257, "SF", "Start/Finish", 0);
    track.AddTimeline(2561, "I1", "Intermediate 1", 1);
    track.AddTimeline(1281, "PI", "Pit In", 2);
    CDMAnalyzeTransponderListCtrl list;
    list.resize(500, 260);
    list.Attach(&script.Comm(), nullptr);
    list.SetTrack(&track);
    // Three fixed columns and one for each timeline of the track. The timelines' columns start at
    // id 3, which is the id read further down.
    EXPECT_EQ(list.Columns().GetShownCount(), 6);
    std::vector<CBasePassing> burst;
    const uint32_t timelines[] = {257, 2561, 1281};
    for (uint32_t t = 0; t < 8; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            // Leaves out 4 of the 24 pairs: t and k of 4 and 0, 3 and 1, 2 and 2, 7 and 2. Each
            // transponder keeps at least two timelines, so there are still 8 rows.
            if ((t + k) % 5 == 4) {
                continue;  // no passing there yet
            }
            CBasePassing passing = RacePassing(0, 0, 2001 + t, 0);
            passing.SetTimelineId(timelines[k]);
            // Spreads the strengths between 40 and 169, so that the cells of the screenshot differ
            // in colour.
            passing.SetStrength(static_cast<uint16_t>(40 + ((t * 37 + k * 23) % 130)));
            burst.push_back(passing);
        }
    }
    script.Passings(burst);
    script.Passings({RacePassing(0, 4, 0, 0)});  // a photocell has no signal
    // Arrivals do not touch the rows; they mark a refresh as due. Two deliveries therefore cost
    // one rebuild, and the photocell adds no row.
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(list.Model().IsRefreshPending());
    list.Refresh();  // the timer's work
    EXPECT_EQ(list.Model().GetRebuildCount(), 1);
    ASSERT_EQ(list.GetItemCount(), 8);
    EXPECT_EQ(list.GetItemText(0, list.FindColumnIndex(2)), "2001");
    m_services.menuRunner.choices.push_back(SignalMatrixModel::kShowValues);
    list.ShowContextMenu({5, 5});
    // The menu entry works as a switch, and with it on the cells of a timeline show their value as
    // text.
    EXPECT_TRUE(list.Model().GetShowValues());
    EXPECT_FALSE(list.GetItemText(1, list.FindColumnIndex(3)).empty());
    list.show();
    const std::string shot = Screenshot::Write(list, "decoders", "signal-list");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
}

TEST_F(PassingListsTest, TheSignalListLetsGoOfATrackThatGoes) {
    DecoderManagerScript script;
    script.Connect({}, {});
    CDMAnalyzeTransponderListCtrl list;
    list.Attach(&script.Comm(), nullptr);
    auto track = std::make_unique<TestTrack>();
    track->AddTimeline(257, "SF", "Start/Finish", 0);
    track->AddTimeline(1281, "PI", "Pit In", 1);
    list.SetTrack(track.get());
    EXPECT_EQ(list.Columns().GetShownCount(), 5);
    // The test makes no call on the list between destroying the track and the next check, so the
    // list has to notice by itself. The two timeline columns go and the three fixed ones stay.
    track.reset();
    EXPECT_EQ(list.Columns().GetShownCount(), 3);
    EXPECT_TRUE(list.Model().GetTimelineColumns().empty());
    // Leaving a track that has already been destroyed must not reach back to it.
    list.SetTrack(nullptr);  // nothing left to leave
}

TEST_F(PassingListsTest, TheSignalScaleComesFromTheProfile) {
    // Written before the list is built, so that the values are in place whenever the list reads
    // its scale.
    m_profile.Profile().WriteProfileInt("TimelineManager", "MinStrength", 100);
    m_profile.Profile().WriteProfileInt("TimelineManager", "MaxStrength", 200);
    DecoderManagerScript script;
    script.Connect({}, {});
    TestTrack track;
    track.AddTimeline(257, "SF", "Start/Finish", 0);
    CDMAnalyzeTransponderListCtrl list;
    list.Attach(&script.Comm(), nullptr);
    list.SetTrack(&track);
    CBasePassing passing = RacePassing(0, 0, 2001, 0);
    passing.SetStrength(150);  // the middle of the profile's scale: yellow
    script.Passings({passing});
    list.Refresh();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetCellColors(0, list.FindColumnIndex(3)).background, RGB(255, 255, 0));
    // 150 is below the profile's high mark: a bad signal.
    m_services.menuRunner.choices.push_back(SignalMatrixModel::kShowBadOnly);
    list.ShowContextMenu({5, 5});
    // The row remains under the filter for bad signals, so the profile's scale decides this too
    // and not just the colour.
    EXPECT_EQ(list.GetItemCount(), 1);
}

}  // namespace
