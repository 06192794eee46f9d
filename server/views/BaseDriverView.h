#pragma once

#include "server/views/SnapshotResultView.h"

#include <cstdint>
#include <memory>

class CBaseDriverViewRow;
class CDriverResult;

// The base of the views with one row per driver of every competitor of a run, made from the
// driver results the result engine keeps per competitor. Its order kind comes from SortType
// alone, or from the run's type, without the class orders.
//
// Used on the result manager's thread.
class CBaseDriverView : public CSnapshotResultView {
public:
    CBaseDriverView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CBaseDriverView() override;

    bool DefineColumns() override;
    bool Rebuild() override { return BuildRows(); }

    // All rows again, numbered 1, 2, 3 ... in the order of the result rows and their drivers;
    // false, with the rows as they were, when the order kind has no result rows.
    virtual bool BuildRows();
    // The row of one driver result, with its running number.
    virtual std::unique_ptr<CBaseDriverViewRow> CreateRow(uint32_t number,
                                                          CDriverResult& driver) = 0;

    int GetDriverOrderKind() const { return m_driverOrderKind; }

protected:
    // The columns of a driver's cells: the competitor (extended), lap times, laps, total time.
    void AddDriverCellColumns();

private:
    int m_driverOrderKind = kRaceOrder;
};
