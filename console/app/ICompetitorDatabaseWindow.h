#pragma once

#include "console/app/IFramePane.h"

#include <cstdint>

class CMain;
class CRMComm;

// The competitor database window the registration page shows over itself: the competitors of
// the database, added from there to the group or run the page has selected.
class ICompetitorDatabaseWindow : public IFramePane {
public:
    virtual void Init(CMain* module, CRMComm* comm) = 0;
    // The group or run the window adds competitors to; 0xFFFFFFFF: none.
    virtual void SetTarget(uint32_t id) = 0;
    // The connection's data is ready again.
    virtual void Refresh() = 0;
};
