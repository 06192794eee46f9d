#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CParameters;
class CVxLogWriter;
class CVxView;

// The table views one client holds, by id. It hands out views by name, shares a view among all
// who ask for the same one, numbers the views and owns them. The view of a private request is
// never shared.
class CVxViewList {
public:
    CVxViewList() = default;
    CVxViewList(const CVxViewList&) = delete;
    CVxViewList& operator=(const CVxViewList&) = delete;
    // Deletes every view.
    virtual ~CVxViewList();

    // A view for a caller: a registered shared view of the same name, an equal parameter set and
    // the same grouping flag, or else a new one.
    CVxView* GetView(const std::string& name, bool isPrivate, const CParameters& parameters,
                     int32_t grouping);
    CVxView* GetView(const std::string& name, bool isPrivate, int32_t grouping);
    CVxView* FindOrCreateView(const std::string& name, bool isPrivate,
                              const CParameters& parameters, int32_t grouping);

    // Deletes every view (their observers hear of it); the id counter keeps its value.
    void DeleteAllViews();
    // Deletes the view of the id (its observers hear of it); nothing for an id no view has.
    void DeleteView(int32_t id);
    // True while a registered view waits for its first full row set.
    bool IsAnyViewPending() const;
    // Null for an id no view has.
    CVxView* FindView(int32_t id) const;
    size_t GetViewCount() const { return m_views.size(); }

    // The writer that the views created from now on log through.
    void SetLogWriter(CVxLogWriter* logWriter) { m_logWriter = logWriter; }

protected:
    // Makes the view object; the client that talks to the server makes views that subscribe.
    virtual std::unique_ptr<CVxView> CreateView(const std::string& name, int32_t id, bool isPrivate,
                                                const CParameters& parameters,
                                                int32_t grouping) = 0;

    // The id of the next view; the owner sets where numbering starts.
    int32_t m_nextViewId = 0;

private:
    std::map<int32_t, std::unique_ptr<CVxView>> m_views;
    CVxLogWriter* m_logWriter = nullptr;
};
