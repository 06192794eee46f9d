/*
 * Shows one points scheme for editing and writes it back on OK. OnInitDialog builds a
 * PointsEditModel from the list and scheme set beforehand and copies its values into the controls.
 * A change of rule goes to the model at once, while the name and the fixed points are read from
 * their boxes only in OnOK. The model does the checks and the saving, and the dialog closes only
 * when that succeeds. Without a scheme list no model is made, and OK does nothing.
 */
#include "console/championship/PointsEditDialog.h"

#include "console/championship/PointsEditListCtrl.h"
#include "console/championship/PointsEditModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"

#include <QHeaderView>

namespace {

using Championship::PointsEditModel;

constexpr const char* kListClass = "CPointsEditListCtrl";
// Indexed by rule, like kRuleIds, kFixedIds and the model's Rule values; a change of order has to
// be made in all of them.
constexpr const char* kRuleLabels[] = {
    "lgLabel_DNS:", "lgLabel_DNF:", "lgLabel_DQ:", "lgLabel_NotClassified:"};
// In the order of the rule's methods.
constexpr const char* kRuleChoices[] = {"lgCombo_NoPoints", "lgCombo_FixedPoints",
                                        "lgCombo_BasedOnPosition"};
constexpr int kPointsWidth = 100;
constexpr int kPositionWidth = 60;

}  // namespace

// Runs while the constructor is still initializing its base, which takes the returned id, so it is
// static and uses no member. The list's control class is registered under the name that the
// template refers to.
unsigned CPointsEditDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CPointsEditListCtrl(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    using T = ZDialogTemplate;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Edit_Points";
    dialog.rect = T::At(0, 0, 330, 250);
    dialog.controls = {
        {-1, Kind::kGroupBox, "lgLabel_Points_Scheme_Name", T::At(7, 7, 316, 32)},
        {kNameId, Kind::kEdit, "", T::At(14, 19, 302, 14)},
        {-1, Kind::kGroupBox, "lgLabel_Points_Data", T::At(7, 45, 120, 150)},
        {kListId, Kind::kCustom, "", T::At(14, 57, 106, 131), 0, kListClass},
        {-1, Kind::kGroupBox, "lgLabel_Other", T::At(133, 45, 190, 100)},
        {-1, Kind::kStatic, "lgLabel_Points_Edit_Note", T::At(7, 203, 316, 10)},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", T::At(215, 229, 50, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", T::At(273, 229, 50, 14)},
    };
    // One line per rule, 20 units apart: y is 60, 80, 100 and 120. The last combo box ends at 134,
    // inside the group box that ends at 145, so a fifth rule would need a taller box.
    for (size_t rule = 0; rule < PointsEditModel::kRuleCount; ++rule) {
        const int y = 60 + static_cast<int>(rule) * 20;
        dialog.controls.push_back({-1, Kind::kStatic, kRuleLabels[rule], T::At(140, y + 2, 55, 8)});
        dialog.controls.push_back({kRuleIds[rule], Kind::kComboBox, "", T::At(197, y, 75, 14)});
        dialog.controls.push_back({kFixedIds[rule], Kind::kEdit, "", T::At(276, y, 40, 14)});
    }
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CPointsEditDialog::CPointsEditDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CPointsEditDialog::~CPointsEditDialog() = default;

void CPointsEditDialog::SetData(CRMComm* comm, Championship::CPointsSchemeList* list) {
    m_comm = comm;
    m_list = list;
}

CPointsEditListCtrl& CPointsEditDialog::List() const {
    return *dynamic_cast<CPointsEditListCtrl*>(GetDlgItem(kListId));
}

void CPointsEditDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    CPointsEditListCtrl& list = List();
    list.InsertColumnUtf8(0, CLanguages::CurrentText("lgHeader_Points"), CZelListCtrl::LVCFMT_LEFT,
                          kPointsWidth);
    list.InsertColumnUtf8(1, CLanguages::CurrentText("lgHeader_Pos"), CZelListCtrl::LVCFMT_LEFT,
                          kPositionWidth);
    // Only the visual order changes: the position is shown first, but the points remain logical
    // column 0, the index the list fills and edits by.
    list.horizontalHeader()->moveSection(1, 0);
    if (m_list == nullptr) {
        return;
    }
    // The model can be made only now, since the list and scheme are set after construction. It is
    // loaded before the list control reads its row count.
    m_model = std::make_unique<PointsEditModel>(*m_list, m_scheme);
    m_model->Load();
    list.SetModel(m_model.get());
    list.Refresh();
    for (size_t rule = 0; rule < PointsEditModel::kRuleCount; ++rule) {
        auto& combo = *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kRuleIds[rule]));
        for (const char* choice : kRuleChoices) {
            combo.AddStringUtf8(CLanguages::CurrentText(choice));
        }
        const auto which = static_cast<PointsEditModel::Rule>(rule);
        // The method doubles as the combo index because the choices were added in the methods'
        // order. Selecting before the connect below keeps this from calling OnRuleChanged.
        combo.SetCurSel(m_model->GetRuleMethod(which));
        auto& fixed = *dynamic_cast<CUTF8Edit*>(GetDlgItem(kFixedIds[rule]));
        fixed.SetWindowTextUtf8(m_model->GetFixedPointsText(which));
        fixed.setVisible(m_model->IsFixedPointsShown(which));
        connect(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, rule](int) { OnRuleChanged(rule); });
    }
    auto& name = *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
    name.SetWindowTextUtf8(m_model->GetName());
    // For a built-in scheme the name and the points are locked, while the four rules stay
    // editable.
    const bool table = m_model->IsTableEditable();
    name.setEnabled(table);
    list.setEnabled(table);
    name.selectAll();
    name.setFocus();
}

void CPointsEditDialog::OnRuleChanged(size_t rule) {
    const auto which = static_cast<PointsEditModel::Rule>(rule);
    const auto& combo = *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kRuleIds[rule]));
    m_model->SetRuleMethod(which, combo.GetCurSel());
    QWidget* fixed = GetDlgItem(kFixedIds[rule]);
    fixed->setVisible(m_model->IsFixedPointsShown(which));
    // isVisible is true only when the parents are visible too, so the focus moves only to a box
    // that is really on screen.
    if (fixed->isVisible()) {
        fixed->setFocus();
    }
}

void CPointsEditDialog::OnOK() {
    if (m_model == nullptr) {
        return;
    }
    auto& name = *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
    m_model->SetName(name.GetWindowTextUtf8());
    // The methods are set once more, but the fixed points have no change handler, so this loop is
    // their only way into the model.
    for (size_t rule = 0; rule < PointsEditModel::kRuleCount; ++rule) {
        const auto which = static_cast<PointsEditModel::Rule>(rule);
        m_model->SetRuleMethod(
            which, dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kRuleIds[rule]))->GetCurSel());
        // Read whether shown or not.
        m_model->SetFixedPointsText(
            which, dynamic_cast<CUTF8Edit*>(GetDlgItem(kFixedIds[rule]))->GetWindowTextUtf8());
    }
    if (!m_model->Save()) {
        name.setFocus();
        return;
    }
    // For a new scheme the model created the object during Save; the pointer is copied back so
    // that GetScheme returns it after the dialog closes.
    m_scheme = m_model->GetScheme();
    CZelDialog::OnOK();
}
