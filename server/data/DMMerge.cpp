/*
 * Manages a merge whose own record stays in memory while its rows and announcements live in a
 * stored object, loaded when needed. The first client to open the merge brings them in, and the
 * last one to close it has them saved and dropped. A row message to a closed merge loads them for
 * just that change. Each row change is read in full, applied to m_rows, and then told to the
 * clients that m_clients serves. m_changed decides whether a save writes anything, so it must be
 * set before SaveObject(true).
 */
#include "server/data/DMMerge.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BaseAnnouncement.h"
#include "server/data/DMAnnouncementContainer.h"
#include "server/data/DMFieldList.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/OlderForms.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <utility>
#include <vector>

CDMMerge::CDMMerge(CDataManager& manager) : m_manager(manager), m_clients(manager) {}

CDMMerge::~CDMMerge() {
    // The base deletes the rows; the merge list saved what had to be saved.
    m_loaded.reset();
}

std::string CDMMerge::GetDescription() const {
    char text[32];
    // The id is padded to four places: 7 gives three spaces, "7" and a space before the name.
    // Longer ids are not cut, and the ten digits of the largest 32-bit id still fit the buffer.
    std::snprintf(text, sizeof text, "%4u ", GetId());
    return text + GetName();
}

// Only DM_OpenMerge is answered directly. Row changes reach the clients, the sender's request tag
// included, through TellRows and TellIndices.
std::unique_ptr<CMessage> CDMMerge::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
            // Announcements of a closed merge are not in memory: nothing to change.
            if (m_loaded) {
                m_loaded->HandleMessage(message);
            }
            m_changed = true;
            return nullptr;
        case DM_AddMergeRow:
        case DM_ModifyMergeRow:
        case DM_DeleteMergeRow: {
            // Rows sent to a closed merge go to its stored rows, not into thin air.
            const bool wasLoaded = IsLoaded();
            if (!wasLoaded) {
                Load();
            }
            // Set before the rows are handled, because SaveObject(true) below writes nothing
            // without it.
            m_changed = true;
            const uint16_t id = message.GetId();
            const bool read = id == DM_AddMergeRow      ? AddRows(message)
                              : id == DM_ModifyMergeRow ? ModifyRows(message)
                                                        : DeleteRows(message);
            // False means that the message ended early or its count could not fit; no row was
            // changed and no client was told.
            if (!read) {
                m_manager.RefuseMessage(message, "merge row");
            }
            // Uses the state from before Load: a merge that was already loaded keeps its rows in
            // memory, since clients may be working with them.
            if (!wasLoaded) {
                SaveObject(true);
                Unload();
            }
            return nullptr;
        }
        case DM_OpenMerge:
            return Open(message);
        case DM_CloseMerge:
            Close(message.GetSourceModule(), message.GetSourceProcess(),
                  message.GetSourceComputer());
            return nullptr;
        default:
            return nullptr;
    }
}

std::unique_ptr<CMessage> CDMMerge::Open(CMessage& message) {
    if (!IsLoaded()) {
        Load();
    }
    if (!m_clients.Open(message)) {
        return nullptr;
    }
    auto reply = std::make_unique<CMessage>(DM_OpenMerge, message);
    // The order is fixed: merge id, row count, the rows, then the announcements. A merge without
    // rows sends a zero count.
    reply->PutUInt32(GetId());
    reply->PutUInt32(static_cast<uint32_t>(m_rows.GetCount()));
    // The walk's position is kept inside m_rows, so the loop body must not start another walk over
    // it.
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        row->Serialize(*reply, false);
    }
    m_loaded->WriteAll(*reply);
    return reply;
}

void CDMMerge::ReleaseClient(uint16_t module, uint32_t process, ComputerId computer) {
    Close(module, process, computer);
}

void CDMMerge::Close(uint16_t module, uint32_t process, ComputerId computer) {
    // The client is taken off first and only then is it asked whether others remain. With two
    // clients, the first close ends here and the second goes on to save and unload.
    if (!m_clients.Close(module, process, computer) || m_clients.IsOpen()) {
        return;
    }
    // Must come before Unload, which deletes the rows that are to be written.
    SaveObject(true);
    Unload();
}

