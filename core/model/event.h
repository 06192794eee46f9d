#pragma once

#include "core/model/BaseEvent.h"

#include <cstdint>

class CBaseDataCommInterface;
class CBaseModule;
class CCompetitorsObserver;
class CMessage;
class CModifyCompetitor;
class CVxBuffer;

// An event as the data store of a data-manager connection keeps it. It applies the data
// manager's messages for the event, and holds the event's competitor list while anybody
// observes it: the first observer opens the list with the data manager, the last one closes it.
// The hooks are for subclasses.
//
// Used on the thread of the module that owns the data store.
class Cevent : public CBaseEvent {
public:

    // Neither is owned.
    Cevent(CBaseModule* module, CBaseDataCommInterface* dataStore);
    // Deletes the competitor list without closing it with the data manager.
    ~Cevent() override;

    // Applies a message for this event whose event id the data store has read: an event
    // modification, or a competitor message for the open list (ignored while it is closed).
    // A short or corrupt message changes nothing, is logged and gives false.
    bool HandleMessage(CMessage& message);
    // Reads the record from a new-event message or the bulk load. Except for the bulk load the
    // hook and the data store's observers are told; whether they were. A short or corrupt
    // record changes nothing and is logged.
    bool ReadRecord(CMessage& message);

    // Forwarded to the open competitor list; null or nothing while it is closed.
    CModifyCompetitor* NewCompetitor();
    CModifyCompetitor* ModifyCompetitor(uint32_t competitorId);
    void DeleteCompetitor(uint32_t competitorId);
    void CommitCompetitors(int64_t requestNumber);
    // Drops the competitor list's pending records unsent.
    void DiscardChanges();
    // A count and each competitor in id order; nothing at all while the list is closed.
    void WriteCompetitors(CVxBuffer& buffer);

    // The competitors subject: an observer that joins an open list hears kChangeReloaded at
    // once; the first one opens the list and hears of it with the data manager's reply.
    void Attach(CCompetitorsObserver* observer) override;
    void Detach(CCompetitorsObserver* observer) override;

    // The competitor list's changes: the hook, then the competitors subject.
    void CompetitorsAdded(int64_t requestNumber) override;
    void CompetitorsModified(int64_t requestNumber) override;
    void CompetitorsRemoved(int64_t requestNumber) override;

    virtual void OnEventRead(int64_t /*requestNumber*/) {}
    virtual void OnBeforeModify() {}
    virtual void OnModified(int64_t /*requestNumber*/) {}
    virtual void OnCompetitorsAdded(int64_t /*requestNumber*/) {}
    virtual void OnCompetitorsModified(int64_t /*requestNumber*/) {}
    virtual void OnCompetitorsRemoved(int64_t /*requestNumber*/) {}
    // Opens the list for the first observer or other user and closes it after the last.
    virtual void UpdateSubscription();

protected:
    // Users of the competitor list besides its observers (a subclass's own clients).
    virtual bool HasListUsers() const { return false; }

private:
    bool ApplyModification(CMessage& message);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_dataStore;
};
