/*
 * Offers Celsius and Fahrenheit in one combo box. A pick goes straight into the model, while
 * ShowValues sets the box from the model. Both directions rely on the order of the items: index 0
 * is Celsius, index 1 Fahrenheit.
 */
#include "console/setup/DisplaySettingsPage.h"

#include "console/setup/DisplayUnitsPageModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/foundation/Languages.h"

#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CDisplaySettingsPage::RegisterTemplate() {
    RegisterPage(kTemplateId, {
                                  At(-1, Kind::kGroupBox, "lgLabel_Units", 5, 5, 270, 40),
                                  At(-1, Kind::kStatic, "lgLabel_Temperature", 14, 22, 80, 10),
                                  At(kTemperatureId, Kind::kComboBox, "", 100, 20, 120, 14),
                              });
    return kTemplateId;
}

CDisplaySettingsPage::CDisplaySettingsPage(DisplayUnitsPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void CDisplaySettingsPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    auto& units = Item<CUTF8ComboBox>(kTemperatureId);
    units.AddStringUtf8(CLanguages::CurrentText("lgLabel_Celcius"));
    units.AddStringUtf8(CLanguages::CurrentText("lgLabel_Fahrenheit"));
    // Connected after the items are in, since adding the first one changes the index and would
    // reset the model to Celsius.
    connect(&units, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_model.SetFahrenheit(index == 1); });
    ShowValues();
}

void CDisplaySettingsPage::ShowValues() {
    auto& units = Item<CUTF8ComboBox>(kTemperatureId);
    // Without the blocker SetCurSel would signal and write the value back to the model.
    const QSignalBlocker quiet(&units);
    units.SetCurSel(m_model.IsFahrenheit() ? 1 : 0);
}
