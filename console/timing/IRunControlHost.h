#pragma once

#include <cstdint>

class CRun;
class QWidget;

// The windows the run control opens while it flags or stops a run: the stop dialog and the
// timing page that shows the next run. The run control dialog is the host in the console; tests
// script it. User interface thread.
class IRunControlHost {
public:
    virtual ~IRunControlHost() = default;

    // The owner of the run control's message boxes (may be null).
    virtual QWidget* GetMessageOwner() = 0;
    // Asks, modally, whether the run is to be stopped. True on OK; nextRunId then holds the run
    // the operator chose to start with a warm-up flag, or 0 for none.
    virtual bool ConfirmStop(CRun& run, uint32_t& nextRunId) = 0;
    // Shows the run on the timing page (the next run after a stop).
    virtual void OpenRun(CRun& run) = 0;
};
