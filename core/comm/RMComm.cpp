/*
 * Puts the store, the views and the observers held by a bridge object behind one interface.
 * Incoming messages enter at HandleMessage, which hands them by id to a run, a lap view, a view or
 * the bridge. Calls for data go down to the store, often after an owner id has been turned into
 * its track, event, run or merge, and an unknown owner gives null or no action. The class itself
 * owns the lap views, keyed by run id, and the passings waiting for CommitPassings. The views
 * point to the bridge, so they must go before it does.
 */
#include "core/comm/RMComm.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMCommObserver.h"
#include "core/comm/RMData.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMView.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/PayloadFields.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/ConversionHelper.h"
#include "core/model/ModifyPassing.h"
#include "core/model/RecordMessages.h"

#include <charconv>

namespace {

constexpr uint16_t kResultManagerModule = 5;

// The first element of the vector whose id is the id, or null.
template <typename T>
T* FindById(CObjectVector<T>& records, uint32_t id) {
    for (size_t i = 0; i < records.GetCount(); ++i) {
        if (records.GetAt(i)->GetId() == id) {
            return records.GetAt(i);
        }
    }
    return nullptr;
}

}  // namespace

// The bridge is built first because the body reaches the store through it. Attaching there brings
// run changes to OnRunsChanged, which keeps the lap views in step with the runs.
CRMComm::CRMComm(CBaseModule* owner, int32_t greetingFlag)
    : m_owner(owner), m_bridge(std::make_unique<CRMData>(owner, this, greetingFlag)) {
    CRunsObserver::Attach(&m_bridge->GetStore());
    // The first comm of the process gives the unit converter its settings.
    CConversionHelper::Instance(this);
}

// The order counts: the views were built with a raw pointer to the bridge, so they go while it is
// alive, then the observers drop their pointer to this comm, and the store lets go of it last.
CRMComm::~CRMComm() {
    CConversionHelper::DestroyInstanceOf(this);
    DeleteAllViews();
    DropLapViews();
    m_pendingPassings.clear();
    // Undoes the RememberComm of AddObserver, so an observer that outlives the comm does not keep
    // a dead one.
    m_bridge->GetObservers().ForEach(
        [this](CRMCommObserver* observer) { observer->ForgetComm(this); });
    CRunsObserver::Detach(&m_bridge->GetStore());
}

// Connection and messages.

void CRMComm::OnServerConnection(uint16_t moduleId, uint32_t process, uint64_t computer,
                                 bool connected) {
    m_bridge->GetStore().OnServerConnection(moduleId, process, computer, connected);
}

bool CRMComm::IsConnected() const {
    return m_bridge->GetStore().IsConnected();
}

// Sorts by message id. The close id is taken out of the lap view range, so it falls through to the
// later branches, and the piece message is tested on its own beside that range. An id that fits
// none of the groups goes to the bridge.
void CRMComm::HandleMessage(CMessage& message) {
    const uint16_t id = message.GetId();
    if (id == DM_GetPassings || id == DM_AddPassings || id == DM_ModifyPassings) {
        RoutePassingMessage(message);
    } else if ((id >= RM_LapRows && id <= RM_SectionResults && id != RM_LapViewClose) ||
               id == RM_LapRowsPiece) {
        RouteLapViewMessage(message);
    } else if (id == RM_ViewList) {
        ReadViewList(message);
    } else if (id >= RM_ViewSubscribe && id <= RM_ViewRowsRemoved) {
        RouteViewMessage(message);
    } else {
        m_bridge->HandleMessage(message);
    }
}

// A passing message for a run the store does not hold is dropped without a log entry; an
// unreadable run id is logged. The message is not set back here before the run reads on, unlike in
// RouteLapViewMessage.
void CRMComm::RoutePassingMessage(CMessage& message) {
    DMRecordId run;
    if (!run.ReadFrom(message)) {
        LogRefusedMessage(m_owner, message, "run passing");
        return;
    }
    if (CRun* held = m_bridge->GetStore().FindRun(run.id)) {
        held->HandleMessage(message);
    }
}

void CRMComm::RouteLapViewMessage(CMessage& message) {
    uint32_t runId = 0;
    message.GetUInt32(runId);
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "lap view");
        return;
    }
    // FindLapView rather than GetLapView: rows for a run that has no open view are ignored and do
    // not create one.
    CRMLapView* view = FindLapView(runId);
    if (view == nullptr) {
        return;
    }
    // The view reads the whole payload, run id included.
    message.SetPosition(0);
    view->HandleMessage(message);
}

