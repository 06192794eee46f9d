/*
 * Lays out the passing photo dialog in code and starts CCameraPhotoDialog with that template and
 * the kPassing kind.
 */
#include "console/timing/PassingPhotosDialog.h"

#include "console/ui/UTF8TabCtrl.h"
#include "platform/ui/ZResources.h"

unsigned CPassingPhotosDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Passing_Photos";
    dialog.rect = ZDialogTemplate::At(0, 0, 755, 439);
    dialog.controls = {
        {kHeaderId, Kind::kStatic, "", ZDialogTemplate::At(0, 0, 755, 124)},
        {kSeparatorId, Kind::kStatic, "", ZDialogTemplate::At(0, 124, 755, 1)},
        {kInformationId, Kind::kGroupBox, "lgLabel_Information",
         ZDialogTemplate::At(100, 5, 300, 114)},
        {kNoteId, Kind::kStatic, "lgLabel_Change_Passing_Time_Note",
         ZDialogTemplate::At(106, 18, 288, 90)},
        {kTabsId, Kind::kCustom, "", ZDialogTemplate::At(5, 130, 745, 304), 0, kTabsClass},
    };
    // kTabsId is a custom control that is made by its class name, so the class is registered here
    // together with the template that names it.
    CZelDialog::RegisterControlClass(
        kTabsClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new CUTF8TabCtrl(parent); });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// RegisterTemplate is static and runs while the base's arguments are evaluated, so the template is
// registered before CCameraPhotoDialog receives its id.
CPassingPhotosDialog::CPassingPhotosDialog(CRMComm* comm, CCMCommInterface* camera, QWidget* parent)
    : CCameraPhotoDialog(RegisterTemplate(), FinishPhotosModel::Kind::kPassing, comm, camera,
                         parent) {}
