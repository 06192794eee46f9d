/*
 * Applies incoming messages to a track and its timelines, sections and records. A message is read
 * into a separate object for children and modifications, checked once, and only then copied or
 * inserted; the sorted lists, section links and counters are rebuilt before additions and changes
 * are told, first to the virtual hook and then to the observers. The kind structs supply what
 * differs, so one set of templates serves the three kinds of children. Local edits travel the
 * other way: they wait in the pending vectors until a commit turns them into messages, and the
 * stored children stay as they are meanwhile.
 */
#include "core/model/Track.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyTrack.h"
#include "core/model/RecordMessages.h"
#include "core/model/Section.h"
#include "core/model/Timeline.h"
#include "core/model/TrackRecord.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The message id alone tells the bulk form. Callers still apply the data of a bulk message and
// bring the lists up to date, but skip the hooks and the observers.
bool IsBulkLoad(const CMessage& message) {
    return IsDataManagerBulkForm(message.GetId());
}

// Stable, so that records of equal key keep the order in which they came.
template <typename T, typename Less>
void SortVector(CObjectVector<T>& vector, Less less) {
    // The pointers are copied out, sorted and put back; the objects they point to stay where they
    // are, so pointers held elsewhere remain valid.
    std::vector<T*> elements;
    elements.reserve(vector.GetCount());
    for (size_t i = 0; i < vector.GetCount(); ++i) {
        elements.push_back(vector.GetAt(i));
    }
    std::stable_sort(elements.begin(), elements.end(), less);
    vector.RemoveAll();
    for (T* element : elements) {
        vector.Add(element);
    }
}

// The first index in [first, last) of the sorted vector whose element `before(element)` is
// false for.
template <typename T, typename Before>
size_t Partition(CObjectVector<T>& vector, size_t first, size_t last, Before before) {
    // A binary search, so the elements for which before is true must all come first. With orders
    // 1, 3, 3, 5 and "less than 3" it probes index 2, then 1, then 0, and returns 1. An empty
    // range returns first.
    while (first < last) {
        const size_t middle = first + (last - first) / 2;
        if (before(vector.GetAt(middle))) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    return first;
}

// Puts the element, new to the sorted vector or changed in place within it, where a stable sort
// would: after its equals when new, among them at its old place when changed. The others keep
// their order, so a list filled one child at a time is never sorted whole.
template <typename T, typename Less>
void PlaceInOrder(CObjectVector<T>& vector, T* element, bool added, Less less) {
    // A new element aims for the end and is then pulled back to the last place its key allows.
    // With orders 1, 3, 3, 5 a new 3 has low 1 and high 3, so 4 is clamped to 3, right after its
    // equals.
    size_t at = vector.GetCount();
    if (!added) {
        const std::ptrdiff_t found = vector.Find(element);
        if (found >= 0) {
            at = static_cast<size_t>(found);
            // The element has to leave before the searches: its key has changed already, and left
            // at its old place it could break the order they depend on. Its old index is kept as
            // the wish, so a change that leaves the key alone puts it back where it was.
            vector.RemoveAt(at);
        }
    }
    const size_t count = vector.GetCount();
    const size_t low = Partition(vector, 0, count, [&](T* other) { return less(other, element); });
    // Starts at low because nothing before it can be greater than the element. This also keeps low
    // at or below high, which std::clamp requires.
    const size_t high =
        Partition(vector, low, count, [&](T* other) { return !less(element, other); });
    vector.InsertAt(std::clamp(at, low, high), element);
}

bool ByOrder(const CBaseTimeline* a, const CBaseTimeline* b) {
    return a->GetOrder() < b->GetOrder();
}

bool SectionByOrder(const CBaseSection* a, const CBaseSection* b) {
    return a->GetOrder() < b->GetOrder();
}

// Ascending, so the fastest record comes first; FindTrackRecord relies on this.
bool ByLapTime(const CBaseTrackRecord* a, const CBaseTrackRecord* b) {
    return a->GetLapTime() < b->GetLapTime();
}

// The track creates every child itself, so its maps hold only its live classes.
CTimeline* Live(CBaseTimeline* timeline) {
    return static_cast<CTimeline*>(timeline);
}

CSection* Live(CBaseSection* section) {
    return static_cast<CSection*>(section);
}

CTrackRecord* Live(CBaseTrackRecord* record) {
    return static_cast<CTrackRecord*>(record);
}

}  // namespace

