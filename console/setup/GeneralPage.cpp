/*
 * Lays out one name edit per additional field and ties each to the model row of the same number.
 * Typed text goes into the model at once, and ShowValues carries the model's names and editability
 * back to the controls. Nothing is sent from here.
 */
#include "console/setup/GeneralPage.h"

#include "console/setup/FieldNamesPageModel.h"
#include "console/ui/UTF8Edit.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include <string>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr int kRowHeight = 18;

}  // namespace

unsigned CGeneralPage::RegisterTemplate() {
    std::vector<ZDialogTemplate::Control> controls = {
        At(kGroupId, Kind::kGroupBox, "lgHeader_Additional_DataFieldName", 5, 5, 270, 170)};
    for (int row = 0; row < FieldNamesPageModel::kRows; ++row) {
        // The last row starts at 22 + 7 * 18 = 148 and its edit ends at 161, above the group box's
        // lower edge at 175.
        const int top = 22 + row * kRowHeight;
        controls.push_back(At(-1, Kind::kStatic,
                              "lgHeader_Additional_" + std::to_string(row + 1) + ":", 15, top + 2,
                              65, 10));
        controls.push_back(At(kFirstNameId + row, Kind::kEdit, "", 82, top, 120, 13));
        // The odd-numbered fields are offered as choice lists in the competitor editor.
        if (row % 2 == 0) {
            controls.push_back(At(-1, Kind::kStatic, "lgLabel_DrowDown", 207, top + 2, 63, 10));
        }
    }
    RegisterPage(kTemplateId, std::move(controls));
    return kTemplateId;
}

CGeneralPage::CGeneralPage(FieldNamesPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void CGeneralPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    for (int row = 0; row < FieldNamesPageModel::kRows; ++row) {
        auto& edit = Item<CUTF8Edit>(kFirstNameId + row);
        // textEdited reports typing only, not text set by code, so filling the edits in ShowValues
        // does not write back to the model.
        connect(&edit, &QLineEdit::textEdited, this,
                [this, row, &edit] { m_model.SetName(row, edit.GetWindowTextUtf8()); });
    }
    ShowValues();
}

void CGeneralPage::ShowValues() {
    for (int row = 0; row < FieldNamesPageModel::kRows; ++row) {
        auto& edit = Item<CUTF8Edit>(kFirstNameId + row);
        const QSignalBlocker quiet(&edit);
        edit.SetWindowTextUtf8(m_model.GetRow(row).name);
        edit.setEnabled(m_model.IsEditable());
    }
}
