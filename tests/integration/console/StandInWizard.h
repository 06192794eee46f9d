#pragma once

#include <functional>
#include <string>
#include <vector>

// A wizard of the editing subsystems as the console's dialog helper opens it, standing in for
// one not built yet: the wizard frame with one step, run modally until the operator finishes or
// cancels it, or the console cancels every modal dialog. It is registered with the dialog
// factory under the class name while the object lives. User interface thread.
class StandInWizard {
public:
    explicit StandInWizard(std::string className);
    ~StandInWizard();
    StandInWizard(const StandInWizard&) = delete;
    StandInWizard& operator=(const StandInWizard&) = delete;

    // Runs once the wizard's modal loop has started, as the operator's world goes on meanwhile.
    std::function<void()> whileShown;
    // What each showing's DoModal returned, in order.
    const std::vector<int>& Results() const { return m_results; }
    bool IsShown() const { return m_shown; }

private:
    friend class StandInWizardDialog;

    std::string m_className;
    std::vector<int> m_results;
    bool m_shown = false;
};
