#pragma once

#include "console/exchange/RunFinishPage.h"

class CRunExport;
class CRMComm;

// The run-definition export's last page, waiting for the server's answer.
class CExportRunFinishPage : public RunFinishPage {
public:
    static constexpr unsigned kTemplateId = 16138;

    // Neither is owned; the wizard's frame holds them for the page's life.
    CExportRunFinishPage(CRMComm* comm, CRunExport& exporter, QWidget* parent = nullptr);
};
