/*
 * Gives the wizard pages their titles, looked up from the language keys at each call, and their
 * answers.
 */
#include "console/exchange/PassingImportPage.h"

#include "console/exchange/PassingImport.h"
#include "core/foundation/Languages.h"

// The keys are kept as pointers, so they must outlive the page, as string literals do.
CPassingImportPage::CPassingImportPage(unsigned templateId, PassingImportPages::Page page,
                                       const char* titleKey, const char* subtitleKey,
                                       CPassingImport& importer, QWidget* parent)
    : CZelWizardPageCallback(templateId, parent),
      m_importer(importer),
      m_page(page),
      m_titleKey(titleKey),
      m_subtitleKey(subtitleKey) {}

std::string CPassingImportPage::GetTitle() {
    return CLanguages::CurrentText(m_titleKey);
}

std::string CPassingImportPage::GetSubtitle() {
    return CLanguages::CurrentText(m_subtitleKey);
}

// Reads the busy flag afresh, so the answers change once the worker is done.
PassingImportPages::Answers CPassingImportPage::Answers() const {
    return PassingImportPages::AnswersOf(m_page, m_importer.IsBusy());
}
