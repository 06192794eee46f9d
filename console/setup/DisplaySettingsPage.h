#pragma once

#include "console/setup/SettingsPage.h"

class DisplayUnitsPageModel;

// "Display settings": the unit in which the consoles show temperatures.
class CDisplaySettingsPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14777;
    enum ControlId : int { kTemperatureId = 1000 };

    CDisplaySettingsPage(DisplayUnitsPageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    DisplayUnitsPageModel& m_model;
};
