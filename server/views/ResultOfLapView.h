#pragma once

#include "server/views/SnapshotResultView.h"

#include <cstdint>
#include <string>

// The standings as they were when the leader completed a given lap (LeadLap): each shown
// competitor with the lap it was on then, its total time, and its differences to the first and
// to the competitor above.
//
// Used on the result manager's thread.
class CResultOfLapView : public CSnapshotResultView {
public:
    CResultOfLapView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CResultOfLapView() override;

    bool DefineColumns() override;
    bool Rebuild() override;

    uint16_t GetLeadLap() const { return m_leadLap; }

private:
    uint16_t m_leadLap = 0;
    std::string m_classFilter;
};
