/*
 * Passes the path chosen on the page to the importer as the page is left. The import call's result
 * decides whether the wizard moves on or shows an error and stays.
 */
#include "console/exchange/ImportRunCreatePage.h"

#include "console/exchange/RunImport.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

CImportRunCreatePage::CImportRunCreatePage(CRMComm* /*comm*/, CRunImport& importer, QWidget* parent)
    : RunFilePage(RegisterTemplate(kTemplateId, "lgLabel_Select_Run_File_To_Import:"), Mode::kOpen,
                  "lgLabel_Import_Run_Create", "lgLabel_Import_Run_Create_Special", parent),
      m_importer(importer) {}

bool CImportRunCreatePage::OnLeavePage() {
    // The importer belongs to the wizard's frame, so another try with a different path goes to the
    // same object.
    if (m_importer.Import(PathEdit().GetWindowTextUtf8())) {
        return true;
    }
    ZServices::MessageBox().Show(this, CLanguages::CurrentText("lgMsgError_reading_file"),
                                 CLanguages::CurrentText("lgTitle_File_Error"), MB_OK);
    return false;
}
