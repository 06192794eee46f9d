/*
 * Shows all pages of a small wizard in one dialog template and switches between them by hiding and
 * showing controls. The page order, the refusals and the saving are decided by the NewRoundModel
 * created in OnInitDialog; the code here only carries values between widgets and model. Each Next
 * copies the widgets into the model, asks it for the next step and then shows a page, stays or
 * finishes. Back only asks the model for its page and shows it. The championship, data source,
 * initial event and points export must therefore be set before OnInitDialog runs.
 */
#include "console/championship/NewRoundDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/Round.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListCtrl.h"
#include "console/ui/UTF8Static.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QStandardItemModel>

#include <map>
#include <vector>

namespace {

using Kind = ZDialogTemplate::Kind;
// These names tie a custom control in the template to the factory registered for it, so
// RegisterTemplate must use the same constant in both places.
constexpr char kTreeClass[] = "CNewRoundEventTree";
constexpr char kEventListClass[] = "CNewRoundEventList";
constexpr char kClassListClass[] = "CNewRoundClassList";
constexpr char kExportWizard[] = "CExportPointsDialog";
constexpr int kWidth = 390;
constexpr int kHeight = 284;
constexpr int kClassColumnWidth = 250;
constexpr int kCountColumnWidth = 150;

// Taking the address drops default arguments, so each call through it passes the full geometry.
// ZDialogTemplate::At is a different function, used below for the rectangles of the custom
// controls.
constexpr auto At = &ZDialogTemplate::ControlAt;

// The controls shown on each page; the heading on every page but the start page.
const std::map<int, std::vector<int>>& PageControls() {
    using D = CNewRoundDialog;
    // ShowPage hides and shows just the ids found here. The header, Back, Next and Cancel are
    // absent and so stay untouched on every page; a new page control left out of this table would
    // not be switched with its page.
    static const std::map<int, std::vector<int>> controls = {
        {NewRoundModel::kStartPage,
         {D::kResultRadioId, D::kResultTextId, D::kFileRadioId, D::kFileTextId, D::kManualRadioId}},
        {NewRoundModel::kResultPage, {D::kHeadingId, D::kEventListId, D::kTreeId}},
        {NewRoundModel::kFilePage, {D::kHeadingId, D::kPathId, D::kBrowseId}},
        {NewRoundModel::kManualPage, {D::kHeadingId, D::kNameId}},
        {NewRoundModel::kClassesPage, {D::kHeadingId, D::kClassListId}},
    };
    return controls;
}

// Null means the page has no heading, and ShowPage then leaves the heading's text alone.
const char* HeadingKey(int page) {
    switch (page) {
        case NewRoundModel::kResultPage:
            return "lgLabel_Select_a_Run_Merge";
        case NewRoundModel::kFilePage:
            return "lgLabel_Points_Files";
        case NewRoundModel::kManualPage:
            return "lgLabel_Event_Name";
        case NewRoundModel::kClassesPage:
            return "lgLabel_Select_Classes";
        default:
            return nullptr;
    }
}

}  // namespace

// Runs as the argument of the base constructor, before any member of the dialog exists, which is
// why it is static. The control classes and the template are registered again for each dialog
// constructed.
unsigned CNewRoundDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kTreeClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new CRMTreeCtrl(parent); });
    CZelDialog::RegisterControlClass(kEventListClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8ComboBoxEx(parent);
                                     });
    CZelDialog::RegisterControlClass(
        kClassListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            // Selecting rows and ticking classes are separate: TakeInputs reads the check boxes
            // and ignores the highlighted rows.
            auto* list = new CUTF8ListCtrl(parent);
            list->SetRowSelection(QAbstractItemView::ExtendedSelection);
            return list;
        });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_New_Event_Result",
                                   kWidth, kHeight, kPictureId, kTitleId, kSubtitleId);
    // The wizard's buttons: Back, Next (the default) and Cancel, where OK and Cancel stand.
    for (ZDialogTemplate::Control& control : dialog.controls) {
        // Next takes over the place of the OK button but not its id, so OnInitDialog can find it
        // as kNextId and connect it to OnNext. Cancel keeps its id and gets only a new text.
        if (control.id == IDOK) {
            control.id = kNextId;
            control.text = "lgButton_Wiz_Next";
        } else if (control.id == IDCANCEL) {
            control.text = "lgLabel_Cancel";
        }
    }
    // The pages lie on top of each other in the same area: the path edit and the name edit both
    // start at 10, 58. The tree (74 + 180) and the class list (56 + 198) both end at 254, above
    // the button row at 284 - 20 = 264. Back starts at 390 - 176 = 214 and ends at 268.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(kBackId, Kind::kButton, "lgButton_Wiz_Back", kWidth - 176, kHeight - 20, 54, 14),
            At(kResultRadioId, Kind::kRadioButton, "lgLabel_Pickup_Result", 20, 50, 350, 10),
            At(kResultTextId, Kind::kStatic, "lgLabel_Pickup_Results_Special", 34, 63, 340, 16),
            At(kFileRadioId, Kind::kRadioButton, "lgLabel_Load_Results_From_File", 20, 88, 350, 10),
            At(kFileTextId, Kind::kStatic, "lgLabel_Load_Results_From_File_Message_v2", 34, 101,
               340, 16),
            At(kManualRadioId, Kind::kRadioButton, "lgLabel_Manually_Edit", 20, 126, 350, 10),
            At(kHeadingId, Kind::kStatic, "", 10, 44, 370, 9),
            {kEventListId, Kind::kCustom, "", ZDialogTemplate::At(10, 56, 370, 14), 0,
             kEventListClass},
            {kTreeId, Kind::kCustom, "", ZDialogTemplate::At(10, 74, 370, 180), 0, kTreeClass},
            At(kPathId, Kind::kEdit, "", 10, 58, 300, 12),
            At(kBrowseId, Kind::kButton, "lgButton_Browse", 316, 57, 64, 14),
            At(kNameId, Kind::kEdit, "", 10, 58, 370, 12),
            {kClassListId, Kind::kCustom, "", ZDialogTemplate::At(10, 56, 370, 198), 0,
             kClassListClass},
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CNewRoundDialog::CNewRoundDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

