/*
 * Keeps each row in a map by key and in an order list, and fills the changed or removed list just
 * for the length of one notification.
 */
#include "tests/fakes/FakeMerge.h"

#include "core/model/ChangeKinds.h"

#include <utility>

FakeMerge::FakeMerge(uint32_t id, uint8_t type, std::vector<uint32_t> sources) {
    SetId(id);
    SetType(type);
    SetRunIds(sources);
}

FakeMerge::~FakeMerge() = default;

CBaseMergeRow& FakeMerge::AddRow(std::unique_ptr<CBaseMergeRow> row) {
    CBaseMergeRow* held = row.release();
    m_rows.SetAt(held->GetRowKey(), held);
    m_rowOrder.Add(held);
    return *held;
}

void FakeMerge::NotifyChanged(int32_t kind, const std::vector<CBaseMergeRow*>& rows) {
    m_changedRows.RemoveAll();
    for (CBaseMergeRow* row : rows) {
        m_changedRows.Add(row);
    }
    CMergeRowsSubject::Notify(kind, kNoRequestNumber);
    m_changedRows.RemoveAll();
}

void FakeMerge::RemoveRow(uint32_t rowKey) {
    CBaseMergeRow* row = m_rows.Lookup(rowKey);
    if (row == nullptr) {
        return;
    }
    // The row leaves the map and the order before the observers hear of it, but it is deleted only
    // by DeleteAll below, so they can still read it through m_removedRows.
    m_rows.RemoveKey(rowKey);
    m_rowOrder.Remove(row);
    m_removedRows.Add(row);
    CMergeRowsSubject::Notify(kChangeRemoved, kNoRequestNumber);
    m_removedRows.DeleteAll();
}
