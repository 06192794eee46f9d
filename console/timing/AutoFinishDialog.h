#pragma once

#include "console/timing/OperatorQueueDialog.h"
#include "console/timing/TimingComponent.h"

#include <memory>

class AutoFinishModel;
class CRun;

// "Auto Finish": a small white window that pops up over the console near the end of a run that
// finishes by itself, with the seconds or the laps left (AutoFinishModel holds the rules), and
// lets the operator add or remove a lap or switch auto finish off. It stands over a running
// modal dialog without closing it, and hides when no prompt applies or the run closes.
// User interface thread.
class CAutoFinishDialog : public COperatorQueueDialog, public CTimingComponent {
public:
    static constexpr unsigned kTemplateId = 14536;
    static constexpr int kCancelId = 2;
    static constexpr int kPlusId = 14506;
    static constexpr int kLineId = 14507;
    static constexpr int kMinusId = 14508;
    static constexpr int kCounterId = 14509;
    static constexpr int kPictureId = 14511;
    static constexpr int kRunLineId = 14687;
    static constexpr int kPicture = 14551;

    explicit CAutoFinishDialog(QWidget* parent = nullptr);
    ~CAutoFinishDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;

    AutoFinishModel& GetModel() { return *m_model; }

protected:
    void OnInitDialog() override;
    // Enter and Escape do nothing.
    void OnOK() override {}
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;

private:
    static unsigned RegisterTemplate();
    AutoFinishModel& Model();
    void Refresh();
    void ShowPrompt();
    void HidePrompt();

    std::unique_ptr<AutoFinishModel> m_model;
};
