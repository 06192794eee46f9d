/*
 * Lets the user choose how a starting grid is made and which run or merge it comes from, and
 * passes the choice to the creator shared with the wizard's other pages. Showing the page or
 * changing the combo arms a timer, whose tick runs ApplyLayout: GridWizardRules says what to show
 * for the method, and the sources the creator already holds are selected again. The answer goes
 * back in two parts. CanGoNext stores the method and both check boxes, while OnLeavePage judges
 * the tree selections and stores the sources.
 */
#include "console/championship/StartingGridOptionsPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/championship/GridWizardPage.h"
#include "console/championship/GridWizardRules.h"
#include "console/championship/StartingGridCreator.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZTypes.h"

#include <QCheckBox>
#include <QComboBox>

#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr char kTreeClass[] = "CStartingGridOptionsTree";

// The combo's text of a key: line breaks read as blanks.
std::string EntryText(const char* key) {
    std::string text = CLanguages::CurrentText(key);
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        // Two characters become one, so "a\r\nb" turns into "a b". The next search starts at the
        // blank, which can't begin a match, so the loop always moves forward.
        text.replace(at, 2, " ");
    }
    return text;
}

}  // namespace

// Static because it runs while the base class's constructor argument is worked out, when there is
// no page object yet.
unsigned CStartingGridOptionsPage::RegisterTemplate() {
    // The template below names this class for its two trees, so the factory that makes them is
    // registered first.
    CZelDialog::RegisterControlClass(kTreeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return static_cast<QWidget*>(new CRMTreeCtrl(parent));
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    using T = ZDialogTemplate;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    // Two columns, each 170 wide, start at 10 and 190. ApplyLayout measures the second to size the
    // first, so moving either one changes the wide layout too. The trees are written out in full
    // because they also carry a control class.
    page.controls = {
        At(kMethodLabelId, Kind::kStatic, "lgLabel_Select_the_Starting_Grid_Method", 10, 6, 160,
           10),
        At(kMethodId, Kind::kComboBox, "", 175, 4, 185, 14),
        At(kFirstLabelId, Kind::kStatic, "", 10, 24, 170, 10),
        {kFirstTreeId, Kind::kCustom, "", T::At(10, 36, 170, 140), 0, kTreeClass},
        At(kSecondLabelId, Kind::kStatic, "", 190, 24, 170, 10),
        {kSecondTreeId, Kind::kCustom, "", T::At(190, 36, 170, 140), 0, kTreeClass},
        At(kByClassId, Kind::kCheckBox, "lgButton_Sort_By_Class", 10, 184, 170, 12),
        At(kQualifiedId, Kind::kCheckBox, "lgButton_Qualified_Only", 190, 184, 170, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CStartingGridOptionsPage::CStartingGridOptionsPage(CRMComm* comm, CStartingGridCreator* creator,
                                                   QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_creator(creator) {}

// The body runs before the base class's destructor, so the trees can still be found by their ids
// here.
CStartingGridOptionsPage::~CStartingGridOptionsPage() {
    FirstTree().Clear();
    SecondTree().Clear();
}

// Like the accessors below, this needs the dialog's controls to exist and to have the type asked
// for; it is no test for whether a control is there.
CUTF8ComboBox& CStartingGridOptionsPage::Method() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kMethodId));
}

CRMTreeCtrl& CStartingGridOptionsPage::FirstTree() const {
    return *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kFirstTreeId));
}

CRMTreeCtrl& CStartingGridOptionsPage::SecondTree() const {
    return *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kSecondTreeId));
}

CUTF8Static& CStartingGridOptionsPage::Label(int id) const {
    return *dynamic_cast<CUTF8Static*>(GetDlgItem(id));
}

QCheckBox& CStartingGridOptionsPage::Check(int id) const {
    return *dynamic_cast<QCheckBox*>(GetDlgItem(id));
}

