#pragma once

#include "core/comm/RMCommObserver.h"
#include "core/model/ChampionshipsObserver.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CChampionshipListObserver;
class CRMComm;

namespace Championship {
class CChampionship;
}

// The console's championships: one object for each championship record of the data store, kept
// in display order (newest season first, then by name), with the creation, saving and deletion
// of championships for the championship windows, and the index page that lists them.
//
// The list follows the data store: every console, this one included, learns of a save or a
// delete from the server's echo of the record. A new championship is held apart, pending, from
// its save until its echo arrives (it is known by its key); a save that cannot be sent, or whose
// link goes before the echo, leaves it pending for the operator to save again, and the window is
// told. A reload of the store drops the championships whose records are gone.
//
// User interface thread, like the data store that notifies it.
class CChampionshipList : public CChampionshipsObserver, private CRMCommObserver {
public:
    // What became of a save.
    enum class SaveResult {
        kSent,
        // Nothing sent: there is no connection to the server; a new championship stays pending.
        kNotConnected,
        // Nothing sent: the store no longer holds the championship's record.
        kNotHeld,
        // Nothing sent: the championship's document was refused when it was read, and storing
        // it would overwrite what the record holds.
        kRefused,
    };

    CChampionshipList();
    ~CChampionshipList() override;
    CChampionshipList(const CChampionshipList&) = delete;
    CChampionshipList& operator=(const CChampionshipList&) = delete;

    // Follows the comm's data store from now on, loading at once when it is connected. The
    // module (the console's main module) logs for the list and its display text closes the
    // pages; neither is owned, and both must outlive the list.
    void Attach(CBaseModule* module, CRMComm* comm);

    // CChampionshipsObserver
    void OnChampionshipsChanged(int32_t kind, CBaseChampionship* record,
                                int64_t requestNumber) override;

    // The walk in display order; GetFirst sorts first. Null at the end.
    Championship::CChampionship* GetFirst();
    Championship::CChampionship* GetNext();
    size_t GetCount() const { return m_championships.size(); }
    Championship::CChampionship* FindByRecordId(int32_t recordId) const;

    // A new championship with a fresh key, not yet the list's: the caller edits it and hands it
    // to SaveChampionship, or drops it.
    std::unique_ptr<Championship::CChampionship> CreateChampionship();
    // Sends the new championship to the server; the list holds it pending from now on.
    SaveResult SaveChampionship(std::unique_ptr<Championship::CChampionship> created);
    // Sends the championship's document to the server: a modification of a held championship,
    // or the addition of a pending one again.
    SaveResult SaveChampionship(Championship::CChampionship& championship);
    // The new championships saved whose echo has not arrived, in the order they were saved.
    size_t GetPendingCount() const { return m_pending.size(); }
    Championship::CChampionship* GetPending(size_t index) const;

    // Takes the championship out of the walk and asks the server to delete its record; it goes
    // for good with the echo. False, with nothing changed, when the list does not walk it or the
    // request cannot be sent.
    bool DeleteChampionship(Championship::CChampionship* championship);
    // Destroys every championship, pending ones included.
    void ClearAll();

    // Observers hear of every change, in the order they were added; adding and removing from
    // inside a notification is allowed.
    void AddObserver(CChampionshipListObserver* observer);
    void RemoveObserver(CChampionshipListObserver* observer);

    // The index page: every championship in display order with its "?action=5&id=<sequence
    // number>" link, and the link to a new championship. UTF-8 HTML.
    std::string BuildIndexHtml();
    // Writes the index page to the file at the path, whole or not at all. Returns 0, or the
    // system's error, which is also logged: the caller tells the operator.
    int WriteIndexHtml(const std::string& path);

    // The text of the index page's "style" element.
    static const std::string& GetIndexStyleSheet();

private:
    struct Pending {
        std::unique_ptr<Championship::CChampionship> championship;
        // Sent, and not known to have been lost on the way.
        bool sent = false;
    };

    // CRMCommObserver
    void OnDisconnected() override;

    Championship::CChampionship* UpdateFromRecord(const CBaseChampionship& record);
    void RemoveByRecordId(uint32_t recordId);
    // A pending championship whose key the record's championship carries has arrived.
    void ResolvePending(const std::string& key);
    void SortForDisplay();
    void NotifyChanged(int32_t kind, Championship::CChampionship* championship);
    void NotifyNotSaved(Championship::CChampionship& championship);
    // The observers as they are, to walk while notifications may change the list of them.
    std::vector<CChampionshipListObserver*> Observers() const { return m_observers; }
    bool HasObserver(const CChampionshipListObserver* observer) const;

    CBaseModule* m_module = nullptr;
    CRMComm* m_comm = nullptr;
    int32_t m_nextSequenceNumber = 1;
    std::vector<CChampionshipListObserver*> m_observers;
    // Walked in display order; every one of them is owned by m_byRecord.
    std::vector<Championship::CChampionship*> m_championships;
    size_t m_cursor = 0;
    // Owns the championships of the records, those whose deletion was sent and has not come
    // back included.
    std::map<uint32_t, std::unique_ptr<Championship::CChampionship>> m_byRecord;
    std::vector<Pending> m_pending;
};
