/*
 * Lets the operator choose how competitors are identified across results, how many results count,
 * and which qualification requirement applies. The identifier list is built once, when the dialog
 * opens; the requirement list and the values are reloaded from the definition on each activation,
 * because they depend on the method and merge kind chosen earlier. Picking another requirement
 * changes which fields are visible and fills in the values remembered in the profile. Nothing the
 * operator enters reaches the definition until the page is left, when the raw inputs go to
 * MergeWizardRules in one structure.
 */
#include "console/championship/MergeRequirementPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeWizardPage.h"
#include "console/championship/MergeWizardRules.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseField.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>
#include <QLabel>

#include <utility>
#include <vector>

namespace {

// The data store's list of the competitors' additional fields.
constexpr uint32_t kAdditionalFieldList = 3;

}  // namespace

unsigned CMergeRequirementPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_Qualification_Requirements", 6, 2, 358, 100),
        At(kRequirementLabelId, Kind::kStatic, "lgLabel_Qualification_Requirements", 14, 18, 110,
           10),
        At(kRequirementId, Kind::kComboBox, "", 130, 16, 226, 12),
        At(kValueLabelId, Kind::kStatic, "", 14, 36, 230, 10),
        At(kValueId, Kind::kEdit, "", 250, 34, 40, 12),
        At(kTopXLabelId, Kind::kStatic, "lgLabel_Top_X", 14, 54, 230, 10),
        At(kTopXId, Kind::kEdit, "", 250, 52, 40, 12),
        At(kDontKeepId, Kind::kCheckBox, "lgButton_Dont_keep_not_qualified", 14, 76, 342, 12),
        At(-1, Kind::kGroupBox, "lgLabel_Advanced", 6, 108, 358, 60),
        At(kIdentifierLabelId, Kind::kStatic, "lgLabel_Unique_Identifier", 14, 124, 110, 10),
        At(kIdentifierId, Kind::kComboBox, "", 130, 122, 226, 12),
        At(kCountLabelId, Kind::kStatic, "lgLabel_Valid_Count_Merge:", 14, 144, 110, 10),
        At(kCountId, Kind::kEdit, "", 130, 142, 40, 12),
        At(kOutOfId, Kind::kStatic, "", 176, 144, 180, 10),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CMergeRequirementPage::CMergeRequirementPage(CRMComm* comm,
                                             Championship::CMergeDefinition* definition,
                                             QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_definition(definition) {}

// The id must belong to a static control, as the cast to QLabel is not checked.
void CMergeRequirementPage::SetLabel(int id, const std::string& text) {
    dynamic_cast<QLabel*>(GetDlgItem(id))->setText(QString::fromStdString(text));
}

CUTF8ComboBox& CMergeRequirementPage::Combo(int id) const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(id));
}

CUTF8Edit& CMergeRequirementPage::Edit(int id) const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(id));
}

QCheckBox& CMergeRequirementPage::DontKeep() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kDontKeepId));
}

// Builds the identifier list from the data store's additional fields. Without a comm object the
// field list stays empty, and the combo gets just what IdentifierEntries returns for no fields.
void CMergeRequirementPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    std::vector<std::string> fields;
    if (m_comm != nullptr) {
        const size_t count = m_comm->GetFieldCount(kAdditionalFieldList);
        for (size_t i = 0; i < count; ++i) {
            if (CBaseField* field = m_comm->GetField(kAdditionalFieldList, i)) {
                // A field without a caption is listed under its field name, so that its entry is
                // not blank.
                fields.push_back(field->GetCaption().empty() ? field->GetFieldName()
                                                             : field->GetCaption());
            }
        }
    }
    MergeWizardPage::FillCombo(Combo(kIdentifierId), MergeWizardRules::IdentifierEntries(fields));
    connect(&Combo(kRequirementId), QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ChooseRequirement(index); });
}

void CMergeRequirementPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    const int32_t method = m_definition->GetMethod();
    // The grouping is adjusted to the current method and written back first, so that the combo
    // below selects the same value the definition holds.
    m_definition->SetGroupBy(MergeWizardRules::ShownGroupBy(m_definition->GetGroupBy(), method));
    MergeWizardPage::SelectValue(Combo(kIdentifierId), m_definition->GetGroupBy());
    SetLabel(kIdentifierLabelId,
             CLanguages::CurrentText(MergeWizardRules::IdentifierLabelKey(method)));

    const int32_t requirement = m_definition->GetRequirementKind();
    CUTF8ComboBox& requirements = Combo(kRequirementId);
    // The stored requirement is passed along with the merge kind, so the rules can take it into
    // account even when that kind does not normally offer it.
    MergeWizardPage::FillCombo(requirements, MergeWizardRules::RequirementEntries(
                                                 m_definition->GetMergeKind(), requirement));
    MergeWizardPage::SelectValue(requirements, requirement);
    // A negative position means that no entry carries the stored value; the first entry is then
    // selected so that the combo is not left empty.
    if (requirements.GetCurSel() < 0) {
        requirements.SetCurSel(0);
    }
    Edit(kValueId).setText(
        QString::fromStdString(MergeWizardRules::RequirementValue(*m_definition, requirement)));
    Edit(kTopXId).setText(QString::number(m_definition->GetTopX()));
    // The checkbox asks the opposite of what is stored: a keep value of 0 shows as ticked, and 1
    // as clear.
    DontKeep().setChecked(m_definition->GetKeepNotQualified() == 0);
    // This has to follow the selection above, because the visible fields are derived from the
    // combo and not from the definition.
    ShowRequirementControls();
    ShowCountLine();
}

