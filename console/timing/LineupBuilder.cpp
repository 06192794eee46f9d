/*
 * Turns passings or a result table into line-up entries, then renumbers their places on the track
 * as passings come. StartTrackOrder only sets a due time: Poll attaches the lap view and builds,
 * or OnRowsRefreshed does once the rows are loaded. OpenResultsOfLap builds from the result view's
 * own messages and leaves the lap view to a later Poll, if track positions were asked for. m_built
 * divides the phases: before it, row messages build the entries; after it, they repaint or
 * renumber. The owner has to answer the wake callback with Poll, or the delayed steps do not run.
 */
#include "console/timing/LineupBuilder.h"

#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Clock.h"
#include "core/model/BaseCompetitor.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr uint32_t kColourMask = 0x7;
constexpr uint32_t kYellowNotCounting = 3;
constexpr uint32_t kRed = 4;

// Masking after the shift leaves a number from 0 to 7, whatever other flags are set above the
// colour bits.
uint32_t ColourOf(const CRMLapViewRow& row) {
    return (row.GetFlags() >> CRMLapViewRow::kColourShift) & kColourMask;
}

// Competitors that are running or in the garage take a place; the others do not.
bool TakesPlace(const CBaseCompetitor& competitor) {
    return competitor.GetStatus() == CBaseCompetitor::kStatusActive ||
           competitor.GetStatus() == CBaseCompetitor::kStatusGarage;
}

int64_t Now() {
    return CClock::Current().GetCounterTimeUs();
}

std::string Number(int32_t value) {
    return std::to_string(value);
}

}  // namespace

void LineupBuilder::PassingList::Clear() {
    rows.Clear();
    rowOf.clear();
}

LineupBuilder::LineupBuilder(CRMComm* comm) : m_comm(comm) {}

// The listeners go first, so that nothing done while leaving the views can call back into an owner
// that may itself be half destroyed.
LineupBuilder::~LineupBuilder() {
    m_changed = {};
    m_status = {};
    m_wake = {};
    LeaveResultView();
    LeaveLapView();
}

void LineupBuilder::Clear() {
    LeaveResultView();
    LeaveLapView();
    m_runId = 0;
    m_entries.clear();
    m_built = false;
    m_trackOrderDue = 0;
    m_positionsDue = 0;
    Changed();
}

void LineupBuilder::OpenResultsOfLap(uint32_t runId, const std::string& viewName,
                                     const CParameters& parameters, int32_t lap,
                                     bool trackPositions) {
    // Clear has to come before the assignments, since it zeroes the run id and both due times and
    // lets go of the earlier views.
    Clear();
    m_runId = runId;
    m_lap = lap;
    m_trackPositions = trackPositions;
    // Reset before the attach, because OnViewColumnsChanged may set the real indexes during it.
    m_posColumn = -1;
    m_lapsColumn = -1;
    m_resultView = m_comm != nullptr ? m_comm->GetView(viewName, false, parameters, 0) : nullptr;
    // A view with its columns tells them, and its rows, inside the attach.
    AttachView(m_resultView);
}

void LineupBuilder::StartTrackOrder(uint32_t runId, int32_t lap, bool trackPositions) {
    // As in OpenResultsOfLap, Clear comes first: it would wipe the run id and the due time set
    // below.
    Clear();
    m_runId = runId;
    m_lap = lap;
    m_trackPositions = trackPositions;
    m_trackOrderDue = Now() + kStartDelayUs;
    Wake(kStartDelayUs);
}

