#pragma once

#include "server/data/DMFieldList.h"
#include "server/data/DMList.h"
#include "server/data/DMStoredRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDMRun;
class CDataManager;

// The runs of every event, in "Runs.data": always with the default run, whose settings new
// runs copy, and at most one active run, the one that takes every new passing. Consoles start,
// stop, clear and delete runs by changing their flags; the list opens and closes the runs'
// passing ranges, tells the clients and the virtual decoder manager, and writes the file at
// once after each such change, so that a crash never loses a started run or its open range.
// Deleted runs stay in memory and in the clients' lists; the file leaves them out.
//
// Used only on the data manager's thread.
class CDMRunList : public CDMList {
public:
    static const FileForm kFileForm;
    static constexpr uint32_t kFirstId = 0x40000000;
    static constexpr uint32_t kNoId = 0xFFFFFFFF;

    // competitorFields: the data manager's competitor field definitions, which outlive the list.
    CDMRunList(CDataManager& manager, CDMFieldList& competitorFields);
    ~CDMRunList() override;

    // Destroys every run; ids from 0x40000000, no default and no active run, the default run
    // fields.
    void Clear() override;
    // The runs read before a fault stay; the file is refused all the same.
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    // The runs not deleted.
    void WriteContent(CVxBuffer& block) override;
    // Makes the default run where the file had none and tells the virtual decoder manager
    // whether runs may start.
    void CompleteLoad(bool read) override;
    void OlderFileRead(uint32_t version) override;
    void SaveStoredObjects(bool all) override;
    void ForgetStoredObjects() override;
    // The count of all runs (deleted ones included) and each run with its ranges.
    void WriteFullData(CVxBuffer& buffer) override;
    bool WriteFieldList(CVxBuffer& buffer) override;
    // DM_AddRun and DM_ModifyRun (answered, copied to the other clients), and the run-level
    // messages for the run whose id heads them. Each marks the list to be written.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    bool HandleFieldMessage(CMessage& message) override;
    void AddCompetitorFieldValue() override;
    void RemoveCompetitorFieldValue(uint32_t index) override;
    void ReleaseClient(uint16_t module, uint32_t process, uint64_t computer) override;
    // The runs of the event are deleted and every client hears of each.
    void DeleteRecordsOfEvent(uint32_t eventId) override { DeleteRunsOfEvent(eventId); }
    // The runs of events that are missing or deleted are deleted.
    void ListEventIds(std::vector<uint32_t>& ids) const override;

    CDMRun* CreateDefaultRun();
    // For the run data import: a run of the event with the default run's settings, told to
    // every client.
    CDMRun* CreateRun(uint32_t eventId, const std::string& name);
    // The first run of the event with exactly the name that is not deleted, in id order.
    CDMRun* FindRunByName(uint32_t eventId, const std::string& name) const;
    // Every run of the event but the default run is deleted: a running one stops first.
    void DeleteRunsOfEvent(uint32_t eventId);
    void CreateDefaultFields();
    // Every run with a range that holds the passing id, in id order.
    void CollectRunsWithPassing(uint32_t passingId, std::vector<CDMRun*>& runs) const;

    CDMRun* Find(uint32_t id) const;
    // Every run (deleted ones too) in ascending id order.
    const std::map<uint32_t, std::unique_ptr<CDMRun>>& GetRuns() const { return m_runs; }
    CDMRun* GetActiveRun() const { return m_active; }
    CDMRun* GetDefaultRun() const { return m_default; }
    size_t GetCount() const { return m_runs.size(); }
    uint32_t GetNextId() const { return m_nextId; }
    CDMFieldList& GetFieldDefinitions() { return m_fields; }

private:
    std::unique_ptr<CMessage> OnAddRun(CMessage& message);
    std::unique_ptr<CMessage> OnModifyRun(CMessage& message);
    std::unique_ptr<CMessage> ToRun(CMessage& message);
    CDMRun* Insert(std::unique_ptr<CDMRun> run);
    std::unique_ptr<CDMRun> MakeRun();
    void SetActiveRun(CDMRun* run);
    // A run starts only while the passing file is open; otherwise the refusal is logged and
    // shown to the operator.
    bool CanStart(const CDMRun& run);
    // The run is marked deleted; a running one stops first (its range closed).
    void DeleteRun(CDMRun& run);
    // The stopped run's results go: its ranges (told to every client) and its passings.
    void ClearResults(CDMRun& run);
    // Message 0x0018 to the virtual decoder manager: whether a run may start.
    void SendRunState();
    // "<what> '<run name>' [0x<run id>]" and " - Event '<event name>'" of the log lines.
    static std::string RunLine(const char* what, const CDMRun& run);
    static std::string EventPart(const CDMRun& run);
    // Runs.data written now rather than at the next timed save.
    void SaveNow();

    CDataManager& m_manager;
    CDMFieldList& m_competitorFields;
    uint32_t m_nextId = kFirstId;
    CDMFieldList m_fields;
    std::map<uint32_t, std::unique_ptr<CDMRun>> m_runs;
    CDMRun* m_default = nullptr;
    CDMRun* m_active = nullptr;
    // The runs whose competitors and announcements the last save stored.
    CDMStoredRecords m_stored;
};
