/*
 * Joins the passing details model, the list that draws it and the photo button. The model's
 * listener calls Refresh, so a newly loaded passing and a camera notice reach the list and the
 * button by the same path. Camera notices are handed straight to the model, which decides whether
 * they matter. A click on the button goes through OnCommand to the timing manager, with the row
 * shown at that moment.
 */
#include "console/timing/PassingDialog.h"

#include "console/timing/PassingInfoListCtrl.h"
#include "console/timing/TimingManager.h"
#include "core/comm/RMComm.h"
#include "core/model/CMCommInterface.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

namespace {

constexpr const char* kListClass = "CPassingInfoListCtrl";

}  // namespace

unsigned CPassingDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Passing_Information";
    dialog.rect = ZDialogTemplate::At(0, 0, 180, 176);
    dialog.controls = {
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(4, 4, 172, 150), 0, kListClass},
        {kPhotoId, Kind::kButton, "lgButton_Show_Camera_Picture",
         ZDialogTemplate::At(4, 158, 172, 14)},
    };
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CPassingInfoListCtrl(parent);
                                     });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The base constructor must have created the controls by the time m_list is looked up in the
// initializer list. The body then uses m_list unchecked, so kListId must stay a
// CPassingInfoListCtrl.
CPassingDialog::CPassingDialog(CCMCommInterface* camera, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_camera(camera),
      m_list(dynamic_cast<CPassingInfoListCtrl*>(GetDlgItem(kListId))) {
    m_model.SetCamera(camera);
    m_model.SetListener([this] { Refresh(); });
    m_list->SetModel(&m_model);
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kPhotoId)), &QAbstractButton::clicked, this,
            [this] { OnCommand(kPhotoId); });
}

CPassingDialog::~CPassingDialog() {
    // The listener calls Refresh on this dialog, so it is removed before the members are
    // destroyed.
    m_model.SetListener({});
    DetachComm(m_camera);
}

void CPassingDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    AttachComm(m_camera);
    // The camera may have connected before this dialog attached, so the model is told of an
    // existing connection here.
    if (m_camera != nullptr && m_camera->IsConnected()) {
        m_model.OnCameraConnected();
    }
    // Centres the dialog on the parent's top-level window. With that centre at (500, 400) and a
    // dialog of 200 by 100, whose own centre is (99, 49), the corner goes to (401, 351).
    if (QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        move(main->geometry().center() - rect().center());
    }
    Refresh();
}

void CPassingDialog::SetRun(CRun* run) {
    // Without a run or a comm object the model follows nothing.
    m_model.Follow(run != nullptr && Comm() != nullptr ? Comm()->GetLapView(run->GetId(), 0)
                                                       : nullptr);
}

void CPassingDialog::ClearRun() {
    m_model.Follow(nullptr);
    hide();
}

void CPassingDialog::ShowPassing(uint32_t passingId) {
    // Initialized first, because loading a passing may request camera frames, whose answer comes
    // back through OnFramesReceived.
    InitDialog();
    m_model.ShowPassing(passingId);
}

void CPassingDialog::OnCameraConnected() {
    m_model.OnCameraConnected();
}

void CPassingDialog::OnCameraDisconnected() {
    m_model.OnCameraDisconnected();
}

void CPassingDialog::OnFramesReceived(uint64_t requestId,
                                      const std::vector<const CBaseFrameData*>& frames) {
    m_model.OnFramesReceived(requestId, frames.size());
}

bool CPassingDialog::OnCommand(uint32_t id) {
    if (id != kPhotoId) {
        return CZelDialog::OnCommand(id);
    }
    // The row is looked up at the click and may be null; the command then does nothing but still
    // counts as handled.
    if (const CRMLapViewRow* row = m_model.GetShownRow(); row != nullptr && Manager() != nullptr) {
        Manager()->ShowPassingPhoto(*row);
    }
    return true;
}

void CPassingDialog::Refresh() {
    m_list->Refresh();
    if (QWidget* photo = GetDlgItem(kPhotoId)) {
        photo->setVisible(m_model.IsPhotoShown());
        photo->setEnabled(m_model.IsPhotoEnabled());
    }
}
