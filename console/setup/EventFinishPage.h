#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CEventItem;

// The event wizard's last page: shown, it sends the event; Finish opens once the server has
// confirmed it. While the server is late Cancel opens, which gives the wait up.
class CEventFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 13538;
    enum ControlId : int { kDoneId = 1000, kWaitId = 1001 };

    // Not owned; it outlives the page.
    explicit CEventFinishPage(CEventItem* item, QWidget* parent = nullptr);

    // IWizardPage
    void ActivatePage(bool current) override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    // Once overdue, or when the event could not be sent at all.
    bool CanCancel() override;
    bool IsFinishPage() override { return true; }
    bool OnWizardTimer() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override { return {}; }

private:
    static unsigned RegisterTemplate();
    void ShowState();

    CEventItem* m_item;
    bool m_sent = false;
};
