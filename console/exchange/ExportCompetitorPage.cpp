/*
 * Holds what the competitor export pages have in common: the shared settings, the comm pointer and
 * the text keys, which are translated each time the frame asks for a title or subtitle.
 */
#include "console/exchange/ExportCompetitorPage.h"

#include "core/foundation/Languages.h"

// The keys are kept as bare pointers, so they must outlive the page, as string literals do.
CExportCompetitorPage::CExportCompetitorPage(unsigned templateId, const char* titleKey,
                                             const char* subtitleKey, bool last, CRMComm* comm,
                                             CExportCompetitorData& data, QWidget* parent)
    : CZelWizardPageCallback(templateId, parent),
      m_comm(comm),
      m_data(data),
      m_titleKey(titleKey),
      m_subtitleKey(subtitleKey),
      m_last(last) {}

std::string CExportCompetitorPage::GetTitle() {
    return CLanguages::CurrentText(m_titleKey);
}

std::string CExportCompetitorPage::GetSubtitle() {
    return CLanguages::CurrentText(m_subtitleKey);
}