// The combo's index doubles as the index into MethodEntries, because OnInitDialog adds the lines
// in table order. With nothing chosen the index is negative; that is tested before the cast to
// size_t, which would turn it into a huge number.
int CStartingGridOptionsPage::SelectedMethod() const {
    const int index = Method().GetCurSel();
    const auto& entries = GridWizardRules::MethodEntries();
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? entries[index].method : -1;
}

void CStartingGridOptionsPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    for (const GridWizardRules::MethodEntry& entry : GridWizardRules::MethodEntries()) {
        Method().AddStringUtf8(EntryText(entry.key));
    }
    // The first method is chosen before the signal is connected, so this arms no timer. The first
    // layout comes from ActivatePage.
    Method().SetCurSel(0);
    for (CRMTreeCtrl* tree : {&FirstTree(), &SecondTree()}) {
        tree->SetData(m_comm);
        // The image id must have been given to the page by now; the wizard sets it before it adds
        // the page.
        tree->LoadImages(GetImageBitmapId());
    }
    // Matches the initial value of m_firstTreeMerges. ApplyLayout changes this setting later for
    // the first tree only; the second one goes on listing merges.
    FirstTree().ShowMergesAndRuns(false, true);
    SecondTree().ShowMergesAndRuns(true, true);
    connect(&Method(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { SetTimer(kLayoutTimer, kLayoutDelayMs); });
}

// The target run may have been changed on another page, so the layout is worked out again whenever
// this page becomes the current one.
void CStartingGridOptionsPage::ActivatePage(bool current) {
    if (!current) {
        return;
    }
    SetTimer(kLayoutTimer, kLayoutDelayMs);
}

void CStartingGridOptionsPage::OnTimer(uint32_t id) {
    if (id != kLayoutTimer) {
        CZelWizardPageCallback::OnTimer(id);
        return;
    }
    // Stopped before the work, so that one arming gives one layout.
    KillTimer(id);
    ApplyLayout();
}

// Reads the creator but doesn't change it, so it can be run again at any time once the controls
// exist. Without a chosen method everything stays as it was.
void CStartingGridOptionsPage::ApplyLayout() {
    const int method = SelectedMethod();
    if (method < 0) {
        return;
    }
    const uint32_t target = m_creator->GetRunId();
    const bool hasCompetitors = m_comm != nullptr && target != GridWizardRules::kNoId &&
                                m_comm->GetCompetitorCount(target) > 0;
    const GridWizardRules::OptionsLayout layout = GridWizardRules::Layout(
        static_cast<uint8_t>(method), m_creator->GetOnlyInRun(), hasCompetitors);
    Check(kByClassId).setEnabled(layout.byClassEnabled);
    Check(kQualifiedId).setEnabled(layout.qualifiedEnabled);
    // Kept for OnLeavePage, which must read the first tree by the same rules it was filled with.
    m_firstTreeVisible = layout.firstTreeVisible;
    m_firstTreeMerges = layout.firstTreeMerges;

    FirstTree().ShowMergesAndRuns(layout.firstTreeMerges, true);
    GridWizardPage::ShowAround(FirstTree(), m_comm, target);
    for (const int id : {kFirstLabelId, kFirstTreeId}) {
        GetDlgItem(id)->setVisible(layout.firstTreeVisible);
    }
    Label(kFirstLabelId).SetWindowTextUtf8(CLanguages::CurrentText(layout.firstLabelKey) + ":");
    for (const int id : {kSecondLabelId, kSecondTreeId}) {
        GetDlgItem(id)->setVisible(layout.secondTreeVisible);
    }
    const QRect second = SecondTree().geometry();
    QRect first = FirstTree().geometry();
    // Both widths come from the second tree, which is never resized here, so switching methods
    // back and forth can't add up errors. QRect::right() is left + width - 1, hence the + 1. In
    // the template's units a second tree from 190, 170 wide, has its right at 359, so the wide
    // tree gets 359 - 10 + 1 = 350.
    first.setWidth(layout.firstTreeWide ? second.right() - first.left() + 1 : second.width());
    FirstTree().setGeometry(first);
    if (layout.secondTreeVisible) {
        GridWizardPage::ShowAround(SecondTree(), m_comm, target);
        Label(kSecondLabelId)
            .SetWindowTextUtf8(CLanguages::CurrentText(layout.secondLabelKey) + ":");
        // Runs and merges share one kind of id, and IsMergeId tells which sort of line to select.
        const uint32_t even = m_creator->GetSecondSource();
        if (CStartingGridCreator::IsMergeId(even)) {
            SecondTree().SelectMerge(even);
        } else if (even != GridWizardRules::kNoId) {
            SecondTree().SelectRun(even);
        }
    }
    const uint32_t source = m_creator->GetSource();
    // With no source stored yet a qualifying run is offered, whatever selectSource says. A stored
    // source is selected only where the layout asks for it.
    if (source == GridWizardRules::kNoId) {
        PreselectQualifying();
    } else if (layout.selectSource) {
        CStartingGridCreator::IsMergeId(source) ? FirstTree().SelectMerge(source)
                                                : FirstTree().SelectRun(source);
    }
}

