/*
 * Lets the operator pick the target run in a tree and keeps the creator in step with that choice.
 * A selection goes straight to the creator, and the check box is then derived from the creator's
 * run, not from the tree. The page also observes the chosen run's competitors, so a change in them
 * refreshes the box by the same route. Leaving the page checks the selection against the wizard's
 * rules and stores the final values.
 */
#include "console/championship/StartingGridGeneralPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/GridWizardPage.h"
#include "console/championship/GridWizardRules.h"
#include "console/championship/StartingGridCreator.h"
#include "console/controls/RMTreeCtrl.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QCheckBox>

#include <optional>
#include <utility>

namespace {

constexpr char kTreeClass[] = "CStartingGridGeneralTree";

}  // namespace

unsigned CStartingGridGeneralPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kTreeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CRMTreeCtrl(parent));
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    // The check box starts without a label because its text contains the run's name, which
    // RefreshCheckBox fills in.
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Create_Starting_Grid_For:", 10, 6, 350, 10),
        {kTreeId, Kind::kCustom, "", ZDialogTemplate::At(10, 18, 350, 140), 0, kTreeClass},
        At(kOnlyInRunId, Kind::kCheckBox, "", 10, 164, 350, 12),
        At(kNoteId, Kind::kStatic, "lgLabel_Only_Use_Competitors_in_Run_Note", 22, 178, 338, 24),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CStartingGridGeneralPage::CStartingGridGeneralPage(CRMComm* comm, CStartingGridCreator* creator,
                                                   QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_creator(creator) {}

CStartingGridGeneralPage::~CStartingGridGeneralPage() {
    Tree().Clear();
}

CRMTreeCtrl& CStartingGridGeneralPage::Tree() const {
    return *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kTreeId));
}

QCheckBox& CStartingGridGeneralPage::OnlyInRun() const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(kOnlyInRunId));
}

void CStartingGridGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    CRMTreeCtrl& tree = Tree();
    tree.SetData(m_comm);
    tree.LoadImages(GetImageBitmapId());
    tree.ShowMergesAndRuns(false, true);
    // Connected after the tree is set up. The signal also fires for selections made in code, so
    // the SelectRun call in FillTree can reach OnSelect as well.
    connect(&tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelect(); });
}

// Opens the tree around the target run, or around the source when no target is set yet. Only a
// target is selected; the source merely decides what is shown.
void CStartingGridGeneralPage::FillTree() {
    CRMTreeCtrl& tree = Tree();
    const uint32_t target = m_creator->GetRunId();
    GridWizardPage::ShowAround(tree, m_comm,
                               target != GridWizardRules::kNoId ? target : m_creator->GetSource());
    if (target != GridWizardRules::kNoId) {
        tree.SelectRun(target);
    }
}

// The creator must be updated first, because RefreshCheckBox reads the run id back from it.
void CStartingGridGeneralPage::OnSelect() {
    m_creator->SetRun(Tree().GetSelectedRun());
    RefreshCheckBox();
}

void CStartingGridGeneralPage::OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) {
    RefreshCheckBox();
}

// Forgets the destroyed subject, so that the next change of run does not try to detach from it.
void CStartingGridGeneralPage::OnSubjectDestroyed(CCompetitorsSubject* subject) {
    if (subject == m_watched) {
        m_watched = nullptr;
    }
}

// When no run is found, the target stays empty, the rules decide the box's state from that, and
// the previous label and observed run are left as they are.
void CStartingGridGeneralPage::RefreshCheckBox() {
    std::optional<GridWizardRules::RunChoice> target;
    if (CRun* run = m_comm != nullptr ? m_comm->FindRun(m_creator->GetRunId()) : nullptr) {
        if (run != m_watched) {
            if (m_watched != nullptr) {
                CCompetitorsObserver::Detach(m_watched);
            }
            // Set before attaching, because Attach may notify at once and re-enter this method
            // through OnCompetitorsChanged. The nested call then finds the run already watched and
            // skips this block instead of attaching a second time.
            m_watched = run;
            // Tells at once when the list is open already, else once it has arrived.
            CCompetitorsObserver::Attach(run);
        }
        target = GridWizardRules::RunChoice{
            run->GetRunName(), m_comm->GetCompetitorCount(run->GetId()), run->GetFlags()};
    }
    const GridWizardRules::CheckBoxState state = GridWizardRules::OnlyInRunCheckBox(target);
    QCheckBox& box = OnlyInRun();
    box.setVisible(state.visible);
    box.setEnabled(state.enabled);
    GetDlgItem(kNoteId)->setEnabled(state.enabled);
    if (target.has_value()) {
        box.setText(QString::fromStdString(GridWizardPage::TextWith(state.textKey, target->name)));
    }
}

void CStartingGridGeneralPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    // The tree is filled on the first activation only, so coming back to the page keeps the
    // operator's selection. The check box is refreshed every time, since the run or its
    // competitors may have changed meanwhile.
    if (!m_filled) {
        m_filled = true;
        FillTree();
    }
    RefreshCheckBox();
}

bool CStartingGridGeneralPage::OnLeavePage() {
    // Stored before the selection is checked, so the creator keeps the box's value even when
    // leaving is refused.
    m_creator->SetOnlyInRun(OnlyInRun().isChecked());
    const GridWizardRules::TreeSelection selected =
        GridWizardPage::Selection(m_comm, Tree(), false);
    // A refusal must come with its message whenever leave is false, as it is dereferenced without
    // a test.
    const GridWizardRules::GeneralLeave leave = GridWizardRules::LeaveGeneral(selected);
    if (!leave.leave) {
        GridWizardPage::Refuse(this, *leave.refusal, MB_ICONWARNING);
        return false;
    }
    // Comes after the box's own value so that the rule wins: an unchecked box first stores false,
    // then this replaces it with true.
    if (leave.forceOnlyInRun) {
        m_creator->SetOnlyInRun(true);
    }
    m_creator->SetRun(selected.id);
    return true;
}

std::string CStartingGridGeneralPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Starting_Grid_General_Page");
}

std::string CStartingGridGeneralPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Starting_Grid_General_Page_Special");
}