CTrack::CTrack(CBaseModule* module, CBaseDataCommInterface* data)
    : m_module(module), m_data(data) {}

CTrack::~CTrack() = default;

// Callers do their reads first and ask once afterwards, instead of testing each read. It has to be
// asked before a received id is looked up or received fields are applied to a child.
bool CTrack::Refused(const CMessage& message) {
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "track");
        return true;
    }
    return false;
}

// No case leads to ReadNewTrack, so the code that creates a track has to call it itself.
void CTrack::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_ModifyTrack:
            ReadTrackModification(message);
            break;
        case DM_AddTimeline:
            ReadTimeline(message);
            break;
        case DM_ModifyTimeline:
            ReadTimelineModification(message);
            break;
        case DM_DeleteTimeline:
            ReadTimelineDeletion(message);
            break;
        case DM_AddSection:
            ReadSection(message);
            break;
        case DM_ModifySection:
            ReadSectionModification(message);
            break;
        case DM_DeleteSection:
            ReadSectionDeletion(message);
            break;
        case DM_AddTrackRecord:
            ReadTrackRecord(message);
            break;
        case DM_ModifyTrackRecord:
            ReadTrackRecordModification(message);
            break;
        case DM_DeleteTrackRecord:
            ReadTrackRecordDeletion(message);
            break;
        default:
            break;
    }
}

// Returns false both for a refused message and for a bulk one, so false alone does not mean that
// the read failed.
bool CTrack::ReadNewTrack(CMessage& message) {
    ReadVxObject(message, *this);
    if (Refused(message)) {
        return false;
    }
    // Runs for the bulk load too, and before the hook, so that whoever is told finds sorted lists,
    // current links and current counters.
    Restructure();
    if (IsBulkLoad(message)) {
        return false;
    }
    OnTrackAdded(message.GetRequestTag());
    // Changes of the track itself are told through the data interface's subject; changes of its
    // children go through the subjects that the track itself is.
    m_data->CTracksSubject::Notify(kChangeAdded, this, message.GetRequestTag());
    return true;
}

void CTrack::ReadTrackModification(CMessage& message) {
    CModifyTrack fields;
    // The read starts from a copy of the present values. A refused message therefore leaves the
    // track as it was, and a field that the read does not set keeps its value.
    static_cast<CBaseTrack&>(fields) = *this;
    ReadVxObject(message, fields);
    if (Refused(message)) {
        return;
    }
    const bool bulk = IsBulkLoad(message);
    const int64_t tag = message.GetRequestTag();
    if (!bulk) {
        // Runs while the old values are still in place, and only once the message has been
        // accepted, so OnTrackModified always follows it.
        OnBeforeTrackModified();
    }
    // Has to be taken before the assignment overwrites the flag.
    const bool wasDeleted = IsDeleted();
    CBaseTrack::operator=(fields);
    if (bulk) {
        return;
    }
    OnTrackModified(tag);
    // A flipped deleted flag is told as a removal or an addition: false to true gives
    // kChangeRemoved, true to false gives kChangeAdded. The track object stays alive either way,
    // and the hook called is OnTrackModified in all three cases.
    int32_t kind = kChangeModified;
    if (IsDeleted() != wasDeleted) {
        kind = IsDeleted() ? kChangeRemoved : kChangeAdded;
    }
    m_data->CTracksSubject::Notify(kind, this, tag);
}

// What differs between the kinds of children: where the track holds them, how their id is
// sent, how the lists are put in order again after a change, and whom a change is told.

struct CTrack::TimelineKind {
    using Id = uint32_t;
    using Base = CBaseTimeline;
    using Live = CTimeline;
    using Modify = CModifyTimeline;
    // Observers hear of a removal once the derived lists no longer hold the timeline.
    static constexpr bool kToldBeforeRemoval = false;