// False also covers a merge that has no stored object yet. The announcement container exists in
// every case, so the merge then counts as loaded, with whatever was read.
bool CDMMerge::Load() {
    m_loaded = std::make_unique<CDMAnnouncementContainer>(GetId(), m_manager, m_clients);
    CVxBuffer value(4096);
    const std::string key = CDataManager::StoredObjectKey(kObjectPrefix, GetId());
    if (m_manager.LoadStoredObject(key, value) != CDataManager::StoredObject::Read) {
        // Absent: nothing to load. Unreadable or newer: the data manager logged it and keeps
        // the stored value from being written over.
        return false;
    }
    StoredReading reading;
    value.GetUInt32(reading.version);
    // The rows' additional texts fit the competitor field definitions.
    if (const CDMFieldList* fields = m_manager.GetCompetitorFields()) {
        reading.fieldCount = static_cast<int>(fields->GetCount());
    }
    std::vector<std::unique_ptr<CBaseMergeRow>> rows;
    const bool read =
        ReadStoredList(value, reading, rows, [] { return std::make_unique<CBaseMergeRow>(); });
    // Runs before the result is looked at, so rows read ahead of a fault are kept. InsertRow takes
    // ownership and also moves m_nextRowIndex past the highest stored index.
    for (auto& row : rows) {
        InsertRow(row.release());
    }
    // The announcements follow the rows in the value, so they can be found only when the rows were
    // read to their end.
    if (!read || !m_loaded->Load(value, reading)) {
        m_manager.WriteLog("datamanager",
                           "The stored object " + key + " is damaged (" + reading.refusal +
                               "); the merge keeps what was read before the fault.",
                           CDataManager::kLevelError, GetId());
        return false;
    }
    return true;
}

void CDMMerge::Unload() {
    // The clients are not told: the rows leave memory only, not the merge.
    ClearRows(false);
    m_loaded.reset();
}

// False means that nothing was stored: the merge is not loaded, is deleted, has no change to save,
// or the store did not take the value.
bool CDMMerge::SaveObject(bool onlyIfChanged) {
    // A deleted merge's stored object is gone for good.
    if (!IsLoaded() || IsDeleted() || (onlyIfChanged && !m_changed)) {
        return false;
    }
    CVxBuffer value(4096);
    // Load expects this order: version word, row count, rows, announcements.
    value.PutUInt32(kDataVersion);
    value.PutUInt32(static_cast<uint32_t>(m_rows.GetCount()));
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        WriteStored(value, *row);
    }
    m_loaded->Write(value);
    if (!m_manager.StoreObject(CDataManager::StoredObjectKey(kObjectPrefix, GetId()), value)) {
        return false;
    }
    // Cleared only after the store took the value; after a failure the mark stays and a later save
    // tries again.
    m_changed = false;
    return true;
}

void CDMMerge::DeleteObject() {
    m_manager.DeleteStoredObject(CDataManager::StoredObjectKey(kObjectPrefix, GetId()));
}

bool CDMMerge::Read(CVxBuffer& buffer, StoredReading& reading) {
    if (reading.version >= DataVersion::kMergeLayout) {
        // The merge's own record comes first because it supplies the id, from which Load below
        // builds the key of the stored object.
        if (!ReadStored(buffer, reading, static_cast<CBaseMerge&>(*this))) {
            return false;
        }
        if (reading.version < DataVersion::kUtf8Texts) {
            // The stored rows and announcements of such a merge hold texts in the data code
            // page: read (and converted) now, they are stored in this release's form at the
            // next save. A damaged value is not written over.
            if (Load()) {
                m_changed = true;
            } else {
                // Load leaves its container behind even when it fails. Dropping it makes the merge
                // count as closed, so SaveObject does not touch the stored value.
                Unload();
            }
        }
        return true;
    }
    std::vector<std::unique_ptr<CBaseAnnouncement>> announcements;
    if (!ReadOlderMerge(buffer, reading, *this, announcements)) {
        return false;
    }
    // The announcements move into the merge's stored object, which the next save writes; the
    // rows of such merges were dropped, to be calculated again.
    m_loaded = std::make_unique<CDMAnnouncementContainer>(GetId(), m_manager, m_clients);
    for (const auto& announcement : announcements) {
        m_loaded->Insert(*announcement);
    }
    // Without the mark, SaveObject(true) would skip the merge and the announcements would never
    // reach the store.
    m_changed = true;
    return true;
}

