#include "core/comm/RMLapView.h"

#include "core/comm/RMData.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/RecordMessages.h"
#include "core/model/Run.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

constexpr int64_t kNoLatestTime = std::numeric_limits<int64_t>::min();
// How often a full list being read gives the bytes of the rows read back: about every 1.5 MB.
constexpr uint32_t kRowsBetweenDiscards = 16384;
// How many pieces of a list in pieces its first one makes room for by id.
constexpr uint64_t kPiecesReserved = 32;

// The key of a row in a sort column; 32-bit fields count unsigned.
int64_t SortKey(const CRMLapViewRow& row, int32_t column) {
    const RMLapRow& f = row.GetFields();
    switch (column) {
        case CRMLapView::kSortLap:
            return f.lap;
        case CRMLapView::kSortLeadLaps:
            return f.leadLaps;
        case CRMLapView::kSortLapTime:
        case CRMLapView::kSortLapTime2:
            return f.lapTime;
        case CRMLapView::kSortElapsedTime:
            return f.elapsedTime;
        case CRMLapView::kSortPassingTime:
            return f.passingTime;
        case CRMLapView::kSortHits:
            return f.hits;
        case CRMLapView::kSortStrength:
            return f.strength;
        case CRMLapView::kSortNoise:
            return f.noise;
        case CRMLapView::kSortPhotocellTime:
            return f.photocellTime;
        case CRMLapView::kSortTransponder:
            return row.GetTransponderNumber();
        default:
            return static_cast<uint32_t>(f.competitorId);
    }
}

}  // namespace

CRMLapView::CRMLapView(CRun* run, int32_t closeValue, CRMData* bridge)
    : m_run(run), m_closeValue(closeValue), m_bridge(bridge), m_latestTime(kNoLatestTime) {}

CRMLapView::~CRMLapView() {
    while (m_observers.GetCount() > 0) {
        CRMLapViewObserver* observer = m_observers.GetAt(0);
        m_observers.Remove(observer);
        observer->ForgetView(this);
        observer->OnLapViewGone(this);
    }
}

uint32_t CRMLapView::GetRunId() const {
    return m_run != nullptr ? m_run->GetId() : CBaseRun::kNoId;
}

// Observers.

void CRMLapView::AddObserver(CRMLapViewObserver* observer) {
    if (observer == nullptr || m_observers.Contains(observer)) {
        return;
    }
    m_observers.Add(observer);
    observer->RememberView(this);
    if (m_observers.GetCount() == 1) {
        Subscribe();
    } else if (m_loaded) {
        observer->OnRowsRefreshed(this);
    }
}

void CRMLapView::RemoveObserver(CRMLapViewObserver* observer, bool tellServer) {
    if (observer == nullptr) {
        return;
    }
    observer->ForgetView(this);
    if (!m_observers.Contains(observer)) {
        return;
    }
    m_observers.Remove(observer);
    if (m_observers.GetCount() > 0) {
        return;
    }
    if (tellServer) {
        Detach(m_run);
        if (m_bridge != nullptr) {
            if (std::unique_ptr<CMessage> message = m_bridge->NewMessage(RM_LapViewClose)) {
                RMLapViewClosing{{}, GetRunId(), m_closeValue}.WriteTo(*message);
                m_bridge->Send(std::move(message));
            }
        }
    }
    if (m_handling > 0) {
        // The rows of the message being read are still in use; they go when it is done.
        m_freePending = true;
    } else {
        FreeAll();
    }
}

void CRMLapView::FollowRun(CRun* run) {
    if (run == m_run || run == nullptr) {
        return;
    }
    const bool attached = m_observers.GetCount() > 0;
    if (attached) {
        Detach(m_run);
    }
    m_run = run;
    // The old record's competitors go with it: no row may keep pointing at them.
    ForEachHeldRow([this](CRMLapViewRow& row) { Resolve(row); });
    if (attached) {
        Attach(m_run);
    }
}

void CRMLapView::Subscribe() {
    Attach(m_run);
    SendRunRequest(RM_LapRows);
    SendRunRequest(RM_SectionResults);
}

void CRMLapView::SendRunRequest(uint16_t id) {
    if (m_bridge == nullptr) {
        return;
    }
    if (std::unique_ptr<CMessage> message = m_bridge->NewMessage(id)) {
        RMRunRequest{{}, GetRunId()}.WriteTo(*message);
        m_bridge->Send(std::move(message));
    }
}

template <typename Call>
void CRMLapView::Notify(Call call) {
    m_observers.ForEach([&](CRMLapViewObserver* observer) { call(*observer); });
}

