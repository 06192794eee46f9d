#pragma once

#include "server/data/DMFieldList.h"
#include "server/data/DMList.h"
#include "server/data/DMStoredRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDMEvent;
class CDataManager;

// The data manager's events by id, in "Events.data": always with the built-in event
// "Competitor Database" (0x80000000), at most one event active, the event fields, and the
// deletion of an event cascading to its sub-events, runs and merges. An event's competitors
// live in the key-value store; the list stores those of the open events when it saves.
// Deleted events stay in memory and in the clients' lists; the file leaves them out.
//
// Used only on the data manager's thread.
class CDMEventList : public CDMList {
public:
    static const FileForm kFileForm;
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static constexpr uint8_t kFlagActive = 0x2;

    // competitorFields: the data manager's competitor field definitions, which outlive the list.
    CDMEventList(CDataManager& manager, CDMFieldList& competitorFields);
    ~CDMEventList() override;

    // Destroys every event, makes the built-in one again, ids from 0x80000001, the default
    // event fields.
    void Clear() override;
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    void WriteContent(CVxBuffer& block) override;
    void CompleteLoad(bool read) override;
    void OlderFileRead(uint32_t version) override;
    void SaveStoredObjects(bool all) override;
    void ForgetStoredObjects() override;
    // The count of all events (deleted ones and the built-in one included) and each event.
    void WriteFullData(CVxBuffer& buffer) override;
    bool WriteFieldList(CVxBuffer& buffer) override;
    // DM_AddEvent and DM_ModifyEvent (answered, copied to the other clients), DM_OpenEvent,
    // DM_CloseEvent and the competitor messages (to the event they name).
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    bool HandleFieldMessage(CMessage& message) override;
    void AddCompetitorFieldValue() override;
    void RemoveCompetitorFieldValue(uint32_t index) override;
    void ReleaseClient(uint16_t module, uint32_t process, uint64_t computer) override;
    // Every event of the track is deleted.
    void DeleteRecordsOfTrack(uint32_t trackId) override;
    void ListEventIds(std::vector<uint32_t>& ids) const override;
    // New events get ids above this one: an id that records still name is never given again.
    void ReserveId(uint32_t id);

    // Marks the event deleted (with notify, every client hears of it), then its sub-events,
    // then its runs and merges. An event deleted already changes nothing.
    void DeleteEvent(uint32_t id, bool notify);
    // The event becomes the only active one; the others that were are told to every client.
    void SetEventActive(CDMEvent& event);
    // The event and every event above it exist and are not deleted.
    bool IsEventValid(uint32_t id) const;
    // For the run data import: a new event under the parent, told to every client.
    CDMEvent* CreateEvent(uint32_t parentId, const std::string& name);
    // The first event in id order that is not deleted, with the parent and exactly the name.
    CDMEvent* FindEventByName(uint32_t parentId, const std::string& name) const;
    void CreateDefaultFields();

    CDMEvent* Find(uint32_t id) const;
    // Every event (deleted ones too) in ascending id order.
    const std::map<uint32_t, std::unique_ptr<CDMEvent>>& GetEvents() const { return m_events; }
    size_t GetCount() const { return m_events.size(); }
    uint32_t GetNextId() const { return m_nextId; }
    CDMFieldList& GetFieldDefinitions() { return m_fields; }

private:
    std::unique_ptr<CMessage> OnAddEvent(CMessage& message);
    std::unique_ptr<CMessage> OnModifyEvent(CMessage& message);
    std::unique_ptr<CMessage> ToEvent(CMessage& message);
    CDMEvent* Insert(std::unique_ptr<CDMEvent> event);
    void CreateCompetitorDatabase();
    // The competitor files of older releases: converted into the competitor database's stored
    // object when the store has none, then kept in the backup folder; left in place when the
    // conversion fails.
    void LoadCompetitorDatabase();
    // The file's competitors in their stored form; false with the reason.
    bool ConvertCompetitorFile(const std::string& path, std::string& stored, uint32_t& version,
                               std::string& reason);
    // DM_ModifyEvent with the event to every client.
    void Announce(CDMEvent& event);

    CDataManager& m_manager;
    CDMFieldList& m_competitorFields;
    uint32_t m_nextId;
    CDMFieldList m_fields;
    std::map<uint32_t, std::unique_ptr<CDMEvent>> m_events;
    // The events whose competitors the last save stored.
    CDMStoredRecords m_stored;
};
