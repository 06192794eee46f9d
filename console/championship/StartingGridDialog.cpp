/*
 * Shows the starting grid of one run in an editable list, with header, footer and data settings
 * below it and a panel of tasks beside it. OnInitDialog prepares the controls with the grid
 * disabled, and a timer then loads the rows and unlocks editing. The Save button, the list and the
 * panel's task ids meet in OnCommand. What needs saving follows from the model's own change state
 * and from comparing the settings controls with m_shown, which holds the settings as last filled
 * in or saved.
 */
#include "console/championship/StartingGridDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/championship/StartingGridListCtrl.h"
#include "console/championship/StartingGridModel.h"
#include "console/ui/ListExport.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelPng.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZResources.h"

#include <QPushButton>

#include <charconv>

namespace {

using Championship::CStartingGridModel;
using Kind = ZDialogTemplate::Kind;

constexpr char kGridClass[] = "CStartingGridListCtrl";
constexpr int kWidth = 520;
constexpr int kHeight = 410;
constexpr int kTaskImageSize = 16;
// The task panel keeps this far from the grid's caption and from the settings below.
constexpr int kPaneGap = 10;

constexpr auto At = &ZDialogTemplate::ControlAt;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Runs as an argument of the base constructor, before any member exists, so it must stay free of
// member access. The list's class is registered here too, before the template id reaches
// CZelDialog, because the template refers to that control by its class name.
unsigned CStartingGridDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kGridClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CStartingGridListCtrl(parent);
        });
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Starting_Grid_Editor";
    dialog.rect = ZDialogTemplate::At(0, 0, kWidth, kHeight);
    // The area left of x 150 between the header and the settings stays empty for the task panel
    // that CreateTasks adds. The grid ends at 54 + 250 = 304, six units above the settings box at
    // 310.
    dialog.controls = {
        At(kBandId, Kind::kStatic, "", 0, 0, kWidth, 34),
        {-1, Kind::kStatic, "", ZDialogTemplate::At(0, 34, kWidth, 1), SS_ETCHEDHORZ},
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(6, 6, 24, 22), 0, "CZelStatic"},
        At(kTitleId, Kind::kStatic, "", 36, 6, kWidth - 42, 10),
        At(kSubtitleId, Kind::kStatic, "", 36, 18, kWidth - 42, 14),
        At(kStartPositionsId, Kind::kStatic, "lgLabel_Start_Positions", 150, 42, 360, 10),
        {kGridId, Kind::kCustom, "", ZDialogTemplate::At(150, 54, 360, 250), 0, kGridClass},
        At(kOtherId, Kind::kGroupBox, "lgLabel_Other", 10, 310, 500, 72),
        At(kHeaderLabelId, Kind::kStatic, "lgLabel_Grid_Header_Comment", 18, 324, 140, 8),
        At(kHeaderId, Kind::kComboBox, "", 160, 322, 342, 12),
        At(kFooterLabelId, Kind::kStatic, "lgLabel_Grid_Footer_Comment", 18, 340, 140, 8),
        At(kFooterId, Kind::kComboBox, "", 160, 338, 342, 12),
        At(kDataLabelId, Kind::kStatic, "lgLabel_Starting_Grid_Add_Data", 18, 356, 220, 18),
        At(kDataId, Kind::kComboBox, "", 250, 358, 252, 12),
        At(kSaveId, Kind::kButton, "lgButton_Save", kWidth - 118, kHeight - 20, 54, 14),
        At(IDOK, Kind::kDefaultButton, "lgButton_Close", kWidth - 60, kHeight - 20, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CStartingGridDialog::CStartingGridDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

CStartingGridDialog::~CStartingGridDialog() = default;

// Has to come before DoModal, because OnInitDialog passes the comm on to the grid and finds the
// run with it.
void CStartingGridDialog::SetData(CMain* main, CRMComm* comm) {
    m_main = main;
    m_comm = comm;
}

int CStartingGridDialog::DoModal() {
    return CZelDialog::DoModal();
}

// This and the accessors below look the control up on every call and dereference the result, so
// they need the dialog's controls to exist with the expected types.
CStartingGridListCtrl& CStartingGridDialog::Grid() const {
    return *dynamic_cast<CStartingGridListCtrl*>(GetDlgItem(kGridId));
}

CUTF8ComboBox& CStartingGridDialog::HeaderCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kHeaderId));
}