// Offers a default only: with no target run, or no qualifying run in its group, the selection
// isn't touched.
void CStartingGridOptionsPage::PreselectQualifying() {
    const CRun* target = m_comm != nullptr ? m_comm->FindRun(m_creator->GetRunId()) : nullptr;
    if (target == nullptr) {
        return;
    }
    std::vector<GridWizardRules::GroupRun> runs;
    // GetNextRun takes no argument, so the comm itself keeps the place in the walk. Don't start
    // another walk over the runs inside this loop.
    for (CRun* run = m_comm->GetFirstRun(); run != nullptr; run = m_comm->GetNextRun()) {
        if (run->GetEventId() == target->GetEventId()) {
            runs.push_back({run->GetId(), run->GetType()});
        }
    }
    if (const std::optional<uint32_t> last = GridWizardRules::LastQualifying(runs)) {
        FirstTree().SelectRun(*last);
    }
}

// More than a question: each call that answers yes also writes the method and both boxes to the
// creator. A hidden page answers no and so writes nothing.
bool CStartingGridOptionsPage::CanGoNext() {
    const int method = SelectedMethod();
    if (!isVisible() || method < 0) {
        return false;
    }
    m_creator->SetMethod(static_cast<uint8_t>(method));
    m_creator->SetByClass(Check(kByClassId).isChecked());
    m_creator->SetQualifiedOnly(Check(kQualifiedId).isChecked());
    return true;
}

bool CStartingGridOptionsPage::OnLeavePage() {
    const int method = SelectedMethod();
    if (method < 0) {
        return false;
    }
    // There are three outcomes: a refusal with a message, a silent stay on the page, or leaving
    // with the sources. The creator is written only in the last case.
    const GridWizardRules::OptionsLeave leave = GridWizardRules::LeaveOptions(
        static_cast<uint8_t>(method),
        GridWizardPage::Selection(m_comm, FirstTree(), m_firstTreeMerges),
        GridWizardPage::Selection(m_comm, SecondTree(), true), m_firstTreeVisible,
        m_creator->GetRunId());
    if (leave.refusal.has_value()) {
        GridWizardPage::Refuse(this, *leave.refusal, MB_ICONINFORMATION);
        return false;
    }
    if (!leave.leave) {
        return false;
    }
    m_creator->SetSource(leave.source);
    // Without a second source in the answer, the one the creator holds is left alone.
    if (leave.secondSource.has_value()) {
        m_creator->SetSecondSource(*leave.secondSource);
    }
    return true;
}

std::string CStartingGridOptionsPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Starting_Grid_Options_Page");
}

std::string CStartingGridOptionsPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Starting_Grid_Options_Page_Special");
}
