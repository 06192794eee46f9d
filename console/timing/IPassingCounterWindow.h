#pragma once

#include "console/app/IFramePane.h"

// The passing counter as the timing page holds it: a window the page shows and hides beside the
// race, and F12 sets back to zero. Made through the dialog factory by the monitoring windows.
// User interface thread.
class IPassingCounterWindow : public IFramePane {
public:
    virtual void ResetCounter() = 0;
};
