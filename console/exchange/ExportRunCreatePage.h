#pragma once

#include "console/exchange/RunFilePage.h"

class CRunExport;
class CRMComm;

// The run-definition export's file page: leaving asks the server for the document.
class CExportRunCreatePage : public RunFilePage {
public:
    static constexpr unsigned kTemplateId = 16137;

    // Neither is owned; the wizard's frame holds them for the page's life.
    CExportRunCreatePage(CRMComm* comm, CRunExport& exporter, QWidget* parent = nullptr);

    bool OnLeavePage() override;

private:
    CRunExport& m_exporter;
};