    static void ReadId(CMessage& message, Id& id) { message.GetUInt32(id); }
    static void PutId(CMessage& message, Id id) { message.PutUInt32(id); }
    static CObjectMap<uint32_t, CBaseTimeline>& Map(CTrack& track) { return track.m_timelineMap; }
    static CObjectVector<CBaseTimeline>& List(CTrack& track) { return track.m_timelines; }
    // A timeline's flags decide whether its sections are pit sections, and sections that started
    // or ended at a removed one lose their link and leave the derived lists.
    static void Place(CTrack& track, CBaseTimeline* child, bool added) {
        PlaceInOrder(track.m_timelines, child, added, ByOrder);
        track.Relink();
    }
    static void AfterRemoval(CTrack& track) { track.Relink(); }
    static void OnAdded(CTrack& track, Live* child, int64_t tag) {
        track.OnTimelineAdded(child, tag);
    }
    // The hook takes no tag; the unnamed parameter is there so that ApplyChild can call each kind
    // in the same way.
    static void OnBeforeModified(CTrack& track, Live* child, int64_t) {
        track.OnBeforeTimelineModified(child);
    }
    static void OnModified(CTrack& track, Live* child, int64_t tag) {
        track.OnTimelineModified(child, tag);
    }
    static void OnRemoved(CTrack& track, Live* child, int64_t tag) {
        track.OnTimelineRemoved(child, tag);
    }
    static void Notify(CTrack& track, int32_t kind, Live* child, int64_t tag) {
        // The qualified name is needed to choose among the track's subject bases, each with a
        // Notify of its own.
        track.CTimelinesSubject::Notify(kind, child, tag);
    }
};

struct CTrack::SectionKind {
    using Id = uint8_t;
    using Base = CBaseSection;
    using Live = CSection;
    using Modify = CModifySection;
    // As with timelines, the section is out of the lists before it is told, so handlers see the
    // indexes of the remaining sections already renumbered.
    static constexpr bool kToldBeforeRemoval = false;

    // A section id is a single byte in messages, although the map is keyed by 32 bits, so received
    // ids lie between 0 and 255. Reading and writing must use the same width, or the fields after
    // the id would shift.
    static void ReadId(CMessage& message, Id& id) { message.GetUInt8(id); }
    static void PutId(CMessage& message, Id id) { message.PutUInt8(id); }
    static CObjectMap<uint32_t, CBaseSection>& Map(CTrack& track) { return track.m_sectionMap; }
    static CObjectVector<CBaseSection>& List(CTrack& track) { return track.m_sections; }
    // A changed entry or exit moves the section between the timelines' lists as well.
    static void Place(CTrack& track, CBaseSection* child, bool added) {
        PlaceInOrder(track.m_sections, child, added, SectionByOrder);
        track.Relink();
    }
    static void AfterRemoval(CTrack& track) { track.Relink(); }
    static void OnAdded(CTrack& track, Live* child, int64_t tag) {
        track.OnSectionAdded(child, tag);
    }
    static void OnBeforeModified(CTrack& track, Live* child, int64_t tag) {
        track.OnBeforeSectionModified(child, tag);
    }
    static void OnModified(CTrack& track, Live* child, int64_t tag) {
        track.OnSectionModified(child, tag);
    }
    static void OnRemoved(CTrack& track, Live* child, int64_t tag) {
        track.OnSectionRemoved(child, tag);
    }
    static void Notify(CTrack& track, int32_t kind, Live* child, int64_t tag) {
        track.CSectionsSubject::Notify(kind, child, tag);
    }
};

struct CTrack::TrackRecordKind {
    using Id = uint32_t;
    using Base = CBaseTrackRecord;
    using Live = CTrackRecord;
    using Modify = CModifyTrackRecord;
    // Observers hear of a removal while the track still lists the record.
    static constexpr bool kToldBeforeRemoval = true;

