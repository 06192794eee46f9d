#pragma once

#include "console/setup/SettingsPage.h"

class CameraPageModel;

// "Camera integration": the base address of the Al Kamel finish-camera system.
class CameraIntegrationPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14780;
    enum ControlId : int { kGroupId = 1000, kHostId };

    CameraIntegrationPage(CameraPageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CameraPageModel& m_model;
};
