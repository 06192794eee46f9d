#pragma once

#include "console/timing/TimingComponent.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>

class CRMComm;
class CRMRunComboBox;
class CRun;
class QCheckBox;

// "Confirm Stop Run": asks whether the run is to be stopped and offers to start the next run of
// the schedule with a warm-up flag at the same moment. The check box's state is kept in the
// profile ("Dozeze"/"SelectNext"); the combo lists the runs of the run's top-level event,
// scheduled when "Dozeze"/"ShowSchedule" says so, starting at the run after the stopped one.
// After OK, GetNextRunId names the run to start, or 0. User interface thread.
class CStopRunDialog : public CZelDialog, public CTimingComponent {
public:
    static constexpr unsigned kTemplateId = 14680;
    static constexpr int kPictureId = 14703;
    static constexpr int kTextId = 14598;
    static constexpr int kSelectNextId = 14719;
    static constexpr int kRunComboId = 14633;
    static constexpr int kStopPicture = 14562;

    // Neither is owned; the run is held by id.
    CStopRunDialog(CRMComm* comm, CRun* run, QWidget* parent = nullptr);
    ~CStopRunDialog() override;

    uint32_t GetNextRunId() const { return m_nextRunId; }
    QCheckBox& SelectNext() const;
    CRMRunComboBox& RunCombo() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm;
    uint32_t m_runId;
    uint32_t m_nextRunId = 0;
};
