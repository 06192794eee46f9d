/*
 * Builds the result page's window and stands between its controls and the model. OnInitDialog
 * makes the frame, the selector and the task pane first and the model after them, because the
 * model calls back into them through IResultPageView. Task clicks arrive in OnCommand, popup items
 * in OnFrameCommand and tree choices in OnMessage, and go on to the model, the frame or a dialog.
 * The current event and the selected run or merge are held by the model alone, so the handlers ask
 * it for them each time. Until the model exists, task commands and event notices have no effect.
 */
#include "console/app/ResultPage.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/app/ResultFrameWnd.h"
#include "console/app/ResultPageModel.h"
#include "console/controls/RMEventComboBox.h"
#include "console/ui/ZelMenu.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QCursor>
#include <QResizeEvent>

#include <algorithm>
#include <any>

namespace {

using M = ResultPageModel;

constexpr const char* kSelectorClass = "CRMEventComboBox";
constexpr int kGap = 5;
// Shared by the task table and ToggleTrackChart, so the entry keeps its picture when its caption
// changes.
constexpr int kTrackChartImage = 51;

// One line of the task pane: group is an index into kGroups, caption a language key, command the
// id that OnCommand switches on and EnableTask takes, and image an index into the page's picture
// strip.
struct TaskEntry {
    int group;
    const char* caption;
    uint32_t command;
    int image;
};

// The position here is the group number used in kTaskTable, so a group put in between shifts the
// numbers of those after it.
constexpr const char* kGroups[] = {"lgLabel_Result_Tasks", "lgLabel_Merged_Result_Tasks",
                                   "lgLabel_Publish_Tasks", "lgLabel_View_Tasks"};

// A new task needs an entry here, a case in OnCommand and a rule in ResultPageModel::UpdateTasks.
// The track chart starts with the "Hide" caption because m_trackChartShown starts as true.
constexpr TaskEntry kTaskTable[] = {
    {0, "lgButton_AssignPoints", M::kAssignPoints, 20},
    {0, "lgButton_ClearPoints", M::kClearPoints, 54},
    {0, "lgButton_EditPointsScheme", M::kEditPointsScheme, 55},
    {0, "lgLabel_Create_Starting_Grid", M::kStartingGrid, 21},
    {0, "lgButton_Announcements", M::kAnnouncements, 22},
    {0, "lgButton_Penalties", M::kPenalties, 23},
    {0, "lgButton_Copy_to_Run", M::kCopyToRun, 24},
    {1, "lgButton_New_Merge_Easy", M::kNewMergeEasy, 25},
    {1, "lgButton_New_Merge", M::kNewMerge, 25},
    {1, "lgButton_Modify_Merge", M::kModifyMerge, 26},
    {1, "lgButton_Calculate_Merge", M::kCalculateMerge, 28},
    {1, "lgButton_Clear_Merge", M::kClearMerge, 27},
    {1, "lgButton_Start_Live_Merge", M::kStartLiveMerge, 52},
    {1, "lgButton_Stop_Live_Merge", M::kStopLiveMerge, 53},
    {2, "lgButton_Export_Results", M::kExportResults, 30},
    {2, "lgButton_Export_Laptimes", M::kExportLaptimes, 30},
    {2, "lgButton_Export_Points", M::kExportPoints, 38},
    {2, "lgButton_Print", M::kPrint, 15},
    {3, "lgLabel_Hide_Track_Chart", M::kTrackChart, kTrackChartImage},
};

ZImageList LoadPageImages() {
    CZelPng png;
    // A missing resource gives a list without the strip's pictures instead of stopping the page
    // from being built.
    if (!png.LoadResource(CResultPage::kPageImages)) {
        return ZImageList(16, 16);
    }
    return ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 16, 16,
                                 RGB(255, 0, 255));
}

}  // namespace

std::string CResultPage::HomePageAddress() {
    return TRAMOX_HOME_PAGE;
}

