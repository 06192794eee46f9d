#pragma once

#include <string>

// What the wizard asks of its current step. CZelWizardPageCallback answers it for a page window;
// WizardNavigator walks the steps through it, so the walking rules need no widgets.
class IWizardPage {
public:
    virtual ~IWizardPage() = default;

    // True: the step is passed over when moving forward or back.
    virtual bool IsPageSkipped() { return false; }
    // Told on every change of step whether this step becomes the shown one.
    virtual void ActivatePage(bool current) = 0;
    // Before Next or Finish leaves the step: the step stores its values; false keeps it.
    virtual bool OnLeavePage() { return true; }
    virtual bool CanGoBack() = 0;
    // Enables Next or Finish, and is asked again before the step is left.
    virtual bool CanGoNext() = 0;
    virtual bool CanCancel() = 0;
    // True: Next reads Finish and ends the wizard.
    virtual bool IsFinishPage() { return false; }
    // Polled every 100 ms; true moves the wizard on by itself.
    virtual bool OnWizardTimer() { return false; }
    virtual std::string GetTitle() = 0;
    virtual std::string GetSubtitle() = 0;
};
