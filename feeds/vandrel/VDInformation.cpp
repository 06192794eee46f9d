/*
 * Turns the rows of the run-information view into records about flag, leader, version and clock.
 * AttachRun must come first: it sets the run id, subscribes the view and sends the version. Column
 * notifications bind the column ids that the cell reads depend on; row notifications compare flag
 * letter, lead change count and version with the remembered values and send what differs. Ticks
 * repeat the flag and version records and send the heartbeat once enough milliseconds have been
 * added from outside. The last flag and lead counts double as record ids, so they are stored
 * before the matching record is sent.
 */
#include "feeds/vandrel/VDInformation.h"

#include <limits>
#include <utility>
#include <vector>

#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/BaseModule.h"
#include "core/model/Run.h"
#include "feeds/stream/FeedText.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "feeds/vandrel/VDViewCells.h"

namespace {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kSecondUs = 1'000'000;
constexpr uint32_t kRunRunning = 0x2;
constexpr int32_t kNoLapsToGo = -1;
constexpr int kSpeedDigits = 4;
// The version record's fixed fields.
constexpr const char* kVersionMajor = "1";
constexpr const char* kVersionMinor = "5";
constexpr uint32_t kVersionId = 1;

}  // namespace

CVDInformation::CVDInformation(CRMComm& rmComm, COutputStreamVDFeed& stream)
    : m_rmComm(rmComm), m_stream(stream) {}

CVDInformation::~CVDInformation() {
    DetachView(m_view);
}

CRun* CVDInformation::GetRun() const {
    return m_runId == kNoRun ? nullptr : m_rmComm.FindRun(m_runId);
}

// Empty caches make the next row send V again, and F too unless its letter is C; until then they
// also silence the repeats. The heartbeat count restarts at 1 but is raised before use, so the
// next H carries 2.
void CVDInformation::ResetCache() {
    m_flagCache.clear();
    m_leaderCache.clear();
    m_versionCache.clear();
    m_heartbeatCount = 1;
    m_lastFlagLetter = 'C';
}

void CVDInformation::AttachRun(uint32_t runId) {
    if (runId == kNoRun) {
        return;
    }
    ResetCache();
    // Marks the run as still waiting for its first rows; OnViewRowsChanged clears it and resends
    // everything once.
    m_attached = true;
    m_runId = runId;
    CParameters parameters;
    parameters.SetUInt("UniqueID", runId);
    m_view = m_rmComm.GetView(kViewName, false, parameters, 0);
    AttachView(m_view);
    // V needs no row, so it goes out at once. Keeping its body here stops the first row from
    // sending it a second time unless the version text has changed.
    m_versionCache = BuildVersionBody();
    SendVersionRecord(m_versionCache, 'N');
}

void CVDInformation::DetachRun() {
    DetachView(m_view);
    // Late notifications are compared with this pointer, so clearing it makes them fall through.
    // The column ids go back to -1 because they belong to the view just left.
    m_view = nullptr;
    m_columns = {};
    m_columnsLogged = false;
    m_runId = kNoRun;
    m_attached = false;
    ResetCache();
}

void CVDInformation::OnViewColumnsChanged(CVxView* view) {
    if (view == nullptr || view != m_view) {
        return;
    }
    Columns& c = m_columns;
    // FindVDColumns writes each column id through its pointer and returns the names it did not
    // find, which are logged once until the next detach.
    const std::string missing =
        FindVDColumns(*view, {{&c.flag, "lgHeader_Flag"},
                              {&c.flagSpecial, "lgHeader_FlagSpecial"},
                              {&c.flagLap, "lgHeader_FlagLap"},
                              {&c.timeOfDay, "lgHeader_TimeOfDay"},
                              {&c.elapsedTime, "lgHeader_ElapsedTime"},
                              {&c.lapsToGo, "lgHeader_LapsToGo"},
                              {&c.timeToGo, "lgHeader_TimeToGo"},
                              {&c.greenTime, "lgHeader_GreenTime"},
                              {&c.greenLaps, "lgHeader_GreenLaps"},
                              {&c.yellowTime, "lgHeader_YellowTime"},
                              {&c.yellowLaps, "lgHeader_YellowLaps"},
                              {&c.yellowCount, "lgHeader_YellowCount"},
                              {&c.redTime, "lgHeader_RedTime"},
                              {&c.leaderNo, "lgHeader_LeaderNo"},
                              {&c.leaderId, "lgHeader_LeaderID"},
                              {&c.avgSpeed, "lgHeader_AvgSpeed"},
                              {&c.leaderStartLap, "lgHeader_LeaderStartLap"},
                              {&c.leaderStartTime, "lgHeader_LeaderStartTime"},
                              {&c.leadChangeCount, "lgHeader_LeadChangeCount"},
                              {&c.flagCount, "lgHeader_FlagCount"}});
    if (!missing.empty() && !m_columnsLogged) {
        m_columnsLogged = true;
        LogMissingVDColumns(m_stream, "run information", missing);
    }
}

