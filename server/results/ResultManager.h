#pragma once

#include "core/comm/DataCallback.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/ChampionshipsObserver.h"
#include "core/model/DMCommObserver.h"
#include "core/model/SettingObserver.h"
#include "core/model/TxTranslationsObserver.h"
#include "server/results/ResultMirrorOf.h"
#include "server/results/ResultModelHost.h"
#include "server/results/ViewRequests.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CClientList;
class CDMComm;
class CData;
class CPracticeTable;
class CRMMerge;
class CRMRun;
class CTheMatrix;

// Server module 5, the result manager: the server's results live here. It mirrors the data
// manager's records as result objects (a client of module 4 in the same process, as a console
// is), greets consoles and feeds as full or light clients (a client that greets before the
// mirror holds the data is answered once, when it does), sends them the data snapshot, relays
// what the data manager reports, forwards their other data requests to the data manager, drives
// every run's results on a 200 ms tick and holds the lap rule table.
//
// Everything runs on the module's thread: messages, timer ticks, connection notices and the
// mirror's callbacks; nothing here takes a lock.
class CResultManager : public CBaseModule,
                       public CResultModelHost,
                       public CDataCallback,
                       public CTxTranslationsObserver,
                       public CChampionshipsObserver,
                       public CSettingObserver {
public:
    static constexpr uint16_t kModuleId = 5;
    static constexpr const char* kModuleName = "Result Manager";
    static constexpr uint16_t kDataManager = 4;
    static constexpr int32_t kTimerMs = 200;
    static constexpr uint8_t kLevelError = 10;

    using MirrorMaker = std::function<std::unique_ptr<CResultMirror>(CBaseModule*, CDataCallback*)>;
    // The maker of a mirror whose runs are TRun.
    template <typename TRun>
    static MirrorMaker MirrorOf() {
        return [](CBaseModule* module, CDataCallback* callback) {
            return std::make_unique<CResultMirrorOf<TRun>>(module, callback);
        };
    }

    // Makes the module's views once its store and practice table exist.
    using ViewsMaker =
        std::function<std::unique_ptr<CViewRequests>(CBaseModule&, CData&, CPracticeTable&)>;

    // Without a maker, view requests are logged once per client and not answered.
    explicit CResultManager(MirrorMaker makeMirror, ViewsMaker makeViews = {});
    ~CResultManager() override;

    // Module slots.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    // A copy to every client, full and light; the caller keeps the message.
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnTimer() override;

    // CResultModelHost.
    void Broadcast(const CMessage& message, bool fullOnly) override;
    void ResetClients() override;

    // Reads "set_best_in_pit" and "best_skip_second_time" from the store's settings; when either
    // changed, every run recalculates.
    void ReadResultOptions();

    // Null before OnStart.
    CData* GetData();
    CTheMatrix* GetRuleTable() { return m_ruleTable.get(); }
    bool IsDataReady() const { return m_dataReady; }
    bool IsDecoderManagerConnected() const { return m_decoderManagerConnected; }
    // Null before OnStart.
    CDMComm* GetDMComm() { return m_dmComm.get(); }
    // Null before OnStart.
    CPracticeTable* GetPracticeTable() { return m_practiceTable.get(); }
    // The process-wide best-lap option: the second best lap does not order equal best laps.
    bool GetBestSkipSecondTime() const { return m_bestSkipSecondTime == 1; }
    size_t GetFullClientCount() const;
    size_t GetLightClientCount() const;

    // CDataCallback.
    void OnDisconnected() override;
    void OnDataLoaded() override;
    void OnNewRun(CRun* run) override;
    void OnFieldAdded(uint32_t kind, CBaseField* field) override;
    void OnFieldModified(uint32_t kind, CBaseField* field) override;
    void OnFieldDeleted(uint32_t kind, CBaseField* field) override;
    void OnBackupCreated(int32_t status) override;
    void OnRestoreResult(int32_t value) override;
    void OnRunDataImported(uint32_t eventId, int32_t status) override;
    void OnRunDataExported(uint32_t eventId, const std::string& document, int32_t status) override;

    // Store observers.
    void OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                 int64_t requestNumber) override;
    void OnChampionshipsChanged(int32_t kind, CBaseChampionship* championship,
                                int64_t requestNumber) override;
    void OnSettingChanged(int32_t kind, const std::string& key, int64_t requestNumber) override;

    // A temperature loop's report (timeline id bits 8-15 equal to 1) becomes the track
    // temperature of the run the store holds as running; other loop triggers change nothing.
    void OnLoopTrigger(const CDMLoopTrigger& trigger);

