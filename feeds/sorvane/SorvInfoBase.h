#pragma once

#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class COutputStreamSorvane;
class CRMComm;
class CRun;
class CSorvRaceQual;
class CVxView;
class CVxViewRow;

// The run and competitor records of the scoreboard: from the run's information, competitor and
// results views it builds the run ($B), track ($E), class ($C), competitor ($A, $COMP),
// heartbeat ($F) and time and date ($I) records. Each record goes out when its text changed;
// a full resend sends every kept one again. Classes are numbered from 1 in the order they are
// first met, afresh after every attach.
//
// Threads: the host module's thread, on which the views notify and the feed steps.
class CSorvInfoBase : public CVxViewObserver {
public:
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;
    // The byte limit of the additional texts of $A and $COMP, counted as they go out.
    static constexpr size_t kAdditionalBytes = 50;

    // The comm client and the standings builder must outlive the builder; the records go to the
    // standings builder's stream.
    CSorvInfoBase(CRMComm& comm, CSorvRaceQual& raceQual);
    ~CSorvInfoBase() override;

    // Resets (sending $I) and, for a run, opens its three views; the run is kept only after the
    // views answered, so their first rows send no running heartbeat.
    void AttachRun(uint32_t runId);
    void DetachRun();
    // Forgets every kept text, the classes and the competitors, then sends $I.
    void Reset();
    void SendTimeDate();
    // The timer step while the attached run runs: a refresh the results asked for goes out.
    void OnRunningTick();
    // The timer step without a running run: the heartbeat with default values, once a second.
    void OnIdleTick();
    // Every kept record again ($B, $C, $A, $COMP, both $E), as a full refresh: the classes before
    // the records that name them, so that a board that has just connected knows each class first.
    void ResendAll();
    // The class's number as text; a class met for the first time gets the next number and its
    // $C goes out at once.
    std::string GetClassNumber(const std::string& className);
    void BindColumns(CVxView* view);

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    // The variant of the legacy scoreboards differs only in these.
    virtual bool IsCadrelle() const { return false; }
    virtual std::string DefaultLapsToGoText() const { return "0"; }
    virtual std::string DefaultTimeToGoText() const { return "00:00:00"; }
    virtual std::string DefaultFlagText() const { return "      "; }
    // Six characters for the flag letter.
    virtual std::string FlagText(char letter) const;
    virtual std::string LapsToGoText(int32_t laps) const;

    std::string WriteHeartbeatNoRun(const std::string& timeText) const;
    std::string WriteHeartbeat(const CVxViewRow& row) const;
    std::string FormatRunRecord(const CVxViewRow& row) const;
    std::string FormatTrackNameRecord(const CVxViewRow& row) const;
    std::string FormatTrackLengthRecord(const CVxViewRow& row) const;
    std::string FormatCompetitorRecord(const CVxViewRow& row);
    std::string FormatCompRecord(const CVxViewRow& row);
    void FormatClassRecord(int32_t number, const std::string& name);
    // Whether the record went out (it was new or changed).
    bool SendCompetitorRecordIfChanged(const CVxViewRow& row);
    bool SendCompRecordIfChanged(const CVxViewRow& row);
    std::string QuoteField(const std::string& text) const;

    uint32_t GetRunId() const { return m_runId; }

protected:
    // Whether the attached run asks for laps to go in its special case: a race distance and a
    // race time both set.
    bool RunHasDistanceAndTime() const;

private:
    struct RunInfoColumns {
        int32_t lapsToGo = -1;
        int32_t timeToGo = -1;
        int32_t timeOfDay = -1;
        int32_t elapsed = -1;
        int32_t flag = -1;
        int32_t flagSpecial = -1;
        int32_t run = -1;
        int32_t track = -1;
        int32_t length = -1;
    };
    struct ResultsColumns {
        int32_t registration = -1;
        int32_t no = -1;
        int32_t transponders = -1;
        int32_t firstName = -1;
        int32_t lastName = -1;
        int32_t name = -1;
        int32_t additional0 = -1;
        int32_t additional1 = -1;
        int32_t className = -1;
        int32_t hidden = -1;
    };

    void RunInfoRows(const std::vector<CVxViewRow*>& rows);
    void ResultsRows(int32_t kind, const std::vector<CVxViewRow*>& rows);
    void CompetitorRows(const std::vector<CVxViewRow*>& rows);
    // Sends the record when it differs from the kept text, which it becomes.
    void SendIfChanged(std::string& kept, const std::string& record, uint32_t kind);
    bool SendCachedIfChanged(std::map<uint32_t, std::string>& cache, uint32_t rowId,
                             const std::string& record);
    void Send(uint32_t kind, const std::string& record);
    void ForgetCompetitor(uint32_t rowId);
    // The two name fields, quoted.
    std::string NameFields(const CVxViewRow& row) const;
    std::string AdditionalField(const CVxViewRow& row, int32_t column) const;

    CRMComm& m_comm;
    CSorvRaceQual& m_raceQual;
    COutputStreamSorvane& m_stream;
    uint32_t m_runId = kNoRun;
    CRun* m_run = nullptr;  // the comm client's record, not owned
    CVxView* m_runInfoView = nullptr;
    CVxView* m_competitorsView = nullptr;
    CVxView* m_resultsView = nullptr;
    RunInfoColumns m_runInfoColumns;
    ResultsColumns m_resultsColumns;
    bool m_firstRowsPending = false;
    int32_t m_lastResultsKind = -1;
    bool m_refreshPending = false;
    int64_t m_lastHeartbeat = 0;
    std::string m_lastHeartbeatText;
    std::string m_lastRunRecord;
    std::string m_lastTrackName;
    std::string m_lastTrackLength;
    std::map<uint32_t, std::string> m_competitorRecords;  // $A by results row id
    std::map<uint32_t, std::string> m_compRecords;        // $COMP by results row id
    std::vector<std::string> m_classes;
    std::map<int32_t, std::string> m_classRecords;        // $C by class number
};