void CRMLapView::NotifyRows(void (CRMLapViewObserver::*call)(CRMLapView*,
                                                             const std::vector<CRMLapViewRow*>&),
                            const std::vector<CRMLapViewRow*>& rows) {
    Notify([&](CRMLapViewObserver& o) { (o.*call)(this, rows); });
}

// Messages.

bool CRMLapView::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case RM_LapRows:
            return HandleRows(message);
        case RM_LapRowsPiece:
            return HandleRowsPiece(message);
        case RM_LapRowAdded:
            return HandleRowAdded(message);
        case RM_LapRowsChanged:
            return HandleRowsChanged(message);
        case RM_LapRowsUpdate:
            return HandleRowsUpdate(message);
        case RM_TimelinePassing:
            return HandleTimelinePassing(message);
        case RM_SectionResultAdded:
            return HandleSectionResultAdded(message);
        case RM_SectionResults:
            return HandleSectionResults(message);
        default:
            return true;
    }
}

bool CRMLapView::Refuse(const CMessage& message) {
    LogRefusedMessage(m_bridge != nullptr ? m_bridge->GetOwner() : nullptr, message, "lap view");
    return false;
}

CRMLapView::HandlingScope::HandlingScope(CRMLapView& view) : m_view(view) {
    ++m_view.m_handling;
}

CRMLapView::HandlingScope::~HandlingScope() {
    if (--m_view.m_handling == 0 && m_view.m_freePending) {
        m_view.m_freePending = false;
        if (m_view.m_observers.GetCount() == 0) {
            m_view.FreeAll();
        }
    }
}

bool CRMLapView::HandleRows(CMessage& message) {
    const int64_t startUs = CClock::Current().GetCounterTimeUs();
    // The rows are read one by one into the view's own store: a long run's list holds a
    // million, and a list of them beside the rows would double the memory the reading takes.
    uint32_t runId = 0;
    uint32_t count = 0;
    if (!RMLapRowList::ReadHead(message, LapRowForm::kToClient, runId, count)) {
        return Refuse(message);
    }
    HandlingScope scope(*this);
    // A whole list supersedes one coming in pieces.
    DropPieces();
    m_sorted.clear();
    m_rows.Clear();
    m_rows.Reserve(count);
    RMLapRow fields;
    for (uint32_t i = 0; i < count; ++i) {
        fields.ReadFrom(message, LapRowForm::kToClient);
        // A later row of an id replaces an earlier one in its place before anything points at
        // it.
        bool added = false;
        Resolve(m_rows.Put(fields, added));
        if (i % kRowsBetweenDiscards == kRowsBetweenDiscards - 1) {
            // The rows read give their bytes back, and the rows' own blocks take them again.
            message.GiveBackReadBytes();
        }
    }
    ShowFullList();
    const int64_t elapsedMs = (CClock::Current().GetCounterTimeUs() - startUs) / 1000;
    DebugPrint("All passigns in RMComm took %d msec.\r\n", static_cast<int>(elapsedMs));
    return true;
}

bool CRMLapView::HandleRowsPiece(CMessage& message) {
    RMLapRowPiece piece;
    if (!piece.ReadFrom(message)) {
        DropPieces();
        return Refuse(message);
    }
    if (piece.IsFirst()) {
        // A list begun anew: what came of an earlier one that never ended goes.
        m_pieceRows.Clear();
        // Room for the whole list by id, as a full list reserves it, but only so far as a few
        // pieces of this size could bring: the total is the peer's word.
        m_pieceRows.Reserve(
            std::min<uint64_t>(piece.total, uint64_t{piece.count} * kPiecesReserved));
        m_pieceTotal = piece.total;
        m_pieceNext = 0;
        m_receivingPieces = true;
    } else if (!m_receivingPieces || piece.first != m_pieceNext || piece.total != m_pieceTotal) {
        // A piece lost or out of its place: the list cannot be made whole.
        DropPieces();
        return Refuse(message);
    }
    RMLapRow fields;
    for (uint32_t i = 0; i < piece.count; ++i) {
        fields.ReadFrom(message, LapRowForm::kToClient);
        bool added = false;
        Resolve(m_pieceRows.Put(fields, added));
    }
    m_pieceNext += piece.count;
    if (!piece.IsLast()) {
        return true;
    }
    HandlingScope scope(*this);
    m_sorted.clear();
    std::swap(m_rows, m_pieceRows);
    // The rows shown before go, as a full list's reading replaces them.
    DropPieces();
    ShowFullList();
    return true;
}

void CRMLapView::DropPieces() {
    m_pieceRows.Clear();
    m_pieceNext = 0;
    m_pieceTotal = 0;
    m_receivingPieces = false;
}

