/*
 * Counts the distinct competitors per class over one event tree and shows one row per class.
 * DefineColumns collects the tree's events, attaches to them and makes the first rows. A later
 * notification recounts from all the collected events and sends the whole row order. m_treeEvents
 * is the input of every recount, so an event has to leave it when its subject is destroyed.
 */
#include "server/views/EventClassView.h"

#include "core/comm/RMClassInfo.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/CompetitorContainer.h"
#include "server/views/EventClassViewRow.h"

#include <algorithm>

namespace {

constexpr uint8_t kHiddenBit = 0x01;

}  // namespace

CEventClassView::CEventClassView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CEventClassView::~CEventClassView() = default;

bool CEventClassView::DefineColumns() {
    int32_t uniqueId = 0;
    CBaseDataCommInterface* data = GetData();
    if (!GetParameters().GetLong("UniqueID", uniqueId) || data == nullptr) {
        return false;
    }
    CBaseEvent* top = data->FindEvent(static_cast<uint32_t>(uniqueId));
    if (top == nullptr) {
        return false;
    }
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Class", 140, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Competitor_Count", 120, kAlignRight, true);
    for (CBaseEvent* event = data->GetFirstEvent(); event != nullptr;
         event = data->GetNextEvent()) {
        // Only a top event can match here. A child event as UniqueID leaves the list empty, and
        // the view then has no rows.
        if (!event->IsDeleted() && data->GetTopEvent(event) == top) {
            m_treeEvents.push_back(event);
        }
    }
    // Attached only after the walk: an event may open its list at once and notify.
    for (CBaseEvent* event : m_treeEvents) {
        CCompetitorsObserver::Attach(event);
    }
    RebuildRows();
    return true;
}

void CEventClassView::OnCompetitorsChanged(int32_t /*kind*/, CCompetitorsSubject* /*subject*/,
                                           int64_t /*requestNumber*/) {
    RebuildRows();
    SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
}

void CEventClassView::OnSubjectDestroyed(CCompetitorsSubject* subject) {
    // The entry has to go before RebuildRows, which would otherwise read the event that is being
    // destroyed. Each event pointer is converted to its subject base, because that is the part the
    // notification names.
    std::erase_if(m_treeEvents, [subject](const CBaseEvent* event) {
        return static_cast<const CCompetitorsSubject*>(event) == subject;
    });
    RebuildRows();
    SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
}

void CEventClassView::CountCompetitors(CBaseEvent& event) {
    CCompetitorContainer* competitors = event.GetCompetitors();
    if (competitors == nullptr) {
        return;
    }
    auto& all = competitors->GetCompetitors();
    for (const CBaseCompetitor* competitor = all.GetFirst(); competitor != nullptr;
         competitor = all.GetNext()) {
        if ((competitor->GetHidden() & kHiddenBit) != 0) {
            continue;
        }
        // A class entry only makes its class exist.
        if (competitor->GetLastName() == CRMClassInfo::kClassEntryName) {
            // try_emplace leaves a count that is already there alone, so a class without
            // competitors shows 0 and one with 5 keeps its 5.
            m_classes.try_emplace(competitor->GetClass(), 0);
            continue;
        }
        const std::string& registration = competitor->GetRegistration();
        // emplace fails for a registration already met. If 12 is in class A of the first event and
        // in class B of the second, only A goes up. A competitor without a registration is not
        // counted and does not make its class appear.
        if (registration.empty() || !m_registrations.emplace(registration, competitor).second) {
            continue;
        }
        ++m_classes[competitor->GetClass()];
    }
}

void CEventClassView::RebuildRows() {
    // Both tables are emptied together: a registration left over from the last count would keep
    // its competitor out of this one.
    m_classes.clear();
    m_registrations.clear();
    for (CBaseEvent* event : m_treeEvents) {
        CountCompetitors(*event);
    }
    DeleteAllRows();
    uint32_t rowId = 0;
    // The map is sorted by class name, so the row ids 0, 1, 2 follow the names. A new class that
    // sorts first shifts the ids of all the others.
    for (const auto& [className, count] : m_classes) {
        auto row = std::make_unique<CEventClassViewRow>(rowId++, className, count);
        row->FillCells(GetData());
        AddRow(std::move(row));
    }
}
