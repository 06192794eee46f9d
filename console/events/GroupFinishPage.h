#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CGroupItem;

// The group wizard's last page: showing it creates the group, whose runs follow once the server
// has added it; Finish waits for that. The operator chooses whether another group follows.
class CGroupFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 11138;
    enum ControlId : int { kAnotherId = 1001, kFinishedId = 1002, kNoteId = 1003, kWaitId = 1004 };

    // Not owned; it outlives the page.
    explicit CGroupFinishPage(CGroupItem* item, QWidget* parent = nullptr);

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

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CGroupItem* m_item;
};
