#pragma once

#include "console/setup/SettingsPage.h"

#include <optional>

class WarningLevelsPageModel;
struct SettingsRefusal;

// "Warning levels": the hit count and signal strength levels the server grades passings
// against. Leaving an edited field checks its group at once and keeps the focus there on a
// refusal; Restore defaults fills in the defaults.
class CWarningLevelsPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14781;
    enum ControlId : int {
        kHitGroupId = 1000,
        kStrengthGroupId,
        kRestoreId,
        kFirstFieldId = 1010,  // the model's fields in order
        kFirstLabelId = 1020,
    };

    CWarningLevelsPage(WarningLevelsPageModel& model, QWidget* parent);

    void ShowValues() override;
    // Shows a refusal in a message box with the error icon.
    static void ShowRefusal(QWidget* owner, const SettingsRefusal& refusal);

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static unsigned RegisterTemplate();

    WarningLevelsPageModel& m_model;
};
