#pragma once

#include "console/timing/IRunControlHost.h"
#include "console/timing/RunControl.h"
#include "console/timing/TimingComponent.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <functional>
#include <memory>

class CRun;

// The run control of the timing window: a hidden window among the timing manager's components
// that owns the restart question and the stop dialog, and hands the open run, the timing keys
// (F5 to F10) and the flag buttons to its RunControl. User interface thread.
class CRunControlDialog : public CZelDialog, public CTimingComponent, public IRunControlHost {
public:
    static constexpr unsigned kTemplateId = 14545;

    // The parent owns the message boxes and the stop dialog.
    explicit CRunControlDialog(QWidget* parent = nullptr);
    ~CRunControlDialog() override;

    // CTimingComponent.
    void SetRun(CRun* run) override;
    void ClearRun() override;
    void OnKeyCommand(uint32_t key, int64_t timeUs) override;
    // A flag button or menu command: the flag now, through the guard.
    void OnFlagCommand(uint8_t colour, uint8_t kind) override;

    // A flag button or menu command: the flag now, unless a flag operation is under way.
    RunControl::Outcome AddFlagGuarded(uint32_t colour, uint32_t kind,
                                       int64_t timeUs = RunControl::kNoTime);
    RunControl::Outcome AddManualPassing(int64_t timeUs);

    // How the next run is shown after a stop that starts it; without one, the timing manager
    // opens it.
    void SetOpenRunHandler(std::function<void(CRun&)> handler) { m_openRun = std::move(handler); }
    // The run control, made on first use with the comm the manager gave.
    RunControl& Control();

    // IRunControlHost.
    QWidget* GetMessageOwner() override;
    bool ConfirmStop(CRun& run, uint32_t& nextRunId) override;
    void OpenRun(CRun& run) override;

private:
    static unsigned RegisterTemplate();

    std::unique_ptr<RunControl> m_control;
    std::function<void(CRun&)> m_openRun;
};
