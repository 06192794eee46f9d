/*
 * Applies the consoles' changes to one track's timelines, sections and track records, and moves
 * the whole track to and from its stored form. A handler first reads its message into local
 * values, and only when that succeeded changes the id maps, restores the orders and sends the
 * result to the clients. The maps find records by id, while the lists beside them hold the same
 * pointers in sorted order. Entering a timeline or section fills only the map, so a sort has to
 * follow. Timelines are sorted before sections, because a section's place depends on its entry
 * timeline's order.
 */
#include "server/data/DMTrack.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "server/data/DMFieldList.h"
#include "server/data/DMSection.h"
#include "server/data/DMTimeline.h"
#include "server/data/DMTrackRecord.h"
#include "server/data/DataManager.h"
#include "server/data/OlderForms.h"
#include "server/data/StoredForms.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

namespace {

constexpr uint8_t kLapTimeline = CBaseTimeline::kLapCounter;
constexpr uint8_t kPitTimeline = CBaseTimeline::kPitLane;
constexpr uint32_t kMinPhotocellTimeout = 400;
constexpr uint32_t kMaxPhotocellTimeout = 10000;
constexpr uint32_t kMinPhotocellSeparation = 20;
constexpr uint32_t kMaxPhotocellSeparation = 2000;
// One more than the highest id a uint8_t can hold. The next section id may reach this value, so it
// and the search loop use uint16_t.
constexpr uint16_t kSectionIds = 256;

// The records of a map in id order, walked apart from the map's own cursor.
template <typename T>
std::vector<T*> Collect(CObjectMap<uint32_t, T>& map) {
    // The result holds plain pointers and owns nothing, so it must not be used for a record that
    // has been deleted since. Working on a copy lets callers renumber the records and rebuild the
    // lists while they loop.
    std::vector<T*> records;
    records.reserve(map.GetCount());
    for (T* record = map.GetFirst(); record != nullptr; record = map.GetNext()) {
        records.push_back(record);
    }
    return records;
}

// The kept ids move together and the rest is cut off: the order of the others stays, and an id
// that is not in the list changes nothing.
void Erase(std::vector<uint32_t>& ids, uint32_t id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

void AddOnce(std::vector<uint32_t>& ids, uint32_t id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        ids.push_back(id);
    }
}

}  // namespace

CDMTrack::CDMTrack(CDataManager& manager) : m_manager(manager) {}

// The base deletes the timelines, sections and track records.
CDMTrack::~CDMTrack() = default;

// ---------------------------------------------------------------------------------------------
// File form

bool CDMTrack::ReadFromFile(CVxBuffer& buffer, StoredReading& reading) {
    // The version decides before the first byte is taken, because the two readers consume the
    // buffer differently.
    if (reading.version < DataVersion::kTrackLayout) {
        return ReadOldLayout(buffer, reading);
    }
    // The cast makes the helper work on the base type, as WriteToFile does, so both sides use the
    // same form.
    if (!ReadStored(buffer, reading, static_cast<CBaseTrack&>(*this))) {
        return false;
    }
    // The timelines stay in unique_ptrs until everything is read, so an early return frees them
    // and enters none.
    std::vector<std::unique_ptr<CDMTimeline>> timelines;
    if (!ReadStoredList(buffer, reading, timelines, [] { return std::make_unique<CDMTimeline>(); })) {
        return false;
    }
    // The empty map says that section references already are timeline ids and need no translation.
    return ReadSectionsAndRecords(buffer, reading, std::move(timelines), {});
}

bool CDMTrack::ReadOldLayout(CVxBuffer& buffer, StoredReading& reading) {
    if (!ReadOlderTrackHead(buffer, reading, *this)) {
        return false;
    }
    // Older sections name their timelines by the index each timeline brought.
    std::map<uint32_t, uint32_t> timelineIds;
    std::vector<std::unique_ptr<CDMTimeline>> timelines;
    uint32_t count = 0;
    if (!ReadStoredCount(buffer, count, 1)) {
        reading.refusal = "The timeline count of a track is larger than the data";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto timeline = std::make_unique<CDMTimeline>();
        uint8_t index = 0;
        if (!ReadOlderTimeline(buffer, reading, *timeline, index)) {
            return false;
        }
        // A timeline with index 2 and id 57 makes the entry 2 to 57, and a section that names 2 is
        // later given 57. When two timelines bring the same index, the last one read counts.
        timelineIds[index] = timeline->GetId();
        timelines.push_back(std::move(timeline));
    }
    if (!ReadSectionsAndRecords(buffer, reading, std::move(timelines), timelineIds)) {
        return false;
    }
    // Set last, so that these defaults replace whatever layout texts the track had until now.
    SetLayoutFile(kDefaultSetupFile);
    SetLayoutText(kDefaultPictureFile);
    return true;
}

