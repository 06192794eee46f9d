/*
 * Decides which run the settings dialog shows and where its changes go. The source is the run of
 * the given id, else the run the group wizard prepared, else the default run as the pattern for a
 * new one; the Load methods read it into plain values for the pages. Apply validates first, then
 * opens a modifiable record, lets the pages write into it through the Save methods and commits.
 * The ids of records opened in the store are kept in a queue, so that a failed commit or Cancel
 * can discard exactly those. A prepared run is written to directly and left for the wizard to
 * commit.
 */
#include "console/events/RunDialogModel.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace {

constexpr uint8_t kLogLevel = 100;
// Valid run types are 0, 1 and 2; a type outside that range is read and saved as 0.
constexpr int kTypeCount = 3;
constexpr int64_t kUsPerSecond = 1'000'000;

std::string Text(const std::string& key) {
    return CLanguages::CurrentText(key);
}

// std::tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 becomes year 2025,
// month 1. SaveGeneral applies the reverse. Seconds are dropped.
RunDialogModel::LocalDateTime FromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

}  // namespace

RunDialogModel::RunDialogModel(CRMComm& comm, uint32_t runId, uint32_t groupId, uint32_t trackId,
                               CModifyRun* pendingRun, char decimalMark)
    : m_comm(comm),
      m_runId(runId),
      m_groupId(groupId),
      m_trackId(trackId),
      m_pendingRun(pendingRun),
      m_decimalMark(decimalMark) {}

RunDialogModel::~RunDialogModel() = default;

// The run id is looked at first, so a prepared run counts only without one. If the store has no
// default run, a given id means an ordinary edit.
RunDialogModel::Mode RunDialogModel::GetMode() const {
    if (m_runId != kNoId) {
        const CRun* defaults = m_comm.GetDefaultRun();
        return defaults != nullptr && defaults->GetId() == m_runId ? Mode::kEditDefaults
                                                                   : Mode::kEditRun;
    }
    return m_pendingRun != nullptr ? Mode::kEditPendingRun : Mode::kNewRun;
}

bool RunDialogModel::IsNewRun() const {
    return m_runId == kNoId && m_pendingRun == nullptr;
}

// Null when the id is no longer found, or when a new run has no default run to start from; callers
// have to check.
const CBaseRun* RunDialogModel::FindSource() const {
    if (m_runId != kNoId) {
        return m_comm.FindRun(m_runId);
    }
    if (m_pendingRun != nullptr) {
        return m_pendingRun;
    }
    return m_comm.GetDefaultRun();
}

const CBaseRun* RunDialogModel::GetRun() const {
    return FindSource();
}

Cevent* RunDialogModel::GetGroup() const {
    return m_groupId != kNoId ? m_comm.FindEvent(m_groupId) : nullptr;
}

CBaseTrack* RunDialogModel::GetTrack() const {
    return m_trackId != kNoId ? m_comm.FindTrack(m_trackId) : nullptr;
}

// The prepared run is ruled out by its address before ids are compared, so whatever id it carries,
// it never passes for the default run.
bool RunDialogModel::IsDefaultRun(const CBaseRun* run) const {
    const CRun* defaults = m_comm.GetDefaultRun();
    return run != nullptr && defaults != nullptr && run != m_pendingRun &&
           run->GetId() == defaults->GetId();
}

std::vector<RunDialogModel::Page> RunDialogModel::GetPages() const {
    std::vector<Page> pages = {{kGeneralPage, "lgLabel_General"},
                               {kTimingPage, "lgLabel_Timing"},
                               {kFinishPage, "lgLabel_AutoFinish"},
                               {kQualificationPage, "lgLabel_Qualification_Requirements"}};
    // The default run has no Timelines page. A new run does get one, although its values come from
    // the default run, because the test is on the id the dialog was given and not on the source.
    const CRun* defaults = m_comm.GetDefaultRun();
    if (defaults == nullptr || m_runId != defaults->GetId()) {
        pages.push_back({kTimelinesPage, "lgLabel_Timelines"});
    }
    return pages;
}

std::string RunDialogModel::GetHeaderText() const {
    if (!IsNewRun()) {
        return Text("lgLabel_Change_Run_Settings");
    }
    const Cevent* group = GetGroup();
    const std::string name = group != nullptr ? group->GetEventName() : std::string();
    // With no language loaded the bare text key is shown; with no group the name is put in as
    // empty text.
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText("lgLabel_Create_New_Run", name)
                                : "lgLabel_Create_New_Run";
}

