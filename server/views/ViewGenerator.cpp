/*
 * Creates, shares and deletes the views that clients subscribe to. A request names a view and its
 * parameters; clients that ask for the same pair share one view, which is made by the registry's
 * creator for the first of them and deleted once its last subscriber is gone. A subscription is
 * known by module, process, computer and handle, and a handle serves one view at a time. Deleting
 * goes through DeleteView, so each removal from the list is logged.
 */
#include "server/views/ViewGenerator.h"

#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/views/AnnouncementView.h"
#include "server/views/AtTheLineView.h"
#include "server/views/BaseView.h"
#include "server/views/CombinedCompetitorView.h"
#include "server/views/CompetitorClassView.h"
#include "server/views/CompetitorView.h"
#include "server/views/DebugLapView.h"
#include "server/views/DriverResultView.h"
#include "server/views/DriverView.h"
#include "server/views/EventClassView.h"
#include "server/views/EventScheduleView.h"
#include "server/views/EventView.h"
#include "server/views/FlagInfoView.h"
#include "server/views/InfoView.h"
#include "server/views/LapchartView.h"
#include "server/views/LapsOfCompetitorView.h"
#include "server/views/LapsOfCompetitorViewEx.h"
#include "server/views/LaptimesView.h"
#include "server/views/LeaderView.h"
#include "server/views/MergeInfoView.h"
#include "server/views/MergeResultsView.h"
#include "server/views/MergeView.h"
#include "server/views/PitStopInfoView.h"
#include "server/views/PracticeInfoView.h"
#include "server/views/PracticeTopView.h"
#include "server/views/PracticeView.h"
#include "server/views/PrintFooterView.h"
#include "server/views/PrintHeaderView.h"
#include "server/views/QualifyResultByClassView.h"
#include "server/views/QualifyResultView.h"
#include "server/views/RaceResultByClassView.h"
#include "server/views/RaceResultView.h"
#include "server/views/ResultOfLapView.h"
#include "server/views/ResultView.h"
#include "server/views/RunInfoView.h"
#include "server/views/RunView.h"
#include "server/views/SequencerView.h"
#include "server/views/TrackResultView.h"
#include "server/views/TrackView.h"
#include "server/views/TxTranslationView.h"
#include "server/views/UnrelatedTxView.h"

#include <algorithm>
#include <cstdio>
#include <utility>

// Builds the full registry and passes it on to the other constructor, which takes any registry and
// so can serve a smaller or different set of views.
CViewGenerator::CViewGenerator(CBaseModule* owner, CBaseDataCommInterface* data,
                               CPracticeTable* practice)
    : CViewGenerator(owner, data, MakeRegistry(practice)) {}

CViewGenerator::CViewGenerator(CBaseModule* owner, CBaseDataCommInterface* data, Registry registry)
    : m_owner(owner), m_data(data), m_registry(std::move(registry)) {}

CViewGenerator::~CViewGenerator() {
    // Runs while the members still exist. Each deletion writes to the log through the owner, so a
    // given owner must outlive the generator.
    DeleteAllViews();
}

namespace {

template <typename TView>
CViewGenerator::Creator CreatorOf() {
    // Captures nothing: the owner and the data store are handed in at creation, so a view class
    // needs only a constructor with these two arguments.
    return [](CBaseModule* owner, CBaseDataCommInterface* data) {
        return std::make_unique<TView>(owner, data);
    };
}

// The three announcement names differ only in the types they show.
CViewGenerator::Creator AnnouncementCreator(uint32_t typeMask) {
    return [typeMask](CBaseModule* owner, CBaseDataCommInterface* data) {
        return std::make_unique<CAnnouncementView>(owner, data, typeMask);
    };
}

// The practice views all show the server's one practice table.
template <typename TView>
CViewGenerator::Creator PracticeCreatorOf(CPracticeTable* practice) {
    // The pointer is copied into the creator and used for each practice view made later, so the
    // practice table must outlive the registry and those views.
    return [practice](CBaseModule* owner, CBaseDataCommInterface* data) {
        return std::make_unique<TView>(owner, data, practice);
    };
}

}  // namespace

