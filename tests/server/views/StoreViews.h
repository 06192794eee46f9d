#pragma once

#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "tests/core/comm/DataStoreFixture.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/server/views/TestViews.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CVxView;
class CVxViewRow;

// Views over a real record store, as the result manager keeps it: the store is loaded with one
// event (0x80000001), its run 0x40000001 and the merge 0x20000001, and the test plays the data
// manager's messages into it; the views are subscribed through the loopback.
class StoreViews : public DataStoreFixture {
public:
    static constexpr uint32_t kEvent = 0x80000001;
    static constexpr uint32_t kRun = 0x40000001;
    static constexpr uint32_t kMerge = 0x20000001;

    StoreViews();
    // Loaded with the data set given instead.
    explicit StoreViews(const ServerForms::FullDataSet& set);
    ~StoreViews();

    // A client's mirror of the view on the record, with the parameters given besides UniqueID.
    CVxView* Subscribe(const std::string& name, uint32_t uniqueId,
                       CParameters parameters = CParameters());
    // The same with the parameters as given.
    CVxView* SubscribeWith(const std::string& name, const CParameters& parameters);
    // The view as a client of its own subscribes to it now, its kinds not counted.
    CVxView* SubscribeLater(const std::string& name, uint32_t uniqueId);
    // The kinds the mirrors of the client saw, since the last clear.
    std::vector<int32_t>& Kinds() { return m_observer.m_kinds; }

    // The data manager's answer when the event's or run's lists open: the competitors and the
    // announcements (a run's).
    void OpenRun(const std::vector<CBaseCompetitor>& competitors,
                 const std::vector<CBaseAnnouncement>& announcements = {});
    void OpenEvent(const std::vector<CBaseCompetitor>& competitors);
    // A competitor message (DM_AddCompetitor, DM_ModifyCompetitor) of the owner.
    void SendCompetitors(uint16_t id, uint32_t owner, const std::vector<CBaseCompetitor>& list);
    void DeleteCompetitors(uint32_t owner, const std::vector<uint32_t>& ids);
    // An announcement message (DM_AddAnnouncement, DM_ModifyAnnouncement) of the run.
    void SendAnnouncement(uint16_t id, const CBaseAnnouncement& announcement);

    ViewLoopback& Loopback() { return m_loopback; }

private:
    ViewLoopback m_loopback;
    ViewLoopback::Client* m_client = nullptr;
    CountingObserver m_observer;
    CountingObserver m_laterObserver;
};

CBaseCompetitor MakeCompetitor(uint32_t id, const std::string& number, const std::string& className,
                               const std::string& lastName, uint32_t transponder = 0);
CBaseAnnouncement MakeAnnouncement(uint32_t id, int64_t timestamp, uint8_t type,
                                   const std::string& text);