CUTF8ComboBox& CStartingGridDialog::FooterCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kFooterId));
}

CUTF8ComboBox& CStartingGridDialog::DataCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kDataId));
}

QPushButton& CStartingGridDialog::SaveButton() const {
    return *dynamic_cast<QPushButton*>(GetDlgItem(kSaveId));
}

void CStartingGridDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, kBandId, kPictureId, kBanner, kTitleId,
                                 Text("lgTitle_Starting_Grid_Editor"), kSubtitleId,
                                 Text("lgLabel_Starting_Grid_Info"));
    ConsoleDialogLook::SetStyleFont(GetDlgItem(kStartPositionsId), &CZelStyleTable::GetBoldFont);
    if (auto* subtitle = dynamic_cast<CUTF8Static*>(GetDlgItem(kSubtitleId))) {
        subtitle->setWordWrap(true);
    }
    if (auto* data = dynamic_cast<CUTF8Static*>(GetDlgItem(kDataLabelId))) {
        data->setWordWrap(true);
    }
    // Both combos turn editable before they are filled: FillCombos sets texts that need not be
    // among the choices, and Qt emits editTextChanged only for an editable combo.
    HeaderCombo().setEditable(true);
    FooterCombo().setEditable(true);
    CreateTasks();

    CStartingGridListCtrl& grid = Grid();
    // Has to precede FillCombos, which takes its texts from the grid's model.
    grid.SetData(m_comm, m_runId);
    grid.SetChangeHandler([this] { UpdateSave(); });
    grid.SetCommandHandler([this](uint32_t command) { OnCommand(command); });
    FillCombos();
    SetTitle();
    // The run's competitors stay with the console while the editor is open.
    if (CRun* run = m_comm != nullptr ? m_comm->FindRun(m_runId) : nullptr) {
        CCompetitorsObserver::Attach(run);
    }
    // Connected after FillCombos, so filling the combos does not set these handlers off.
    connect(&SaveButton(), &QPushButton::clicked, this, [this] { OnCommand(kSaveId); });
    connect(&HeaderCombo(), &QComboBox::editTextChanged, this, [this] { UpdateSave(); });
    connect(&FooterCombo(), &QComboBox::editTextChanged, this, [this] { UpdateSave(); });
    connect(&DataCombo(), &QComboBox::currentIndexChanged, this, [this] { UpdateSave(); });
    grid.setEnabled(false);
    SaveButton().setEnabled(false);
    // The rows are loaded in OnTimer, after this method has returned; until then the grid and Save
    // stay disabled.
    SetTimer(kLoadTimer, kLoadDelayMs);
}