int64_t LineupBuilder::Poll() {
    const int64_t now = Now();
    if (m_trackOrderDue != 0 && now >= m_trackOrderDue) {
        // Zero means nothing is due, so the step runs once; if the rows are not there yet,
        // OnRowsRefreshed takes over instead of another Poll.
        m_trackOrderDue = 0;
        FollowLapView();
        // Not loaded yet: built when the rows come.
        if (m_lapView != nullptr && m_lapView->IsLoaded()) {
            BuildTrackOrder();
        }
    }
    if (m_positionsDue != 0 && now >= m_positionsDue) {
        m_positionsDue = 0;
        // For a race-result line-up this is the first time the lap view is asked for; after a
        // track-order build it is already followed and the call does nothing.
        FollowLapView();
        UpdateTrackPositions();
    }
    // Takes the nearer of the due times still set, measured from the start of this call. With one
    // step due in 50,000 us and the other in 20,000, the result is 20,000.
    int64_t wait = -1;
    for (const int64_t due : {m_trackOrderDue, m_positionsDue}) {
        if (due != 0 && (wait < 0 || due - now < wait)) {
            wait = due - now;
        }
    }
    return wait;
}

void LineupBuilder::MoveEntry(size_t from, size_t to) {
    if (from >= m_entries.size()) {
        return;
    }
    // A copy, not a reference, because the erase moves the later entries down over this place.
    const Entry moved = m_entries[from];
    m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(from));
    // The entry is already out, so a drop past the end is held to the new size. Of A B C D, moving
    // A to row 2 gives B C A D; moving it to row 9 gives B C D A.
    const size_t at = std::min(to, m_entries.size());
    m_entries.insert(m_entries.begin() + static_cast<ptrdiff_t>(at), moved);
    m_entries[at].order = static_cast<int32_t>(to) + 1;
    // Keeps a later row message of the view from building the line-up again over the operator's
    // order.
    m_built = true;
    Changed();
}

void LineupBuilder::SetToBack(size_t index) {
    if (index >= m_entries.size()) {
        return;
    }
    const Entry moved = m_entries[index];
    m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(index));
    m_entries.push_back(moved);
    m_built = true;
    Changed();
}

CBaseCompetitor* LineupBuilder::FindCompetitor(const Entry& entry) const {
    return m_comm != nullptr ? m_comm->FindCompetitor(m_runId, entry.competitorId) : nullptr;
}

std::string LineupBuilder::CellText(size_t row, int column) const {
    if (row >= m_entries.size()) {
        return {};
    }
    const Entry& entry = m_entries[row];
    const CBaseCompetitor* competitor = FindCompetitor(entry);
    switch (column) {
        case kLineup:
            return Number(static_cast<int32_t>(row) + 1);
        case kNumber:
            return competitor != nullptr ? competitor->GetNumber() : std::string();
        case kName:
            return competitor != nullptr
                       ? competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName)
                       : std::string();
        case kTrackPosition:
            return entry.trackPosition == 0 ? std::string("--") : Number(entry.trackPosition);
        case kLaps:
            return Number(entry.laps);
        case kDiff:
            // Signed, so a competitor with 48 laps against 50 lead laps shows -2.
            return Number(static_cast<int32_t>(entry.laps) - static_cast<int32_t>(entry.leadLaps));
        default:
            return {};
    }
}

int LineupBuilder::CellImage(size_t row, int column) const {
    if (row >= m_entries.size() || column != kTrackPosition) {
        return kNoImage;
    }
    const Entry& entry = m_entries[row];
    if (entry.trackPosition < entry.order) {
        return kImageAhead;
    }
    return entry.trackPosition > entry.order ? kImageBehind : kImageInPlace;
}

uint32_t LineupBuilder::CellBackground(size_t row, int column) const {
    if (row >= m_entries.size()) {
        return kWhite;
    }
    const Entry& entry = m_entries[row];
    // Compares with the row as shown now, whereas CellImage compares with the stored order. The
    // entry in row index 2 is in place at track position 3. With the position unknown, these two
    // columns fall back to the lap colouring of the others.
    if ((column == kNumber || column == kName) && entry.trackPosition != 0) {
        return static_cast<int32_t>(row) + 1 == entry.trackPosition ? kInPlace : kOutOfPlace;
    }
    return entry.laps == entry.leadLaps ? kWhite : kLapped;
}

std::string LineupBuilder::DragLabel(size_t row) const {
    return CellText(row, kNumber) + " " + CellText(row, kName);
}

// ---- The lap view ----

