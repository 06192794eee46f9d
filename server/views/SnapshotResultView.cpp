#include "server/views/SnapshotResultView.h"

#include "core/kernel/Message.h"
#include "core/model/BaseSection.h"
#include "core/model/ChangeKinds.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/ResultTable.h"
#include "server/views/BaseViewRow.h"

#include <algorithm>
#include <utility>

CSnapshotResultView::CSnapshotResultView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CSnapshotResultView::~CSnapshotResultView() = default;

void CSnapshotResultView::OnResultsChanged(int32_t code, CResultsSubject* subject,
                                           int64_t /*requestNumber*/) {
    if (code != kChangeReloaded || IsLoading()) {
        return;
    }
    CResultTable* table = GetTable();
    m_atTableNotice = table != nullptr && subject == static_cast<CResultsSubject*>(table) &&
                      table->GetReloadNoticeCount() != 0;
    const bool rebuilt = RebuildRows();
    m_atTableNotice = false;
    if (rebuilt && GetSubscriberCount() != 0) {
        // A set made again over kept rows mostly has the size of the last one.
        std::unique_ptr<CMessage> message = MakeWholeSetMessage(m_wholeSetBytes);
        m_wholeSetBytes = message->GetLength();
        SendToSubscribers(std::move(message));
    }
}

const CLapValuesMemo::Laps* CSnapshotResultView::GetLapMemo(const CResultRow& row) {
    if (!m_atTableNotice) {
        return nullptr;
    }
    CResultTable& table = *GetTable();
    return &CLapValuesMemo::Of(table).GetLaps(row, table.GetTrack(), table.GetReloadNoticeCount());
}

const CLapValuesMemo::Laps* CSnapshotResultView::FindLapMemo(const CResultRow& row) {
    if (!m_atTableNotice) {
        return nullptr;
    }
    CResultTable& table = *GetTable();
    return CLapValuesMemo::Of(table).FindLaps(row, table.GetReloadNoticeCount());
}

void CSnapshotResultView::BuildFirstRows() {
    if (!IsLoading()) {
        RebuildRows();
    }
}

bool CSnapshotResultView::RebuildRows() {
    const bool rebuilt = Rebuild();
    CloseCompetitorRows();
    m_builtRowCount = GetRowCount();
    DropSpareRows();
    m_spareRowsOf.clear();
    m_nextSpare = 0;
    m_spareEnd = 0;
    m_rowEditsAtBuild = GetRowEdits();
    return rebuilt;
}

void CSnapshotResultView::DropSpareRows() {
    if (m_idsKept) {
        for (const std::unique_ptr<CBaseViewRow>& row : m_spareRows) {
            if (row != nullptr && HoldsEntry(*row)) {
                ForgetRowId(row->GetRowId(), row.get());
            }
        }
    }
    m_spareRows.clear();
}

void CSnapshotResultView::ClearRows() {
    DropSpareRows();
    // The competitors' rows of the last build, unless its rows changed since.
    CloseCompetitorRows();
    m_spareRowsOf.clear();
    if (GetRowCount() == m_builtRowCount) {
        m_spareRowsOf.swap(m_builtRows);
        std::sort(m_spareRowsOf.begin(), m_spareRowsOf.end(),
                  [](const CompetitorRows& a, const CompetitorRows& b) {
                      return a.competitorId < b.competitorId;
                  });
    }
    m_builtRows.clear();
    // Rows changed from outside since the last build, or not built at all: nothing is kept.
    const bool unchangedRows = m_build > 0 && GetRowEdits() == m_rowEditsAtBuild;
    std::string key;
    AppendBuildKey(key);
    m_buildKeyKept = unchangedRows && !m_spareRowsOf.empty() && key == m_buildKey;
    m_buildKey = std::move(key);
    ++m_build;
    m_idsKept = m_keepsRowIds && m_build > 1 && GetRowEdits() == m_rowEditsAtBuild;
    m_spareRows = m_idsKept ? TakeRowOrder() : ForgetAllRows();
    m_nextSpare = 0;
    m_spareEnd = m_spareRows.size();
    Rows().reserve(m_spareRows.size());
    m_nextFreeId = kFirstFreeId;
}

