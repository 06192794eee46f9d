/*
 * Applies data-manager messages to one event and passes the result on, first to the subclass hook
 * and then to observers. Event fields are read from the message by Serialize, while competitor
 * messages and edits go to m_competitors. That list exists while UpdateSubscription finds
 * observers or other users, so the code that touches it checks for null first.
 */
#include "core/model/event.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/RecordMessages.h"

#include <memory>

Cevent::Cevent(CBaseModule* module, CBaseDataCommInterface* dataStore)
    : m_module(module), m_dataStore(dataStore) {}

Cevent::~Cevent() {
    // The list was given a pointer to this event, so it is deleted while the Cevent part is still
    // alive, not later in the base destructor.
    m_competitors.reset();
}

bool Cevent::HandleMessage(CMessage& message) {
    if (message.GetId() == DM_ModifyEvent) {
        return ApplyModification(message);
    }
    // A competitor message for a closed list counts as handled and gives true.
    return m_competitors == nullptr || m_competitors->HandleMessage(message);
}

bool Cevent::ApplyModification(CMessage& message) {
    // Runs before Serialize so that a subclass still sees the old values. It also runs for a
    // message that then fails, in which case OnModified does not follow.
    OnBeforeModify();
    // Must be taken before Serialize overwrites the record, since the change kind comes from
    // comparing old and new state.
    const bool wasDeleted = IsDeleted();
    Serialize(message, true);
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "event");
        return false;
    }
    const int64_t requestNumber = message.GetRequestTag();
    OnModified(requestNumber);
    // A deleted flag going from false to true gives kChangeRemoved, from true to false
    // kChangeAdded; an unchanged flag gives kChangeModified, even on a deleted event.
    const int32_t kind = IsDeleted() == wasDeleted ? kChangeModified
                         : IsDeleted()             ? kChangeRemoved
                                                   : kChangeAdded;
    if (m_dataStore != nullptr) {
        m_dataStore->CEventsSubject::Notify(kind, this, requestNumber);
    }
    return true;
}

bool Cevent::ReadRecord(CMessage& message) {
    Serialize(message, true);
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "event");
        return false;
    }
    // False here means that nobody was told, not that the read failed: the record has been filled.
    // Without a data store the hook is skipped too.
    if (IsDataManagerBulkForm(message.GetId()) || m_dataStore == nullptr) {
        return false;
    }
    const int64_t requestNumber = message.GetRequestTag();
    OnEventRead(requestNumber);
    m_dataStore->CEventsSubject::Notify(kChangeAdded, this, requestNumber);
    return true;
}

CModifyCompetitor* Cevent::NewCompetitor() {
    return m_competitors == nullptr ? nullptr : m_competitors->NewCompetitor();
}

CModifyCompetitor* Cevent::ModifyCompetitor(uint32_t competitorId) {
    return m_competitors == nullptr ? nullptr : m_competitors->ModifyCompetitor(competitorId);
}

void Cevent::DeleteCompetitor(uint32_t competitorId) {
    if (m_competitors != nullptr) {
        m_competitors->DeleteCompetitor(competitorId);
    }
}

void Cevent::CommitCompetitors(int64_t requestNumber) {
    if (m_competitors != nullptr) {
        m_competitors->CommitChanges(GetId(), requestNumber);
    }
}

void Cevent::DiscardChanges() {
    if (m_competitors != nullptr) {
        m_competitors->DiscardChanges();
    }
}

void Cevent::WriteCompetitors(CVxBuffer& buffer) {
    if (m_competitors != nullptr) {
        m_competitors->WriteCompetitors(buffer);
    }
}

void Cevent::Attach(CCompetitorsObserver* observer) {
    // Taken before UpdateSubscription, which may open the list. For the first observer it is false
    // and no reload is sent; for a second one it is true. Attaching the same observer again to an
    // open list also repeats the reload.
    const bool wasOpen = m_competitors != nullptr;
    CCompetitorsSubject::Attach(observer);
    UpdateSubscription();
    if (wasOpen && observer != nullptr) {
        observer->OnCompetitorsChanged(kChangeReloaded, this, kNoRequestNumber);
    }
}

void Cevent::Detach(CCompetitorsObserver* observer) {
    CCompetitorsSubject::Detach(observer);
    // Follows the detach so that the count no longer includes the leaver: going from 1 to 0 closes
    // the list unless HasListUsers holds it.
    UpdateSubscription();
}

// Acts on a change between used and unused, so repeated calls send nothing. A subclass whose
// HasListUsers result changes has to call this itself.
void Cevent::UpdateSubscription() {
    const bool observed = CCompetitorsSubject::GetObserverCount() > 0 || HasListUsers();
    if (observed && m_competitors == nullptr) {
        // The container is created before the open request goes out, because HandleMessage ignores
        // competitor messages while there is none.
        m_competitors = std::make_unique<CCompetitorContainer>(m_module, m_dataStore, this);
        SendRecordIdMessage(m_module, m_dataStore, DM_OpenEvent, GetId());
    } else if (!observed && m_competitors != nullptr) {
        SendRecordIdMessage(m_module, m_dataStore, DM_CloseEvent, GetId());
        m_competitors.reset();
    }
}

void Cevent::CompetitorsAdded(int64_t requestNumber) {
    // The hook goes first, so observers find the subclass already up to date.
    OnCompetitorsAdded(requestNumber);
    CCompetitorsSubject::Notify(kChangeAdded, requestNumber);
}

void Cevent::CompetitorsModified(int64_t requestNumber) {
    OnCompetitorsModified(requestNumber);
    CCompetitorsSubject::Notify(kChangeModified, requestNumber);
}

void Cevent::CompetitorsRemoved(int64_t requestNumber) {
    OnCompetitorsRemoved(requestNumber);
    CCompetitorsSubject::Notify(kChangeRemoved, requestNumber);
}
