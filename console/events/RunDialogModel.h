#pragma once

#include "console/events/AutoFinishRules.h"
#include "console/events/QualificationCodec.h"
#include "console/events/RunFlagCodec.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseRun;
class CBaseTrack;
class CModifyRun;
class CRMComm;
class Cevent;

// The rules of the run properties dialog without its widgets: which run it shows and in which
// mode, its pages, its header, what each page shows of the run and writes into it, and Apply.
//
// The dialog creates a run in a group (new run), changes a stored run (edit run), changes the
// default run that new runs start from (edit defaults), or writes into a run that the group
// wizard prepared and commits later (edit pending run). Apply checks the auto finish and
// qualification pages before anything is queued, then writes every page into one modification
// record in page order, makes the default run take the type just saved (unless the default run
// was the source), and commits once, except for a prepared run. What Apply queued and could not
// send is dropped again, so that it never leaves with a later commit, and so is anything the
// dialog queued when it is cancelled. The records are looked up by id whenever they are needed,
// never kept across notifications. User interface thread.
class RunDialogModel {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFF;

    enum class Mode { kNewRun, kEditRun, kEditDefaults, kEditPendingRun };

    // The pages by index.
    static constexpr int kGeneralPage = 0;
    static constexpr int kTimingPage = 1;
    static constexpr int kFinishPage = 2;
    static constexpr int kQualificationPage = 3;
    static constexpr int kTimelinesPage = 4;

    struct Page {
        int index;
        const char* titleKey;
    };

    // A local date and time as the date and time controls hold it (month 1-12).
    struct LocalDateTime {
        int year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;

        bool operator==(const LocalDateTime&) const = default;
    };

    struct GeneralValues {
        std::string name;
        std::string shortName;
        // Disabled for the default run, whose names are not the operator's to change.
        bool namesEnabled = true;
        int type = 0;
        LocalDateTime dateTime;
        bool dateTimeEnabled = true;
    };

    struct TimingValues {
        RunFlagCodec::TimingState state;
        // The minimum lap time control's value; 0 for none.
        int64_t minimumLapTimeUs = 0;
    };

    struct QualificationValues {
        QualificationCodec::Values values;
        // Single competitor qualifying has no qualification criterion of its own.
        bool listEnabled = true;
    };

    struct TimelineRow {
        uint32_t id;
        std::string name;
        bool used;
    };

    enum class Outcome {
        kApplied,
        // The auto finish page needs a time, or laps.
        kRefusedAtTime,
        kRefusedAtLaps,
        // The qualification's top X average would read back as another pair.
        kRefusedAtPercentage,
        kRefusedAtTop,
        // Nothing to write into: the run has gone, or there is no default run for a new one.
        // The dialog closes as by Cancel.
        kNoRun,
        // The commit could not be sent (no server); what Apply queued was dropped again.
        kNotSent,
    };

    // Writes every page into the record, in page order.
    using PageSaver = std::function<void(CModifyRun& run)>;

    // The dialog's record ids (kNoId for none) and the prepared run (not owned, may be null).
    // The decimal mark is the one the operator's numbers are shown and read with.
    RunDialogModel(CRMComm& comm, uint32_t runId, uint32_t groupId, uint32_t trackId,
                   CModifyRun* pendingRun, char decimalMark = '.');
    ~RunDialogModel();
    RunDialogModel(const RunDialogModel&) = delete;
    RunDialogModel& operator=(const RunDialogModel&) = delete;

    Mode GetMode() const;
    // No run id and no prepared run.
    bool IsNewRun() const;
    uint32_t GetRunId() const { return m_runId; }
    uint32_t GetGroupId() const { return m_groupId; }
    uint32_t GetTrackId() const { return m_trackId; }
    // The record the pages show: the run of the id, else the prepared run, else the default
    // run; null when that is gone.
    const CBaseRun* GetRun() const;
    Cevent* GetGroup() const;
    CBaseTrack* GetTrack() const;

    // The pages shown, in index order: the timelines page only for a run other than the default.
    std::vector<Page> GetPages() const;
    // "Create a new run in <group>" for a new run, else the text asking for the run settings.
    std::string GetHeaderText() const;
    bool ShowsApplyAndCreateAnother() const { return IsNewRun(); }

    // What each page shows of the source run, and what it writes. "now" is the process clock's
    // local date and time, and nowUtcSeconds the same moment in seconds since 1970.
    GeneralValues LoadGeneral(const LocalDateTime& now, int64_t nowUtcSeconds) const;
    static void SaveGeneral(const GeneralValues& values, CBaseRun& run);
    TimingValues LoadTiming() const;
    // Also writes the "deletepassingsduringred" log line, on every save.
    void SaveTiming(const TimingValues& values, CBaseRun& run) const;
    AutoFinishRules::Values LoadFinish() const;
    QualificationValues LoadQualification() const;
    void SaveQualification(const QualificationCodec::Values& values, CBaseRun& run) const;
    // One row per timeline of the track, in the track's order; none without a track.
    std::vector<TimelineRow> LoadTimelines() const;
    // Replaces the run's ignored timelines with those not used, in row order, writing an
    // "ignoretimeline" log line for each.
    void SaveTimelines(const std::vector<TimelineRow>& rows, CBaseRun& run) const;

    // The process clock's local date and time, and the moment in seconds since 1970.
    static LocalDateTime Now(int64_t* utcSeconds);
    // A stored date (seconds since 1970) as the local date and time.
    static LocalDateTime ToLocal(int64_t seconds);

    Outcome Apply(const AutoFinishRules::Values& finish,
                  const QualificationCodec::Values& qualification, const PageSaver& savePages);
    // Drops whatever the dialog queued and has not sent.
    void Cancel();

private:
    const CBaseRun* FindSource() const;
    bool IsDefaultRun(const CBaseRun* run) const;
    // Drops the records Apply queued and did not send.
    void DiscardQueued();

    CRMComm& m_comm;
    uint32_t m_runId;
    uint32_t m_groupId;
    uint32_t m_trackId;
    CModifyRun* m_pendingRun;
    char m_decimalMark;
    // The run records (by id; kNoId for the new run) this dialog queued and not yet sent.
    std::vector<uint32_t> m_queued;
};
