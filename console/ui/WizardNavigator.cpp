/*
 * Moves an index through the list of steps and tells the view what to show. Button presses and the
 * poll both end in GoToNextPage or OnBack, which change the index, then call ShowPage and
 * UpdateButtons in that order.
 */
#include "console/ui/WizardNavigator.h"

#include "console/ui/IWizardPage.h"
#include "console/ui/IWizardView.h"
#include "core/foundation/Languages.h"

IWizardPage* WizardNavigator::GetCurrentPage() const {
    if (m_current < 0 || m_current >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(m_current)];
}

void WizardNavigator::GoToNextPage(bool explicitMove) {
    IWizardPage* page = GetCurrentPage();
    if (!page)
        return;
    // A poll-driven move off a step before the last one passes by these questions.
    if (explicitMove || IsLast()) {
        if (!page->OnLeavePage() || !page->CanGoNext())
            return;
        if (page->IsFinishPage() || IsLast()) {
            m_view.FinishWizard();
            return;
        }
    }
    ++m_current;
    // The loop stops at the last step, which is shown even if it wants to be skipped. With steps 0
    // to 3 and 1 and 2 skipped, Next on 0 leads to 3.
    while (!IsLast() && m_pages[static_cast<size_t>(m_current)]->IsPageSkipped())
        ++m_current;
    ShowPage();
    UpdateButtons();
}

void WizardNavigator::OnBack() {
    if (m_current == 0) {
        m_view.CancelWizard();
        return;
    }
    --m_current;
    // Likewise, going back stops at step 0 without asking whether it is skipped.
    while (m_current > 0 && m_pages[static_cast<size_t>(m_current)]->IsPageSkipped())
        --m_current;
    ShowPage();
    UpdateButtons();
}

void WizardNavigator::ShowPage() {
    IWizardPage* current = GetCurrentPage();
    if (!current)
        return;
    for (IWizardPage* page : m_pages)
        page->ActivatePage(page == current);
    m_view.ShowPageWindow(static_cast<size_t>(m_current), current->GetTitle(),
                          current->GetSubtitle());
}

void WizardNavigator::UpdateButtons() {
    IWizardPage* page = GetCurrentPage();
    if (!page)
        return;
    const bool back = m_current > 0 && page->CanGoBack();
    const bool next = page->CanGoNext();
    m_view.EnableButtons(back, next, page->CanCancel());
    std::string caption;
    // A lone step shows OK and no Back button, whether or not it is a finish step.
    if (m_pages.size() == 1) {
        m_view.HideBackButton();
        caption = CLanguages::CurrentText("lgButton_OK");
    } else {
        caption =
            CLanguages::CurrentText(page->IsFinishPage() ? "lgButton_Finish" : "lgButton_Wiz_Next");
    }
    if (m_view.GetNextCaption() != caption)
        m_view.SetNextCaption(caption);
}

void WizardNavigator::OnWizardTick() {
    UpdateButtons();
    // Fetched after the buttons are updated; a true answer from the timer moves on as a
    // non-explicit step.
    IWizardPage* page = GetCurrentPage();
    if (page && page->OnWizardTimer())
        GoToNextPage(false);
}
