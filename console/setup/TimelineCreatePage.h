#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CTrackConfigurationItem;

// The track wizard's last page for a new track: it waits until the server has added the track
// and the configuration, the settings and the track records have gone to it, then ends the
// wizard by itself. Cancel opens only once the server is late.
class CTimelineCreatePage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 13551;
    enum ControlId : int { kWaitId = 1001 };

    // Not owned; it outlives the page.
    explicit CTimelineCreatePage(CTrackConfigurationItem* item, QWidget* parent = nullptr);

    // IWizardPage
    void ActivatePage(bool current) override;
    bool CanGoBack() override { return false; }
    // Finish waits for the track: the wizard ends by itself once it is there.
    bool CanGoNext() override;
    bool CanCancel() override;
    bool IsFinishPage() override { return true; }
    bool OnWizardTimer() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override;

private:
    static unsigned RegisterTemplate();
    bool IsCreated() const;

    CTrackConfigurationItem* m_item;
};
