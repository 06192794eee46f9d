/*
 * Shows a run's automatic finish rule with its time and laps, and writes the operator's choice
 * back. Loading fills the rule list for the run's type, selects the stored rule and then connects
 * the signals. From then on a new rule or a new run type ends in one routine that enables or
 * disables the time and laps controls. The controls hold the state: the dialog's check and the
 * save read them through the same method, so both work on the same values.
 */
#include "console/events/RunFinishPage.h"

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
#include <QSpinBox>

#include <algorithm>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CRunFinishPage::RegisterTemplate() {
    return RunPageControls::RegisterPage(
        kTemplateId,
        {
            At(kRuleId, Kind::kComboBox, "", 10, 12, 265, 14),
            At(kTimeLabelId, Kind::kStatic, "lgLabel_Auto_Time", 10, 40, 40, 10),
            {kTimeId, Kind::kCustom, "", ZDialogTemplate::At(55, 38, 60, 14), 0,
             RunPageControls::kDurationClass},
            At(kTimeFormatId, Kind::kStatic, "lgLabel_Time_Format_Extra", 120, 40, 60, 10),
            At(kConnectiveId, Kind::kStatic, "", 55, 58, 60, 10),
            At(kLapsLabelId, Kind::kStatic, "lgLabel_Auto_Laps", 10, 76, 40, 10),
            At(kLapsId, Kind::kEdit, "", 55, 74, 40, 13),
            {kLapsSpinId, Kind::kCustom, "", ZDialogTemplate::At(96, 74, 10, 13), 0,
             RunPageControls::kLapsSpinClass},
        });
}

// The template is registered while the base class argument is evaluated, before any part of this
// object exists, so RegisterTemplate has to stay static.
CRunFinishPage::CRunFinishPage(IRunDialog& dialog, RunDialogModel& model, std::string title,
                               QWidget* parent)
    : RunPage(RegisterTemplate(), dialog, model, std::move(title), parent) {}

// The accessors dereference the cast directly, so each id must stay in the template with a control
// of the matching class.
CUTF8ComboBox& CRunFinishPage::RuleCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kRuleId));
}

CZelDateTimeCtrl& CRunFinishPage::TimeCtrl() const {
    return *dynamic_cast<CZelDateTimeCtrl*>(GetDlgItem(kTimeId));
}

CUTF8Edit& CRunFinishPage::LapsEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kLapsId));
}

void CRunFinishPage::LoadFromRun() {
    TimeCtrl().SetDurationFormat(true, true, true, 0);
    LapsEdit().setMaxLength(kLapsLimit);
    const AutoFinishRules::Values values = m_model.LoadFinish();
    const CBaseRun* run = m_model.GetRun();
    // The list has to be filled before the stored rule can be looked up in it. Without a run, the
    // rules of type 0 are offered.
    Refill(run != nullptr ? run->GetType() : 0);
    TimeCtrl().SetDuration(values.timeUs);
    LapsEdit().SetWindowTextUtf8(values.lapsText);
    CUTF8ComboBox& rules = RuleCombo();
    {
        const QSignalBlocker quiet(&rules);
        int selected = 0;
        // The rule is found by its item data, since its position depends on the run type. A stored
        // rule that the type does not offer leaves item 0 selected, and GetValues then reports
        // that item's rule.
        for (int i = 0; i < rules.GetCount(); ++i) {
            if (rules.GetItemData(i) == values.rule) {
                selected = i;
                break;
            }
        }
        rules.SetCurSel(selected);
    }
    // The selection above was made with signals blocked, and Refill updated the controls for its
    // own choice, so they are matched to the stored rule here.
    UpdateControls();
    connect(&rules, &QComboBox::currentIndexChanged, this, [this](int) { UpdateControls(); });
    if (auto* spin = dynamic_cast<QSpinBox*>(GetDlgItem(kLapsSpinId))) {
        // The arrows step from the number typed and write into the edit.
        const auto follow = [this, spin] {
            // Without the blocker, the spin's valueChanged would write its number back into the
            // edit while the operator is still typing.
            const QSignalBlocker quiet(spin);
            spin->setValue(std::clamp(AutoFinishRules::ReadLaps(LapsEdit().GetWindowTextUtf8()), 0,
                                      spin->maximum()));
        };
        follow();
        connect(&LapsEdit(), &QLineEdit::textChanged, this, follow);
        // The new text triggers follow again, which sets the spin to the value it already has with
        // its signals blocked, so the exchange stops there.
        connect(spin, &QSpinBox::valueChanged, this,
                [this](int laps) { LapsEdit().SetWindowTextUtf8(std::to_string(laps)); });
    }
}

void CRunFinishPage::Refill(int type) {
    CUTF8ComboBox& rules = RuleCombo();
    const int current = rules.GetCurSel();
    // The rule's value is remembered rather than its index, because the same rule can stand
    // elsewhere in the new type's list. It is -1 on the first fill, when nothing is selected.
    const int remembered = current >= 0 ? static_cast<int>(rules.GetItemData(current)) : -1;
    {
        // Clearing and adding items moves the current index. Blocked signals keep UpdateControls
        // from running on a half-filled list; it runs once at the end instead.
        const QSignalBlocker quiet(&rules);
        rules.clear();
        const std::vector<AutoFinishRules::Rule> offered = AutoFinishRules::RulesFor(type);
        for (const AutoFinishRules::Rule& rule : offered) {
            rules.SetItemData(rules.AddStringUtf8(CLanguages::CurrentText(rule.key)), rule.value);
        }
        rules.SetCurSel(AutoFinishRules::IndexOf(offered, remembered));
    }
    UpdateControls();
}

void CRunFinishPage::OnRunTypeChanged(int type) {
    Refill(type);
}

void CRunFinishPage::UpdateControls() {
    const AutoFinishRules::Controls controls = AutoFinishRules::ControlsFor(GetValues().rule);
    if (auto* connective = dynamic_cast<CUTF8Static*>(GetDlgItem(kConnectiveId))) {
        connective->setVisible(controls.connectiveKey != nullptr);
        if (controls.connectiveKey != nullptr) {
            connective->SetWindowTextUtf8(CLanguages::CurrentText(controls.connectiveKey));
        }
    }
    for (const int id : {kTimeLabelId, kTimeId, kTimeFormatId}) {
        GetDlgItem(id)->setEnabled(controls.timeEnabled);
    }
    for (const int id : {kLapsLabelId, kLapsId, kLapsSpinId}) {
        GetDlgItem(id)->setEnabled(controls.lapsEnabled);
    }
}

AutoFinishRules::Values CRunFinishPage::GetValues() const {
    AutoFinishRules::Values values;
    const CUTF8ComboBox& rules = RuleCombo();
    const int selected = rules.GetCurSel();
    values.rule =
        selected >= 0 ? static_cast<int>(rules.GetItemData(selected)) : AutoFinishRules::kNone;
    // Time and laps are read even when the rule has their controls disabled.
    values.timeUs = TimeCtrl().GetDuration();
    values.lapsText = LapsEdit().GetWindowTextUtf8();
    return values;
}

void CRunFinishPage::SaveToRun(CModifyRun& run) {
    AutoFinishRules::Save(GetValues(), run);
}

void CRunFinishPage::FocusTime() {
    TimeCtrl().setFocus();
}

void CRunFinishPage::FocusLaps() {
    LapsEdit().setFocus();
    LapsEdit().selectAll();
}
