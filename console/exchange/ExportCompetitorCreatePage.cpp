/*
 * Lets the user pick which competitors to export and writes the file when the page is left. The
 * constructor registers the page layout and fixes the offered options from the highlighted count,
 * the group and whether a list exists. Activation applies those options to the radio buttons and
 * their explanations. Leaving reads the buttons, not the options, and hands the choice to the
 * settings object that the wizard's pages share, which does the writing.
 */
#include "console/exchange/ExportCompetitorCreatePage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportCompetitorData.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>

#include <utility>

namespace {

constexpr int kFirstExplanationId = 17100;
// Captions, explanations and kButtonIds are all indexed by the Choice value, so a change of order
// in one has to be made in the others and in the enum.
constexpr const char* kCaptions[] = {"lgButton_Export_Selected_Competitors",
                                     "lgButton_Export_All_Competitors",
                                     "lgButton_Export_Database_Competitors"};
constexpr const char* kExplanations[] = {"lgLabel_Export_Selected_Competitors",
                                         "lgLabel_Export_All_Competitors",
                                         "lgLabel_Export_Database_Competitors"};

}  // namespace

unsigned CExportCompetitorCreatePage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    for (int choice = 0; choice < 3; ++choice) {
        // Choices stand 44 units apart, at 8, 52 and 96, with each explanation 14 units below its
        // button, at 22, 66 and 110.
        const int y = 8 + choice * 44;
        page.controls.push_back(
            At(kButtonIds[choice], Kind::kRadioButton, kCaptions[choice], 10, y, 340, 12));
        page.controls.push_back(At(kFirstExplanationId + choice, Kind::kStatic,
                                   kExplanations[choice], 24, y + 14, 336, 20));
    }
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// RegisterTemplate runs while the base class's arguments are evaluated, so the template is
// registered before the base constructor receives its id.
CExportCompetitorCreatePage::CExportCompetitorCreatePage(CRMComm* comm, CExportCompetitorData& data,
                                                         size_t highlighted, bool hasList,
                                                         uint32_t groupId, QWidget* parent)
    : CExportCompetitorPage(RegisterTemplate(), "lgLabel_Export_Competitor_Create_Page",
                            "lgLabel_Export_Competitor_Create_Page_Special", false, comm, data,
                            parent),
      m_options(ExportCompetitorChoices::For(highlighted, groupId, hasList)) {}

QAbstractButton& CExportCompetitorCreatePage::Button(ExportCompetitorChoices::Choice choice) const {
    // Call this only once the page's controls exist: a reference cannot report a missing button.
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(kButtonIds[choice]));
}

QWidget& CExportCompetitorCreatePage::Explanation(ExportCompetitorChoices::Choice choice) const {
    return *GetDlgItem(kFirstExplanationId + choice);
}

void CExportCompetitorCreatePage::OnInitDialog() {
    CExportCompetitorPage::OnInitDialog();
    for (const int id : kButtonIds) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetHeadingFont);
    }
}

void CExportCompetitorCreatePage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    using C = ExportCompetitorChoices;
    // Each activation checks the preselected choice again, replacing one the user made earlier.
    Button(m_options.checked).setChecked(true);
    Button(C::kSelected).setEnabled(m_options.selectedEnabled);
    Explanation(C::kSelected).setEnabled(m_options.selectedEnabled);
    Button(C::kDatabase).setVisible(m_options.databaseShown);
    Explanation(C::kDatabase).setVisible(m_options.databaseShown);
    if (m_options.allReadsVisible) {
        Button(C::kAll).setText(
            QString::fromStdString(CLanguages::CurrentText("lgButton_Export_Visible_Competitors")));
        // The cast to a reference throws std::bad_cast if the explanation is not a CUTF8Static, so
        // the control kind in the template has to keep producing one.
        dynamic_cast<CUTF8Static&>(Explanation(C::kAll))
            .SetWindowTextUtf8(CLanguages::CurrentText("lgLabel_Export_Visible_Competitors"));
    }
}

bool CExportCompetitorCreatePage::OnLeavePage() {
    using C = ExportCompetitorChoices;
    // Neither flag set means the highlighted rows. An export that finds no competitors still
    // writes its header line and counts as a success; only a failure to write the file gives 0.
    if (m_data.Write(Button(C::kAll).isChecked(), Button(C::kDatabase).isChecked()) == 0) {
        ZServices::MessageBox().Show(
            this, CLanguages::CurrentText("lgMsgGeneral_Unable_to_export_competitors"),
            CLanguages::CurrentText("lgTitle_Unable_to_Export"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}
