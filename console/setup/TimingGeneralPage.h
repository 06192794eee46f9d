/*
 * A settings page over a TimingRulesPageModel that it refers to but does not own, so the model
 * must outlive it; ShowValues loads the controls from the model again.
 */
#pragma once

#include "console/setup/SettingsPage.h"

class TimingRulesPageModel;

// "Dozeze": the six system-wide timing rules.
class CTimingGeneralPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14772;
    enum ControlId : int {
        kDnfId = 1000,
        kDnfChoiceId,
        kBestInPitId,
        kTieChoiceId,
        kSectionsUnderRedId,
        kRemoteTimingId,
    };

    CTimingGeneralPage(TimingRulesPageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    TimingRulesPageModel& m_model;
};
