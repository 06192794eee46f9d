#pragma once

#include "console/app/PrintJob.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

class CPrintSchedulerSettings;

// The rules of the print scheduler without widgets: when the leader's laps or the race time ask
// for a print of the results at a lead lap, and what the closing of the dialog accepts.
//   - Laps mode with N: a lap-view row whose lead-lap count L is higher than any seen prints the
//     results of lead lap L - 1 when L - 1 is a multiple of N (so the lap is printed once the
//     leader has finished the following one). A late row of a back marker prints nothing.
//   - Time mode with M minutes, at whole seconds of elapsed time that are a multiple of M × 60:
//     "Last Completed" prints the last completed lead lap at once; "Next Completed" prints it
//     when the leader completes the next lap. Each period prints once, however often the
//     server reports its second.
//   - N and M are read from the dialog's edits as typed; a text that is no number, 0 or less
//     gives no period, and the count of the settings is used instead.
//   - A row that answers both modes prints once.
class PrintSchedulerTriggers {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr uint16_t kNoLap = 0xFFFF;
    static constexpr const char* kTemplate = "HourlyResults.pmt";

    enum class TimeChoice { kLastCompleted = 0, kNextCompleted = 1 };

    // The results to print: "UniqueID" the run, "LeadLap" the lead lap.
    struct Print {
        uint32_t runId = 0;
        int32_t leadLap = 0;
        bool operator==(const Print&) const = default;
    };

    // Which edit a refused close points at, with its limits.
    struct CloseCheck {
        bool ok = true;
        bool lapsEdit = false;
        int32_t low = 0;
        int32_t high = 0;
    };

    explicit PrintSchedulerTriggers(CPrintSchedulerSettings& settings) : m_settings(settings) {}

    // A whole decimal number (blanks around allowed); nothing for anything else or a number
    // beyond 32 bits.
    static std::optional<int32_t> ParseNumber(const std::string& text);
    // The period an edit's text gives, or the stored count when the text gives none.
    int32_t LapPeriod(const std::string& lapsEdit) const;
    int32_t MinutePeriod(const std::string& minutesEdit) const;

    // A new watched run: nothing seen of it yet.
    void Watch(uint32_t runId);
    uint32_t GetRunId() const { return m_runId; }
    // The lap view was loaded (its newest row's lead-lap count), cleared or gone (0).
    void SetLastLeadLap(uint16_t leadLaps) { m_lastLeadLap = leadLaps; }
    uint16_t GetLastLeadLap() const { return m_lastLeadLap; }
    int64_t GetNextCompletedLap() const { return m_nextCompletedLap; }

    // A lap-view row added, with its lead-lap count.
    std::optional<Print> OnLeadLap(uint16_t leadLaps, const std::string& lapsEdit);
    // The run-information view's elapsed time, in microseconds, while the server reports a
    // current run.
    std::optional<Print> OnElapsed(int64_t elapsedUs, const std::string& minutesEdit,
                                   TimeChoice choice);
    // The results of the last completed lead lap, for the preview.
    Print LastCompleted() const;

    // The closing check of the edits' texts; on success both counts are stored in the settings
    // and written to the profile.
    CloseCheck Close(const std::string& lapsEdit, const std::string& minutesEdit);

    // The job of a print on the chosen printer with its device settings.
    static PrintJob MakeJob(const CPrintSchedulerSettings& settings, const Print& print);

private:
    CPrintSchedulerSettings& m_settings;
    uint32_t m_runId = 0;
    uint16_t m_lastLeadLap = 0;
    int64_t m_nextCompletedLap = kNoTime;
    // The last time period that printed, so a second reported again prints no more.
    int64_t m_lastPeriod = -1;
};
