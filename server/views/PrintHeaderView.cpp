/*
 * Builds the header lines of a printed report from its UniqueID parameter. DefineColumns looks up
 * the event the id belongs to, that event's top event and the top event's track, then adds the
 * rows from top to bottom; a record that is not found leaves its text empty rather than dropping
 * the line. GetReportDescription supplies the last line of a run's header, taking the report's
 * parameters before the run's own data.
 */
#include "server/views/PrintHeaderView.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTable.h"
#include "server/views/BaseViewRow.h"
#include "core/foundation/UsesTwelveHourClock.h"

namespace {

constexpr int kCompactForm = 1;
constexpr int kFullForm = 0;
constexpr size_t kTextRoom = 256;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

std::string TimeText(int64_t time, int form) {
    char text[kTextRoom];
    FormatTimeSpan(text, sizeof text, time, form, 0, false);
    return text;
}

// A race time of zero or below counts as unset, just like the kNoTime marker.
bool HasRaceTime(int64_t time) {
    return time != CBaseRun::kNoTime && time > 0;
}

}  // namespace

CPrintHeaderView::CPrintHeaderView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CPrintView(owner, data) {}

CPrintHeaderView::~CPrintHeaderView() = default;

bool CPrintHeaderView::DefineColumns() {
    GetParameters().GetLong("UniqueID", m_uniqueId);
    AddTextColumns("lgHeader_Value");
    // An id of no known kind, such as 0, leaves the view with columns and no rows, yet counts as
    // success.
    if (!IsRunId(m_uniqueId) && !IsMergeId(m_uniqueId) && !IsEventId(m_uniqueId)) {
        return true;
    }
    CBaseDataCommInterface* data = GetData();
    CBaseEvent* event = FindEventOf(m_uniqueId);
    CBaseEvent* top = data != nullptr && event != nullptr ? data->GetTopEvent(event) : nullptr;
    const CBaseTrack* track =
        data != nullptr && top != nullptr ? data->FindTrack(top->GetTrackId()) : nullptr;
    const uint32_t id = static_cast<uint32_t>(m_uniqueId);
    AddEventRow(top);
    AddTrackRow(event, track);
    if (IsRunId(m_uniqueId)) {
        const CBaseRun* run = data != nullptr ? data->FindRun(id) : nullptr;
        AddRunRow(run);
        AddTextRow({}, {GetReportDescription(run), true}, {});
    } else if (IsMergeId(m_uniqueId)) {
        const CBaseMerge* merge = data != nullptr ? data->FindMerge(id) : nullptr;
        AddTextRow({}, {merge != nullptr ? merge->GetName() : std::string(), true}, {});
        AddTextRow({}, {}, {});
    } else {
        // Empty rows stand in for the record and description lines, so an event's header has four
        // rows too.
        AddTextRow({}, {}, {});
        AddTextRow({}, {}, {});
    }
    return true;
}

void CPrintHeaderView::AddEventRow(const CBaseEvent* event) {
    std::string name;
    if (event != nullptr) {
        // The competitor database is an event with a fixed id, shown under a translated label
        // instead of its stored name.
        name = event->GetId() == CBaseEvent::kCompetitorDatabaseId
                   ? Text("lgLabel_Competitor_Database")
                   : event->GetEventName();
    }
    AddTextRow({name, true}, {}, {});
}

void CPrintHeaderView::AddTrackRow(const CBaseEvent* event, const CBaseTrack* track) {
    std::string trackText;
    if (track != nullptr) {
        trackText = track->GetName() + " " + CBaseViewRow::FormatDecimal3(track->GetLength()) +
                    " " + Text(track->IsMiles() ? "lgCombo_Miles" : "lgCombo_Km");
    }
    AddTextRow({}, {event != nullptr ? event->GetEventName() : std::string(), true},
               {trackText, true});
}

void CPrintHeaderView::AddRunRow(const CBaseRun* run) {
    std::string when;
    if (run != nullptr) {
        char text[kTextRoom];
        FormatTimeStamp(text, sizeof text, UsesTwelveHourClock() ? "%x %I:%M %p" : "%x %H:%M",
                        run->GetDateTime(), false);
        when = text;
    }
    AddTextRow({}, {run != nullptr ? run->GetRunName() : std::string(), true}, {when, true});
}

std::string CPrintHeaderView::GetReportDescription(const CBaseRun* run) const {
    const CParameters& parameters = GetParameters();
    int32_t leadLap = 0;
    parameters.GetInt("LeadLap", leadLap);
    std::string classFilter;
    std::string report;
    parameters.GetString("ClassFilter", classFilter);
    parameters.GetString("Report", report);
    const std::string inClass = classFilter.empty() ? std::string() : " (" + classFilter + ")";
    // The first source that applies wins: a lead lap of 1 or more, the Report text, the class
    // alone, then the run. With LeadLap 5 and class GT the text is the translated label followed
    // by ": 5 (GT)".
    if (leadLap >= 1) {
        return Text("lgLabel_Result_Of_Lap") + ": " + std::to_string(leadLap) + inClass;
    }
    if (!report.empty()) {
        return report + inClass;
    }
    if (!classFilter.empty()) {
        return classFilter;
    }
    if (run == nullptr) {
        return {};
    }
    static constexpr const char* kTypes[] = {"lgLabel_Practice", "lgLabel_Qualify", "lgLabel_Race"};
    // The type indexes the three labels: 0 practice, 1 qualify, 2 race. The bound check sends a
    // larger value to the unknown label instead of past the array's end.
    std::string text =
        Text(run->GetType() < std::size(kTypes) ? kTypes[run->GetType()] : "lgLabel_Unknown");
    const bool laps = run->GetRaceDistance() != CBaseRun::kNoDistance;
    const bool time = HasRaceTime(run->GetRaceTime());
    const std::string lapsText =
        std::to_string(run->GetRaceDistance()) + " " + Text("lgLabel_Laps");
    const std::string timeText = TimeText(run->GetRaceTime(), kCompactForm);
    if (laps && time) {
        // With both a time and a distance set, the finish method picks the joining word: "and" for
        // kFinishTimeAndLaps, "or" otherwise.
        const bool both = run->GetFinishMethod() == CBaseRun::kFinishTimeAndLaps;
        text += " (" + timeText + " " + Text(both ? "lgLabel_And" : "lgLabel_Or") + " " + lapsText +
                ")";
    } else if (time) {
        text += " (" + timeText + " " + Text("lgLabel_Time") + ")";
    } else if (laps) {
        text += " (" + lapsText + ")";
    }
    // The results' start passing, which only the result manager's runs hold.
    const auto* table = dynamic_cast<const CResultTable*>(run);
    // A run that is not a CResultTable casts to null, and the text then ends without a start time;
    // so does a table without a start row.
    if (const CLapRow* start = table != nullptr ? table->GetStartRow() : nullptr) {
        text +=
            " " + Text("lgLabel_Started_at") + " " + TimeText(start->GetPassingTime(), kFullForm);
    }
    return text;
}