// Writes the merge's own record only; rows and announcements go through SaveObject.
void CDMMerge::Write(CVxBuffer& buffer) {
    WriteStored(buffer, static_cast<CBaseMerge&>(*this));
}

void CDMMerge::InsertRow(CBaseMergeRow* row) {
    const uint32_t index = row->GetRowKey();
    // The map holds plain pointers, so a replaced row must be deleted here. The comparison with
    // row keeps a row that is inserted again under its own key from being deleted and then stored.
    if (CBaseMergeRow* former = m_rows.Lookup(index); former != nullptr && former != row) {
        delete former;
    }
    m_rows.SetAt(index, row);
    // Keeps new indices above every index seen: with 5 as the next one, inserting row 7 makes it
    // 8, while inserting row 3 leaves it at 5.
    if (index >= m_nextRowIndex) {
        m_nextRowIndex = index + 1;
    }
}

void CDMMerge::DeleteRow(uint32_t index) {
    // Deleted before the key goes, because the map is the only way to the pointer. m_nextRowIndex
    // does not go down, so the index is not given again.
    delete m_rows.Lookup(index);
    m_rows.RemoveKey(index);
}

bool CDMMerge::AddRows(CMessage& message) {
    uint32_t count = 0;
    message.GetUInt32(count);
    // Each entry takes at least a byte, so a count above the bytes left cannot be true and is
    // refused before the loop.
    if (message.Failed() || count > message.GetLength() - message.GetPosition()) {
        return false;
    }
    std::vector<std::unique_ptr<CBaseMergeRow>> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ignored = 0;
        auto row = std::make_unique<CBaseMergeRow>();
        // Takes the place that holds the row index in a modify message; for a new row the index is
        // chosen here, so the word is dropped.
        message.GetUInt32(ignored);
        row->Serialize(message, true);
        if (message.Failed()) {
            return false;
        }
        read.push_back(std::move(row));
    }
    std::vector<CBaseMergeRow*> added;
    for (auto& row : read) {
        // The key must be set before InsertRow, which files the row under it and advances
        // m_nextRowIndex. Three rows added when the next index is 5 become 5, 6 and 7, and 8 is
        // next.
        row->SetRowKey(m_nextRowIndex);
        added.push_back(row.get());
        InsertRow(row.release());
    }
    TellRows(DM_AddMergeRow, message.GetRequestTag(), added);
    return true;
}

bool CDMMerge::ModifyRows(CMessage& message) {
    uint32_t count = 0;
    message.GetUInt32(count);
    if (message.Failed() || count > message.GetLength() - message.GetPosition()) {
        return false;
    }
    // Every entry is read before any is applied; an index the merge does not hold is skipped.
    std::vector<std::pair<uint32_t, std::unique_ptr<CBaseMergeRow>>> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        auto row = std::make_unique<CBaseMergeRow>();
        message.GetUInt32(index);
        row->Serialize(message, true);
        if (message.Failed()) {
            return false;
        }
        read.emplace_back(index, std::move(row));
    }
    std::vector<CBaseMergeRow*> changed;
    for (auto& [index, row] : read) {
        if (m_rows.Lookup(index) == nullptr) {
            m_manager.WriteLog("datamanager",
                               "A row change of merge " + GetDescription() + " names row " +
                                   std::to_string(index) +
                                   ", which the merge does not hold; that entry is skipped.",
                               CDataManager::kLevelInfo, GetId());
            continue;
        }
        // The entry's index counts, whatever key the row brought along. InsertRow then deletes the
        // former row under that index.
        row->SetRowKey(index);
        changed.push_back(row.get());
        InsertRow(row.release());
    }
    TellRows(DM_ModifyMergeRow, message.GetRequestTag(), changed);
    return true;
}

