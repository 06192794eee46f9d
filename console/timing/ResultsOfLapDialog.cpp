/*
 * Runs a small box with one number field and hands a lap back only when OK accepts it. The
 * template and the factory for its field are registered while the base class argument is worked
 * out, so the controls can be built from them and the field looked up right after. OnOK copies the
 * number to m_lap before it ends the dialog; until then m_lap stays 0.
 */
#include "console/timing/ResultsOfLapDialog.h"

#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QSpinBox>

namespace {

constexpr const char* kLapBoxClass = "CResultsOfLapBox";

}  // namespace

unsigned CResultsOfLapDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.caption = "lgLabel_Result_Of_Lap";
    dialog.rect = ZDialogTemplate::At(0, 0, 140, 66);
    dialog.controls.push_back(
        {-1, Kind::kGroupBox, "lgLabel_Lap", ZDialogTemplate::At(7, 5, 126, 32)});
    // The edit box and its up-down control are one box here.
    dialog.controls.push_back(
        {kLapId, Kind::kCustom, "", ZDialogTemplate::At(15, 17, 60, 13), 0, kLapBoxClass});
    dialog.controls.push_back(
        {IDOK, Kind::kDefaultButton, "lgButton_OK", ZDialogTemplate::At(29, 45, 50, 14)});
    dialog.controls.push_back(
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", ZDialogTemplate::At(83, 45, 50, 14)});
    CZelDialog::RegisterControlClass(
        kLapBoxClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new QSpinBox(parent);
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

// m_lapBox is used later without a null test, so the factory for kLapBoxClass has to go on
// returning a QSpinBox.
CResultsOfLapDialog::CResultsOfLapDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_lapBox(dynamic_cast<QSpinBox*>(GetDlgItem(kLapId))) {}

void CResultsOfLapDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    // 0 stands for the empty box: it shows as a blank, and OK refuses it.
    m_lapBox->setRange(0, kMaxLap);
    // Qt shows this text in place of the minimum, here 0. An empty string would turn that off and
    // show the digit, hence the space.
    m_lapBox->setSpecialValueText(" ");
    m_lapBox->setValue(0);
    m_lapBox->setFocus();
}

void CResultsOfLapDialog::OnOK() {
    const int lap = m_lapBox->value();
    // The range already caps the value at 10000, so this one test is enough: 1 and 10000 pass, 0
    // brings the message.
    if (lap > 0) {
        m_lap = lap;
        EndDialog(IDOK);
        return;
    }
    ZServices::MessageBox().Show(this,
                                 CLanguages::CurrentText("lgMsgGeneral_Please_Enter_a_Valid_Lap"),
                                 GetWindowTextUtf8(), MB_OK | MB_ICONINFORMATION);
}
