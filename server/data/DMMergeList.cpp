/*
 * Holds the merges in a map that owns them, keyed by id, and turns client messages, file content
 * and timer ticks into changes on them. A message is either handled here, when it adds or modifies
 * a merge, or passed on to the merge whose id it starts with; answers go back to the sender and
 * changes to the list are sent to the other clients. A merge marked deleted keeps its place in the
 * map until Clear, so loops over the map meet deleted ones too. The current merge is a plain
 * pointer into that map and has to be reset before the merge it points to is destroyed.
 */
#include "server/data/DMMergeList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "server/data/DMEventList.h"
#include "server/data/DMMerge.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <utility>

const CDMList::FileForm CDMMergeList::kFileForm = {
    "Merges.data", "Merges", "Error loading merge data. ", true, true, nullptr, nullptr,
};

CDMMergeList::CDMMergeList(CDataManager& manager) : CDMList(kFileForm), m_manager(manager) {}

CDMMergeList::~CDMMergeList() {
    CDMMergeList::Clear();
}

void CDMMergeList::Clear() {
    // The current merge goes with the merges: a timer tick must never reach a destroyed one.
    m_current = nullptr;
    m_stored.Clear();
    m_merges.clear();
    // Ids start over here; records read afterwards push the number up again through NoteId.
    m_nextId = kFirstId;
}

CDMMerge* CDMMergeList::Find(uint32_t id) const {
    return FindRecord(m_merges, id);
}

// Replacing an entry destroys the merge that held the id, so the current pointer is dropped first
// if it points there.
void CDMMergeList::Insert(std::unique_ptr<CDMMerge> merge) {
    const uint32_t id = merge->GetId();
    if (m_current != nullptr && m_current->GetId() == id) {
        m_current = nullptr;
    }
    // A merge id read twice keeps the later record.
    m_merges[id] = std::move(merge);
    NoteId(id);
}

// Only ever raises the number: with 0x20000005 noted the next new merge gets 0x20000006, and
// noting a lower id afterwards changes nothing.
void CDMMergeList::NoteId(uint32_t id) {
    if (id >= m_nextId) {
        m_nextId = id + 1;
    }
}

bool CDMMergeList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    StoredReading reading{version, static_cast<unsigned>(m_manager.GetCodePage()), -1, {}};
    uint32_t count = 0;
    if (!ReadStoredCount(block, count, 1)) {
        reason = "The record count is larger than the data";
        return false;
    }
    // Records are collected here first, so a refusal halfway through leaves the merges already in
    // the map untouched.
    std::vector<std::unique_ptr<CDMMerge>> read;
    for (uint32_t i = 0; i < count; ++i) {
        // The merge's own reader: merges of older layouts bring their announcements along.
        auto merge = std::make_unique<CDMMerge>(m_manager);
        if (!merge->Read(block, reading)) {
            reason = reading.refusal;
            return false;
        }
        read.push_back(std::move(merge));
    }
    size_t loaded = 0;
    for (auto& merge : read) {
        if (merge->IsDeleted()) {
            // Older releases kept deleted merges in the file. The next save leaves them out, so
            // a list read with them would not be the list read back; their ids stay used.
            NoteId(merge->GetId());
            continue;
        }
        if (version < DataVersion::kUtf8Texts) {
            m_manager.LogConversionToUnicode("Merge", version, merge->GetId());
        }
        Insert(std::move(merge));
        ++loaded;
    }
    m_manager.WriteLog("datamanager", std::to_string(loaded) + " merges loaded",
                       CDataManager::kLevelInfo, 0);
    return true;
}

void CDMMergeList::WriteContent(CVxBuffer& block) {
    WriteLiveRecords(
        block, m_merges, [](const CDMMerge& merge) { return merge.IsDeleted(); },
        [](CVxBuffer& out, CDMMerge& merge) { merge.Write(out); });
}

// The flag is turned round on the way: saving all means SaveObject is called without its
// only-if-changed restriction.
void CDMMergeList::SaveStoredObjects(bool all) {
    m_stored.Save(m_merges, [all](CDMMerge& merge) { return merge.SaveObject(!all); });
}

// Marking the merges changed makes a later save of changed ones write them again.
void CDMMergeList::ForgetStoredObjects() {
    m_stored.Forget(m_merges, [](CDMMerge& merge) { merge.SetChanged(true); });
}

// The count must match the loop below, so neither leaves out deleted merges.
void CDMMergeList::WriteFullData(CVxBuffer& buffer) {
    buffer.PutUInt32(static_cast<uint32_t>(m_merges.size()));
    for (auto& [id, merge] : m_merges) {
        merge->Serialize(buffer, false);
    }
}

std::unique_ptr<CMessage> CDMMergeList::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddMerge:
            // Set before the message is read, so a refused message marks the list as modified too.
            SetModified(true);
            return Add(message);
        case DM_ModifyMerge:
            SetModified(true);
            return Modify(message);
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
        case DM_AddMergeRow:
        case DM_ModifyMergeRow:
        case DM_DeleteMergeRow:
        case DM_OpenMerge:
        case DM_CloseMerge:
            SetModified(true);
            return ToMerge(message);
        default:
            // Competitor messages of owners that are neither events nor runs, among others.
            return nullptr;
    }
}

