#pragma once

#include "console/exchange/RunFinishPage.h"

class CRunImport;
class CRMComm;

// The run-definition import's last page, waiting for the server's answer.
class CImportRunFinishPage : public RunFinishPage {
public:
    static constexpr unsigned kTemplateId = 16136;

    // Neither is owned; the wizard's frame holds them for the page's life.
    CImportRunFinishPage(CRMComm* comm, CRunImport& importer, QWidget* parent = nullptr);
};