// Static, because the constructor calls it before any part of the page exists. The selector's
// control class is registered along with the template that names it, so the dialog can create the
// control when it is built from the template.
unsigned CResultPage::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.rect = ZDialogTemplate::At(0, 0, 296, 216);
    dialog.controls.push_back({kEventSelectorId, Kind::kCustom, "",
                               ZDialogTemplate::At(2, 15, 140, 160), 0, kSelectorClass});
    dialog.controls.push_back({kLabelId, Kind::kCustom, "lgLabel_Select_Current_Event",
                               ZDialogTemplate::At(2, 5, 140, 8), 0, "CZelStatic"});
    CZelDialog::RegisterControlClass(
        kSelectorClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CRMEventComboBox(parent);
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The template is registered while the base class's argument is worked out, so the id the base
// receives already stands for a registered dialog. The client is kept by reference and must
// outlive the page.
CResultPage::CResultPage(CBaseModule* module, CRMComm& comm)
    : CFrameLibraryPage(RegisterTemplate()), m_comm(comm) {
    SetContext(module, nullptr);
}

// Defined here and not in the header because destroying the model's unique_ptr needs the complete
// ResultPageModel type.
CResultPage::~CResultPage() = default;

std::string CResultPage::GetCaption() {
    return CLanguages::CurrentText("lgButton_ResultPostProcessing");
}

// The order of steps matters: pictures before the pane that shows them, tasks before the model
// that enables them, and the pane and frame before the layout calls at the end.
void CResultPage::OnInitDialog() {
    CFrameLibraryPage::OnInitDialog();
    // The frame's event tree posts its choice to the page.
    m_frame = new CResultFrameWnd(dynamic_cast<CMain*>(GetModule()), &m_comm, *this);
    m_images = LoadPageImages();
    // The pane takes its own list type, so the pictures are copied over one by one; m_images stays
    // as the list the model uses for its menus.
    m_taskImages.clear();
    for (int index = 0; index < m_images.GetImageCount(); ++index) {
        m_taskImages.push_back(*m_images.GetImage(index));
    }

    m_selector = dynamic_cast<CRMEventComboBox*>(GetDlgItem(kEventSelectorId));
    if (m_selector != nullptr) {
        // The template's height is the open list's; the closed box keeps its own.
        m_selector->resize(m_selector->width(), m_selector->sizeHint().height());
        m_selector->SetData(m_comm.GetDataStore());
        // Qt emits activated only when the user picks a line, so a selection made by the program
        // does not come back as an operator's choice.
        QObject::connect(m_selector, &QComboBox::activated, this,
                         [this](int index) { OnSelectorChoice(index); });
    }
    // Read after the resize above, so the task pane sits under the closed box and not under the
    // template's taller one. The fixed rectangle stands in when the selector could not be created.
    const QRect selector = m_selector != nullptr ? m_selector->geometry() : QRect(0, 0, 200, 20);

    m_tasks = new CZelTasksControl(this);
    // QRect's right and bottom lie one pixel inside the edge, hence the + 1. With the fallback
    // rectangle of 200 x 20, bottom is 19 and right is 199, so the pane runs from (0, 25) to (200,
    // 100). The maximum keeps the pane's bottom from rising above its top when the selector
    // reaches lower than kTasksBottom.
    m_tasks->Create({selector.left(), selector.bottom() + 1 + kGap, selector.right() + 1,
                     std::max(kTasksBottom, selector.bottom() + 1 + kGap)},
                    this, kTasksId);
    m_tasks->InitAppearance(&m_taskImages, kTasksFrameColor, kTasksHeaderImage);

    m_label = dynamic_cast<CZelStatic*>(GetDlgItem(kLabelId));
    if (m_label != nullptr) {
        m_label->SetWindowTextUtf8(CLanguages::CurrentText("lgLabel_Select_Current_Event"));
        ConsoleDialogLook::SetStyleFont(m_label, &CZelStyleTable::GetBoldFont);
        if (CZelStyleTable* styles = CZelStyleTable::Current()) {
            m_label->SetTextColor(styles->GetStyle(kAccentStyle));
        }
    }

    AddTasks();
    IResultPageView& view = *this;
    m_model = std::make_unique<ResultPageModel>(view, m_comm);
    // Sets the first enabled state of the tasks, with no event and nothing selected yet.
    m_model->UpdateTasks();

    // The frame starts level with the label above the selector, or with the selector itself when
    // there is no label.
    const int labelTop = m_label != nullptr ? m_label->geometry().top() : selector.top();
    m_frame->ShowBeside(selector, labelTop);
    m_frame->FillPage(*m_tasks);
    InstallMenus();
}

// AddGroup returns the pane's own handle for a group; the table's group numbers are translated
// through this array.
void CResultPage::AddTasks() {
    int groups[std::size(kGroups)];
    for (size_t index = 0; index < std::size(kGroups); ++index) {
        groups[index] = m_tasks->AddGroup(CLanguages::CurrentText(kGroups[index]));
    }
    for (const TaskEntry& task : kTaskTable) {
        m_tasks->AddTask(groups[task.group], CLanguages::CurrentText(task.caption), task.command,
                         task.image, false, task.command != M::kTrackChart);
    }
}

void CResultPage::resizeEvent(QResizeEvent* event) {
    CFrameLibraryPage::resizeEvent(event);
    // A resize can arrive before OnInitDialog has made the pane and the frame.
    if (m_tasks != nullptr && m_frame != nullptr) {
        m_frame->FillPage(*m_tasks);
    }
}

void CResultPage::OnDataReady() {
    if (m_model) {
        m_model->OnDataReady();
    }
}

void CResultPage::OnEventSelected(CBaseEvent* event) {
    if (m_model) {
        m_model->OnEventSelected(event);
    }
}

// The choice goes out through NotifySelection and not straight into the model, whose event changes
// only in OnEventSelected. A line without an event, or the event already current, is dropped.
void CResultPage::OnSelectorChoice(int index) {
    CBaseEvent* event = m_selector->TakeChoice(index);
    if (event != nullptr && m_model && event != m_model->GetCurrentEvent()) {
        NotifySelection(event);
    }
}

int64_t CResultPage::OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    if (message == kSelectItemMessage) {
        if (m_model) {
            // The message carries only the id, so the class filter name is read from the tree. The
            // model ignores an id that is neither a run's, a merge's nor kNoId.
            m_model->SelectItem(static_cast<uint32_t>(wParam), GetTreeSelectionName());
        }
        return 0;
    }
    return CFrameLibraryPage::OnMessage(message, wParam, lParam);
}

