/*
 * Offers a tree of groups and runs, filtered by the event picked in a combo box, and asks the road
 * to fetch the chosen record. The event box drives the tree through FilterOn, both when the
 * operator picks an event and when the page is shown. The tree gets its data and settings in
 * OnInitDialog, but its store is attached only in ActivatePage.
 */
#include "console/exchange/ImportCompetitorGroupRunPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/exchange/ImportCompetitor.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZResources.h"

#include <QComboBox>

#include <utility>

namespace {

constexpr char kTreeClass[] = "CImportCompetitorGroupRunTree";

}  // namespace

unsigned CImportCompetitorGroupRunPage::RegisterTemplate() {
    // The template below names this class for its custom control, so the class has to be
    // registered before a dialog is built from the template.
    CZelDialog::RegisterControlClass(kTreeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CRMTreeCtrl(parent));
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kEventBoxId, Kind::kComboBox, "", 10, 6, 350, 120),
        At(-1, Kind::kStatic, "lgLabel_Select_a_Group_or_Run", 10, 26, 350, 10),
        {kTreeId, Kind::kCustom, "", ZDialogTemplate::At(10, 38, 350, 166), 0, kTreeClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CImportCompetitorGroupRunPage::CImportCompetitorGroupRunPage(CRMComm* comm,
                                                             CImportCompetitor& importer,
                                                             ImportWizardRoad& road,
                                                             QWidget* parent)
    : CImportCompetitorPage(RegisterTemplate(), ImportWizardRoad::kGroupRun, comm, importer, road,
                            parent) {
    m_events = CRMEventComboBox::InPlaceOf(*this, kEventBoxId);
}

// Clears the tree in the destructor body, while the control still exists; Qt deletes child widgets
// later, in the base destructor.
CImportCompetitorGroupRunPage::~CImportCompetitorGroupRunPage() {
    Tree().Clear();
}

CRMTreeCtrl& CImportCompetitorGroupRunPage::Tree() const {
    return *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kTreeId));
}

void CImportCompetitorGroupRunPage::OnInitDialog() {
    CImportCompetitorPage::OnInitDialog();
    CRMTreeCtrl& tree = Tree();
    tree.SetData(m_comm);
    tree.LoadImages(GetImageBitmapId());
    tree.ShowMergesAndRuns(false, true);
    m_events->SetData(m_comm != nullptr ? m_comm->GetDataStore() : nullptr);
    // Qt emits activated only for the operator's own picks, not for a selection made in code,
    // which is why ActivatePage calls FilterOn itself.
    QObject::connect(m_events, QOverload<int>::of(&QComboBox::activated), this,
                     [this](int index) { FilterOn(index); });
}

// When the box yields no event the filter id is 0.
void CImportCompetitorGroupRunPage::FilterOn(int index) {
    const CBaseEvent* event = m_events->TakeChoice(index);
    Tree().SetEventFilter(event != nullptr ? event->GetId() : 0, true);
}

void CImportCompetitorGroupRunPage::ActivatePage(bool current) {
    if (!current || m_comm == nullptr) {
        return;
    }
    Tree().AttachStore(true);
    // An event is preselected only while the box has none, so coming back to the page keeps the
    // operator's earlier pick.
    if (m_events->currentIndex() < 0) {
        // The target's own event when it has one, else the first.
        const uint32_t target = m_importer.GetTargetId();
        // The target id may name a run or an event. A run leads to its event's id; otherwise the
        // target itself is looked up as an event. Either way the box is given the top event above
        // the one found.
        CRun* run = m_comm->FindRun(target);
        Cevent* event = m_comm->FindEvent(run != nullptr ? run->GetEventId() : target);
        m_events->SelectEvent(event != nullptr ? m_comm->GetTopEvent(event) : nullptr);
    }
    FilterOn(m_events->currentIndex());
}

// A selected run wins over a selected group. The tree's kNone is translated to the road's kNoId,
// and a refusal by the road brings up the message. The result is false even when the road accepts,
// because the wizard does not move on from here.
bool CImportCompetitorGroupRunPage::OnLeavePage() {
    const uint32_t run = Tree().GetSelectedRun();
    const uint32_t id = run != CRMTreeCtrl::kNone ? run : Tree().GetSelectedGroupID();
    if (!m_road.ChooseGroupRun(id == CRMTreeCtrl::kNone ? ImportWizardRoad::kNoId : id)) {
        Inform("lgMsgGeneral_Please_Select_Group_Run", "lgTitle_Please_Select_Group_Run");
    }
    return false;
}
