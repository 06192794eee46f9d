#pragma once

#include "console/setup/SettingsPage.h"

class OvalDefaultsPageModel;
class QButtonGroup;

// "Oval defaults": oval features, the line-up generated under a yellow or red flag, and
// sandbagging with its time.
class COvalDefaultsPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14775;
    enum ControlId : int {
        kOvalId = 1000,
        kMethodLabelId,
        kBackId,
        kRaceId,
        kSchemeLabelId,
        kTrackOrderId,
        kResultId,
        kSandbaggingId,
        kTimeId,
        kNoteId,
    };

    COvalDefaultsPage(OvalDefaultsPageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    static void Choose(QButtonGroup& group, int choice);

    OvalDefaultsPageModel& m_model;
    QButtonGroup* m_methods = nullptr;
    QButtonGroup* m_schemes = nullptr;
};
