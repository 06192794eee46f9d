/*
 * Turns view notifications into scoreboard records. OnViewRowsChanged picks the rows, a handler
 * for that view formats them, and most texts go to the stream only when they differ from the copy
 * kept from last time. ResendAll repeats those same kept copies, so whatever empties them, such as
 * Reset or a removed results row, also takes the records out of later resends. Rows of the run
 * information and results views are ignored until their key column is bound. Between notifications
 * the timer step either carries out a refresh that results changes asked for or keeps a default
 * heartbeat going.
 */
#include "feeds/sorvane/SorvInfoBase.h"

#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/Run.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/SorvRaceQual.h"
#include "feeds/stream/FeedText.h"

#include <charconv>
#include <ctime>
#include <limits>

namespace {

constexpr const char* kRunInfoView = "lgView_RunInfo";
constexpr const char* kCompetitorsView = "lgView_Competitors";
constexpr const char* kResultsView = "lgView_Results";
// The bit of the run's flags that RunInfoRows tests; while it is clear, run information rows send
// no heartbeat.
constexpr uint32_t kRunning = 0x2;
constexpr int64_t kMicrosPerSecond = 1'000'000;
// The race time of a run that has none set; RunHasDistanceAndTime compares against it, so 0 would
// count as a set time.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// Stands in for the run id when the comm client has no current run; $B then carries 95, the last
// two digits of 4294967295.
constexpr uint32_t kNoCurrentRun = 0xFFFFFFFF;

// A missing cell reads as empty text here and as 0 in the two helpers below, so the formatters can
// build a record without checking each cell.
std::string TextOf(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetText() : std::string();
}

int32_t IntegerOf(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetInteger() : 0;
}

int64_t TimeOf(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetInt64() : 0;
}

// A local time broken down without a zone shift, in the C locale.
std::string FormatClockText(int64_t localTimeUs, const char* format) {
    // Whole seconds only: 1,500,000 microseconds becomes 1 and prints as 00:00:01 with the time
    // format.
    const auto seconds = static_cast<std::time_t>(localTimeUs / kMicrosPerSecond);
    std::tm broken{};
    // The time is already local, so it is broken down as if it were UTC; a conversion to local
    // time would apply the zone offset twice. A time that cannot be broken down gives empty text.
    return gmtime_r(&seconds, &broken) != nullptr ? FormatClassicTime(format, broken)
                                                  : std::string();
}

// Empty text counts as contained, because find returns 0 for it; NameFields depends on this when a
// competitor has only one of the two names.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

CSorvInfoBase::CSorvInfoBase(CRMComm& comm, CSorvRaceQual& raceQual)
    : m_comm(comm), m_raceQual(raceQual), m_stream(raceQual.GetStream()) {}

CSorvInfoBase::~CSorvInfoBase() = default;

void CSorvInfoBase::AttachRun(uint32_t runId) {
    Reset();
    if (runId == kNoRun) {
        return;
    }
    // Set before the views are attached, because a view that already has its rows can report them
    // while the builder joins it, and those rows must still trigger the first full resend.
    m_firstRowsPending = true;
    m_runId = runId;
    CParameters parameters;
    parameters.SetUInt("UniqueID", runId);
    // The view pointers are stored before AttachView, since the notification handlers recognise a
    // view by comparing it with these members and ignore one they don't know.
    m_runInfoView = m_comm.GetView(kRunInfoView, false, parameters, 0);
    m_competitorsView = m_comm.GetView(kCompetitorsView, false, parameters, 0);
    m_resultsView = m_comm.GetView(kResultsView, false, parameters, 0);
    AttachView(m_runInfoView);
    AttachView(m_competitorsView);
    AttachView(m_resultsView);
    m_run = m_comm.FindRun(runId);
}

void CSorvInfoBase::DetachRun() {
    DetachView(m_runInfoView);
    DetachView(m_competitorsView);
    DetachView(m_resultsView);
    m_runInfoView = m_competitorsView = m_resultsView = nullptr;
    // The indexes belong to the views just left; back at -1 they make the row handlers refuse rows
    // until new columns are bound.
    m_runInfoColumns = RunInfoColumns();
    m_resultsColumns = ResultsColumns();
    m_run = nullptr;
    m_runId = kNoRun;
    Reset();
}

// Once the kept texts are gone, the next rows count as changed even if their content is the same.
// Competitor texts and classes must be cleared together: a kept $A or $COMP names its class by
// number, and numbering restarts at 1. The second of the last heartbeat is kept, so a reset does
// not cause a repeat within that second.
void CSorvInfoBase::Reset() {
    // -1 is neither a removal nor a modification, so the first results change after a reset cannot
    // complete the pair that asks for a refresh.
    m_lastResultsKind = -1;
    m_refreshPending = false;
    m_lastHeartbeatText.clear();
    m_lastRunRecord.clear();
    m_lastTrackName.clear();
    m_lastTrackLength.clear();
    m_competitorRecords.clear();
    m_compRecords.clear();
    m_classes.clear();
    m_classRecords.clear();
    SendTimeDate();
}

void CSorvInfoBase::SendTimeDate() {
    // Protocol texts: English month names, whatever the machine's language.
    const int64_t now = GetCurrentTimeUs();
    Send(COutputStreamSorvane::kKindChanged,
         "$I," + QuoteField(FormatClockText(now, "%H:%M:%S")) + "," +
             QuoteField(FormatClockText(now, "%d %b %y")) + "\r\n");
}

void CSorvInfoBase::OnRunningTick() {
    if (!m_refreshPending) {
        return;
    }
    SendTimeDate();
    ResendAll();
    m_raceQual.Refresh();
    m_refreshPending = false;
}

void CSorvInfoBase::OnIdleTick() {
    // Cuts the time to the full second: 12,345,678 becomes 12,000,000. Several timer steps within
    // one second therefore compare equal, and only the first sends.
    const int64_t now = GetCurrentTimeUs() / kMicrosPerSecond * kMicrosPerSecond;
    if (now == m_lastHeartbeat) {
        return;
    }
    Send(COutputStreamSorvane::kKindHeartbeat, WriteHeartbeatNoRun(FormatFeedTime(now, false, 0)));
    // RunInfoRows shares this member and stores the run's time of day in it, so both kinds of
    // heartbeat are held back by the same last value.
    m_lastHeartbeat = now;
}

// The laps to go stand unquoted, as in WriteHeartbeat. The defaults are virtual, so the legacy
// variant changes the texts without touching the layout; the elapsed time is always zero here.
std::string CSorvInfoBase::WriteHeartbeatNoRun(const std::string& timeText) const {
    return "$F," + DefaultLapsToGoText() + "," + QuoteField(DefaultTimeToGoText()) + "," +
           QuoteField(timeText) + "," + QuoteField("00:00:00") + "," +
           QuoteField(DefaultFlagText()) + "\r\n";
}

void CSorvInfoBase::ResendAll() {
    const uint32_t kind = COutputStreamSorvane::kKindResend;
    // Boards in the field are built against this order: the competitors come before the
    // classes they name, which every board already had from the class's first use.
    Send(kind, m_lastRunRecord);
    for (const auto& [id, record] : m_competitorRecords) {
        Send(kind, record);
    }
    for (const auto& [id, record] : m_compRecords) {
        Send(kind, record);
    }
    for (const auto& [number, record] : m_classRecords) {
        Send(kind, record);
    }
    Send(kind, m_lastTrackName);
    Send(kind, m_lastTrackLength);
}

// Searches the names in the order they were met; the position plus one is the number. With two
// classes known, the second gives "2", and an unknown name is appended and becomes "3". Names must
// match exactly, and an empty name is a class like any other.
std::string CSorvInfoBase::GetClassNumber(const std::string& className) {
    size_t index = 0;
    while (index < m_classes.size() && m_classes[index] != className) {
        ++index;
    }
    const auto number = static_cast<int32_t>(index + 1);
    if (index == m_classes.size()) {
        m_classes.push_back(className);
        // Sends $C before the number is returned. The caller is still building the $A or $COMP
        // that uses the number, so on first use the class goes out ahead of that record.
        FormatClassRecord(number, className);
    }
    return std::to_string(number);
}

void CSorvInfoBase::FormatClassRecord(int32_t number, const std::string& name) {
    const std::string record = "$C," + std::to_string(number) + "," + QuoteField(name) + "\r\n";
    m_classRecords[number] = record;
    Send(COutputStreamSorvane::kKindChanged, record);
}

// ---------------------------------------------------------------------------------------------
// Views

void CSorvInfoBase::OnViewColumnsChanged(CVxView* view) {
    BindColumns(view);
}

// The competitors view has no branch because only its row ids are used; the texts are read from
// the results view. Of the indexes bound here, track and registration also serve as the sign that
// their view is ready.
void CSorvInfoBase::BindColumns(CVxView* view) {
    if (view == nullptr) {
        return;
    }
    if (view == m_runInfoView) {
        RunInfoColumns& c = m_runInfoColumns;
        c.lapsToGo = view->FindColumnIndex("lgHeader_LapsToGo");
        c.timeToGo = view->FindColumnIndex("lgHeader_TimeToGo");
        c.timeOfDay = view->FindColumnIndex("lgHeader_TimeOfDay");
        c.elapsed = view->FindColumnIndex("lgHeader_ElapsedTime");
        c.flag = view->FindColumnIndex("lgHeader_Flag");
        c.flagSpecial = view->FindColumnIndex("lgHeader_FlagSpecial");
        c.run = view->FindColumnIndex("lgHeader_Run");
        c.track = view->FindColumnIndex("lgHeader_Track");
        c.length = view->FindColumnIndex("lgHeader_Length");
    } else if (view == m_resultsView) {
        ResultsColumns& c = m_resultsColumns;
        c.registration = view->FindColumnIndex("lgHeader_Car_RegNumber");
        c.no = view->FindColumnIndex("lgHeader_No");
        c.transponders = view->FindColumnIndex("lgHeader_Car_Transponders");
        c.firstName = view->FindColumnIndex("lgHeader_First_Name");
        c.lastName = view->FindColumnIndex("lgHeader_Last_Name");
        c.name = view->FindColumnIndex("lgHeader_Name");
        c.additional0 = view->FindColumnIndex("lgHeader_CarAdditional0");
        c.additional1 = view->FindColumnIndex("lgHeader_CarAdditional1");
        c.className = view->FindColumnIndex("lgHeader_Class");
        c.hidden = view->FindColumnIndex("lgHeader_IsHidden");
    }
}

// The view is going away by itself, so it is only forgotten, not detached. Its column indexes go
// with it, but the kept records stay and can still be resent.
void CSorvInfoBase::OnViewDestroyed(CVxView* view) {
    if (view == m_runInfoView) {
        m_runInfoView = nullptr;
        m_runInfoColumns = RunInfoColumns();
    } else if (view == m_competitorsView) {
        m_competitorsView = nullptr;
    } else if (view == m_resultsView) {
        m_resultsView = nullptr;
        m_resultsColumns = ResultsColumns();
    }
}

void CSorvInfoBase::OnViewRowsChanged(int32_t kind, CVxView* view) {
    if (view == nullptr) {
        return;
    }
    // A whole set is every row: also the one a view that already had its rows reports when
    // the builder joins it.
    const std::vector<CVxViewRow*> rows = kind == kAllRows       ? view->GetVisibleRows()
                                          : kind == kRowsRemoved ? view->GetRemovedRows()
                                                                 : view->GetChangedRows();
    if (view == m_runInfoView) {
        // Without the track column the indexes are not usable yet. Returning here also leaves
        // m_firstRowsPending set, so the first full resend waits for rows that were really
        // handled.
        if (m_runInfoColumns.track == -1) {
            return;
        }
        RunInfoRows(rows);
    } else if (view == m_resultsView) {
        if (m_resultsColumns.registration == -1) {
            return;
        }
        ResultsRows(kind, rows);
    } else if (view == m_competitorsView) {
        CompetitorRows(rows);
    } else {
        return;
    }
    // The first handled notification from whichever view comes first triggers one full resend. The
    // flag is cleared before it, and records not built by then are empty and skipped.
    if (m_firstRowsPending) {
        m_firstRowsPending = false;
        ResendAll();
    }
}

void CSorvInfoBase::RunInfoRows(const std::vector<CVxViewRow*>& rows) {
    for (const CVxViewRow* row : rows) {
        // Only the heartbeat depends on a running run; the run and track records below go out on
        // change in any state.
        if (m_run != nullptr && (m_run->GetFlags() & kRunning) != 0) {
            const int64_t timeOfDay = TimeOf(*row, m_runInfoColumns.timeOfDay);
            // Two conditions must hold for a heartbeat: the time of day moved and the text
            // differs. The text shows whole seconds, so a move within one second sends nothing
            // unless laps, flag or another field changed too. A new flag with an unmoved time of
            // day waits for the next row where the time moves.
            if (timeOfDay != m_lastHeartbeat) {
                SendIfChanged(m_lastHeartbeatText, WriteHeartbeat(*row),
                              COutputStreamSorvane::kKindHeartbeat);
                m_lastHeartbeat = timeOfDay;
            }
        }
        SendIfChanged(m_lastRunRecord, FormatRunRecord(*row), COutputStreamSorvane::kKindChanged);
        SendIfChanged(m_lastTrackName, FormatTrackNameRecord(*row),
                      COutputStreamSorvane::kKindChanged);
        SendIfChanged(m_lastTrackLength, FormatTrackLengthRecord(*row),
                      COutputStreamSorvane::kKindChanged);
    }
}

// A removal directly after a modification, or the reverse, marks a refresh for the next running
// step. For example, modified then removed sets the mark, while all rows then removed does not.
// Once set, the mark stays until OnRunningTick or Reset clears it.
void CSorvInfoBase::ResultsRows(int32_t kind, const std::vector<CVxViewRow*>& rows) {
    if (kind == kRowsRemoved) {
        for (const CVxViewRow* row : rows) {
            ForgetCompetitor(static_cast<uint32_t>(row->GetId()));
        }
        m_refreshPending = m_refreshPending || m_lastResultsKind == kRowsModified;
    } else {
        for (const CVxViewRow* row : rows) {
            // A hidden row is treated like a removed one: its kept texts go. When it is shown
            // again, its records count as new and go out even if nothing in them changed.
            if (IntegerOf(*row, m_resultsColumns.hidden) != 0) {
                ForgetCompetitor(static_cast<uint32_t>(row->GetId()));
                continue;
            }
            // Both calls are made before the results are combined; written directly into the
            // condition, a sent $A would short-circuit the test and $COMP would be skipped.
            const bool competitor = SendCompetitorRecordIfChanged(*row);
            const bool comp = SendCompRecordIfChanged(*row);
            if (competitor || comp) {
                // The standings builder is told once per row, after the competitor's own records
                // have gone out.
                m_raceQual.CompetitorChanged(row->GetId());
            }
        }
        m_refreshPending =
            m_refreshPending || (kind == kRowsModified && m_lastResultsKind == kRowsRemoved);
    }
    m_lastResultsKind = kind;
}

void CSorvInfoBase::CompetitorRows(const std::vector<CVxViewRow*>& rows) {
    if (m_resultsView == nullptr || m_resultsColumns.registration == -1) {
        return;
    }
    for (const CVxViewRow* row : rows) {
        // Competitor and results rows are matched by row id, and the records are built from the
        // results row. A competitor without a results row is skipped; its records are built when
        // that row arrives through ResultsRows.
        const CVxViewRow* result = m_resultsView->FindRow(row->GetId());
        if (result == nullptr) {
            continue;
        }
        const bool competitor = SendCompetitorRecordIfChanged(*result);
        const bool comp = SendCompRecordIfChanged(*result);
        if (competitor || comp) {
            m_raceQual.CompetitorChanged(result->GetId());
        }
    }
}

// Sends nothing: it only keeps the competitor out of later resends and makes a returning row count
// as new.
void CSorvInfoBase::ForgetCompetitor(uint32_t rowId) {
    m_competitorRecords.erase(rowId);
    m_compRecords.erase(rowId);
}

// ---------------------------------------------------------------------------------------------
// Records

std::string CSorvInfoBase::QuoteField(const std::string& text) const {
    return m_stream.FormatField(text);
}

void CSorvInfoBase::Send(uint32_t kind, const std::string& record) {
    // A record never built (a view without rows yet) is nothing to a scoreboard.
    if (!record.empty()) {
        m_stream.SendRecord(kind, record);
    }
}

void CSorvInfoBase::SendIfChanged(std::string& kept, const std::string& record, uint32_t kind) {
    if (record != kept) {
        // The text is kept whether or not the stream takes the record, because Send passes no
        // result back. A record the stream did not take is not tried again here on the same text;
        // the next ResendAll carries it.
        kept = record;
        Send(kind, record);
    }
}

bool CSorvInfoBase::SendCachedIfChanged(std::map<uint32_t, std::string>& cache, uint32_t rowId,
                                        const std::string& record) {
    // Creates an empty entry for a new row id. A formatted record is never empty, so a row seen
    // for the first time always counts as changed.
    std::string& kept = cache[rowId];
    if (kept == record) {
        return false;
    }
    kept = record;
    Send(COutputStreamSorvane::kKindChanged, record);
    return true;
}

bool CSorvInfoBase::SendCompetitorRecordIfChanged(const CVxViewRow& row) {
    return SendCachedIfChanged(m_competitorRecords, static_cast<uint32_t>(row.GetId()),
                               FormatCompetitorRecord(row));
}

bool CSorvInfoBase::SendCompRecordIfChanged(const CVxViewRow& row) {
    return SendCachedIfChanged(m_compRecords, static_cast<uint32_t>(row.GetId()),
                               FormatCompRecord(row));
}

std::string CSorvInfoBase::WriteHeartbeat(const CVxViewRow& row) const {
    const RunInfoColumns& c = m_runInfoColumns;
    const char letter = GetFlagLetter(IntegerOf(row, c.flag), IntegerOf(row, c.flagSpecial));
    return "$F," + LapsToGoText(IntegerOf(row, c.lapsToGo)) + "," +
           QuoteField(FormatFeedTime(TimeOf(row, c.timeToGo), false, 0)) + "," +
           QuoteField(FormatFeedTime(TimeOf(row, c.timeOfDay), false, 0)) + "," +
           QuoteField(FormatFeedTime(TimeOf(row, c.elapsed), false, 0)) + "," +
           QuoteField(FlagText(letter)) + "\r\n";
}

bool CSorvInfoBase::RunHasDistanceAndTime() const {
    return m_run != nullptr && m_run->GetRaceDistance() != 0 && m_run->GetRaceTime() != kNoTime;
}

// With both a distance and a time set, or with no laps left, the field is "9999". Otherwise it is
// the plain number: 12 laps give "12", while 0 and negative values give "9999".
std::string CSorvInfoBase::LapsToGoText(int32_t laps) const {
    return RunHasDistanceAndTime() || laps <= 0 ? std::string("9999") : std::to_string(laps);
}

std::string CSorvInfoBase::FlagText(char letter) const {
    switch (letter) {
        case 'G':
            return "Green ";
        case 'Y':
            return "Yellow";
        case 'R':
            return "Red   ";
        case 'K':
            return "Finish";
        default:
            return "      ";
    }
}

// The text comes from the row, but the number comes from the comm client's current run. Only its
// last two decimal digits are sent, without a leading zero: id 1234 gives 34 and id 1205 gives 5.
std::string CSorvInfoBase::FormatRunRecord(const CVxViewRow& row) const {
    const CRun* current = m_comm.GetCurrentRun();
    const uint32_t id = current != nullptr ? current->GetId() : kNoCurrentRun;
    return "$B," + std::to_string(id % 100) + "," + QuoteField(TextOf(row, m_runInfoColumns.run)) +
           "\r\n";
}

std::string CSorvInfoBase::FormatTrackNameRecord(const CVxViewRow& row) const {
    return "$E,\"TRACKNAME\"," + QuoteField(TextOf(row, m_runInfoColumns.track)) + "\r\n";
}

std::string CSorvInfoBase::FormatTrackLengthRecord(const CVxViewRow& row) const {
    const CVxViewCell* cell = row.GetCell(m_runInfoColumns.length);
    // Always a point: scoreboards read the number the same in every country.
    char length[64];
    // to_chars writes no terminator, so one byte of the buffer is held back for it. A length of
    // 2.5 gives "2.500", a missing cell gives "0.000", and a value too long for the buffer gives
    // an empty field.
    const auto [end, error] =
        std::to_chars(length, length + sizeof length - 1, cell != nullptr ? cell->GetDouble() : 0.0,
                      std::chars_format::fixed, 3);
    *(error == std::errc() ? end : length) = '\0';
    return "$E,\"TRACKLENGTH\"," + QuoteField(length) + "\r\n";
}

std::string CSorvInfoBase::NameFields(const CVxViewRow& row) const {
    const std::string first = TextOf(row, m_resultsColumns.firstName);
    const std::string last = TextOf(row, m_resultsColumns.lastName);
    const std::string name = TextOf(row, m_resultsColumns.name);
    // First and last name are used only if the full name contains both. Otherwise the first field
    // stays empty and the whole name goes into the second, so a name that is not made of the two
    // parts, such as a team's, is sent unbroken.
    if (Contains(name, first) && Contains(name, last)) {
        return QuoteField(first) + "," + QuoteField(last);
    }
    return QuoteField("") + "," + QuoteField(name);
}

std::string CSorvInfoBase::AdditionalField(const CVxViewRow& row, int32_t column) const {
    // Cut where the scoreboard counts: in the bytes that go out, on a character boundary.
    std::string quoted = QuoteField(TextOf(row, column));
    // The extra byte is the opening quote. A quoted text of up to 52 bytes passes unchanged; one
    // of 62 single-byte characters is cut to 51 and gets its closing quote back, 52 in all. If a
    // multi-byte character straddles the limit, the cut follows the stream's character boundary.
    const size_t limit = kAdditionalBytes + 1;
    if (quoted.size() > limit + 1) {
        quoted.resize(m_stream.CharacterBoundary(quoted, limit));
        quoted += '"';
    }
    return quoted;
}

std::string CSorvInfoBase::FormatCompetitorRecord(const CVxViewRow& row) {
    const ResultsColumns& c = m_resultsColumns;
    const std::string number = QuoteField(TextOf(row, c.no));
    std::string transponders = TextOf(row, c.transponders);
    std::string first;
    if (!transponders.empty()) {
        bool none = false;
        // Only the first transponder of the comma-separated list is sent, unquoted; an empty list
        // leaves the field empty. The token is taken from a local copy, not from the cell.
        first = ExtractToken(transponders, ',', none);
    }
    const std::string classNumber = GetClassNumber(TextOf(row, c.className));
    return "$A," + number + "," + number + "," + first + "," + NameFields(row) + "," +
           AdditionalField(row, c.additional0) + "," + classNumber + "\r\n";
}

// Carries both additional texts where $A has only the first, and no transponder. The class number
// stands before the names here, but at the end in $A.
std::string CSorvInfoBase::FormatCompRecord(const CVxViewRow& row) {
    const ResultsColumns& c = m_resultsColumns;
    const std::string number = QuoteField(TextOf(row, c.no));
    const std::string classNumber = GetClassNumber(TextOf(row, c.className));
    return "$COMP," + number + "," + number + "," + classNumber + "," + NameFields(row) + "," +
           AdditionalField(row, c.additional0) + "," + AdditionalField(row, c.additional1) + "\r\n";
}
