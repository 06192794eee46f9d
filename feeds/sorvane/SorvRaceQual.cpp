/*
 * Keeps the scoreboard's standings lines in step with two result views and sends a line again when
 * its text has changed. Row notifications reach Notified, which queues row ids; OnRunningTick
 * later looks those rows up, and Change compares the new text with the cached one before Send. A
 * lap record given to HoldLapRecord takes a quicker path: Notified fills in the competitor's lines
 * as each view reports, and TrySend sends the burst once both have. Both paths update the same
 * four caches, so the timer does not repeat an unchanged line from a burst. A view's rows are
 * ignored until BindColumns has found its position column.
 */
#include "feeds/sorvane/SorvRaceQual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewList.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/BaseModule.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/stream/FeedText.h"

namespace {

constexpr const char* kResultsView = "lgView_Results";
constexpr int32_t kRaceOrder = 0;
constexpr int32_t kBestLapOrder = 1;
constexpr uint32_t kNoRun = 0xFFFFFFFF;
// The order value of a row that has no place in the view's order.
constexpr uint16_t kUnplaced = 0xFFFF;
// A best lap number that means no best lap yet.
constexpr int32_t kNoLap = 0xFFFF;
constexpr int32_t kMaximumSpeed = 999999;
constexpr int64_t kTimeDecimals = 3;

// A row notified several times between two timer steps is queued once, at the place of its first
// notification, so it is formatted only once per line kind in that step.
void AddOnce(std::vector<int32_t>& rows, int32_t id) {
    if (std::find(rows.begin(), rows.end(), id) == rows.end()) {
        rows.push_back(id);
    }
}

}  // namespace

CSorvRaceQual::CSorvRaceQual(CVxViewList& views, COutputStreamSorvane& stream)
    : m_views(views), m_stream(stream) {
    Reset();
}

CSorvRaceQual::~CSorvRaceQual() {
    DetachRun();
}

void CSorvRaceQual::AttachRun(uint32_t runId) {
    if (runId == kNoRun) {
        return;
    }
    // m_firstRows stays set until both views have delivered rows; the other two flags record which
    // of them already has. OnViewRowsChanged evaluates the three together.
    m_firstRows = true;
    m_raceFirstRows = false;
    m_bestFirstRows = false;
    for (const int32_t order : {kBestLapOrder, kRaceOrder}) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", runId);
        parameters.SetInt("SortType", order);
        CVxView* view = m_views.GetView(kResultsView, false, parameters, 0);
        (order == kRaceOrder ? m_raceView : m_bestView) = view;
        // The member is assigned before attaching because BindColumns and OnViewRowsChanged
        // recognize a view only by comparing it with m_raceView and m_bestView; a notification
        // from any other view is dropped.
        AttachView(view);
    }
}

void CSorvRaceQual::DetachRun() {
    // The views have to be detached before Reset, which sets both pointers to null.
    DetachView(m_bestView);
    DetachView(m_raceView);
    Reset();
}

void CSorvRaceQual::Reset() {
    for (Lines* lines : {&m_race, &m_lastSpeed, &m_best, &m_bestSpeed}) {
        lines->cache.clear();
        lines->pending.clear();
    }
    m_held.clear();
    m_raceView = nullptr;
    m_bestView = nullptr;
    // The indexes return to -1, so rows of the next run's views are skipped until their own
    // columns are bound.
    m_raceColumns = {};
    m_bestColumns = {};
    m_loggedViews.clear();
}

void CSorvRaceQual::OnViewColumnsChanged(CVxView* view) {
    BindColumns(view);
}

void CSorvRaceQual::BindColumns(CVxView* view) {
    if (view == nullptr || (view != m_raceView && view != m_bestView)) {
        return;
    }
    const bool race = view == m_raceView;
    Columns& columns = race ? m_raceColumns : m_bestColumns;
    // Each entry pairs a key with the address of its index in the member struct, so the loop below
    // writes straight into m_raceColumns or m_bestColumns. Supporting another column takes a field
    // in Columns and an entry here.
    std::vector<std::pair<int32_t*, const char*>> wanted = {{&columns.pos, "lgHeader_Pos"},
                                                            {&columns.no, "lgHeader_No"}};
    if (race) {
        wanted.insert(wanted.end(), {{&columns.laps, "lgHeader_Laps"},
                                     {&columns.total, "lgHeader_TotalTm"},
                                     {&columns.last, "lgHeader_LastTm"},
                                     {&columns.lastSpd, "lgHeader_LastSpd"}});
    } else {
        wanted.insert(wanted.end(), {{&columns.inLap, "lgHeader_In_Lap"},
                                     {&columns.best, "lgHeader_BestTm"},
                                     {&columns.bestSpd, "lgHeader_BestSpd"}});
    }
    std::string missing;
    for (auto& [index, key] : wanted) {
        *index = view->FindColumnIndex(key);
        if (*index < 0) {
            missing += missing.empty() ? key : std::string(", ") + key;
        }
    }
    // The insertion doubles as the test for the first report: it succeeds once per view. A view
    // with all its columns is not inserted, so it can still be reported if a later column change
    // removes one.
    if (!missing.empty() && m_loggedViews.insert(view).second) {
        m_stream.GetOwner().WriteLog("datafeed",
                                     std::string("[Sorvane] The ") + (race ? "race" : "best-lap") +
                                         " results view has no column " + missing +
                                         "; those fields stay empty",
                                     10, 0);
    }
}

