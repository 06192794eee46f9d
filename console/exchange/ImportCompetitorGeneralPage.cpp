/*
 * Shows one radio button per import source and hands the checked one to the road, which decides
 * whether the wizard may leave. A source's number ties everything together: it indexes the button
 * ids, captions and explanations, and names the button to enable, check or read. Which buttons
 * start enabled, and which one checked, comes from the road's initial choices for the importer's
 * target.
 */
#include "console/exchange/ImportCompetitorGeneralPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Package.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

#include <utility>

namespace {

// Indexed by ImportWizardRoad::Source, like kCaptions and kButtonIds; a new or moved source needs
// the same change in all three.
constexpr const char* kExplanations[] = {
    "lgLabel_Copy_From_Database_Details", "lgLabel_Copy_From_Group_Run_Details",
    "lgLabel_Import_From_File_Details2", "lgLabel_Import_From_Unicode_Details",
    "lgLabel_Import_From_J6Server_Details"};
constexpr const char* kCaptions[] = {"lgLabel_Copy_From_Database", "lgLabel_Copy_From_Group_Run",
                                     "lgLabel_Import_From_File", "lgLabel_Import_From_Unicode_File",
                                     "lgLabel_Import_From_J6Server"};

}  // namespace

unsigned CImportCompetitorGeneralPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    // Each source takes a band 40 units high. Source 2 gives y = 84, so its button fills 84 to 96
    // and its explanation 98 to 118, clear of source 3 at 124.
    for (int source = 0; source < ImportWizardRoad::kNoSource; ++source) {
        const int y = 4 + source * 40;
        page.controls.push_back(
            At(kButtonIds[source], Kind::kRadioButton, kCaptions[source], 10, y, 340, 12));
        page.controls.push_back(At(-1, Kind::kStatic, kExplanations[source], 24, y + 14, 336, 20));
    }
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CImportCompetitorGeneralPage::CImportCompetitorGeneralPage(CRMComm* comm,
                                                           CImportCompetitor& importer,
                                                           ImportWizardRoad& road, QWidget* parent)
    : CImportCompetitorPage(RegisterTemplate(), ImportWizardRoad::kGeneral, comm, importer, road,
                            parent) {}

// Looks up by source, not by id order: source 1 is control 16070 and source 2 is 16069. The
// reference is valid only while the template has a button under that id.
QAbstractButton& CImportCompetitorGeneralPage::Button(ImportWizardRoad::Source source) const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kButtonIds[source]));
}

void CImportCompetitorGeneralPage::OnInitDialog() {
    CImportCompetitorPage::OnInitDialog();
    const CPackage* package = CPackage::Current();
    // Without a current package the appliance feature counts as off.
    const ImportWizardRoad::GeneralChoices choices = ImportWizardRoad::InitialChoices(
        m_importer.GetTargetId(),
        package != nullptr && package->IsFeatureEnabled(kApplianceFeature));
    for (int source = 0; source < ImportWizardRoad::kNoSource; ++source) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(kButtonIds[source]),
                                        &CZelStyleTable::GetHeadingFont);
    }
    Button(ImportWizardRoad::kFromDatabase).setEnabled(choices.databaseEnabled);
    Button(ImportWizardRoad::kFromGroupRun).setEnabled(choices.groupRunEnabled);
    Button(ImportWizardRoad::kFromAppliance).setEnabled(choices.applianceEnabled);
    Button(choices.checked).setChecked(true);
}

void CImportCompetitorGeneralPage::ActivatePage(bool current) {
    if (current) {
        m_road.GeneralShown();
    }
}

// Reads the buttons afresh on each leave. With none checked the road is given kNoSource, and its
// answer alone decides whether the page is left.
bool CImportCompetitorGeneralPage::OnLeavePage() {
    ImportWizardRoad::Source checked = ImportWizardRoad::kNoSource;
    for (int source = 0; source < ImportWizardRoad::kNoSource; ++source) {
        if (Button(static_cast<ImportWizardRoad::Source>(source)).isChecked()) {
            checked = static_cast<ImportWizardRoad::Source>(source);
        }
    }
    return m_road.LeaveGeneral(checked);
}
