/*
 * Shows the closing page of the competitor export and, when the wizard is finished with the box
 * checked, opens the exported file. The path is read from the settings object this page shares
 * with the other pages, so it has to be stored there before this page is left.
 */
#include "console/exchange/ExportCompetitorFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportCompetitorData.h"
#include "console/exchange/FileField.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

#include <utility>

// Called from the constructor's initializer list: the template must be registered before the page
// base is handed its id. It is static because no member exists yet at that point.
unsigned CExportCompetitorFinishPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Competitors_Succesfully_Exported", 10, 10, 350, 20),
        At(kOpenFileId, Kind::kCheckBox, "lgButton_Open_File", 10, 40, 340, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CExportCompetitorFinishPage::CExportCompetitorFinishPage(CRMComm* comm, CExportCompetitorData& data,
                                                         QWidget* parent)
    : CExportCompetitorPage(RegisterTemplate(), "lgLabel_Export_Competitor_Finish_Page",
                            "lgLabel_Export_Competitor_Finish_Page_Special", true, comm, data,
                            parent) {}

QAbstractButton& CExportCompetitorFinishPage::OpenFileBox() const {
    // Relies on the template above having a button under this id.
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kOpenFileId));
}

bool CExportCompetitorFinishPage::OnLeavePage() {
    if (OpenFileBox().isChecked()) {
        OpenExportedFile(this, m_data.GetPath());
    }
    return true;
}
