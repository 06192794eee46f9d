#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

// What the run-definition wizards' pages share: the title and sub-title from language keys.
class RunDataPage : public CZelWizardPageCallback {
public:
    RunDataPage(unsigned templateId, const char* titleKey, const char* subtitleKey,
                QWidget* parent = nullptr);

    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    // Enter and Escape inside the page do nothing here.
    void OnOK() override {}
    void OnCancel() override {}

private:
    const char* m_titleKey;
    const char* m_subtitleKey;
};
