#pragma once

#include "console/ui/ZelDialog.h"

#include <memory>

class CRMComm;
class CRMLapProgressBar;
class CRun;
class CTimingManager;
class QTimer;
class SingleCarModel;

// The single-car qualifying panel above the lap chart: the car on track with its number, name,
// last and best lap and laps to go, a bar that shows how far it has come on its lap, one button
// per flag, the two boxes for the automatic finish and warm-up flags (kept in the profile) and
// the choice of another qualifier. SingleCarModel holds the rules. The lap chart view makes it
// and hands it each run; only single-car runs are shown. User interface thread.
class CSingleCarQualifyingDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 14546;
    static constexpr int kHeaderId = 14618;
    static constexpr int kWarmupId = 14656;
    static constexpr int kGreenId = 14590;
    static constexpr int kFinishId = 14587;
    static constexpr int kStopId = 14648;
    static constexpr int kLastLabelId = 14609;
    static constexpr int kLastId = 14610;
    static constexpr int kBestLabelId = 14574;
    static constexpr int kBestId = 14575;
    static constexpr int kLapsLabelId = 14606;
    static constexpr int kLapsId = 14608;
    static constexpr int kExpectedLabelId = 14646;
    static constexpr int kFinishBoxId = 14601;
    static constexpr int kWarmupBoxId = 14602;
    static constexpr int kQualifierId = 14639;
    static constexpr int kProgressId = 11363;
    static constexpr int kProgressPicture = 14517;

    explicit CSingleCarQualifyingDialog(QWidget* parent = nullptr);
    ~CSingleCarQualifyingDialog() override;

    // Once, by the lap chart view; the manager gives the flags (may be null).
    void Init(CRMComm* comm, CTimingManager* manager);
    // Shows a single-car run; any other run leaves the panel as it is.
    void OpenRun(CRun* run);
    // Lets the run go and hides.
    void ClearRun();

    SingleCarModel& GetModel() { return *m_model; }
    CRMLapProgressBar& GetProgressBar() const;
    // Whether the progress marker's next step is due.
    bool IsProgressTimerActive() const;
    // The "Select Other Qualifier" menu below its button.
    void OnSelectQualifier();

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void Show();
    void LayOut();

    std::unique_ptr<SingleCarModel> m_model;
    CTimingManager* m_manager = nullptr;
    QTimer* m_timer;  // child
    bool m_started = false;
};