// The names are what clients send to subscribe and what ListViews returns, so renaming an entry
// turns away clients that use the old name. Two names may share a class, as the two print headers
// do; the view is told its own name by Initialize.
CViewGenerator::Registry CViewGenerator::MakeRegistry(CPracticeTable* practice) {
    // Each view joins the registry when its class is built.
    return Registry{
        {"lgView_Results", CreatorOf<CResultView>()},
        {"lgView_QualifyResults", CreatorOf<CQualifyResultView>()},
        {"lgView_RaceResults", CreatorOf<CRaceResultView>()},
        {"lgView_QualifyResultsByClass", CreatorOf<CQualifyResultByClassView>()},
        {"lgView_RaceResultsByClass", CreatorOf<CRaceResultByClassView>()},
        {"lgView_RunInfo", CreatorOf<CRunInfoView>()},
        {"lgView_Competitors", CreatorOf<CCompetitorView>()},
        {"lgView_CompetitorClass", CreatorOf<CCompetitorClassView>()},
        {"lgView_Announcements", AnnouncementCreator(CAnnouncementView::kAllTypes)},
        {"lgView_RaceControlMessages",
         AnnouncementCreator(CAnnouncementView::kRaceControlMessages)},
        {"lgView_OfficialMessage", AnnouncementCreator(CAnnouncementView::kOfficialMessages)},
        {"lgView_Tracks", CreatorOf<CTrackView>()},
        {"lgView_Events", CreatorOf<CEventView>()},
        {"lgView_Runs", CreatorOf<CRunView>()},
        {"lgView_Merges", CreatorOf<CMergeView>()},
        {"lgView_TxTranslations", CreatorOf<CTxTranslationView>()},
        {"lgView_Info", CreatorOf<CInfoView>()},
        {"lgView_FlagInfo", CreatorOf<CFlagInfoView>()},
        {"lgView_PrintHeader", CreatorOf<CPrintHeaderView>()},
        {"lgView_PrintEventHeader", CreatorOf<CPrintHeaderView>()},
        {"lgView_PrintFooter", CreatorOf<CPrintFooterView>()},
        {"lgView_AtTheLine", CreatorOf<CAtTheLineView>()},
        {"lgView_UnrelatedTx", CreatorOf<CUnrelatedTxView>()},
        {"lgView_Sequencer", CreatorOf<CSequencerView>()},
        {"lgView_MergeResults", CreatorOf<CMergeResultsView>()},
        {"lgView_MergeInfo", CreatorOf<CMergeInfoView>()},
        {"lgView_Practice", PracticeCreatorOf<CPracticeView>(practice)},
        {"lgView_PracticeTop", PracticeCreatorOf<CPracticeTopView>(practice)},
        {"lgView_PracticeInfo", PracticeCreatorOf<CPracticeInfoView>(practice)},
        {"lgView_CombinedCompetitors", CreatorOf<CCombinedCompetitorView>()},
        {"lgView_EventSchedule", CreatorOf<CEventScheduleView>()},
        {"lgView_EventClass", CreatorOf<CEventClassView>()},
        {"lgView_LapTimes", CreatorOf<CLaptimesView>()},
        {"lgView_LapsOfComp", CreatorOf<CLapsOfCompetitorView>()},
        {"lgView_LapsOfCompEx", CreatorOf<CLapsOfCompetitorViewEx>()},
        {"lgView_DebugLap", CreatorOf<CDebugLapView>()},
        {"lgView_ResultsOfLap", CreatorOf<CResultOfLapView>()},
        {"lgView_Lapchart", CreatorOf<CLapchartView>()},
        {"lgView_LeaderInfo", CreatorOf<CLeaderView>()},
        {"lgView_PitInfo", CreatorOf<CPitStopInfoView>()},
        {"lgView_TrackResult", CreatorOf<CTrackResultView>()},
        {"lgView_DriverCompetitors", CreatorOf<CDriverView>()},
        {"lgView_DriverResults", CreatorOf<CDriverResultView>()},
    };
}

