/*
 * Shows a group's name and description for editing and hands both to a GroupSettingsModel on OK.
 * The comm object and group id must be set before the dialog is initialised, because OnInitDialog
 * builds the model from them once. OnOK then works on that same model.
 */
#include "console/events/GroupDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/GroupSettingsModel.h"
#include "console/ui/UTF8Edit.h"
#include "platform/ui/ZResources.h"

#include <utility>

unsigned CGroupDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Group_Settings", 260,
                                   110, kPictureId, kTitleId, kSubtitleId);
    // Labels are never looked up, so they share the id -1, while the edits need ids of their own
    // for GetDlgItem.
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Group_Name", 8, 46, 70, 10));
    dialog.controls.push_back(At(kNameId, Kind::kEdit, "", 80, 44, 172, 13));
    dialog.controls.push_back(At(-1, Kind::kStatic, "lgLabel_Group_Description", 8, 64, 70, 10));
    dialog.controls.push_back(At(kDescriptionId, Kind::kEdit, "", 80, 62, 172, 13));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template is registered while the base's argument is evaluated, so it is there before
// CZelDialog receives its id.
CGroupDialog::CGroupDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CGroupDialog::~CGroupDialog() = default;

int CGroupDialog::DoModal() {
    return CZelDialog::DoModal();
}

// Returns a reference without a test, so it may be called only when the dialog's controls exist.
CUTF8Edit& CGroupDialog::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

CUTF8Edit& CGroupDialog::DescriptionEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kDescriptionId));
}

void CGroupDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // The limits are set ahead of the early returns, so they hold even when there is no group to
    // show.
    NameEdit().setMaxLength(GroupSettingsModel::kNameLimit);
    DescriptionEdit().setMaxLength(GroupSettingsModel::kDescriptionLimit);
    // The model stays null here, which OnOK takes as nothing to apply.
    if (m_comm == nullptr) {
        return;
    }
    m_model = std::make_unique<GroupSettingsModel>(*m_comm, m_groupId);
    if (!m_model->Exists()) {
        return;  // header and edits stay empty
    }
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kGroupPicture,
                                 kTitleId, m_model->HeaderText(), kSubtitleId, "");
    NameEdit().SetWindowTextUtf8(m_model->GetName());
    DescriptionEdit().SetWindowTextUtf8(m_model->GetDescription());
}

void CGroupDialog::OnOK() {
    // A group deleted meanwhile is left alone: nothing is sent and the dialog closes.
    if (m_model != nullptr) {
        m_model->Apply(NameEdit().GetWindowTextUtf8(), DescriptionEdit().GetWindowTextUtf8());
    }
    CZelDialog::OnOK();
}
