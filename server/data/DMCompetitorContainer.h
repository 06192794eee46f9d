#pragma once

#include "core/model/BaseCompetitorContainer.h"

#include <cstdint>
#include <memory>
#include <string>

class CDMCompetitor;
class CDMRecordClients;
class CDataManager;
class CMessage;
class CVxBuffer;
struct StoredReading;

// The competitors of an open event (its registration list) or run, as the data manager keeps
// them: it applies the competitor messages, gives new competitors their ids, keeps transponders
// unique where the owner asks for it, logs every competitor added, changed or removed, and
// tells the clients that have the owner open of each change, kind by kind, with the request
// number of the message that caused it.
//
// Used only on the data manager's thread.
class CDMCompetitorContainer : public CBaseCompetitorContainer {
public:
    // clients: those that have the owner open; they outlive the container.
    CDMCompetitorContainer(uint32_t ownerId, CDataManager& manager, CDMRecordClients& clients,
                           bool uniqueTransponders);
    ~CDMCompetitorContainer() override;

    uint32_t GetOwnerId() const { return m_ownerId; }
    uint32_t GetNextId() const { return m_nextId; }
    bool HasUniqueTransponders() const { return m_uniqueTransponders; }
    void SetUniqueTransponders(bool unique) { m_uniqueTransponders = unique; }
    // Set after every change the clients were told of; the owner clears it once it saved.
    bool IsChanged() const { return m_dirty; }
    void SetChanged(bool changed) { m_dirty = changed; }

    // DM_AddCompetitor, DM_ModifyCompetitor or DM_DeleteCompetitor, read from after the owner
    // id. A message that ends early is logged and changes nothing. A modification of an id the
    // container does not hold skips that entry; the others are applied and told. True when the
    // message was applied whole (other ids: true, nothing changes).
    bool HandleMessage(CMessage& message);
    // The server's own changes, told with request number 0: a new competitor added as a
    // message would add it, or the fields of the held competitor of the same id replaced (null
    // when none is held).
    // logFormat: the log line's start, with the owner id ("Competitor added [0x%X]:").
    CDMCompetitor* AddCompetitor(std::unique_ptr<CDMCompetitor> competitor,
                                 const char* logFormat = "Competitor added [0x%X]:");
    CBaseCompetitor* ModifyCompetitor(const CBaseCompetitor& changed);
    // Holds the competitor without telling anyone (loading, automatic additions).
    void Insert(std::unique_ptr<CBaseCompetitor> competitor);

    // A competitor field was added (the text appended to every competitor) or removed.
    void AddFieldValue(const std::string& text);
    void RemoveFieldValue(uint32_t index);

    // The stored form: a 32-bit count and the competitors. Load takes what it read before a
    // fault and says why in the reading's refusal.
    bool Load(CVxBuffer& buffer, StoredReading& reading);
    void Write(CVxBuffer& buffer);
    // The message form (count and records) that opens carry.
    void WriteMessage(CVxBuffer& buffer);

private:
    // The message's entries read before anything is applied.
    bool ApplyAdditions(CMessage& message);
    bool ApplyModifications(CMessage& message, bool& whole);
    bool ApplyRemovals(CMessage& message);
    // Adding's steps: the new id, the start position, transponders taken from their holders.
    void Add(std::unique_ptr<CDMCompetitor> competitor);
    // Every other competitor holding one of the competitor's transponders loses it; one without
    // registration leaves the container. held: the competitor is in the container already.
    void TakeTransponders(CBaseCompetitor& competitor, bool held);
    void MarkModified(CBaseCompetitor* competitor);
    void TakeOut(CBaseCompetitor* competitor);
    // The removals, modifications and additions to the clients, then the lists emptied.
    void Notify(int64_t requestNumber);
    void Log(const char* what, const CBaseCompetitor& competitor);
    void ClearOperation();

    uint32_t m_ownerId;
    CDataManager& m_manager;
    CDMRecordClients& m_clients;
    bool m_uniqueTransponders;
    bool m_dirty = false;
    uint32_t m_nextId = 0;
    // The current operation's competitors: added and modified ones are held in the map, the
    // removed ones are owned here until they are told.
    CObjectVector<CBaseCompetitor> m_added;
    CObjectVector<CBaseCompetitor> m_modified;
    CObjectVector<CBaseCompetitor> m_taken;
};
