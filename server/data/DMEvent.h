#pragma once

#include "core/kernel/ComputerId.h"
#include "core/model/BaseEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseCompetitor;
class CDMCompetitorContainer;
class CDMFieldList;
class CDMRecordClients;
class CDataManager;
class CMessage;
class CVxBuffer;
struct StoredReading;

// An event (or a group of one) as the data manager keeps it. Its competitors are not part of
// the event file: they are loaded from the key-value store ("event%X") when the first console
// opens the event, follow the competitor messages while it is open, and are stored back when
// the last console closes it or the event list saves.
//
// Used only on the data manager's thread.
class CDMEvent : public CBaseEvent {
public:
    // competitorFields: the competitor field definitions, which outlive the event.
    CDMEvent(CDataManager& manager, CDMFieldList& competitorFields, bool uniqueTransponders);
    // Drops the competitors and the clients without storing.
    ~CDMEvent() override;

    // DM_OpenEvent (the answer: the event id and its competitors), DM_CloseEvent and the
    // competitor messages (applied while the event is open, dropped otherwise), read after the
    // event id. Only an opening is answered.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message);
    // The client opens the event; the first one loads the competitors.
    void Open(const CMessage& message);
    // The client closes the event; after the last one the changed competitors are stored and
    // dropped. False when the client did not have it open.
    bool Close(uint16_t module, uint32_t process, ComputerId computer);
    bool IsOpen() const { return m_competitors != nullptr; }
    size_t GetClientCount() const;
    // The data manager's own requests hold the competitors at hand without being a client, so
    // nobody is sent back the changes they make.
    void HoldCompetitors();
    // Ends the hold; with no client left the changed competitors are stored and dropped. False
    // when they changed and could not be stored: they stay in memory for the next save.
    bool ReleaseCompetitors();
    // The stored competitors could not be read whole, so changes to them cannot be stored.
    bool IsStoredRefused() const { return m_storedRefused; }
    // DM_ModifyEvent with the event to every client.
    void SendModified();

    void LoadCompetitors();
    // Stores the competitors of an open event when they changed (or always, with
    // onlyChanged false); true when something was stored.
    bool StoreCompetitors(bool onlyChanged);
    // The store failed to keep the last store (its transaction was rolled back).
    void MarkCompetitorsChanged();
    void DeleteStoredCompetitors();
    std::string GetObjectKey() const;

    // The event's field values follow the event field definitions.
    void AddFieldValue(const std::string& text);
    void RemoveFieldValue(size_t index);
    void FitFieldValues(const CDMFieldList& fields);
    // The competitors' field values follow the competitor field definitions.
    void AddCompetitorFieldValue(const std::string& text);
    void RemoveCompetitorFieldValue(uint32_t index);

    // The stored form of the competitors that an older event record held and that are not
    // stored yet; they are then the caller's to store.
    std::optional<std::string> TakeMovedCompetitors();

    // The event file form; read, the ids carry the event kind bit.
    bool ReadFromFile(CVxBuffer& buffer, StoredReading& reading);
    void WriteToFile(CVxBuffer& buffer);
    // "%4u %s": the id and the name.
    std::string GetDumpLine() const;

    CDMCompetitorContainer* GetCompetitorContainer() const { return m_competitors.get(); }
    bool IsChanged() const;

private:
    void CloseDown();
    // Stores the competitors read with an older event record; true when stored.
    bool StoreMovedCompetitors();
    // The competitors become the stored form that the next save writes.
    void MoveCompetitors(const std::vector<std::unique_ptr<CBaseCompetitor>>& competitors);
    // The stored competitors of an event of 3.3 to 4.x hold texts in the data code page: read
    // (and converted) now, they are stored in this release's form at the next save.
    void ResaveCompetitors();

    CDataManager& m_manager;
    CDMFieldList& m_competitorFields;
    bool m_uniqueTransponders;
    std::unique_ptr<CDMRecordClients> m_clients;        // null while nobody has it open
    std::unique_ptr<CDMCompetitorContainer> m_competitors;  // null while nobody has it open
    bool m_changed = false;
    bool m_held = false;
    // The stored competitors could not be read whole: they are never written over.
    bool m_storedRefused = false;
    // The stored form of the competitors that an older event record held, until it is stored;
    // then, until the next save, what was stored, in case that save is rolled back.
    std::optional<std::string> m_movedCompetitors;
    std::optional<std::string> m_storedMoved;
};
