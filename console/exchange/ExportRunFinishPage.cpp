/*
 * Supplies the texts of the finish page and hands its base the exporter's answer, which the base
 * waits on.
 */
#include "console/exchange/ExportRunFinishPage.h"

#include "console/exchange/RunExport.h"

CExportRunFinishPage::CExportRunFinishPage(CRMComm* /*comm*/, CRunExport& exporter, QWidget* parent)
    : RunFinishPage(kTemplateId, "lgLabel_Run_Export_Finished", "lgLabel_Export_Run_Finish_Page",
                    "lgLabel_Export_Run_Finish_Page_Special", exporter.GetAnswer(), parent) {}
