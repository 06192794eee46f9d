/*
 * Keeps lap rows in numbered places, with an index from row id to place. Removing a row frees its
 * place without shifting the others, and a later new row reuses it.
 */
#include "core/comm/RMLapRowStore.h"

CRMLapViewRow* CRMLapRowStore::Find(uint32_t rowId) const {
    const uint32_t place = m_byId.Find(rowId);
    return place != kNoPlace ? &m_places[place] : nullptr;
}

CRMLapViewRow& CRMLapRowStore::Put(const RMLapRow& fields, bool& added) {
    uint32_t place = m_byId.Find(fields.rowId);
    added = place == kNoPlace;
    if (!added) {
        CRMLapViewRow& row = m_places[place];
        // A known id is overwritten where it stands, so its place and the index stay valid.
        row = CRMLapViewRow(fields);
        return row;
    }
    if (!m_free.empty()) {
        // The place freed last is reused first: after places 1 and 3 are freed in that order, the
        // next new row takes 3.
        place = m_free.back();
        m_free.pop_back();
        m_places[place] = CRMLapViewRow(fields);
        m_held[place] = true;
    } else {
        place = static_cast<uint32_t>(m_places.GetCount());
        m_places.Add(CRMLapViewRow(fields));
        m_held.push_back(true);
    }
    m_byId.Set(fields.rowId, place);
    return m_places[place];
}

bool CRMLapRowStore::Remove(uint32_t rowId) {
    const uint32_t place = m_byId.Find(rowId);
    if (place == kNoPlace) {
        return false;
    }
    m_byId.Erase(rowId, place);
    // The place keeps no link to a competitor that may go meanwhile.
    m_places[place] = CRMLapViewRow();
    m_held[place] = false;
    m_free.push_back(place);
    return true;
}

void CRMLapRowStore::Clear() {
    m_places.Clear();
    // Assigning a new vector also gives up the old capacity, which clear() would keep.
    m_held = std::vector<bool>();
    m_free = std::vector<uint32_t>();
    m_byId.Release();
}
