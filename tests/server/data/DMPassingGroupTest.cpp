// Live passings that queue up while the data manager is busy are stored as one group: one write
// and one sync of the passing file for the group, and still each batch reaches the run and the
// clients as it came, only once it is on the disk, in arrival order. A run with a follower on
// the finish line shows what the clients hear.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/data/DMPassingList.h"
#include "server/data/DMRunList.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kDecoderManager = 3;
constexpr uint32_t kOperator = 31;
constexpr uint32_t kFollower = 32;
constexpr uint32_t kEvent = 0x80000001;
constexpr uint32_t kFinish = 1;

CBasePassing MakePassing(uint32_t transponder, int64_t timeUs) {
    CBasePassing passing(0xDEAD);  // the file gives the id
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(kFinish);
    passing.SetHits(30);
    passing.SetStrength(200);
    passing.SetPassingBits(0x01);
    passing.SetRtcTime(timeUs);
    passing.SetUtcTime(timeUs + 5);
    return passing;
}

// What the clients and the disk got of a race's passings.
struct Outcome {
    std::string file;
    // Every DM_AddPassings sent: its destination process and payload, in the order sent.
    std::vector<std::pair<uint32_t, std::string>> added;
};

class DMPassingGroupTest : public DataManagerHarness {
protected:
    void SetUp() override { Fresh(); }

