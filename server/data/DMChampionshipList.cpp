/*
 * Keeps the championships in a map ordered by id and carries them between file, memory and
 * clients. Loading goes through ReadContent, which fills the map, and then CompleteLoad, which
 * decides from the version just read whether the file is rewritten. Client messages enter at
 * HandleMessage, which reads the leading id and hands over to Add, Modify or Delete; a successful
 * change leaves through Reply, which builds one message for both the sender and the other clients.
 * m_nextId stays above the ids put into the map.
 */
#include "server/data/DMChampionshipList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/Message.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <limits>
#include <vector>

const CDMList::FileForm CDMChampionshipList::kFileForm = {
    "Championships.data",
    "Championships",
    "Championship data not or partially loaded. ",
    true,
    true,
    "Championships.data",
    nullptr,
};

CDMChampionshipList::CDMChampionshipList(CDataManager& manager)
    : CDMList(kFileForm), m_manager(manager) {}

CDMChampionshipList::~CDMChampionshipList() = default;

void CDMChampionshipList::Clear() {
    m_championships.clear();
    m_nextId = 0;
    m_readVersion = 0;
}

// The whole block is read into a local vector first, so a refused block leaves the map and
// m_readVersion as they were. If an id occurs twice, the later record stays.
bool CDMChampionshipList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    StoredReading reading{version, static_cast<unsigned>(m_manager.GetCodePage()), -1, {}};
    std::vector<std::unique_ptr<CBaseChampionship>> read;
    if (!ReadStoredList(block, reading, read, [] { return std::make_unique<CBaseChampionship>(); })) {
        reason = reading.refusal;
        return false;
    }
    for (auto& championship : read) {
        AddChampionshipToMap(std::move(championship));
    }
    m_readVersion = version;
    // The loop moved the records out, but the vector still has its emptied pointers, so its size
    // is the number read.
    m_manager.WriteLog("datamanager", std::to_string(read.size()) + " championships loaded",
                       CDataManager::kLevelInfo, 0);
    return true;
}

void CDMChampionshipList::CompleteLoad(bool read) {
    SetModified(false);
    // A refused or missing file is never replaced by an empty list here: only a change writes.
    if (!read || m_readVersion >= DataVersion::kUtf8Texts) {
        return;
    }
    m_manager.WriteLog("datamanager",
                       "Championships data (V" +
                           FormatVersion(m_readVersion, std::numeric_limits<uint64_t>::max()) +
                           ") will be converted to UTF-8",
                       CDataManager::kLevelInfo, 0);
    SetModified(true);
    m_manager.GetDataFolder().SaveList(*this, true);
}

// Writes the stored form that ReadContent takes back; WriteFullData has the same shape but puts
// each record in its message form.
void CDMChampionshipList::WriteContent(CVxBuffer& block) {
    block.PutUInt32(static_cast<uint32_t>(m_championships.size()));
    for (auto& [id, championship] : m_championships) {
        WriteStored(block, *championship);
    }
}

void CDMChampionshipList::WriteFullData(CVxBuffer& buffer) {
    buffer.PutUInt32(static_cast<uint32_t>(m_championships.size()));
    for (auto& [id, championship] : m_championships) {
        championship->Serialize(buffer, false);
    }
}

// The id is read before the move, because the pointer is empty afterwards. Example: with m_nextId
// 3, adding id 7 makes it 8, and adding id 5 later leaves it at 8.
void CDMChampionshipList::AddChampionshipToMap(std::unique_ptr<CBaseChampionship> championship) {
    const uint32_t id = championship->GetId();
    m_championships[id] = std::move(championship);
    if (id >= m_nextId) {
        m_nextId = id + 1;
    }
}

const CBaseChampionship* CDMChampionshipList::Find(uint32_t id) const {
    return FindRecord(m_championships, id);
}

std::unique_ptr<CMessage> CDMChampionshipList::HandleMessage(CMessage& message) {
    const uint16_t messageId = message.GetId();
    if (messageId != DM_AddChampionship && messageId != DM_ModifyChampionship &&
        messageId != DM_DeleteChampionship) {
        return nullptr;
    }
    // Set before anything is read, so even a message refused below leaves the list marked.
    SetModified(true);
    uint32_t id = 0;
    // All three messages start with an id. It is taken off here so that Add and Modify find the
    // record's fields next; Add makes no use of its value.
    message.GetUInt32(id);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "championship");
        return nullptr;
    }
    switch (messageId) {
        case DM_AddChampionship:
            return Add(message);
        case DM_ModifyChampionship:
            return Modify(message, id);
        default:
            return Delete(message, id);
    }
}

std::unique_ptr<CMessage> CDMChampionshipList::Add(CMessage& message) {
    auto championship = std::make_unique<CBaseChampionship>();
    championship->Serialize(message, true);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "championship");
        return nullptr;
    }
    // The id has to be set before the record goes into the map, which files it under GetId and
    // moves m_nextId on.
    championship->SetId(m_nextId);
    CBaseChampionship* added = championship.get();
    AddChampionshipToMap(std::move(championship));
    return Reply(DM_AddChampionship, message, added, added->GetId());
}

std::unique_ptr<CMessage> CDMChampionshipList::Modify(CMessage& message, uint32_t id) {
    const auto it = m_championships.find(id);
    if (it == m_championships.end()) {
        return nullptr;
    }
    // The message is read over a copy, so one that ends early leaves the held championship
    // untouched.
    CBaseChampionship read(*it->second);
    read.Serialize(message, true);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "championship");
        return nullptr;
    }
    *it->second = read;
    return Reply(DM_ModifyChampionship, message, it->second.get(), id);
}

std::unique_ptr<CMessage> CDMChampionshipList::Delete(CMessage& message, uint32_t id) {
    const auto it = m_championships.find(id);
    if (it == m_championships.end()) {
        return nullptr;
    }
    char text[128];
    // snprintf cuts a long name at the buffer's end and still terminates the text.
    std::snprintf(text, sizeof text, "The championship '%s' [0x%08X] is deleted",
                  it->second->GetText2().c_str(), id);
    // Logged before the erase, while the record can still give its name.
    m_manager.WriteLog("championshipdelete", text, CDataManager::kLevelInfo, id);
    m_championships.erase(it);
    return Reply(DM_DeleteChampionship, message, nullptr, id);
}

std::unique_ptr<CMessage> CDMChampionshipList::Reply(uint16_t id, CMessage& request,
                                                     CBaseChampionship* record,
                                                     uint32_t recordId) {
    // Built from the request, so that the answer refers to it. A null record means a deletion, for
    // which the id alone is sent.
    auto reply = std::make_unique<CMessage>(id, request);
    if (record != nullptr) {
        record->Serialize(*reply, false);
    } else {
        reply->PutUInt32(recordId);
    }
    m_manager.BroadcastExceptSender(*reply, request);
    return reply;
}
