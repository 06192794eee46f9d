#pragma once

#include "console/setup/SettingsPage.h"

class StartingGridPageModel;

// "Starting grid": the default layout of a starting grid. The ordering and pole position are
// pairs of toggles of which exactly one is pressed.
class CStartingGridPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14774;
    enum ControlId : int {
        kAscendId = 1000,
        kDescendId,
        kLeftId,
        kRightId,
        kOddRowsId,
        kEvenRowsId,
        kPositionsId,
    };

    CStartingGridPage(StartingGridPageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    StartingGridPageModel& m_model;
};
