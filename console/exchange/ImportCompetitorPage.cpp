/*
 * Supplies the titles, subtitles and message box common to the import wizard's pages. Each page
 * passes its own place on the road to the constructor, and that value picks its texts here as well
 * as its answers from the road.
 */
#include "console/exchange/ImportCompetitorPage.h"

#include "console/exchange/ImportCompetitor.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <array>

namespace {

struct Titles {
    const char* title;
    const char* subtitle;
};

// Indexed by ImportWizardRoad::Page, so the rows must follow that enum's order. A row too many
// fails to compile, but a missing one would leave null text keys at the end.
constexpr std::array<Titles, ImportWizardRoad::kPageCount> kTitles = {{
    {"lgLabel_Import_Competitor_General_Page", "lgLabel_Import_Competitor_General_Page_Group_Run"},
    {"lgLabel_Import_Competitor_File", "lgLabel_Import_Competitor_File_Special"},
    {"lgLabel_Import_Group_Run", "lgLabel_Import_Group_Run_Special"},
    {"lgLabel_Import_Competitor_Format", "lgLabel_Import_Competitor_Format_Special"},
    {"lgLabel_Import_Competitor_Create", "lgLabel_Import_Competitor_Create_Special"},
    {"lgLabel_Import_Competitor_Finish_Page", "lgLabel_Import_Competitor_Finish_Page_Special"},
}};

}  // namespace

CImportCompetitorPage::CImportCompetitorPage(unsigned templateId, ImportWizardRoad::Page page,
                                             CRMComm* comm, CImportCompetitor& importer,
                                             ImportWizardRoad& road, QWidget* parent)
    : CZelWizardPageCallback(templateId, parent),
      m_comm(comm),
      m_importer(importer),
      m_road(road),
      m_page(page) {}

std::string CImportCompetitorPage::GetTitle() {
    return CLanguages::CurrentText(kTitles[m_page].title);
}

// Only the first page's subtitle depends on the target: kDatabaseId selects the database wording,
// and other targets use the table's group and run wording.
std::string CImportCompetitorPage::GetSubtitle() {
    if (m_page == ImportWizardRoad::kGeneral &&
        m_importer.GetTargetId() == CImportCompetitor::kDatabaseId) {
        return CLanguages::CurrentText("lgLabel_Import_Competitor_General_Page_Database");
    }
    return CLanguages::CurrentText(kTitles[m_page].subtitle);
}

void CImportCompetitorPage::Inform(const char* textKey, const char* captionKey) {
    ZServices::MessageBox().Show(this, CLanguages::CurrentText(textKey),
                                 CLanguages::CurrentText(captionKey), MB_OK | MB_ICONINFORMATION);
}
