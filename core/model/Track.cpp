#include "core/model/Track.h"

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

constexpr uint16_t kBulkLoad = 0x0003;
constexpr uint16_t kModifyTrack = 0x0022;
constexpr uint16_t kAddTimeline = 0x0023;
constexpr uint16_t kModifyTimeline = 0x0024;
constexpr uint16_t kDeleteTimeline = 0x0025;
constexpr uint16_t kAddSection = 0x0026;
constexpr uint16_t kModifySection = 0x0027;
constexpr uint16_t kDeleteSection = 0x0028;
constexpr uint16_t kAddTrackRecord = 0x0029;
constexpr uint16_t kModifyTrackRecord = 0x002A;
constexpr uint16_t kDeleteTrackRecord = 0x002B;

bool IsBulkLoad(const CMessage& message) {
    return message.GetId() == kBulkLoad;
}

// Stable, so that records of equal key keep the order in which they came.
template <typename T, typename Less>
void SortVector(CObjectVector<T>& vector, Less less) {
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

bool ByOrder(const CBaseTimeline* a, const CBaseTimeline* b) {
    return a->GetOrder() < b->GetOrder();
}

bool SectionByOrder(const CBaseSection* a, const CBaseSection* b) {
    return a->GetOrder() < b->GetOrder();
}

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

bool CTrack::Refused(const CMessage& message) {
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "track");
        return true;
    }
    return false;
}

void CTrack::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case kModifyTrack:
            ReadTrackModification(message);
            break;
        case kAddTimeline:
            ReadTimeline(message);
            break;
        case kModifyTimeline:
            ReadTimelineModification(message);
            break;
        case kDeleteTimeline:
            ReadTimelineDeletion(message);
            break;
        case kAddSection:
            ReadSection(message);
            break;
        case kModifySection:
            ReadSectionModification(message);
            break;
        case kDeleteSection:
            ReadSectionDeletion(message);
            break;
        case kAddTrackRecord:
            ReadTrackRecord(message);
            break;
        case kModifyTrackRecord:
            ReadTrackRecordModification(message);
            break;
        case kDeleteTrackRecord:
            ReadTrackRecordDeletion(message);
            break;
        default:
            break;
    }
}

bool CTrack::ReadNewTrack(CMessage& message) {
    ReadVxObject(message, *this);
    if (Refused(message)) {
        return false;
    }
    Restructure();
    if (IsBulkLoad(message)) {
        return false;
    }
    OnTrackAdded(message.GetRequestTag());
    m_data->CTracksSubject::Notify(kChangeAdded, this, message.GetRequestTag());
    return true;
}

void CTrack::ReadTrackModification(CMessage& message) {
    CModifyTrack fields;
    static_cast<CBaseTrack&>(fields) = *this;
    ReadVxObject(message, fields);
    if (Refused(message)) {
        return;
    }
    const bool bulk = IsBulkLoad(message);
    const int64_t tag = message.GetRequestTag();
    if (!bulk) {
        OnBeforeTrackModified();
    }
    const bool wasDeleted = IsDeleted();
    CBaseTrack::operator=(fields);
    if (bulk) {
        return;
    }
    OnTrackModified(tag);
    int32_t kind = kChangeModified;
    if (IsDeleted() != wasDeleted) {
        kind = IsDeleted() ? kChangeRemoved : kChangeAdded;
    }
    m_data->CTracksSubject::Notify(kind, this, tag);
}

void CTrack::ReadTimeline(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    auto timeline = std::make_unique<CTimeline>();
    timeline->SetId(id);
    ReadVxObject(message, *timeline);
    if (Refused(message)) {
        return;
    }
    if (CBaseTimeline* existing = m_timelineMap.Lookup(id)) {
        ApplyTimeline(*Live(existing), *timeline, message);
        return;
    }
    CTimeline* added = timeline.release();
    m_timelineMap.SetAt(id, added);
    m_timelines.Add(added);
    Restructure();
    if (!IsBulkLoad(message)) {
        OnTimelineAdded(added, message.GetRequestTag());
        CTimelinesSubject::Notify(kChangeAdded, added, message.GetRequestTag());
    }
}

