/*
 * Passes the changes of a merge on to clients, and opens or closes the merge at the data manager
 * as the need for its rows comes and goes. Record changes are broadcast through the host, while
 * rows and announcements go to the consoles in m_clients. OpenForClient adds the console, lets
 * UpdateOpenState fetch the data with a query that waits, and then writes the answer from what is
 * held at that moment. CloseForClientAddress takes the console out again, and the departure of the
 * last one can close the merge.
 */
#include "server/results/RMMerge.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/RecordMessages.h"
#include "server/results/RecordClients.h"
#include "server/results/ResultModelHost.h"

#include <string>
#include <vector>

namespace {
constexpr const char* kLogCategory = "resultmanager";
constexpr uint8_t kLevelError = 10;
}  // namespace

CRMMerge::CRMMerge(CBaseModule* module, CBaseDataCommInterface* data)
    : CMerge(module, data), m_module(module), m_data(data),
      m_host(dynamic_cast<CResultModelHost*>(module)) {}

CRMMerge::~CRMMerge() = default;

size_t CRMMerge::CountClients() const {
    return m_clients ? m_clients->CountClients() : 0;
}

void CRMMerge::BroadcastRecord(uint16_t id, int64_t tag) {
    if (m_host == nullptr) {
        return;
    }
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(tag);
    WriteVxObject(message, *this);
    m_host->Broadcast(message, false);
}

void CRMMerge::OnMergeAdded(int64_t tag) {
    BroadcastRecord(DM_AddMerge, tag);
    // A merge that arrives with the bit set has no earlier state to compare with, so it calculates
    // at once. The record is broadcast before the calculation starts.
    if ((GetFlags() & kCalculate) != 0) {
        Calculate();
    }
}

// Must run before the new values replace the flags, as OnMergeModified compares with what is kept
// here. A bit that goes from clear to set calculates, and set to set does not. After set, clear,
// set the last step calculates again, because the clearing modification has renewed the kept
// value.
void CRMMerge::OnBeforeMergeModified() {
    m_calculationRequestedBefore = (GetFlags() & kCalculate) != 0;
}

void CRMMerge::OnMergeModified(int64_t tag) {
    BroadcastRecord(DM_ModifyMerge, tag);
    // Only a new request calculates: a modification that leaves the bit set is the same request.
    if ((GetFlags() & kCalculate) != 0 && !m_calculationRequestedBefore) {
        Calculate();
    }
}

// Puts all rows into one message, and sends it with a count of 0 when the list is empty. With
// keysOnly, rows with keys 7 and 9 removed from merge 4 give the numbers 4, 2, 7, 9.
void CRMMerge::SendRows(uint16_t id, CObjectVector<CBaseMergeRow>& rows, bool keysOnly,
                        int64_t tag) {
    if (!m_clients) {
        return;
    }
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(tag);
    message.PutUInt32(GetId());
    message.PutUInt32(static_cast<uint32_t>(rows.GetCount()));
    for (size_t i = 0; i < rows.GetCount(); ++i) {
        CBaseMergeRow* row = rows.GetAt(i);
        if (keysOnly) {
            message.PutUInt32(row->GetRowKey());
        } else {
            row->Serialize(message, false);
        }
    }
    m_clients->SendToClients(message);
}

void CRMMerge::OnRowsAdded(int64_t tag) {
    SendRows(DM_AddMergeRow, GetChangedRows(), false, tag);
}

void CRMMerge::OnRowsModified(int64_t tag) {
    SendRows(DM_ModifyMergeRow, GetChangedRows(), false, tag);
}

void CRMMerge::OnRowsRemoved(int64_t tag) {
    SendRows(DM_DeleteMergeRow, GetRemovedRows(), true, tag);
}