// ---------------------------------------------------------------------------------------------
// Requests

std::unique_ptr<CMessage> CViewGenerator::OnMessage(CMessage& message) {
    // Only the list is answered by a returned message. Subscribing and releasing send their
    // answers on their own, and unknown ids are ignored.
    switch (message.GetId()) {
        case RM_ViewList:
            return ListViews(message);
        case RM_ViewSubscribe:
            Subscribe(message);
            return nullptr;
        case RM_ViewRelease:
            Unsubscribe(message);
            return nullptr;
        default:
            return nullptr;
    }
}

std::unique_ptr<CMessage> CViewGenerator::ListViews(const CMessage& request) const {
    auto reply = std::make_unique<CMessage>(RM_ViewList, request);
    // The count goes first so that the receiver knows how many names to read.
    reply->PutInt32(static_cast<int32_t>(m_registry.size()));
    for (const auto& [name, creator] : m_registry) {
        reply->PutString(name);
    }
    return reply;
}

void CViewGenerator::Subscribe(CMessage& request) {
    std::string name;
    uint32_t handle = 0;
    CParameters parameters;
    request.GetString(name).GetUInt32(handle);
    // The parameters are read only if the name and handle could be, and the second test catches a
    // failure in either part. A refused request leaves existing subscriptions as they were.
    if (!request.Failed()) {
        parameters.Serialize(request, true);
    }
    if (request.Failed()) {
        Refuse(request, "subscription");
        return;
    }
    const auto entry = m_registry.find(name);
    if (entry == m_registry.end()) {
        // An unknown name still ends what the handle was subscribed to, and the release tells the
        // client that the handle has no view.
        EndSubscription(request, handle, nullptr);
        SendRelease(request, name, handle);
        return;
    }
    // Looked up before the old subscription is ended, so that this view can be spared. If a client
    // repeats its own subscription as the only subscriber, ending it here too would delete the
    // view that this pointer refers to.
    CBaseView* view = FindView(name, parameters);
    // The client's handle now names this view only.
    EndSubscription(request, handle, view);
    if (view == nullptr) {
        std::unique_ptr<CBaseView> created = entry->second(m_owner, m_data);
        if (created == nullptr) {
            return;
        }
        created->Initialize(parameters, name);
        // The pointer is taken before the move and stays good, since moving the unique_ptr or
        // growing the list does not move the view itself.
        view = created.get();
        m_views.push_back(std::move(created));
        Log("Created", name);
    }
    // Columns go before rows because a client needs them to make sense of the cells. Both go only
    // to this client; the view's other subscribers already have them.
    const CClient& client = view->AddSubscriber(request, handle);
    view->SendColumns(client);
    view->SendAllRows(client);
}

void CViewGenerator::Unsubscribe(CMessage& request) {
    std::string name;
    uint32_t handle = 0;
    request.GetString(name).GetUInt32(handle);
    if (request.Failed()) {
        Refuse(request, "unsubscription");
        return;
    }
    // The subscription is found by its source and handle alone, in whichever view it is. The name
    // is only sent back, and the release goes out even if the handle had no subscription.
    RemoveSubscriber(request.GetSourceModule(), request.GetSourceProcess(),
                     request.GetSourceComputer(), handle);
    SendRelease(request, name, handle);
}

// Ends the handle's subscription in every view but `keep`; with a null `keep`, in all of them.
void CViewGenerator::EndSubscription(const CMessage& request, uint32_t handle,
                                     const CBaseView* keep) {
    bool ended = false;
    for (const auto& view : m_views) {
        if (view.get() != keep &&
            view->FindSubscriber(request.GetSourceModule(), request.GetSourceProcess(),
                                 request.GetSourceComputer(), handle) != nullptr) {
            view->RemoveSubscriber(request.GetSourceModule(), request.GetSourceProcess(),
                                   request.GetSourceComputer(), handle);
            ended = true;
        }
    }
    // Views are deleted after the loop, as erasing from the list inside it would invalidate its
    // iterators. If nothing ended, no view can have become empty here.
    if (ended) {
        DeleteViewsWithoutSubscribers();
    }
}

