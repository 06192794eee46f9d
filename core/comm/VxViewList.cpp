/*
 * Finds, creates and destroys the table views of one client, held by id in an owning map. Both
 * GetView forms end in FindOrCreateView, which returns a matching shared view or has the derived
 * class make one through CreateView. The pointers handed out are not owned by the caller and end
 * with DeleteView, DeleteAllViews or the list.
 */
#include "core/comm/VxViewList.h"

#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"

CVxViewList::~CVxViewList() {
    DeleteAllViews();
}

CVxView* CVxViewList::GetView(const std::string& name, bool isPrivate,
                              const CParameters& parameters, int32_t grouping) {
    return FindOrCreateView(name, isPrivate, parameters, grouping);
}

CVxView* CVxViewList::GetView(const std::string& name, bool isPrivate, int32_t grouping) {
    return FindOrCreateView(name, isPrivate, CParameters(), grouping);
}

CVxView* CVxViewList::FindOrCreateView(const std::string& name, bool isPrivate,
                                       const CParameters& parameters, int32_t grouping) {
    // A private request skips the search, and the search skips private views, so a private view
    // goes only to the request that made it.
    if (!isPrivate) {
        for (const auto& [id, view] : m_views) {
            if (!view->IsPrivate() && view->GetName() == name &&
                view->GetParameters().IsEqual(parameters) && view->GetGrouping() == grouping) {
                return view.get();
            }
        }
    }
    // The counter moves only after CreateView succeeds: if making view 7 fails, the next attempt
    // is numbered 7 again.
    const int32_t id = m_nextViewId;
    std::unique_ptr<CVxView> view = CreateView(name, id, isPrivate, parameters, grouping);
    if (view == nullptr) {
        return nullptr;
    }
    ++m_nextViewId;
    view->SetLogWriter(m_logWriter);
    // Taken before the move into the map, which leaves the local pointer empty.
    CVxView* created = view.get();
    m_views[id] = std::move(view);
    return created;
}

void CVxViewList::DeleteAllViews() {
    // A view's destruction calls its observers, which may ask this list for views; the map is
    // emptied before they hear of it.
    std::map<int32_t, std::unique_ptr<CVxView>> views = std::move(m_views);
    m_views.clear();
    views.clear();
}

void CVxViewList::DeleteView(int32_t id) {
    const auto it = m_views.find(id);
    if (it == m_views.end()) {
        return;
    }
    // Taken out of the map before its observers hear of it, as above.
    std::unique_ptr<CVxView> view = std::move(it->second);
    m_views.erase(it);
    view.reset();
}

bool CVxViewList::IsAnyViewPending() const {
    for (const auto& entry : m_views) {
        if (entry.second->IsWaiting()) {
            return true;
        }
    }
    return false;
}

CVxView* CVxViewList::FindView(int32_t id) const {
    const auto it = m_views.find(id);
    return it != m_views.end() ? it->second.get() : nullptr;
}
