#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;
class CRun;

// What a window or module hears from a result-manager client. Every notification does nothing
// unless overridden. Called on the thread that owns the comm; an observer may detach itself or
// another observer from inside a notification, and no other is skipped.
class CRMCommObserver {
public:
    CRMCommObserver() = default;
    CRMCommObserver(const CRMCommObserver&) = delete;
    CRMCommObserver& operator=(const CRMCommObserver&) = delete;
    // Detaches from every comm it is attached to.
    virtual ~CRMCommObserver();

    // The store's greeting was answered.
    virtual void OnConnected() {}
    // The store lost its server; the comm's views and lap views go right after.
    virtual void OnDisconnected() {}
    // The full data set and the view list have arrived; also at once on attaching to a comm
    // whose data is loaded.
    virtual void OnDataReady() {}
    // The store's current run, after OnDataReady and whenever it changes; null when none.
    virtual void OnCurrentRun(CRun* /*run*/) {}
    // The answers of the data manager; the status is its trailing status word (0 done, 1
    // refused, 2 malformed document, 3 failed).
    virtual void OnBackupCreated(int32_t /*status*/) {}
    virtual void OnRestoreResult(int32_t /*value*/) {}
    virtual void OnRunDataImported(uint32_t /*eventId*/, int32_t /*status*/) {}
    virtual void OnRunDataExported(uint32_t /*eventId*/, const std::string& /*document*/,
                                   int32_t /*status*/) {}
    // Modifications that waited for a commit were dropped unsent: another server took over (a
    // window can tell the operator), or the console discarded them (CRMComm::DiscardChanges).
    virtual void OnPendingModificationsCleared() {}

    // The comm's AddObserver and RemoveObserver; nothing for null.
    void AttachComm(CRMComm* comm);
    void DetachComm(CRMComm* comm);
    // The comms this observer is attached to.
    const std::vector<CRMComm*>& GetComms() const { return m_comms; }

private:
    friend class CRMComm;
    // Kept by the comm as it adds and removes the observer, or when it is destroyed.
    void RememberComm(CRMComm* comm);
    void ForgetComm(CRMComm* comm);

    std::vector<CRMComm*> m_comms;
};
