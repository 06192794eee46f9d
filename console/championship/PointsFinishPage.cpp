/*
 * Shows the results with their points at the end of the wizard. The work hangs on ActivatePage:
 * becoming current opens the calculation's view and then the list's, and leaving detaches the
 * list, so each return opens both again. The page only refers to the calculation, which therefore
 * has to outlive it.
 */
#include "console/championship/PointsFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/Points.h"
#include "console/controls/RMListCtrl.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

constexpr const char* kListClass = "CPointsResultListCtrl";

}  // namespace

unsigned CPointsFinishPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CRMListCtrl(parent);
        });
    using Kind = ZDialogTemplate::Kind;
    using T = ZDialogTemplate;
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    page.controls = {
        {-1, Kind::kStatic, "lgLabel_Results:", T::At(10, 6, 350, 10)},
        {kResultListId, Kind::kCustom, "", T::At(10, 18, 350, 182), 0, kListClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CPointsFinishPage::CPointsFinishPage(CMain* main, CRMComm* comm, Championship::CPoints& points,
                                     QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_points(points) {
    ResultList().SetDataSource(main, comm);
}

// Detaches while the list still exists, as the base class destroys the child controls afterwards.
// After a normal leave this is a second DetachView.
CPointsFinishPage::~CPointsFinishPage() {
    ResultList().DetachView();
}

CRMListCtrl& CPointsFinishPage::ResultList() const {
    return *dynamic_cast<CRMListCtrl*>(GetDlgItem(kResultListId));
}

// m_shown turns the calls into changes of state: for true, true, false only the first opens the
// views and only the last detaches the list.
void CPointsFinishPage::ActivatePage(bool current) {
    const bool shown = current && !m_shown;
    const bool left = !current && m_shown;
    m_shown = current;
    if (left) {
        ResultList().DetachView();
        return;
    }
    if (!shown) {
        return;
    }
    // The calculation goes first, since the list is there to show the points it produces.
    m_points.SetComm(m_comm);
    m_points.OpenView();
    const uint32_t id = m_points.GetId();
    CParameters parameters;
    parameters.SetUInt("UniqueID", id);
    // The same flag bit that marks a merge id picks the view; the id itself is passed unchanged as
    // the parameter.
    const bool merge = (id & Championship::CPoints::kMergeFlag) != 0;
    CRMListCtrl& list = ResultList();
    list.OpenView(merge ? "lgView_MergeResults" : "lgView_Results", true, parameters, 0);
    for (const char* column :
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Points"}) {
        list.ShowColumn(column);
    }
    list.SetSortColumn("lgHeader_Pos", true);
}

std::string CPointsFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Points_Finish");
}

std::string CPointsFinishPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Points_Finish_Special");
}
