#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CLeaderView;
struct CNewLeader;

// One spell in the lead: the change of leader that began it and the one that ended it (none for
// the current leader). Both are the result table's; neither is owned.
//
// Used on the result manager's thread.
class CLeaderViewRow : public CBaseResultViewRow {
public:
    CLeaderViewRow(uint32_t rowId, CLeaderView& view, const CNewLeader& leader,
                   const CNewLeader* next);
    ~CLeaderViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    const CNewLeader& m_leader;
    const CNewLeader* m_next;
};