// Returns true for the page's own commands even when a condition stops them, so they do not travel
// further; unknown ids go to the base class.
bool CResultPage::OnCommand(uint32_t id) {
    // The model is made after the frame and the task pane, so once it exists m_frame and m_tasks
    // can be used below without a check.
    if (!m_model) {
        return false;
    }
    ResultPageModel& model = *m_model;
    CDialogLib* dialogs = CDialogLib::Get();
    const uint32_t selected = model.GetSelectedId();
    const bool hasEvent = model.GetCurrentEvent() != nullptr;
    switch (id) {
        case M::kAssignPoints:
        case M::kAnnouncements:
        case M::kPenalties:
            // These three share the need for a current event. The question comes before the dialog
            // helper is looked at, so the operator gets the message even without a helper.
            if (!hasEvent) {
                M::ShowSelectRunMessage();
            } else if (dialogs != nullptr && id == M::kAssignPoints) {
                dialogs->ShowPointsWizard(selected);
            } else if (dialogs != nullptr && id == M::kAnnouncements) {
                dialogs->ShowAnnouncementsDialog(selected);
            } else if (dialogs != nullptr) {
                dialogs->ShowPenaltiesDialog(selected);
            }
            return true;
        case M::kClearPoints:
            model.ClearPoints();
            return true;
        case M::kEditPointsScheme:
            if (dialogs != nullptr) {
                dialogs->ShowPointsSchemesDialog();
            }
            return true;
        case M::kStartingGrid:
            model.StartingGrid();
            return true;
        case M::kCopyToRun:
            CopyCompetitors();
            return true;
        case M::kNewMergeEasy:
        case M::kNewMerge:
            model.NewMerge(id == M::kNewMergeEasy);
            return true;
        case M::kModifyMerge:
            // Without an event, a selection or the helper the command is taken and nothing opens.
            if (hasEvent && selected != M::kNoId && dialogs != nullptr) {
                dialogs->EditMerge(selected);
            }
            return true;
        case M::kCalculateMerge:
            model.CalculateMerge();
            return true;
        case M::kClearMerge:
            model.ClearMerge();
            return true;
        case M::kStartLiveMerge:
            model.StartLiveMerge();
            return true;
        case M::kStopLiveMerge:
            model.StopLiveMerge();
            return true;
        case M::kExportResults:
            m_frame->Export();
            return true;
        case M::kPrint:
            m_frame->Print();
            return true;
        case M::kExportLaptimes:
            if (model.IsRunSelected() && dialogs != nullptr) {
                dialogs->ExportLapTimes(selected);
            }
            return true;
        case M::kExportPoints:
            if (dialogs != nullptr) {
                dialogs->ExportPointsDialog(selected);
            }
            return true;
        case M::kTrackChart:
            ToggleTrackChart();
            return true;
        default:
            return CFrameLibraryPage::OnCommand(id);
    }
}