// Everything that can fail comes first, while the unique_ptrs still own the records. From the
// first release on there is no failing return, so a track never ends up with only some of its
// records entered.
bool CDMTrack::ReadSectionsAndRecords(CVxBuffer& buffer, StoredReading& reading,
                                      std::vector<std::unique_ptr<CDMTimeline>> timelines,
                                      const std::map<uint32_t, uint32_t>& timelineIds) {
    std::vector<std::unique_ptr<CDMSection>> sections;
    if (!ReadStoredList(buffer, reading, sections, [] { return std::make_unique<CDMSection>(); })) {
        return false;
    }
    std::vector<std::unique_ptr<CDMTrackRecord>> records;
    if (!ReadStoredList(buffer, reading, records,
                        [] { return std::make_unique<CDMTrackRecord>(); })) {
        return false;
    }
    for (auto& timeline : timelines) {
        EnterTimeline(timeline.release());
    }
    // Section places are computed from timeline orders, so the timelines are numbered before any
    // section is sorted. The returned list is dropped, because a load sends nothing to the
    // clients.
    SortTimelines();
    // A reference that no timeline's index matches stays as it is.
    const auto mapped = [&timelineIds](uint32_t reference) {
        const auto it = timelineIds.find(reference);
        return it == timelineIds.end() ? reference : it->second;
    };
    for (auto& section : sections) {
        if (!timelineIds.empty()) {
            section->SetEntryTimelineId(mapped(section->GetEntryTimelineId()));
            section->SetExitTimelineId(mapped(section->GetExitTimelineId()));
        }
        CBaseSection* entered = section.release();
        EnterSection(entered);
        // Keeps the next id above the highest one read: ids 0, 3 and 9 give 10. Id 255 gives 256,
        // which makes AllocateSectionId search for a gap.
        m_nextSectionId = std::max<uint16_t>(m_nextSectionId, entered->GetId() + 1);
    }
    // Without a request the sections are numbered silently.
    SortSections(nullptr);
    for (auto& record : records) {
        CBaseTrackRecord* entered = record.release();
        EnterTrackRecord(entered);
        // The records may come in any id order: after 4 and then 2 the next id is still 5.
        if (entered->GetId() >= m_nextTrackRecordId) {
            m_nextTrackRecordId = entered->GetId() + 1;
        }
    }
    return true;
}

// Writes the parts in the sequence in which ReadFromFile takes them, each list led by its count. A
// change here needs the same change in the reader, and a version check there so that existing
// files can still be read.
void CDMTrack::WriteToFile(CVxBuffer& buffer) {
    WriteStored(buffer, static_cast<CBaseTrack&>(*this));
    const auto timelines = Collect(m_timelineMap);
    buffer.PutUInt32(static_cast<uint32_t>(timelines.size()));
    for (CBaseTimeline* timeline : timelines) {
        WriteStored(buffer, *timeline);
    }
    const auto sections = Collect(m_sectionMap);
    buffer.PutUInt32(static_cast<uint32_t>(sections.size()));
    for (CBaseSection* section : sections) {
        WriteStored(buffer, *section);
    }
    const auto records = Collect(m_trackRecordMap);
    buffer.PutUInt32(static_cast<uint32_t>(records.size()));
    for (CBaseTrackRecord* record : records) {
        WriteStored(buffer, *record);
    }
}

void CDMTrack::WriteSubRecords(CVxBuffer& buffer) {
    WriteTimelines(buffer);
    WriteSections(buffer);
    WriteTrackRecords(buffer);
}

// ---------------------------------------------------------------------------------------------
// Records

CBaseTimeline* CDMTrack::FindTimeline(uint32_t id) const {
    // Null when no timeline has the id. The track keeps ownership, and the pointer dies with a
    // delete message or with an add under the same id.
    return m_timelineMap.Lookup(id);
}

CBaseSection* CDMTrack::FindSection(uint8_t id) const {
    return m_sectionMap.Lookup(id);
}

CBaseTrackRecord* CDMTrack::FindTrackRecord(uint32_t id) const {
    return m_trackRecordMap.Lookup(id);
}