void CMergeRequirementPage::ShowRequirementControls() {
    const std::optional<int32_t> requirement =
        MergeWizardPage::SelectedValue(Combo(kRequirementId));
    // The second argument is true for the first entry (position 0) and also when nothing is
    // selected (position -1). In the latter case the requirement itself is passed as 0.
    const MergeWizardRules::RequirementControls controls = MergeWizardRules::RequirementControlsFor(
        requirement.value_or(0), Combo(kRequirementId).GetCurSel() <= 0);
    GetDlgItem(kValueLabelId)->setVisible(controls.valueVisible);
    Edit(kValueId).setVisible(controls.valueVisible);
    GetDlgItem(kTopXLabelId)->setVisible(controls.topXVisible);
    Edit(kTopXId).setVisible(controls.topXVisible);
    DontKeep().setEnabled(controls.keepEnabled);
    // An empty key leaves the label's text as it was.
    if (!controls.valueLabelKey.empty()) {
        SetLabel(kValueLabelId, CLanguages::CurrentText(controls.valueLabelKey) + ":");
    }
}

// Shows or hides the count's caption, edit and total as one line, depending on the method. The
// texts are set even while the line is hidden, because OnLeavePage reads the edit regardless of
// its visibility.
void CMergeRequirementPage::ShowCountLine() {
    const bool visible = MergeWizardRules::CountLineVisible(m_definition->GetMethod());
    for (const int id : {kCountLabelId, kCountId, kOutOfId}) {
        GetDlgItem(id)->setVisible(visible);
    }
    const int results = static_cast<int>(m_definition->GetResultCount());
    // With no language loaded, the bare text key is shown in place of the formatted total.
    const CLanguages* languages = CLanguages::Current();
    SetLabel(kOutOfId, languages != nullptr ? languages->FormatText("lgLabel_Out_of", results)
                                            : std::string("lgLabel_Out_of"));
    Edit(kCountId).setText(QString::number(MergeWizardRules::ShownCount(*m_definition)));
}

// Unlike ActivatePage, which shows the definition's own values, this offers the values remembered
// in the profile for the chosen requirement. The selection is set first because
// ShowRequirementControls reads it from the combo.
void CMergeRequirementPage::ChooseRequirement(int index) {
    Combo(kRequirementId).SetCurSel(index);
    ShowRequirementControls();
    const std::optional<int32_t> requirement =
        MergeWizardPage::SelectedValue(Combo(kRequirementId));
    // An entry without a value has nothing to remember, so the edits keep their texts and the
    // focus does not move.
    if (!requirement.has_value()) {
        return;
    }
    ZProfile* profile = ZProfile::Current();
    Edit(kValueId).setText(
        QString::fromStdString(MergeWizardRules::RememberedValue(profile, *requirement)));
    // The top count belongs to this one requirement; for the others its edit keeps the previous
    // text.
    if (*requirement == Championship::CMergeDefinition::kRequireBestLapTimeTopX) {
        Edit(kTopXId).setText(QString::fromStdString(MergeWizardRules::RememberedTopX(profile)));
    }
    Edit(kValueId).selectAll();
    Edit(kValueId).setFocus();
}

bool CMergeRequirementPage::CanGoNext() {
    return Combo(kIdentifierId).GetCurSel() >= 0;
}

// Numbers are passed as the typed text, and hidden fields are passed too. Interpreting them for
// the chosen requirement is left to LeaveRequirements, which also receives the profile.
bool CMergeRequirementPage::OnLeavePage() {
    MergeWizardRules::RequirementInput input;
    input.groupBy = MergeWizardPage::SelectedValue(Combo(kIdentifierId));
    input.count = Edit(kCountId).text().toStdString();
    input.requirement = MergeWizardPage::SelectedValue(Combo(kRequirementId));
    input.value = Edit(kValueId).text().toStdString();
    input.topX = Edit(kTopXId).text().toStdString();
    input.dontKeep = DontKeep().isChecked();
    return MergeWizardRules::LeaveRequirements(*m_definition, input, ZProfile::Current());
}

std::string CMergeRequirementPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Select_Requirement");
}

std::string CMergeRequirementPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Select_Requirement_Special");
}