// Returns 1 when the command belongs to the popup, whether or not a dialog opened, and 0 to let
// others handle it.
int CResultPage::OnFrameCommand(uint32_t command) {
    CDialogLib* dialogs = CDialogLib::Get();
    switch (command) {
        case kHomePage:
            OpenHomePage();
            return 1;
        case kUpload:
            if (m_model && m_model->GetCurrentEvent() != nullptr && dialogs != nullptr) {
                dialogs->ShowUploadDialog(m_model->GetCurrentEvent()->GetId(), -1);
            }
            return 1;
        case kAccountSettings:
            if (dialogs != nullptr) {
                dialogs->ShowUploadSettingsDialog();
            }
            return 1;
        default:
            return 0;
    }
}

void CResultPage::OpenHomePage() {
    const std::string address = HomePageAddress();
    if (address.empty()) {
        DebugPrint("dialog not built: %s\r\n", "home page");
        return;
    }
    ZServices::UrlOpener().Open(address);
}

// Reached only from OnCommand, which has already checked that the model exists.
void CResultPage::CopyCompetitors() {
    const uint32_t selected = m_model->GetSelectedId();
    if (selected == M::kNoId) {
        return;
    }
    DialogArgs args;
    args.main = dynamic_cast<CMain*>(GetModule());
    args.rmComm = &m_comm;
    const CBaseEvent* event = m_model->GetCurrentEvent();
    args.eventId = event != nullptr ? event->GetId() : DialogArgs::kNoId;
    args.id = selected;
    // The dialog is told through a language key whether the id is a run's or a merge's.
    args.text = m_model->IsRunSelected() ? "lgView_Results" : "lgView_MergeResults";
    if (std::unique_ptr<IFactoryDialog> dialog =
            CDialogFactory::CreateDialog("CCopyCompetitorsDialog", args)) {
        dialog->DoModal();
    }
}

// The caption names what the next click does. The first click turns the flag from true to false,
// changes the caption to "Show" and hides the chart.
void CResultPage::ToggleTrackChart() {
    m_trackChartShown = !m_trackChartShown;
    m_tasks->SetTaskText(M::kTrackChart,
                         CLanguages::CurrentText(m_trackChartShown ? "lgLabel_Hide_Track_Chart"
                                                                   : "lgLabel_Show_Track_Chart"),
                         kTrackChartImage, false);
    m_frame->ShowTrackChart(m_trackChartShown);
}

// Looked up through the top-level window on each call and not stored; null while the page does not
// sit inside a CMainFrame.
CZelMenu* CResultPage::MainMenu() const {
    auto* frame = dynamic_cast<CMainFrame*>(window());
    return frame != nullptr ? &frame->Menu() : nullptr;
}

