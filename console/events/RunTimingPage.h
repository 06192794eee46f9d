#pragma once

#include "console/events/RunPage.h"

class CUTF8ComboBox;
class CZelDateTimeCtrl;
class QCheckBox;

// The Dozeze page: how passings are counted. The start method, the first passing rule (the
// green-flag rule only for a start on the flag), the minimum lap time and the red-flag and copy
// boxes, written into the run's flags as RunFlagCodec says, with the red-flag deletion's log
// line on every save. User interface thread.
class CRunTimingPage : public RunPage {
public:
    static constexpr unsigned kTemplateId = 15241;
    static constexpr int kStartMethodId = 15242;
    static constexpr int kFirstPassingId = 15243;
    static constexpr int kMinimumLapTimeId = 15244;
    static constexpr int kCountLapsDuringRedId = 15245;
    static constexpr int kAllSectionTimesId = 15246;
    static constexpr int kStopClockDuringRedId = 15247;
    static constexpr int kDeletePassingsDuringRedId = 15248;
    static constexpr int kDontCopyFromGroupId = 15249;

    CRunTimingPage(IRunDialog& dialog, RunDialogModel& model, std::string title, QWidget* parent);

    void LoadFromRun() override;
    void SaveToRun(CModifyRun& run) override;

    CUTF8ComboBox& StartMethodCombo() const;
    CUTF8ComboBox& FirstPassingCombo() const;
    CZelDateTimeCtrl& MinimumLapTime() const;
    QCheckBox& Box(int id) const;

private:
    static unsigned RegisterTemplate();
    // The first passing list again for the start method, keeping the selection it can.
    void RefillFirstPassing();
};