void CRMLapView::ShowFullList() {
    m_loaded = true;
    // The rows in their places' order, which is the list's: the server keeps it in time order,
    // and sorted by time the rows need no sort at all. The order is a total one (the row id decides
    // last): a list already in it is the sort's result. Whether it is, and the latest time, are
    // found in the same walk that links the rows: a million rows are a hundred megabytes, each walk
    // over them a pass through memory. The rows found their competitors as they were read: the
    // pieces of a long list come while the server still packs the next, and the last one's
    // arrival is then followed by no lookup of a million competitors.
    m_sorted.reserve(m_rows.GetCount());
    m_latestTime = kNoLatestTime;
    bool inOrder = true;
    m_rows.ForEach([this, &inOrder](CRMLapViewRow& row) {
        if (row.HasPassingTime()) {
            row.m_sorted = true;
            inOrder = inOrder && (m_sorted.empty() || !Less(row, *m_sorted.back()));
            m_sorted.push_back(&row);
            m_latestTime = std::max(m_latestTime, row.GetPassingTime());
        }
    });
    if (!inOrder) {
        Sort();
    }
    Notify([this](CRMLapViewObserver& o) { o.OnRowsRefreshed(this); });
}

bool CRMLapView::HandleRowAdded(CMessage& message) {
    RMLapRowAdding adding;
    if (!adding.ReadFrom(message, LapRowForm::kToClient)) {
        return Refuse(message);
    }
    HandlingScope scope(*this);
    if (CRMLapViewRow* held = FindRow(adding.row.rowId)) {
        Collected collected;
        ApplyHeld(*held, adding.row, collected);
        Finish(collected);
        return true;
    }
    bool added = false;
    CRMLapViewRow* row = &m_rows.Put(adding.row, added);
    Resolve(*row);
    if (!row->HasPassingTime()) {
        return true;
    }
    const size_t position = Insert(row);
    NotifyRows(&CRMLapViewObserver::OnRowsAdded, {row});
    if (position + 1 < m_sorted.size()) {
        const std::vector<CRMLapViewRow*> following(
            m_sorted.begin() + static_cast<std::ptrdiff_t>(position) + 1, m_sorted.end());
        NotifyRows(&CRMLapViewObserver::OnRowsChanged, following);
    }
    return true;
}

bool CRMLapView::HandleRowsChanged(CMessage& message) {
    RMLapRowList list;
    if (!list.ReadFrom(message, LapRowForm::kToClient)) {
        return Refuse(message);
    }
    HandlingScope scope(*this);
    Collected collected;
    for (const RMLapRow& fields : list.rows) {
        if (CRMLapViewRow* held = FindRow(fields.rowId)) {
            ApplyHeld(*held, fields, collected);
        }
    }
    Finish(collected);
    return true;
}

bool CRMLapView::HandleRowsUpdate(CMessage& message) {
    RMLapRowList list;
    if (!list.ReadFrom(message, LapRowForm::kToClient)) {
        return Refuse(message);
    }
    HandlingScope scope(*this);
    Collected collected;
    // Each row the list names is marked, so that the rows it does not name are known in one
    // walk of the rows however long the list.
    for (const RMLapRow& fields : list.rows) {
        if (CRMLapViewRow* held = FindRow(fields.rowId)) {
            held->m_named = true;
            ApplyHeld(*held, fields, collected);
            continue;
        }
        bool added = false;
        CRMLapViewRow* row = &m_rows.Put(fields, added);
        row->m_named = true;
        Resolve(*row);
        if (row->HasPassingTime()) {
            row->m_sorted = true;
            m_sorted.push_back(row);
            collected.added.push_back(row);
        }
    }
    std::vector<CRMLapViewRow*> removed;
    m_rows.ForEach([&removed](CRMLapViewRow& row) {
        if (!row.m_named) {
            removed.push_back(&row);
        }
        row.m_named = false;
    });
    if (!removed.empty()) {
        std::sort(
            removed.begin(), removed.end(),
            [](const CRMLapViewRow* a, const CRMLapViewRow* b) { return a->GetId() < b->GetId(); });
        for (CRMLapViewRow* row : removed) {
            row->m_sorted = false;
        }
        m_sorted.erase(std::remove_if(m_sorted.begin(), m_sorted.end(),
                                      [](const CRMLapViewRow* row) { return !row->m_sorted; }),
                       m_sorted.end());
        NotifyRows(&CRMLapViewObserver::OnRowsRemoved, removed);
        // Whatever the observers did, the rows named by nothing leave now.
        for (CRMLapViewRow* row : removed) {
            m_rows.Remove(row->GetId());
        }
        collected.timeChanged = true;
    }
    Finish(collected);
    return true;
}

