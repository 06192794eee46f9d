/*
 * Keeps lap row ids in the order they came in, each at most once, and follows a lap view to add
 * and drop them. m_sequence tells which ids are held and under what number, while m_order gives
 * their order and may still contain entries already removed. Removing an id touches only the map;
 * Tidy then clears the leftovers. The listener is called after the queue is consistent again, once
 * per operation and not per row.
 */
#include "console/timing/LapRowIdQueue.h"

#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"

LapRowIdQueue::~LapRowIdQueue() {
    // Quietly: the listener belongs to an owner that is going too, and may already be gone.
    if (m_view != nullptr) {
        DetachLapView(m_view, true);
    }
}

// The queue is emptied even when the same view is given again; only the detaching and attaching
// are skipped then.
void LapRowIdQueue::Follow(CRMLapView* view) {
    if (view != m_view) {
        if (m_view != nullptr) {
            DetachLapView(m_view, true);
        }
        m_view = view;
        if (m_view != nullptr) {
            AttachLapView(m_view);
        }
    }
    if (Purge()) {
        Changed();
    }
}

bool LapRowIdQueue::Add(uint32_t rowId) {
    // A duplicate id fails here and keeps its old place, and the sequence number is not used up.
    if (!m_sequence.emplace(rowId, m_nextSequence).second) {
        return false;
    }
    m_order.push_back({rowId, m_nextSequence++});
    Changed();
    return true;
}

bool LapRowIdQueue::Remove(uint32_t rowId) {
    if (!Erase(rowId)) {
        return false;
    }
    // Tidy has to run before the listener is told, since GetFront relies on a live entry at the
    // front.
    Tidy();
    Changed();
    return true;
}

void LapRowIdQueue::Clear() {
    if (Purge()) {
        Changed();
    }
}

// An empty queue gives 0.
uint32_t LapRowIdQueue::GetFront() const {
    // Tidy keeps a live entry at the front.
    return m_order.empty() ? 0 : m_order.front().rowId;
}

std::vector<uint32_t> LapRowIdQueue::GetIds() const {
    std::vector<uint32_t> ids;
    ids.reserve(m_sequence.size());
    for (const Entry& entry : m_order) {
        if (IsLive(entry)) {
            ids.push_back(entry.rowId);
        }
    }
    return ids;
}

// An id that is not queued gives null even if the view has such a row.
CRMLapViewRow* LapRowIdQueue::Find(uint32_t rowId) const {
    if (m_view == nullptr || !Contains(rowId)) {
        return nullptr;
    }
    return m_view->FindRow(rowId);
}

void LapRowIdQueue::OnRowsRefreshed(CRMLapView* /*view*/) {
    if (Purge()) {
        Changed();
    }
}

void LapRowIdQueue::OnRowsAdded(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& rows) {
    // Without an admit rule the view's new rows are ignored, and ids come in only through Add.
    if (!m_admit) {
        return;
    }
    bool added = false;
    for (const CRMLapViewRow* row : rows) {
        if (m_admit(*row) && m_sequence.emplace(row->GetId(), m_nextSequence).second) {
            m_order.push_back({row->GetId(), m_nextSequence++});
            added = true;
        }
    }
    if (added) {
        Changed();
    }
}

void LapRowIdQueue::OnRowsChanged(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& rows) {
    if (!m_keep) {
        return;
    }
    bool left = false;
    for (const CRMLapViewRow* row : rows) {
        if (Contains(row->GetId()) && !m_keep(*row)) {
            // Erase stands before the || so that it still runs once left is true; the other way
            // round, only the first row would be erased.
            left = Erase(row->GetId()) || left;
        }
    }
    if (left) {
        Tidy();
        Changed();
    }
}

void LapRowIdQueue::OnRowsRemoved(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& rows) {
    bool left = false;
    for (const CRMLapViewRow* row : rows) {
        left = Erase(row->GetId()) || left;
    }
    if (left) {
        Tidy();
        Changed();
    }
}

void LapRowIdQueue::OnViewCleared(CRMLapView* /*view*/) {
    if (Purge()) {
        Changed();
    }
}

void LapRowIdQueue::OnLapViewGone(CRMLapView* view) {
    // The view has already let go of this observer.
    if (view == m_view) {
        // Forgetting the view keeps Follow and the destructor from detaching from it later.
        m_view = nullptr;
    }
    if (Purge()) {
        Changed();
    }
}

bool LapRowIdQueue::Erase(uint32_t rowId) {
    return m_sequence.erase(rowId) != 0;
}

// Tells whether any id was held, so that callers notify the listener only of a real change. The
// sequence counter runs on.
bool LapRowIdQueue::Purge() {
    const bool held = !m_sequence.empty();
    m_sequence.clear();
    m_order.clear();
    return held;
}

// The number tells a removed entry from a later one with the same id: if id 5 was queued as 3,
// removed and queued again as 8, the map holds 8 and the entry with 3 is dead.
bool LapRowIdQueue::IsLive(const Entry& entry) const {
    const auto found = m_sequence.find(entry.rowId);
    return found != m_sequence.end() && found->second == entry.sequence;
}

void LapRowIdQueue::Tidy() {
    while (!m_order.empty() && !IsLive(m_order.front())) {
        m_order.pop_front();
    }
    // Dead entries behind a live front are left until they outweigh the live ones, which spares a
    // rebuild on each removal. With 10 live ids the rebuild comes at 37 entries, and it keeps
    // their order.
    if (m_order.size() > 2 * m_sequence.size() + 16) {
        std::deque<Entry> live;
        for (const Entry& entry : m_order) {
            if (IsLive(entry)) {
                live.push_back(entry);
            }
        }
        m_order.swap(live);
    }
}

void LapRowIdQueue::Changed() const {
    if (m_listener) {
        m_listener();
    }
}
