/*
 * Shows the timing rules as check boxes and drop-downs and keeps them in step with a
 * TimingRulesPageModel. Two tables tie control ids to rules, and both the wiring in OnInitDialog
 * and the filling in ShowValues run over them, so a new control needs a template entry and a table
 * row. A change by the user goes into the model at once, but reaches the server only with the
 * model's Apply.
 */
#include "console/setup/TimingGeneralPage.h"

#include "console/setup/TimingRulesPageModel.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/foundation/Languages.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace {

using Kind = ZDialogTemplate::Kind;
using Rule = TimingRulesPageModel::Rule;
constexpr auto At = &ZDialogTemplate::ControlAt;

struct Box {
    int id;
    Rule rule;
};
constexpr Box kBoxes[] = {
    {CTimingGeneralPage::kDnfId, TimingRulesPageModel::kDnfOnStop},
    {CTimingGeneralPage::kBestInPitId, TimingRulesPageModel::kBestInPit},
    {CTimingGeneralPage::kSectionsUnderRedId, TimingRulesPageModel::kSectionTimesUnderRed},
    {CTimingGeneralPage::kRemoteTimingId, TimingRulesPageModel::kRemoteTimingConsole},
};
// A drop-down for a yes/no rule. Index 0 shows the first text and stands for false, index 1 shows
// the second and stands for true, so swapping the texts would reverse the rule.
struct Choice {
    int id;
    Rule rule;
    const char* first;
    const char* second;
};
constexpr Choice kChoices[] = {
    {CTimingGeneralPage::kDnfChoiceId, TimingRulesPageModel::kDnfMoveToBottom,
     "lgCombo_Mark_as_DNF", "lgCombo_Mark_as_DNF_Bottom"},
    {CTimingGeneralPage::kTieChoiceId, TimingRulesPageModel::kBestSkipSecondTime,
     "lgCombo_Best_Second_Best", "lgCombo_Best_Time_Of_Day"},
};

}  // namespace

// Static, because it runs in the constructor's initialiser list to give the base class its
// template id. The group box ends at 5 + 125 = 130, so the remote timing box at 138 stands below
// it; that box gets its text in OnInitDialog.
unsigned CTimingGeneralPage::RegisterTemplate() {
    RegisterPage(kTemplateId, {
                                  At(-1, Kind::kGroupBox, "lgHeader_Timing", 5, 5, 270, 125),
                                  At(kDnfId, Kind::kCheckBox,
                                     "lgButton_Automatically_Mark_Drivers_as_DNF", 12, 20, 258, 10),
                                  At(kDnfChoiceId, Kind::kComboBox, "", 24, 33, 200, 14),
                                  At(kBestInPitId, Kind::kCheckBox, "lgButton_Pit_Count_For_Best",
                                     12, 56, 258, 10),
                                  At(-1, Kind::kStatic, "lgLabel_InCase_Of_Best", 12, 74, 258, 10),
                                  At(kTieChoiceId, Kind::kComboBox, "", 24, 86, 200, 14),
                                  At(kSectionsUnderRedId, Kind::kCheckBox,
                                     "lgButton_Section_Times_Under_Red", 12, 110, 258, 10),
                                  At(kRemoteTimingId, Kind::kCheckBox, "", 10, 138, 260, 10),
                              });
    return kTemplateId;
}

CTimingGeneralPage::CTimingGeneralPage(TimingRulesPageModel& model, QWidget* parent)
    : SettingsPage(RegisterTemplate(), parent), m_model(model) {}

void CTimingGeneralPage::OnInitDialog() {
    SettingsPage::OnInitDialog();
    SetKeyText(kRemoteTimingId, "razavButton_RemoteTimingConsole");
    for (const Choice& choice : kChoices) {
        auto& combo = Item<CUTF8ComboBox>(choice.id);
        combo.AddStringUtf8(CLanguages::CurrentText(choice.first));
        combo.AddStringUtf8(CLanguages::CurrentText(choice.second));
        const Rule rule = choice.rule;
        // Connected after both texts are in: a QComboBox can select its first item while it is
        // being filled, and that signal would store false in the model before ShowValues has read
        // the rule.
        connect(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, rule](int index) { m_model.Set(rule, index == 1); });
    }
    for (const Box& box : kBoxes) {
        const Rule rule = box.rule;
        connect(&Item<QCheckBox>(box.id), &QCheckBox::toggled, this,
                [this, rule](bool on) { m_model.Set(rule, on); });
    }
    // Only a console on the server's computer decides whether others get the timing page.
    Item<QCheckBox>(kRemoteTimingId).setEnabled(m_model.CanSetRemoteTiming());
    // Comes last, when the drop-downs have their two entries to select from.
    ShowValues();
}

void CTimingGeneralPage::ShowValues() {
    for (const Box& box : kBoxes) {
        auto& check = Item<QCheckBox>(box.id);
        // Without the blocker, setChecked would emit toggled and write into the model while the
        // page is only displaying it.
        const QSignalBlocker quiet(&check);
        check.setChecked(m_model.Get(box.rule));
    }
    for (const Choice& choice : kChoices) {
        auto& combo = Item<CUTF8ComboBox>(choice.id);
        const QSignalBlocker quiet(&combo);
        combo.SetCurSel(m_model.Get(choice.rule) ? 1 : 0);
    }
}
