/*
 * Builds the page with its two check boxes, passes each toggle to the model and shows the model's
 * values. OnInitDialog connects the signals and then calls ShowValues, which can run again later.
 * Nothing is sent from here: a toggle changes the model only.
 */
#include "console/setup/J6Page.h"

#include "console/setup/J6SwitchesPageModel.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CJ6Page::RegisterTemplate() {
    RegisterPage(kTemplateId, {
                                  At(-1, Kind::kGroupBox, "lgLabel_J6_Settings", 5, 5, 270, 48),
                                  At(kExportId, Kind::kCheckBox, "lgLabel_ExportCompetitorsToJ6",
                                     12, 20, 258, 10),
                                  At(kTriggerId, Kind::kCheckBox, "", 12, 35, 258, 10),
                              });
    return kTemplateId;
}

CJ6Page::CJ6Page(J6SwitchesPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void CJ6Page::OnInitDialog() {
    SettingsPage::OnInitDialog();
    // The template leaves this box's text empty, so its caption comes from this key.
    SetKeyText(kTriggerId, "razavLabel_SendPassingTrigger");
    connect(&Item<QCheckBox>(kExportId), &QCheckBox::toggled, this,
            [this](bool on) { m_model.SetExport(on); });
    connect(&Item<QCheckBox>(kTriggerId), &QCheckBox::toggled, this,
            [this](bool on) { m_model.SetTrigger(on); });
    ShowValues();
}

void CJ6Page::ShowValues() {
    const struct {
        int id;
        bool on;
        bool known;
    } boxes[] = {{kExportId, m_model.GetExport(), m_model.IsExportKnown()},
                 {kTriggerId, m_model.GetTrigger(), m_model.IsTriggerKnown()}};
    for (const auto& box : boxes) {
        auto& check = Item<QCheckBox>(box.id);
        // Without the blocker, setChecked would emit toggled and write the shown value back to the
        // model as if the operator had clicked.
        const QSignalBlocker quiet(&check);
        check.setChecked(box.on);
        check.setEnabled(box.known);
    }
}