void CSorvRaceQual::OnViewDestroyed(CVxView* view) {
    // The result manager went away: the views are gone, and with them every row.
    if (view == m_raceView || view == m_bestView) {
        (view == m_raceView ? m_raceView : m_bestView) = nullptr;
        // The set holds bare addresses. If a later view were created at the same address, a stale
        // entry would suppress its message.
        m_loggedViews.erase(view);
    }
}

// Placed rows use their tag, 0 to 0xFFFE, as key; unplaced ones start at 0x10000, so the two
// ranges cannot meet. An unplaced row with id 5 gets 65541. The 64-bit key leaves room for every
// 32-bit id above the offset, and the map's order puts unplaced lines after all placed ones.
CSorvRaceQual::LineKey CSorvRaceQual::KeyOf(const CVxViewRow& row) {
    if (row.GetTag() != kUnplaced) {
        return row.GetTag();
    }
    return LineKey{0x10000} + static_cast<uint32_t>(row.GetId());
}

// An empty result can only mean "unchanged", since every format writes at least its tag. A key
// seen for the first time starts with an empty kept text, so its line counts as changed. Because
// keys are places, two competitors who swap places 3 and 4 change the text under both keys, and
// both lines go out.
std::string CSorvRaceQual::Change(Lines& lines, Format format, const CVxViewRow& row) {
    std::string text = (this->*format)(row);
    ++m_linesBuilt;
    std::string& kept = lines.cache[KeyOf(row)];
    if (kept == text) {
        return {};
    }
    kept = text;
    return text;
}

void CSorvRaceQual::OnViewRowsChanged(int32_t kind, CVxView* view) {
    if (view == nullptr) {
        return;
    }
    if (view == m_raceView) {
        if (m_raceColumns.pos < 0) {
            return;
        }
        Notified(kind, *view, true);
    } else if (view == m_bestView) {
        if (m_bestColumns.pos < 0) {
            return;
        }
        Notified(kind, *view, false);
    } else {
        return;
    }
    // Runs once per attached run, when the second of the two views has delivered rows. Refresh
    // sends only what the caches already hold, for example lines built by a timer step between the
    // two notifications; rows that were merely queued follow with the next step.
    if (m_firstRows && m_raceFirstRows && m_bestFirstRows) {
        m_firstRows = false;
        m_raceFirstRows = false;
        m_bestFirstRows = false;
        Refresh();
    }
}