void CTrack::ReadTimelineModification(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CModifyTimeline fields;
    fields.SetId(id);
    ReadVxObject(message, fields);
    if (Refused(message)) {
        return;
    }
    if (CBaseTimeline* timeline = m_timelineMap.Lookup(id)) {
        ApplyTimeline(*Live(timeline), fields, message);
    }
}

void CTrack::ReadTimelineDeletion(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CBaseTimeline* found = Refused(message) ? nullptr : m_timelineMap.Lookup(id);
    if (found == nullptr) {
        return;
    }
    std::unique_ptr<CTimeline> timeline(Live(found));
    m_timelines.Remove(found);
    m_timelineMap.RemoveKey(id);
    // Sections that started or ended here lose their link and leave the derived lists.
    Restructure();
    if (!IsBulkLoad(message)) {
        OnTimelineRemoved(timeline.get(), message.GetRequestTag());
        CTimelinesSubject::Notify(kChangeRemoved, timeline.get(), message.GetRequestTag());
    }
}

void CTrack::ApplyTimeline(CTimeline& timeline, const CBaseTimeline& fields,
                           const CMessage& message) {
    const bool bulk = IsBulkLoad(message);
    if (!bulk) {
        OnBeforeTimelineModified(&timeline);
    }
    static_cast<CBaseTimeline&>(timeline) = fields;
    // A timeline's flags decide whether its sections are pit sections.
    Restructure();
    if (!bulk) {
        OnTimelineModified(&timeline, message.GetRequestTag());
        CTimelinesSubject::Notify(kChangeModified, &timeline, message.GetRequestTag());
    }
}

void CTrack::ReadSection(CMessage& message) {
    uint8_t id = 0;
    message.GetUInt8(id);
    auto section = std::make_unique<CSection>();
    section->SetId(id);
    ReadVxObject(message, *section);
    if (Refused(message)) {
        return;
    }
    if (CBaseSection* existing = m_sectionMap.Lookup(id)) {
        ApplySection(*Live(existing), *section, message);
        return;
    }
    CSection* added = section.release();
    m_sectionMap.SetAt(id, added);
    m_sections.Add(added);
    Restructure();
    if (!IsBulkLoad(message)) {
        OnSectionAdded(added, message.GetRequestTag());
        CSectionsSubject::Notify(kChangeAdded, added, message.GetRequestTag());
    }
}

void CTrack::ReadSectionModification(CMessage& message) {
    uint8_t id = 0;
    message.GetUInt8(id);
    CModifySection fields;
    fields.SetId(id);
    ReadVxObject(message, fields);
    if (Refused(message)) {
        return;
    }
    if (CBaseSection* section = m_sectionMap.Lookup(id)) {
        ApplySection(*Live(section), fields, message);
    }
}

void CTrack::ReadSectionDeletion(CMessage& message) {
    uint8_t id = 0;
    message.GetUInt8(id);
    CBaseSection* found = Refused(message) ? nullptr : m_sectionMap.Lookup(id);
    if (found == nullptr) {
        return;
    }
    std::unique_ptr<CSection> section(Live(found));
    m_sections.Remove(found);
    m_sectionMap.RemoveKey(id);
    Restructure();
    if (!IsBulkLoad(message)) {
        OnSectionRemoved(section.get(), message.GetRequestTag());
        CSectionsSubject::Notify(kChangeRemoved, section.get(), message.GetRequestTag());
    }
}

void CTrack::ApplySection(CSection& section, const CBaseSection& fields, const CMessage& message) {
    const bool bulk = IsBulkLoad(message);
    if (!bulk) {
        OnBeforeSectionModified(&section, message.GetRequestTag());
    }
    static_cast<CBaseSection&>(section) = fields;
    // A changed entry or exit moves the section between the timelines' lists as well.
    Restructure();
    if (!bulk) {
        OnSectionModified(&section, message.GetRequestTag());
        CSectionsSubject::Notify(kChangeModified, &section, message.GetRequestTag());
    }
}

