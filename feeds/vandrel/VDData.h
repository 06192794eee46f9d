#pragma once

#include <cstdint>
#include <string>

#include "core/model/EventsObserver.h"
#include "core/model/RunsObserver.h"
#include "core/model/TracksObserver.h"
#include "feeds/vandrel/VDRepeatCounter.h"

class CBaseDataCommInterface;
class CBaseEvent;
class CBaseRun;
class CBaseTrack;
class COutputStreamVDFeed;
class CRMCommInterface;

// The multi-loop records of the run being published: R (the run, its event and the event's
// parent) and T (the run's track and its sections). It follows the data store's tracks, events
// and runs, sends a record when its text (everything after the preamble) changed, "N" when the
// last text was empty and "U" otherwise, and sends the last text again, flagged "R", at its
// letter's repeat rate and on a refresh.
//
// The run is looked up by its id whenever a record is built, so a reload of the records never
// leaves it holding a record the store deleted. A run that the store does not know when it is
// attached sends nothing until it is detached.
//
// Threads: the host module's thread, on which the store notifies.
class CVDData : public CTracksObserver, public CEventsObserver, public CRunsObserver {
public:
    // The result-manager client (whose data store holds the records) and the stream must
    // outlive the builder.
    CVDData(CRMCommInterface& rmComm, COutputStreamVDFeed& stream);
    ~CVDData() override;

    // Follows the run: T goes out at once when the run has a track, then R. Nothing for the run
    // id -1.
    void AttachRun(uint32_t runId);
    // Leaves the store's subjects and forgets the run and both texts.
    void DetachRun();
    // Forgets both texts: the next change of each goes out flagged "N".
    void ResetTexts();
    // The repeats, T first.
    void OnTick(int32_t tickMs);
    // The last T and R again, flagged "R", those there are.
    void Refresh();

    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

    // The texts of the records as they would go out now, after the preamble.
    std::string BuildRunText(CBaseRun& run) const;
    std::string BuildTrackText(CBaseRun& run) const;

private:
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;

    CBaseDataCommInterface* GetStore() const;
    // The attached run while the store knows it; null otherwise.
    CBaseRun* GetRun() const;
    std::string TrackIdField(CBaseRun& run) const;
    void SendRunOnChange();
    void SendTrackOnChange();
    // Frames the text and sends it under the letter.
    void Send(char letter, char flag, CBaseRun& run, const std::string& text);

    CRMCommInterface& m_rmComm;
    COutputStreamVDFeed& m_stream;
    uint32_t m_runId = kNoRun;
    std::string m_lastTrackText;
    std::string m_lastRunText;
    CVDRepeatCounter m_trackRepeat;
    CVDRepeatCounter m_runRepeat;
};