bool CRMLapView::HandleSectionResults(CMessage& message) {
    RMSectionResultGroups groups;
    if (!groups.ReadFrom(message)) {
        return Refuse(message);
    }
    m_sectionResults.clear();
    for (const std::vector<CRMSectionResult>& group : groups.groups) {
        for (const CRMSectionResult& result : group) {
            m_sectionResults.push_back(std::make_unique<CRMSectionResult>(result));
        }
    }
    Notify([this](CRMLapViewObserver& o) { o.OnSectionResultsRefreshed(this); });
    return true;
}

bool CRMLapView::HandleSectionResultAdded(CMessage& message) {
    RMSectionResultReport report;
    if (!report.ReadFrom(message)) {
        return Refuse(message);
    }
    m_sectionResults.push_back(std::make_unique<CRMSectionResult>(report.result));
    CRMSectionResult* result = m_sectionResults.back().get();
    Notify([&](CRMLapViewObserver& o) { o.OnSectionResultAdded(this, result); });
    return true;
}

bool CRMLapView::HandleTimelinePassing(CMessage& message) {
    RMTimelinePassingReport report;
    if (!report.ReadFrom(message)) {
        return Refuse(message);
    }
    Notify([&](CRMLapViewObserver& o) { o.OnTimelinePassing(this, report.passing); });
    return true;
}

// Rows.

void CRMLapView::ApplyHeld(CRMLapViewRow& held, const RMLapRow& fields, Collected& collected) {
    const int64_t oldTime = held.GetPassingTime();
    held.GetFields() = fields;
    Resolve(held);
    if (!held.HasPassingTime()) {
        if (held.m_sorted) {
            TakeOutOfSorted(&held);
            NotifyRows(&CRMLapViewObserver::OnRowsRemoved, {&held});
            collected.timeChanged = true;
        }
        return;
    }
    if (!held.m_sorted) {
        held.m_sorted = true;
        m_sorted.push_back(&held);
        collected.added.push_back(&held);
    }
    if (held.GetPassingTime() != oldTime) {
        collected.timeChanged = true;
    }
    collected.changed.push_back(&held);
}

void CRMLapView::Finish(const Collected& collected) {
    const bool keyChanged = !collected.changed.empty() && m_sortColumn != kSortPassingTime;
    if (!collected.added.empty() || collected.timeChanged || keyChanged) {
        Sort();
        RecomputeLatestTime();
    }
    if (!collected.added.empty()) {
        NotifyRows(&CRMLapViewObserver::OnRowsAdded, collected.added);
    }
    if (!collected.changed.empty()) {
        NotifyRows(&CRMLapViewObserver::OnRowsChanged, collected.changed);
    }
}

void CRMLapView::Resolve(CRMLapViewRow& row) const {
    row.m_competitor = nullptr;
    if (row.IsFlag() || row.GetCompetitorId() == -1) {
        return;
    }
    CCompetitorContainer* competitors = m_run != nullptr ? m_run->GetCompetitors() : nullptr;
    if (competitors != nullptr) {
        row.m_competitor = competitors->Lookup(static_cast<uint32_t>(row.GetCompetitorId()));
    }
}

bool CRMLapView::Less(const CRMLapViewRow& a, const CRMLapViewRow& b) const {
    const int64_t keyA = SortKey(a, m_sortColumn);
    const int64_t keyB = SortKey(b, m_sortColumn);
    if (m_sortDirection != 0) {
        if (keyA != keyB) {
            return keyA < keyB;
        }
        if (a.GetPassingTime() != b.GetPassingTime()) {
            return a.GetPassingTime() < b.GetPassingTime();
        }
        return a.GetId() < b.GetId();
    }
    if (keyA != keyB) {
        return keyA > keyB;
    }
    if (a.GetPassingTime() != b.GetPassingTime()) {
        return a.GetPassingTime() > b.GetPassingTime();
    }
    return a.GetId() > b.GetId();
}

void CRMLapView::Sort() {
    std::sort(m_sorted.begin(), m_sorted.end(),
              [this](const CRMLapViewRow* a, const CRMLapViewRow* b) { return Less(*a, *b); });
}

void CRMLapView::SortRows(int32_t column, int32_t direction) {
    m_sortColumn = column;
    m_sortDirection = direction;
    Sort();
}