    static void ReadId(CMessage& message, Id& id) { message.GetUInt32(id); }
    static void PutId(CMessage& message, Id id) { message.PutUInt32(id); }
    static CObjectMap<uint32_t, CBaseTrackRecord>& Map(CTrack& track) {
        return track.m_trackRecordMap;
    }
    static CObjectVector<CBaseTrackRecord>& List(CTrack& track) { return track.m_trackRecords; }
    // Records have no part in the section links or timeline counters, so placing one needs no
    // Relink.
    static void Place(CTrack& track, CBaseTrackRecord* child, bool added) {
        PlaceInOrder(track.m_trackRecords, child, added, ByLapTime);
    }
    // Removing a record keeps the others in order.
    static void AfterRemoval(CTrack&) {}
    static void OnAdded(CTrack& track, Live* child, int64_t tag) {
        track.OnTrackRecordAdded(child, tag);
    }
    static void OnBeforeModified(CTrack& track, Live* child, int64_t) {
        track.OnBeforeTrackRecordModified(child);
    }
    static void OnModified(CTrack& track, Live* child, int64_t tag) {
        track.OnTrackRecordModified(child, tag);
    }
    static void OnRemoved(CTrack& track, Live* child, int64_t tag) {
        track.OnTrackRecordRemoved(child, tag);
    }
    static void Notify(CTrack& track, int32_t kind, Live* child, int64_t tag) {
        track.CTrackRecordsSubject::Notify(kind, child, tag);
    }
};

// The id comes first in the payload, then the object. The child is held by a unique_ptr until it
// is stored, so the early returns for a refused message and a known id both destroy it.
template <typename Kind>
void CTrack::ReadChild(CMessage& message) {
    typename Kind::Id id = 0;
    Kind::ReadId(message, id);
    auto child = std::make_unique<typename Kind::Live>();
    child->SetId(id);
    ReadVxObject(message, *child);
    if (Refused(message)) {
        return;
    }
    // A known id keeps its object and only takes the new fields, so pointers to it in lists and
    // links stay valid. If timeline 7 is already held, a second addition of 7 is told as
    // kChangeModified, not kChangeAdded.
    if (auto* existing = Kind::Map(*this).Lookup(id)) {
        ApplyChild<Kind>(*Live(existing), *child, message);
        return;
    }
    // From here the child is held by a raw pointer in the map and the list. ReadChildDeletion
    // takes the ownership back when the child is deleted.
    typename Kind::Live* added = child.release();
    Kind::Map(*this).SetAt(id, added);
    // Placed before anyone is told, so that a handler finds the child in its list, with links and
    // counters including it.
    Kind::Place(*this, added, true);
    if (!IsBulkLoad(message)) {
        Kind::OnAdded(*this, added, message.GetRequestTag());
        Kind::Notify(*this, kChangeAdded, added, message.GetRequestTag());
    }
}

template <typename Kind>
void CTrack::ReadChildModification(CMessage& message) {
    typename Kind::Id id = 0;
    Kind::ReadId(message, id);
    // Starts from defaults and the id, not from the stored child. ApplyChild then copies all the
    // base fields, so one that the read did not set would replace the stored value with its
    // default.
    typename Kind::Modify fields;
    fields.SetId(id);
    ReadVxObject(message, fields);
    if (Refused(message)) {
        return;
    }
    if (auto* child = Kind::Map(*this).Lookup(id)) {
        ApplyChild<Kind>(*Live(child), fields, message);
    }
}