void CTrack::ReadTrackRecord(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    auto record = std::make_unique<CTrackRecord>();
    record->SetId(id);
    ReadVxObject(message, *record);
    if (Refused(message)) {
        return;
    }
    if (CBaseTrackRecord* existing = m_trackRecordMap.Lookup(id)) {
        ApplyTrackRecord(*Live(existing), *record, message);
        return;
    }
    CTrackRecord* added = record.release();
    m_trackRecordMap.SetAt(id, added);
    m_trackRecords.Add(added);
    SortVector(m_trackRecords, ByLapTime);
    if (!IsBulkLoad(message)) {
        OnTrackRecordAdded(added, message.GetRequestTag());
        CTrackRecordsSubject::Notify(kChangeAdded, added, message.GetRequestTag());
    }
}

void CTrack::ReadTrackRecordModification(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CModifyTrackRecord fields;
    fields.SetId(id);
    ReadVxObject(message, fields);
    if (Refused(message)) {
        return;
    }
    if (CBaseTrackRecord* record = m_trackRecordMap.Lookup(id)) {
        ApplyTrackRecord(*Live(record), fields, message);
    }
}

void CTrack::ReadTrackRecordDeletion(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    CBaseTrackRecord* found = Refused(message) ? nullptr : m_trackRecordMap.Lookup(id);
    if (found == nullptr) {
        return;
    }
    std::unique_ptr<CTrackRecord> record(Live(found));
    if (!IsBulkLoad(message)) {
        OnTrackRecordRemoved(record.get(), message.GetRequestTag());
        CTrackRecordsSubject::Notify(kChangeRemoved, record.get(), message.GetRequestTag());
    }
    m_trackRecords.Remove(found);
    m_trackRecordMap.RemoveKey(id);
}

void CTrack::ApplyTrackRecord(CTrackRecord& record, const CBaseTrackRecord& fields,
                              const CMessage& message) {
    const bool bulk = IsBulkLoad(message);
    if (!bulk) {
        OnBeforeTrackRecordModified(&record);
    }
    static_cast<CBaseTrackRecord&>(record) = fields;
    SortVector(m_trackRecords, ByLapTime);
    if (!bulk) {
        OnTrackRecordModified(&record, message.GetRequestTag());
        CTrackRecordsSubject::Notify(kChangeModified, &record, message.GetRequestTag());
    }
}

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
    return m_pendingTimelines.Modify(timeline);
}

CModifySection* CTrack::CreateModifySection(const CBaseSection& section) {
    return m_pendingSections.Modify(section);
}

CModifyTrackRecord* CTrack::CreateModifyTrackRecord(const CBaseTrackRecord& record) {
    return m_pendingTrackRecords.Modify(record);
}

std::unique_ptr<CMessage> CTrack::NewTrackMessage(uint16_t id) {
    std::unique_ptr<CMessage> message = m_data->NewMessage(id);
    if (message) {
        message->PutUInt32(GetId());
    }
    return message;
}

void CTrack::DeleteTimeline(const CBaseTimeline& timeline) {
    if (auto message = NewTrackMessage(kDeleteTimeline)) {
        message->PutUInt32(timeline.GetId());
        m_module->KernelSendMessage(std::move(message));
    }
}

void CTrack::DeleteSection(const CBaseSection& section) {
    if (auto message = NewTrackMessage(kDeleteSection)) {
        message->PutUInt8(section.GetId());
        m_module->KernelSendMessage(std::move(message));
    }
}

void CTrack::DeleteTrackRecord(const CBaseTrackRecord& record) {
    if (auto message = NewTrackMessage(kDeleteTrackRecord)) {
        message->PutUInt32(record.GetId());
        m_module->KernelSendMessage(std::move(message));
    }
}

void CTrack::CommitChildren(int64_t tag) {
    CommitTimelines(tag);
    CommitSections(tag);
    CommitTrackRecords(tag);
}

