#pragma once

#include <cstdint>
#include <vector>

namespace Championship {
class CChampionship;
}

class CChampionshipList;

// What a championship window hears from the championship list. It leaves every list it is
// attached to when it is destroyed. User interface thread.
class CChampionshipListObserver {
public:
    CChampionshipListObserver() = default;
    CChampionshipListObserver(const CChampionshipListObserver&) = delete;
    CChampionshipListObserver& operator=(const CChampionshipListObserver&) = delete;
    virtual ~CChampionshipListObserver();

    // The list changed: kind 0 all replaced, 1 added, 2 modified, 3 removed. The championship is
    // the one added or modified, null for the other kinds.
    virtual void OnChampionshipListChanged(int32_t kind,
                                           Championship::CChampionship* championship) = 0;
    // A new championship that was sent to the server has not come back and cannot any more: the
    // link went. The list keeps it for the operator to save again.
    virtual void OnChampionshipNotSaved(Championship::CChampionship& championship) = 0;

    // Records the list (once) and adds this observer to it; nothing for null.
    void Attach(CChampionshipList* list);
    // Forgets the list and removes this observer from it.
    void Detach(CChampionshipList* list);

private:
    friend class CChampionshipList;
    // Called by a list that goes away while this observer is attached.
    void ForgetList(CChampionshipList* list);

    std::vector<CChampionshipList*> m_lists;
};
