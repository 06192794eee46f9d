#pragma once

#include "console/exchange/ImportWizardRoad.h"
#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CImportCompetitor;
class CRMComm;

// What the competitor import wizard's pages share: the comm facade, the importer and the road,
// whose answers each page gives the wizard for its place on it, and the page's title and
// subtitle.
class CImportCompetitorPage : public CZelWizardPageCallback {
public:
    // None is owned; the wizard's frame holds them for the pages' life.
    CImportCompetitorPage(unsigned templateId, ImportWizardRoad::Page page, CRMComm* comm,
                          CImportCompetitor& importer, ImportWizardRoad& road,
                          QWidget* parent = nullptr);

    // IWizardPage
    bool IsPageSkipped() override { return m_road.IsSkipped(m_page); }
    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return m_road.CanGoBack(m_page); }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return m_road.CanCancel(m_page); }
    bool IsFinishPage() override { return m_road.IsFinish(m_page); }
    bool OnWizardTimer() override { return m_road.OnTimer(m_page); }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    // A message with the information icon.
    void Inform(const char* textKey, const char* captionKey);

    CRMComm* m_comm;
    CImportCompetitor& m_importer;
    ImportWizardRoad& m_road;

private:
    ImportWizardRoad::Page m_page;
};
