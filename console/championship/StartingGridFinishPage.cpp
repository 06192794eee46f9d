/*
 * Runs the closing step of the wizard. The first activation makes the creator build the grid and
 * points the result list at the target run; after that each wizard timer call works out the state
 * again and rewrites the note. The page stores no result of its own: the state comes from the
 * creator's two flags and the time since the build began. Timer calls before the first activation
 * do nothing.
 */
#include "console/championship/StartingGridFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/StartingGridCreator.h"
#include "console/controls/RMListCtrl.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

constexpr char kListClass[] = "CStartingGridFinishList";
// The first entry is also the sort column set in OnInitDialog, so reordering the array changes the
// sorting too.
constexpr const char* kColumns[] = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                    "lgHeader_Class", "lgHeader_Start_Pos"};

}  // namespace

// Runs while the base class's constructor arguments are evaluated, so it must be static, and the
// template is registered before the base receives its id.
unsigned CStartingGridFinishPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CRMListCtrl(parent));
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Results:", 10, 6, 350, 10),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(10, 18, 350, 158), 0, kListClass},
        At(kNoteId, Kind::kStatic, "lgLabel_Click_Finish_to_Create_Grid", 10, 182, 350, 20),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CStartingGridFinishPage::CStartingGridFinishPage(CMain* main, CRMComm* comm,
                                                 CStartingGridCreator* creator, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_main(main),
      m_comm(comm),
      m_creator(creator) {}

CStartingGridFinishPage::~CStartingGridFinishPage() {
    List().DetachView();
}

CRMListCtrl& CStartingGridFinishPage::List() const {
    return *dynamic_cast<CRMListCtrl*>(GetDlgItem(kListId));
}

CUTF8Static& CStartingGridFinishPage::Note() const {
    return *dynamic_cast<CUTF8Static*>(GetDlgItem(kNoteId));
}

void CStartingGridFinishPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    CRMListCtrl& list = List();
    list.SetDataSource(m_main, m_comm);
    for (const char* key : kColumns) {
        list.ShowColumn(std::string(key));
    }
    list.SetSortColumn(std::string(kColumns[0]), true);
}

void CStartingGridFinishPage::ActivatePage(bool current) {
    if (!current || m_started) {
        return;
    }
    // The page cannot be left backwards: the grid is built once per wizard.
    m_started = true;
    // Taken before Create, so time spent inside that call counts towards the wait.
    m_startUs = CClock::Current().GetCounterTimeUs();
    m_creator->Create();
    const uint32_t target = m_creator->GetRunId();
    // Without a run the list gets no view and only the note reports the outcome.
    if (m_comm != nullptr && m_comm->FindRun(target) != nullptr) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", target);
        List().OpenView("lgView_Results", true, parameters, 0);
    }
    ShowState();
}

// The wait is 0 until the build starts. A start at 5,000,000 and a counter at 12,000,000 give
// 7,000,000 microseconds, seven seconds, still short of the ten-second limit.
GridWizardRules::FinishState CStartingGridFinishPage::State() const {
    const int64_t waited = m_started ? CClock::Current().GetCounterTimeUs() - m_startUs : 0;
    return GridWizardRules::Finish(m_creator->IsDone(), m_creator->HasGrid(), waited);
}

void CStartingGridFinishPage::ShowState() {
    Note().SetWindowTextUtf8(CLanguages::CurrentText(GridWizardRules::FinishNoteKey(State())));
}

// Asks whether the creator is done, not whether it has a grid, so a build that ended without one
// can still be finished.
bool CStartingGridFinishPage::CanGoNext() {
    return m_creator->IsDone();
}

// The note is refreshed before the result is returned, so it is current even when true lets the
// wizard close in direct mode.
bool CStartingGridFinishPage::OnWizardTimer() {
    if (!m_started) {
        return false;
    }
    ShowState();
    return m_creator->IsDone() && m_creator->GetDirectMode();
}

std::string CStartingGridFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Starting_Grid_Finish");
}

std::string CStartingGridFinishPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Starting_Grid_Finish_Special");
}
