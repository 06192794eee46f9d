#pragma once

#include "server/results/ViewRequests.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseDataCommInterface;
class CBaseModule;
class CBaseView;
class CParameters;
class CPracticeTable;

// The result manager's registry of named views. It answers which names exist (0x8020), creates a
// view when a client subscribes (0x8021) to a name with a parameter set no view has yet, lets
// later clients with the same name and an equal set share it, and deletes a view with its last
// subscriber (0x8022, or the client's loss).
//
// A subscription is one (address, handle): subscribing again with the same pair ends the earlier
// subscription first, so a client never holds a view twice and a view never outlives its
// clients. Requests that cannot be read whole are refused with a log line and answered with
// nothing. Each view created and deleted is logged (category "views") with the number of views
// then held.
//
// Used on the result manager's thread; nothing is locked.
class CViewGenerator : public CViewRequests {
public:
    // Makes a view of one class, constructed but not yet initialised; null when it cannot.
    using Creator =
        std::function<std::unique_ptr<CBaseView>(CBaseModule*, CBaseDataCommInterface*)>;
    // Names in ascending byte order.
    using Registry = std::map<std::string, Creator>;

    static constexpr const char* kLogCategory = "views";
    static constexpr uint8_t kLevelViews = 50;
    static constexpr uint8_t kLevelRefused = 10;

    // The names of the views built so far. None is owned; the practice table goes to the
    // practice views.
    CViewGenerator(CBaseModule* owner, CBaseDataCommInterface* data, CPracticeTable* practice);
    // The given names instead (tests).
    CViewGenerator(CBaseModule* owner, CBaseDataCommInterface* data, Registry registry);
    // Deletes every view.
    ~CViewGenerator() override;
    CViewGenerator(const CViewGenerator&) = delete;
    CViewGenerator& operator=(const CViewGenerator&) = delete;

    static Registry MakeRegistry(CPracticeTable* practice);

    // CViewRequests.
    std::unique_ptr<CMessage> OnMessage(CMessage& message) override;
    void RemoveSubscriber(uint16_t module, uint32_t process, ComputerId computer,
                          int64_t handle) override;
    void DeleteAllViews() override;

    // The first view, in creation order, of the name (byte for byte) and an equal parameter set.
    CBaseView* FindView(const std::string& name, const CParameters& parameters) const;
    void DeleteView(CBaseView* view);

    size_t GetViewCount() const { return m_views.size(); }
    CBaseView* GetView(size_t index) const {
        return index < m_views.size() ? m_views[index].get() : nullptr;
    }
    const Registry& GetRegistry() const { return m_registry; }

private:
    std::unique_ptr<CMessage> ListViews(const CMessage& request) const;
    void Subscribe(CMessage& request);
    void Unsubscribe(CMessage& request);
    // Ends the (address, handle) subscription in every view but `keep`.
    void EndSubscription(const CMessage& request, uint32_t handle, const CBaseView* keep);
    void DeleteViewsWithoutSubscribers();
    void SendRelease(const CMessage& request, const std::string& name, uint32_t handle);
    void Log(const char* what, const std::string& name);
    void Refuse(const CMessage& request, const char* what);

    CBaseModule* m_owner;
    CBaseDataCommInterface* m_data;
    std::vector<std::unique_ptr<CBaseView>> m_views;
    Registry m_registry;
};