template <typename TBase, typename TModify>
void CTrack::CommitKind(CModifyVector<TBase, TModify>& pending, uint16_t addId, uint16_t modifyId,
                        int64_t tag) {
    const std::pair<CObjectVector<TModify>*, uint16_t> lists[] = {
        {&pending.GetAdditions(), addId}, {&pending.GetModifications(), modifyId}};
    for (const auto& [list, id] : lists) {
        for (TModify* record = list->GetFirst(); record != nullptr; record = list->GetNext()) {
            if (auto message = NewTrackMessage(id)) {
                message->SetRequestTag(tag);
                WriteVxObject(*message, *record);
                m_module->KernelSendMessage(std::move(message));
            }
        }
    }
    pending.ClearAll();
}

void CTrack::CommitTimelines(int64_t tag) {
    CommitKind(m_pendingTimelines, kAddTimeline, kModifyTimeline, tag);
}

void CTrack::CommitSections(int64_t tag) {
    CommitKind(m_pendingSections, kAddSection, kModifySection, tag);
}

void CTrack::CommitTrackRecords(int64_t tag) {
    CommitKind(m_pendingTrackRecords, kAddTrackRecord, kModifyTrackRecord, tag);
}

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
        if (record->GetClass() == className) {
            return Live(record);
        }
    }
    return nullptr;
}

CTimeline* CTrack::FindTimeline(uint32_t id) const {
    return Live(m_timelineMap.Lookup(id));
}

void CTrack::Restructure() {
    SortVector(m_timelines, ByOrder);
    SortVector(m_sections, SectionByOrder);
    LinkSections();
    CountTimelines();
}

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
    for (size_t i = 0; i < m_timelines.GetCount(); ++i) {
        CTimeline* timeline = Live(m_timelines.GetAt(i));
        timeline->GetStartingSections().RemoveAll();
        timeline->GetEndingSections().RemoveAll();
    }
    for (size_t i = 0; i < m_sections.GetCount(); ++i) {
        CSection* section = Live(m_sections.GetAt(i));
        section->SetEntryTimeline(nullptr);
        section->SetExitTimeline(nullptr);
        LinkSection(*section);
    }
    BuildSectionLists();
}

void CTrack::BuildSectionLists() {
    m_bestLapSections.RemoveAll();
    m_trackSections.RemoveAll();
    m_pitSections.RemoveAll();
    for (size_t i = 0; i < m_sections.GetCount(); ++i) {
        CSection* section = Live(m_sections.GetAt(i));
        if (section->HasFlag(CBaseSection::kBestLap)) {
            m_bestLapSections.Add(section);
        }
        const CTimeline* entry = section->GetEntryTimeline();
        const CTimeline* exit = section->GetExitTimeline();
        if (entry == nullptr || exit == nullptr) {
            // Out of both lists, so no index may point into them.
            section->SetTrackSectionIndex(CBaseSection::kNoIndex);
            section->SetPitSectionIndex(CBaseSection::kNoIndex);
        } else if (entry->TouchesPitLane() || exit->TouchesPitLane()) {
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

void CTrack::CountTimelines() {
    m_hasPitTimelines = 0;
    m_trackTimelineCount = 0;
    m_pitTimelineCount = 0;
    m_firstPitTimelineOrder = kNone;
    m_firstAfterPitOutOrder = kNone;
    for (size_t i = 0; i < m_timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = m_timelines.GetAt(i);
        if (timeline->HasFlag(CBaseTimeline::kPitLane)) {
            if (m_firstPitTimelineOrder == kNone) {
                m_firstPitTimelineOrder = timeline->GetOrder();
            }
            ++m_pitTimelineCount;
        } else {
            if (timeline->HasFlag(CBaseTimeline::kFirstAfterPitOut)) {
                m_firstAfterPitOutOrder = timeline->GetOrder();
            }
            ++m_trackTimelineCount;
        }
    }
    m_hasPitTimelines = m_pitTimelineCount != 0 ? 1 : 0;
}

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
void CTrack::OnTrackRecordRemoved(CTrackRecord*, int64_t) {}
