#pragma once

#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <string>

class QRadioButton;
class QTimeEdit;

// "Modify the start time" of one run of the schedule: the group and run names, the new time of
// day (minutes, on the locale's clock) and whether only this run moves or the rest of its day
// with it. The first is chosen when it opens. User interface thread.
class CRunScheduleSettingsDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10110;
    static constexpr int kRescheduleId = 10184;
    static constexpr int kThisRunOnlyId = 10185;
    static constexpr int kCaptionId = 10186;
    static constexpr int kTimeId = 10187;
    static constexpr int kTimeLabelId = 10188;

    explicit CRunScheduleSettingsDialog(QWidget* parent = nullptr);
    ~CRunScheduleSettingsDialog() override;

    // Before DoModal: the run's start time (seconds since 1970) and its "group - run" text.
    void SetData(int64_t start, const std::string& caption);

    // After OK: the time of day chosen, in seconds from local midnight, and whether the rest of
    // the day moves with it.
    int64_t GetSecondsOfDay() const { return m_secondsOfDay; }
    bool IsReschedule() const { return m_reschedule; }

    QTimeEdit& TimeEdit() const;
    QRadioButton& RescheduleButton() const;
    QRadioButton& ThisRunOnlyButton() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    int64_t m_start = 0;
    std::string m_caption;
    int64_t m_secondsOfDay = 0;
    bool m_reschedule = false;
};