// Reads the names into a local list first, so a message that fails halfway leaves the known names
// as they were. The arrival of a good list is also the signal on which the observers are told that
// the data is ready.
void CRMComm::ReadViewList(CMessage& message) {
    std::vector<std::string> names;
    uint32_t count = 0;
    // Every name takes at least its 4-byte length.
    if (ReadCappedCount(message, count, sizeof(uint32_t))) {
        // The list is sized only after the count has passed the cap: with at least 4 bytes for
        // each name, 40 bytes can hold no more than 10.
        names.resize(count);
        for (std::string& name : names) {
            message.GetString(name);
        }
    }
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "view list");
        return;
    }
    // The answer to a request of a connection the server has let go since (it resets its
    // clients when the field names or the transponder usage change): the store is empty or
    // being read again, and the observers would build on nothing. The new connection's full
    // data set asks again.
    if (!m_bridge->IsLoaded()) {
        return;
    }
    m_viewNames.insert(m_viewNames.end(), names.begin(), names.end());
    // Looked up once before the loop, so the observers are given the same run. OnDataReady comes
    // first for each of them, and OnCurrentRun is left out when there is no current run.
    CRun* current = m_bridge->GetStore().GetCurrentRun();
    m_bridge->GetObservers().ForEach([current](CRMCommObserver* observer) {
        observer->OnDataReady();
        if (current != nullptr) {
            observer->OnCurrentRun(current);
        }
    });
}

void CRMComm::RouteViewMessage(CMessage& message) {
    const uint16_t id = message.GetId();
    // A release carries the view's name before its id, while the other view messages start with
    // the id, so it is read in a branch of its own.
    if (id == RM_ViewRelease) {
        std::string name;
        int32_t viewId = 0;
        message.GetString(name).GetInt32(viewId);
        if (message.Failed()) {
            LogRefusedMessage(m_owner, message, "view");
            return;
        }
        DeleteView(viewId);
        return;
    }
    int32_t viewId = 0;
    message.GetInt32(viewId);
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "view");
        return;
    }
    // A message for a view that is not held is ignored without a log entry.
    CVxView* view = FindView(viewId);
    if (view == nullptr) {
        return;
    }
    // The view reads on from behind the id, as the position is not set back here. The flag true
    // stands for reading, the reverse of the false with which CommitPassings writes its records.
    switch (id) {
        case RM_ViewSubscribe:
            view->SerializeColumns(message, true);
            break;
        case RM_ViewAllRows:
            view->Serialize(message, true);
            break;
        case RM_ViewRowsAdded:
            view->ApplyAddedRows(message);
            break;
        case RM_ViewRowsModified:
            view->ApplyModifiedRows(message);
            break;
        case RM_ViewRowsRemoved:
            view->ApplyRemovedRows(message);
            break;
        default:
            break;
    }
}

// The view gets a plain pointer to the bridge, so it must be destroyed before the bridge is; the
// destructor sees to that with DeleteAllViews.
std::unique_ptr<CVxView> CRMComm::CreateView(const std::string& name, int32_t id, bool isPrivate,
                                             const CParameters& parameters, int32_t grouping) {
    return std::make_unique<CRMView>(name, id, isPrivate, parameters, grouping, m_bridge.get());
}

void CRMComm::OnConnectionLost() {
    DeleteAllViews();
    // Rows are cleared while each view can still be found under its run; only then are the views
    // themselves destroyed.
    for (auto& [runId, view] : m_lapViews) {
        view->ClearRows();
    }
    DropLapViews();
}

// Empties the view but leaves it in the map, so a pointer got from GetLapView stays valid, unlike
// after OnConnectionLost.
void CRMComm::ResetLapView(uint32_t runId) {
    if (CRMLapView* view = FindLapView(runId)) {
        view->ClearRows();
    }
}

void CRMComm::DropLapViews() {
    // The views' observers may ask the comm for views while they hear of it.
    std::map<uint32_t, std::unique_ptr<CRMLapView>> views = std::move(m_lapViews);
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly. The
    // views then die in the local map, and one asked for meanwhile goes into the member map.
    m_lapViews.clear();
    views.clear();
}

void CRMComm::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t) {
    // A lap view never outlives its run: a run that leaves the store, or is missing from a full
    // list, takes its view along. A full list that holds the run again is the same run read
    // anew: its view keeps its rows and its subscription and follows the new record.
    if (kind == kChangeRemoved && run != nullptr) {
        auto it = m_lapViews.find(run->GetId());
        // The record is compared too, not just the id: a view that already follows a newer record
        // of the same run stays when the old record is removed.
        if (it != m_lapViews.end() && it->second->GetRun() == run) {
            // Taken out of the map before it is destroyed, so a lookup made during its destruction
            // no longer finds it.
            std::unique_ptr<CRMLapView> view = std::move(it->second);
            m_lapViews.erase(it);
        }
    } else if (kind == kChangeReloaded) {
        for (auto it = m_lapViews.begin(); it != m_lapViews.end();) {
            if (CRun* reread = m_bridge->GetStore().FindRun(it->first)) {
                it->second->FollowRun(reread);
                ++it;
            } else {
                // The iterator moves on to the next entry before the view dies at the end of this
                // block.
                std::unique_ptr<CRMLapView> view = std::move(it->second);
                it = m_lapViews.erase(it);
            }
        }
    }
}

