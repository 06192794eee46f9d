/*
 * Keeps the records in a map ordered by id and moves them between the stored form, the full copy
 * for clients and the messages that change one record. Loading and message handling share a
 * pattern: decode into something separate, check for failure, and only then touch the map. A
 * changed record goes out through Reply, which builds one message for both the sender and the
 * other clients.
 */
#include "server/data/DMTxTranslationList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/Message.h"
#include "server/data/DataManager.h"
#include "server/data/StoredForms.h"

#include <limits>
#include <vector>

const CDMList::FileForm CDMTxTranslationList::kFileForm = {
    "TxTranslations.data",
    "Transponder Translations",
    "Error loading tx translation data. ",
    true,
    true,
    "TxTranslations.data",
    "TxTranslationSetup.dat",
};

CDMTxTranslationList::CDMTxTranslationList(CDataManager& manager)
    : CDMList(kFileForm), m_manager(manager) {}

CDMTxTranslationList::~CDMTxTranslationList() = default;

void CDMTxTranslationList::Clear() {
    m_translations.clear();
}

// The block is decoded into a local vector first, so a refused block leaves the held translations
// as they were and hands the refusal back in reason.
bool CDMTxTranslationList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    StoredReading reading{version, static_cast<unsigned>(m_manager.GetCodePage()), -1, {}};
    std::vector<std::unique_ptr<CBaseTxTranslation>> read;
    if (!ReadStoredList(block, reading, read,
                        [] { return std::make_unique<CBaseTxTranslation>(); })) {
        reason = reading.refusal;
        return false;
    }
    m_translations.clear();
    for (auto& translation : read) {
        // A later record of an id replaces the earlier one.
        const uint32_t id = translation->GetId();
        m_translations[id] = std::move(translation);
    }
    // The count is of records read, not of ids held: records with ids 5, 7 and 5 log 3 although
    // the map ends up with 2.
    m_manager.WriteLog("datamanager", std::to_string(read.size()) + " tx translations loaded",
                       CDataManager::kLevelInfo, 0);
    return true;
}

void CDMTxTranslationList::OlderFileRead(uint32_t version) {
    m_manager.WriteLog("txtranslationsconvert",
                       "TxTranslationSetup.dat file converted from version: " +
                           FormatVersion(version, std::numeric_limits<uint64_t>::max()),
                       CDataManager::kLevelInfo, 0);
}

void CDMTxTranslationList::WriteContent(CVxBuffer& block) {
    block.PutUInt32(static_cast<uint32_t>(m_translations.size()));
    for (auto& [id, translation] : m_translations) {
        WriteStored(block, *translation);
    }
}

// Same count and id order as WriteContent, but each record goes through Serialize, where false
// means writing and true means reading.
void CDMTxTranslationList::WriteFullData(CVxBuffer& buffer) {
    buffer.PutUInt32(static_cast<uint32_t>(m_translations.size()));
    for (auto& [id, translation] : m_translations) {
        translation->Serialize(buffer, false);
    }
}

const CBaseTxTranslation* CDMTxTranslationList::Find(uint32_t id) const {
    return FindRecord(m_translations, id);
}

// A null result has several meanings: another list's message, a refused one, or one that did not
// fit the held ids. The caller can't tell them apart by the result.
std::unique_ptr<CMessage> CDMTxTranslationList::HandleMessage(CMessage& message) {
    const uint16_t messageId = message.GetId();
    if (messageId != DM_AddTxTranslation && messageId != DM_ModifyTxTranslation &&
        messageId != DM_DeleteTxTranslation) {
        return nullptr;
    }
    SetModified(true);
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "transponder translation");
        return nullptr;
    }
    const auto it = m_translations.find(id);
    if (messageId == DM_DeleteTxTranslation) {
        if (it == m_translations.end()) {
            return nullptr;
        }
        m_translations.erase(it);
        return Reply(messageId, message, nullptr, id);
    }
    // Adding needs a free id and modifying a held one. With 7 held, adding 7 gives true != false
    // and is dropped, while modifying 7 gives false != false and goes on.
    if ((messageId == DM_AddTxTranslation) != (it == m_translations.end())) {
        // An addition of a held id or a change of an unknown one.
        return nullptr;
    }
    // Decoding works on a copy, so a message that fails part-way leaves the held record unchanged.
    CBaseTxTranslation read = it == m_translations.end() ? CBaseTxTranslation() : *it->second;
    read.Serialize(message, true);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "transponder translation");
        return nullptr;
    }
    // Whatever id decoding left in the record, the looked-up one wins, which keeps the record's id
    // equal to its map key.
    read.SetId(id);
    auto& held = m_translations[id];
    // The assignment destroys the previous object, so a raw pointer to it must not be kept across
    // a modification.
    held = std::make_unique<CBaseTxTranslation>(read);
    return Reply(messageId, message, held.get(), id);
}

// A deletion passes no record and sends the bare id. The broadcast comes before the return because
// ownership of the reply then passes to the caller.
std::unique_ptr<CMessage> CDMTxTranslationList::Reply(uint16_t id, CMessage& request,
                                                      CBaseTxTranslation* record,
                                                      uint32_t recordId) {
    auto reply = std::make_unique<CMessage>(id, request);
    if (record != nullptr) {
        record->Serialize(*reply, false);
    } else {
        reply->PutUInt32(recordId);
    }
    m_manager.BroadcastExceptSender(*reply, request);
    return reply;
}
