#pragma once

// The result manager with its merge tables, as merge tests drive it: merges arrive from a
// scripted data manager, their source runs are real result tables with rows for the competitors
// each test enters, and what the manager sends (the merge published as calculated and its rows)
// is read back from its kernel hook. The module's own queue is held by the test, which delivers
// it as the module's thread would.
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyMergeRow.h"
#include "server/results/MergeTable.h"
#include "server/results/ResultManager.h"
#include "server/results/ResultTable.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MergeEngineFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kServerProcess = 1;
    static constexpr uint16_t kConsole = 0x38;
    static constexpr uint32_t kConsoleProcess = 7;
    static constexpr uint64_t kConsoleComputer = 0xC0C0;
    static constexpr uint16_t kLogItem = 0x3A;
    static constexpr uint32_t kEvent = 0x80000001;
    static constexpr uint32_t kRun1 = 0x40000001;
    static constexpr uint32_t kRun2 = 0x40000002;
    static constexpr uint32_t kMerge = 0x20000001;

    struct PublishedRow {
        uint32_t key = 0;
        std::unique_ptr<CModifyMergeRow> row;
    };

    void SetUp() override {
        m_manager = std::make_unique<CResultManager>(CResultManager::MirrorOf<CResultTable>());
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        hooks.threadSendMessage = [this](std::unique_ptr<CMessage> message) {
            message->SetSource(CResultManager::kModuleId, 0, 0);
            m_queued.push_back(std::move(message));
        };
        hooks.kernelQuery = [this](std::unique_ptr<CMessage> message) -> std::unique_ptr<CMessage> {
            m_queries.push_back(message->GetId());
            return m_answer ? m_answer(*message) : nullptr;
        };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CResultManager::kModuleId, std::move(hooks));
        m_manager->SetMaxLogPriority(255);
        m_manager->OnStart();
        m_ownComputer = m_manager->GetData()->GetOwnComputer();
        ServerForms::FullDataSet set;
        set.events = {{kEvent, "Club race"}};
        set.runs = {{kRun1, 0}, {kRun2, 0}};
        m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 1);
        FromDataManager(DM_Connected,
                        [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
        FromDataManager(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        ASSERT_TRUE(m_manager->IsDataReady());
        m_sent.clear();
    }

    void TearDown() override {
        // The tables leave the competitors' rows before the competitors go.
        m_manager.reset();
    }

    void FromDataManager(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                         int64_t tag = 0) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(CResultManager::kDataManager, kServerProcess, m_ownComputer);
        message.SetRequestTag(tag);
        write(message);
        message.Rewind();
        m_manager->HandleMessage(message);
    }

    std::unique_ptr<CMessage> FromConsole(uint16_t id, uint32_t recordId) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(kConsole, kConsoleProcess, kConsoleComputer);
        message.SetRequestTag(77);
        message.PutUInt32(recordId);
        message.Rewind();
        auto reply = m_manager->HandleMessage(message);
        if (reply) {
            reply->Rewind();
        }
        return reply;
    }

    // The merge as the data manager sends it, new or changed.
    void SendMerge(uint16_t id, uint32_t mergeId, uint8_t type, uint8_t flags,
                   const std::string& xml) {
        FromDataManager(id, [&](CVxBuffer& b) {
            CModifyMerge merge;
            merge.SetId(mergeId);
            merge.SetEventId(kEvent);
            merge.SetName("Overall");
            merge.SetType(type);
            merge.SetFlags(flags);
            merge.GetParameters().SetString("XML", xml);
            WriteVxObject(b, merge);
        });
    }

    CResultTable& Run(uint32_t id) {
        auto* run = dynamic_cast<CResultTable*>(m_manager->GetData()->FindRun(id));
        EXPECT_NE(run, nullptr);
        return *run;
    }

    CMergeTable& Merge(uint32_t id) {
        auto* merge = dynamic_cast<CMergeTable*>(m_manager->GetData()->FindMerge(id));
        EXPECT_NE(merge, nullptr);
        return *merge;
    }

    // A competitor of the run with its points, and laps given as the competitor's correction
    // laps; the run's lists are rebuilt.
    CBaseCompetitor& Enter(uint32_t runId, uint32_t competitorId, const std::string& registration,
                           double points, uint8_t status = 0, int16_t laps = 0) {
        CBaseCompetitor& competitor = m_competitors.emplace_back();
        competitor.SetId(competitorId);
        competitor.SetNumber(std::to_string(competitorId % 100));
        competitor.SetRegistration(registration);
        competitor.SetFirstName("Rider");
        competitor.SetLastName(registration);
        competitor.SetPoints(points);
        competitor.SetStatus(status);
        competitor.SetCorrectionLaps(laps);
        CResultTable& run = Run(runId);
        run.CreateRow(&competitor);
        run.RebuildLists();
        return competitor;
    }

    std::vector<CMessage*> SentToDataManager(uint16_t id) {
        std::vector<CMessage*> sent;
        for (auto& message : m_sent) {
            if (message->GetId() == id &&
                message->GetDestinationModule() == CResultManager::kDataManager) {
                sent.push_back(message.get());
            }
        }
        return sent;
    }

    size_t LogLines() {
        size_t count = 0;
        for (auto& message : m_sent) {
            count += message->GetId() == kLogItem ? 1 : 0;
        }
        return count;
    }

    // The merge modification the last calculation published.
    std::unique_ptr<CModifyMerge> PublishedMerge() {
        const auto sent = SentToDataManager(DM_ModifyMerge);
        if (sent.empty()) {
            return nullptr;
        }
        CMessage& message = *sent.back();
        message.Rewind();
        auto merge = std::make_unique<CModifyMerge>();
        uint32_t id = 0;
        message.GetUInt32(id);
        merge->SetId(id);
        ReadVxObject(message, *merge);
        EXPECT_FALSE(message.Failed());
        return merge;
    }

    // The rows of the last DM_AddMergeRow to the data manager.
    std::vector<PublishedRow> PublishedRows() {
        std::vector<PublishedRow> rows;
        const auto sent = SentToDataManager(DM_AddMergeRow);
        if (sent.empty()) {
            return rows;
        }
        CMessage& message = *sent.back();
        message.Rewind();
        uint32_t mergeId = 0;
        uint32_t count = 0;
        message.GetUInt32(mergeId).GetUInt32(count);
        EXPECT_EQ(mergeId, kMerge);
        for (uint32_t i = 0; i < count; ++i) {
            PublishedRow row;
            message.GetUInt32(row.key);
            row.row = std::make_unique<CModifyMergeRow>();
            row.row->Serialize(message, true);
            rows.push_back(std::move(row));
        }
        EXPECT_FALSE(message.Failed());
        EXPECT_EQ(message.GetPosition(), message.GetLength());
        return rows;
    }

    // Delivers what the module queued for itself.
    void DeliverQueued() {
        std::vector<std::unique_ptr<CMessage>> queued = std::move(m_queued);
        m_queued.clear();
        for (auto& message : queued) {
            message->Rewind();
            m_manager->HandleMessage(*message);
        }
    }

    // The runs' event gets its track: their tables can then be activated by a watcher, and
    // wait for their passings.
    void LinkTrack() {
        CData& data = *m_manager->GetData();
        ASSERT_NE(data.GetFirstTrack(), nullptr);
        data.FindEvent(kEvent)->SetTrackId(data.GetFirstTrack()->GetId());
    }

    // The passings of an active run have arrived (none in these runs): its rows are rebuilt.
    void PassingsArrive(uint32_t runId) { Run(runId).OnPassingsReloaded(); }

    CKernelTestEnvironment m_environment;
    std::unique_ptr<CResultManager> m_manager;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    std::vector<std::unique_ptr<CMessage>> m_queued;
    std::vector<uint16_t> m_queries;
    std::function<std::unique_ptr<CMessage>(CMessage&)> m_answer;
    std::deque<CBaseCompetitor> m_competitors;
    uint64_t m_ownComputer = 0;
};
