#pragma once

#include <vector>

class CRMLapView;
class CRMLapViewRow;
class CRMSectionResult;
class CRMTimelinePassing;

// A timing window, lap chart or feed that follows a lap view. Every notification does nothing
// unless overridden; the rows passed are the view's and live at least until the call returns
// (removed rows are freed after it). Called on the thread of the view's comm; an observer may
// detach itself or another from inside a notification.
class CRMLapViewObserver {
public:
    CRMLapViewObserver() = default;
    CRMLapViewObserver(const CRMLapViewObserver&) = delete;
    CRMLapViewObserver& operator=(const CRMLapViewObserver&) = delete;
    // Detaches from every view it watches; a view that loses its last observer so tells the
    // server.
    virtual ~CRMLapViewObserver();

    // The full row list arrived, or the observer attached to a loaded view.
    virtual void OnRowsRefreshed(CRMLapView* /*view*/) {}
    // Rows that entered the sorted list.
    virtual void OnRowsAdded(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& /*rows*/) {}
    // Rows that were read again or moved.
    virtual void OnRowsChanged(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& /*rows*/) {}
    // Rows that left the sorted list; those that left the view are freed after the call.
    virtual void OnRowsRemoved(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& /*rows*/) {}
    // Every row and section result was dropped.
    virtual void OnViewCleared(CRMLapView* /*view*/) {}
    // The view is being destroyed (its comm lost the server or is going); it has already left
    // this observer's list.
    virtual void OnLapViewGone(CRMLapView* /*view*/) {}
    virtual void OnSectionResultAdded(CRMLapView* /*view*/, CRMSectionResult* /*result*/) {}
    virtual void OnSectionResultsRefreshed(CRMLapView* /*view*/) {}
    // A live timeline passing; the record lives only during the call.
    virtual void OnTimelinePassing(CRMLapView* /*view*/, const CRMTimelinePassing& /*passing*/) {}

    // The view's AddObserver and RemoveObserver; nothing for null.
    void AttachLapView(CRMLapView* view);
    void DetachLapView(CRMLapView* view, bool tellServer);
    const std::vector<CRMLapView*>& GetLapViews() const { return m_views; }

private:
    friend class CRMLapView;
    void RememberView(CRMLapView* view);
    void ForgetView(CRMLapView* view);

    std::vector<CRMLapView*> m_views;
};
