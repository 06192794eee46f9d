/*
 * Keeps an observer's record of its lists and each list's record of the observer in step, so that
 * either side can go first.
 */
#include "console/championship/ChampionshipListObserver.h"

#include "console/championship/ChampionshipList.h"

#include <algorithm>

CChampionshipListObserver::~CChampionshipListObserver() {
    // Detach erases the last entry on each pass, which is what ends the loop.
    while (!m_lists.empty()) {
        Detach(m_lists.back());
    }
}

void CChampionshipListObserver::Attach(CChampionshipList* list) {
    if (list == nullptr || std::find(m_lists.begin(), m_lists.end(), list) != m_lists.end()) {
        return;
    }
    m_lists.push_back(list);
    list->AddObserver(this);
}

void CChampionshipListObserver::Detach(CChampionshipList* list) {
    const auto found = std::find(m_lists.begin(), m_lists.end(), list);
    if (found == m_lists.end()) {
        return;
    }
    m_lists.erase(found);
    list->RemoveObserver(this);
}

void CChampionshipListObserver::ForgetList(CChampionshipList* list) {
    // Erases without calling the list back.
    m_lists.erase(std::remove(m_lists.begin(), m_lists.end(), list), m_lists.end());
}
