#pragma once

#include <cstddef>
#include <string>

// What WizardNavigator has the wizard's window do: show a step, set the buttons, end.
class IWizardView {
public:
    virtual ~IWizardView() = default;

    // Shows the step of the index and hides the others, puts its title and subtitle into the
    // header and disables Back and Next until the buttons are updated.
    virtual void ShowPageWindow(size_t index, const std::string& title,
                                const std::string& subtitle) = 0;
    virtual void EnableButtons(bool back, bool next, bool cancel) = 0;
    virtual void HideBackButton() = 0;
    virtual std::string GetNextCaption() const = 0;
    virtual void SetNextCaption(const std::string& caption) = 0;
    // Ends the wizard as finished (IDOK).
    virtual void FinishWizard() = 0;
    // Ends the wizard as cancelled (IDCANCEL); the steps are not asked.
    virtual void CancelWizard() = 0;
};
