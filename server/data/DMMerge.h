#pragma once

#include "core/model/BaseMerge.h"
#include "core/kernel/ComputerId.h"
#include "server/data/DMRecordClients.h"

#include <cstdint>
#include <memory>
#include <string>

class CDMAnnouncementContainer;
class CDataManager;
class CMessage;
class CVxBuffer;
struct StoredReading;

// The data manager's merge: the merge record of "Merges.data", and while it is open (or while
// a row message is applied) its rows and announcements, kept in the key-value store under
// "merge<id>". Row and announcement changes are told to the clients that have the merge open,
// with the request number of the message that caused them.
//
// Used only on the data manager's thread.
class CDMMerge : public CBaseMerge {
public:
    static constexpr const char* kObjectPrefix = "merge";

    explicit CDMMerge(CDataManager& manager);
    ~CDMMerge() override;

    // A merge-level message (announcements, rows, open, close) read from after the merge id;
    // the answer to the sender or null.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message);
    // The client stops having the merge open; the last one closes it (saving what changed).
    void ReleaseClient(uint16_t module, uint32_t process, ComputerId computer);
    // Deletes every row; with notify, the clients first hear of all of them in one message.
    void ClearRows(bool notify);
    // The results are to be calculated anew: every row goes, told to the clients, in memory and
    // in the store alike.
    void ClearResults();
    // Writes rows and announcements to the key-value store when they are in memory (and, with
    // onlyIfChanged, changed since the last save); whether they were written.
    bool SaveObject(bool onlyIfChanged);
    void DeleteObject();
    // The merge record of Merges.data.
    bool Read(CVxBuffer& buffer, StoredReading& reading);
    void Write(CVxBuffer& buffer);
    // A competitor field was added (the text appended to every row) or removed.
    void AddFieldValue(const std::string& text);
    void RemoveFieldValue(uint32_t index);
    // "%4u %s" of id and name.
    std::string GetDescription() const;

    bool HasClients() const { return m_clients.IsOpen(); }
    bool IsLoaded() const { return m_loaded != nullptr; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    uint32_t GetNextRowIndex() const { return m_nextRowIndex; }
    CDMAnnouncementContainer* GetAnnouncementContainer() { return m_loaded.get(); }

private:
    std::unique_ptr<CMessage> Open(CMessage& message);
    void Close(uint16_t module, uint32_t process, ComputerId computer);
    bool AddRows(CMessage& message);
    bool ModifyRows(CMessage& message);
    bool DeleteRows(CMessage& message);
    // Rows and announcements into memory from the store (whether a stored value was read
    // whole); out of it after saving.
    bool Load();
    void Unload();
    void InsertRow(CBaseMergeRow* row);
    void DeleteRow(uint32_t index);
    void TellRows(uint16_t id, int64_t requestNumber, const std::vector<CBaseMergeRow*>& rows);
    void TellIndices(int64_t requestNumber, const std::vector<uint32_t>& indices);

    CDataManager& m_manager;
    CDMRecordClients m_clients;
    // The announcements while rows and announcements are in memory; null otherwise.
    std::unique_ptr<CDMAnnouncementContainer> m_loaded;
    bool m_changed = false;
    uint32_t m_nextRowIndex = 0;
};
