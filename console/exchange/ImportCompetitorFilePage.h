#pragma once

#include "console/exchange/ImportCompetitorPage.h"

class CUTF8Edit;

// The import wizard's file page: the file chosen through Browse, read when the page is left.
class CImportCompetitorFilePage : public CImportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16104;
    enum ControlId : int { kPathId = 16065, kBrowseId = 16055 };

    CImportCompetitorFilePage(CRMComm* comm, CImportCompetitor& importer, ImportWizardRoad& road,
                              QWidget* parent = nullptr);

    CUTF8Edit& PathEdit() const;
    void OnBrowse();
    bool OnLeavePage() override;

private:
    static unsigned RegisterTemplate();
};
