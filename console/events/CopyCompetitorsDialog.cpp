/*
 * Lets the operator mark competitors of a run or merge and copies them into another run.
 * SetContext and SetSource have to be called before the window is shown, because OnInitDialog
 * builds the model, the target box and the list's view from them once. The marks live in the model
 * while the rows and their order live in the list, so SyncRows hands the rows over before a task
 * or a copy uses them. Picking a target already tells the model, which starts watching that run's
 * competitors; OK then copies, and closes the window only when the copy finished or was cancelled.
 */
#include "console/events/CopyCompetitorsDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/events/CopyCompetitorList.h"
#include "console/events/CopyCompetitorsModel.h"
#include "console/events/QuestionDialog.h"
#include "console/ui/CheckImages.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QAbstractItemView>

#include <utility>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr auto At = &ZDialogTemplate::ControlAt;
constexpr char kListClass[] = "CCopyCompetitorList";
constexpr char kTargetClass[] = "CCopyCompetitorsTarget";
constexpr int kWidth = 390;
constexpr int kHeight = 302;
constexpr int kImageSize = 16;
constexpr int kNoTaskPicture = 0;
constexpr int kNoImage = -1;
constexpr const char* kColumns[] = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                    "lgHeader_Class", "lgHeader_Qualified"};
// The command number does double duty: the task panel sends it to OnCommand, and RunTask passes
// the same number on to the model.
struct TaskEntry {
    int command;
    const char* key;
};
constexpr TaskEntry kTasks[] = {
    {CopyCompetitorsModel::kSelectAll, "lgButton_SelectAll"},
    {CopyCompetitorsModel::kDeselectAll, "lgButton_DeselectAll"},
    {CopyCompetitorsModel::kSelectQualified, "lgButton_SelectQualified"},
    {CopyCompetitorsModel::kSelectEven, "lgButton_SelectEven"},
    {CopyCompetitorsModel::kSelectOdd, "lgButton_SelectOdd"},
};

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Runs at every construction, as the argument of the base constructor, so the control classes and
// the template are registered before the base is given the id.
unsigned CCopyCompetitorsDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new CCopyCompetitorList(parent);
            list->SetRowSelection(QAbstractItemView::ExtendedSelection);
            return list;
        });
    CZelDialog::RegisterControlClass(kTargetClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8ComboBoxEx(parent);
                                     });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_Copy_Competitors",
                                   kWidth, kHeight, kPictureId, kTitleId, kSubtitleId);
    // OK and Cancel of the shared header template only get new places: OK spans 257 to 317 and
    // Cancel 322 to 382, inside the width of 390.
    for (ZDialogTemplate::Control& control : dialog.controls) {
        if (control.id == IDOK) {
            control.rect = ZDialogTemplate::At(257, 285, 60, 14);
        } else if (control.id == IDCANCEL) {
            control.rect = ZDialogTemplate::At(322, 285, 60, 14);
        }
    }
    dialog.controls.insert(
        dialog.controls.end(),
        {
            // Where the task panel goes.
            At(kTasksId, Kind::kStatic, "", 5, 45, 110, 220),
            At(kListCaptionId, Kind::kStatic, "lgLabel_Select_Competitors_to_Copy", 125, 45, 251,
               8),
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(125, 55, 255, 180), 0, kListClass},
            At(kTargetCaptionId, Kind::kStatic, "lgLabel_Select_a_Group_or_Run_to_Copy_to", 125,
               245, 255, 8),
            {kTargetId, Kind::kCustom, "", ZDialogTemplate::At(125, 255, 255, 14), 0, kTargetClass},
            At(kResetId, Kind::kCheckBox, "lgButton_ResetTxDuringCopy", 10, 285, 235, 10),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CCopyCompetitorsDialog::CCopyCompetitorsDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent) {}

// Defaulted here and not in the header, because the unique_ptr needs the complete
// CopyCompetitorsModel to delete it and the header only declares the class.
CCopyCompetitorsDialog::~CCopyCompetitorsDialog() = default;

void CCopyCompetitorsDialog::SetContext(CMain* main, CRMComm* comm) {
    m_main = main;
    m_comm = comm;
}

void CCopyCompetitorsDialog::SetSource(uint32_t eventId, uint32_t sourceId,
                                       const std::string& viewName, const std::string& sortColumn) {
    m_eventId = eventId;
    m_sourceId = sourceId;
    m_viewName = viewName;
    m_sortColumn = sortColumn;
}

// Usable only once the dialog's controls exist: the cast result is dereferenced unchecked and
// relies on the class registered for this control in RegisterTemplate. TargetBox has the same
// precondition.
CCopyCompetitorList& CCopyCompetitorsDialog::List() const {
    return *dynamic_cast<CCopyCompetitorList*>(GetDlgItem(kListId));
}

CUTF8ComboBoxEx& CCopyCompetitorsDialog::TargetBox() const {
    return *dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kTargetId));
}

int CCopyCompetitorsDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CCopyCompetitorsDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, Text("lgLabel_Copy_Competitors"), kSubtitleId,
                                 Text("lgLabel_Copy_Competitors_Special"));
    for (const int caption : {kListCaptionId, kTargetCaptionId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(caption), &CZelStyleTable::GetBoldFont);
    }

    QWidget* place = GetDlgItem(kTasksId);
    const QRect area = place->geometry();
    place->hide();
    m_tasks = new CZelTasksControl(this);
    // QRect's right and bottom are the last pixel inside the area, so 1 is added to get the outer
    // edge: a left of 10 and a width of 110 give right() 119 and an edge of 120.
    m_tasks->Create({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, this, 0);
    m_tasks->InitAppearance(nullptr, CZelTasksControl::kDefaultFrameColor, kNoTaskPicture);
    m_taskGroup = m_tasks->AddGroup(Text("lgLabel_Copy_Tasks"));
    for (const TaskEntry& task : kTasks) {
        m_tasks->AddTask(m_taskGroup, Text(task.key), static_cast<uint32_t>(task.command), kNoImage,
                         false, true);
    }

    CCopyCompetitorList& list = List();
    m_checkImages = CheckImages();
    list.SetImageList(&m_checkImages);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    // A Qt scroll area reports the menu position in its viewport's coordinates, so the viewport
    // and not the list does the mapping to the screen.
    connect(&list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(List().viewport()->mapToGlobal(at)); });
    // The id is looked up at the moment of the click, since sorting may have moved the rows.
    // Toggle also clears the model's current task, which is why the task panel is refreshed along
    // with the rows.
    const auto toggle = [this](const QModelIndex& index) {
        const int id = List().GetRowID(index.row());
        if (m_model != nullptr && id >= 0) {
            m_model->Toggle(static_cast<uint32_t>(id));
            ShowTasksCurrent();
            List().RedrawVisibleRows();
        }
    };
    connect(&list, &QAbstractItemView::clicked, this, toggle);
    connect(&list, &QAbstractItemView::doubleClicked, this, toggle);

    CUTF8ComboBoxEx& targets = TargetBox();
    targets.SetImageList(CZelPng::LoadStrip(kTargetImages, kImageSize, kImageSize));
    connect(&targets, QOverload<int>::of(&QComboBox::activated), this,
            [this] { OnTargetChosen(); });

    // Without a comm the window still opens with its controls, but m_model stays null and the
    // handlers that need it return early, OnOK included.
    if (m_comm == nullptr) {
        return;
    }
    m_model = std::make_unique<CopyCompetitorsModel>(*m_comm, m_eventId, m_sourceId);
    // The marks are in the model before the view is opened, so the preselected rows have their
    // checks from the first time they are drawn.
    m_model->SetPreselected(m_preselected);
    list.SetModel(m_model.get());
    FillTargets();

    list.SetDataSource(m_main, m_comm);
    for (const char* key : kColumns) {
        list.ShowColumn(std::string(key));
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", m_sourceId);
    list.OpenView(m_viewName, true, parameters, 0);
    // The results in their order unless another column was asked for.
    list.SetSortColumn(m_sortColumn.empty() ? "lgHeader_Pos" : m_sortColumn, true);
}

void CCopyCompetitorsDialog::FillTargets() {
    CUTF8ComboBoxEx& box = TargetBox();
    box.clear();
    const std::vector<CopyCompetitorsModel::Target> targets = m_model->Targets();
    for (size_t i = 0; i < targets.size(); ++i) {
        const CopyCompetitorsModel::Target& target = targets[i];
        // One number carries both the id and the kind: the low 32 bits are the id and bit 32 says
        // group. Run 7 is stored as 7 and group 7 as 0x100000007, so equal ids of the two kinds
        // stay apart. OnTargetChosen and OnOK unpack it the same way.
        box.InsertItemUtf8(-1, target.text, target.image, target.indent,
                           static_cast<int64_t>(target.id) | (target.group ? int64_t{1} << 32 : 0));
    }
    // A Qt combo box makes the first item put into an empty box current. Clearing that means the
    // operator has to pick a target, and OnOK does nothing until then.
    box.setCurrentIndex(-1);
}

// Telling the model at the choice, not at OK, gives the run's competitors time to arrive before
// the copy needs them. Only the id and the group flag of the target are filled in, the two fields
// Choose reads.
void CCopyCompetitorsDialog::OnTargetChosen() {
    const int index = TargetBox().GetCurSel();
    if (m_model == nullptr || index < 0) {
        return;
    }
    const int64_t data = TargetBox().GetItemData(index);
    CopyCompetitorsModel::Target target;
    target.id = static_cast<uint32_t>(data & 0xFFFFFFFF);
    target.group = (data >> 32) != 0;
    m_model->Choose(&target);
}