CNewRoundDialog::~CNewRoundDialog() = default;

void CNewRoundDialog::SetContext(CRMComm* comm, Championship::CChampionship* championship) {
    m_comm = comm;
    m_championship = championship;
}

void CNewRoundDialog::SetPointsExport(NewRoundModel::PointsExport pointsExport) {
    m_pointsExport = std::move(pointsExport);
}

// The returned function keeps the plain pointer, so the dialog library must outlive every use of
// it. An empty function is returned when there is no library or the export wizard is not
// registered with the factory.
NewRoundModel::PointsExport CNewRoundDialog::PointsExportOf(CDialogLib* dialogs) {
    if (dialogs == nullptr || !CDialogFactory::IsDialogRegistered(kExportWizard)) {
        return {};
    }
    return [dialogs](uint32_t id) { return dialogs->ExportPoints(id); };
}

// Valid only once the dialog's controls exist, since the result of the cast is dereferenced
// unchecked.
CUTF8ListCtrl& CNewRoundDialog::ClassList() const {
    return *dynamic_cast<CUTF8ListCtrl*>(GetDlgItem(kClassListId));
}

void CNewRoundDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(
        *this, HeaderDialogTemplate::kBandId, kPictureId, kPicture, kTitleId,
        CLanguages::CurrentText("lgLabel_Add_Round_General_Page"), kSubtitleId,
        CLanguages::CurrentText("lgLabel_Add_Round_General_Page_Special"));
    for (int id : {kResultRadioId, kFileRadioId, kManualRadioId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(id), &CZelStyleTable::GetBoldFont);
    }
    for (int id : {kResultTextId, kFileTextId}) {
        if (auto* text = dynamic_cast<CUTF8Static*>(GetDlgItem(id))) {
            text->setWordWrap(true);
        }
    }
    // Without a championship there is no model and no button gets connected. OnNext, OnBack and
    // OnCancel test the model for null for this reason.
    if (m_championship == nullptr) {
        return;
    }
    // The points export is handed over here, so SetPointsExport has to come first.
    m_model = std::make_unique<NewRoundModel>(*m_championship, m_pointsExport);

    auto& tree = *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kTreeId));
    if (m_comm != nullptr) {
        tree.SetData(m_comm);
        tree.LoadImages(kTreeImages);
        tree.SetOptions(false, false, false, true);
        tree.ShowMergesAndRuns(true, true);
        tree.SetEventFilter(m_initialEvent, true);
    }
    // A double click on any tree item counts as Next, including one that is neither a run nor a
    // merge; TakeInputs then passes kNoResult and the model decides.
    connect(&tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnNext(); });

    ClassList().InsertColumnUtf8(0, CLanguages::CurrentText("lgHeader_Class"),
                                 CUTF8ListCtrl::LVCFMT_LEFT, kClassColumnWidth);
    ClassList().InsertColumnUtf8(1, CLanguages::CurrentText("lgHeader_Competitor_Count"),
                                 CUTF8ListCtrl::LVCFMT_LEFT, kCountColumnWidth);

    FillEventList();
    auto& events = *dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kEventListId));
    // Qt emits activated for a choice by the user, not for a selection set by code. The tree was
    // given the initial event above, so filling the combo needs no second filtering.
    connect(&events, &QComboBox::activated, this, [this] { OnEventSelected(); });

    auto* result = dynamic_cast<QRadioButton*>(GetDlgItem(kResultRadioId));
    result->setEnabled(m_model->IsResultWayOffered());
    // Any way other than kResult checks the file button at the start.
    const int checked =
        m_model->GetWay() == NewRoundModel::Way::kResult ? kResultRadioId : kFileRadioId;
    dynamic_cast<QRadioButton*>(GetDlgItem(checked))->setChecked(true);

    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kNextId)), &QAbstractButton::clicked, this,
            [this] { OnNext(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBackId)), &QAbstractButton::clicked, this,
            [this] { OnBack(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBrowseId)), &QAbstractButton::clicked, this,
            [this] { OnBrowse(); });
    // The controls of all pages share one area, so the first page has to be selected explicitly.
    // Back starts disabled because nothing precedes the start page.
    ShowPage(NewRoundModel::kStartPage);
    GetDlgItem(kBackId)->setEnabled(false);
}

