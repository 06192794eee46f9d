/*
 * Lays out one group box with a label and an edit, and keeps that edit and the page model in step.
 * What the user types goes from the edit to the model at once, and ShowValues carries the model's
 * address back into the edit.
 */
#include "console/setup/CameraIntegrationPage.h"

#include "console/setup/CameraPageModel.h"
#include "console/ui/UTF8Edit.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CameraIntegrationPage::RegisterTemplate() {
    RegisterPage(kTemplateId, {
                                  At(kGroupId, Kind::kGroupBox, "", 5, 5, 270, 40),
                                  At(-1, Kind::kStatic, "lgLabel_Hostname", 14, 22, 60, 10),
                                  At(kHostId, Kind::kEdit, "", 76, 20, 190, 13),
                              });
    return kTemplateId;
}

// The template is registered while the base class's argument is evaluated, so it exists before
// SettingsPage receives its id.
CameraIntegrationPage::CameraIntegrationPage(CameraPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void CameraIntegrationPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    SetKeyText(kGroupId, "razavLabel_Al_Kamel_Camera");
    auto& host = Item<CUTF8Edit>(kHostId);
    // Qt emits textEdited for the user's typing only, not for setText.
    connect(&host, &QLineEdit::textEdited, this,
            [this, &host] { m_model.SetAddress(host.GetWindowTextUtf8()); });
    ShowValues();
}

void CameraIntegrationPage::ShowValues() {
    auto& host = Item<CUTF8Edit>(kHostId);
    // Holds back the edit's signals until the method returns.
    const QSignalBlocker quiet(&host);
    host.SetWindowTextUtf8(m_model.GetAddress());
}