void CStartingGridDialog::CreateTasks() {
    m_taskImages =
        CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskImages, kTaskImageSize, kTaskImageSize));
    // The panel is placed from the controls' actual geometry instead of the template's numbers.
    // With the caption's left edge at 300, for instance, the panel's right edge is given as 290.
    const QRect caption = GetDlgItem(kStartPositionsId)->geometry();
    const QRect settings = GetDlgItem(kOtherId)->geometry();
    m_tasks = new CZelTasksControl(this);
    m_tasks->Create({kPaneGap, caption.top(), caption.left() - kPaneGap, settings.top() - kPaneGap},
                    this, kTasksId);
    // The panel has no header picture of its own.
    m_tasks->SetFrameColor(CZelTasksControl::kDefaultFrameColor);
    // The panel gets the address of the images, so they have to be a member and not a local of
    // this method.
    m_tasks->SetImageList(&m_taskImages);
    const int position = m_tasks->AddGroup(Text("lgLabel_Position_Tasks"));
    m_tasks->AddTask(position, Text("lgButton_InvertGrid"), kInvertGrid, 1, false, true);
    m_tasks->AddTask(position, Text("lgButton_Invert_Top"), kInvertTop, 2, false, true);
    // These ids belong to the list control, so a task and a command from the list itself end in
    // the same OnCommand case.
    m_tasks->AddTask(position, Text("lgMenu_Insert_Empty_Place"),
                     CStartingGridListCtrl::kInsertEmptyPlace, 6, false, true);
    m_tasks->AddTask(position, Text("lgMenu_Delete_Empty_Place"),
                     CStartingGridListCtrl::kDeleteEmptyPlace, 7, false, true);
    const int publish = m_tasks->AddGroup(Text("lgLabel_Publish_Tasks"));
    m_tasks->AddTask(publish, Text("lgButton_Grid_Layout"), kGridLayout, 0, false, true);
    m_tasks->AddTask(publish, Text("lgButton_Print"), kPrint, 3, false, true);
    m_tasks->AddTask(publish, Text("lgButton_Print") + " (" + Text("lgLabel_Landscape") + ")",
                     kPrintLandscape, 3, false, true);
    m_tasks->AddTask(publish, Text("lgButton_Print_Numbers"), kPrintNumbers, 3, false, true);
    m_tasks->AddTask(publish, Text("lgLabel_Print_List"), kPrintList, 3, false, true);
    m_tasks->AddTask(publish, Text("lgButton_Export"), kExport, 4, false, true);
    const int other = m_tasks->AddGroup(Text("lgLabel_Other_Tasks"));
    m_tasks->AddTask(other, Text("lgTitle_Starting_Grid_Wizard"), kWizard, 0, false, true);
}

void CStartingGridDialog::FillCombos() {
    const CStartingGridModel* model = Grid().Model();
    if (model == nullptr) {
        return;
    }
    for (const std::string& text : model->GetHeaderChoices()) {
        HeaderCombo().AddStringUtf8(text);
    }
    for (const std::string& text : model->GetFooterChoices()) {
        FooterCombo().AddStringUtf8(text);
    }
    // Set after the choices, so a stored text shows even when it is not one of them.
    HeaderCombo().SetWindowTextUtf8(model->GetHeader());
    FooterCombo().SetWindowTextUtf8(model->GetFooter());
    const int64_t selected = model->GetSelectedData();
    // The stored choice is found by its data value, not by its text; without a match this loop
    // selects nothing.
    for (const CStartingGridModel::DataChoice& choice : model->GetDataChoices()) {
        const int index = DataCombo().AddStringUtf8(choice.text);
        DataCombo().SetItemData(index, choice.data);
        if (choice.data == selected) {
            DataCombo().SetCurSel(index);
        }
    }
    // Taken from the controls and not from the model, so that whatever the controls make of a text
    // does not count as a change by the operator.
    m_shown = CurrentSettings();
}

// With group "Cup" and run "Heat 1", " - Cup - Heat 1" follows the translated title. A run without
// a group gets an empty group name, and without a run the title stands alone.
void CStartingGridDialog::SetTitle() {
    std::string title = Text("lgTitle_Starting_Grid_Editor");
    if (CRun* run = m_comm != nullptr ? m_comm->FindRun(m_runId) : nullptr) {
        const CBaseEvent* group = run->GetEvent();
        title += " - " + (group != nullptr ? group->GetEventName() : std::string()) + " - " +
                 run->GetRunName();
    }
    SetWindowTextUtf8(title);
}

CStartingGridDialog::Settings CStartingGridDialog::CurrentSettings() const {
    const int index = DataCombo().GetCurSel();
    return {HeaderCombo().GetWindowTextUtf8(), FooterCombo().GetWindowTextUtf8(),
            index >= 0 ? DataCombo().GetItemData(index) : CStartingGridModel::kDataNone};
}