// The id is right-aligned in four places, so id 7 gives three spaces, the 7, a space and the name.
// Sixteen bytes hold the ten digits of the largest id, the space and the terminating zero.
std::string CDMTrack::GetDumpLine() const {
    char text[16];
    std::snprintf(text, sizeof text, "%4u ", GetId());
    return text + GetName();
}

// Takes ownership and puts the timeline into the map and the start/finish lists, but not into
// m_timelines. The caller must run SortTimelines afterwards, which rebuilds that list from the
// map.
void CDMTrack::EnterTimeline(CBaseTimeline* timeline) {
    // A record read twice under one id: the later one stays, the earlier one goes.
    if (CBaseTimeline* held = m_timelineMap.Lookup(timeline->GetId()); held != timeline) {
        // The list drops its pointer before the delete, or it would go on pointing to freed
        // memory.
        m_timelines.Remove(held);
        delete held;
    }
    m_timelineMap.SetAt(timeline->GetId(), timeline);
    UpdateStartFinish(*timeline);
}

// Replaces a held section of the same id, as EnterTimeline does. The new section reaches
// m_sections only through the next SortSections.
void CDMTrack::EnterSection(CBaseSection* section) {
    if (CBaseSection* held = m_sectionMap.Lookup(section->GetId()); held != section) {
        m_sections.Remove(held);
        delete held;
    }
    m_sectionMap.SetAt(section->GetId(), section);
}

void CDMTrack::EnterTrackRecord(CBaseTrackRecord* record) {
    if (CBaseTrackRecord* held = m_trackRecordMap.Lookup(record->GetId()); held != record) {
        m_trackRecords.Remove(held);
        delete held;
    }
    m_trackRecordMap.SetAt(record->GetId(), record);
    // Track records have no sort step of their own. Rebuilding the list from the map here keeps it
    // in id order, and the caller has nothing more to do.
    m_trackRecords.RemoveAll();
    for (CBaseTrackRecord* each : Collect(m_trackRecordMap)) {
        m_trackRecords.Add(each);
    }
}

void CDMTrack::UpdateStartFinish(const CBaseTimeline& timeline) {
    // Taking the id out of both lists first keeps a timeline whose pit flag changed from staying
    // in its former list. It also moves an unchanged one to the end: updating 3 in a list of 3, 5
    // leaves 5, 3.
    RemoveFromStartFinish(timeline.GetId());
    if (timeline.HasFlag(kLapTimeline)) {
        AddOnce(timeline.HasFlag(kPitTimeline) ? m_pitStartFinish : m_startFinish,
                timeline.GetId());
    }
}

void CDMTrack::RemoveFromStartFinish(uint32_t id) {
    Erase(m_startFinish, id);
    Erase(m_pitStartFinish, id);
}

