/*
 * Keeps an event's runs as one flat vector of run lines and date headings, and holds the
 * operator's edits there until they are sent. A line is edited when its start differs from its
 * stored time; no separate list of edits exists. Load fills the vector from the store,
 * SetTimeOfDay changes starts, and Apply sends the differing ones in one commit. Store notices
 * arrive in OnRunsChanged and are merged without losing edits. Changes to times or lines end in
 * Rebuild, which may move lines, so an index must be looked up again by run id afterwards.
 */
#include "console/events/RunScheduleModel.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace {

// Pictures of a run line: idle, running, stopped; a qualifying run's three follow, then a race's.
constexpr int kIdleImage = 4;
constexpr int kRunningImage = 5;
constexpr int kStoppedImage = 6;
constexpr int kQualifyingOffset = 3;
constexpr int kRaceOffset = 6;

// SetTimeOfDay lets no edited start past this test, so the narrowing to 32 bits in Apply loses
// nothing.
bool InRange(int64_t start) {
    return start >= 0 && start <= RunScheduleModel::kLatestStart;
}

}  // namespace

const std::array<const char*, RunScheduleModel::kColumnCount>& RunScheduleModel::HeaderKeys() {
    static const std::array<const char*, kColumnCount> keys = {"#", "lgHeader_Time",
                                                               "lgHeader_Group", "lgHeader_Name"};
    return keys;
}

const std::array<int, RunScheduleModel::kColumnCount>& RunScheduleModel::ColumnWidths() {
    static const std::array<int, kColumnCount> widths = {20, 80, 160, 140};
    return widths;
}

// Attaching reads no runs: the list stays empty until Load is called or a reload notice arrives.
RunScheduleModel::RunScheduleModel(CRMComm& comm, uint32_t eventId)
    : m_comm(comm), m_eventId(eventId) {
    CRunsObserver::Attach(&m_comm.GetStore());
}

RunScheduleModel::~RunScheduleModel() = default;

std::string RunScheduleModel::DateText(int64_t seconds) {
    char text[1024];
    FormatTimeStamp(text, sizeof text, "%x", seconds, false);
    return text;
}

std::string RunScheduleModel::TimeText(int64_t seconds) {
    char text[64];
    FormatTimeStamp(text, sizeof text, UsesTwelveHourClock() ? "%I:%M %p" : "%H:%M", seconds,
                    false);
    return text;
}

int64_t RunScheduleModel::OnSameDay(int64_t seconds, int64_t secondsOfDay) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    // The whole time of day goes into the seconds field and mktime carries it over into minutes
    // and hours: 34200 becomes 09:30:00. Seconds in the old start are lost, as the field is
    // overwritten.
    local.tm_sec = static_cast<int>(secondsOfDay);
    // The zone decides whether summer time applies at the new time of day.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

bool RunScheduleModel::IsScheduled(const CBaseRun& run) const {
    if (run.HasFlag(CBaseRun::kFlagDeleted)) {
        return false;
    }
    const Cevent* group = m_comm.FindEvent(run.GetEventId());
    return group != nullptr && group->GetParentId() == m_eventId;
}

// Start and stored begin equal, which marks the line as unedited. The names are copied into the
// line, so a dropped run can still be named after its object has left the store.
RunScheduleModel::Line RunScheduleModel::MakeLine(const CBaseRun& run) const {
    Line line;
    line.runId = run.GetId();
    line.start = run.GetDateTime();
    line.stored = line.start;
    const Cevent* group = m_comm.FindEvent(run.GetEventId());
    line.groupName = group != nullptr ? group->GetEventName() : std::string();
    line.runName = run.GetRunName();
    line.flags = run.GetFlags();
    line.type = run.GetType();
    return line;
}

void RunScheduleModel::Load() {
    m_lines.clear();
    for (CRun* run = m_comm.GetFirstRun(); run != nullptr; run = m_comm.GetNextRun()) {
        if (IsScheduled(*run)) {
            m_lines.push_back(MakeLine(*run));
        }
    }
    Rebuild();
}

