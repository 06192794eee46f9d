#include "console/exchange/ExportCompetitorFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportCompetitorData.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>
#include <QUrl>

#include <utility>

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
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kOpenFileId));
}

bool CExportCompetitorFinishPage::OnLeavePage() {
    if (OpenFileBox().isChecked()) {
        const std::string url =
            QUrl::fromLocalFile(QString::fromStdString(m_data.GetPath())).toString().toStdString();
        if (!ZServices::UrlOpener().Open(url)) {
            ZServices::MessageBox().Show(
                this, CLanguages::CurrentText("lgMsgGeneral_Unable_to_open_exported_file"),
                CLanguages::CurrentText("lgTitle_Open_Export_File_Error"),
                MB_OK | MB_ICONINFORMATION);
        }
    }
    return true;
}