bool CDMTrack::AllocateSectionId(uint8_t& id) const {
    // Ids are handed out upwards first, so the id of a deleted section is not given again until
    // 255 has been used. With ids 0 to 4 given and 2 deleted, the next is 5, not 2.
    if (m_nextSectionId < kSectionIds) {
        id = static_cast<uint8_t>(m_nextSectionId);
        return true;
    }
    // All ids were given once, so the lowest one without a section is taken. With 256 sections
    // held the loop finds none, and id is left untouched.
    for (uint16_t free = 0; free < kSectionIds; ++free) {
        if (m_sectionMap.Lookup(free) == nullptr) {
            id = static_cast<uint8_t>(free);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Orders

std::vector<CBaseTimeline*> CDMTrack::SortTimelines(const CBaseTimeline* preferred) {
    std::vector<CBaseTimeline*> timelines = Collect(m_timelineMap);
    // The tuple compares from left to right and false sorts before true. So timelines off the pit
    // lane lead, and among equal orders the preferred one wins because a != preferred is false for
    // it. The id settles what remains.
    std::stable_sort(timelines.begin(), timelines.end(),
                     [preferred](const CBaseTimeline* a, const CBaseTimeline* b) {
                         return std::make_tuple(a->HasFlag(kPitTimeline), a->GetOrder(),
                                                a != preferred, a->GetId()) <
                                std::make_tuple(b->HasFlag(kPitTimeline), b->GetOrder(),
                                                b != preferred, b->GetId());
                     });
    m_timelines.RemoveAll();
    std::vector<CBaseTimeline*> changed;
    for (size_t i = 0; i < timelines.size(); ++i) {
        CBaseTimeline* timeline = timelines[i];
        // An order is a single byte, so the timelines from position 255 on share the order 255,
        // and their ids keep them apart in the next sort.
        const auto order = static_cast<uint8_t>(std::min<size_t>(i, 0xFF));
        if (timeline->GetOrder() != order) {
            timeline->SetOrder(order);
            // The preferred timeline is left out of the result because the caller sends that one
            // itself, with its final order.
            if (timeline != preferred) {
                changed.push_back(timeline);
            }
        }
        m_timelines.Add(timeline);
    }
    return changed;
}

void CDMTrack::SendRenumbered(const std::vector<CBaseTimeline*>& timelines,
                              const CMessage& request) {
    // The clients would otherwise keep the old orders.
    for (CBaseTimeline* timeline : timelines) {
        Send(DM_ModifyTimeline, request,
             [timeline](CMessage& message) { WriteVxObject(message, *timeline); });
    }
}

void CDMTrack::SortSections(const CMessage* request) {
    std::vector<CBaseSection*> sections = Collect(m_sectionMap);
    // A section's place: best-lap sections first; then by its entry timeline (none first, then
    // by the timeline's order); sections of one entry timeline by their own order.
    auto key = [this](const CBaseSection* section) {
        // A section whose entry timeline is not in the map counts as having none and sorts ahead
        // of those that have one. The lookup relies on timeline orders that SortTimelines has
        // already put right.
        const CBaseTimeline* entry = m_timelineMap.Lookup(section->GetEntryTimelineId());
        return std::make_tuple(!section->HasFlag(CBaseSection::kBestLap), entry != nullptr,
                               entry != nullptr ? entry->GetOrder() : 0,
                               entry != nullptr ? entry->GetId() : 0, section->GetOrder(),
                               section->GetId());
    };
    std::stable_sort(sections.begin(), sections.end(),
                     [&key](const CBaseSection* a, const CBaseSection* b) { return key(a) < key(b); });
    // The list is rebuilt only after sorting, because the sort key reads the old section orders
    // that the loop below overwrites.
    m_sections.RemoveAll();
    for (size_t i = 0; i < sections.size(); ++i) {
        CBaseSection* section = sections[i];
        // Section ids are single bytes, so there are at most 256 sections and the position fits.
        const auto order = static_cast<uint8_t>(i);
        const bool changed = section->GetOrder() != order;
        section->SetOrder(order);
        m_sections.Add(section);
        if (changed && request != nullptr) {
            Send(DM_ModifySection, *request,
                 [section](CMessage& message) { WriteVxObject(message, *section); });
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Field values and photocell

void CDMTrack::AddFieldValue(const std::string& text) {
    // The index one past the last value puts the text at the end, where a newly added field
    // definition has its value.
    SetTextAt(GetTexts().size(), text);
}

void CDMTrack::RemoveFieldValue(size_t index) {
    std::vector<std::string> texts = GetTexts();
    // An index without a value is ignored. Otherwise the values behind it move down by one, as the
    // field definitions do.
    if (index >= texts.size()) {
        return;
    }
    texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(index));
    SetTexts(texts);
}

void CDMTrack::FitFieldValues(const CDMFieldList& fields) {
    std::vector<std::string> texts = GetTexts();
    // The field list adjusts a copy, which is then set back as a whole.
    fields.ResizeValues(texts);
    SetTexts(texts);
}

void CDMTrack::CheckPhotocellValues() {
    uint32_t separation = GetPhotocellSeparation();
    uint32_t timeout = GetPhotocellTimeout();
    // A time-out of 300 with a separation of 1500 first becomes 400 and is then raised to 1500 by
    // the next check. A time-out of 0 skips both checks, so it is never switched on here.
    if (timeout != 0 && (timeout < kMinPhotocellTimeout || timeout > kMaxPhotocellTimeout)) {
        timeout = kMinPhotocellTimeout;
    }
    if (timeout != 0 && timeout < separation) {
        timeout = separation;
    }
    if (separation < kMinPhotocellSeparation || separation > kMaxPhotocellSeparation) {
        separation = kMinPhotocellSeparation;
    }
    SetPhotocellSeparation(separation);
    SetPhotocellTimeout(timeout);
}

// ---------------------------------------------------------------------------------------------
// Messages

template <typename Write>
void CDMTrack::Send(uint16_t id, const CMessage& request, Write write) {
    // The message goes to all clients, the sender of the request included, so the handlers need no
    // separate reply. The write callback runs before this returns, so what it captured need only
    // live that long.
    CMessage message(id, request);
    message.PutUInt32(GetId());
    write(message);
    m_manager.SendToClients(message);
}

void CDMTrack::Refuse(const CMessage& message) {
    m_manager.RefuseMessage(message, "track");
}

// CDMTrackList::ForwardToTrack has already read the track id, so each handler starts at the id of
// the timeline, section or track record.
void CDMTrack::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddTimeline:
            OnAddTimeline(message);
            break;
        case DM_ModifyTimeline:
            OnModifyTimeline(message);
            break;
        case DM_DeleteTimeline:
            OnDeleteTimeline(message);
            break;
        case DM_AddSection:
            OnAddSection(message);
            break;
        case DM_ModifySection:
            OnModifySection(message);
            break;
        case DM_DeleteSection:
            OnDeleteSection(message);
            break;
        case DM_AddTrackRecord:
            OnAddTrackRecord(message);
            break;
        case DM_ModifyTrackRecord:
            OnModifyTrackRecord(message);
            break;
        case DM_DeleteTrackRecord:
            OnDeleteTrackRecord(message);
            break;
        default:
            break;
    }
}

// The sender chooses a timeline's id, unlike those of sections and track records. Adding an id
// that is already held replaces that timeline.
void CDMTrack::OnAddTimeline(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    auto timeline = std::make_unique<CDMTimeline>();
    ReadVxObject(message, *timeline);
    // One check covers both the id and the timeline; up to here only local values have changed.
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    // Set after reading, so the id in front of the object counts, whatever the object itself
    // brought.
    timeline->SetId(id);
    // An order beyond the timelines held puts the new one after the last; the orders stay
    // 0, 1, 2 ... and the timelines that move up are sent again.
    const size_t others = m_timelineMap.Lookup(id) != nullptr ? m_timelineMap.GetCount() - 1
                                                              : m_timelineMap.GetCount();
    // With three timelines held and an order of 9 sent, others is 3 and the new one gets 3. A
    // timeline about to be replaced is not counted among the others.
    if (timeline->GetOrder() > others) {
        timeline->SetOrder(static_cast<uint8_t>(std::min<size_t>(others, 0xFF)));
    }
    CBaseTimeline* added = timeline.release();
    EnterTimeline(added);
    // Adding order 1 to timelines 0, 1 and 2 gives the new one 1 and moves the old 1 and 2 to 2
    // and 3; those two are returned.
    const std::vector<CBaseTimeline*> renumbered = SortTimelines(added);
    // The clients learn of the new timeline before the others' new orders.
    Send(DM_AddTimeline, message, [added](CMessage& reply) { WriteVxObject(reply, *added); });
    SendRenumbered(renumbered, message);
    // New timeline orders can change the places of the sections that start at them.
    SortSections(&message);
}

void CDMTrack::OnModifyTimeline(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    // A failed read and an unknown id share the branch below, but only the failed read is refused;
    // an unknown id is passed over silently.
    CBaseTimeline* timeline = message.Failed() ? nullptr : FindTimeline(id);
    if (timeline == nullptr) {
        if (message.Failed()) {
            Refuse(message);
        }
        return;
    }
    // Reading into a copy keeps the held timeline whole if the message ends early.
    CBaseTimeline read = *timeline;
    ReadVxObject(message, read);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    // The timeline is itself in the map, so the count is at least 1 and the last place is count -
    // 1: with four timelines an order of 9 becomes 3.
    const uint8_t order = std::min<size_t>(read.GetOrder(), m_timelineMap.GetCount() - 1);
    *timeline = read;
    timeline->SetOrder(order);
    UpdateStartFinish(*timeline);
    const std::vector<CBaseTimeline*> renumbered = SortTimelines(timeline);
    // Sent after sorting, so the clients get the order the timeline really has.
    Send(DM_ModifyTimeline, message,
         [timeline](CMessage& reply) { WriteVxObject(reply, *timeline); });
    SendRenumbered(renumbered, message);
    SortSections(&message);
}

void CDMTrack::OnDeleteTimeline(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    CBaseTimeline* timeline = FindTimeline(id);
    if (timeline == nullptr) {
        return;
    }
    // The id has to leave the start/finish lists too, or they would name a timeline that can no
    // longer be found.
    RemoveFromStartFinish(id);
    m_timelineMap.RemoveKey(id);
    m_timelines.Remove(timeline);
    delete timeline;
    Send(DM_DeleteTimeline, message, [id](CMessage& reply) { reply.PutUInt32(id); });
    // Sorting closes the gap: after deleting order 1 of 0, 1, 2 the last timeline becomes 1 and is
    // sent.
    SendRenumbered(SortTimelines(), message);
    // Sections that named the deleted timeline keep the reference but now sort as having no entry
    // timeline.
    SortSections(&message);
}

void CDMTrack::OnAddSection(CMessage& message) {
    // Read only to step past it; the track gives the id itself.
    uint8_t sentId = 0;
    message.GetUInt8(sentId);
    auto section = std::make_unique<CDMSection>();
    ReadVxObject(message, *section);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    uint8_t id = 0;
    if (!AllocateSectionId(id)) {
        m_manager.WriteLog("datamanager",
                           "Track '" + GetName() + "' holds 256 sections; no further section is "
                                                    "added.",
                           CDataManager::kLevelError, GetId());
        return;
    }
    section->SetId(id);
    CBaseSection* added = section.release();
    EnterSection(added);
    // The maximum matters when a gap was filled: after giving the free id 3 the value stays 256
    // and does not fall back to 4.
    m_nextSectionId = std::max<uint16_t>(m_nextSectionId, static_cast<uint16_t>(id + 1));
    // Sent with the order the section brought. If sorting changes it, a DM_ModifySection with the
    // final order follows, by which time the clients know the section.
    Send(DM_AddSection, message, [added](CMessage& reply) { WriteVxObject(reply, *added); });
    SortSections(&message);
}

void CDMTrack::OnModifySection(CMessage& message) {
    uint8_t id = 0;
    message.GetUInt8(id);
    CBaseSection* section = message.Failed() ? nullptr : FindSection(id);
    if (section == nullptr) {
        if (message.Failed()) {
            Refuse(message);
        }
        return;
    }
    CBaseSection read = *section;
    ReadVxObject(message, read);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    *section = read;
    // The sender's order goes out first here too, and SortSections corrects it with a second
    // message where needed.
    Send(DM_ModifySection, message, [section](CMessage& reply) { WriteVxObject(reply, *section); });
    SortSections(&message);
}

void CDMTrack::OnDeleteSection(CMessage& message) {
    uint8_t id = 0;
    message.GetUInt8(id);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    CBaseSection* section = FindSection(id);
    if (section == nullptr) {
        return;
    }
    // The next section id is not lowered, so deleting the newest section does not free its id at
    // once.
    m_sectionMap.RemoveKey(id);
    m_sections.Remove(section);
    delete section;
    Send(DM_DeleteSection, message, [id](CMessage& reply) { reply.PutUInt8(id); });
    SortSections(&message);
}

void CDMTrack::OnAddTrackRecord(CMessage& message) {
    uint32_t sentId = 0;
    message.GetUInt32(sentId);
    auto record = std::make_unique<CDMTrackRecord>();
    ReadVxObject(message, *record);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    // The counter only moves on, so a deleted record's id is not given to a later one while the
    // track stays loaded.
    record->SetId(m_nextTrackRecordId++);
    CBaseTrackRecord* added = record.release();
    EnterTrackRecord(added);
    Send(DM_AddTrackRecord, message, [added](CMessage& reply) { WriteVxObject(reply, *added); });
}

void CDMTrack::OnModifyTrackRecord(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CBaseTrackRecord* record = message.Failed() ? nullptr : FindTrackRecord(id);
    if (record == nullptr) {
        if (message.Failed()) {
            Refuse(message);
        }
        return;
    }
    // No sort follows the change, because track records have no order to renumber.
    CBaseTrackRecord read = *record;
    ReadVxObject(message, read);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    *record = read;
    Send(DM_ModifyTrackRecord, message, [record](CMessage& reply) { WriteVxObject(reply, *record); });
}

void CDMTrack::OnDeleteTrackRecord(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        Refuse(message);
        return;
    }
    CBaseTrackRecord* record = FindTrackRecord(id);
    if (record == nullptr) {
        return;
    }
    // The map and the list both let go of the record before it is deleted; the others keep their
    // places.
    m_trackRecordMap.RemoveKey(id);
    m_trackRecords.Remove(record);
    delete record;
    Send(DM_DeleteTrackRecord, message, [id](CMessage& reply) { reply.PutUInt32(id); });
}
