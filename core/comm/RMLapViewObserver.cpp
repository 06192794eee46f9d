/*
 * Keeps an observer's view list in step with its views: attaching and detaching go through the
 * view, while m_views changes only in RememberView and ForgetView, which CRMLapView reaches as a
 * friend.
 */
#include "core/comm/RMLapViewObserver.h"

#include "core/comm/RMLapView.h"

#include <algorithm>

CRMLapViewObserver::~CRMLapViewObserver() {
    while (!m_views.empty()) {
        // Relies on each detach taking the view out of m_views through ForgetView; the front is
        // read anew because the list changes underneath.
        DetachLapView(m_views.front(), true);
    }
}

void CRMLapViewObserver::AttachLapView(CRMLapView* view) {
    if (view != nullptr) {
        view->AddObserver(this);
    }
}

void CRMLapViewObserver::DetachLapView(CRMLapView* view, bool tellServer) {
    if (view != nullptr) {
        view->RemoveObserver(this, tellServer);
    }
}

void CRMLapViewObserver::RememberView(CRMLapView* view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
        m_views.push_back(view);
    }
}

void CRMLapViewObserver::ForgetView(CRMLapView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}
