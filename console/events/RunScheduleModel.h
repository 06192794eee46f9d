#pragma once

#include "core/model/RunsObserver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseRun;
class CRMComm;

// The run schedule of an event apart from its window: every run of the event's groups (deleted
// runs and runs without a group left out) in the order of their start times, with a heading line
// before the first run of each date. The operator gives a run a new time of day: the run keeps
// its date, and the rest of its day can move by the same amount, across midnight too. Headings
// follow the start times stored at the server, not the edited ones, until the edits are applied;
// applying sends every changed start time in one commit and rebuilds the list from the times
// sent. A run deleted meanwhile (on another console) leaves the list at once, its edit unsent,
// and the owner is told. Times are seconds since 1970, shown in the local zone; they are ordered
// as 64-bit values. User interface thread.
class RunScheduleModel : private CRunsObserver {
public:
    enum Column : int { kImageColumn = 0, kTimeColumn, kGroupColumn, kNameColumn, kColumnCount };
    // The columns' header keys ("#" for the picture column is no key), their widths in pixels
    // and whether they are right-aligned.
    static const std::array<const char*, kColumnCount>& HeaderKeys();
    static const std::array<int, kColumnCount>& ColumnWidths();
    static bool IsRightAligned(int column) { return column == kImageColumn; }

    // The largest start time a run record holds.
    static constexpr int64_t kLatestStart = 0xFFFFFFFFLL;

    struct Line {
        bool heading = false;
        uint32_t runId = 0;
        // The start time shown (edited or not) and the one the server holds, as last known.
        int64_t start = 0;
        int64_t stored = 0;
        // The heading's caption; for a run line the date its heading shows.
        std::string dateText;
        std::string groupName;
        std::string runName;
        uint32_t flags = 0;
        uint8_t type = 0;
    };

    RunScheduleModel(CRMComm& comm, uint32_t eventId);
    ~RunScheduleModel() override;
    RunScheduleModel(const RunScheduleModel&) = delete;
    RunScheduleModel& operator=(const RunScheduleModel&) = delete;

    // Reads the event's runs from the store, dropping every edit.
    void Load();

    const std::vector<Line>& Lines() const { return m_lines; }
    size_t GetLineCount() const { return m_lines.size(); }
    // The cell text of a line as the list shows it; empty past the end.
    std::string GetText(size_t line, int column) const;
    // The picture of a run line (4 idle, 5 running, 6 stopped; 3 more for a qualifying run, 6
    // more for a race); -1 for a heading or past the end.
    int GetImage(size_t line) const;
    // The run of a run line; kNoRun for a heading or past the end.
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;
    uint32_t GetRunId(size_t line) const;
    // The line of a run; -1 when it is not listed.
    int FindLine(uint32_t runId) const;

    // What the start time editor shows of a run: "group - run".
    std::string GetRunCaption(uint32_t runId) const;

    enum class EditResult {
        kDone,
        kNoRun,       // the run is not listed (any longer)
        kOutOfRange,  // a start time would fall before 1970 or past what a record holds
    };
    // The run's start time gets the time of day (seconds from local midnight) on its present
    // date; with `reschedule` the later runs up to the next heading move by the same amount.
    // Refused as a whole when a time would leave the range; then nothing changes.
    EditResult SetTimeOfDay(uint32_t runId, int64_t secondsOfDay, bool reschedule);
    // The run's start time as shown; -1 when it is not listed.
    int64_t GetStartTime(uint32_t runId) const;

    // Whether a start time differs from the server's.
    bool HasChanges() const;

    struct ApplyResult {
        size_t sent = 0;  // runs whose start time went
        bool ok = true;   // false: the commit could not be sent; the edits are kept
    };
    // Sends every changed start time in one commit (none when nothing changed), then takes the
    // sent times as the stored ones and rebuilds the headings.
    ApplyResult Apply();

    // Told when a listed run was deleted meanwhile: its name and whether it had an edit, which is
    // not sent.
    std::function<void(const std::string& runName, bool edited)> onRunDropped;
    // Told when the lines changed without the owner asking (a run dropped or changed elsewhere).
    std::function<void()> onLinesChanged;

    // The local date text ("%x") and time text ("%H:%M", or "%I:%M %p" on a 12-hour clock).
    static std::string DateText(int64_t seconds);
    static std::string TimeText(int64_t seconds);
    // Local midnight of the day the time falls on, plus the seconds.
    static int64_t OnSameDay(int64_t seconds, int64_t secondsOfDay);

private:
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    // Whether the run belongs in the schedule.
    bool IsScheduled(const CBaseRun& run) const;
    Line MakeLine(const CBaseRun& run) const;
    void Drop(uint32_t runId);
    // Removes the headings, sorts the run lines and builds the headings again.
    void Rebuild();

    CRMComm& m_comm;
    uint32_t m_eventId;
    std::vector<Line> m_lines;
};