void CCopyCompetitorsDialog::SyncRows() {
    if (m_model == nullptr) {
        return;
    }
    // The order counts: the even and odd tasks go by position in this vector, and the copy runs
    // through it from front to back. Rows without a record id are skipped and take up no position.
    // A mark whose record has no row here is not copied.
    std::vector<CopyCompetitorsModel::Row> rows;
    const CCopyCompetitorList& list = List();
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const int id = list.GetRowID(row);
        if (id >= 0) {
            rows.push_back({static_cast<uint32_t>(id), list.GetRowFlags(row)});
        }
    }
    m_model->SetRows(std::move(rows));
}

void CCopyCompetitorsDialog::RunTask(int task) {
    if (m_model == nullptr) {
        return;
    }
    // The list may have been sorted or have gained rows since the last task, so the model gets the
    // present rows first.
    SyncRows();
    m_model->RunTask(task);
    ShowTasksCurrent();
    List().RedrawVisibleRows();
}

void CCopyCompetitorsDialog::ShowTasksCurrent() {
    const int current = m_model != nullptr ? m_model->CurrentTask() : CopyCompetitorsModel::kNoTask;
    // The index is the task's position in its panel group, which matches kTasks only because
    // OnInitDialog added the tasks in that same order.
    int index = 0;
    for (const TaskEntry& task : kTasks) {
        m_tasks->UpdateTask(m_taskGroup, index++, kNoImage, task.command == current);
    }
}

bool CCopyCompetitorsDialog::OnCommand(uint32_t id) {
    for (const TaskEntry& task : kTasks) {
        if (id == static_cast<uint32_t>(task.command)) {
            RunTask(task.command);
            return true;
        }
    }
    return CZelDialog::OnCommand(id);
}

void CCopyCompetitorsDialog::ShowMenu(const QPoint& at) {
    if (m_model == nullptr) {
        return;
    }
    const std::vector<ZMenuItem> items = {
        ZMenuItem::Command(kSelectMenu, Text("lgMenu_Select")),
        ZMenuItem::Command(kDeselectMenu, Text("lgMenu_Deselect")),
    };
    const uint32_t command =
        ZServices::MenuRunner().TrackPopupMenu(this, items, ZPoint{at.x(), at.y()});
    if (command != kSelectMenu && command != kDeselectMenu) {
        return;
    }
    // The menu works on the selected rows, not on the checked ones, and gives them all the same
    // mark where a click flips a single one.
    m_model->SetMarked(List().GetSelectedIds(), command == kSelectMenu);
    List().RedrawVisibleRows();
}

void CCopyCompetitorsDialog::OnOK() {
    if (m_model == nullptr) {
        return;
    }
    const int index = TargetBox().GetCurSel();
    if (index < 0) {
        return;
    }
    const int64_t data = TargetBox().GetItemData(index);
    CopyCompetitorsModel::Target target;
    target.id = static_cast<uint32_t>(data & 0xFFFFFFFF);
    target.group = (data >> 32) != 0;
    if (target.group) {
        return;
    }
    // Copy takes its ids from the model's rows, so they are brought up to date even when no task
    // was ever run.
    SyncRows();
    const auto* reset = dynamic_cast<QAbstractButton*>(GetDlgItem(kResetId));
    CQuestionDialog question(this);
    IQuestionPrompt& prompt = m_prompt != nullptr ? *m_prompt : question;
    const CopyCompetitorsModel::Outcome outcome = m_model->Copy(
        &target, reset != nullptr && reset->isChecked(), prompt,
        [this](const std::string& text, const std::string& caption) {
            ZServices::MessageBox().Show(this, text, caption, MB_OK | MB_ICONINFORMATION);
        });
    switch (outcome.result) {
        case CopyCompetitorsModel::Result::kStayOpen:
            return;
        // Copy has chosen the run by now, so its competitors are on their way. The window stays
        // open with marks and target unchanged, and another OK can succeed once they are there.
        case CopyCompetitorsModel::Result::kNotReady:
            ZServices::MessageBox().Show(this, Text("lgMsgError_Add_Comp_This_Run"),
                                         Text("lgTitle_Copy_Competitors"),
                                         MB_OK | MB_ICONINFORMATION);
            return;
        case CopyCompetitorsModel::Result::kCancelled:
            ZServices::MessageBox().Show(this, outcome.message,
                                         Text("lgMsgError_Add_Comp_This_Run"),
                                         MB_OK | MB_ICONINFORMATION);
            // Leaves the switch instead of returning, so the window closes as after a full copy:
            // what was added before the Cancel has been committed.
            break;
        case CopyCompetitorsModel::Result::kDone:
            break;
    }
    List().DetachView();
    CZelDialog::OnOK();
}

void CCopyCompetitorsDialog::OnCancel() {
    List().DetachView();
    CZelDialog::OnCancel();
}
