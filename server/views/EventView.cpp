/*
 * Supplies the event side of a record list: it walks the store's events, decides which of them are
 * shown and makes their rows. DefineColumns reads the filter parameters, attaches to the event
 * notifications, sets up the columns and fills the rows. Later changes go straight to the base
 * class's OnRecordChanged.
 */
#include "server/views/EventView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "server/views/EventViewRow.h"

CEventView::CEventView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CRecordListView<CBaseEvent>(owner, data) {}

CEventView::~CEventView() = default;

bool CEventView::DefineColumns() {
    // Both parameters are read before FillRows, because PassesFilter decides by them.
    GetParameters().GetLong("EventID", m_eventFilter);
    GetParameters().GetInt("OnlyEventRoot", m_onlyRoot);
    CEventsObserver::Attach(GetData());
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_UniqueID", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_TrackID", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_ParentEventID", 40, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 120, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_ShortName", 50, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeDate, "lgHeader_Date", 80, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Sport", 40, kAlignRight, false);
    // The field columns follow the fixed ones, just as the row puts its field cells last.
    AddFieldColumns(CEventViewRow::kFieldKind);
    FillRows();
    return true;
}

void CEventView::OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t /*requestNumber*/) {
    OnRecordChanged(kind, event);
}

CBaseEvent* CEventView::GetFirstRecord() {
    return GetData() != nullptr ? GetData()->GetFirstEvent() : nullptr;
}

CBaseEvent* CEventView::GetNextRecord() {
    // This needs a store. GetFirstRecord returns null without one, so a walk ends before it gets
    // here.
    return GetData()->GetNextEvent();
}

bool CEventView::IsSkipped(const CBaseEvent& event) const {
    return event.IsDeleted() || event.GetEventName() == kDefaultName;
}

bool CEventView::PassesFilter(const CBaseEvent& event) const {
    // With filter 7, event 7 passes, and so does event 9 with parent 7 unless m_onlyRoot is set;
    // event 12 with parent 9 does not.
    const uint32_t filter = static_cast<uint32_t>(m_eventFilter);
    // Only direct children of the filter event: grandchildren are never shown.
    return m_eventFilter == -1 || event.GetId() == filter ||
           (m_onlyRoot == 0 && event.GetParentId() == filter);
}

uint32_t CEventView::GetRowIdOf(const CBaseEvent& event) const {
    return event.GetId();
}

std::unique_ptr<CBaseViewRow> CEventView::MakeRow(CBaseEvent* event) {
    return std::make_unique<CEventViewRow>(event, GetParameters());
}
