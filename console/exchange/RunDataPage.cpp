/*
 * Looks both texts up on each call, so the key strings are kept as plain pointers and have to
 * outlive the page.
 */
#include "console/exchange/RunDataPage.h"

#include "core/foundation/Languages.h"

RunDataPage::RunDataPage(unsigned templateId, const char* titleKey, const char* subtitleKey,
                         QWidget* parent)
    : CZelWizardPageCallback(templateId, parent),
      m_titleKey(titleKey),
      m_subtitleKey(subtitleKey) {}

std::string RunDataPage::GetTitle() {
    return CLanguages::CurrentText(m_titleKey);
}

std::string RunDataPage::GetSubtitle() {
    return CLanguages::CurrentText(m_subtitleKey);
}
