#pragma once

#include "core/model/BaseTrack.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/ModifyVector.h"

#include <cstdint>
#include <memory>
#include <string>

class CBaseModule;
class CBaseDataCommInterface;
class CMessage;
class CSection;
class CTimeline;
class CTrackRecord;

// The live track of a client's data store. It applies the data manager's track messages to its
// children and tells the observers of each collection; keeps the section links, the derived
// section lists and the timeline counters in step with every change; and queues the changes
// that dialogs make until they are committed. Its children are only changed by the data
// manager's echo, never directly. Used on the store's thread.
class CTrack : public CBaseTrack {
public:
    static constexpr uint8_t kNone = 255;

    CTrack(CBaseModule* module, CBaseDataCommInterface* data);
    ~CTrack() override;

    // Applies a track message (the track id already read). Other ids are ignored. A message
    // whose payload is short or corrupt changes nothing, is logged and keeps its error flag.
    void HandleMessage(CMessage& message);

    // The track's own fields from a new-track message; true when observers were told (not for
    // the bulk load).
    bool ReadNewTrack(CMessage& message);
    void ReadTrackModification(CMessage& message);
    // An added child whose id the track holds already is applied to it as a modification; a
    // modification or deletion for an id the track doesn't hold is skipped.
    void ReadTimeline(CMessage& message);
    void ReadTimelineModification(CMessage& message);
    void ReadTimelineDeletion(CMessage& message);
    void ReadSection(CMessage& message);
    void ReadSectionModification(CMessage& message);
    void ReadSectionDeletion(CMessage& message);
    void ReadTrackRecord(CMessage& message);
    void ReadTrackRecordModification(CMessage& message);
    void ReadTrackRecordDeletion(CMessage& message);

    // Pending changes, owned by the track until the next commit; the caller fills them.
    CModifyTimeline* CreateNewTimeline();
    CModifySection* CreateNewSection();
    CModifyTrackRecord* CreateNewTrackRecord();
    CModifyTimeline* CreateModifyTimeline(const CBaseTimeline& timeline);
    CModifySection* CreateModifySection(const CBaseSection& section);
    CModifyTrackRecord* CreateModifyTrackRecord(const CBaseTrackRecord& record);

    // Each asks the data manager to delete the child; the track changes with the echo.
    void DeleteTimeline(const CBaseTimeline& timeline);
    void DeleteSection(const CBaseSection& section);
    void DeleteTrackRecord(const CBaseTrackRecord& record);

    // Sends the pending additions and then modifications of each kind with the request number,
    // and discards every pending record.
    void CommitChildren(int64_t tag);
    void CommitTimelines(int64_t tag);
    void CommitSections(int64_t tag);
    void CommitTrackRecords(int64_t tag);
    // Drops the pending timelines, sections and track records unsent.
    void DiscardChanges();

    // The first section, in section order, with both timeline ids; null when none.
    CSection* FindSection(uint32_t entryTimelineId, uint32_t exitTimelineId);
    // The fastest record of the class (exact match); null when none.
    CTrackRecord* FindTrackRecord(const std::string& className);
    CTimeline* FindTimeline(uint32_t id) const;

    // Links every section to the timelines of its ids (dropping links and timeline lists made
    // before), then rebuilds the derived section lists.
    void LinkSections();
    void BuildSectionLists();
    void CountTimelines();

    bool HasPitTimelines() const { return m_hasPitTimelines != 0; }
    uint8_t GetTrackTimelineCount() const { return m_trackTimelineCount; }
    uint8_t GetPitTimelineCount() const { return m_pitTimelineCount; }
    // 255 when the track has no such timeline.
    uint8_t GetFirstPitTimelineOrder() const { return m_firstPitTimelineOrder; }
    uint8_t GetFirstAfterPitOutOrder() const { return m_firstAfterPitOutOrder; }

protected:
    // Hooks for a derived track; the tag is the request number of the message that caused the
    // change. None is called for the bulk load.
    virtual void OnTrackAdded(int64_t tag);
    virtual void OnBeforeTrackModified();
    virtual void OnTrackModified(int64_t tag);
    virtual void OnTimelineAdded(CTimeline* timeline, int64_t tag);
    virtual void OnBeforeTimelineModified(CTimeline* timeline);
    virtual void OnTimelineModified(CTimeline* timeline, int64_t tag);
    virtual void OnTimelineRemoved(CTimeline* timeline, int64_t tag);
    virtual void OnSectionAdded(CSection* section, int64_t tag);
    virtual void OnBeforeSectionModified(CSection* section, int64_t tag);
    virtual void OnSectionModified(CSection* section, int64_t tag);
    virtual void OnSectionRemoved(CSection* section, int64_t tag);
    virtual void OnTrackRecordAdded(CTrackRecord* record, int64_t tag);
    virtual void OnBeforeTrackRecordModified(CTrackRecord* record);
    virtual void OnTrackRecordModified(CTrackRecord* record, int64_t tag);
    virtual void OnTrackRecordRemoved(CTrackRecord* record, int64_t tag);

private:
    // True, after logging, when the message ran short or was corrupt.
    bool Refused(const CMessage& message);
    void LinkSection(CSection& section);
    // After the track's own fields arrive: the lists in order, then links, derived lists and
    // counters anew.
    void Restructure();
    // After a change of timelines or sections that kept the lists in order.
    void Relink();
    // The kinds of children; each says where the track holds them, how their id is sent, where
    // an added or changed child goes in its list and whom a change is told.
    struct TimelineKind;
    struct SectionKind;
    struct TrackRecordKind;
    // An added child whose id the track holds already is applied to it as a modification.
    template <typename Kind>
    void ReadChild(CMessage& message);
    template <typename Kind>
    void ReadChildModification(CMessage& message);
    template <typename Kind>
    void ReadChildDeletion(CMessage& message);
    template <typename Kind>
    void ApplyChild(typename Kind::Live& child, const typename Kind::Base& fields,
                    const CMessage& message);
    template <typename Kind>
    void DeleteChild(const typename Kind::Base& child, uint16_t id);
    template <typename TBase, typename TModify>
    void CommitKind(CModifyVector<TBase, TModify>& pending, uint16_t addId, uint16_t modifyId,
                    int64_t tag);
    // A message of the data store to the data manager, holding this track's id; null when
    // none could be had.
    std::unique_ptr<CMessage> NewTrackMessage(uint16_t id);

    CBaseModule* m_module;
    CBaseDataCommInterface* m_data;
    uint32_t m_hasPitTimelines = 0;
    uint8_t m_trackTimelineCount = 0;
    uint8_t m_pitTimelineCount = 0;
    uint8_t m_firstPitTimelineOrder = kNone;
    uint8_t m_firstAfterPitOutOrder = kNone;
    CModifyVector<CBaseTimeline, CModifyTimeline> m_pendingTimelines;
    CModifyVector<CBaseSection, CModifySection> m_pendingSections;
    CModifyVector<CBaseTrackRecord, CModifyTrackRecord> m_pendingTrackRecords;
};
