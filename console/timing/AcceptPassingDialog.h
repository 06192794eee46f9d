#pragma once

#include "console/timing/LapRowIdQueue.h"
#include "console/timing/OperatorQueueDialog.h"
#include "console/timing/TimingComponent.h"

#include <cstdint>

class CRun;

// "Short lap time detected": asks, passing by passing, whether a lap the server marked shorter
// than the run's minimum lap time is to be deleted (Yes) or kept as marked (No). It queues such
// passings as they arrive (see ShortLapRule), by id, and pops up over whatever is open. Cancel
// forgets the waiting passings and sends nothing. User interface thread.
class CAcceptPassingDialog : public COperatorQueueDialog, public CTimingComponent {
public:
    static constexpr unsigned kTemplateId = 14533;
    static constexpr int kPictureId = 14503;
    static constexpr int kQuestionId = 14504;
    static constexpr int kLapTimeId = 14502;
    static constexpr int kYesId = 14505;
    static constexpr int kNoId = 14501;

    explicit CAcceptPassingDialog(QWidget* parent = nullptr);
    ~CAcceptPassingDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;

    LapRowIdQueue& GetQueue() { return m_queue; }
    // Deletes the passing shown, then shows the next.
    void Yes();
    // Keeps the passing shown as it is, then shows the next.
    void No();

protected:
    void OnInitDialog() override;
    // Enter does not close the dialog.
    void OnOK() override {}
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    int64_t MinimumLapTime() const;
    void Refresh();

    uint32_t m_runId = 0;
    LapRowIdQueue m_queue;
};