// Compares with m_shown instead of noting each edit, so typing a text and then restoring it
// disables the button again if the model has no changes. Before the load the button is disabled in
// any case.
void CStartingGridDialog::UpdateSave() {
    const CStartingGridModel* model = Grid().Model();
    SaveButton().setEnabled(m_loaded && model != nullptr &&
                            (model->HasChanges() || CurrentSettings() != m_shown));
}

void CStartingGridDialog::OnTimer(uint32_t id) {
    if (id != kLoadTimer) {
        CZelDialog::OnTimer(id);
        return;
    }
    // Ends the timer at its first tick, since another load would lose the operator's moves.
    KillTimer(kLoadTimer);
    Grid().setEnabled(true);
    Grid().LoadGrid();
    // Set after the load, so changes reported during it neither enable Save nor make
    // OnCompetitorsChanged load again.
    m_loaded = true;
    UpdateSave();
}

void CStartingGridDialog::OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) {
    if (!m_loaded) {
        return;
    }
    // The run's competitors arrived after the first load: the grid the operator has not touched
    // is built from them. Otherwise the rows show the records as they are now, in the grid's
    // order, which a load would lose (an empty place at the front, the operator's moves).
    const CStartingGridModel* model = Grid().Model();
    if (model != nullptr && model->GetCount() == 0 && !model->IsEdited()) {
        Grid().LoadGrid();
    } else if (Grid().GetItemCount() > 0) {
        // The last index is inclusive: 20 rows redraw 0 to 19. The check above keeps an empty list
        // from giving -1.
        Grid().RedrawItems(0, Grid().GetItemCount() - 1);
    }
    UpdateSave();
}

// Saves the grid in every case, but the settings only if they differ. m_shown moves on only after
// a successful write, so a failed one leaves Save enabled and OnOK tries again.
void CStartingGridDialog::SaveSettings() {
    Grid().SaveGrid();
    const Settings settings = CurrentSettings();
    CStartingGridModel* model = Grid().Model();
    if (model != nullptr && settings != m_shown &&
        model->SaveSettings(settings.header, settings.footer, settings.data)) {
        m_shown = settings;
    }
    UpdateSave();
}

void CStartingGridDialog::OnOK() {
    // Only what the operator changed is written: an editor opened and closed writes nothing.
    const CStartingGridModel* model = Grid().Model();
    // Close asks IsEdited where UpdateSave asks HasChanges, so an enabled Save button alone does
    // not make Close write.
    if (m_loaded && model != nullptr && (model->IsEdited() || CurrentSettings() != m_shown)) {
        SaveSettings();
    }
    CZelDialog::OnOK();
}