void CVDInformation::OnViewDestroyed(CVxView* view) {
    // The result manager went away, and with it the view's row.
    if (view == m_view) {
        // Clearing the pointer keeps a later detach from touching a destroyed view; until another
        // is attached, F repeats fall back to the cached body.
        m_view = nullptr;
    }
}

const CVxViewRow* CVDInformation::GetFirstRow() const {
    if (m_view == nullptr) {
        return nullptr;
    }
    for (const CVxViewRow* row : m_view->GetVisibleRows()) {
        if (row != nullptr && !row->IsGroupRow()) {
            return row;
        }
    }
    return nullptr;
}

void CVDInformation::OnViewRowsChanged(int32_t kind, CVxView* view) {
    // A removal or an empty view returns before the attach flag is looked at, so the full resend
    // still waits for the first notification with rows.
    if (view == nullptr || view != m_view || kind == kRowsRemoved || view->GetRowCount() == 0) {
        return;
    }
    const std::vector<CVxViewRow*>& rows =
        kind == kAllRows ? view->GetVisibleRows() : view->GetChangedRows();
    for (const CVxViewRow* row : rows) {
        if (row != nullptr && !row->IsGroupRow()) {
            RowChanged(*row);
        }
    }
    if (m_attached) {
        // The flag falls before the refresh so that it happens once per attach, after the rows
        // above have had their chance to fill the caches.
        m_attached = false;
        Refresh();
    }
}

void CVDInformation::RowChanged(const CVxViewRow& row) {
    // This letter comes straight from the row and decides whether F is sent; the letter inside the
    // body comes from BodyFlagLetter, which also looks at the run's clock.
    const char letter = GetFlagLetter(CellInteger(row, m_columns.flag),
                                      CellInteger(row, m_columns.flagSpecial));
    m_lastFlagCount = CellInteger(row, m_columns.flagCount);

    const int32_t leadChangeCount = CellInteger(row, m_columns.leadChangeCount);
    // The new count is stored before the body is built and sent, because both read it back from
    // the member. A count of 0 equals the member's initial value and sends no N record; a change
    // to 1 is flagged N, one to 2 is flagged U.
    if (leadChangeCount != m_lastLeadChangeCount) {
        m_lastLeadChangeCount = leadChangeCount;
        m_leaderCache = BuildLeaderBody(row);
        SendLeaderRecord(m_leaderCache, leadChangeCount == 1 ? 'N' : 'U');
    }

    // The extra flag has no flag record of its own: the one before it keeps being repeated.
    if (letter != 'C' && (m_flagCache.empty() || letter != m_lastFlagLetter)) {
        // The first flag after a reset goes out as U and a later change as N. C does not replace
        // the last letter, so a flag that returns after C, with no other in between, sends nothing
        // new.
        const char update = m_flagCache.empty() ? 'U' : 'N';
        m_flagCache = BuildFlagBody(row);
        m_lastFlagLetter = letter;
        SendFlagRecord(m_flagCache, update);
    }

    std::string version = BuildVersionBody();
    if (version != m_versionCache) {
        m_versionCache = std::move(version);
        SendVersionRecord(m_versionCache, 'N');
    }
}

void CVDInformation::OnTick(int32_t tickMs) {
    if (m_flagRepeat.Tick(m_stream.GetRepeatRate(COutputStreamVDFeed::kRateF), tickMs) &&
        !m_flagCache.empty()) {
        // The figures of the moment, not those of the last change of the flag.
        const CVxViewRow* row = GetFirstRow();
        // A body built for a repeat is not stored; the cached one serves only when the view has no
        // row to read.
        SendFlagRecord(row != nullptr ? BuildFlagBody(*row) : m_flagCache, 'R');
    }
    if (m_versionRepeat.Tick(m_stream.GetRepeatRate(COutputStreamVDFeed::kRateV), tickMs) &&
        !m_versionCache.empty()) {
        SendVersionRecord(m_versionCache, 'R');
    }
    // The milliseconds are set to zero on sending, not lowered by 1000, so steps of 300 ms give a
    // heartbeat at 1200 ms. Without a row they keep growing, and the heartbeat goes out on the
    // first tick that finds one.
    if (m_elapsedMs > 999 && GetRun() != nullptr) {
        if (const CVxViewRow* row = GetFirstRow()) {
            SendHeartbeatRecord(BuildHeartbeatBody(*row));
        }
    }
}

void CVDInformation::Refresh() {
    if (!m_flagCache.empty()) {
        const CVxViewRow* row = GetFirstRow();
        SendFlagRecord(row != nullptr ? BuildFlagBody(*row) : m_flagCache, 'R');
    }
    if (!m_leaderCache.empty()) {
        SendLeaderRecord(m_leaderCache, 'R');
    }
    if (!m_versionCache.empty()) {
        SendVersionRecord(m_versionCache, 'R');
    }
}

char CVDInformation::BodyFlagLetter(const CVxViewRow& row) const {
    const CRun* run = GetRun();
    if (run == nullptr || (run->GetFlags() & kRunRunning) == 0) {
        return 'C';
    }
    return GetFlagLetter(CellInteger(row, m_columns.flag), CellInteger(row, m_columns.flagSpecial));
}

