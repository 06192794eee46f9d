#pragma once

#include <cstdint>
#include <string>

#include "core/comm/VxViewObserver.h"
#include "feeds/vandrel/VDRepeatCounter.h"

class COutputStreamVDFeed;
class CRMComm;
class CRun;
class CVxView;
class CVxViewRow;

// The multi-loop records of the run as a whole, from the run's run-information view: F (flag
// and race statistics, sent when the flag letter changes), H (a heartbeat with the clock, once a
// second, with or without a run), N (the leader, sent when the lead changes) and V (the
// version). After the first row of an attached run every record it holds goes again, flagged
// "R", in the order F, N, V. F and V repeat at their letters' rates; an F repeat carries the
// flag figures of the moment.
//
// The run is looked up by its id whenever it is needed, so a reload of the records never leaves
// it holding a record the store deleted. A column the view lacks reads as an empty text or 0,
// logged once per view.
//
// Threads: the host module's thread, on which the views notify.
class CVDInformation : public CVxViewObserver {
public:
    static constexpr const char* kViewName = "lgView_RunInfo";

    // The result-manager client and the stream must outlive the builder.
    CVDInformation(CRMComm& rmComm, COutputStreamVDFeed& stream);
    ~CVDInformation() override;

    // Subscribes the run's run-information view and sends V. Nothing for the run id -1.
    void AttachRun(uint32_t runId);
    // Leaves the view and forgets the run and every cache.
    void DetachRun();
    // Forgets what was sent: the next row sends F (flagged "U") and V anew, and the heartbeats
    // count from 2 again.
    void ResetCache();

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    // The feed's step while a run is attached, after AddElapsed: the F and V repeats, and H when
    // a second is full and the view has its row.
    void OnTick(int32_t tickMs);
    // Every cache again, flagged "R": F, N, V.
    void Refresh();
    // The one-second count of the heartbeat grows by the feed's step.
    void AddElapsed(int32_t tickMs) { m_elapsedMs += tickMs; }
    int32_t GetElapsed() const { return m_elapsedMs; }

    std::string BuildFlagBody(const CVxViewRow& row) const;
    std::string BuildHeartbeatBody(const CVxViewRow& row) const;
    std::string BuildLeaderBody(const CVxViewRow& row) const;
    std::string BuildVersionBody() const;
    // The body without a run: C, the time of day in whole seconds, 0, FFFF, 0.
    std::string BuildRunlessHeartbeatBody() const;

    // Each frames the body and sends it with its letter's priority; the flag is "N", "U" or "R".
    void SendFlagRecord(const std::string& body, char flag);
    // Always flagged "N", with the next heartbeat count; an empty body sends the one without a
    // run. The one-second count starts over.
    void SendHeartbeatRecord(const std::string& body);
    void SendLeaderRecord(const std::string& body, char flag);
    void SendVersionRecord(const std::string& body, char flag);

private:
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;

    // Column ids of the view, -1 for a key it lacks.
    struct Columns {
        int32_t flag = -1;
        int32_t flagSpecial = -1;
        int32_t flagLap = -1;
        int32_t timeOfDay = -1;
        int32_t elapsedTime = -1;
        int32_t lapsToGo = -1;
        int32_t timeToGo = -1;
        int32_t greenTime = -1;
        int32_t greenLaps = -1;
        int32_t yellowTime = -1;
        int32_t yellowLaps = -1;
        int32_t yellowCount = -1;
        int32_t redTime = -1;
        int32_t leaderNo = -1;
        int32_t leaderId = -1;
        int32_t avgSpeed = -1;
        int32_t leaderStartLap = -1;
        int32_t leaderStartTime = -1;
        int32_t leadChangeCount = -1;
        int32_t flagCount = -1;
    };

    CRun* GetRun() const;
    // The row's flag letter for the records' bodies: C while the run's clock is stopped.
    char BodyFlagLetter(const CVxViewRow& row) const;
    // The first row of the view, or null.
    const CVxViewRow* GetFirstRow() const;
    void RowChanged(const CVxViewRow& row);
    std::string Time(const CVxViewRow& row, int32_t column) const;
    std::string Number(const CVxViewRow& row, int32_t column) const;
    std::string Text(const CVxViewRow& row, int32_t column) const;
    void Send(char letter, char flag, uint32_t priority, uint32_t typeIndex, uint32_t id,
              const std::string& body);

    CRMComm& m_rmComm;
    COutputStreamVDFeed& m_stream;
    uint32_t m_runId = kNoRun;
    CVxView* m_view = nullptr;
    Columns m_columns;
    bool m_columnsLogged = false;
    bool m_attached = false;
    int32_t m_elapsedMs = 0;
    int32_t m_lastLeadChangeCount = 0;
    int32_t m_lastFlagCount = 0;
    uint32_t m_heartbeatCount = 1;
    std::string m_flagCache;
    char m_lastFlagLetter = 'C';
    CVDRepeatCounter m_flagRepeat;
    std::string m_leaderCache;
    std::string m_versionCache;
    CVDRepeatCounter m_versionRepeat;
};
