#pragma once

#include "console/exchange/ImportCompetitorPage.h"

class CImportCompetitorListCtrl;
class CMain;
class CUTF8Static;

// The import wizard's last page: how many competitors were added and changed, and the target's
// competitors by number.
class CImportCompetitorFinishPage : public CImportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16105;
    enum ControlId : int { kListId = 16076, kCountId = 16038 };
    static constexpr uint32_t kCountColor = 0xD99117;

    CImportCompetitorFinishPage(CMain* main, CRMComm* comm, CImportCompetitor& importer,
                                ImportWizardRoad& road, QWidget* parent = nullptr);
    ~CImportCompetitorFinishPage() override;

    CImportCompetitorListCtrl& List() const;
    CUTF8Static& CountText() const;

    void ActivatePage(bool current) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CMain* m_main;
};