// Observers.

void CRMComm::AddObserver(CRMCommObserver* observer) {
    if (observer == nullptr) {
        return;
    }
    observer->RememberComm(this);
    // A second call for the same observer ends here, so it is neither listed twice nor told again
    // that the data is ready.
    if (m_bridge->GetObservers().Contains(observer)) {
        return;
    }
    m_bridge->GetObservers().Add(observer);
    // An observer that joins after the data set is complete would otherwise miss the ready call
    // sent from ReadViewList. The current run is not announced here.
    if (m_bridge->IsComplete()) {
        observer->OnDataReady();
    }
}

// ForgetComm runs even for an observer that is not on the list, since AddObserver calls
// RememberComm before it looks at the list.
void CRMComm::RemoveObserver(CRMCommObserver* observer) {
    if (observer == nullptr) {
        return;
    }
    observer->ForgetComm(this);
    m_bridge->GetObservers().Remove(observer);
}

// CRMCommInterface.

CBaseDataCommInterface* CRMComm::GetDataStore() {
    return &m_bridge->GetStore();
}

CData& CRMComm::GetStore() {
    return m_bridge->GetStore();
}

// Without an owner module the text is dropped.
void CRMComm::WriteLog(const std::string& category, const std::string& text, uint8_t level,
                       uint32_t context) {
    if (m_owner != nullptr) {
        m_owner->WriteLog(category, text, level, context);
    }
}

int64_t CRMComm::GetSettingInt64(const std::string& key) {
    return m_bridge->GetStore().GetSettingInt64(key);
}

bool CRMComm::SetSetting(const std::string& key, const std::string& value) {
    return m_bridge->GetStore().SetSetting(key, value);
}

bool CRMComm::SetSettingDouble(const std::string& key, double value) {
    // The text form of a parameter set's double: six decimals and a decimal point, whatever the
    // locale.
    char text[330];
    // The error code needs no test: the largest double has 309 digits before the point, and with a
    // sign, the point and six decimals that makes 317 characters of the 330. 12.5 becomes
    // 12.500000, and 0.0000001 becomes 0.000000.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return m_bridge->GetStore().SetSetting(key, std::string(text, result.ptr));
}

bool CRMComm::SetSettingInt64(const std::string& key, int64_t value) {
    return m_bridge->GetStore().SetSettingInt64(key, value);
}

bool CRMComm::SetSettingInt(const std::string& key, int32_t value) {
    return m_bridge->GetStore().SetSettingInt(key, value);
}

bool CRMComm::SetSettingUInt(const std::string& key, uint32_t value) {
    return m_bridge->GetStore().SetSettingUInt(key, value);
}

bool CRMComm::SetSettingUInt16(const std::string& key, uint16_t value) {
    return m_bridge->GetStore().SetSettingUInt16(key, value);
}

// Settings.

bool CRMComm::GetSetting(const std::string& key, std::string& value) {
    return m_bridge->GetStore().GetSetting(key, value);
}

// Parses with from_chars, which ignores the locale and so matches the decimal point that
// SetSettingDouble writes. It skips no leading blanks and leaves value untouched when it fails.
// The text (NULL) counts as no setting.
bool CRMComm::GetSettingDouble(const std::string& key, double& value) {
    std::string text;
    if (!GetSetting(key, text) || text == "(NULL)") {
        return false;
    }
    // Parsing stops at the first character that does not fit, and that still counts as success:
    // 12.5x gives 12.5.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc();
}

