/*
 * Runs the quick merge form as a single finishing page. Construction registers the layout,
 * OnInitDialog fills the controls from the shared definition, and the first activation fills the
 * run tree. Ticks live in the tree's items until OnLeavePage puts the name, method and ticked ids
 * into the definition and saves it.
 */
#include "console/championship/MergeEasyPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeTreeChecks.h"
#include "console/championship/MergeWizardPage.h"
#include "console/championship/MergeWizardRules.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QTreeWidgetItem>

#include <utility>

namespace {

// Links the tree's entry in the template to the factory registered for it, so both must use this
// same string.
constexpr char kTreeClass[] = "CMergeEasyTree";

}  // namespace

// Called while the base class's constructor arguments are evaluated, when no page object exists
// yet; hence static, and the template is registered before the base receives its id.
unsigned CMergeEasyPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kTreeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CRMTreeCtrl(parent));
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Name:", 10, 8, 80, 10),
        At(kNameId, Kind::kEdit, "", 95, 6, 265, 12),
        At(-1, Kind::kStatic, "lgLabel_Merge_On:", 10, 26, 80, 10),
        At(kMethodId, Kind::kComboBox, "", 95, 24, 265, 12),
        At(-1, Kind::kStatic, "lgLabel_Select_Runs_Merges:", 10, 44, 350, 10),
        {kTreeId, Kind::kCustom, "", ZDialogTemplate::At(10, 56, 350, 146), 0, kTreeClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CMergeEasyPage::CMergeEasyPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                               QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_definition(definition) {}

CMergeEasyPage::~CMergeEasyPage() {
    Tree().Clear();
}

// This accessor and the two below dereference the cast unchecked: the template must hold the id
// with a control of the matching class.
CUTF8Edit& CMergeEasyPage::Name() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

CUTF8ComboBox& CMergeEasyPage::Method() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kMethodId));
}

CRMTreeCtrl& CMergeEasyPage::Tree() const {
    return *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kTreeId));
}

std::vector<uint32_t> CMergeEasyPage::CheckedItems() const {
    return MergeTreeChecks::Checked(Tree());
}

void CMergeEasyPage::SetChecked(uint32_t id, bool checked) {
    MergeTreeChecks::SetChecked(Tree(), id, checked);
}

void CMergeEasyPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    MergeWizardPage::FillCombo(Method(), MergeWizardRules::PresetKeys());
    // The combo index stands for the preset: PresetOf yields it here, and QuickCanFinish and
    // ApplyPreset take it later, so all of them must follow the order of PresetKeys.
    Method().SetCurSel(MergeWizardRules::PresetOf(m_definition->GetMergeKind()));
    Name().setText(QString::fromStdString(m_definition->GetName()));
    CRMTreeCtrl& tree = Tree();
    tree.SetData(m_comm);
    tree.LoadImages(GetImageBitmapId());
    connect(&tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { OnItemChanged(item); });
}

void CMergeEasyPage::OnItemChanged(QTreeWidgetItem* item) {
    // Qt emits itemChanged for changes made by code too. Without this guard, each child altered by
    // PassToChildren would re-enter here and pass its own state further down.
    if (m_changing || item == nullptr) {
        return;
    }
    m_changing = true;
    MergeTreeChecks::PassToChildren(*item);
    m_changing = false;
}

void CMergeEasyPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    // The tree is filled once, so a later activation keeps the operator's ticks.
    if (!m_filled) {
        m_filled = true;
        MergeWizardPage::ShowGroup(Tree(), m_comm,
                                   static_cast<uint32_t>(m_definition->GetGroupId()));
        // Adding the boxes changes the items as well; the flag stops that from being passed down
        // as if the operator had ticked something.
        m_changing = true;
        MergeTreeChecks::AddBoxes(Tree());
        m_changing = false;
    }
    Name().selectAll();
    Name().setFocus();
}

bool CMergeEasyPage::CanGoNext() {
    return MergeWizardRules::QuickCanFinish(Name().text().toStdString(), Method().GetCurSel(),
                                            CheckedItems().size());
}

bool CMergeEasyPage::OnLeavePage() {
    m_definition->SetName(Name().text().toStdString());
    MergeWizardRules::ApplyPreset(*m_definition, Method().GetCurSel());
    // AddResult returns the existing source for an id already held, so pressing Finish again after
    // a refused save adds no duplicates.
    for (const uint32_t id : CheckedItems()) {
        m_definition->AddResult(id);
    }
    // Nothing committed (the operator kept another console's change) keeps the page.
    return m_definition->Save(true, m_definition->GetLive());
}

std::string CMergeEasyPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Select_Merge_Type");
}

std::string CMergeEasyPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Select_Merge_Type_Special");
}
