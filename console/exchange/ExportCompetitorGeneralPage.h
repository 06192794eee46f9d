#pragma once

#include "console/exchange/ExportCompetitorPage.h"

class CUTF8Edit;

// The export wizard's first page: the file to write, chosen through Browse.
class CExportCompetitorGeneralPage : public CExportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16096;
    enum ControlId : int { kPathId = 16023, kBrowseId = 16020 };

    CExportCompetitorGeneralPage(CRMComm* comm, CExportCompetitorData& data,
                                 QWidget* parent = nullptr);

    CUTF8Edit& PathEdit() const;
    void OnBrowse();
    bool OnLeavePage() override;

private:
    static unsigned RegisterTemplate();
};