void RunScheduleModel::Rebuild() {
    // Old headings have to go before sorting: their start is 0, so they would sort among the runs
    // as if they were runs themselves.
    std::erase_if(m_lines, [](const Line& line) { return line.heading; });
    // Plain 64-bit order: a time past 2^31 s stays after an earlier one. Equal times keep one
    // order by run id, so that the list does not reorder itself from one rebuild to the next.
    std::sort(m_lines.begin(), m_lines.end(), [](const Line& a, const Line& b) {
        return a.start != b.start ? a.start < b.start : a.runId < b.runId;
    });
    std::vector<Line> lines;
    lines.reserve(m_lines.size() + m_lines.size() / 4 + 1);
    std::string current;
    for (Line& line : m_lines) {
        // The date comes from the stored time while the order comes from the shown one. A run
        // stored at 23:30 and moved to 00:30 the next day therefore keeps its old date until Apply
        // makes both times equal.
        line.dateText = DateText(line.stored);
        if (lines.empty() || line.dateText != current) {
            Line heading;
            heading.heading = true;
            heading.dateText = line.dateText;
            // A copy is kept for the comparison because the line itself is moved away below.
            current = line.dateText;
            lines.push_back(std::move(heading));
        }
        lines.push_back(std::move(line));
    }
    m_lines = std::move(lines);
}

std::string RunScheduleModel::GetText(size_t index, int column) const {
    if (index >= m_lines.size()) {
        return {};
    }
    const Line& line = m_lines[index];
    if (line.heading) {
        return column == kTimeColumn ? line.dateText : std::string();
    }
    switch (column) {
        case kTimeColumn:
            return TimeText(line.start);
        case kGroupColumn:
            return line.groupName;
        case kNameColumn:
            return line.runName;
        default:
            return {};
    }
}

int RunScheduleModel::GetImage(size_t index) const {
    if (index >= m_lines.size() || m_lines[index].heading) {
        return -1;
    }
    const Line& line = m_lines[index];
    // Started is tested before stopped, so a run with both flags shows as running. The offsets
    // then select the set: a stopped qualifying run gives 6 + 3 = 9, a running race 5 + 6 = 11.
    int image = (line.flags & CBaseRun::kFlagStarted) != 0   ? kRunningImage
                : (line.flags & CBaseRun::kFlagStopped) != 0 ? kStoppedImage
                                                             : kIdleImage;
    if (line.type == CBaseRun::kTypeQualifying) {
        image += kQualifyingOffset;
    } else if (line.type == CBaseRun::kTypeRace) {
        image += kRaceOffset;
    }
    return image;
}

uint32_t RunScheduleModel::GetRunId(size_t index) const {
    return index < m_lines.size() && !m_lines[index].heading ? m_lines[index].runId : kNoRun;
}

int RunScheduleModel::FindLine(uint32_t runId) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].heading && m_lines[i].runId == runId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string RunScheduleModel::GetRunCaption(uint32_t runId) const {
    const int index = FindLine(runId);
    if (index < 0) {
        return {};
    }
    const Line& line = m_lines[static_cast<size_t>(index)];
    return line.groupName + " - " + line.runName;
}

int64_t RunScheduleModel::GetStartTime(uint32_t runId) const {
    const int index = FindLine(runId);
    return index < 0 ? -1 : m_lines[static_cast<size_t>(index)].start;
}

// The new time is turned into a shift, which is then added to each affected line. Moving a 10:00
// run to 11:30 gives 5400 seconds, so with reschedule a 10:20 run below it goes to 11:50, while a
// 09:00 run above it stays. Of runs with equal times, those with a larger id stand below and move
// too.
RunScheduleModel::EditResult RunScheduleModel::SetTimeOfDay(uint32_t runId, int64_t secondsOfDay,
                                                            bool reschedule) {
    const int found = FindLine(runId);
    if (found < 0) {
        return EditResult::kNoRun;
    }
    const auto index = static_cast<size_t>(found);
    const int64_t old = m_lines[index].start;
    const int64_t start = OnSameDay(old, secondsOfDay);
    const int64_t shift = start - old;
    // The rest of the day as the list shows it: the run lines up to the next heading.
    size_t end = index + 1;
    if (reschedule) {
        while (end < m_lines.size() && !m_lines[end].heading) {
            ++end;
        }
    }
    // All shifted times are checked before the first is written, so a refusal leaves no line half
    // moved.
    for (size_t i = index; i < end; ++i) {
        if (!InRange(m_lines[i].start + shift)) {
            return EditResult::kOutOfRange;
        }
    }
    for (size_t i = index; i < end; ++i) {
        m_lines[i].start += shift;
    }
    Rebuild();
    return EditResult::kDone;
}

