/*
 * Shows the transponders that crossed most recently in a fixed number of slots. Each notification
 * goes through UpdateSlots, which places the touched rows, refreshes or empties slots according to
 * the kind of change, and collects the slots it altered in m_changed. OnPracticeChanged then sends
 * those slots, or all of them after a reload. m_slotOf maps a transponder to its slot index and
 * must agree with the practice rows the slots hold.
 */
#include "server/views/PracticeTopView.h"

#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "server/results/PracticeRow.h"
#include "server/results/PracticeTable.h"
#include "server/views/PracticeColumns.h"
#include "server/views/PracticeTopViewRow.h"

#include <algorithm>
#include <memory>

CPracticeTopView::CPracticeTopView(CBaseModule* owner, CBaseDataCommInterface* data,
                                   CPracticeTable* practice)
    : CBaseView(owner, data), m_practice(practice) {}

CPracticeTopView::~CPracticeTopView() {
    // The practice table must not notify a view that is being destroyed.
    DetachFromAll();
}

bool CPracticeTopView::DefineColumns() {
    if (m_practice != nullptr) {
        m_practice->AddObserver(this);
    }
    int32_t count = 0;
    // A count that is not a number, or out of range, gives the default.
    if (!GetParameters().GetInt("rowcount", count) || count < 1 || count > kMaxSlots) {
        count = kDefaultSlots;
    }
    PracticeColumns::Add(*this, PracticeColumns::Of::kTop);
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(count); ++slot) {
        auto row = std::make_unique<CPracticeTopViewRow>(slot);
        row->FillCells(GetData());
        // The view owns the rows; m_slots keeps pointers to them, indexed by slot number, which is
        // also the row id.
        m_slots.push_back(static_cast<CPracticeTopViewRow*>(AddRow(std::move(row))));
    }
    return m_practice != nullptr;
}

void CPracticeTopView::OnPracticeChanged(int32_t kind, CPracticeSubject* /*subject*/,
                                         CPracticeRow* /*row*/, int32_t /*extra*/) {
    UpdateSlots(kind);
    if (kind == kChangeReloaded) {
        // Every slot, not only those that changed: a whole set replaces the client's.
        SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
    } else if (!m_changed.empty()) {
        SendToSubscribers(MakeUpdateMessage(kKindModified, m_changed, nullptr));
    }
    // The list covers one notification only; it is emptied after a reload too, where the whole set
    // was sent in its place.
    m_changed.clear();
}

void CPracticeTopView::UpdateSlots(int kind) {
    if (m_practice == nullptr) {
        return;
    }
    CObjectVector<CPracticeRow>& crossed = m_practice->GetTouchedRows();
    for (size_t index = 0; index < crossed.GetCount(); ++index) {
        CPracticeRow* practice = crossed.GetAt(index);
        auto held = m_slotOf.find(practice->GetTransponder());
        // A transponder that already has a slot keeps it, so its row does not jump about when it
        // crosses again.
        if (held == m_slotOf.end()) {
            const size_t chosen = ChooseSlot();
            CPracticeTopViewRow* slot = m_slots[chosen];
            if (slot->GetPracticeRow() != nullptr) {
                // The replaced transponder must leave the map, or its later changes would be
                // applied to a slot that now shows another one.
                m_slotOf.erase(slot->GetPracticeRow()->GetTransponder());
            }
            slot->SetPracticeRow(practice);
            held = m_slotOf.emplace(practice->GetTransponder(), chosen).first;
        }
        CPracticeTopViewRow* slot = m_slots[held->second];
        slot->FillCells(GetData());
        MarkChanged(slot);
    }
    if (kind == kChangeModified) {
        CObjectVector<CPracticeRow>& modified = m_practice->GetModifiedRows();
        for (size_t index = 0; index < modified.GetCount(); ++index) {
            // A modified row without a slot is ignored; only a crossing brings a transponder into
            // view.
            const auto held = m_slotOf.find(modified.GetAt(index)->GetTransponder());
            if (held != m_slotOf.end()) {
                m_slots[held->second]->FillCells(GetData());
                MarkChanged(m_slots[held->second]);
            }
        }
    } else if (kind == kChangeRemoved) {
        CObjectVector<CPracticeRow>& removed = m_practice->GetRemovedRows();
        for (size_t index = 0; index < removed.GetCount(); ++index) {
            const auto held = m_slotOf.find(removed.GetAt(index)->GetTransponder());
            if (held != m_slotOf.end()) {
                CPracticeTopViewRow* slot = m_slots[held->second];
                // The slot is emptied but stays in place, and ChooseSlot will offer it before it
                // replaces a shown transponder.
                slot->SetPracticeRow(nullptr);
                slot->FillCells(GetData());
                m_slotOf.erase(held);
                MarkChanged(slot);
            }
        }
    }
}

// The first empty slot wins; otherwise the one with the oldest last crossing. With crossings at
// 100, 80 and 120, slot 1 is chosen, and among equal times the lowest index.
size_t CPracticeTopView::ChooseSlot() const {
    size_t oldest = 0;
    for (size_t index = 0; index < m_slots.size(); ++index) {
        const CPracticeRow* shown = m_slots[index]->GetPracticeRow();
        if (shown == nullptr) {
            return index;
        }
        // The slot at oldest has a row here, because an empty one at or before this index would
        // already have been returned.
        if (shown->GetLastPassingTime() < m_slots[oldest]->GetPracticeRow()->GetLastPassingTime()) {
            oldest = index;
        }
    }
    return oldest;
}

void CPracticeTopView::MarkChanged(CPracticeTopViewRow* slot) {
    // A slot can be touched and modified in the same notification; it is listed once, so the
    // update carries it once.
    if (std::find(m_changed.begin(), m_changed.end(), slot) == m_changed.end()) {
        m_changed.push_back(slot);
    }
}
