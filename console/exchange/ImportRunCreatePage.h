#pragma once

#include "console/exchange/RunFilePage.h"

class CRunImport;
class CRMComm;

// The run-definition import's file page: leaving sends the file, once it reads as a run
// definition document; otherwise the page says so and stays.
class CImportRunCreatePage : public RunFilePage {
public:
    static constexpr unsigned kTemplateId = 16135;

    // Neither is owned; the wizard's frame holds them for the page's life.
    CImportRunCreatePage(CRMComm* comm, CRunImport& importer, QWidget* parent = nullptr);

    bool OnLeavePage() override;

private:
    CRunImport& m_importer;
};