// An edit that is set back to the stored time no longer counts as a change.
bool RunScheduleModel::HasChanges() const {
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [](const Line& line) { return !line.heading && line.start != line.stored; });
}

RunScheduleModel::ApplyResult RunScheduleModel::Apply() {
    ApplyResult result;
    for (const Line& line : m_lines) {
        if (line.heading || line.start == line.stored) {
            continue;
        }
        const CRun* run = m_comm.FindRun(line.runId);
        // A run deleted meanwhile is not brought back by a modification of its start.
        if (run == nullptr || run->HasFlag(CBaseRun::kFlagDeleted)) {
            continue;
        }
        if (CModifyRun* modify = m_comm.ModifyRun(line.runId)) {
            modify->SetDateTime(static_cast<uint32_t>(line.start));
            ++result.sent;
        }
    }
    // With nothing to send no commit is made, and ok stays true.
    if (result.sent == 0) {
        return result;
    }
    if (!m_comm.CommitChanges(0, 0)) {
        // Nothing of it may ride along with another window's later commit.
        m_comm.DiscardChanges();
        result.ok = false;
        result.sent = 0;
        return result;
    }
    // Must follow a successful commit: once the times are equal the lines count as unedited, and
    // Rebuild puts them under the headings of their new dates.
    for (Line& line : m_lines) {
        line.stored = line.start;
    }
    Rebuild();
    return result;
}

void RunScheduleModel::Drop(uint32_t runId) {
    const int index = FindLine(runId);
    if (index < 0) {
        return;
    }
    // A copy, because the erase destroys the line and its name and edit state are still needed for
    // the last callback. The owner hears of the changed lines first and of the dropped run
    // afterwards.
    const Line line = m_lines[static_cast<size_t>(index)];
    m_lines.erase(m_lines.begin() + index);
    Rebuild();
    if (onLinesChanged) {
        onLinesChanged();
    }
    if (onRunDropped) {
        onRunDropped(line.runName, line.start != line.stored);
    }
}

void RunScheduleModel::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) {
    if (kind == kChangeReloaded) {
        // The store was read again: its runs are new objects, and a run missing now was deleted
        // while the console was away.
        std::vector<Line> before;
        // Load discards all lines and edits, so the run lines are saved first, to find the missing
        // runs and put the edits back.
        for (const Line& line : m_lines) {
            if (!line.heading) {
                before.push_back(line);
            }
        }
        Load();
        for (const Line& line : before) {
            const int index = FindLine(line.runId);
            if (index < 0) {
                if (onRunDropped) {
                    onRunDropped(line.runName, line.start != line.stored);
                }
                continue;
            }
            Line& now = m_lines[static_cast<size_t>(index)];
            if (line.start != line.stored) {
                // Only the edited start is restored; the stored time stays the one just read, so
                // Apply compares against the new server value. The order may be wrong until the
                // Rebuild after the loop.
                now.start = line.start;
            }
        }
        Rebuild();
        if (onLinesChanged) {
            onLinesChanged();
        }
        return;
    }
    // A run that is not listed is ignored here, whatever the kind of change.
    if (run == nullptr || FindLine(run->GetId()) < 0) {
        return;
    }
    // A run also leaves when it is flagged deleted, or when its group is gone or no longer belongs
    // to this event.
    if (kind == kChangeRemoved || !IsScheduled(*run)) {
        Drop(run->GetId());
        return;
    }
    if (kind != kChangeModified) {
        return;
    }
    Line& line = m_lines[static_cast<size_t>(FindLine(run->GetId()))];
    Line fresh = MakeLine(*run);
    // An edit stays the operator's; an unedited run follows the server.
    if (line.start != line.stored) {
        fresh.start = line.start;
    }
    line = std::move(fresh);
    Rebuild();
    if (onLinesChanged) {
        onLinesChanged();
    }
}
