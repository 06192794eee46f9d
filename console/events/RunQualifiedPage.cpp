/*
 * Edits the rule by which competitors qualify: a criterion and the figures it takes.
 * QualificationCodec says which criteria a run type offers and which controls a criterion needs,
 * the model loads and saves, and the page keeps the list, edits and labels in step. A change of
 * criterion ends in UpdateControls, which reads the list back through GetValues. The page changes
 * the list itself with signals blocked, and usual values are put in only when a criterion is
 * picked.
 */
#include "console/events/RunQualifiedPage.h"

#include "console/events/RunDialogModel.h"
#include "console/events/RunPageControls.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"

#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CRunQualifiedPage::RegisterTemplate() {
    // The value edit and the lap time control share the spot at 205, 38; UpdateControls decides
    // which of them shows. The criterion list and the value label have no text here because they
    // are filled later. The lap time entry is written out in full as it also names a control
    // class.
    return RunPageControls::RegisterPage(
        kTemplateId, {
                         At(kCriterionId, Kind::kComboBox, "", 10, 12, 265, 14),
                         At(kValueLabelId, Kind::kStatic, "", 10, 40, 190, 10),
                         At(kValueId, Kind::kEdit, "", 205, 38, 50, 13),
                         {kLapTimeId, Kind::kCustom, "", ZDialogTemplate::At(205, 38, 60, 14), 0,
                          RunPageControls::kDurationClass},
                         At(kTopLabelId, Kind::kStatic, "lgLabel_Top_X", 10, 60, 190, 10),
                         At(kTopId, Kind::kEdit, "", 205, 58, 50, 13),
                     });
}

CRunQualifiedPage::CRunQualifiedPage(IRunDialog& dialog, RunDialogModel& model, char decimalMark,
                                     std::string title, QWidget* parent)
    : RunPage(RegisterTemplate(), dialog, model, std::move(title), parent),
      m_decimalMark(decimalMark) {}

CUTF8ComboBox& CRunQualifiedPage::CriterionCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kCriterionId));
}

CUTF8Edit& CRunQualifiedPage::ValueEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kValueId));
}

CUTF8Edit& CRunQualifiedPage::TopEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kTopId));
}

CZelDateTimeCtrl& CRunQualifiedPage::LapTimeCtrl() const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(kLapTimeId));
}

void CRunQualifiedPage::LoadFromRun() {
    LapTimeCtrl().SetDurationFormat(false, true, true, 3);
    ValueEdit().setMaxLength(kValueLimit);
    TopEdit().setMaxLength(kValueLimit);
    const RunDialogModel::QualificationValues loaded = m_model.LoadQualification();
    const CBaseRun* run = m_model.GetRun();
    CUTF8ComboBox& criteria = CriterionCombo();
    criteria.setEnabled(loaded.listEnabled);
    // Filled before the selection is set, since the index of the loaded criterion only has meaning
    // within this type's list. Without a run the type counts as 0.
    Refill(run != nullptr ? run->GetType() : 0);
    {
        // Selected quietly: the edits are not loaded yet, and UpdateControls is called once they
        // are.
        const QSignalBlocker quiet(&criteria);
        criteria.SetCurSel(QualificationCodec::IndexOf(
            QualificationCodec::CriteriaFor(run != nullptr ? run->GetType() : 0),
            loaded.values.criterion));
    }
    ValueEdit().SetWindowTextUtf8(loaded.values.valueText);
    TopEdit().SetWindowTextUtf8(loaded.values.topText);
    LapTimeCtrl().SetDuration(loaded.values.lapTimeUs);
    UpdateControls();
    // currentIndexChanged follows a change of selection from any source and only adjusts what is
    // shown. activated comes from the operator alone, even when the same criterion is picked
    // again, so figures loaded from the run are not overwritten by the usual ones.
    connect(&criteria, &QComboBox::currentIndexChanged, this, [this](int) { UpdateControls(); });
    connect(&criteria, &QComboBox::activated, this, [this](int) { OnCriterionPicked(); });
}

