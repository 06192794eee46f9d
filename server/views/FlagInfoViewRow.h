#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CLapRow;

// One flag of `lgView_FlagInfo`: its name, begin, end and duration, the leader's laps then and
// during it, whether it was deleted and its flag word. Neither lap row is owned; the view
// rebuilds its rows before the run's flag rows change.
class CFlagInfoViewRow : public CBaseViewRow {
public:
    // The next flag may be null: the flag still stands.
    CFlagInfoViewRow(uint32_t rowId, const CLapRow* flagRow, const CLapRow* nextFlagRow);
    ~CFlagInfoViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    const CLapRow* m_flagRow;
    const CLapRow* m_nextFlagRow;
};
