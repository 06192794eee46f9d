/*
 * Keeps the check marks of a copy source and copies the marked competitors into a chosen run.
 * Marks are stored by record id, apart from the rows, so they outlast a change of the row list;
 * the rows supply the flags and the order for the tasks and the copy. Choose attaches to the
 * target run, and the notification that follows sets m_chosenLoaded. Copy goes ahead only with
 * that flag set, then passes the competitors one by one to a CompetitorTransfer and commits at the
 * end.
 */
#include "console/events/CopyCompetitorsModel.h"

#include "core/comm/RMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr int kGroupImage = 2;
constexpr int kRunImage = 4;
constexpr int kRunningImage = 5;
constexpr int kFinishedImage = 6;
constexpr int kQualifyingOffset = 3;
constexpr int kRaceOffset = 6;
constexpr int kRunIndent = 3;
constexpr uint8_t kQualifyingType = 1;
constexpr uint8_t kRaceType = 2;

// The state picks the base image and the type shifts it: 4 to 6 plain, 7 to 9 for qualifying, 10
// to 12 for a race, so a started race gives 5 + 6 = 11. Finished is tested before started, so it
// wins when both hold.
int RunImage(const CRun& run) {
    int image = kRunImage;
    if (run.IsFinished()) {
        image = kFinishedImage;
    } else if (run.HasFlag(CBaseRun::kFlagStarted)) {
        image = kRunningImage;
    }
    if (run.GetType() == kQualifyingType) {
        image += kQualifyingOffset;
    } else if (run.GetType() == kRaceType) {
        image += kRaceOffset;
    }
    return image;
}

std::string RunText(const CRun& run) {
    char time[64] = {};
    FormatTimeStamp(time, sizeof time, UsesTwelveHourClock() ? "%I:%M %p" : "%H:%M",
                    run.GetDateTime(), false);
    return "[" + std::string(time) + "] " + run.GetRunName();
}

}  // namespace

// The source id may name a run or a merge, and a run is tried first. With neither, nothing is
// attached and SourceCompetitor returns null for every id.
CopyCompetitorsModel::CopyCompetitorsModel(CRMComm& comm, uint32_t eventId, uint32_t sourceId)
    : m_comm(comm), m_eventId(eventId), m_sourceId(sourceId) {
    if (CRun* run = m_comm.FindRun(m_sourceId)) {
        CCompetitorsObserver::Attach(run);
    } else if (CMerge* merge = m_comm.FindMerge(m_sourceId)) {
        CMergeRowsObserver::Attach(merge);
    }
}

CopyCompetitorsModel::~CopyCompetitorsModel() {
    CCompetitorsObserver::DetachFromAll();
    CMergeRowsObserver::DetachFromAll();
}

void CopyCompetitorsModel::SetPreselected(const std::vector<uint32_t>& ids) {
    for (const uint32_t id : ids) {
        m_marks[id] = true;
    }
}

bool CopyCompetitorsModel::IsMarked(uint32_t id) const {
    const auto found = m_marks.find(id);
    return found != m_marks.end() && found->second;
}

// An id without an entry counts as unmarked, so its first toggle marks it. The current task is
// cleared because the marks no longer are what that task produced.
void CopyCompetitorsModel::Toggle(uint32_t id) {
    m_marks[id] = !IsMarked(id);
    m_currentTask = kNoTask;
}

void CopyCompetitorsModel::SetMarked(const std::vector<uint32_t>& ids, bool marked) {
    for (const uint32_t id : ids) {
        m_marks[id] = marked;
    }
}

// A task writes the mark of every row, so it replaces earlier marks instead of adding to them. An
// unknown number returns at the first row, before a mark is changed.
void CopyCompetitorsModel::RunTask(int task) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        bool marked = false;
        switch (task) {
            case kSelectAll:
                marked = true;
                break;
            case kDeselectAll:
                marked = false;
                break;
            case kSelectQualified:
                marked = row.flags != 0;
                break;
            case kSelectEven:
                // The 2nd, 4th ... rows as the operator counts them.
                marked = i % 2 == 1;
                break;
            case kSelectOdd:
                marked = i % 2 == 0;
                break;
            default:
                return;
        }
        m_marks[row.id] = marked;
    }
    m_currentTask = task;
}