void CRunQualifiedPage::Refill(int type) {
    CUTF8ComboBox& criteria = CriterionCombo();
    const int current = criteria.GetCurSel();
    // Remembered by value and not by position, as the same criterion may stand at another index in
    // the new type's list.
    const int remembered = current >= 0 ? static_cast<int>(criteria.GetItemData(current))
                                        : QualificationCodec::kNoSelection;
    {
        // Clearing and adding would otherwise signal index changes while the list is half filled.
        const QSignalBlocker quiet(&criteria);
        criteria.clear();
        const std::vector<QualificationCodec::Criterion> offered =
            QualificationCodec::CriteriaFor(type);
        for (const QualificationCodec::Criterion& criterion : offered) {
            criteria.SetItemData(criteria.AddStringUtf8(CLanguages::CurrentText(criterion.key)),
                                 criterion.value);
        }
        criteria.SetCurSel(QualificationCodec::IndexOf(offered, remembered));
    }
    // The blocked signals updated nothing, so the controls are brought in line here.
    UpdateControls();
}

void CRunQualifiedPage::OnRunTypeChanged(int type) {
    Refill(type);
}

void CRunQualifiedPage::UpdateControls() {
    const int criterion = GetValues().criterion;
    const QualificationCodec::Controls controls = QualificationCodec::ControlsFor(criterion);
    if (auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kValueLabelId))) {
        // A null labelKey means the criterion has no label; the old text stays in the hidden
        // control.
        label->setVisible(controls.labelKey != nullptr);
        if (controls.labelKey != nullptr) {
            label->SetWindowTextUtf8(CLanguages::CurrentText(controls.labelKey) + ":");
        }
    }
    ValueEdit().setVisible(controls.valueShown);
    LapTimeCtrl().setVisible(controls.lapTimeShown);
    TopEdit().setVisible(controls.topShown);
    GetDlgItem(kTopLabelId)->setVisible(controls.topShown);
}

void CRunQualifiedPage::OnCriterionPicked() {
    const int criterion = GetValues().criterion;
    // Criteria at or below kNone get no usual value, and the edits keep what they hold.
    if (criterion > QualificationCodec::kNone) {
        ValueEdit().SetWindowTextUtf8(QualificationCodec::PrefillOf(criterion));
        // This criterion takes two figures, so the top edit is filled as well.
        if (criterion == QualificationCodec::kTopAveragePercentage) {
            TopEdit().SetWindowTextUtf8(QualificationCodec::TopPrefillOf(criterion));
        }
    }
    UpdateControls();
    // isVisible is also false while the page itself is off screen, so focus is moved only to an
    // edit the operator can see.
    if (ValueEdit().isVisible()) {
        FocusValue();
    }
}

// Reads the hidden controls too, so text left over from another criterion comes along. With
// nothing selected the criterion is kNoSelection.
QualificationCodec::Values CRunQualifiedPage::GetValues() const {
    QualificationCodec::Values values;
    const CUTF8ComboBox& criteria = CriterionCombo();
    const int selected = criteria.GetCurSel();
    values.criterion = selected >= 0 ? static_cast<int>(criteria.GetItemData(selected))
                                     : QualificationCodec::kNoSelection;
    values.valueText = ValueEdit().GetWindowTextUtf8();
    values.topText = TopEdit().GetWindowTextUtf8();
    values.lapTimeUs = LapTimeCtrl().GetDuration();
    return values;
}

void CRunQualifiedPage::SaveToRun(CModifyRun& run) {
    m_model.SaveQualification(GetValues(), run);
}

void CRunQualifiedPage::FocusValue() {
    ValueEdit().setFocus();
    ValueEdit().selectAll();
}

void CRunQualifiedPage::FocusTop() {
    TopEdit().setFocus();
    TopEdit().selectAll();
}