void CSorvRaceQual::Notified(int32_t kind, CVxView& view, bool race) {
    Lines& lines = race ? m_race : m_best;
    Lines& speeds = race ? m_lastSpeed : m_bestSpeed;
    const Columns& columns = race ? m_raceColumns : m_bestColumns;
    const Format lineFormat =
        race ? &CSorvRaceQual::FormatRaceRecord : &CSorvRaceQual::FormatBestLapRecord;
    const Format speedFormat =
        race ? &CSorvRaceQual::FormatLastSpeedRecord : &CSorvRaceQual::FormatBestSpeedRecord;
    // Removed rows leave both the queue and the cache, so a row that later takes the same key is
    // sent even if its text is identical. The early return also keeps a removal from counting as
    // the view's first rows.
    if (kind == kRowsRemoved) {
        for (const CVxViewRow* row : view.GetRemovedRows()) {
            std::erase(lines.pending, row->GetId());
            lines.cache.erase(KeyOf(*row));
            std::erase(speeds.pending, row->GetId());
            speeds.cache.erase(KeyOf(*row));
        }
        return;
    }
    (race ? m_raceFirstRows : m_bestFirstRows) = m_firstRows;
    const bool speedsOn = race ? m_stream.GetEnableSR() : m_stream.GetEnableSP();
    const std::vector<CVxViewRow*>& rows =
        kind == kAllRows ? view.GetVisibleRows() : view.GetChangedRows();
    for (const CVxViewRow* row : rows) {
        if (row == nullptr || row->IsGroupRow()) {
            continue;
        }
        const int32_t id = row->GetId();
        const auto held = m_held.find(id);
        // With a lap record waiting, the line is formatted at once and stored whether or not it
        // changed. Change then records it in the cache, so the queued id below produces nothing in
        // the next timer step unless the row changes again.
        if (held != m_held.end()) {
            (race ? held->second.race : held->second.best) = (this->*lineFormat)(*row);
            Change(lines, lineFormat, *row);
        }
        AddOnce(lines.pending, id);
        // Speed lines are limited to the leading places: with 10 lines configured, position 10
        // gets one and position 11 does not.
        if (speedsOn && IntegerOf(*row, columns.pos) <= m_stream.GetNumberOfLines()) {
            if (held != m_held.end()) {
                (race ? held->second.lastSpeed : held->second.bestSpeed) =
                    (this->*speedFormat)(*row);
                Change(speeds, speedFormat, *row);
                // TrySend may erase the entry that held points to, so it has to come last for the
                // row, after the speed line is stored; the iterator must not be used afterwards.
                TrySend(id);
            } else {
                AddOnce(speeds.pending, id);
            }
        } else if (held != m_held.end()) {
            TrySend(id);
        }
    }
}

// Waits until both the race and the best-lap line are filled in, in whichever order the views
// report. Speed lines are optional and do not delay the burst.
void CSorvRaceQual::TrySend(int32_t competitorId) {
    const auto held = m_held.find(competitorId);
    if (held == m_held.end() || held->second.race.empty() || held->second.best.empty()) {
        return;
    }
    // The record is taken out of the map before anything is sent, so it goes out once. The burst
    // order is lap record, $G, $SR, $H, $SP.
    const HeldLap lap = std::move(held->second);
    m_held.erase(held);
    for (const std::string* record :
         {&lap.lap, &lap.race, &lap.lastSpeed, &lap.best, &lap.bestSpeed}) {
        if (!record->empty()) {
            Send(*record);
        }
    }
}

void CSorvRaceQual::Send(const std::string& record) {
    m_stream.SendRecord(COutputStreamSorvane::kKindChanged, record);
}

void CSorvRaceQual::OnRunningTick() {
    SendPending(m_raceView, m_race, &CSorvRaceQual::FormatRaceRecord);
    SendPending(m_bestView, m_best, &CSorvRaceQual::FormatBestLapRecord);
    SendPending(m_bestView, m_bestSpeed, &CSorvRaceQual::FormatBestSpeedRecord);
    SendPending(m_raceView, m_lastSpeed, &CSorvRaceQual::FormatLastSpeedRecord);
    // Drops lines from the highest key down until there are no more than the view has rows: 12
    // lines for 10 rows lose the last two, unplaced ones first. Without a view the cache is
    // emptied. It runs after the sending, which may have added lines.
    const auto trim = [](LineCache& cache, const CVxView* view) {
        const size_t rows = view != nullptr ? view->GetRowCount() : 0;
        while (cache.size() > rows) {
            cache.erase(std::prev(cache.end()));
        }
    };
    trim(m_race.cache, m_raceView);
    trim(m_lastSpeed.cache, m_raceView);
    trim(m_best.cache, m_bestView);
    trim(m_bestSpeed.cache, m_bestView);
}

// The queue is cleared even when the view is gone, so old row ids are not carried over to a later
// view.
void CSorvRaceQual::SendPending(CVxView* view, Lines& lines, Format format) {
    if (view != nullptr) {
        for (const int32_t id : lines.pending) {
            // A row the view dropped meanwhile has nothing to send.
            if (const CVxViewRow* row = view->FindRow(id)) {
                const std::string changed = Change(lines, format, *row);
                if (!changed.empty()) {
                    Send(changed);
                }
            }
        }
    }
    lines.pending.clear();
}

// Sends the cached texts without rebuilding them and leaves the caches alone, so the next timer
// step still compares against the same lines.
void CSorvRaceQual::Refresh() {
    for (const Lines* lines : {&m_best, &m_race, &m_bestSpeed, &m_lastSpeed}) {
        for (const auto& [key, line] : lines->cache) {
            Send(line);
        }
    }
}

std::string CSorvRaceQual::LookupNumber(int32_t competitorId) const {
    if (m_raceView == nullptr) {
        return {};
    }
    const CVxViewRow* row = m_raceView->FindRow(competitorId);
    return row != nullptr ? TextOf(*row, m_raceColumns.no) : std::string();
}

