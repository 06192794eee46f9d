#pragma once

#include "core/kernel/ComputerId.h"
#include "core/model/Merge.h"

#include <cstdint>
#include <memory>

class CBaseDataCommInterface;
class CBaseModule;
class CMessage;
class CRecordClients;
class CResultModelHost;

// A merge of the result manager's data store. It relays every change of the merge that the data
// manager reports to the result manager's clients (the record to all of them, rows and
// announcements to the consoles that opened the merge here), keeps the merge open at the data
// manager while a console or an observer in the server needs its rows, and starts the merge
// calculation when the merge asks for one (flag bit 1).
//
// Used on the result manager's thread.
class CRMMerge : public CMerge {
public:
    // The module must be a CResultModelHost for the record changes to go anywhere; neither is
    // owned.
    CRMMerge(CBaseModule* module, CBaseDataCommInterface* data);
    ~CRMMerge() override;

    // Calculates the merge's results; the merge table's.
    virtual void Calculate() {}

    // A console's DM_OpenMerge: subscribes the sender and returns the answer (merge id, rows,
    // announcements).
    std::unique_ptr<CMessage> OpenForClient(const CMessage& request);
    // A console's DM_CloseMerge, or its disconnect.
    void CloseForClient(const CMessage& request);
    void CloseForClientAddress(uint16_t module, uint32_t process, ComputerId computer);
    size_t CountClients() const;

    // Opens the merge at the data manager while it is needed and closes it when it is not.
    void UpdateOpenState() override;

protected:
    void OnMergeAdded(int64_t tag) override;
    void OnBeforeMergeModified() override;
    void OnMergeModified(int64_t tag) override;
    void OnRowsAdded(int64_t tag) override;
    void OnRowsModified(int64_t tag) override;
    void OnRowsRemoved(int64_t tag) override;
    void OnMergeAnnouncementAdded(int64_t tag) override;
    void OnMergeAnnouncementModified(int64_t tag) override;
    void OnMergeAnnouncementRemoved(int64_t tag) override;

    CBaseModule* GetModule() const { return m_module; }
    CBaseDataCommInterface* GetDataStore() const { return m_data; }

private:
    void BroadcastRecord(uint16_t id, int64_t tag);
    // The merge id, the count and each row of the list, to the subscribed consoles.
    void SendRows(uint16_t id, CObjectVector<CBaseMergeRow>& rows, bool keysOnly, int64_t tag);
    void SendAnnouncements(uint16_t id, bool removed, int64_t tag);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_data;
    CResultModelHost* m_host;
    std::unique_ptr<CRecordClients> m_clients;  // null while no console has the merge open
    bool m_calculationRequestedBefore = false;
};