// General page.

RunDialogModel::GeneralValues RunDialogModel::LoadGeneral(const LocalDateTime& now,
                                                          int64_t nowUtcSeconds) const {
    GeneralValues values;
    const CBaseRun* run = GetRun();
    if (run == nullptr) {
        values.dateTime = now;
        return values;
    }
    // A new run also reads from the default run, so the template name alone would not tell the two
    // apart; IsNewRun does. Names are disabled for the default run, which makes SaveGeneral leave
    // its template name untouched.
    const bool showsDefaults = run->GetRunName() == CBaseRun::kTemplateName && !IsNewRun();
    if (showsDefaults) {
        values.namesEnabled = false;
        values.shortName = run->GetShortName();
    } else if (IsNewRun()) {
        values.name = Text("lgLabel_New_Run");
    } else {
        values.name = run->GetRunName();
        values.shortName = run->GetShortName();
    }
    values.type = run->GetType() < kTypeCount ? run->GetType() : 0;
    if (showsDefaults) {
        values.dateTime = now;
        values.dateTimeEnabled = false;
    } else if (IsNewRun()) {
        values.dateTime = now;
        // The date of an event that starts later than today.
        const Cevent* group = GetGroup();
        const Cevent* event = group != nullptr ? m_comm.FindEvent(group->GetParentId()) : nullptr;
        // Takes over the date but keeps the present time of day: at 14:30 on 1 May, for an event
        // starting on 10 May at 08:00, the proposal is 10 May, 14:30. The group's parent is the
        // event that is asked, and an event already started changes nothing.
        if (event != nullptr && static_cast<int64_t>(event->GetStartDate()) > nowUtcSeconds) {
            const LocalDateTime start = ToLocal(event->GetStartDate());
            values.dateTime.year = start.year;
            values.dateTime.month = start.month;
            values.dateTime.day = start.day;
        }
    } else {
        values.dateTime = ToLocal(run->GetDateTime());
    }
    return values;
}

void RunDialogModel::SaveGeneral(const GeneralValues& values, CBaseRun& run) {
    // Disabled names are not written, as the values then do not hold the run's real name.
    if (values.namesEnabled) {
        run.SetRunName(values.name);
        run.SetShortName(values.shortName);
    }
    run.SetType(
        static_cast<uint8_t>(values.type >= 0 && values.type < kTypeCount ? values.type : 0));
    std::tm tm{};
    tm.tm_year = values.dateTime.year - 1900;
    tm.tm_mon = values.dateTime.month - 1;
    tm.tm_mday = values.dateTime.day;
    tm.tm_hour = values.dateTime.hour;
    tm.tm_min = values.dateTime.minute;
    tm.tm_sec = 0;
    // Lets mktime work out whether daylight saving time applies on that date; a fixed 0 or 1 could
    // move the start by an hour.
    tm.tm_isdst = -1;
    // Reads the fields as local time, the reverse of ToLocal. A failure gives -1, which the range
    // check below turns away as well.
    const std::time_t seconds = std::mktime(&tm);
    // A date the 32-bit field cannot hold leaves the run's date as it was.
    if (seconds >= 0 && seconds <= static_cast<std::time_t>(std::numeric_limits<uint32_t>::max())) {
        run.SetDateTime(static_cast<uint32_t>(seconds));
    }
}

RunDialogModel::LocalDateTime RunDialogModel::Now(int64_t* utcSeconds) {
    CClock& clock = CClock::Current();
    const int64_t localUs = clock.GetClockTimeUs();
    // The bias is what has to be added to local time to reach UTC: two hours east of UTC it is
    // -7200 seconds, so 14:00 local gives 12:00. Callers that need only the wall clock pass null.
    if (utcSeconds != nullptr) {
        *utcSeconds = (localUs + clock.GetTimeZoneBiasUs()) / kUsPerSecond;
    }
    // The local time's count, broken down without a zone, is the local wall clock.
    const std::time_t local = static_cast<std::time_t>(localUs / kUsPerSecond);
    std::tm tm{};
    gmtime_r(&local, &tm);
    return FromTm(tm);
}