void LineupBuilder::FollowLapView() {
    if (m_lapView != nullptr || m_comm == nullptr) {
        return;
    }
    // A null view leaves m_lapView null, so a later call tries again.
    m_lapView = m_comm->GetLapView(m_runId, 0);
    if (m_lapView == nullptr) {
        return;
    }
    // The lists first: they drop what a reload or removal takes before this builder hears of it.
    m_upToLap.rows.Follow(m_lapView);
    m_latest.rows.Follow(m_lapView);
    // A loaded view tells its rows inside the attach; the caller builds from them.
    m_attaching = true;
    AttachLapView(m_lapView);
    m_attaching = false;
}

void LineupBuilder::LeaveLapView() {
    m_upToLap.rows.Follow(nullptr);
    m_latest.rows.Follow(nullptr);
    m_upToLap.Clear();
    m_latest.Clear();
    if (m_lapView != nullptr) {
        CRMLapView* view = m_lapView;
        // Forgotten before the detach, so that a message sent during it fails the comparison with
        // m_lapView and is ignored.
        m_lapView = nullptr;
        DetachLapView(view, true);
    }
}

void LineupBuilder::OnRowsRefreshed(CRMLapView* view) {
    if (view != m_lapView || m_attaching) {
        return;
    }
    // The result view is checked because a race-result line-up is built from that view; a lap view
    // refresh must not replace it with a track order.
    if (!m_built && m_resultView == nullptr) {
        // The view was not loaded yet when the track order was due.
        BuildTrackOrder();
    } else if (m_built && m_trackPositions) {
        // The ids held may name other passings now: the positions are counted anew.
        UpdateTrackPositions();
    }
}

void LineupBuilder::OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    // Passings that come before the line-up is built need no handling here: UpdateTrackPositions
    // later collects the whole view.
    if (view != m_lapView || !m_trackPositions || !m_built) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        // Red counts here, unlike in CollectAll, so a new passing under red still moves its
        // competitor to the end of the list.
        CollectLastPassing(m_latest, *row, true);
    }
    NumberTrackPositions();
}

void LineupBuilder::OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView || !m_trackPositions || !m_built) {
        return;
    }
    // A competitor whose latest passing went has an earlier one: counted anew once the rows are
    // out of the view's order.
    bool held = false;
    for (const CRMLapViewRow* row : rows) {
        const auto found = m_latest.rowOf.find(row->GetCompetitorId());
        // Only the row held as a competitor's latest matters; removing an older passing changes no
        // position and costs no recount.
        held = held || (found != m_latest.rowOf.end() && found->second == row->GetId());
    }
    if (held) {
        m_latest.Clear();
        // Due at once, but done by the next Poll rather than inside this message, while the view
        // may still list the removed rows.
        m_positionsDue = Now();
        Wake(0);
    }
}

void LineupBuilder::OnViewCleared(CRMLapView* view) {
    if (view == m_lapView) {
        m_latest.Clear();
        m_upToLap.Clear();
        NumberTrackPositions();
    }
}

void LineupBuilder::OnLapViewGone(CRMLapView* view) {
    if (view == m_lapView) {
        m_lapView = nullptr;
        // Emptying m_latest also protects NumberTrackPositions: without the leader's passing it
        // returns before it would use the null view.
        m_latest.Clear();
        m_upToLap.Clear();
    }
}

bool LineupBuilder::Counts(const CRMLapViewRow& row, bool redCounts) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    if (competitor == nullptr || (competitor->GetHidden() & 0x1) != 0 ||
        (row.GetFlags() & CRMLapViewRow::kFlagDeleted) != 0) {
        return false;
    }
    const uint32_t colour = ColourOf(row);
    return colour != kYellowNotCounting && (colour != kRed || redCounts);
}

void LineupBuilder::CollectLastPassing(PassingList& list, const CRMLapViewRow& row,
                                       bool redCounts) {
    if (!Counts(row, redCounts)) {
        return;
    }
    // Each competitor has one row in the list. With row 11 of A and row 12 of B held, a new row 13
    // of A takes out 11 and leaves 12, 13.
    auto [found, inserted] = list.rowOf.try_emplace(row.GetCompetitorId(), row.GetId());
    if (!inserted) {
        list.rows.Remove(found->second);
        found->second = row.GetId();
    }
    list.rows.Add(row.GetId());
}

