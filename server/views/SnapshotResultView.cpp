/*
 * Rebuilds a view's rows at a reload and sends the whole set, reusing the rows of the previous
 * build. ClearRows turns the current rows into spares and starts a new build number, so it has to
 * run before rows are added. BeginCompetitorRows then narrows the spares to one competitor's
 * range, whose rows come back whole through TakeHeldRows or singly through TakeSpareRow and
 * AddBuiltRow. RebuildRows drops the leftovers. Whether a spare still owns its id map entry is
 * read from build numbers: its own mark, or its group's takenWhole when later.
 */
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
    // Set just for the length of the rebuild, because the lap memo is looked up by the table's
    // notice count; with it false, GetLapMemo and FindLapMemo give null.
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
    // Read after the spares are dropped, so that edits counted during the build itself are not
    // taken for outside changes when the next one starts.
    m_rowEditsAtBuild = GetRowEdits();
    return rebuilt;
}

void CSnapshotResultView::DropSpareRows() {
    if (m_idsKept) {
        for (const std::unique_ptr<CBaseViewRow>& row : m_spareRows) {
            // Slots of rows taken again are null. A spare whose id went to another row fails
            // HoldsEntry, so the new owner's entry is left alone.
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
    m_spareFreeIds.clear();
    // The ranges in m_builtRows are positions in the row order, so they are worthless if the row
    // count differs. This has to be tested before the order is taken away below.
    if (GetRowCount() == m_builtRowCount) {
        m_spareRowsOf.swap(m_builtRows);
        m_spareFreeIds.swap(m_builtFreeIds);
        // Sorted for the binary search in BeginCompetitorRows. The ranges still point into
        // m_spareRows and m_spareFreeIds, which keep their build order.
        std::sort(m_spareRowsOf.begin(), m_spareRowsOf.end(),
                  [](const CompetitorRows& a, const CompetitorRows& b) {
                      return a.competitorId < b.competitorId;
                  });
    }
    m_builtRows.clear();
    m_builtFreeIds.clear();
    // Rows changed from outside since the last build, or not built at all: nothing is kept.
    const bool unchangedRows = m_build > 0 && GetRowEdits() == m_rowEditsAtBuild;
    std::string key;
    AppendBuildKey(key);
    m_buildKeyKept = unchangedRows && !m_spareRowsOf.empty() && key == m_buildKey;
    m_buildKey = std::move(key);
    ++m_build;
    // m_build is already raised here, so the first build, number 1, has no entries to keep.
    m_idsKept = m_keepsRowIds && m_build > 1 && GetRowEdits() == m_rowEditsAtBuild;
    m_spareRows = m_idsKept ? TakeRowOrder() : ForgetAllRows();
    m_nextSpare = 0;
    m_spareEnd = m_spareRows.size();
    Rows().reserve(m_spareRows.size());
    m_nextFreeId = kFirstFreeId;
    m_group = 0;
    m_heldRows = nullptr;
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
        // The count goes in before the sections, so that lists of 2 and 1 sections give other
        // bytes than lists of 1 and 2.
        AppendKey(key, count);
        for (size_t index = 0; index < count; ++index) {
            const CBaseSection* section = GetSection(list, index);
            // The section's address goes in as its identity; a null entry adds just the null
            // pointer.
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

bool CSnapshotResultView::BeginCompetitorRows(int32_t competitorId, uint64_t version,
                                              std::string_view rowsKey) {
    CloseCompetitorRows();
    // Groups are numbered from 1, as 0 means none, and keep their number over later builds because
    // rows carry it.
    const auto [group, added] =
        m_groupOf.try_emplace(competitorId, static_cast<uint32_t>(m_groups.size() + 1));
    if (added) {
        m_groups.emplace_back();
    }
    m_group = group->second;
    CompetitorRows& rows = m_builtRows.emplace_back();
    rows.competitorId = competitorId;
    rows.first = GetRowCount();
    // SIZE_MAX marks the range as still open; CloseCompetitorRows puts the real end in, and
    // NoteRowId records ids just while it is open.
    rows.end = SIZE_MAX;
    rows.version = version;
    rows.group = m_group;
    rows.freeFirst = m_builtFreeIds.size();
    rows.freeEnd = rows.freeFirst;
    rows.rowsKey = rowsKey;
    m_heldRows = nullptr;
    const auto held = std::lower_bound(
        m_spareRowsOf.begin(), m_spareRowsOf.end(), competitorId,
        [](const CompetitorRows& rows, int32_t id) { return rows.competitorId < id; });
    if (held != m_spareRowsOf.end() && held->competitorId == competitorId) {
        m_nextSpare = held->first;
        m_spareEnd = std::min(held->end, m_spareRows.size());
        // Version 0 stands for no memo entry, so two zeros do not count as a match.
        if (m_buildKeyKept && rows.version != 0 && held->version == rows.version) {
            m_heldRows = &*held;
            return true;
        }
        return false;
    }
    // An empty range makes TakeSpareRow return null, so a competitor new to this build gets new
    // rows.
    m_nextSpare = 0;
    m_spareEnd = 0;
    return false;
}

bool CSnapshotResultView::TakeHeldRows() {
    const CompetitorRows* held = m_heldRows;
    m_heldRows = nullptr;
    if (held == nullptr || !m_idsKept || m_builtRows.empty()) {
        return false;
    }
    CompetitorRows& rows = m_builtRows.back();
    // A row of the competitor lost its id to a row of this build, or the rows would take other
    // ids than they have.
    const bool samePlace = held->first == GetRowCount();
    // Rows whose ids are their places can be taken just at the same place: rows 10 to 14 with ids
    // 10 to 14 would need ids 12 to 16 if the competitor now began at 12. The last tests refuse
    // once a row has been taken or added for the competitor.
    if (held->rowsKey != rows.rowsKey || m_groups[rows.group - 1].disturbed == m_build ||
        !(held->idsNatural || (held->idsAtPlace && samePlace)) || m_nextSpare != held->first ||
        held->end > m_spareRows.size() || rows.first != GetRowCount()) {
        return false;
    }
    const auto first = m_spareRows.begin() + static_cast<std::ptrdiff_t>(held->first);
    const auto end = m_spareRows.begin() + static_cast<std::ptrdiff_t>(held->end);
    // RetakeFreeIds comes last because its success uses up free ids; after it nothing may fail.
    if (std::find(first, end, nullptr) != end || !RetakeFreeIds(*held)) {
        return false;
    }
    Rows().insert(Rows().end(), std::make_move_iterator(first), std::make_move_iterator(end));
    m_nextSpare = held->end;
    m_spareEnd = held->end;
    // The id facts and free ids are carried over, so that the next build can take these rows whole
    // again.
    rows.idsNatural = held->idsNatural;
    rows.idsAtPlace = held->idsAtPlace && samePlace;
    m_builtFreeIds.insert(m_builtFreeIds.end(),
                          m_spareFreeIds.begin() + static_cast<std::ptrdiff_t>(held->freeFirst),
                          m_spareFreeIds.begin() + static_cast<std::ptrdiff_t>(held->freeEnd));
    rows.freeEnd = m_builtFreeIds.size();
    // Their build marks stay as they were; the group's stands for them.
    m_groups[rows.group - 1].takenWhole = m_build;
    return true;
}

bool CSnapshotResultView::RetakeFreeIds(const CompetitorRows& held) {
    // The rows before them in the order are this build's; the held rows' own ids are not taken
    // yet, as they would not be while each took its id in turn. Only an id of a row of the
    // competitor before it could be taken then and not now: a free id counting down met it, and
    // gives another id now than the row has.
    const uint32_t nextFreeId = m_nextFreeId;
    for (size_t index = held.freeFirst; index < held.freeEnd; ++index) {
        // Each call moves m_nextFreeId on, hence the reset on a mismatch: the rows are then added
        // singly and must draw from the same starting point.
        if (TakeRowId(-1) != m_spareFreeIds[index]) {
            m_nextFreeId = nextFreeId;
            return false;
        }
    }
    return true;
}

void CSnapshotResultView::NoteRowId(uint32_t rowId, bool natural, int64_t asked) {
    if (m_builtRows.empty() || m_builtRows.back().end != SIZE_MAX) {
        return;
    }
    CompetitorRows& rows = m_builtRows.back();
    // A free id given for -1 leaves idsNatural as it is and is listed for RetakeFreeIds. A row
    // that asked for 7 and got a free id clears the flag.
    if (natural && asked == -1) {
        m_builtFreeIds.push_back(rowId);
        rows.freeEnd = m_builtFreeIds.size();
    } else {
        rows.idsNatural = rows.idsNatural && natural && rowId == static_cast<uint32_t>(asked);
    }
    // Runs before the row is appended, so the row count is the place the row will get.
    rows.idsAtPlace = rows.idsAtPlace && rowId == GetRowCount();
}

uint32_t CSnapshotResultView::MarkOf(const CBaseViewRow& row) const {
    const uint32_t mark = row.GetBuildMark();
    const uint32_t group = row.GetBuildGroup();
    if (mark == kEntryLost || group == 0 || group > m_groups.size()) {
        return mark;
    }
    // A row marked 4 in a group taken whole at build 6 counts as 6. A lost entry was returned
    // above, since the group's mark must not revive it.
    return std::max(mark, m_groups[group - 1].takenWhole);
}

std::unique_ptr<CBaseViewRow> CSnapshotResultView::TakeSpareRow(const std::type_info& type) {
    // The class must match exactly. On a mismatch the spare stays next in line, so it is still
    // there for a later request of its class.
    if (m_nextSpare >= m_spareEnd || m_nextSpare >= m_spareRows.size() ||
        m_spareRows[m_nextSpare] == nullptr || typeid(*m_spareRows[m_nextSpare]) != type) {
        return nullptr;
    }
    return std::move(m_spareRows[m_nextSpare++]);
}

bool CSnapshotResultView::IsIdTaken(uint32_t id) const {
    const CBaseViewRow* held = FindRow(id);
    // With the last build's entries kept, a row of it not added again yet holds no id.
    return held != nullptr && (!m_idsKept || MarkOf(*held) == m_build);
}

uint32_t CSnapshotResultView::TakeRowId(int64_t natural) {
    const auto id = static_cast<uint32_t>(natural);
    // The id is the low 32 bits of the natural value; 0xFFFFFFFF is refused even when it comes
    // from a value other than -1.
    if (natural != -1 && id != 0xFFFFFFFF && !IsIdTaken(id)) {
        return id;
    }
    while (m_nextFreeId > 0 && IsIdTaken(m_nextFreeId)) {
        --m_nextFreeId;
    }
    // Counted down at once, so two calls in a row give 0xFFFFFFFE and 0xFFFFFFFD even before the
    // first is entered.
    return m_nextFreeId--;
}

bool CSnapshotResultView::HoldsEntry(const CBaseViewRow& row) const {
    // In build 7 a row marked 6 qualifies. For kEntryLost the sum wraps to 0, which m_build cannot
    // be here.
    return m_idsKept && MarkOf(row) + 1 == m_build;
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
    // Has to be asked before the new mark is set below, since a row marked with the current build
    // no longer counts as a spare. The row already has its new id, which is why the old one comes
    // in as previousId.
    const bool heldEntry = spare && HoldsEntry(*added);
    if (!heldEntry || previousId != added->GetRowId()) {
        if (heldEntry) {
            ForgetRowId(previousId, added);
        }
        CBaseViewRow* displaced = EnterRowId(added->GetRowId(), added);
        if (displaced != nullptr && displaced != added) {
            // The displaced row may be a spare still waiting its turn. The mark stops it from
            // taking the id back or removing the new owner's entry, and the group's disturbed
            // build makes TakeHeldRows refuse its rows.
            displaced->SetBuildMark(kEntryLost);
            const uint32_t group = displaced->GetBuildGroup();
            if (group != 0 && group <= m_groups.size()) {
                m_groups[group - 1].disturbed = m_build;
            }
        }
    }
    added->SetBuildMark(m_build);
    added->SetBuildGroup(m_group);
    return AppendEnteredRow(std::move(row));
}