// Uses the system's zone rules for the given moment, so a date in summer gets the summer offset
// even when it is shown in winter.
RunDialogModel::LocalDateTime RunDialogModel::ToLocal(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&time, &tm);
    return FromTm(tm);
}

// Timing page.

RunDialogModel::TimingValues RunDialogModel::LoadTiming() const {
    TimingValues values;
    if (const CBaseRun* run = GetRun()) {
        values.state = RunFlagCodec::Decode(run->GetFlags());
        values.minimumLapTimeUs = RunFlagCodec::MinimumLapTimeToControl(run->GetMinimumLapTime());
    }
    return values;
}

void RunDialogModel::SaveTiming(const TimingValues& values, CBaseRun& run) const {
    // Encode is given the flags the run holds at this moment, so they must be read from the record
    // being saved and not from the source the page was loaded from.
    run.SetFlags(RunFlagCodec::Encode(values.state, run.GetFlags()));
    run.SetMinimumLapTime(RunFlagCodec::MinimumLapTimeFromControl(values.minimumLapTimeUs));
    // Logged at each save, whether or not the setting changed, and before the commit, so an entry
    // does not prove that the change was sent.
    m_comm.WriteLog("deletepassingsduringred",
                    std::string("Delete passings during red is ") +
                        (values.state.deletePassingsDuringRed ? "enabled" : "disabled"),
                    kLogLevel, 0);
}

// Auto finish and qualification pages.

AutoFinishRules::Values RunDialogModel::LoadFinish() const {
    const CBaseRun* run = GetRun();
    return run != nullptr ? AutoFinishRules::Load(*run) : AutoFinishRules::Values{};
}

RunDialogModel::QualificationValues RunDialogModel::LoadQualification() const {
    QualificationValues values;
    if (const CBaseRun* run = GetRun()) {
        // A run with the single competitor flag has the qualification list disabled.
        values.listEnabled = !run->HasFlag(AutoFinishRules::kSingleCompetitorBit);
        values.values = QualificationCodec::Load(run->GetQualificationType(),
                                                 run->GetQualificationValue(), m_decimalMark);
    }
    return values;
}

// Uses the same decimal mark as loading and validating, so the text is read the way it was shown.
void RunDialogModel::SaveQualification(const QualificationCodec::Values& values,
                                       CBaseRun& run) const {
    QualificationCodec::Save(values, run, m_decimalMark);
}

// Timelines page.

std::vector<RunDialogModel::TimelineRow> RunDialogModel::LoadTimelines() const {
    // Rows come from the track and ticks from the run: a timeline is ticked as used unless the run
    // ignores it, and without a run all are ticked. Without a track there are no rows.
    std::vector<TimelineRow> rows;
    CBaseTrack* track = GetTrack();
    const CBaseRun* run = GetRun();
    if (track == nullptr) {
        return rows;
    }
    CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = timelines.GetAt(i);
        if (timeline == nullptr) {
            continue;
        }
        rows.push_back({timeline->GetId(), timeline->GetName(),
                        run == nullptr || !run->IsTimelineIgnored(timeline->GetId())});
    }
    return rows;
}

void RunDialogModel::SaveTimelines(const std::vector<TimelineRow>& rows, CBaseRun& run) const {
    // Rows hold what is used, the run what is ignored, so the sense is turned round here: of three
    // rows with only the second unticked, just the second id is collected.
    std::vector<uint32_t> ignored;
    CBaseTrack* track = GetTrack();
    for (const TimelineRow& row : rows) {
        if (row.used) {
            continue;
        }
        ignored.push_back(row.id);
        // The name as the track holds it now.
        std::string name;
        if (track != nullptr) {
            CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
            for (size_t i = 0; i < timelines.GetCount(); ++i) {
                const CBaseTimeline* timeline = timelines.GetAt(i);
                if (timeline != nullptr && timeline->GetId() == row.id) {
                    name = timeline->GetName();
                    break;
                }
            }
        }
        // Only the fixed text and the number go through the buffer: 30 characters, at most 11 for
        // the number and the terminator make 42 of 48. Names can be of any length and are joined
        // as strings.
        char idText[48];
        std::snprintf(idText, sizeof idText, "' with ID %d is ignored in run '",
                      static_cast<int>(row.id));
        char runIdText[32];
        std::snprintf(runIdText, sizeof runIdText, "' with ID [0x%X]", run.GetId());
        m_comm.WriteLog("ignoretimeline",
                        "Timeline '" + name + idText + run.GetRunName() + runIdText, kLogLevel, 0);
    }
    // Set even when the list is empty, which is how a run is told that none of its timelines is
    // ignored any more.
    run.SetIgnoredTimelines(ignored);
}