// Inverting the whole grid and the list's own place commands save at once. InvertTop and the
// comment editor leave their change for Save, for Close or for a later command that saves.
bool CStartingGridDialog::OnCommand(uint32_t id) {
    CStartingGridListCtrl& grid = Grid();
    switch (id) {
        case kSaveId:
            SaveSettings();
            return true;
        case kInvertGrid:
            // Here -1 stands in place of the count that InvertTop passes.
            grid.Invert(-1);
            SaveSettings();
            return true;
        case kInvertTop:
            InvertTop();
            return true;
        case CStartingGridListCtrl::kInsertEmptyPlace:
        case CStartingGridListCtrl::kDeleteEmptyPlace:
        case CStartingGridListCtrl::kSendToBack:
        case CStartingGridListCtrl::kDeleteSelectedCompetitor:
            grid.OnCommand(id);
            SaveSettings();
            return true;
        case CStartingGridListCtrl::kEditComment:
            // The typed comment is written by a later save.
            grid.EditComment();
            return true;
        case kGridLayout:
            GridLayout();
            return true;
        case kPrint:
            Print("StartingGrid.PMT");
            return true;
        case kPrintLandscape:
            Print("StartingGridLandscape.PMT");
            return true;
        case kPrintNumbers:
            Print("StartingGridReduced.PMT");
            return true;
        case kPrintList:
            Print("StartingGridList.PMT");
            return true;
        case kExport:
            Export();
            return true;
        case kWizard:
        case kWizardShortcut:
            // The wizard is not opened here; the flag stays set after the dialog has ended. Ending
            // with IDCANCEL goes past OnOK, so edits that have not been saved are not written.
            m_wizardRequested = true;
            EndDialog(IDCANCEL);
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

void CStartingGridDialog::InvertTop() {
    // A dialog the factory does not provide is treated like a cancelled one.
    std::unique_ptr<IFactoryDialog> ask = CDialogFactory::CreateDialog("CInvertDialog", m_args);
    if (!ask || ask->DoModal() != IDOK) {
        return;
    }
    const std::string typed = ask->GetResultText();
    int32_t count = 0;
    // from_chars reads leading digits and ignores what follows, so "10 cars" gives 10. An empty
    // text, a leading space, letters or a number too large for 32 bits is an error, and the grid
    // stays as it is.
    if (std::from_chars(typed.data(), typed.data() + typed.size(), count).ec != std::errc()) {
        return;
    }
    Grid().Invert(count);
    UpdateSave();
}

void CStartingGridDialog::GridLayout() {
    // The layout dialog edits the printed grid's look; nothing it returns is used. A console
    // without it acts as if it had been cancelled.
    if (std::unique_ptr<IFactoryDialog> layout =
            CDialogFactory::CreateDialog("CStartingGridLayoutDialog", m_args)) {
        layout->DoModal();
    }
}

// The four print commands differ only in the template name. The save comes before the check for a
// dialog library, so it happens even when nothing can be printed.
void CStartingGridDialog::Print(const char* templateName) {
    // The printed grid reads the records, so they must hold what is shown.
    SaveSettings();
    CDialogLib* dialogs = CDialogLib::Get();
    if (dialogs == nullptr) {
        return;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", m_runId);
    dialogs->PrintTemplate(parameters, templateName, {});
}

// Works on the list control and not on the saved records, so unlike Print it does not save first.
// A missing group, event or track just leaves its name empty; only a missing run stops the export.
void CStartingGridDialog::Export() {
    CRun* run = m_comm != nullptr ? m_comm->FindRun(m_runId) : nullptr;
    if (run == nullptr) {
        return;
    }
    const CBaseEvent* group = run->GetEvent();
    const std::string groupName = group != nullptr ? group->GetEventName() : std::string();
    const Cevent* event = group != nullptr ? m_comm->FindEvent(group->GetParentId()) : nullptr;
    const std::string eventName = event != nullptr ? event->GetEventName() : std::string();
    const CBaseTrack* track = run->GetTrack();
    const std::string trackName = track != nullptr ? track->GetName() : std::string();
    const std::string& runName = run->GetRunName();
    const std::string gridOf = Text("lgHeader_Starting_Grid_of");
    const CLanguages* languages = CLanguages::Current();
    const std::string title = languages != nullptr
                                  ? languages->FormatText("lgLabel_Save_Starting_Grid_For", runName)
                                  : Text("lgLabel_Save_Starting_Grid_For");
    const CPackage* package = CPackage::Current();
    // With "Starting grid of" as the label, group "Cup" and run "Heat 1", the heading reads
    // "Starting grid of Cup Heat 1" and the last argument "Starting grid of Cup - Heat 1".
    ListExport(Grid()).Export(this, Text("lgLabel_Save_Lineup"), title,
                              package != nullptr ? package->GetProductName() : std::string(),
                              gridOf + " " + groupName + " " + runName,
                              eventName + " " + Text("lgLabel_On") + " " + trackName,
                              gridOf + " " + groupName + " - " + runName);
}
