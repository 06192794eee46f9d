#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CBaseEvent;

// One event of `lgView_Events`: ids, names, date, sport, then its field values. It follows the
// row options of the view's parameters (the date's standard form).
class CEventViewRow : public CBaseViewRow {
public:
    // The store's field list of events.
    static constexpr uint32_t kFieldKind = 1;

    // The event is not owned.
    CEventViewRow(CBaseEvent* event, const CParameters& parameters);
    ~CEventViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    CBaseEvent* m_event;
};
