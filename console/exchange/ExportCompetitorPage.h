#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CExportCompetitorData;
class CRMComm;

// What the competitor export wizard's pages share: the comm facade, the settings the last page
// writes, and the answers of a page that is or is not the last one.
class CExportCompetitorPage : public CZelWizardPageCallback {
public:
    // Neither is owned; the wizard's frame holds them for the pages' life.
    CExportCompetitorPage(unsigned templateId, const char* titleKey, const char* subtitleKey,
                          bool last, CRMComm* comm, CExportCompetitorData& data,
                          QWidget* parent = nullptr);

    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return !m_last; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return !m_last; }
    bool IsFinishPage() override { return m_last; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    CRMComm* m_comm;
    CExportCompetitorData& m_data;

private:
    const char* m_titleKey;
    const char* m_subtitleKey;
    bool m_last;
};