// The four line fields start empty, so only lines built after this call can complete the burst;
// what a replaced record had collected is discarded.
void CSorvRaceQual::HoldLapRecord(int32_t competitorId, const std::string& record) {
    if (competitorId == -1) {
        return;
    }
    m_held[competitorId] = HeldLap{record, {}, {}, {}, {}};
}

// Finds the lines through the rows' current keys, so the competitor must still be in the view; a
// line kind that was not built yet is left out.
void CSorvRaceQual::CompetitorChanged(int32_t competitorId) {
    const CVxViewRow* raceRow = m_raceView != nullptr ? m_raceView->FindRow(competitorId) : nullptr;
    const CVxViewRow* bestRow = m_bestView != nullptr ? m_bestView->FindRow(competitorId) : nullptr;
    const auto sendKept = [this](const Lines& lines, const CVxViewRow* row) {
        if (row == nullptr) {
            return;
        }
        const auto kept = lines.cache.find(KeyOf(*row));
        if (kept != lines.cache.end()) {
            Send(kept->second);
        }
    };
    sendKept(m_race, raceRow);
    sendKept(m_best, bestRow);
    sendKept(m_bestSpeed, bestRow);
    sendKept(m_lastSpeed, raceRow);
}

std::string CSorvRaceQual::TextOf(const CVxViewRow& row, int32_t column) const {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetText() : std::string();
}

int32_t CSorvRaceQual::IntegerOf(const CVxViewRow& row, int32_t column) const {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetInteger() : 0;
}

std::string CSorvRaceQual::TimeField(const CVxViewRow& row, int32_t column) const {
    const CVxViewCell* cell = row.GetCell(column);
    return m_stream.FormatField(
        FormatFeedTime(cell != nullptr ? cell->GetInt64() : 0, false, kTimeDecimals));
}

// Writes the speed in thousandths, truncated and capped: 187.4567 gives 187456, while 1200.5 gives
// 1200500 and is cut to 999999.
std::string CSorvRaceQual::SpeedOf(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    const double scaled = std::trunc((cell != nullptr ? cell->GetDouble() : 0.0) * 1000.0);
    int32_t speed = std::numeric_limits<int32_t>::min();
    // Converting a double outside the int32 range is undefined, hence the test before the cast.
    // NaN fails both comparisons and, like any value out of range, leaves the int32 minimum in
    // place.
    if (scaled >= std::numeric_limits<int32_t>::min() &&
        scaled <= std::numeric_limits<int32_t>::max()) {
        speed = static_cast<int32_t>(scaled);
    }
    return std::to_string(std::min(speed, kMaximumSpeed));
}

std::string CSorvRaceQual::Head(const char* tag, const CVxViewRow& row,
                                const Columns& columns) const {
    return std::string(tag) + "," + std::to_string(IntegerOf(row, columns.pos)) + "," +
           m_stream.FormatField(TextOf(row, columns.no)) + ",";
}

std::string CSorvRaceQual::FormatRaceRecord(const CVxViewRow& row) const {
    return Head("$G", row, m_raceColumns) + TextOf(row, m_raceColumns.laps) + "," +
           TimeField(row, m_raceColumns.total) + "\r\n";
}

std::string CSorvRaceQual::BestLapFields(const char* tag, const CVxViewRow& row) const {
    // The marker for "no best lap" is a number in the cell, so it is replaced by "0" here;
    // otherwise the cell's own text would appear as a lap number.
    const std::string lap =
        IntegerOf(row, m_bestColumns.inLap) == kNoLap ? "0" : TextOf(row, m_bestColumns.inLap);
    // No line end is added here, because $SP still appends its speed field while $H closes the
    // record directly.
    return Head(tag, row, m_bestColumns) + lap + "," + TimeField(row, m_bestColumns.best);
}

std::string CSorvRaceQual::FormatBestLapRecord(const CVxViewRow& row) const {
    return BestLapFields("$H", row) + "\r\n";
}

std::string CSorvRaceQual::FormatBestSpeedRecord(const CVxViewRow& row) const {
    return BestLapFields("$SP", row) + "," + SpeedOf(row, m_bestColumns.bestSpd) + "\r\n";
}

std::string CSorvRaceQual::FormatLastSpeedRecord(const CVxViewRow& row) const {
    return Head("$SR", row, m_raceColumns) + TextOf(row, m_raceColumns.laps) + "," +
           TimeField(row, m_raceColumns.last) + "," + SpeedOf(row, m_raceColumns.lastSpd) + "\r\n";
}
