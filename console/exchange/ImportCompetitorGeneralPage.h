#pragma once

#include "console/exchange/ImportCompetitorPage.h"

class QAbstractButton;

// The import wizard's first page: where the competitors come from (the competitor database,
// another group or run, a text file in the system code page or in Unicode, or the timing
// appliance's list). Leaving starts the source; the appliance's list is waited for here.
class CImportCompetitorGeneralPage : public CImportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16107;
    // The buttons in the order of ImportWizardRoad::Source.
    static constexpr int kButtonIds[] = {16068, 16070, 16069, 16072, 16071};
    static constexpr int kApplianceFeature = 8201;

    CImportCompetitorGeneralPage(CRMComm* comm, CImportCompetitor& importer, ImportWizardRoad& road,
                                 QWidget* parent = nullptr);

    QAbstractButton& Button(ImportWizardRoad::Source source) const;

    void ActivatePage(bool current) override;
    bool OnLeavePage() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
};