// Leaves the combo empty when there is no data store. The value -1 marks a line without an event;
// the last argument is false for exactly those lines, and OnEventSelected ignores them.
void CNewRoundDialog::FillEventList() {
    auto& events = *dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kEventListId));
    events.clear();
    if (m_comm == nullptr || m_comm->GetDataStore() == nullptr) {
        return;
    }
    const NewRoundModel::EventList list =
        NewRoundModel::FillEventList(*m_comm->GetDataStore(), m_initialEvent);
    for (const NewRoundModel::EventLine& line : list.lines) {
        events.InsertItemUtf8(-1, line.text, -1, line.indent, line.value, line.value != -1);
    }
    events.SetCurSel(list.selected);
}

void CNewRoundDialog::OnEventSelected() {
    auto& events = *dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kEventListId));
    const int selected = events.GetCurSel();
    // With no selection, or on a line without an event, the tree keeps its present filter.
    if (selected < 0 || events.GetItemData(selected) == -1) {
        return;
    }
    dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kTreeId))
        ->SetEventFilter(static_cast<uint32_t>(events.GetItemData(selected)), true);
}

// Only fills the path edit; the model gets the path at the next TakeInputs. When the file dialog
// returns false, the text already in the edit stays.
void CNewRoundDialog::OnBrowse() {
    const std::string filter = CLanguages::CurrentText("lgLabel_Points_File") + " |*.xml; *.xml||";
    int filterIndex = 0;
    std::string path;
    if (ZServices::FileDialog().Open(this, CLanguages::CurrentText("lgTitle_Select_Points_File"),
                                     filter, filterIndex, path)) {
        dynamic_cast<CUTF8Edit*>(GetDlgItem(kPathId))->SetWindowTextUtf8(path);
    }
}

// Hides the controls of all pages first and shows the wanted ones afterwards. The two passes must
// stay separate because the heading belongs to four pages: in a single pass, a later page's entry
// would hide it again.
void CNewRoundDialog::ShowPage(int page) {
    for (const auto& [shownOn, ids] : PageControls()) {
        for (int id : ids) {
            if (QWidget* control = GetDlgItem(id)) {
                control->setVisible(false);
            }
        }
    }
    const auto found = PageControls().find(page);
    if (found != PageControls().end()) {
        for (int id : found->second) {
            if (QWidget* control = GetDlgItem(id)) {
                control->setVisible(true);
            }
        }
    }
    if (const char* key = HeadingKey(page)) {
        dynamic_cast<CUTF8Static*>(GetDlgItem(kHeadingId))
            ->SetWindowTextUtf8(CLanguages::CurrentText(key) + ":");
    }
    // The list is rebuilt each time the page appears, so it follows the classes the model reports
    // at that moment.
    if (page == NewRoundModel::kClassesPage) {
        FillClassList();
    }
}

void CNewRoundDialog::FillClassList() {
    CUTF8ListCtrl& list = ClassList();
    // Removing the rows, rather than clearing the whole model, keeps the two columns inserted in
    // OnInitDialog.
    list.model()->removeRows(0, list.model()->rowCount());
    auto* items = dynamic_cast<QStandardItemModel*>(list.model());
    int row = 0;
    for (const NewRoundModel::ClassCount& count : m_model->GetClassCounts()) {
        list.InsertItemUtf8(row, count.className);
        list.SetItemTextUtf8(row, 1, std::to_string(count.count));
        if (items != nullptr) {
            items->item(row, 0)->setCheckable(true);
            // Every class starts ticked, so the user narrows the round by unticking. This also
            // applies when the page is shown again.
            items->item(row, 0)->setCheckState(Qt::Checked);
        }
        ++row;
    }
}

