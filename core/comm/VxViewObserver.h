#pragma once

#include <cstdint>
#include <vector>

class CVxView;

// Something that shows or feeds a table view: a list, a feed, an exporter. The view calls it
// synchronously, on the view's thread, in the order in which the observers attached.
class CVxViewObserver {
public:
    // The change kinds of a row update.
    static constexpr int32_t kAllRows = 0;
    static constexpr int32_t kRowsAdded = 1;
    static constexpr int32_t kRowsModified = 2;
    static constexpr int32_t kRowsRemoved = 3;

    CVxViewObserver() = default;
    CVxViewObserver(const CVxViewObserver&) = delete;
    CVxViewObserver& operator=(const CVxViewObserver&) = delete;
    // Detaches from every view it watches.
    virtual ~CVxViewObserver();

    // The columns were read (the rows are gone until the next full view), or the observer has
    // just attached to a view with columns.
    virtual void OnViewColumnsChanged(CVxView* /*view*/) {}
    // Start of a row update, before anything changes.
    virtual void OnViewRowsChanging(int32_t /*kind*/, CVxView* /*view*/) {}
    // End of a row update; the view's changed rows (kinds 0 to 2) or removed rows (kind 3) are
    // those the update touched. Removed rows are still whole during the call.
    virtual void OnViewRowsChanged(int32_t kind, CVxView* view) = 0;
    // The view is being destroyed; it has already left this observer's list.
    virtual void OnViewDestroyed(CVxView* /*view*/) {}

    // Watches the view (nothing for null); returns what the view's AttachObserver returns.
    bool AttachView(CVxView* view);
    // Stops watching the view (nothing for null).
    void DetachView(CVxView* view);

    const std::vector<CVxView*>& GetViews() const { return m_views; }

private:
    friend class CVxView;

    std::vector<CVxView*> m_views;
};
