/*
 * Shows the result of the import: the added and updated counts from the importer, and a list of
 * the target's competitors. OnInitDialog does the setup that stays the same, namely data source,
 * columns and text colour. ActivatePage opens the view and writes the counts whenever the page
 * becomes current, so both are taken after the import that the row page runs on leaving.
 */
#include "console/exchange/ImportCompetitorFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportCompetitorListCtrl.h"
#include "console/ui/UTF8Static.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/ZResources.h"

#include <QPalette>

#include <utility>

namespace {

constexpr char kListClass[] = "CImportCompetitorListCtrl";
constexpr const char* kView = "lgView_Competitors";
constexpr const char* kColumns[] = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                    "lgHeader_Class", "lgHeader_Car_Transponders"};

}  // namespace

unsigned CImportCompetitorFinishPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) {
            return static_cast<QWidget*>(new CImportCompetitorListCtrl(parent));
        });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    // The count line has no text here; ActivatePage writes it.
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Competitors", 10, 2, 350, 10),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(10, 14, 350, 172), 0, kListClass},
        At(kCountId, Kind::kStatic, "", 10, 192, 350, 10),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CImportCompetitorFinishPage::CImportCompetitorFinishPage(CMain* main, CRMComm* comm,
                                                         CImportCompetitor& importer,
                                                         ImportWizardRoad& road, QWidget* parent)
    : CImportCompetitorPage(RegisterTemplate(), ImportWizardRoad::kFinish, comm, importer, road,
                            parent),
      m_main(main) {}

CImportCompetitorFinishPage::~CImportCompetitorFinishPage() {
    // Done in this destructor because the list control still exists here; the child controls are
    // destroyed later, by the base classes.
    List().DetachView();
}

CImportCompetitorListCtrl& CImportCompetitorFinishPage::List() const {
    return *dynamic_cast<CImportCompetitorListCtrl*>(GetDlgItem(kListId));
}
CUTF8Static& CImportCompetitorFinishPage::CountText() const {
    return *dynamic_cast<CUTF8Static*>(GetDlgItem(kCountId));
}

void CImportCompetitorFinishPage::OnInitDialog() {
    CImportCompetitorPage::OnInitDialog();
    CImportCompetitorListCtrl& list = List();
    // Set before ActivatePage opens a view on the list. m_comm may be null here, but in that case
    // ActivatePage returns before OpenView.
    list.SetDataSource(m_main, m_comm);
    for (const char* key : kColumns) {
        list.ShowColumn(std::string(key));
    }
    QPalette palette = CountText().palette();
    // The colour is stored with red in the lowest byte, while QColor takes red, green, blue.
    // 0xD99117 therefore splits into red 0x17 (23), green 0x91 (145) and blue 0xD9 (217), a blue
    // tone.
    palette.setColor(QPalette::WindowText, QColor(kCountColor & 0xFF, (kCountColor >> 8) & 0xFF,
                                                  (kCountColor >> 16) & 0xFF));
    CountText().setPalette(palette);
}

void CImportCompetitorFinishPage::ActivatePage(bool current) {
    // Without a connection, neither the list nor the count line is filled.
    if (!current || m_comm == nullptr) {
        return;
    }
    CParameters parameters;
    // The id comes from the importer, so the list follows the same target as the import.
    parameters.SetUInt("UniqueID", m_importer.GetTargetId());
    List().OpenView(kView, true, parameters, 0);
    List().SetSortColumn("lgHeader_No", true);
    CountText().SetWindowTextUtf8(CurrentFormat("lgLabel_Competitors_Added_Modified",
                                                m_importer.GetAddedCount(),
                                                m_importer.GetUpdatedCount()));
}