void LineupBuilder::CollectAll(PassingList& list, int32_t upToLeadLaps) const {
    list.Clear();
    if (m_lapView == nullptr) {
        return;
    }
    // Where each competitor's last counted passing is, then queued once in the order of those
    // passings: the walk through a long run's rows costs one lookup a row.
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    std::unordered_map<int32_t, size_t> lastAt;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CRMLapViewRow& row = *rows[i];
        if (static_cast<int32_t>(row.GetFields().leadLaps) <= upToLeadLaps && Counts(row, false)) {
            // Overwritten by each later passing, so the last one in the view's order stays. For
            // passings A, B, A at indexes 0, 1, 2 this ends with A at 2 and B at 1, and the sorted
            // places queue B before A.
            lastAt[row.GetCompetitorId()] = i;
        }
    }
    std::vector<size_t> places;
    places.reserve(lastAt.size());
    for (const auto& [competitor, at] : lastAt) {
        places.push_back(at);
    }
    std::sort(places.begin(), places.end());
    for (const size_t at : places) {
        list.rowOf[rows[at]->GetCompetitorId()] = rows[at]->GetId();
        list.rows.Add(rows[at]->GetId());
    }
}

void LineupBuilder::BuildTrackOrder() {
    if (m_lapView == nullptr) {
        return;
    }
    m_entries.clear();
    CollectAll(m_upToLap, m_lap);
    const std::vector<uint32_t> ids = m_upToLap.rows.GetIds();
    std::vector<const CRMLapViewRow*> rows;
    rows.reserve(ids.size());
    for (const uint32_t id : ids) {
        // Ids are looked up again, and one the view no longer knows is passed over.
        if (const CRMLapViewRow* row = m_lapView->FindRow(id)) {
            rows.push_back(row);
        }
    }
    int32_t order = 1;
    // Two passes over the same rows: first the competitors whose last passing was on the requested
    // lead lap, then those last seen on an earlier one, each group in passing order. For lap 10, X
    // on lap 9 followed by Y and Z on lap 10 gives Y 1, Z 2, X 3.
    for (const bool atTheLap : {true, false}) {
        for (const CRMLapViewRow* row : rows) {
            if ((static_cast<int32_t>(row->GetFields().leadLaps) == m_lap) == atTheLap) {
                AddEntry(*row, order++);
            }
        }
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    m_built = true;
    Changed();
    Status(kChangeStatus);
    // No wait is needed here, since the lap view is already attached and loaded.
    if (m_trackPositions) {
        UpdateTrackPositions();
    }
}

void LineupBuilder::AddEntry(const CRMLapViewRow& row, int32_t order) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    if (competitor == nullptr || !TakesPlace(*competitor)) {
        return;
    }
    Entry entry;
    entry.competitorId = static_cast<uint32_t>(row.GetCompetitorId());
    // The lead laps of this competitor's own passing; BuildRaceResult instead gives every entry
    // the laps of the first one.
    entry.leadLaps = row.GetFields().leadLaps;
    entry.laps = row.GetFields().lap;
    entry.order = order;
    m_entries.push_back(entry);
}

void LineupBuilder::UpdateTrackPositions() {
    if (m_lapView == nullptr) {
        return;
    }
    // The largest int32_t as the limit leaves no lead lap out, so the positions follow the race
    // now and not at the line-up's lap.
    CollectAll(m_latest, std::numeric_limits<int32_t>::max());
    NumberTrackPositions();
}

