/*
 * Sets up the shared finish page with its texts and the importer's answer, which is fetched while
 * the page is built.
 */
#include "console/exchange/ImportRunFinishPage.h"

#include "console/exchange/RunImport.h"

CImportRunFinishPage::CImportRunFinishPage(CRMComm* /*comm*/, CRunImport& importer, QWidget* parent)
    : RunFinishPage(kTemplateId, "lgLabel_Run_Import_Finished", "lgLabel_Import_Run_Finish_Page",
                    "lgLabel_Import_Run_Finish_Page_Special", importer.GetAnswer(), parent) {}
