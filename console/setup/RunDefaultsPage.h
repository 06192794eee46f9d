#pragma once

#include "console/setup/SettingsPage.h"

class RunDefaultsPageModel;

// "Run defaults": a read-only summary of the default run with the button that opens the run
// dialog on it, and the text printouts show for competitors who miss the qualification
// requirements.
class CRunDefaultsPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14773;
    enum ControlId : int { kListId = 1000, kEditId, kClassifiedId };

    CRunDefaultsPage(RunDefaultsPageModel& model, QWidget* parent);
    ~CRunDefaultsPage() override;

    void ShowValues() override;
    // Refills the summary's value column.
    void ShowRows();
    // The Edit button: the run dialog on the default run.
    void OnEdit();

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    RunDefaultsPageModel& m_model;
};