template <typename Kind>
void CTrack::ReadChildDeletion(CMessage& message) {
    typename Kind::Id id = 0;
    Kind::ReadId(message, id);
    // After a failed read the id may still be the initial 0, so it must not be looked up. An
    // unknown id ends here as well, without a hook call.
    auto* found = Refused(message) ? nullptr : Kind::Map(*this).Lookup(id);
    if (found == nullptr) {
        return;
    }
    // Takes ownership, so the child outlives its removal from the list and map, can still be
    // passed to the hook and observers, and is destroyed on return. Handlers must not keep the
    // pointer.
    std::unique_ptr<typename Kind::Live> child(Live(found));
    const bool tell = !IsBulkLoad(message);
    // Track records are told here, while list and map still hold them; timelines and sections wait
    // for the branch below. Each kind takes just one of the two.
    if (tell && Kind::kToldBeforeRemoval) {
        Kind::OnRemoved(*this, child.get(), message.GetRequestTag());
        Kind::Notify(*this, kChangeRemoved, child.get(), message.GetRequestTag());
    }
    // Both containers have to drop the pointer before the function returns, since the child is
    // deleted then.
    Kind::List(*this).Remove(found);
    Kind::Map(*this).RemoveKey(id);
    if (!Kind::kToldBeforeRemoval) {
        // Done for the bulk form too: relinking clears the links of sections that pointed to a
        // removed timeline before that timeline is destroyed. Only kinds told after removal reach
        // this call, so a kind told earlier cannot count on AfterRemoval.
        Kind::AfterRemoval(*this);
        if (tell) {
            Kind::OnRemoved(*this, child.get(), message.GetRequestTag());
            Kind::Notify(*this, kChangeRemoved, child.get(), message.GetRequestTag());
        }
    }
}

// Serves modifications and additions of a known id. Both callers set the id the child was found
// under on the fields before reading them. The before hook sees the old values, the after hook and
// observers the new ones in their new place.
template <typename Kind>
void CTrack::ApplyChild(typename Kind::Live& child, const typename Kind::Base& fields,
                        const CMessage& message) {
    const bool bulk = IsBulkLoad(message);
    if (!bulk) {
        Kind::OnBeforeModified(*this, &child, message.GetRequestTag());
    }
    // Assigns through the base class, so only the received fields change; the section lists that a
    // live timeline adds to its base are left alone until Place rebuilds them.
    static_cast<typename Kind::Base&>(child) = fields;
    // False says the child is already listed: it is found by its pointer and moved, not added a
    // second time.
    Kind::Place(*this, &child, false);
    if (!bulk) {
        Kind::OnModified(*this, &child, message.GetRequestTag());
        Kind::Notify(*this, kChangeModified, &child, message.GetRequestTag());
    }
}

// This and the Read functions below only bind a template to a kind. The header merely declares the
// kind structs, so these bodies must stay where the structs are complete.
void CTrack::ReadTimeline(CMessage& message) {
    ReadChild<TimelineKind>(message);
}

void CTrack::ReadTimelineModification(CMessage& message) {
    ReadChildModification<TimelineKind>(message);
}

void CTrack::ReadTimelineDeletion(CMessage& message) {
    ReadChildDeletion<TimelineKind>(message);
}

void CTrack::ReadSection(CMessage& message) {
    ReadChild<SectionKind>(message);
}

void CTrack::ReadSectionModification(CMessage& message) {
    ReadChildModification<SectionKind>(message);
}

void CTrack::ReadSectionDeletion(CMessage& message) {
    ReadChildDeletion<SectionKind>(message);
}

void CTrack::ReadTrackRecord(CMessage& message) {
    ReadChild<TrackRecordKind>(message);
}

void CTrack::ReadTrackRecordModification(CMessage& message) {
    ReadChildModification<TrackRecordKind>(message);
}

void CTrack::ReadTrackRecordDeletion(CMessage& message) {
    ReadChildDeletion<TrackRecordKind>(message);
}

// The record goes into the pending additions, not into the track's own lists; FindTimeline will
// not find it until an addition comes in as a message.
CModifyTimeline* CTrack::CreateNewTimeline() {
    return m_pendingTimelines.New();
}

CModifySection* CTrack::CreateNewSection() {
    return m_pendingSections.New();
}

CModifyTrackRecord* CTrack::CreateNewTrackRecord() {
    return m_pendingTrackRecords.New();
}