// Must run before the model's Next, which judges the values stored here. Inputs of hidden pages
// are read too, since their widgets keep their contents while invisible.
void CNewRoundDialog::TakeInputs() {
    if (dynamic_cast<QRadioButton*>(GetDlgItem(kFileRadioId))->isChecked()) {
        m_model->SetWay(NewRoundModel::Way::kFile);
    } else if (dynamic_cast<QRadioButton*>(GetDlgItem(kResultRadioId))->isChecked()) {
        m_model->SetWay(NewRoundModel::Way::kResult);
    } else {
        m_model->SetWay(NewRoundModel::Way::kManual);
    }
    const auto& tree = *dynamic_cast<CRMTreeCtrl*>(GetDlgItem(kTreeId));
    uint32_t chosen = tree.GetSelectedRun();
    // A selected run takes precedence; the merge is asked for only when no run is selected.
    if (chosen == CRMTreeCtrl::kNone) {
        chosen = tree.GetSelectedMerge();
    }
    // The tree and the model each have their own constant for "nothing chosen", so the one is
    // translated into the other.
    m_model->SetSelectedResult(chosen == CRMTreeCtrl::kNone ? NewRoundModel::kNoResult : chosen);
    m_model->SetPath(dynamic_cast<CUTF8Edit*>(GetDlgItem(kPathId))->GetWindowTextUtf8());
    m_model->SetManualName(dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId))->GetWindowTextUtf8());
    // The class list is filled only when its page is shown. Reading it on an earlier page would
    // store an empty or outdated choice in the model.
    if (m_model->GetPage() == NewRoundModel::kClassesPage) {
        std::vector<std::string> checked;
        const auto* items = dynamic_cast<QStandardItemModel*>(ClassList().model());
        for (int row = 0; items != nullptr && row < items->rowCount(); ++row) {
            if (items->item(row, 0)->checkState() == Qt::Checked) {
                checked.push_back(ClassList().GetItemTextUtf8(row, 0));
            }
        }
        m_model->SetCheckedClasses(std::move(checked));
    }
}

void CNewRoundDialog::OnNext() {
    if (m_model == nullptr) {
        return;
    }
    TakeInputs();
    const NewRoundModel::Outcome outcome = m_model->Next();
    // The message is independent of the step: it is shown first, and the step is carried out
    // afterwards.
    if (!outcome.message.empty()) {
        ZServices::MessageBox().Show(this, outcome.message,
                                     CLanguages::CurrentText("lgTitle_New_Event_Result"),
                                     MB_OK | MB_ICONWARNING);
    }
    switch (outcome.step) {
        case NewRoundModel::Step::kStay:
            break;
        case NewRoundModel::Step::kShowPage:
            ShowPage(m_model->GetPage());
            break;
        case NewRoundModel::Step::kFinish:
            Finish();
            // Returns at once because Finish has ended the dialog, leaving no Back button to
            // update.
            return;
    }
    GetDlgItem(kBackId)->setEnabled(m_model->GetPage() != NewRoundModel::kStartPage);
}

// The widgets are not read here, so changes made on the page being left reach the model only if a
// later Next reads them.
void CNewRoundDialog::OnBack() {
    if (m_model == nullptr) {
        return;
    }
    m_model->Back();
    ShowPage(m_model->GetPage());
    GetDlgItem(kBackId)->setEnabled(m_model->GetPage() != NewRoundModel::kStartPage);
}

void CNewRoundDialog::Finish() {
    // Without a list, Save is not called. Any result other than kSent brings a warning, and the
    // dialog still closes afterwards, so the user gets no second attempt from here.
    if (m_list != nullptr && m_model->Save(*m_list) != CChampionshipList::SaveResult::kSent) {
        ZServices::MessageBox().Show(
            this, CLanguages::CurrentText("lgMsgGeneral_Championship_Not_Saved"),
            CLanguages::CurrentText("lgTitle_New_Event_Result"), MB_OK | MB_ICONWARNING);
    }
    // The qualified call is needed: the dialog's own OnOK is empty, and calling that one would
    // leave the dialog open.
    CZelDialog::OnOK();
}

void CNewRoundDialog::OnOK() {}

// The model is told first, while the dialog still exists, and then the base closes it. Without a
// model there is no round to withdraw, but the dialog must still close.
void CNewRoundDialog::OnCancel() {
    if (m_model != nullptr) {
        m_model->Cancel();
    }
    CZelDialog::OnCancel();
}