void CViewGenerator::SendRelease(const CMessage& request, const std::string& name,
                                 uint32_t handle) {
    // Without an owner there is no kernel to send through, so the client gets no release.
    if (m_owner == nullptr) {
        return;
    }
    auto release =
        std::make_unique<CMessage>(RM_ViewRelease, request.GetSourceModule(),
                                   request.GetSourceProcess(), request.GetSourceComputer());
    release->PutString(name).PutUInt32(handle);
    m_owner->KernelSendMessage(std::move(release));
}

// ---------------------------------------------------------------------------------------------
// Views

CBaseView* CViewGenerator::FindView(const std::string& name, const CParameters& parameters) const {
    // Both name and parameters must match: the same view name with another filter is a view of its
    // own.
    for (const auto& view : m_views) {
        if (view->GetName() == name && view->GetParameters().IsEqual(parameters)) {
            return view.get();
        }
    }
    return nullptr;
}

void CViewGenerator::DeleteView(CBaseView* view) {
    // The pointer is only compared until it is found in the list, so one that is not held changes
    // nothing.
    const auto held = std::find_if(m_views.begin(), m_views.end(), [view](const auto& candidate) {
        return candidate.get() == view;
    });
    if (held == m_views.end()) {
        return;
    }
    // Copied first, because erasing destroys the view along with its name. The log line comes
    // after the erase, so its count leaves this view out: deleting the only one reports 0 views
    // held.
    const std::string name = view->GetName();
    m_views.erase(held);
    Log("Deleted", name);
}

void CViewGenerator::RemoveSubscriber(uint16_t module, uint32_t process, ComputerId computer,
                                      int64_t handle) {
    // The handle is tried in each view, and the empty ones are cleared once all have been visited.
    for (const auto& view : m_views) {
        view->RemoveSubscriber(module, process, computer, handle);
    }
    DeleteViewsWithoutSubscribers();
}

void CViewGenerator::DeleteViewsWithoutSubscribers() {
    // Collected first and deleted afterwards, because DeleteView erases from the list this loop
    // walks. The plain pointers stay valid, as each deletion destroys only its own view.
    std::vector<CBaseView*> empty;
    for (const auto& view : m_views) {
        if (view->GetSubscriberCount() == 0) {
            empty.push_back(view.get());
        }
    }
    for (CBaseView* view : empty) {
        DeleteView(view);
    }
}

void CViewGenerator::DeleteAllViews() {
    // The last view is in the list by definition, so DeleteView removes one on each pass and the
    // loop ends. Views go in reverse order of creation.
    while (!m_views.empty()) {
        DeleteView(m_views.back().get());
    }
}

void CViewGenerator::Log(const char* what, const std::string& name) {
    if (m_owner == nullptr) {
        return;
    }
    // The count is taken at the time of the call, so callers change the list first and log
    // afterwards.
    m_owner->WriteLog(kLogCategory,
                      std::string(what) + " view " + name + " (" + std::to_string(m_views.size()) +
                          " views held)",
                      kLevelViews, 0);
}

void CViewGenerator::Refuse(const CMessage& request, const char* what) {
    if (m_owner == nullptr) {
        return;
    }
    char text[160];
    // Reports only the message id and the sending module, since the name and handle may not have
    // been read. snprintf cuts the text to the buffer if it should ever be longer.
    std::snprintf(text, sizeof text,
                  "Refused a short or corrupt view %s (0x%04X) from module 0x%04X", what,
                  request.GetId(), request.GetSourceModule());
    m_owner->WriteLog(kLogCategory, text, kLevelRefused, 0);
}