// Works like GetSettingDouble but for whole numbers: 12.5 gives 12 and succeeds, while 3000000000
// exceeds the int32 range, returns false and leaves value as it was.
bool CRMComm::GetSettingInt(const std::string& key, int32_t& value) {
    std::string text;
    if (!GetSetting(key, text) || text == "(NULL)") {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc();
}

bool CRMComm::DeleteSetting(const std::string& key) {
    return m_bridge->GetStore().DeleteSetting(key);
}

// Tracks.

CTrack* CRMComm::FindTrack(uint32_t trackId) {
    return m_bridge->GetStore().FindTrack(trackId);
}

// GetNextTrack takes no position, so the place of the walk is kept below this class, and starting
// another walk over the tracks inside a loop moves that same place. The event, run and merge walks
// are built alike.
CTrack* CRMComm::GetFirstTrack() {
    return m_bridge->GetStore().GetFirstTrack();
}

CTrack* CRMComm::GetNextTrack() {
    return m_bridge->GetStore().GetNextTrack();
}

size_t CRMComm::GetTrackCount() {
    return m_bridge->GetStore().GetTrackCount();
}

CTrack* CRMComm::GetDefaultTrack() {
    return m_bridge->GetStore().GetDefaultTrack();
}

CModifyTrack* CRMComm::NewTrack() {
    return m_bridge->GetStore().NewTrack();
}

// Resolves the id first because the store's ModifyTrack takes the record itself; an unknown id
// gives null. Events, runs and merges are handled the same way.
CModifyTrack* CRMComm::ModifyTrack(uint32_t trackId) {
    CTrack* track = FindTrack(trackId);
    return track != nullptr ? m_bridge->GetStore().ModifyTrack(*track) : nullptr;
}

// Timelines, sections and track records belong to a track, so the track makes the new record and
// the store only serves to find the track.
CModifyTimeline* CRMComm::NewTimeline(uint32_t trackId) {
    CTrack* track = FindTrack(trackId);
    return track != nullptr ? track->CreateNewTimeline() : nullptr;
}

// Both steps must succeed: the track by its id, then the timeline within that track. A timeline id
// that this track does not hold gives null, even if another track holds it.
CModifyTimeline* CRMComm::ModifyTimeline(uint32_t trackId, uint32_t timelineId) {
    CTrack* track = FindTrack(trackId);
    CBaseTimeline* timeline =
        track != nullptr ? FindById(track->GetTimelines(), timelineId) : nullptr;
    return timeline != nullptr ? track->CreateModifyTimeline(*timeline) : nullptr;
}

// Does nothing when the track or the timeline is unknown, and gives the caller no sign of it.
void CRMComm::DeleteTimeline(uint32_t trackId, uint32_t timelineId) {
    CTrack* track = FindTrack(trackId);
    CBaseTimeline* timeline =
        track != nullptr ? FindById(track->GetTimelines(), timelineId) : nullptr;
    if (timeline != nullptr) {
        track->DeleteTimeline(*timeline);
    }
}

CModifySection* CRMComm::NewSection(uint32_t trackId) {
    CTrack* track = FindTrack(trackId);
    return track != nullptr ? track->CreateNewSection() : nullptr;
}

// Only the low byte of the section id is compared, so 261 (0x105) finds section 5; whatever stands
// in the higher bits is ignored.
CModifySection* CRMComm::ModifySection(uint32_t trackId, uint32_t sectionId) {
    CTrack* track = FindTrack(trackId);
    CBaseSection* section =
        track != nullptr ? FindById(track->GetSections(), sectionId & 0xFF) : nullptr;
    return section != nullptr ? track->CreateModifySection(*section) : nullptr;
}

void CRMComm::DeleteSection(uint32_t trackId, uint32_t sectionId) {
    CTrack* track = FindTrack(trackId);
    // Masked as in ModifySection, so both calls reach the same section for one id.
    CBaseSection* section =
        track != nullptr ? FindById(track->GetSections(), sectionId & 0xFF) : nullptr;
    if (section != nullptr) {
        track->DeleteSection(*section);
    }
}

CModifyTrackRecord* CRMComm::NewTrackRecord(uint32_t trackId) {
    CTrack* track = FindTrack(trackId);
    return track != nullptr ? track->CreateNewTrackRecord() : nullptr;
}

// Unlike a section id, the record id is compared in full.
CModifyTrackRecord* CRMComm::ModifyTrackRecord(uint32_t trackId, uint32_t recordId) {
    CTrack* track = FindTrack(trackId);
    CBaseTrackRecord* record =
        track != nullptr ? FindById(track->GetTrackRecords(), recordId) : nullptr;
    return record != nullptr ? track->CreateModifyTrackRecord(*record) : nullptr;
}

void CRMComm::DeleteTrackRecord(uint32_t trackId, uint32_t recordId) {
    CTrack* track = FindTrack(trackId);
    CBaseTrackRecord* record =
        track != nullptr ? FindById(track->GetTrackRecords(), recordId) : nullptr;
    if (record != nullptr) {
        track->DeleteTrackRecord(*record);
    }
}

// Events.

Cevent* CRMComm::FindEvent(uint32_t eventId) {
    return m_bridge->GetStore().FindEvent(eventId);
}

Cevent* CRMComm::GetFirstEvent() {
    return m_bridge->GetStore().GetFirstEvent();
}

Cevent* CRMComm::GetNextEvent() {
    return m_bridge->GetStore().GetNextEvent();
}

size_t CRMComm::GetEventCount() {
    return m_bridge->GetStore().GetEventCount();
}

// The cast is not checked at run time, so it relies on the store's events being Cevent objects. A
// null result stays null.
Cevent* CRMComm::GetTopEvent(Cevent* event) {
    return static_cast<Cevent*>(m_bridge->GetStore().GetTopEvent(event));
}

CModifyEvent* CRMComm::NewEvent() {
    return m_bridge->GetStore().NewEvent();
}

CModifyEvent* CRMComm::ModifyEvent(uint32_t eventId) {
    Cevent* event = FindEvent(eventId);
    return event != nullptr ? m_bridge->GetStore().ModifyEvent(*event) : nullptr;
}

// Runs.

CRun* CRMComm::FindRun(uint32_t runId) {
    return m_bridge->GetStore().FindRun(runId);
}

CRun* CRMComm::GetFirstRun() {
    return m_bridge->GetStore().GetFirstRun();
}

CRun* CRMComm::GetNextRun() {
    return m_bridge->GetStore().GetNextRun();
}

size_t CRMComm::GetRunCount() {
    return m_bridge->GetStore().GetRunCount();
}

CRun* CRMComm::GetCurrentRun() {
    return m_bridge->GetStore().GetCurrentRun();
}

CRun* CRMComm::GetDefaultRun() {
    return m_bridge->GetStore().GetDefaultRun();
}

CModifyRun* CRMComm::NewRun() {
    return m_bridge->GetStore().NewRun();
}

CModifyRun* CRMComm::ModifyRun(uint32_t runId) {
    CRun* run = FindRun(runId);
    return run != nullptr ? m_bridge->GetStore().ModifyRun(*run) : nullptr;
}

// Ranges are kept by the run, which is resolved through the bridge's FindOwnerRun and not through
// the store's FindRun as in ModifyRun.
CModifyRange* CRMComm::NewRange(uint32_t runId) {
    CRun* run = m_bridge->FindOwnerRun(runId);
    return run != nullptr ? run->NewRange() : nullptr;
}

CModifyRange* CRMComm::ModifyRange(uint32_t runId, CBaseRange* range) {
    CRun* run = m_bridge->FindOwnerRun(runId);
    return run != nullptr ? run->ModifyRange(range) : nullptr;
}

void CRMComm::DeleteRange(uint32_t runId, CBaseRange* range) {
    if (CRun* run = m_bridge->FindOwnerRun(runId)) {
        run->DeleteRange(range);
    }
}

// Merges.

CMerge* CRMComm::FindMerge(uint32_t mergeId) {
    return m_bridge->GetStore().FindMerge(mergeId);
}

CMerge* CRMComm::GetFirstMerge() {
    return m_bridge->GetStore().GetFirstMerge();
}

CMerge* CRMComm::GetNextMerge() {
    return m_bridge->GetStore().GetNextMerge();
}

size_t CRMComm::GetMergeCount() {
    return m_bridge->GetStore().GetMergeCount();
}

CModifyMerge* CRMComm::NewMerge() {
    return m_bridge->GetStore().NewMerge();
}

CModifyMerge* CRMComm::ModifyMerge(uint32_t mergeId) {
    CMerge* merge = FindMerge(mergeId);
    return merge != nullptr ? m_bridge->GetStore().ModifyMerge(*merge) : nullptr;
}

// Rows are made and changed by the merge itself. The merge comes from the bridge's FindOwnerMerge,
// whereas ModifyMerge asks the store.
CModifyMergeRow* CRMComm::NewMergeRow(uint32_t mergeId) {
    CMerge* merge = m_bridge->FindOwnerMerge(mergeId);
    return merge != nullptr ? merge->CreateNewMergeRow() : nullptr;
}

// Only the merge is resolved here; what an unknown row id leads to is decided by the merge.
CModifyMergeRow* CRMComm::ModifyMergeRow(uint32_t mergeId, uint32_t rowId) {
    CMerge* merge = m_bridge->FindOwnerMerge(mergeId);
    return merge != nullptr ? merge->CreateModifyMergeRow(rowId) : nullptr;
}

void CRMComm::DeleteMergeRow(uint32_t mergeId, uint32_t rowId) {
    if (CMerge* merge = m_bridge->FindOwnerMerge(mergeId)) {
        merge->DeleteMergeRow(rowId);
    }
}

// Competitors.

namespace {

// An owner id is tried as an event first and as a run second, so an id known to both means the
// event. A found event settles it: its container is returned even when that is null, and the run
// is not tried.
CCompetitorContainer* CompetitorsOf(CRMData& bridge, uint32_t ownerId) {
    if (Cevent* event = bridge.FindOwnerEvent(ownerId)) {
        return event->GetCompetitors();
    }
    if (CRun* run = bridge.FindOwnerRun(ownerId)) {
        return run->GetCompetitors();
    }
    return nullptr;
}

// The owners differ from those of competitors: a run is tried first, then a merge, and events are
// not looked at.
CAnnouncementContainer* AnnouncementsOf(CRMData& bridge, uint32_t ownerId) {
    if (CRun* run = bridge.FindOwnerRun(ownerId)) {
        return run->GetAnnouncements();
    }
    if (CMerge* merge = bridge.FindOwnerMerge(ownerId)) {
        return merge->GetAnnouncements();
    }
    return nullptr;
}

}  // namespace

CBaseCompetitor* CRMComm::FindCompetitor(uint32_t ownerId, uint32_t competitorId) {
    CCompetitorContainer* competitors = CompetitorsOf(*m_bridge, ownerId);
    return competitors != nullptr ? competitors->Lookup(competitorId) : nullptr;
}

// The text is matched as a registration, not as a name or number.
CBaseCompetitor* CRMComm::FindCompetitorByText(uint32_t ownerId, const std::string& text) {
    CCompetitorContainer* competitors = CompetitorsOf(*m_bridge, ownerId);
    return competitors != nullptr ? competitors->FindByRegistration(text) : nullptr;
}

CBaseCompetitor* CRMComm::FindCompetitorByTransponder(uint32_t ownerId, uint32_t number) {
    CCompetitorContainer* competitors = CompetitorsOf(*m_bridge, ownerId);
    return competitors != nullptr ? competitors->FindByTransponder(number) : nullptr;
}

// The first code with a nonzero number under the mask decides. With the numbers 0 and 1234 the
// lookup runs for 1234; its result is returned even when it is null, and codes after it are not
// tried.
CBaseCompetitor* CRMComm::FindCompetitorByTransponders(uint32_t ownerId,
                                                       const CBaseCompetitor& competitor) {
    for (const uint32_t code : competitor.GetTransponders()) {
        const uint32_t number = code & CBaseCompetitor::kNumberMask;
        if (number != 0) {
            return FindCompetitorByTransponder(ownerId, number);
        }
    }
    return nullptr;
}

size_t CRMComm::GetCompetitorCount(uint32_t ownerId) {
    CCompetitorContainer* competitors = CompetitorsOf(*m_bridge, ownerId);
    return competitors != nullptr ? competitors->GetCompetitors().GetCount() : 0;
}

// The walk's cursor lies in the container's map. CRMClassInfo::AddClasses moves the same cursor
// when it reads this event, and so does a second walk for the same owner, so a loop must not set
// off either between its steps.
CBaseCompetitor* CRMComm::GetFirstCompetitor(uint32_t ownerId) {
    CCompetitorContainer* competitors = CompetitorsOf(*m_bridge, ownerId);
    return competitors != nullptr ? competitors->GetCompetitors().GetFirst() : nullptr;
}

// Resolves the owner again at each step, so an owner that disappears during the walk ends it with
// null.
CBaseCompetitor* CRMComm::GetNextCompetitor(uint32_t ownerId) {
    CCompetitorContainer* competitors = CompetitorsOf(*m_bridge, ownerId);
    return competitors != nullptr ? competitors->GetCompetitors().GetNext() : nullptr;
}

// The event or run makes the new competitor itself, not its container, so CompetitorsOf is not
// used. The order of event before run must stay the same as there, or an edit could reach another
// owner than a lookup with the same id.
CModifyCompetitor* CRMComm::NewCompetitor(uint32_t ownerId) {
    if (Cevent* event = m_bridge->FindOwnerEvent(ownerId)) {
        return event->NewCompetitor();
    }
    if (CRun* run = m_bridge->FindOwnerRun(ownerId)) {
        return run->NewCompetitor();
    }
    return nullptr;
}

CModifyCompetitor* CRMComm::ModifyCompetitor(uint32_t ownerId, uint32_t competitorId) {
    if (Cevent* event = m_bridge->FindOwnerEvent(ownerId)) {
        return event->ModifyCompetitor(competitorId);
    }
    if (CRun* run = m_bridge->FindOwnerRun(ownerId)) {
        return run->ModifyCompetitor(competitorId);
    }
    return nullptr;
}

// Follows the order of CompetitorsOf; with an id that is neither an event nor a run, nothing
// happens.
void CRMComm::DeleteCompetitor(uint32_t ownerId, uint32_t competitorId) {
    if (Cevent* event = m_bridge->FindOwnerEvent(ownerId)) {
        event->DeleteCompetitor(competitorId);
    } else if (CRun* run = m_bridge->FindOwnerRun(ownerId)) {
        run->DeleteCompetitor(competitorId);
    }
}

// Announcements.

CBaseAnnouncement* CRMComm::GetAnnouncement(uint32_t ownerId, uint32_t announcementId) {
    CAnnouncementContainer* announcements = AnnouncementsOf(*m_bridge, ownerId);
    return announcements != nullptr ? announcements->Lookup(announcementId) : nullptr;
}

size_t CRMComm::GetAnnouncementCount(uint32_t ownerId) {
    CAnnouncementContainer* announcements = AnnouncementsOf(*m_bridge, ownerId);
    return announcements != nullptr ? announcements->GetCount() : 0;
}

CBaseAnnouncement* CRMComm::GetFirstAnnouncement(uint32_t ownerId) {
    CAnnouncementContainer* announcements = AnnouncementsOf(*m_bridge, ownerId);
    return announcements != nullptr ? announcements->GetFirst() : nullptr;
}

CBaseAnnouncement* CRMComm::GetNextAnnouncement(uint32_t ownerId) {
    CAnnouncementContainer* announcements = AnnouncementsOf(*m_bridge, ownerId);
    return announcements != nullptr ? announcements->GetNext() : nullptr;
}

// Here the container makes the change, unlike with competitors, so one lookup serves both kinds of
// owner.
CModifyAnnouncement* CRMComm::NewAnnouncement(uint32_t ownerId) {
    CAnnouncementContainer* announcements = AnnouncementsOf(*m_bridge, ownerId);
    return announcements != nullptr ? announcements->NewAnnouncement() : nullptr;
}

CModifyAnnouncement* CRMComm::ModifyAnnouncement(uint32_t ownerId, uint32_t announcementId) {
    CAnnouncementContainer* announcements = AnnouncementsOf(*m_bridge, ownerId);
    return announcements != nullptr ? announcements->ModifyAnnouncement(announcementId) : nullptr;
}

void CRMComm::DeleteAnnouncement(uint32_t ownerId, uint32_t announcementId) {
    if (CAnnouncementContainer* announcements = AnnouncementsOf(*m_bridge, ownerId)) {
        announcements->DeleteAnnouncement(announcementId);
    }
}

// Fields, translations, championships.

CBaseField* CRMComm::GetField(uint32_t kind, size_t index) {
    // A field is addressed by its kind and its index within that kind, so an index means nothing
    // without the kind.
    return m_bridge->GetStore().GetField(kind, index);
}

size_t CRMComm::GetFieldCount(uint32_t kind) {
    return m_bridge->GetStore().GetFieldCount(kind);
}

CModifyField* CRMComm::NewField(uint32_t kind) {
    return m_bridge->GetStore().NewField(kind);
}

CModifyField* CRMComm::ModifyField(uint32_t kind, uint32_t index) {
    return m_bridge->GetStore().ModifyField(kind, index);
}

bool CRMComm::DeleteField(uint32_t kind, uint32_t index) {
    return m_bridge->GetStore().DeleteField(kind, index);
}

CBaseTxTranslation* CRMComm::FindTxTranslation(uint32_t id) {
    return m_bridge->GetStore().FindTxTranslation(id);
}

// The key is the translation's text, not its id.
CBaseTxTranslation* CRMComm::FindTxTranslationByKey(const std::string& text) {
    return m_bridge->GetStore().FindTxTranslationByText(text);
}

CBaseTxTranslation* CRMComm::GetFirstTxTranslation() {
    return m_bridge->GetStore().GetFirstTxTranslation();
}

CBaseTxTranslation* CRMComm::GetNextTxTranslation() {
    return m_bridge->GetStore().GetNextTxTranslation();
}

CModifyTxTranslation* CRMComm::NewTxTranslation() {
    return m_bridge->GetStore().NewTxTranslation();
}

CModifyTxTranslation* CRMComm::ModifyTxTranslation(uint32_t id) {
    return m_bridge->GetStore().ModifyTxTranslation(id);
}

bool CRMComm::DeleteTxTranslation(uint32_t id) {
    return m_bridge->GetStore().DeleteTxTranslation(id);
}

CBaseChampionship* CRMComm::FindChampionship(uint32_t id) {
    return m_bridge->GetStore().FindChampionship(id);
}

CBaseChampionship* CRMComm::GetFirstChampionship() {
    return m_bridge->GetStore().GetFirstChampionship();
}

CBaseChampionship* CRMComm::GetNextChampionship() {
    return m_bridge->GetStore().GetNextChampionship();
}

CModifyChampionship* CRMComm::NewChampionship() {
    return m_bridge->GetStore().NewChampionship();
}

CModifyChampionship* CRMComm::ModifyChampionship(uint32_t id) {
    return m_bridge->GetStore().ModifyChampionship(id);
}

bool CRMComm::DeleteChampionship(uint32_t id) {
    return m_bridge->GetStore().DeleteChampionship(id);
}

bool CRMComm::ImportRunData(uint32_t eventId, const std::string& document) {
    return m_bridge->GetStore().ImportRunData(eventId, document);
}

bool CRMComm::ExportRunData(uint32_t eventId) {
    return m_bridge->GetStore().ExportRunData(eventId);
}

// A lookup can change state: a class name that no entry has given a number gets one from 0 to 7,
// which the class info then keeps.
int32_t CRMComm::LookupNameIndex(const std::string& className) {
    return m_bridge->GetClassInfo().GetClassNumber(className);
}

// Passings.

void CRMComm::RequestRunPassings(uint32_t runId) {
    if (CRun* run = FindRun(runId)) {
        run->RequestPassings();
    }
}

void CRMComm::ReleaseRunPassings(uint32_t runId) {
    if (CRun* run = FindRun(runId)) {
        run->RefreshPassings();
    }
}

// This passing is made by the run; CommitPassings sends only the ones that come from NewPassing.
CModifyPassing* CRMComm::NewRunPassing(uint32_t runId) {
    CRun* run = FindRun(runId);
    return run != nullptr ? run->NewPassing() : nullptr;
}

CModifyPassing* CRMComm::ModifyRunPassing(uint32_t runId, uint32_t passingId) {
    CRun* run = FindRun(runId);
    return run != nullptr ? run->ModifyPassing(passingId) : nullptr;
}

// The comm owns the passing. The pointer stays valid while more are added, since the list holds
// pointers and not the records themselves, but it ends with a CommitPassings that sends or with
// DiscardChanges.
CModifyPassing* CRMComm::NewPassing() {
    m_pendingPassings.push_back(std::make_unique<CModifyPassing>());
    return m_pendingPassings.back().get();
}

bool CRMComm::CommitPassings(uint32_t first, uint32_t second) {
    // Nothing waiting counts as success, and no message goes out.
    if (m_pendingPassings.empty()) {
        return true;
    }
    // The two refusals below leave the pending passings in place, so the call can be repeated once
    // there is a current run and a message can be made.
    CRun* run = GetCurrentRun();
    if (run == nullptr) {
        return false;
    }
    std::unique_ptr<CMessage> message = m_bridge->NewMessage(DM_AddPassings);
    if (message == nullptr) {
        return false;
    }
    // The second value fills the upper 32 bits and the first the lower: first 5 and second 2 make
    // 2 * 4294967296 + 5 = 8589934597. Widening comes before the shift because shifting a 32-bit
    // value by 32 is undefined.
    message->SetRequestTag(static_cast<int64_t>((static_cast<uint64_t>(second) << 32) | first));
    // The payload is the run id, the count and then the passings; the count must equal the number
    // of records the loop writes.
    message->PutUInt32(run->GetId());
    message->PutUInt32(static_cast<uint32_t>(m_pendingPassings.size()));
    for (const auto& passing : m_pendingPassings) {
        // A passing entered with the manual transponder number goes out with code 0 and the manual
        // bit set instead; its other bits stay. This changes the pending record itself, which is
        // dropped once the message is sent.
        if ((passing->GetTransponderCode() & CBaseCompetitor::kNumberMask) == kManualTransponder) {
            passing->SetTransponderCode(0);
            passing->SetBits(static_cast<uint8_t>(passing->GetBits() | kManualPassingBit));
        }
        passing->Serialize(*message, false);
    }
    // A true result means that the message was handed to the bridge; it says nothing about the
    // server's answer.
    m_bridge->Send(std::move(message));
    m_pendingPassings.clear();
    return true;
}

// Lap views.

CRMLapView* CRMComm::GetLapView(uint32_t runId, int32_t closeValue) {
    // A run has at most one lap view. closeValue matters only to the call that creates the view;
    // later calls return the existing one and ignore it.
    if (CRMLapView* view = FindLapView(runId)) {
        return view;
    }
    CRun* run = FindRun(runId);
    if (run == nullptr) {
        return nullptr;
    }
    auto view = std::make_unique<CRMLapView>(run, closeValue, m_bridge.get());
    CRMLapView* created = view.get();
    // The map owns the view; the returned pointer is valid until the run leaves the store, the
    // connection is lost or the comm is destroyed.
    m_lapViews.emplace(runId, std::move(view));
    return created;
}

CRMLapView* CRMComm::FindLapView(uint32_t runId) const {
    const auto it = m_lapViews.find(runId);
    return it != m_lapViews.end() ? it->second.get() : nullptr;
}

// Works on a view that GetLapView has already made; it creates none and gives null without one.
CRMLapViewRow* CRMComm::NewLapViewRow(uint32_t runId) {
    CRMLapView* view = FindLapView(runId);
    return view != nullptr ? view->NewRow() : nullptr;
}

CRMLapViewRow* CRMComm::ModifyLapViewRow(uint32_t runId, const CRMLapViewRow& row) {
    CRMLapView* view = FindLapView(runId);
    return view != nullptr ? view->ModifyRow(row) : nullptr;
}

void CRMComm::DiscardChanges() {
    m_bridge->GetStore().DiscardChanges();
    for (auto& [runId, view] : m_lapViews) {
        view->DiscardChanges();
    }
    // CommitChanges does not send these, as they wait for CommitPassings, but discarding covers
    // them too.
    m_pendingPassings.clear();
    // The bridge is told last, after the store, the lap views and the passing list have been asked
    // to drop their edits.
    m_bridge->OnPendingModificationsCleared();
}

bool CRMComm::CommitChanges(uint32_t first, uint32_t second) {
    bool sent = m_bridge->GetStore().CommitChanges(first, second);
    for (auto& [runId, view] : m_lapViews) {
        // The call stands left of && so that it runs for each view even after a failure; the other
        // way round, a false from the store would keep the views' changes from being committed.
        // The result is true only when the store and each view succeeded.
        sent = view->CommitChanges(first, second) && sent;
    }
    return sent;
}