bool CDMMerge::DeleteRows(CMessage& message) {
    uint32_t count = 0;
    message.GetUInt32(count);
    // An index takes four bytes, so 12 bytes left allow a count of 3 at most. This also bounds the
    // vector allocated below.
    if (message.Failed() || count > (message.GetLength() - message.GetPosition()) / 4) {
        return false;
    }
    std::vector<uint32_t> indices(count);
    for (uint32_t& index : indices) {
        message.GetUInt32(index);
    }
    if (message.Failed()) {
        return false;
    }
    std::vector<uint32_t> deleted;
    for (const uint32_t index : indices) {
        // Unknown indices are skipped silently. An index named twice is found only the first time,
        // so it is deleted and told once.
        if (m_rows.Lookup(index) != nullptr) {
            deleted.push_back(index);
            DeleteRow(index);
        }
    }
    TellIndices(message.GetRequestTag(), deleted);
    return true;
}

void CDMMerge::ClearRows(bool notify) {
    // The clients are told first, since the indices come from the rows that are about to be
    // deleted.
    if (notify) {
        std::vector<uint32_t> indices;
        for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
            indices.push_back(row->GetRowKey());
        }
        TellIndices(0, indices);
    }
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        delete row;
    }
    // The map holds dangling pointers until this call. Leaving them would have the base delete the
    // same rows again.
    m_rows.RemoveAll();
}

void CDMMerge::ClearResults() {
    const bool wasLoaded = IsLoaded();
    if (!wasLoaded) {
        Load();
    }
    // Only the rows go; the announcements stay in the merge and are saved again with it.
    ClearRows(true);
    m_changed = true;
    if (!wasLoaded) {
        SaveObject(true);
        Unload();
    }
}

void CDMMerge::TellRows(uint16_t id, int64_t requestNumber,
                        const std::vector<CBaseMergeRow*>& rows) {
    // No message goes out when nothing was applied, for example when every entry of a modify
    // message named an unknown row.
    if (rows.empty()) {
        return;
    }
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    message.PutUInt32(GetId()).PutUInt32(static_cast<uint32_t>(rows.size()));
    for (CBaseMergeRow* row : rows) {
        row->Serialize(message, false);
    }
    m_clients.Send(message);
}

void CDMMerge::TellIndices(int64_t requestNumber, const std::vector<uint32_t>& indices) {
    if (indices.empty()) {
        return;
    }
    CMessage message(DM_DeleteMergeRow, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    // Same head as in TellRows, merge id and count, but followed by bare indices instead of rows.
    message.PutUInt32(GetId()).PutUInt32(static_cast<uint32_t>(indices.size()));
    for (const uint32_t index : indices) {
        message.PutUInt32(index);
    }
    m_clients.Send(message);
}

void CDMMerge::AddFieldValue(const std::string& text) {
    // Reaches only rows in memory. A closed merge has none, and its stored rows are fitted to the
    // definitions when Load reads them.
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        std::vector<std::string> texts = row->GetTexts();
        texts.push_back(text);
        row->SetTexts(texts);
    }
}

void CDMMerge::RemoveFieldValue(uint32_t index) {
    for (CBaseMergeRow* row = m_rows.GetFirst(); row != nullptr; row = m_rows.GetNext()) {
        std::vector<std::string> texts = row->GetTexts();
        // A row with fewer texts is left alone. Removing index 1 from three texts keeps the first
        // and the third, in that order.
        if (index < texts.size()) {
            texts.erase(texts.begin() + index);
            row->SetTexts(texts);
        }
    }
}
