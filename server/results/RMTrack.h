#pragma once

#include "core/model/Track.h"

#include <cstdint>

class CBaseDataCommInterface;
class CBaseModule;
class CResultModelHost;

// A track of the result manager's data store. Every change the data manager reports goes on to
// the result manager's clients in the data manager's own message form, with the request number
// that caused it; the track's own record to every client, its timelines, sections and track
// records to the full clients only. A change of length or photocell values recalculates the runs
// on the track; a change of timelines or sections that a running result depends on resets every
// client, so that each reloads the track.
//
// Used on the result manager's thread.
class CRMTrack : public CTrack {
public:
    // The module must be a CResultModelHost for the changes to go anywhere; neither is owned.
    CRMTrack(CBaseModule* module, CBaseDataCommInterface* data);
    ~CRMTrack() override;

    // When a run on this track has an observer of its results, every client is reset.
    void CheckRunsInUse();

protected:
    void OnTrackAdded(int64_t tag) override;
    void OnBeforeTrackModified() override;
    void OnTrackModified(int64_t tag) override;
    void OnTimelineAdded(CTimeline* timeline, int64_t tag) override;
    void OnBeforeTimelineModified(CTimeline* timeline) override;
    void OnTimelineModified(CTimeline* timeline, int64_t tag) override;
    void OnTimelineRemoved(CTimeline* timeline, int64_t tag) override;
    void OnSectionAdded(CSection* section, int64_t tag) override;
    void OnBeforeSectionModified(CSection* section, int64_t tag) override;
    void OnSectionModified(CSection* section, int64_t tag) override;
    void OnSectionRemoved(CSection* section, int64_t tag) override;
    void OnTrackRecordAdded(CTrackRecord* record, int64_t tag) override;
    void OnBeforeTrackRecordModified(CTrackRecord* record) override;
    void OnTrackRecordModified(CTrackRecord* record, int64_t tag) override;
    void OnTrackRecordRemoved(CTrackRecord* record, int64_t tag) override;

private:
    void SendTrack(uint16_t id, int64_t tag);
    // The track id, then the child's record.
    void SendChild(uint16_t id, CVxObject& child, int64_t tag);

    CResultModelHost* m_host;
    CBaseDataCommInterface* m_data;
    double m_savedLength = 0.0;
    uint32_t m_savedPhotocellSeparation = 0;
    uint32_t m_savedPhotocellTimeout = 0;
    uint32_t m_savedEntryTimeline = 0;
    uint32_t m_savedExitTimeline = 0;
};
