/*
 * Takes the path from the run file page's edit and starts the export with it. The wizard leaves
 * the page only when the exporter answers 1; any other answer keeps it there.
 */
#include "console/exchange/ExportRunCreatePage.h"

#include "console/exchange/RunExport.h"
#include "console/ui/UTF8Edit.h"

CExportRunCreatePage::CExportRunCreatePage(CRMComm* /*comm*/, CRunExport& exporter, QWidget* parent)
    : RunFilePage(RegisterTemplate(kTemplateId, "lgLabel_Select_Run_File_To_Export:"), Mode::kSave,
                  "lgLabel_Export_Run_Create", "lgLabel_Export_Run_Create_Special", parent),
      m_exporter(exporter) {}

bool CExportRunCreatePage::OnLeavePage() {
    return m_exporter.Export(PathEdit().GetWindowTextUtf8()) == 1;
}
