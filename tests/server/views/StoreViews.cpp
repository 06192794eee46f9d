/*
 * Plays the data manager's part towards a loaded store and subscribes clients to views on it. The
 * constructor loads the data set; after that each message method writes an owner id and its
 * records into a buffer and delivers it under a message id, and the mirrors returned by the
 * subscribe methods show the outcome. The order of the writes in each method is the message's
 * layout, so it must match what the store reads.
 */
#include "tests/server/views/StoreViews.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/VxBuffer.h"
#include "server/views/ViewGenerator.h"

#include <utility>

namespace {

template <typename Record>
void PutList(CVxBuffer& buffer, const std::vector<Record>& list) {
    // The count comes first, so an empty list is written as a single 0. Serialize works on a copy,
    // which leaves the caller's records as they were.
    buffer.PutInt32(static_cast<int32_t>(list.size()));
    for (const Record& record : list) {
        Record copy = record;
        copy.Serialize(buffer, false);
    }
}

}  // namespace

namespace {

ServerForms::FullDataSet ClubDay() {
    ServerForms::FullDataSet set;
    set.events = {{StoreViews::kEvent, "Club Day"}};
    // The run has the id that OpenRun and SendAnnouncement write as the owner.
    set.runs = {{StoreViews::kRun, 0x2}};
    return set;
}

}  // namespace

StoreViews::StoreViews() : StoreViews(ClubDay()) {}

// The base class is constructed before m_loopback, so Data() can be used here; the records are
// loaded once the loopback exists.
StoreViews::StoreViews(const ServerForms::FullDataSet& set)
    : m_loopback(CViewGenerator::MakeRegistry(nullptr), &Data()) {
    Load(set);
}

StoreViews::~StoreViews() = default;

CVxView* StoreViews::Subscribe(const std::string& name, uint32_t uniqueId, CParameters parameters) {
    parameters.SetUInt("UniqueID", uniqueId);
    return SubscribeWith(name, parameters);
}

CVxView* StoreViews::SubscribeWith(const std::string& name, const CParameters& parameters) {
    // The first subscription makes the client and later ones reuse it, so Kinds() holds the
    // notifications of all its views together, in order of arrival.
    if (m_client == nullptr) {
        m_client = &m_loopback.AddClient();
    }
    return m_client->Subscribe(name, parameters, &m_observer);
}

CVxView* StoreViews::SubscribeLater(const std::string& name, uint32_t uniqueId) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", uniqueId);
    // Notifications go to an observer of their own, so a late subscription adds nothing to
    // Kinds().
    return m_loopback.AddClient().Subscribe(name, parameters, &m_laterObserver);
}

void StoreViews::OpenRun(const std::vector<CBaseCompetitor>& competitors,
                         const std::vector<CBaseAnnouncement>& announcements) {
    Deliver(DM_OpenRun, [&](CVxBuffer& b) {
        b.PutUInt32(kRun);
        PutList(b, competitors);
        // Written even when empty: the message of a run has both lists, that of an event only the
        // competitors.
        PutList(b, announcements);
    });
}

void StoreViews::OpenEvent(const std::vector<CBaseCompetitor>& competitors) {
    Deliver(DM_OpenEvent, [&](CVxBuffer& b) {
        b.PutUInt32(kEvent);
        PutList(b, competitors);
    });
}

void StoreViews::SendCompetitors(uint16_t id, uint32_t owner,
                                 const std::vector<CBaseCompetitor>& list) {
    Deliver(id, [&](CVxBuffer& b) {
        b.PutUInt32(owner);
        PutList(b, list);
    });
}

void StoreViews::DeleteCompetitors(uint32_t owner, const std::vector<uint32_t>& ids) {
    Deliver(DM_DeleteCompetitor, [&](CVxBuffer& b) {
        b.PutUInt32(owner);
        // The same layout as a list of PutList, but with bare ids in place of records.
        b.PutInt32(static_cast<int32_t>(ids.size()));
        for (const uint32_t id : ids) {
            b.PutUInt32(id);
        }
    });
}

void StoreViews::SendAnnouncement(uint16_t id, const CBaseAnnouncement& announcement) {
    Deliver(id, [&](CVxBuffer& b) {
        b.PutUInt32(kRun);
        CBaseAnnouncement copy = announcement;
        // A single record, with no count before it.
        copy.Serialize(b, false);
    });
}

CBaseCompetitor MakeCompetitor(uint32_t id, const std::string& number, const std::string& className,
                               const std::string& lastName, uint32_t transponder) {
    CBaseCompetitor competitor;
    competitor.SetId(id);
    competitor.SetNumber(number);
    competitor.SetClass(className);
    competitor.SetLastName(lastName);
    // 0 stands for no transponder: the first slot is then not set at all.
    if (transponder != 0) {
        competitor.SetTransponderAt(0, transponder);
    }
    return competitor;
}

CBaseAnnouncement MakeAnnouncement(uint32_t id, int64_t timestamp, uint8_t type,
                                   const std::string& text) {
    CBaseAnnouncement announcement;
    announcement.SetId(id);
    announcement.SetTimestamp(timestamp);
    announcement.SetType(type);
    announcement.SetText(text);
    return announcement;
}