// Goes through the rows and not the map, which gives the ids in list order and leaves out marks
// whose record has no row.
std::vector<uint32_t> CopyCompetitorsModel::Marked() const {
    std::vector<uint32_t> ids;
    for (const Row& row : m_rows) {
        if (IsMarked(row.id)) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

std::vector<CopyCompetitorsModel::Target> CopyCompetitorsModel::Targets() const {
    struct Entry {
        const CRun* run;
        const Cevent* group;
    };
    std::vector<Entry> entries;
    for (CRun* run = m_comm.GetFirstRun(); run != nullptr; run = m_comm.GetNextRun()) {
        if (run->HasFlag(CBaseRun::kFlagDeleted)) {
            continue;
        }
        const Cevent* group = m_comm.FindEvent(run->GetEventId());
        if (group != nullptr && group->GetParentId() == m_eventId) {
            entries.push_back({run, group});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // The tuples hold references, so they have to be compared within the expression that makes
        // them, while values returned by the getters still exist.
        return std::forward_as_tuple(a.group->GetEventName(), a.run->GetDateTime(),
                                     a.run->GetRunName()) <
               std::forward_as_tuple(b.group->GetEventName(), b.run->GetDateTime(),
                                     b.run->GetRunName());
    });
    std::vector<Target> targets;
    const Cevent* lastGroup = nullptr;
    for (const Entry& entry : entries) {
        // Headings come from the runs, so a group without an undeleted run does not appear among
        // the targets.
        if (entry.group != lastGroup) {
            targets.push_back(
                {true, entry.group->GetId(), entry.group->GetEventName(), kGroupImage, 0});
            lastGroup = entry.group;
        }
        targets.push_back(
            {false, entry.run->GetId(), RunText(*entry.run), RunImage(*entry.run), kRunIndent});
    }
    return targets;
}

void CopyCompetitorsModel::Choose(const Target* target) {
    if (target == nullptr || target->group) {
        return;
    }
    CRun* run = m_comm.FindRun(target->id);
    if (run == nullptr || run->GetId() == m_chosenRun) {
        return;
    }
    // When the previous target was the source run itself, its attachment stays, because detaching
    // would also end the one the constructor made.
    if (CRun* last = m_chosenRun != 0 ? m_comm.FindRun(m_chosenRun) : nullptr;
        last != nullptr && m_chosenRun != m_sourceId) {
        CCompetitorsObserver::Detach(last);
    }
    // The id and the cleared flag have to be set before Attach, which may call
    // OnCompetitorsChanged at once. That call compares against m_chosenRun and sets
    // m_chosenLoaded; clearing the flag afterwards would lose the news.
    m_chosenRun = run->GetId();
    m_chosenLoaded = false;
    // A list that is open already is told at once.
    CCompetitorsObserver::Attach(run);
}

void CopyCompetitorsModel::OnCompetitorsChanged(int32_t /*kind*/, CCompetitorsSubject* subject,
                                                int64_t /*requestNumber*/) {
    // A list that was open is told as reloaded at once; a new one's reply comes as additions,
    // even when the run has no competitors.
    const CRun* chosen = m_chosenRun != 0 ? m_comm.FindRun(m_chosenRun) : nullptr;
    // The source run reports through this same method, so only a notification from the chosen run
    // may set the flag.
    if (chosen != nullptr && subject == static_cast<const CCompetitorsSubject*>(chosen)) {
        m_chosenLoaded = true;
    }
}

const CBaseCompetitor* CopyCompetitorsModel::SourceCompetitor(uint32_t id) const {
    if (m_comm.FindRun(m_sourceId) != nullptr) {
        return m_comm.FindCompetitor(m_sourceId, id);
    }
    if (CMerge* merge = m_comm.FindMerge(m_sourceId)) {
        return merge->FindRow(id);
    }
    return nullptr;
}

CopyCompetitorsModel::Outcome CopyCompetitorsModel::Copy(
    const Target* target, bool resetTransponders, IQuestionPrompt& prompt,
    const CompetitorTransfer::Reporter& reporter) {
    Outcome outcome;
    CRun* run = target != nullptr && !target->group ? m_comm.FindRun(target->id) : nullptr;
    if (run == nullptr) {
        return outcome;
    }
    // Without the run's competitors neither duplicates nor conflicts could be found, and no
    // competitor could be made: the list is asked for and the operator tries again.
    Choose(target);
    if (!m_chosenLoaded || run->GetCompetitors() == nullptr) {
        outcome.result = Result::kNotReady;
        return outcome;
    }
    CompetitorTransfer transfer(m_comm, prompt, reporter);
    CompetitorTransfer::Options options;
    options.withTransponders = !resetTransponders;
    // The ids are collected once, before the first question, so a mark changed meanwhile does not
    // alter this copy. A competitor no longer found in the source is passed over.
    for (const uint32_t id : Marked()) {
        const CBaseCompetitor* held = SourceCompetitor(id);
        if (held == nullptr) {
            continue;
        }
        // A copy: the question may let the store change under the held record.
        const CBaseCompetitor source = *held;
        // A cancel ends the loop but not the method: Commit still runs, for the competitors added
        // so far.
        if (transfer.Add(source, target->id, options) == CompetitorTransfer::Outcome::kCancelled) {
            break;
        }
    }
    transfer.Commit();
    outcome.summary = transfer.GetSummary();
    if (transfer.IsCancelled()) {
        outcome.result = Result::kCancelled;
        outcome.message = transfer.CancelledText();
    } else {
        outcome.result = Result::kDone;
    }
    return outcome;
}
