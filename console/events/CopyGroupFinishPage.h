#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CCopyGroupItem;

// The copy group wizard's last page: showing it starts the copy; Finish waits until every
// group, run and merge is done, and leaving reports the merges that could not be copied.
class CCopyGroupFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11132;
    enum ControlId : int { kTextId = 1001, kWaitId = 1002 };

    // Not owned; it outlives the page.
    explicit CCopyGroupFinishPage(CCopyGroupItem* item, QWidget* parent = nullptr);

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    // Only once the server is overdue: Cancel then gives up waiting.
    bool CanCancel() override;
    bool IsFinishPage() override { return true; }
    bool OnWizardTimer() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override;

private:
    static unsigned RegisterTemplate();

    CCopyGroupItem* m_item;
    bool m_started = false;
};