void CSnapshotResultView::CloseCompetitorRows() {
    if (!m_builtRows.empty() && m_builtRows.back().end == SIZE_MAX) {
        m_builtRows.back().end = GetRowCount();
    }
}

void CSnapshotResultView::AppendBuildKey(std::string& key) const {
    AppendKey(key, GetDefaultTimeDecimals(1));
    for (int which = 0; which < 3; ++which) {
        AppendKey(key, GetDecimals(which));
    }
    for (const SectionList list : {SectionList::kResult, SectionList::kLap, SectionList::kPit}) {
        const size_t count = GetSectionCount(list);
        AppendKey(key, count);
        for (size_t index = 0; index < count; ++index) {
            const CBaseSection* section = GetSection(list, index);
            AppendKey(key, section);
            if (section != nullptr) {
                AppendKey(key, section->GetFlags());
                AppendKey(key, section->GetTrackSectionIndex());
                AppendKey(key, ShowsSpeed(*section));
                AppendKey(key, ShowsTime(*section));
            }
        }
    }
}

bool CSnapshotResultView::BeginCompetitor(int32_t competitorId, const CLapValuesMemo::Laps* laps) {
    CloseCompetitorRows();
    const uint64_t version = laps != nullptr ? laps->GetVersion() : 0;
    m_builtRows.push_back({competitorId, GetRowCount(), SIZE_MAX, version});
    const auto held = std::lower_bound(
        m_spareRowsOf.begin(), m_spareRowsOf.end(), competitorId,
        [](const CompetitorRows& rows, int32_t id) { return rows.competitorId < id; });
    if (held != m_spareRowsOf.end() && held->competitorId == competitorId) {
        m_nextSpare = held->first;
        m_spareEnd = std::min(held->end, m_spareRows.size());
        return m_buildKeyKept && version != 0 && held->version == version;
    }
    m_nextSpare = 0;
    m_spareEnd = 0;
    return false;
}

std::unique_ptr<CBaseViewRow> CSnapshotResultView::TakeSpareRow(const std::type_info& type) {
    if (m_nextSpare >= m_spareEnd || m_nextSpare >= m_spareRows.size() ||
        m_spareRows[m_nextSpare] == nullptr || typeid(*m_spareRows[m_nextSpare]) != type) {
        return nullptr;
    }
    return std::move(m_spareRows[m_nextSpare++]);
}

bool CSnapshotResultView::IsIdTaken(uint32_t id) const {
    const CBaseViewRow* held = FindRow(id);
    // With the last build's entries kept, a row of it not added again yet holds no id.
    return held != nullptr && (!m_idsKept || held->GetBuildMark() == m_build);
}

uint32_t CSnapshotResultView::TakeRowId(int64_t natural) {
    const auto id = static_cast<uint32_t>(natural);
    if (natural != -1 && id != 0xFFFFFFFF && !IsIdTaken(id)) {
        return id;
    }
    while (m_nextFreeId > 0 && IsIdTaken(m_nextFreeId)) {
        --m_nextFreeId;
    }
    return m_nextFreeId--;
}

bool CSnapshotResultView::HoldsEntry(const CBaseViewRow& row) const {
    return m_idsKept && row.GetBuildMark() + 1 == m_build;
}

uint32_t CSnapshotResultView::NaturalRowId(const CBaseViewRow* spare, int64_t natural) {
    // Entered under its id still, so no row of this build took the id: it is free.
    const auto id = static_cast<uint32_t>(natural);
    if (spare != nullptr && natural != -1 && id != 0xFFFFFFFF && spare->GetRowId() == id &&
        HoldsEntry(*spare)) {
        return id;
    }
    return TakeRowId(natural);
}

CBaseViewRow* CSnapshotResultView::AddBuiltRow(std::unique_ptr<CBaseViewRow> row, bool spare,
                                               uint32_t previousId) {
    CBaseViewRow* added = row.get();
    const bool heldEntry = spare && HoldsEntry(*added);
    if (!heldEntry || previousId != added->GetRowId()) {
        if (heldEntry) {
            ForgetRowId(previousId, added);
        }
        CBaseViewRow* displaced = EnterRowId(added->GetRowId(), added);
        if (displaced != nullptr && displaced != added) {
            displaced->SetBuildMark(kEntryLost);
        }
    }
    added->SetBuildMark(m_build);
    return AppendEnteredRow(std::move(row));
}
