#pragma once

#include "console/setup/SettingsPage.h"

class J6SwitchesPageModel;

// "J6 settings": exporting the active run's competitors to the J6 appliance platform and the
// passing trigger. A switch whose state the server has not reported stays disabled.
class CJ6Page : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14778;
    enum ControlId : int { kExportId = 1000, kTriggerId };

    CJ6Page(J6SwitchesPageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    J6SwitchesPageModel& m_model;
};
