#pragma once

#include "core/comm/RMLapViewObserver.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

class CRMLapView;
class CRMLapViewRow;

// Passings waiting for an operator's answer, held by row id in the order they came and looked
// up in the lap view when used: a dialog may wait while the view frees its rows, so no row
// pointer outlives the call that gave it. Rows the view removes leave the queue; a reload, a
// cleared or a gone view empties it (the ids may name other passings afterwards). A changed
// row stays only while the keep rule still holds for it. An id is held once.
//
// The queue follows one view; rows the view adds are queued when the admit rule takes them.
// The listener hears every change of the contents. Without widgets.
class LapRowIdQueue : public CRMLapViewObserver {
public:
    using Rule = std::function<bool(const CRMLapViewRow&)>;
    using Listener = std::function<void()>;

    LapRowIdQueue() = default;
    ~LapRowIdQueue() override;

    // Follows this view (null: none) and empties the queue; the view is not owned.
    void Follow(CRMLapView* view);
    CRMLapView* GetView() const { return m_view; }

    // Rows added to the view later that this rule takes are queued; none queues nothing.
    void SetAdmitRule(Rule rule) { m_admit = std::move(rule); }
    // A queued row that changed leaves unless this rule takes it; none keeps every one.
    void SetKeepRule(Rule rule) { m_keep = std::move(rule); }
    void SetListener(Listener listener) { m_listener = std::move(listener); }

    // Queues the id at the end; false when it is queued already.
    bool Add(uint32_t rowId);
    // False when it was not queued.
    bool Remove(uint32_t rowId);
    void Clear();

    bool Contains(uint32_t rowId) const { return m_sequence.count(rowId) != 0; }
    size_t GetCount() const { return m_sequence.size(); }
    bool IsEmpty() const { return m_sequence.empty(); }
    // The oldest id; 0 when empty.
    uint32_t GetFront() const;
    // The ids, oldest first.
    std::vector<uint32_t> GetIds() const;
    // The queued row in the followed view; null when not queued or not in the view.
    CRMLapViewRow* Find(uint32_t rowId) const;
    CRMLapViewRow* FindFront() const { return IsEmpty() ? nullptr : Find(GetFront()); }

    void OnRowsRefreshed(CRMLapView* view) override;
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;

private:
    struct Entry {
        uint32_t rowId;
        uint64_t sequence;
    };

    // Without telling the listener; true when something left.
    bool Erase(uint32_t rowId);
    bool Purge();
    bool IsLive(const Entry& entry) const;
    // Drops the entries of removed ids from the front, and all of them once they outnumber
    // the live ones, so that a removal costs no walk through the order.
    void Tidy();
    void Changed() const;

    CRMLapView* m_view = nullptr;
    // The order, with entries of removed ids among them until tidied.
    std::deque<Entry> m_order;
    // The live ids with the sequence number of their entry in the order.
    std::unordered_map<uint32_t, uint64_t> m_sequence;
    uint64_t m_nextSequence = 0;
    Rule m_admit;
    Rule m_keep;
    Listener m_listener;
};
