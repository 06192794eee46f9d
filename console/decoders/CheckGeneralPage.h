#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CCheckSystemItem;
class CUTF8Edit;

// The check-system wizard's first page: what the check does, and the test transponder's number,
// which must lie above the reserved numbers before the wizard moves on. User interface thread.
class CCheckGeneralPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16555;
    static constexpr int kInformationId = 16586;
    static constexpr int kTransponderId = 16542;
    static constexpr int kTransponderChars = 9;

    // Not owned.
    explicit CCheckGeneralPage(CCheckSystemItem* check, QWidget* parent = nullptr);

    CUTF8Edit& TransponderEdit() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FocusTransponder();

    CCheckSystemItem* m_check;
};