private:
    // What the module hears from its client of the virtual decoder manager; apart from the
    // module, as the data callback's connection slots have the same names.
    class DecoderManagerObserver : public CDMCommObserver {
    public:
        explicit DecoderManagerObserver(CResultManager& manager) : m_manager(manager) {}
        void OnConnected() override { m_manager.m_decoderManagerConnected = true; }
        void OnDisconnected() override { m_manager.m_decoderManagerConnected = false; }
        void OnLoopTrigger(CDMLoopTrigger* trigger) override {
            if (trigger != nullptr) {
                m_manager.OnLoopTrigger(*trigger);
            }
        }

    private:
        CResultManager& m_manager;
    };

    std::unique_ptr<CMessage> OnHello(CMessage& message);
    // The answer to a client's greeting: this server's host name.
    static void WriteGreetingAnswer(CMessage& answer);
    std::unique_ptr<CMessage> SendSnapshot(CMessage& message);
    std::unique_ptr<CMessage> OnViewRequest(CMessage& message);
    std::unique_ptr<CMessage> ForwardToDataManager(CMessage& message);
    // The event, run or merge messages of a client: the record of the id that heads the payload
    // takes them; a message for a record the mirror does not hold is dropped.
    std::unique_ptr<CMessage> ForEvent(CMessage& message);
    std::unique_ptr<CMessage> ForRun(CMessage& message);
    std::unique_ptr<CMessage> ForMerge(CMessage& message);
    // RM_MergeSourceRebuilt: the merge resumes or recalculates.
    void OnMergeSourceRebuilt(CMessage& message);
    // Every merge of the store, collected before anything is done with them.
    std::vector<CRMMerge*> ResultMerges();
    std::vector<CRMEvent*> ResultEvents();
    void OnClientGone(uint16_t module, uint32_t process, ComputerId computer);
    // Message 1 to every client of both lists, who are then dropped.
    void DropAllClients();
    // Every result run of the store, collected before anything is done with them.
    std::vector<CRMRun*> ResultRuns();
    void RecalculateAllRuns();
    // The store's settings that a run's result table reads.
    void PassSettings(CRMRun* run);
    void DeleteAllViews();
    // Logs a client message that could not be read whole; nothing of it is applied.
    void Refuse(const CMessage& message, const char* what);

    MirrorMaker m_makeMirror;
    std::unique_ptr<CResultMirror> m_mirror;
    // The virtual decoder manager (module 3) of this server.
    std::unique_ptr<CDMComm> m_dmComm;
    DecoderManagerObserver m_decoderManagerObserver{*this};
    bool m_decoderManagerConnected = false;
    ViewsMaker m_makeViews;
    std::unique_ptr<CViewRequests> m_views;
    // Ranks transponders while no run is current; observes m_dmComm.
    std::unique_ptr<CPracticeTable> m_practiceTable;
    std::unique_ptr<CTheMatrix> m_ruleTable;
    bool m_dataReady = false;
    int64_t m_bestSkipSecondTime = 0;
    std::unique_ptr<CClientList> m_fullClients;
    std::unique_ptr<CClientList> m_lightClients;
    // Clients whose view requests went unanswered, logged once each.
    std::set<std::tuple<uint16_t, uint32_t, ComputerId>> m_viewRequestsLogged;
};

// Module 5 with result tables as its runs, for the server's module table; the server hands in
// the maker of its views.
ModuleDefinition GetResultManagerModuleInfo(CResultManager::ViewsMaker makeViews = {});