size_t CRMLapView::Insert(CRMLapViewRow* row) {
    row->m_sorted = true;
    const int64_t time = row->GetPassingTime();
    const bool inTimeOrder = m_sortColumn == kSortPassingTime && m_sortDirection != 0;
    if (inTimeOrder && time >= m_latestTime) {
        m_sorted.push_back(row);
        m_latestTime = time;
        return m_sorted.size() - 1;
    }
    const auto place = std::upper_bound(
        m_sorted.begin(), m_sorted.end(), row,
        [this](const CRMLapViewRow* a, const CRMLapViewRow* b) { return Less(*a, *b); });
    const auto inserted = m_sorted.insert(place, row);
    m_latestTime = std::max(m_latestTime, time);
    return static_cast<size_t>(inserted - m_sorted.begin());
}

void CRMLapView::TakeOutOfSorted(CRMLapViewRow* row) {
    const auto it = std::find(m_sorted.begin(), m_sorted.end(), row);
    if (it != m_sorted.end()) {
        m_sorted.erase(it);
    }
    row->m_sorted = false;
}

void CRMLapView::RecomputeLatestTime() {
    m_latestTime = kNoLatestTime;
    for (const CRMLapViewRow* row : m_sorted) {
        m_latestTime = std::max(m_latestTime, row->GetPassingTime());
    }
}

void CRMLapView::FreeAll() {
    // The order's memory goes too: a long run's is 8 MB.
    m_sorted = SortedRows();
    m_rows.Clear();
    DropPieces();
    m_sectionResults.clear();
    m_latestTime = kNoLatestTime;
    m_loaded = false;
}

void CRMLapView::ClearRows() {
    m_sorted.clear();
    m_rows.Clear();
    DropPieces();
    m_sectionResults.clear();
    m_latestTime = kNoLatestTime;
    Notify([this](CRMLapViewObserver& o) { o.OnViewCleared(this); });
}

// Competitors.

void CRMLapView::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject*, int64_t) {
    if (kind == kChangeRemoved) {
        CCompetitorContainer* competitors = m_run != nullptr ? m_run->GetCompetitors() : nullptr;
        if (competitors == nullptr) {
            return;
        }
        CObjectVector<CBaseCompetitor>& removed = competitors->GetRemoved();
        std::unordered_set<const CBaseCompetitor*> gone;
        for (size_t i = 0; i < removed.GetCount(); ++i) {
            gone.insert(removed.GetAt(i));
        }
        ForEachHeldRow([&gone](CRMLapViewRow& row) {
            if (gone.count(row.m_competitor) != 0) {
                row.m_competitor = nullptr;
            }
        });
        return;
    }
    if (kind == kChangeReloaded || kind == kChangeAdded) {
        ForEachHeldRow([this](CRMLapViewRow& row) {
            if (row.GetCompetitorId() != -1 && !row.IsFlag()) {
                Resolve(row);
            }
        });
    }
}

// Pending rows.

CRMLapViewRow* CRMLapView::NewRow() {
    m_newRows.push_back(std::make_unique<CRMLapViewRow>());
    return m_newRows.back().get();
}

CRMLapViewRow* CRMLapView::ModifyRow(const CRMLapViewRow& row) {
    m_modifiedRows.push_back(std::make_unique<CRMLapViewRow>(row));
    CRMLapViewRow* copy = m_modifiedRows.back().get();
    copy->m_sorted = false;
    return copy;
}

void CRMLapView::DiscardChanges() {
    m_newRows.clear();
    m_modifiedRows.clear();
}

bool CRMLapView::CommitChanges(uint32_t first, uint32_t second) {
    if (!HasPendingRows()) {
        return true;
    }
    if (m_bridge == nullptr || !m_bridge->GetStore().HasServer()) {
        return false;
    }
    const int64_t requestNumber =
        static_cast<int64_t>((static_cast<uint64_t>(second) << 32) | first);
    for (const auto& row : m_newRows) {
        if (std::unique_ptr<CMessage> message = m_bridge->NewMessage(RM_LapRowAdded)) {
            RMLapRowAdding{GetRunId(), row->GetFields()}.WriteTo(*message, LapRowForm::kToServer);
            message->SetRequestTag(requestNumber);
            m_bridge->Send(std::move(message));
        }
    }
    if (!m_modifiedRows.empty()) {
        if (std::unique_ptr<CMessage> message = m_bridge->NewMessage(RM_LapRowsChanged)) {
            RMLapRowList list;
            list.runId = GetRunId();
            list.rows.reserve(m_modifiedRows.size());
            for (const auto& row : m_modifiedRows) {
                list.rows.push_back(row->GetFields());
            }
            list.WriteTo(*message, LapRowForm::kToServer);
            message->SetRequestTag(requestNumber);
            m_bridge->Send(std::move(message));
        }
    }
    m_newRows.clear();
    m_modifiedRows.clear();
    return true;
}
