#pragma once

#include "server/data/DMList.h"
#include "server/data/DMStoredRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDMMerge;
class CDataManager;

// The merges: combined results of several runs of an event, kept in "Merges.data" (deleted
// ones are left out of the file but stay in memory and in the list messages). The list gives
// new merges their ids, hands the merge-level messages to the merge they name, and keeps one
// current merge, an open merge whose live value is set, whose rows every timer tick clears so
// that they are calculated anew.
//
// Used only on the data manager's thread.
class CDMMergeList : public CDMList {
public:
    static const FileForm kFileForm;
    static constexpr uint32_t kFirstId = 0x20000000;

    explicit CDMMergeList(CDataManager& manager);
    ~CDMMergeList() override;

    // Destroys every merge; there is no current merge any more.
    void Clear() override;
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    // The merges not deleted.
    void WriteContent(CVxBuffer& block) override;
    // The rows and announcements of the merges in memory under "merge<id>" (all of them, or
    // those that changed); a rolled-back save marks those it wrote as changed again.
    void SaveStoredObjects(bool all) override;
    void ForgetStoredObjects() override;
    // The count (deleted merges included) and each merge in its message form.
    void WriteFullData(CVxBuffer& buffer) override;
    // DM_AddMerge, DM_ModifyMerge, and the merge-level messages (announcements, rows, open,
    // close) for the merge whose id heads them. Each marks the list to be written.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void AddCompetitorFieldValue() override;
    void RemoveCompetitorFieldValue(uint32_t index) override;
    void ReleaseClient(uint16_t module, uint32_t process, uint64_t computer) override;

    // The timer tick: the current merge's rows are cleared, it is marked for calculation and
    // every client hears of it.
    void RefreshCurrentMerge();
    // An event was deleted: its merges are marked deleted and every client hears of each.
    void DeleteMergesOfEvent(uint32_t eventId);
    void DeleteRecordsOfEvent(uint32_t eventId) override { DeleteMergesOfEvent(eventId); }
    // The merges of events that are missing or deleted are deleted.
    void ListEventIds(std::vector<uint32_t>& ids) const override;

    CDMMerge* Find(uint32_t id) const;
    CDMMerge* GetCurrentMerge() const { return m_current; }
    uint32_t GetNextId() const { return m_nextId; }

private:
    std::unique_ptr<CMessage> Add(CMessage& message);
    std::unique_ptr<CMessage> Modify(CMessage& message);
    std::unique_ptr<CMessage> ToMerge(CMessage& message);
    void Insert(std::unique_ptr<CDMMerge> merge);
    // The next id of a new merge comes after the id.
    void NoteId(uint32_t id);
    // DM_ModifyMerge with the merge to every client.
    void Announce(CDMMerge& merge);

    CDataManager& m_manager;
    uint32_t m_nextId = kFirstId;
    std::map<uint32_t, std::unique_ptr<CDMMerge>> m_merges;
    CDMMerge* m_current = nullptr;
    CDMStoredRecords m_stored;  // the merges the last SaveStoredObjects wrote
};
