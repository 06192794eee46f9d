/*
 * Turns lead-lap counts and elapsed time into print requests, and a request into a print job.
 * Watch resets the state for a run; OnLeadLap and OnElapsed then share the last lead lap, and
 * OnElapsed can leave a lap pending that a later OnLeadLap prints. The periods come from the
 * edits' texts on every event, so typing takes effect before the dialog closes. Close is the one
 * place here that changes the stored counts.
 */
#include "console/timing/PrintSchedulerTriggers.h"

#include "console/timing/PrintSchedulerSettings.h"

#include <cctype>

std::optional<int32_t> PrintSchedulerTriggers::ParseNumber(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    if (begin == end) {
        return std::nullopt;
    }
    size_t digits = begin;
    if (text[digits] == '-' || text[digits] == '+') {
        ++digits;
    }
    if (digits == end) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (size_t at = digits; at < end; ++at) {
        if (std::isdigit(static_cast<unsigned char>(text[at])) == 0) {
            return std::nullopt;
        }
        value = value * 10 + (text[at] - '0');
        // Checking after each digit keeps the 64-bit value from overflowing on long input. The
        // bound is one above the largest int32 so that "-2147483648" still parses; the positive
        // 2147483648 is refused after the sign is applied.
        if (value > int64_t{2147483648}) {
            return std::nullopt;
        }
    }
    if (text[begin] == '-') {
        value = -value;
    }
    if (value > int64_t{2147483647}) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

int32_t PrintSchedulerTriggers::LapPeriod(const std::string& lapsEdit) const {
    const std::optional<int32_t> typed = ParseNumber(lapsEdit);
    // The limits aren't applied to typed text: "3" gives a period of 3 although Close would refuse
    // it, while "0", "-4" or "abc" falls back to the clamped stored count. The result is thus
    // above 0, which the remainder in OnLeadLap needs.
    return typed && *typed > 0 ? *typed : CPrintSchedulerSettings::ClampLaps(m_settings.lapsCount);
}

int32_t PrintSchedulerTriggers::MinutePeriod(const std::string& minutesEdit) const {
    const std::optional<int32_t> typed = ParseNumber(minutesEdit);
    return typed && *typed > 0 ? *typed
                               : CPrintSchedulerSettings::ClampMinutes(m_settings.minutesCount);
}

void PrintSchedulerTriggers::Watch(uint32_t runId) {
    m_runId = runId;
    m_lastLeadLap = 0;
    // kNoTime is beyond the range of an int32 lap, so it can equal no completed lap and means that
    // nothing is pending.
    m_nextCompletedLap = kNoTime;
    m_lastPeriod = -1;
}

std::optional<PrintSchedulerTriggers::Print> PrintSchedulerTriggers::OnLeadLap(
    uint16_t leadLaps, const std::string& lapsEdit) {
    if (leadLaps == kNoLap || leadLaps <= m_lastLeadLap) {
        return std::nullopt;
    }
    // Recorded before the modes are looked at, so LastCompleted gives the right lap for a preview
    // even with both modes off.
    m_lastLeadLap = leadLaps;
    const bool laps = m_settings.lapsMode != 0;
    const bool time = m_settings.timeMode != 0;
    if (!laps && !time) {
        return std::nullopt;
    }
    const int32_t completed = leadLaps - 1;
    // With N = 10, a count of 11 gives completed 10 and prints lead lap 10; a count of 12 gives 11
    // and prints nothing in laps mode.
    const bool lapHit = laps && completed % LapPeriod(lapsEdit) == 0;
    const bool timeHit = time && completed == m_nextCompletedLap;
    if (timeHit) {
        m_nextCompletedLap = kNoTime;
    }
    if (!lapHit && !timeHit) {
        return std::nullopt;
    }
    return Print{m_runId, completed};
}

std::optional<PrintSchedulerTriggers::Print> PrintSchedulerTriggers::OnElapsed(
    int64_t elapsedUs, const std::string& minutesEdit, TimeChoice choice) {
    if (m_settings.timeMode == 0 || elapsedUs <= 0) {
        return std::nullopt;
    }
    const int64_t seconds = elapsedUs / 1'000'000;
    const int64_t period = int64_t{MinutePeriod(minutesEdit)} * 60;
    // With M = 30 the period is 1800 seconds: 3600.4 s is cut to 3600, which divides evenly and
    // gives index 2. A report at 3600.9 s gives index 2 again and stops at the check below.
    if (seconds % period != 0) {
        return std::nullopt;
    }
    const int64_t index = seconds / period;
    if (index == m_lastPeriod) {
        return std::nullopt;
    }
    m_lastPeriod = index;
    if (choice == TimeChoice::kNextCompleted) {
        // Holds the lap still being run. If the last count is 12, 12 is stored; the row with count
        // 13 then gives completed 12, matches, and prints lead lap 12.
        m_nextCompletedLap = m_lastLeadLap;
        return std::nullopt;
    }
    return LastCompleted();
}

PrintSchedulerTriggers::Print PrintSchedulerTriggers::LastCompleted() const {
    // Before the first row the count is 0, and the guard keeps the lap at 0 instead of -1.
    return {m_runId, m_lastLeadLap == 0 ? 0 : m_lastLeadLap - 1};
}

PrintSchedulerTriggers::CloseCheck PrintSchedulerTriggers::Close(const std::string& lapsEdit,
                                                                 const std::string& minutesEdit) {
    const std::optional<int32_t> laps = ParseNumber(lapsEdit);
    const std::optional<int32_t> minutes = ParseNumber(minutesEdit);
    using S = CPrintSchedulerSettings;
    // Both refusals return before anything is stored, so a valid laps count isn't kept when the
    // minutes are refused.
    if (m_settings.lapsMode != 0 && (!laps || *laps < S::kMinLaps || *laps > S::kMaxLaps)) {
        return {false, true, S::kMinLaps, S::kMaxLaps};
    }
    if (m_settings.timeMode != 0 &&
        (!minutes || *minutes < S::kMinMinutes || *minutes > S::kMaxMinutes)) {
        return {false, false, S::kMinMinutes, S::kMaxMinutes};
    }
    // An edit of a mode that is off may hold anything: its count stays as it was unless it is a
    // count within the limits.
    if (laps && *laps >= S::kMinLaps && *laps <= S::kMaxLaps) {
        m_settings.lapsCount = *laps;
    }
    if (minutes && *minutes >= S::kMinMinutes && *minutes <= S::kMaxMinutes) {
        m_settings.minutesCount = *minutes;
    }
    m_settings.SaveCounts();
    return {};
}

PrintJob PrintSchedulerTriggers::MakeJob(const CPrintSchedulerSettings& settings,
                                         const Print& print) {
    PrintJob job;
    job.templateName = kTemplate;
    job.parameters.SetUInt("UniqueID", print.runId);
    job.parameters.SetInt("LeadLap", print.leadLap);
    job.printerName = settings.printerName;
    const CPrintSchedulerSettings::DeviceSettings& device = settings.GetDeviceSettings();
    job.deviceSettings.assign(device.begin(), device.end());
    job.copies = 1;
    return job;
}