// Apply and Cancel.

RunDialogModel::Outcome RunDialogModel::Apply(const AutoFinishRules::Values& finish,
                                              const QualificationCodec::Values& qualification,
                                              const PageSaver& savePages) {
    // Both checks come before any record is opened, so a refusal leaves nothing to undo. Auto
    // finish goes first: if both pages hold bad values, its refusal is the one reported.
    switch (AutoFinishRules::Validate(finish)) {
        case AutoFinishRules::Refusal::kTime:
            return Outcome::kRefusedAtTime;
        case AutoFinishRules::Refusal::kLaps:
            return Outcome::kRefusedAtLaps;
        case AutoFinishRules::Refusal::kNone:
            break;
    }
    switch (QualificationCodec::Validate(qualification, m_decimalMark)) {
        case QualificationCodec::Refusal::kPercentage:
            return Outcome::kRefusedAtPercentage;
        case QualificationCodec::Refusal::kTop:
            return Outcome::kRefusedAtTop;
        case QualificationCodec::Refusal::kNone:
            break;
    }
    // An earlier Apply that could not be sent left nothing queued; one that was sent is done.
    DiscardQueued();
    // Taken before the record is opened and filled, to remember which run the pages were showing;
    // the default run's type depends on it further down.
    const CBaseRun* source = FindSource();
    CModifyRun* record = nullptr;
    if (m_runId != kNoId) {
        record = m_comm.ModifyRun(m_runId);
    } else if (m_pendingRun != nullptr) {
        record = m_pendingRun;
    } else if (const CRun* defaults = m_comm.GetDefaultRun()) {
        // A new run starts from the default run's settings, with no id of its own yet.
        record = m_comm.NewRun();
        // The copy comes before the id and the group are set, so that neither can be overwritten
        // by the default run's values.
        record->CopySettingsFrom(*defaults);
        record->SetId(kNoId);
        record->SetEventId(m_groupId);
    }
    if (record == nullptr) {
        return Outcome::kNoRun;
    }
    // Queued before the pages write, so that from here on a failure or Cancel can find the record.
    // The prepared run belongs to the wizard and must not be discarded from here.
    if (record != m_pendingRun) {
        m_queued.push_back(record->GetId());
    }
    if (savePages) {
        savePages(*record);
    }
    // The next new run starts with the type of the run just saved, unless the default run
    // was what the pages showed (a new run, or the default run itself).
    const CRun* defaults = m_comm.GetDefaultRun();
    // Changing an existing run to type 2 makes 2 the default run's type too. Both ids are then
    // queued, and one commit sends both changes or the failure path discards both.
    if (defaults != nullptr && !IsDefaultRun(source)) {
        if (CModifyRun* defaultType = m_comm.ModifyRun(defaults->GetId())) {
            defaultType->SetType(record->GetType());
            m_queued.push_back(defaults->GetId());
        }
    }
    if (record == m_pendingRun) {
        // The group wizard commits the prepared run, and with it the default run's type.
        m_queued.clear();
        return Outcome::kApplied;
    }
    // Discarding after a failed commit lets the user press OK again: the next Apply opens fresh
    // records and the pages, still filled in, write into them once more.
    if (!m_comm.CommitChanges(0, 0)) {
        DiscardQueued();
        return Outcome::kNotSent;
    }
    m_queued.clear();
    return Outcome::kApplied;
}

// Does nothing after a successful Apply, since the queue is empty by then; what was committed is
// not taken back.
void RunDialogModel::Cancel() {
    DiscardQueued();
}

void RunDialogModel::DiscardQueued() {
    CData& store = m_comm.GetStore();
    // Goes by the remembered ids, so changes pending for other runs in the store stay. Clearing
    // the queue afterwards makes a second call harmless.
    for (const uint32_t id : m_queued) {
        store.DiscardPendingModifications(CData::PendingKind::kRun, id);
    }
    m_queued.clear();
}