std::string CVDInformation::Time(const CVxViewRow& row, int32_t column) const {
    return FormatHexTime(CellTime(row, column), m_stream.GetUseMilliseconds());
}

std::string CVDInformation::Number(const CVxViewRow& row, int32_t column) const {
    return FormatHex(CellInteger(row, column));
}

std::string CVDInformation::Text(const CVxViewRow& row, int32_t column) const {
    return m_stream.FormatText(CellText(row, column));
}

std::string CVDInformation::BuildFlagBody(const CVxViewRow& row) const {
    // A missing speed cell counts as 0.0, so the body keeps its eleven fields.
    const CVxViewCell* speed = row.GetCell(m_columns.avgSpeed);
    const char letter[] = {BodyFlagLetter(row), '\0'};
    return m_stream.JoinFields({
        letter,
        Number(row, m_columns.flagLap),
        Time(row, m_columns.greenTime),
        Number(row, m_columns.greenLaps),
        Time(row, m_columns.yellowTime),
        Number(row, m_columns.yellowLaps),
        Time(row, m_columns.redTime),
        Number(row, m_columns.yellowCount),
        Text(row, m_columns.leaderNo),
        Number(row, m_columns.leadChangeCount),
        FormatSignificant(speed != nullptr ? speed->GetDouble() : 0.0, kSpeedDigits),
    });
}

std::string CVDInformation::BuildHeartbeatBody(const CVxViewRow& row) const {
    // An unset time of day and a lap count of -1 both go out as 0. Otherwise the time is cut to
    // whole seconds: 45,296,789,000 us gives 45296.
    const int64_t timeOfDayUs = CellTime(row, m_columns.timeOfDay);
    const int32_t laps = CellInteger(row, m_columns.lapsToGo);
    const char letter[] = {BodyFlagLetter(row), '\0'};
    return m_stream.JoinFields({
        letter,
        FormatHex(static_cast<int32_t>(timeOfDayUs == kNoTime ? 0 : timeOfDayUs / kSecondUs)),
        Time(row, m_columns.elapsedTime),
        FormatHex(laps == kNoLapsToGo ? 0 : laps),
        Time(row, m_columns.timeToGo),
    });
}

std::string CVDInformation::BuildRunlessHeartbeatBody() const {
    return m_stream.JoinFields(
        {"C", FormatHex(static_cast<int32_t>(GetCurrentTimeUs() / kSecondUs)), "0", "FFFF", "0"});
}

std::string CVDInformation::BuildLeaderBody(const CVxViewRow& row) const {
    return m_stream.JoinFields({
        Text(row, m_columns.leaderNo),
        Number(row, m_columns.leaderId),
        Number(row, m_columns.leaderStartLap),
        Time(row, m_columns.leaderStartTime),
        FormatHex(m_lastLeadChangeCount),
    });
}

std::string CVDInformation::BuildVersionBody() const {
    return m_stream.JoinFields(
        {kVersionMajor, kVersionMinor, m_stream.FormatText(m_stream.GetVersionInfo())});
}

void CVDInformation::Send(char letter, char flag, uint32_t priority, uint32_t typeIndex,
                          uint32_t id, const std::string& body) {
    // Without a run the name field is empty, which is how a heartbeat can go out while nothing is
    // attached.
    const CRun* run = GetRun();
    m_stream.SendRecord(
        priority, typeIndex, 0,
        m_stream.FrameRecord(letter, flag, FormatHex(static_cast<int32_t>(id)),
                             run != nullptr ? run->GetShortName() : std::string(), body));
}

void CVDInformation::SendFlagRecord(const std::string& body, char flag) {
    Send('F', flag,
         flag == 'R' ? COutputStreamVDFeed::kPriorityResent : COutputStreamVDFeed::kPriorityChanged,
         COutputStreamVDFeed::kTypeF, static_cast<uint32_t>(m_lastFlagCount), body);
}

void CVDInformation::SendHeartbeatRecord(const std::string& body) {
    // Heartbeats with and without a run share this count, so their ids rise by one across both
    // kinds until a reset.
    m_elapsedMs = 0;
    ++m_heartbeatCount;
    Send('H', 'N', COutputStreamVDFeed::kPriorityHeartbeat, COutputStreamVDFeed::kTypeH,
         m_heartbeatCount, body.empty() ? BuildRunlessHeartbeatBody() : body);
}

void CVDInformation::SendLeaderRecord(const std::string& body, char flag) {
    Send('N', flag, COutputStreamVDFeed::kPriorityChanged, COutputStreamVDFeed::kTypeN,
         static_cast<uint32_t>(m_lastLeadChangeCount), body);
}

void CVDInformation::SendVersionRecord(const std::string& body, char flag) {
    Send('V', flag, COutputStreamVDFeed::kPriorityLow, COutputStreamVDFeed::kTypeV, kVersionId,
         body);
}
