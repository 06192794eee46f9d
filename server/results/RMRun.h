#pragma once

#include "core/foundation/Parameters.h"
#include "core/kernel/ComputerId.h"
#include "core/model/Run.h"
#include "server/results/RecordOpening.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBaseDataCommInterface;
class CBaseModule;
class CResultModelHost;
class CTheMatrix;

// A run of the result manager's data store, the base of the run's result table. Every change of
// the run that the data manager reports goes on to the result manager's clients in the data
// manager's own message form with the request number that caused it: the run record to every
// client, its ranges to the full clients only. A change of a setting the results depend on asks
// the result table for a recalculation. Consoles open the run here: the run keeps their list,
// holds its competitors and announcements while any console or local observer needs them, and
// sends the consoles the changes of both.
//
// Used on the result manager's thread.
class CRMRun : public CRun {
public:
    // The run flags whose change recalculates: timing, start method, corrections, red flag
    // handling, deletion of passings under red and the counting of every section time.
    static constexpr uint32_t kRecalculationFlags = 0x19D7E;

    // The module must be a CResultModelHost for the changes to go anywhere; neither is owned.
    CRMRun(CBaseModule* module, CBaseDataCommInterface* data);
    ~CRMRun() override;

    // The result table's: the results are calculated again from the passings.
    virtual void ScheduleRecalculation() = 0;
    // The result table's: a client's request about the run's passings, laps or row sections
    // (the run id read); the answer, or null.
    virtual std::unique_ptr<CMessage> HandleResultRequest(CMessage& message) = 0;
    // The result table's periodic work, every 200 ms.
    virtual void Tick() {}
    // A console went away: it leaves the result table's subscribers.
    virtual void DropSubscriber(uint16_t /*module*/, uint32_t /*process*/,
                                ComputerId /*computer*/) {}

    // Not owned; the result manager's table of lap rules, given when the run is made.
    void SetRuleTable(const CTheMatrix* table) { m_ruleTable = table; }
    const CTheMatrix* GetRuleTable() const { return m_ruleTable; }

    // A console's DM_OpenRun: its answer (run id, competitors, announcements) now when the lists
    // are there, else null and the answer follows when they arrive.
    std::unique_ptr<CMessage> Open(const CMessage& request, uint32_t nowMs);
    // The console's DM_CloseRun, or its disconnect.
    void Close(uint16_t module, uint32_t process, ComputerId computer);
    // Answers the consoles still waiting after the load time-out with empty lists and closes
    // the lists, so that the next need asks the data manager again.
    void CheckLoadTimeout(uint32_t nowMs);
    size_t CountClients() const;
    bool AreListsLoaded() const { return m_opening.IsLoaded(); }

    void OnRunRead(int64_t requestNumber) override;
    void OnBeforeModify() override;
    void OnModified(int64_t requestNumber) override;
    void OnRangeAdded(CBaseRange* range, int64_t requestNumber) override;
    void OnRangeModified(CBaseRange* range, int64_t requestNumber) override;
    void OnRangeRemoved(CBaseRange* range, int64_t requestNumber) override;
    void OnAnnouncementsReloaded(int64_t requestNumber) override;
    void OnAnnouncementAdded(int64_t requestNumber) override;
    void OnAnnouncementModified(int64_t requestNumber) override;
    void OnAnnouncementRemoved(int64_t requestNumber) override;
    void OnCompetitorsAdded(int64_t requestNumber) override;
    void OnCompetitorsModified(int64_t requestNumber) override;
    void OnCompetitorsRemoved(int64_t requestNumber) override;
    void UpdateSubscription() override;

protected:
    bool HasListUsers() const override;

private:
    void WriteOpenAnswer(CVxBuffer& buffer);
    // One message per announcement of the changed list (run id, record) or of the removed list
    // (run id, announcement id), to the run's clients.
    void SendAnnouncements(uint16_t id, bool removed, int64_t requestNumber);

    // Whether a setting that the results depend on differs from the one saved before the
    // modification.
    bool ResultSettingsChanged();
    // The index of the range in the run's list, or -1.
    int32_t RangeIndex(const CBaseRange* range);

    CBaseModule* m_module;
    CResultModelHost* m_host;
    const CTheMatrix* m_ruleTable = nullptr;
    CRecordOpening m_opening;
    uint32_t m_savedFlags = 0;
    int64_t m_savedMinimumLapTime = 0;
    int64_t m_savedRaceTime = 0;
    uint16_t m_savedRaceDistance = 0;
    uint8_t m_savedType = 0;
    CParameters m_savedParameters;
    std::vector<uint32_t> m_savedIgnoredTimelines;
};
