#pragma once

#include "console/exchange/ExportCompetitorPage.h"

class QAbstractButton;

// The export wizard's last page: the file is written; Finish opens it when asked.
class CExportCompetitorFinishPage : public CExportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16095;
    static constexpr int kOpenFileId = 16024;

    CExportCompetitorFinishPage(CRMComm* comm, CExportCompetitorData& data,
                                QWidget* parent = nullptr);

    QAbstractButton& OpenFileBox() const;
    // Finish: opens the file when the box is checked; the wizard ends either way.
    bool OnLeavePage() override;

private:
    static unsigned RegisterTemplate();
};
