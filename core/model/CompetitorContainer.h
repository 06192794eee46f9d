#pragma once

#include "core/model/BaseCompetitor.h"
#include "core/model/BaseCompetitorContainer.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CBaseDataCommInterface;
class CBaseModule;
class CCompetitorContainerCallback;
class CMessage;

// The competitor list of an event or a run while somebody observes it: filled and kept current
// by the data manager's competitor messages, with a three-letter short name for every
// competitor, and the operator's pending additions, modifications and deletions until they are
// committed. The held competitors change only with the data manager's messages.
//
// Used on the thread that owns the data store.
class CCompetitorContainer : public CBaseCompetitorContainer {
public:
    // Message ids of the data manager.

    // None of the three is owned; the owner hears of every change the messages make.
    CCompetitorContainer(CBaseModule* module, CBaseDataCommInterface* dataStore,
                         CCompetitorContainerCallback* owner);
    // Deletes the pending modifications, then the competitors.
    ~CCompetitorContainer() override;

    // Applies a list reply or a competitor message whose owner id has been read. A short or
    // corrupt message changes nothing, is logged and gives false; other ids are ignored.
    bool HandleMessage(CMessage& message);

    // Gives the competitor a short name: three letters of its last name (of its first name when
    // the last name is shorter), or, when those are taken, the first letter of the first name
    // and two of the last name.
    void AssignShortName(CBaseCompetitor& competitor);

    // Pending changes, owned by the container until the next commit; the caller fills them.
    CModifyCompetitor* NewCompetitor();
    // A copy of the held competitor queued as a modification; null for an id not held.
    CModifyCompetitor* ModifyCompetitor(uint32_t id);
    // Queues a deletion of the held competitor; nothing for an id not held.
    void DeleteCompetitor(uint32_t id);
    // Sends the pending additions, modifications and deletions (one message each, in that
    // order, each with the request number) and discards every pending record.
    void CommitChanges(uint32_t ownerId, int64_t requestNumber);
    // Drops every pending record unsent.
    void DiscardChanges() { m_modifications.ClearAll(); }

private:
    using Incoming = std::vector<std::unique_ptr<CBaseCompetitor>>;

    // Each reads the whole message before it changes anything.
    bool ReadAdditions(CMessage& message);
    bool ReadModifications(CMessage& message);
    bool ReadRemovals(CMessage& message);
    // A count and that many entries of an id and a competitor, each read into a copy of the
    // held competitor of that id (a new competitor for an id not held).
    bool ReadEntries(CMessage& message, Incoming& entries);
    // Changes the held competitor in place, so that whoever points at it sees the new fields;
    // one left without a short name gets one.
    void Update(CBaseCompetitor& held, CBaseCompetitor&& entry);
    void SendList(uint16_t id, CObjectVector<CModifyCompetitor>& list, uint32_t ownerId,
                  int64_t requestNumber, bool idsOnly);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_dataStore;
    CCompetitorContainerCallback* m_owner;
    CModifyVector<CBaseCompetitor, CModifyCompetitor> m_modifications;
    // Every short name given so far, in its UTF-16 form.
    std::unordered_set<std::u16string> m_usedShortNames;
};
