#pragma once

#include <cstddef>
#include <vector>

class IWizardPage;
class IWizardView;

// The walk through a wizard's steps: which step is shown, when a step may be left, which steps
// are passed over, when the wizard ends, and how the Back, Next and Cancel buttons look. It owns
// neither the steps nor the view. Widget-free; CZelWizardDialog drives it from its buttons and
// its 100 ms poll. User interface thread.
class WizardNavigator {
public:
    explicit WizardNavigator(IWizardView& view) : m_view(view) {}

    // Appends a step; the order of the calls is the order of the steps.
    void AddPage(IWizardPage& page) { m_pages.push_back(&page); }
    size_t GetPageCount() const { return m_pages.size(); }
    int GetCurrentIndex() const { return m_current; }
    // Null when the wizard has no steps.
    IWizardPage* GetCurrentPage() const;

    // Next (explicit: the button or Enter) or the step's own wish to move on (the poll). An
    // explicit move, and any move off the last step, asks the step OnLeavePage and CanGoNext
    // first; a finish step or the last step then ends the wizard.
    void GoToNextPage(bool explicitMove);
    // Back: one step back, passing over skipped steps; on the first step it cancels the wizard.
    void OnBack();
    // Tells every step whether it is the shown one, then has the view show the current one.
    void ShowPage();
    // Button enabling and the Next caption, from the current step's answers. The caption is set
    // only when it differs, so the poll never makes the button flicker.
    void UpdateButtons();
    // The 100 ms poll: UpdateButtons, then the current step's OnWizardTimer.
    void OnWizardTick();

private:
    bool IsLast() const { return m_current + 1 >= static_cast<int>(m_pages.size()); }

    IWizardView& m_view;
    std::vector<IWizardPage*> m_pages;
    int m_current = 0;
};