CModifyTimeline* CTrack::CreateModifyTimeline(const CBaseTimeline& timeline) {
    // A timeline already queued for a change not sent yet (a marker dragged in the track setup
    // dialog waits for Close) starts the new change from that one: both are sent, in order, and
    // a copy of the stored record sent last would take the earlier change back on the server.
    CObjectVector<CModifyTimeline>& queued = m_pendingTimelines.GetModifications();
    // The test reads i before lowering it, so the loop runs from the last index down to 0 without
    // the unsigned value wrapping, and an empty queue is skipped. Going backwards picks the latest
    // change: with queued ids 4, 7, 7, timeline 7 continues from index 2.
    for (size_t i = queued.GetCount(); i-- > 0;) {
        const CModifyTimeline* pending = queued.GetAt(i);
        if (pending != nullptr && pending->GetId() == timeline.GetId()) {
            return m_pendingTimelines.Modify(*pending);
        }
    }
    return m_pendingTimelines.Modify(timeline);
}

// Builds on the section handed in; the queue is not searched as it is for timelines.
CModifySection* CTrack::CreateModifySection(const CBaseSection& section) {
    return m_pendingSections.Modify(section);
}

CModifyTrackRecord* CTrack::CreateModifyTrackRecord(const CBaseTrackRecord& record) {
    return m_pendingTrackRecords.Modify(record);
}

// The track id is written first, so callers append the child's id or object after it. They also
// have to test the result for null before using it.
std::unique_ptr<CMessage> CTrack::NewTrackMessage(uint16_t id) {
    std::unique_ptr<CMessage> message = m_data->NewMessage(id);
    if (message) {
        message->PutUInt32(GetId());
    }
    return message;
}

// Only sends the request; list, map and links stay as they are until ReadChildDeletion handles a
// deletion message. Without a message object nothing is sent. The kind chooses the width of the
// id, one byte for a section and 32 bits for the others.
template <typename Kind>
void CTrack::DeleteChild(const typename Kind::Base& child, uint16_t id) {
    if (auto message = NewTrackMessage(id)) {
        Kind::PutId(*message, child.GetId());
        m_module->KernelSendMessage(std::move(message));
    }
}

void CTrack::DeleteTimeline(const CBaseTimeline& timeline) {
    DeleteChild<TimelineKind>(timeline, DM_DeleteTimeline);
}

void CTrack::DeleteSection(const CBaseSection& section) {
    DeleteChild<SectionKind>(section, DM_DeleteSection);
}

void CTrack::DeleteTrackRecord(const CBaseTrackRecord& record) {
    DeleteChild<TrackRecordKind>(record, DM_DeleteTrackRecord);
}

// Timelines go out before sections, which name their entry and exit timelines by id.
void CTrack::CommitChildren(int64_t tag) {
    CommitTimelines(tag);
    CommitSections(tag);
    CommitTrackRecords(tag);
}

void CTrack::DiscardChanges() {
    m_pendingTimelines.ClearAll();
    m_pendingSections.ClearAll();
    m_pendingTrackRecords.ClearAll();
}

template <typename TBase, typename TModify>
void CTrack::CommitKind(CModifyVector<TBase, TModify>& pending, uint16_t addId, uint16_t modifyId,
                        int64_t tag) {
    // The order of the pairs is the order of sending: all additions of the kind, then its
    // modifications.
    const std::pair<CObjectVector<TModify>*, uint16_t> lists[] = {
        {&pending.GetAdditions(), addId}, {&pending.GetModifications(), modifyId}};
    for (const auto& [list, id] : lists) {
        // GetFirst and GetNext share a position kept in the list itself, so nothing in the loop
        // may start another walk over the same list.
        for (TModify* record = list->GetFirst(); record != nullptr; record = list->GetNext()) {
            // Each record gets its own message, and all of them carry the same tag. A record for
            // which no message could be had is passed over and the loop goes on.
            if (auto message = NewTrackMessage(id)) {
                message->SetRequestTag(tag);
                WriteVxObject(*message, *record);
                m_module->KernelSendMessage(std::move(message));
            }
        }
    }
    // Comes after both walks because the records are still being written until then. Pointers
    // handed out by the Create functions must not be used after this.
    pending.ClearAll();
}

