/*
 * Declares a settings page that stores no mode itself: the model holds the choice, and the page
 * shows it and passes clicks on.
 */
#pragma once

#include "console/setup/SettingsPage.h"

class QButtonGroup;
class TransponderUsagePageModel;

// "Transponder settings": how the several transponders of one competitor are used.
class TransponderSettingsPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14776;
    enum ControlId : int {
        kGroupId = 1000,
        kAutomaticId,
        kAutomaticNoteId,
        kManualId,
        kManualNoteId,
        kDriverIdId,
        kDriverIdNoteId,
        kChangeNoteId,
    };

    TransponderSettingsPage(TransponderUsagePageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    // Held by reference, so the model has to outlive the page.
    TransponderUsagePageModel& m_model;
    // Null until OnInitDialog creates it, so ShowValues must not run earlier.
    QButtonGroup* m_modes = nullptr;
};