    // A new data folder: one event on the default track with a finish line, a started run of
    // it, opened by the operator and followed by the follower.
    void Fresh() {
        m_manager.reset();
        m_sent.clear();
        m_posted.clear();
        m_operations = FaultyFileOperations();
        std::filesystem::remove_all(DataFile(""));
        std::filesystem::create_directories(DataFile(""));
        CBaseEvent event;
        event.SetId(kEvent);
        event.SetEventName("Meeting");
        event.SetTrackId(0);
        event.SetDetailLines({"", "", "", "", ""});
        WriteEventsFile({&event});
        Start();
        for (uint32_t process : {kOperator, kFollower}) {
            Greet(kConsole, process);
        }
        CBaseTimeline finish;
        finish.SetId(kFinish);
        finish.SetFlags(CBaseTimeline::kLapCounter);
        finish.SetName("Finish");
        Handle(
            DM_AddTimeline, kConsole,
            [&](CVxBuffer& b) {
                b.PutUInt32(0);
                WriteVxObject(b, finish);
            },
            0, kOperator);
        CBaseRun run;
        run.SetRunName("Final");
        run.SetEventId(kEvent);
        run.SetFlags(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
        auto reply = Handle(
            DM_AddRun, kConsole, [&](CVxBuffer& b) { WriteVxObject(b, run); }, 0, kOperator);
        ASSERT_TRUE(reply);
        reply->GetUInt32(m_run);
        ASSERT_TRUE(Handle(DM_OpenRun, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); }, 0,
                           kOperator));
        ASSERT_TRUE(Handle(DM_GetPassings, kConsole, [&](CVxBuffer& b) { b.PutUInt32(m_run); },
                           0, kFollower));
        ASSERT_EQ(m_manager->GetActiveRun(), m_manager->GetRunList()->Find(m_run));
        DropSent();
        m_operations.dataSyncs = 0;
    }

    CDMPassingList& File() { return *m_manager->GetPassingList(); }

    // Module 3's live passings message, as its connector sends it.
    void Live(const std::vector<CBasePassing>& passings) {
        Handle(DecoderManagerMessageIds::VDM_Passings, kDecoderManager, [&](CVxBuffer& b) {
            b.PutInt32(-1).PutUInt32(static_cast<uint32_t>(passings.size()));
            for (CBasePassing passing : passings) {
                passing.Serialize(b, false);
            }
        });
    }

    std::string FileBytes() const {
        std::ifstream in(DataFile(CDMPassingList::kFileName), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::pair<uint32_t, std::string>> Added() {
        std::vector<std::pair<uint32_t, std::string>> added;
        for (CMessage* message : Sent()) {
            if (message->GetId() == DM_AddPassings) {
                added.emplace_back(message->GetDestinationProcess(), Bytes(*message));
            }
        }
        return added;
    }
    size_t AddedPassings() {
        size_t passings = 0;
        for (const auto& [process, payload] : Added()) {
            uint32_t count = 0;
            std::memcpy(&count, payload.data() + 4, sizeof count);
            passings += process == kFollower ? count : 0;
        }
        return passings;
    }

    // Five batches of live passings (one of two passings), as module 3 reports a field
    // crossing the line: each handled as it comes (burst false: the module's queue is empty
    // each time) or all queued before the module takes the first (burst true).
    Outcome Race(bool burst) {
        const std::vector<std::vector<CBasePassing>> batches = {
            {MakePassing(100, 1'000'000)},
            {MakePassing(101, 1'000'400)},
            {MakePassing(102, 1'001'000), MakePassing(103, 1'001'000)},
            {MakePassing(104, 1'002'500)},
            {MakePassing(100, 61'000'000)},
        };
        for (const auto& batch : batches) {
            Live(batch);
            if (!burst) {
                DeliverPosted();
            }
        }
        if (burst) {
            // Nothing of the group is on the disk yet, so nobody has heard of any of it.
            EXPECT_EQ(File().GetCount(), 0u);
            EXPECT_TRUE(Added().empty());
            EXPECT_EQ(m_operations.dataSyncs, 0);
            DeliverPosted();
        }
        EXPECT_EQ(File().GetCount(), 6u);
        EXPECT_EQ(File().GetWaitingCount(), 0u);
        return {FileBytes(), Added()};
    }

    uint32_t m_run = 0;
};

TEST_F(DMPassingGroupTest, QueuedPassingsAreSyncedOnceAndToldBatchByBatchAsOneByOne) {
    const Outcome single = Race(false);
    EXPECT_EQ(m_operations.dataSyncs, 5);

    Fresh();
    const Outcome grouped = Race(true);
    EXPECT_EQ(m_operations.dataSyncs, 1);

    EXPECT_EQ(grouped.file, single.file);
    EXPECT_EQ(grouped.file.size(), 4u + 6 * CDMPassingList::GetRecordSize());
    // Each batch to each client, in arrival order, the run's placing of every passing in it.
    EXPECT_EQ(grouped.added, single.added);
    EXPECT_EQ(grouped.added.size(), 5u * 2);
    EXPECT_EQ(AddedPassings(), 6u);
}

TEST_F(DMPassingGroupTest, WithoutSyncTheGroupIsWrittenAtOnce) {
    m_settings[CDMPassingList::kSyncSetting] = "0";
    Fresh();
    const Outcome grouped = Race(true);
    EXPECT_EQ(m_operations.dataSyncs, 0);
    EXPECT_EQ(grouped.added.size(), 5u * 2);
}

// A message that is not a live passing meets every passing that came before it stored: the
// file's answer holds them, and the note that follows finds nothing left to store.
TEST_F(DMPassingGroupTest, OtherMessagesFindTheHeldPassingsStored) {
    Live({MakePassing(100, 1'000'000)});
    Live({MakePassing(101, 2'000'000)});
    EXPECT_EQ(File().GetCount(), 0u);
    auto answer = Handle(DM_GetPassings, kConsole, [](CVxBuffer& b) {
        b.PutUInt32(0xFFFFFFFF).PutUInt32(0).PutUInt32(0xFFFFFFFF);
    });
    ASSERT_TRUE(answer);
    uint32_t run = 0;
    uint32_t count = 0;
    answer->GetUInt32(run).GetUInt32(count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(m_operations.dataSyncs, 1);
    EXPECT_EQ(Added().size(), 2u * 2);

    DeliverPosted();
    EXPECT_EQ(File().GetCount(), 2u);
    EXPECT_EQ(m_operations.dataSyncs, 1);

    // The timer tick and the module going away store what is held as well.
    Live({MakePassing(102, 3'000'000)});
    m_manager->OnTimer();
    EXPECT_EQ(File().GetCount(), 3u);
    Live({MakePassing(103, 4'000'000)});
    Restart();
    EXPECT_EQ(File().GetCount(), 4u);
}

// Module 3 reports an onboard unit's status with every lap; the data manager does nothing with
// it, so it does not end the group, while a translation it applies finds the passings stored.
TEST_F(DMPassingGroupTest, OnlyReportsOfModule3ThatChangeSomethingEndAGroup) {
    Live({MakePassing(100, 1'000'000)});
    Handle(DecoderManagerMessageIds::VDM_OnboardStatus, kDecoderManager, [](CVxBuffer& b) {
        b.PutUInt32(100).PutUInt16(1).PutUInt16(2).PutUInt8(7).PutInt64(1'000'000);
    });
    Live({MakePassing(101, 2'000'000)});
    EXPECT_EQ(File().GetCount(), 0u);
    DeliverPosted();
    EXPECT_EQ(File().GetCount(), 2u);
    EXPECT_EQ(m_operations.dataSyncs, 1);

    Live({MakePassing(102, 3'000'000)});
    Handle(DM_AddTxTranslation, kDecoderManager, [](CVxBuffer& b) { b.PutUInt32(0); });
    EXPECT_EQ(File().GetCount(), 3u);
    EXPECT_EQ(m_operations.dataSyncs, 2);
}

// A group the file does not take is reported as a single batch would be, told to nobody, kept,
// and written whole ahead of the next group.
TEST_F(DMPassingGroupTest, FailedGroupIsReportedKeptAndWrittenWithTheNext) {
    m_operations.failSync = true;
    Live({MakePassing(100, 1'000'000)});
    Live({MakePassing(101, 2'000'000), MakePassing(102, 2'000'000)});
    DeliverPosted();
    EXPECT_EQ(File().GetCount(), 0u);
    EXPECT_EQ(File().GetWaitingCount(), 3u);
    EXPECT_EQ(FileBytes().size(), 4u);
    EXPECT_TRUE(Logged("Failed to write", CDataManager::kLevelError));
    EXPECT_TRUE(Added().empty());

    m_operations.failSync = false;
    m_operations.dataSyncs = 0;
    Live({MakePassing(103, 3'000'000)});
    DeliverPosted();
    EXPECT_EQ(m_operations.dataSyncs, 1);
    EXPECT_EQ(File().GetCount(), 4u);
    EXPECT_TRUE(Logged("takes passings again"));
    EXPECT_EQ(Added().size(), 3u * 2);
    EXPECT_EQ(AddedPassings(), 4u);
    std::vector<CDMPassing> read;
    ASSERT_TRUE(File().ReadPassingRange(0, 3, read));
    for (uint32_t id = 0; id < 4; ++id) {
        EXPECT_EQ(read[id].GetId(), id);
        EXPECT_EQ(read[id].GetTransponderCode(), 100 + id);
    }
}

}  // namespace
