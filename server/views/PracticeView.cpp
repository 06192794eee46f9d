/*
 * Keeps the practice list in step with the practice table: the table reports a change, the
 * matching rows are altered and noted as pending, and the pending changes are then sent to the
 * subscribers. Rows are matched by transponder. A reload replaces the whole set instead.
 * DefineColumns has to run first, since it registers the view with the table and builds the first
 * rows.
 */
#include "server/views/PracticeView.h"

#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "server/results/PracticeTable.h"
#include "server/views/PracticeColumns.h"
#include "server/views/PracticeViewRow.h"

#include <memory>
#include <vector>

CPracticeView::CPracticeView(CBaseModule* owner, CBaseDataCommInterface* data,
                             CPracticeTable* practice)
    : CBaseView(owner, data), m_practice(practice) {}

CPracticeView::~CPracticeView() {
    DetachFromAll();
}

bool CPracticeView::DefineColumns() {
    if (m_practice != nullptr) {
        m_practice->AddObserver(this);
    }
    PracticeColumns::Add(*this, PracticeColumns::Of::kPractice);
    Update(kChangeReloaded);
    // The first build takes the same path as a reload; clearing what it left pending keeps these
    // rows from being sent as changes with the next report.
    m_changes.Clear();
    return m_practice != nullptr;
}

void CPracticeView::OnPracticeChanged(int32_t kind, CPracticeSubject* /*subject*/,
                                      CPracticeRow* /*row*/, int32_t /*extra*/) {
    Update(kind);
    if (kind == kChangeReloaded) {
        // Every row, never only the new ones: a client drops the rows a whole set lacks.
        m_changes.SendWholeSet(*this);
        return;
    }
    m_changes.Send(*this, {kKindRemoved, kKindAdded, kKindModified});
}

void CPracticeView::Update(int kind) {
    if (m_practice == nullptr) {
        return;
    }
    if (kind == kChangeReloaded) {
        Rebuild();
        return;
    }
    if (kind == kChangeRemoved) {
        CObjectVector<CPracticeRow>& removed = m_practice->GetRemovedRows();
        for (size_t index = 0; index < removed.GetCount(); ++index) {
            if (CBaseViewRow* row = FindRow(removed.GetAt(index)->GetTransponder())) {
                m_changes.Removed(*this, row);
            }
        }
        return;
    }
    if (kind != kChangeAdded && kind != kChangeModified) {
        return;
    }
    CObjectVector<CPracticeRow>& changed =
        kind == kChangeAdded ? m_practice->GetAddedRows() : m_practice->GetModifiedRows();
    for (size_t index = 0; index < changed.GetCount(); ++index) {
        CPracticeRow* practice = changed.GetAt(index);
        CBaseViewRow* row = FindRow(practice->GetTransponder());
        // The view's own rows decide, not the reported kind: a modified transponder without a row
        // is added, and an added one that already has a row counts as modified, so no transponder
        // gets two rows.
        if (row != nullptr) {
            m_changes.Modified(row);
        } else {
            row = AddRow(std::make_unique<CPracticeViewRow>(*practice));
            m_changes.Added(row);
        }
        row->FillCells(GetData());
    }
}

void CPracticeView::Rebuild() {
    std::vector<std::unique_ptr<CBaseViewRow>> rows;
    CObjectVector<CPracticeRow>& practice = m_practice->GetRows();
    for (size_t index = 0; index < practice.GetCount(); ++index) {
        auto row = std::make_unique<CPracticeViewRow>(*practice.GetAt(index));
        row->FillCells(GetData());
        rows.push_back(std::move(row));
    }
    // The new set is complete and filled before it takes the place of the old one.
    m_changes.ReplaceRows(*this, std::move(rows));
}