void CTrack::CommitTimelines(int64_t tag) {
    CommitKind(m_pendingTimelines, DM_AddTimeline, DM_ModifyTimeline, tag);
}

void CTrack::CommitSections(int64_t tag) {
    CommitKind(m_pendingSections, DM_AddSection, DM_ModifySection, tag);
}

void CTrack::CommitTrackRecords(int64_t tag) {
    CommitKind(m_pendingTrackRecords, DM_AddTrackRecord, DM_ModifyTrackRecord, tag);
}

// Direction counts: a section from timeline 3 to timeline 5 is found by (3, 5) but not by (5, 3).
// The ids are compared, not the links, so a section whose timelines are not held is found too.
CSection* CTrack::FindSection(uint32_t entryTimelineId, uint32_t exitTimelineId) {
    for (size_t i = 0; i < m_sections.GetCount(); ++i) {
        CBaseSection* section = m_sections.GetAt(i);
        if (section->GetEntryTimelineId() == entryTimelineId &&
            section->GetExitTimelineId() == exitTimelineId) {
            return Live(section);
        }
    }
    return nullptr;
}

CTrackRecord* CTrack::FindTrackRecord(const std::string& className) {
    for (size_t i = 0; i < m_trackRecords.GetCount(); ++i) {
        CBaseTrackRecord* record = m_trackRecords.GetAt(i);
        // The list is kept in ascending lap time, so the first match is the fastest and the search
        // can stop there.
        if (record->GetClass() == className) {
            return Live(record);
        }
    }
    return nullptr;
}

// Live passes a null pointer through unchanged, so an unknown id gives null.
CTimeline* CTrack::FindTimeline(uint32_t id) const {
    return Live(m_timelineMap.Lookup(id));
}

// Sorting has to come first, because section indexes and the first pit timeline are taken from
// list positions.
void CTrack::Restructure() {
    SortVector(m_timelines, ByOrder);
    SortVector(m_sections, SectionByOrder);
    Relink();
}

// Everything derived is built anew, so a changed flag, order, entry or exit needs no handling of
// its own. The cost is a pass over all timelines and sections for each change, bulk messages
// included.
void CTrack::Relink() {
    LinkSections();
    CountTimelines();
}

// Each end is linked on its own, so a section with only one known timeline still appears in that
// timeline's list. One that arrives before its timelines is completed later, since placing a
// timeline relinks all sections. Links and lists must be cleared beforehand, or the section would
// be listed twice.
void CTrack::LinkSection(CSection& section) {
    if (CTimeline* entry = FindTimeline(section.GetEntryTimelineId())) {
        section.SetEntryTimeline(entry);
        entry->GetStartingSections().Add(&section);
    }
    if (CTimeline* exit = FindTimeline(section.GetExitTimelineId())) {
        section.SetExitTimeline(exit);
        exit->GetEndingSections().Add(&section);
    }
}

void CTrack::LinkSections() {
    // All the timelines are emptied before the first section is linked, because linking only ever
    // adds.
    for (size_t i = 0; i < m_timelines.GetCount(); ++i) {
        CTimeline* timeline = Live(m_timelines.GetAt(i));
        timeline->GetStartingSections().RemoveAll();
        timeline->GetEndingSections().RemoveAll();
    }
    for (size_t i = 0; i < m_sections.GetCount(); ++i) {
        CSection* section = Live(m_sections.GetAt(i));
        // LinkSection sets only the links it can resolve, so without this reset a section would
        // keep pointing to a timeline that has been removed.
        section->SetEntryTimeline(nullptr);
        section->SetExitTimeline(nullptr);
        LinkSection(*section);
    }
    // Has to follow the linking, since sections are sorted into track and pit by the timelines
    // they are linked to.
    BuildSectionLists();
}

