/*
 * Keeps the observer's side of its links to views: attaching and detaching change the local list
 * first and then tell the view.
 */
#include "core/comm/VxViewObserver.h"

#include "core/comm/VxView.h"

#include <algorithm>

CVxViewObserver::~CVxViewObserver() {
    // DetachObserver may end in the view's own bookkeeping only; take the list first.
    const std::vector<CVxView*> views = std::move(m_views);
    m_views.clear();
    for (CVxView* view : views) {
        view->DetachObserver(this);
    }
}

bool CVxViewObserver::AttachView(CVxView* view) {
    if (view == nullptr) {
        return false;
    }
    // Attaching twice leaves one entry in the list, though the view is told both times.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
        m_views.push_back(view);
    }
    return view->AttachObserver(this);
}

void CVxViewObserver::DetachView(CVxView* view) {
    if (view == nullptr) {
        return;
    }
    std::erase(m_views, view);
    view->DetachObserver(this);
}
