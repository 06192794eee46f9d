#pragma once

#include "core/model/EventsObserver.h"
#include "core/model/RunsObserver.h"
#include "core/model/TimerObserver.h"
#include "core/model/TracksObserver.h"
#include "server/views/BaseResultView.h"

#include <cstdint>

// The one-row summary of a run that scoreboards, feeds and consoles read by column key: track,
// event and run, the race clock, the leader, the best lap, the flags, the competitor counts and
// the holders of the best sections. The clock cells count on at the client between refills, so
// the row is refilled at most once per clock second by the timer, and a batch of passings
// refills it only when it touched the leader or the holder of the best lap.
//
// Used on the result manager's thread.
class CRunInfoView : public CBaseResultView,
                     public CTracksObserver,
                     public CEventsObserver,
                     public CRunsObserver,
                     public CTimerObserver {
public:
    CRunInfoView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CRunInfoView() override;

    bool DefineColumns() override;

    void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnTimer(CTimerSubject* subject) override;

    // Creates the row when it is missing and sends it; a later change refills and sends it only
    // when the leader or the best-lap holder is among the table's changed rows.
    void RefreshRow(int kind);
    // One update of the kind with the row, to every subscriber.
    void SendRowUpdate(int kind);

    int32_t GetSectionPairCount() const { return m_sectionPairCount; }

private:
    // Refills the existing row and sends it as modified.
    void RefillRow();
    // Whether the changed rows hold the first row of the race or of the best-lap order.
    bool LeaderOrBestLapChanged() const;

    int32_t m_sectionPairCount = 0;
    int64_t m_lastTimerSecond = 0;
};