void CTrack::BuildSectionLists() {
    m_bestLapSections.RemoveAll();
    m_trackSections.RemoveAll();
    m_pitSections.RemoveAll();
    for (size_t i = 0; i < m_sections.GetCount(); ++i) {
        CSection* section = Live(m_sections.GetAt(i));
        // Independent of the choice below: a best-lap section can be in this list and in the track
        // or pit list as well, and it needs no links for it.
        if (section->HasFlag(CBaseSection::kBestLap)) {
            m_bestLapSections.Add(section);
        }
        // One end that touches the pit lane is enough to make a pit section; a track section needs
        // both ends known and neither touching it.
        const CTimeline* entry = section->GetEntryTimeline();
        const CTimeline* exit = section->GetExitTimeline();
        if (entry == nullptr || exit == nullptr) {
            // Out of both lists, so no index may point into them.
            section->SetTrackSectionIndex(CBaseSection::kNoIndex);
            section->SetPitSectionIndex(CBaseSection::kNoIndex);
        } else if (entry->TouchesPitLane() || exit->TouchesPitLane()) {
            // The count before Add is the position the section is about to take. Sections that are
            // track, pit, track in order get track index 0, pit index 0 and track index 1. The
            // other index is reset because the section may have changed lists.
            section->SetPitSectionIndex(static_cast<uint8_t>(m_pitSections.GetCount()));
            section->SetTrackSectionIndex(CBaseSection::kNoIndex);
            m_pitSections.Add(section);
        } else {
            section->SetTrackSectionIndex(static_cast<uint8_t>(m_trackSections.GetCount()));
            section->SetPitSectionIndex(CBaseSection::kNoIndex);
            m_trackSections.Add(section);
        }
    }
}

// Works from flags and orders alone, not from the section links. Timelines with orders 1 (track),
// 2 and 3 (pit) and 4 (flagged first after pit out) give two track and two pit timelines, first
// pit order 2 and first-after-pit-out order 4.
void CTrack::CountTimelines() {
    m_hasPitTimelines = 0;
    m_trackTimelineCount = 0;
    m_pitTimelineCount = 0;
    m_firstPitTimelineOrder = kNone;
    m_firstAfterPitOutOrder = kNone;
    for (size_t i = 0; i < m_timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = m_timelines.GetAt(i);
        if (timeline->HasFlag(CBaseTimeline::kPitLane)) {
            // The list is sorted by order, so the first pit timeline met has the lowest order and
            // later ones must not replace it.
            if (m_firstPitTimelineOrder == kNone) {
                m_firstPitTimelineOrder = timeline->GetOrder();
            }
            ++m_pitTimelineCount;
        } else {
            // Looked at only for timelines outside the pit lane. If several carry the flag, the
            // last one in order stays.
            if (timeline->HasFlag(CBaseTimeline::kFirstAfterPitOut)) {
                m_firstAfterPitOutOrder = timeline->GetOrder();
            }
            ++m_trackTimelineCount;
        }
    }
    m_hasPitTimelines = m_pitTimelineCount != 0 ? 1 : 0;
}

// The default hooks do nothing, so a derived track overrides only those it needs and has no base
// work to repeat. They run before the observers are told.
void CTrack::OnTrackAdded(int64_t) {}
void CTrack::OnBeforeTrackModified() {}
void CTrack::OnTrackModified(int64_t) {}
void CTrack::OnTimelineAdded(CTimeline*, int64_t) {}
void CTrack::OnBeforeTimelineModified(CTimeline*) {}
void CTrack::OnTimelineModified(CTimeline*, int64_t) {}
void CTrack::OnTimelineRemoved(CTimeline*, int64_t) {}
void CTrack::OnSectionAdded(CSection*, int64_t) {}
void CTrack::OnBeforeSectionModified(CSection*, int64_t) {}
void CTrack::OnSectionModified(CSection*, int64_t) {}
void CTrack::OnSectionRemoved(CSection*, int64_t) {}
void CTrack::OnTrackRecordAdded(CTrackRecord*, int64_t) {}
void CTrack::OnBeforeTrackRecordModified(CTrackRecord*) {}
void CTrack::OnTrackRecordModified(CTrackRecord*, int64_t) {}
// Unlike the other two removal hooks, this one runs while FindTrackRecord can still return the
// record.
void CTrack::OnTrackRecordRemoved(CTrackRecord*, int64_t) {}
