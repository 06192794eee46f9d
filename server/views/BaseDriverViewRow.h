#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CDriverResult;

// One driver of a competitor: its driver result (the result row's; not owned) and the order kind
// of its view. Names are written as they stand.
//
// Used on the result manager's thread.
class CBaseDriverViewRow : public CBaseViewRow {
public:
    CBaseDriverViewRow(uint32_t rowId, int orderKind, CDriverResult& driver);
    ~CBaseDriverViewRow() override;

    // Best lap time, speed, lap and time of day, second-best lap time, speed and lap.
    void PutDriverLaptimeCells();
    // The competitor's cells naming the driver, the lap-time cells, the laps and the total time.
    void PutDriverCells(CBaseDataCommInterface* data);

    CDriverResult& GetDriver() const { return m_driver; }
    int GetOrderKind() const { return m_orderKind; }

private:
    int m_orderKind;
    CDriverResult& m_driver;
};