// Unlike the rows, announcements go out one to a message, with the merge id repeated in front; an
// empty list sends nothing. A removed announcement is named by its id alone.
void CRMMerge::SendAnnouncements(uint16_t id, bool removed, int64_t tag) {
    CAnnouncementContainer* announcements = GetAnnouncements();
    if (!m_clients || announcements == nullptr) {
        return;
    }
    CObjectVector<CBaseAnnouncement>& list =
        removed ? announcements->GetRemoved() : announcements->GetChanged();
    std::vector<CBaseAnnouncement*> records;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        records.push_back(list.GetAt(i));
    }
    for (CBaseAnnouncement* announcement : records) {
        CMessage message(id, 0, 0, 0);
        message.SetRequestTag(tag);
        message.PutUInt32(GetId());
        if (removed) {
            message.PutUInt32(announcement->GetId());
        } else {
            announcement->Serialize(message, false);
        }
        m_clients->SendToClients(message);
    }
}

void CRMMerge::OnMergeAnnouncementAdded(int64_t tag) {
    SendAnnouncements(DM_AddAnnouncement, false, tag);
}

void CRMMerge::OnMergeAnnouncementModified(int64_t tag) {
    SendAnnouncements(DM_ModifyAnnouncement, false, tag);
}

void CRMMerge::OnMergeAnnouncementRemoved(int64_t tag) {
    SendAnnouncements(DM_DeleteAnnouncement, true, tag);
}

// Compares the need with the present state and acts on a difference only, so a repeated call with
// nothing changed sends nothing. One observer of either kind or one console is enough to keep the
// merge open.
void CRMMerge::UpdateOpenState() {
    const bool needed = CAnnouncementsSubject::GetObserverCount() > 0 ||
                        CMergeRowsSubject::GetObserverCount() > 0 ||
                        (m_clients && m_clients->HasClients());
    if (needed && !IsOpen()) {
        m_announcements = std::make_unique<CAnnouncementContainer>(m_module, m_data, this);
        std::unique_ptr<CMessage> query = m_data != nullptr ? m_data->NewMessage(DM_OpenMerge) : nullptr;
        if (!query || m_module == nullptr) {
            return;
        }
        query->PutUInt32(GetId());
        // Waits for the data manager within the kernel's query time-out; without an answer the
        // merge stays open and its rows come with the data manager's later messages.
        std::unique_ptr<CMessage> reply = m_module->KernelQuery(query);
        if (!reply) {
            m_module->WriteLog(kLogCategory,
                               "The data manager did not answer the opening of merge " +
                                   std::to_string(GetId()) + "; its rows follow when they come.",
                               kLevelError, 0);
            return;
        }
        uint32_t mergeId = 0;
        reply->GetUInt32(mergeId);
        // A reply that is too short for an id, or that names another merge, is ignored, and the
        // merge stays open.
        if (!reply->Failed() && mergeId == GetId()) {
            HandleMessage(*reply);
        }
    } else if (!needed && IsOpen()) {
        SendRecordIdMessage(m_module, m_data, DM_CloseMerge, GetId());
        m_announcements.reset();
        // The rows go together with the announcements, so that a later opening does not start from
        // rows left over from this one.
        ClearRows();
    }
}

std::unique_ptr<CMessage> CRMMerge::OpenForClient(const CMessage& request) {
    if (!m_clients) {
        m_clients = std::make_unique<CRecordClients>(m_module);
    }
    m_clients->Add(request);
    // The console has to be in m_clients before this call, as it counts there as a need. Added
    // later, the first console would not cause the merge to be opened and its answer would lack
    // the rows.
    UpdateOpenState();
    auto answer = std::make_unique<CMessage>(DM_OpenMerge, request);
    answer->PutUInt32(GetId());
    WriteRows(*answer);
    if (GetAnnouncements() != nullptr) {
        WriteAnnouncements(*answer);
    } else {
        // Stands for the announcement count, so the answer has the same layout without a
        // container.
        answer->PutInt32(0);
    }
    return answer;
}

void CRMMerge::CloseForClient(const CMessage& request) {
    CloseForClientAddress(request.GetSourceModule(), request.GetSourceProcess(),
                          request.GetSourceComputer());
}

void CRMMerge::CloseForClientAddress(uint16_t module, uint32_t process, ComputerId computer) {
    if (!m_clients || !m_clients->Remove(module, process, computer)) {
        return;
    }
    if (!m_clients->HasClients()) {
        // Reset before UpdateOpenState, which then finds no console. The merge still stays open if
        // an observer in the server needs it.
        m_clients.reset();
        UpdateOpenState();
    }
}