void LineupBuilder::NumberTrackPositions() {
    if (m_entries.empty()) {
        return;
    }
    const std::vector<uint32_t> ids = m_latest.rows.GetIds();
    const auto leader = m_latest.rowOf.find(static_cast<int32_t>(m_entries.front().competitorId));
    const auto start = leader != m_latest.rowOf.end()
                           ? std::find(ids.begin(), ids.end(), leader->second)
                           : ids.end();
    // Without a counted passing of the first entry there is nowhere to count from, and the numbers
    // shown before stay.
    if (start == ids.end()) {
        return;
    }
    std::unordered_map<uint32_t, size_t> entryOf;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        entryOf.emplace(m_entries[i].competitorId, i);
    }
    // Counted from the leader's latest passing round the list: only competitors of the line-up
    // take a number, so that the place on the track compares with the line-up's.
    int32_t position = 1;
    const size_t first = static_cast<size_t>(start - ids.begin());
    for (size_t k = 0; k < ids.size(); ++k) {
        // The modulo wraps round the end of the list. With passings A, B, C, D and C leading the
        // line-up, first is 2 and the walk gives C 1, D 2, A 3, B 4.
        const CRMLapViewRow* row = m_lapView->FindRow(ids[(first + k) % ids.size()]);
        if (row == nullptr) {
            continue;
        }
        const auto found = entryOf.find(static_cast<uint32_t>(row->GetCompetitorId()));
        if (found != entryOf.end()) {
            m_entries[found->second].trackPosition = position++;
        }
    }
    Changed();
}

// ---- The results-of-lap view ----

void LineupBuilder::LeaveResultView() {
    if (m_resultView != nullptr) {
        CVxView* view = m_resultView;
        m_resultView = nullptr;
        DetachView(view);
    }
}

void LineupBuilder::OnViewColumnsChanged(CVxView* view) {
    if (view != m_resultView) {
        return;
    }
    m_posColumn = view->FindColumnIndex(kPosColumn);
    m_lapsColumn = view->FindColumnIndex(kLapsColumn);
    view->SetSortColumn(kPosColumn, true);
    // The next row message then builds the entries with the new column indexes.
    m_built = false;
}

void LineupBuilder::OnViewRowsChanged(int32_t /*kind*/, CVxView* view) {
    if (view != m_resultView) {
        return;
    }
    if (m_built) {
        Changed();
        return;
    }
    BuildRaceResult(*view);
}

void LineupBuilder::OnViewDestroyed(CVxView* view) {
    if (view == m_resultView) {
        m_resultView = nullptr;
    }
}

void LineupBuilder::BuildRaceResult(const CVxView& view) {
    m_entries.clear();
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        // The rows of this view carry the competitor id as their row id.
        const CBaseCompetitor* competitor =
            m_comm != nullptr ? m_comm->FindCompetitor(m_runId, static_cast<uint32_t>(row->GetId()))
                              : nullptr;
        if (competitor == nullptr || !TakesPlace(*competitor)) {
            continue;
        }
        const CVxViewCell* laps = m_lapsColumn >= 0 ? row->GetCell(m_lapsColumn) : nullptr;
        const CVxViewCell* position = m_posColumn >= 0 ? row->GetCell(m_posColumn) : nullptr;
        Entry entry;
        entry.competitorId = static_cast<uint32_t>(row->GetId());
        entry.laps = laps != nullptr ? static_cast<uint16_t>(laps->GetInteger()) : kUnknownLaps;
        // The first competitor accepted sets the lead laps for all. If it has 50 laps, its own
        // difference is 0 and one with 49 shows -1.
        entry.leadLaps = m_entries.empty() ? entry.laps : m_entries.front().laps;
        entry.order = position != nullptr ? position->GetInteger() : -1;
        m_entries.push_back(entry);
    }
    // Stable, so entries with equal positions keep the view's row order; without a position column
    // all have -1 and the whole order stays.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    Changed();
    Status(kChangeStatus);
    if (m_trackPositions) {
        // The lap view is not followed yet at this point; Poll attaches it and counts the
        // positions when this time comes.
        m_positionsDue = Now() + kStartDelayUs;
        Wake(kStartDelayUs);
    }
    m_built = true;
}

void LineupBuilder::Changed() const {
    if (m_changed) {
        m_changed();
    }
}

void LineupBuilder::Status(const char* key) const {
    if (m_status) {
        m_status(key);
    }
}

void LineupBuilder::Wake(int64_t us) const {
    if (m_wake) {
        m_wake(us);
    }
}
