#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>
#include <string>

class CBaseRun;

// One run of `lgView_Runs`: its settings and state bits, the names of the events it belongs to,
// then its field values. It follows the row options of the view's parameters (the date's
// standard form).
class CRunViewRow : public CBaseViewRow {
public:
    // The store's field list of runs.
    static constexpr uint32_t kFieldKind = 2;

    // The run is not owned.
    CRunViewRow(CBaseRun* run, const CParameters& parameters);
    ~CRunViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    // The names of the event and the events above it, the event first, joined with ", ". The
    // walk ends at a parent the store lacks and where the parents run round a loop; the store
    // reports the loop.
    static std::string GetEventChainText(CBaseDataCommInterface* data, uint32_t eventId);

private:
    CBaseRun* m_run;
};
