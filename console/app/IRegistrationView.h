#pragma once

#include "console/app/IFramePane.h"

#include <cstdint>
#include <string>

class CMain;
class CRMComm;
class CZelListCtrl;

// The right pane of the registration page's frame: the competitors of an event, group or run.
class IRegistrationView : public IFramePane {
public:
    virtual void Init(CMain* module, CRMComm* comm) = 0;
    // Lists the competitors of the id, narrowed to the class filter when it names a class.
    virtual void SetSelection(uint32_t id, const std::string& classFilter) = 0;
    // The event, group or run whose competitors the list shows.
    virtual uint32_t GetOwnerId() const = 0;
    virtual CZelListCtrl* GetCompetitorList() = 0;
    virtual void PrintCompetitors() = 0;
    // The competitor list shows icons (true) or details.
    virtual bool IsIconView() const = 0;
    virtual void SetIconView(bool iconView) = 0;
};