void CResultPage::RedrawMainMenu() const {
    if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
        frame->DrawMenuBar();
    }
}

void CResultPage::InstallMenus() {
    CZelMenu* menu = MainMenu();
    // OnInitDialog calls this and so may the page's owner; a popup already in place is not
    // inserted a second time.
    if (menu == nullptr || m_onlinePopup != nullptr) {
        return;
    }
    m_onlinePopup = menu->InsertPopup(kOnlinePosition, kOnlineSiteName, MF_BYPOSITION);
    if (m_onlinePopup == nullptr) {
        return;
    }
    const ZImageList pictures = CMainFrame::LoadMenuPictures();
    const struct {
        const char* key;
        uint32_t command;
        int picture;
    } items[] = {{"lgMenu_Homepage", kHomePage, 0},
                 {"lgMenu_Upload", kUpload, 13},
                 {"lgMenu_Account_Settings", kAccountSettings, 6}};
    for (const auto& item : items) {
        m_onlinePopup->InsertItemWithImageList(CZelMenu::kAppend, CLanguages::CurrentText(item.key),
                                               MF_BYPOSITION, item.command, &pictures,
                                               item.picture);
    }
    RedrawMainMenu();
}

void CResultPage::RemoveMenus() {
    // Cleared even when no menu is found, since the main menu owns the popup and the pointer must
    // not outlive it. A null pointer also lets InstallMenus add the popup again.
    m_onlinePopup = nullptr;
    CZelMenu* menu = MainMenu();
    if (menu == nullptr) {
        return;
    }
    // Found by caption, because other changes to the menu may have moved it from kOnlinePosition.
    // The caption must therefore stay the one InstallMenus used.
    const int position = FindMenuPosition(*menu, kOnlineSiteName);
    if (position >= 0) {
        menu->DeleteItem(static_cast<uint32_t>(position), MF_BYPOSITION);
        RedrawMainMenu();
    }
}

// IResultPageView

void CResultPage::EnableTask(uint32_t command, bool enable) {
    if (m_tasks != nullptr) {
        m_tasks->EnableTask(command, enable);
    }
}

void CResultPage::SelectInEventSelector(CBaseEvent* event) {
    if (m_selector != nullptr) {
        m_selector->SelectEvent(event);
    }
}

void CResultPage::SetFrameEvent(CBaseEvent* event) {
    m_frame->SetEvent(event);
}

void CResultPage::ShowRun(CBaseRun& run, const std::string& name) {
    m_frame->ShowRun(run, name);
}

void CResultPage::ShowMerge(CBaseMerge& merge, const std::string& name) {
    m_frame->ShowMerge(merge, name);
}

void CResultPage::ReleaseResults() {
    m_frame->Release();
}

std::string CResultPage::GetTreeSelectionName() {
    return m_frame->GetSelection();
}

void CResultPage::SetTreeLiveMerge(uint32_t mergeId) {
    m_frame->SetTreeLiveMerge(mergeId);
}

// The cursor's screen position at the moment of asking, so the model's menus open where the
// operator clicked.
ZPoint CResultPage::GetMenuPoint() {
    const QPoint point = QCursor::pos();
    return {point.x(), point.y()};
}

// The result tells the model whether to select the next merge that is added; without a helper it
// is false and the model does not wait for one.
bool CResultPage::NewMerge(uint32_t groupId, bool easy) {
    CDialogLib* dialogs = CDialogLib::Get();
    return dialogs != nullptr && dialogs->NewMerge(groupId, easy) != 0;
}

void CResultPage::OpenStartingGrid(uint32_t id) {
    if (CDialogLib* dialogs = CDialogLib::Get()) {
        dialogs->OpenStartingGrid(id);
    }
}

void CResultPage::StartingGridWizard(uint32_t targetId, uint32_t sourceId) {
    if (CDialogLib* dialogs = CDialogLib::Get()) {
        // std::any_cast matches the exact type, so the id has to stay a uint32_t for whoever
        // unpacks it.
        dialogs->StartingGridWizard(targetId, std::any(sourceId));
    }
}