std::unique_ptr<CMessage> CDMMergeList::Add(CMessage& message) {
    // The leading number is read only to get past it; the id of a new merge comes from m_nextId.
    uint32_t ignored = 0;
    message.GetUInt32(ignored);
    auto merge = std::make_unique<CDMMerge>(m_manager);
    merge->Serialize(message, true);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "merge");
        return nullptr;
    }
    // The id has to be set before DeleteObject, because the stored object is found under a key
    // made from it.
    merge->SetId(m_nextId);
    // Whatever a former merge of this id left in the store is not this merge's.
    merge->DeleteObject();
    merge->SetChanged(true);
    // Insert takes over ownership, so the plain pointer is kept for writing the reply.
    CDMMerge* added = merge.get();
    Insert(std::move(merge));
    auto reply = std::make_unique<CMessage>(DM_AddMerge, message);
    added->Serialize(*reply, false);
    m_manager.BroadcastExceptSender(*reply, message);
    return reply;
}

std::unique_ptr<CMessage> CDMMergeList::Modify(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "merge");
        return nullptr;
    }
    CDMMerge* merge = Find(id);
    if (merge == nullptr) {
        return nullptr;
    }
    // Serialize overwrites the flags, so the old ones are kept to see below which bit went away.
    const uint8_t before = merge->GetFlags();
    merge->Serialize(message, true);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "merge");
        return nullptr;
    }
    // The merge keeps the id it is filed under in the map, whatever the message body brought.
    merge->SetId(id);
    // A merge whose value drops to 0 gives up being current. One with a value becomes current only
    // if there is none, so a modification does not push out another merge, while opening one in
    // ToMerge does.
    if (m_current == merge && merge->GetValue() == 0) {
        m_current = nullptr;
    } else if (m_current == nullptr && merge->GetValue() != 0) {
        m_current = merge;
    }
    // Only the change from set to clear drops the results; a bit that stays set, stays clear or is
    // newly set leaves the rows alone.
    if ((before & CBaseMerge::kSetupSaved) != 0 &&
        (merge->GetFlags() & CBaseMerge::kSetupSaved) == 0) {
        merge->ClearResults();
    }
    if (merge->IsDeleted()) {
        // A long name is cut off by snprintf to fit, terminator included.
        char text[512];
        std::snprintf(text, sizeof text, "The merge '%s' [0x%08X] is deleted",
                      merge->GetName().c_str(), id);
        m_manager.WriteLog("mergedelete", text, CDataManager::kLevelInfo, id);
        merge->DeleteObject();
        if (m_current == merge) {
            m_current = nullptr;
        }
    }
    auto reply = std::make_unique<CMessage>(DM_ModifyMerge, message);
    merge->Serialize(*reply, false);
    m_manager.BroadcastExceptSender(*reply, message);
    return reply;
}

// Reading the id leaves the message just behind it, which is where CDMMerge::HandleMessage starts
// to read.
std::unique_ptr<CMessage> CDMMergeList::ToMerge(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "merge");
        return nullptr;
    }
    CDMMerge* merge = Find(id);
    if (merge == nullptr) {
        return nullptr;
    }
    auto reply = merge->HandleMessage(message);
    if (merge->GetValue() != 0) {
        if (message.GetId() == DM_OpenMerge) {
            m_current = merge;
        } else if (message.GetId() == DM_CloseMerge && m_current == merge) {
            m_current = nullptr;
        }
    }
    return reply;
}

// Used for changes that no client's message asked for, so there is no sender to leave out.
void CDMMergeList::Announce(CDMMerge& merge) {
    CMessage message(DM_ModifyMerge, 0, 0, 0);
    merge.Serialize(message, false);
    m_manager.SendToClients(message);
}

void CDMMergeList::RefreshCurrentMerge() {
    if (m_current == nullptr) {
        return;
    }
    // The flag is added to the others and set before Announce, so the message the clients get
    // already carries it.
    m_current->SetFlags(m_current->GetFlags() | CBaseMerge::kCalculate);
    m_current->ClearResults();
    SetModified(true);
    Announce(*m_current);
}

void CDMMergeList::DeleteMergesOfEvent(uint32_t eventId) {
    for (auto& [id, merge] : m_merges) {
        // Merges already deleted are skipped, so clients are not told of them a second time.
        if (merge->GetEventId() != eventId || merge->IsDeleted()) {
            continue;
        }
        merge->SetFlags(merge->GetFlags() | CBaseMerge::kDeleted);
        // Its rows and announcements go with it: nothing reaches them any more.
        merge->DeleteObject();
        if (m_current == merge.get()) {
            m_current = nullptr;
        }
        // Left out of Merges.data at the next save, so that it does not come back.
        SetModified(true);
        Announce(*merge);
    }
}

// An id is listed once per merge: two live merges of event 7 give 7 twice. Merges without an event
// are left out.
void CDMMergeList::ListEventIds(std::vector<uint32_t>& ids) const {
    for (const auto& [id, merge] : m_merges) {
        if (!merge->IsDeleted() && merge->GetEventId() != CDMEventList::kNoId) {
            ids.push_back(merge->GetEventId());
        }
    }
}

void CDMMergeList::AddCompetitorFieldValue() {
    for (auto& [id, merge] : m_merges) {
        merge->AddFieldValue(std::string());
    }
}

void CDMMergeList::RemoveCompetitorFieldValue(uint32_t index) {
    for (auto& [id, merge] : m_merges) {
        merge->RemoveFieldValue(index);
    }
}

// A client can have several merges open, so each merge is asked to release it.
void CDMMergeList::ReleaseClient(uint16_t module, uint32_t process, uint64_t computer) {
    for (auto& [id, merge] : m_merges) {
        merge->ReleaseClient(module, process, computer);
    }
}
