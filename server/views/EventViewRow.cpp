/*
 * Puts one event's cells in the order of CEventView's columns, with the variable field cells last.
 * The event must not be null, since the constructor reads its id, and it has to outlive the row.
 */
#include "server/views/EventViewRow.h"

#include "core/model/BaseEvent.h"

CEventViewRow::CEventViewRow(CBaseEvent* event, const CParameters& parameters)
    : CBaseViewRow(event->GetId(), parameters), m_event(event) {}

CEventViewRow::~CEventViewRow() = default;

void CEventViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    PutDWordCell(m_event->GetId());
    PutDWordCell(m_event->GetTrackId());
    PutDWordCell(m_event->GetParentId());
    PutStringCell(m_event->GetEventName());
    PutStringCell(m_event->GetShortName());
    PutDateCell(m_event->GetStartDate());
    // The sport is the event's field value 3.
    PutIntegerCell(m_event->GetDetailNumber());
    PutFieldCells(data, kFieldKind, m_event->GetDetailLines());
}
