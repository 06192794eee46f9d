/*
 * Lists an event's runs as a schedule and lets the operator change their start times. The model
 * holds the lines and the edits; the list asks it for each cell, so after a change Refill only
 * sets the line count and redraws. A click on a run opens the settings dialog and puts the new
 * time into the model, and Apply sends the edits, on OK and before printing. SetData has to come
 * before DoModal, which does not open the dialog without a connection.
 */
#include "console/events/RunScheduleDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/DialogLib.h"
#include "console/controls/RecordStripImages.h"
#include "console/events/RunScheduleExport.h"
#include "console/events/RunScheduleModel.h"
#include "console/events/RunScheduleSettingsDialog.h"
#include "console/events/RunScheduleSource.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/RMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/Parameters.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QPointer>

#include <vector>

namespace {

constexpr char kListClass[] = "CRunScheduleListCtrl";
constexpr int kWidth = 437;
constexpr int kHeight = 324;
// The task pane keeps this far from the dialog's edge and from the list.
constexpr int kPaneLeft = 5;
constexpr int kPaneGap = 15;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// The schedule's lines as the model holds them: texts and the run pictures asked as they are
// drawn, the headings white on grey.
class CRunScheduleDialog::ListCtrl : public CZelListCtrl {
public:
    using CZelListCtrl::CZelListCtrl;

    // Borrowed from the dialog, which owns the model. Null until OnInitDialog has built it, and
    // again while the dialog is destroyed.
    const RunScheduleModel* model = nullptr;

protected:
    // Answers for one cell. With 5 lines, item 4 is the last to get a text and item 5 returns
    // false. The check is needed because the model's lines can change before Refill has given the
    // list the new count.
    bool FillItem(ZListItem& item) const override {
        if (model == nullptr || item.item < 0 ||
            static_cast<size_t>(item.item) >= model->GetLineCount()) {
            return false;
        }
        const auto line = static_cast<size_t>(item.item);
        item.text = model->GetText(line, item.subItem);
        if (item.subItem == RunScheduleModel::kImageColumn) {
            item.image = model->GetImage(line);
        }
        return true;
    }
    // Only heading lines get their own colours; for the others the draw structure is left as it
    // came.
    int GetItemColors(ZListCustomDraw& draw) const override {
        if (model != nullptr && draw.item >= 0 &&
            static_cast<size_t>(draw.item) < model->GetLineCount() &&
            model->Lines()[static_cast<size_t>(draw.item)].heading) {
            draw.clrText = RunScheduleSource::kHeadingText;
            draw.clrTextBk = RunScheduleSource::kHeadingBackground;
        }
        return 0;
    }
    // A line without a run gives -1, as does a missing model or a negative row.
    int GetItemRecordID(int row) const override {
        const uint32_t id = model != nullptr && row >= 0 ? model->GetRunId(static_cast<size_t>(row))
                                                         : RunScheduleModel::kNoRun;
        return id == RunScheduleModel::kNoRun ? -1 : static_cast<int>(id);
    }
};

unsigned CRunScheduleDialog::RegisterTemplate() {
    // The class must be known before the base constructor builds the controls; the body of the
    // dialog's constructor already uses the list.
    CZelDialog::RegisterControlClass(
        kListClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new ListCtrl(parent); });
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Run_Schedule_Dialog";
    dialog.rect = ZDialogTemplate::At(0, 0, kWidth, kHeight);
    // Right edges are worked out from kWidth. The list starts at 110 and is 437 - 116 = 321 wide,
    // so it ends at 431; the Close button starts at 377 and is 54 wide, so it ends there too, 6
    // units from the edge.
    dialog.controls = {
        At(kBandId, Kind::kStatic, "", 0, 0, kWidth, 34),
        {kSeparatorId, Kind::kStatic, "", ZDialogTemplate::At(0, 34, kWidth, 1), SS_ETCHEDHORZ},
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(6, 6, 24, 22), 0, "CZelStatic"},
        At(kTitleId, Kind::kStatic, "lgLabel_Schedule_Runs", 36, 6, kWidth - 42, 10),
        At(kSubtitleId, Kind::kStatic, "lgLabel_Schedule_Runs_Special", 36, 18, kWidth - 42, 10),
        At(kScheduleLabelId, Kind::kStatic, "lgLabel_Schedule", 110, 42, 200, 10),
        {kListId, Kind::kCustom, "", ZDialogTemplate::At(110, 54, kWidth - 116, 242), 0,
         kListClass},
        At(IDOK, Kind::kDefaultButton, "lgButton_Close", kWidth - 60, kHeight - 20, 54, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRunScheduleDialog::CRunScheduleDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {
    // OnListClick edits the run of the first selected row, so just one row can be selected at a
    // time.
    List().setSelectionMode(QAbstractItemView::SingleSelection);
    List().setSelectionBehavior(QAbstractItemView::SelectRows);
    // The operator may drag columns into another order, which OnExport reads back.
    List().horizontalHeader()->setSectionsMovable(true);
    connect(&List(), &QAbstractItemView::clicked, this, [this] { OnListClick(); });
}

CRunScheduleDialog::~CRunScheduleDialog() {
    // The dialog's members are destroyed before Qt deletes its child widgets, so the list outlives
    // the model for a moment. Without this line a late call into the list would reach a deleted
    // model.
    dynamic_cast<ListCtrl&>(List()).model = nullptr;
}

void CRunScheduleDialog::SetData(CMain* module, CRMComm* comm,
                                 const CZelTasksControl::ImageList* taskImages) {
    m_module = module;
    m_comm = comm;
    m_taskImages = taskImages;
}

CZelListCtrl& CRunScheduleDialog::List() const {
    return *dynamic_cast<CZelListCtrl*>(GetDlgItem(kListId));
}

int CRunScheduleDialog::DoModal() {
    if (m_comm == nullptr) {
        // Without a connection there is no schedule to build, so the caller sees a cancel and no
        // window opens.
        return IDCANCEL;
    }
    return CZelDialog::DoModal();
}

void CRunScheduleDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, kBandId, kPictureId, kPicture, kTitleId,
                                 Text("lgLabel_Schedule_Runs"), kSubtitleId,
                                 Text("lgLabel_Schedule_Runs_Special"));
    CreateTasks();

    auto& list = dynamic_cast<ListCtrl&>(List());
    for (int column = 0; column < RunScheduleModel::kColumnCount; ++column) {
        // The picture column uses its key as the heading just as it stands; the other keys are
        // looked up as texts.
        const char* key = RunScheduleModel::HeaderKeys()[static_cast<size_t>(column)];
        list.InsertColumnUtf8(
            column, column == RunScheduleModel::kImageColumn ? std::string(key) : Text(key),
            RunScheduleModel::IsRightAligned(column) ? CUTF8ListCtrl::LVCFMT_RIGHT
                                                     : CUTF8ListCtrl::LVCFMT_LEFT,
            RunScheduleModel::ColumnWidths()[static_cast<size_t>(column)]);
    }
    m_runImages = RecordStripImages::Load(RecordStripImages::kRunStrip);
    // The list is given a pointer, so the images are kept in a member and not in a local.
    list.SetImageList(&m_runImages);

    if (m_comm == nullptr) {
        // The dialog then has its columns but no model, a state the methods below check for.
        return;
    }
    m_model = std::make_unique<RunScheduleModel>(*m_comm, m_eventId);
    list.model = m_model.get();
    // Both callbacks are set before Load, so that a change reported from then on is not missed.
    m_model->onLinesChanged = [this] { Refill(); };
    // The text is made at once, as the name is a reference that need not outlive this call. An
    // edited run has a message of its own.
    m_model->onRunDropped = [this](const std::string& name, bool edited) {
        // Told once the notification is over, not from inside the store's dispatch.
        const std::string text = CurrentFormat(
            edited ? "lgMsgGeneral_Schedule_Run_Deleted_Edit" : "lgMsgGeneral_Schedule_Run_Deleted",
            name);
        // The queued call runs later, when the dialog may be gone; the pointer is null then and no
        // box is shown.
        QPointer<CRunScheduleDialog> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, text] {
                if (self) {
                    ZServices::MessageBox().Show(self, text, Text("lgTitle_Run_Schedule_Dialog"),
                                                 MB_OK | MB_ICONINFORMATION);
                }
            },
            Qt::QueuedConnection);
    };
    m_model->Load();
    Refill();
}

void CRunScheduleDialog::CreateTasks() {
    // The pane is fitted to the list's actual geometry, so the list must be in place first. It
    // runs from 5 at the left to 15 short of the list: with the list at 200, the pane's right edge
    // is at 185.
    const QRect list = GetDlgItem(kListId)->geometry();
    m_tasks = new CZelTasksControl(this);
    m_tasks->Create({kPaneLeft, list.top(), list.left() - kPaneGap, list.bottom()}, this, kTasksId);
    m_tasks->InitAppearance(m_taskImages, CZelTasksControl::kDefaultFrameColor, kTasksPicture);
    const int general = m_tasks->AddGroup(Text("lgLabel_General"));
    m_tasks->AddTask(general, Text("lgButton_Export"), kExport, kExportImage, false, true);
    m_tasks->AddTask(general, Text("lgButton_Print"), kPrint, kPrintImage, false, true);
}

void CRunScheduleDialog::Refill() {
    CZelListCtrl& list = List();
    list.SetItemCount(m_model != nullptr ? static_cast<int>(m_model->GetLineCount()) : 0);
    // Texts can change while the count stays the same, hence the explicit redraw. An empty list is
    // skipped, since its last row would be -1.
    if (list.GetItemCount() > 0) {
        list.RedrawItems(0, list.GetItemCount() - 1);
    }
}

void CRunScheduleDialog::OnListClick() {
    if (m_model == nullptr) {
        return;
    }
    const std::vector<int> selected = List().GetSelectedRows();
    if (selected.empty()) {
        return;
    }
    const uint32_t runId = m_model->GetRunId(static_cast<size_t>(selected.front()));
    // A line without a run, such as a heading, has no start time to edit.
    if (runId == RunScheduleModel::kNoRun) {
        return;
    }
    CRunScheduleSettingsDialog settings(this);
    settings.SetData(m_model->GetStartTime(runId), m_model->GetRunCaption(runId));
    if (settings.DoModal() != IDOK) {
        return;
    }
    // The run may have been deleted meanwhile; the operator was told then.
    const RunScheduleModel::EditResult result =
        m_model->SetTimeOfDay(runId, settings.GetSecondsOfDay(), settings.IsReschedule());
    // A time out of range is explained to the operator; whatever the result, the list is then
    // refreshed from the model.
    if (result == RunScheduleModel::EditResult::kOutOfRange) {
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Schedule_Time_Out_Of_Range"),
                                     Text("lgTitle_Modify_Start_Time"), MB_OK | MB_ICONINFORMATION);
    }
    Refill();
    // The new time may have moved the run to another line, so it is looked up again by id. A
    // negative line means the run is no longer listed, and nothing is selected.
    const int line = m_model->FindLine(runId);
    if (line >= 0) {
        List().SelectRowRuns({{line, line}});
    }
}

// Without a model no edits can be waiting, so the answer is true and OK can still close the
// dialog. The list is refreshed before any message, so that it shows the model's present state
// behind the box.
bool CRunScheduleDialog::Apply() {
    if (m_model == nullptr) {
        return true;
    }
    const RunScheduleModel::ApplyResult result = m_model->Apply();
    Refill();
    if (!result.ok) {
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Schedule_Not_Sent"),
                                     Text("lgTitle_Run_Schedule_Dialog"),
                                     MB_OK | MB_ICONINFORMATION);
    }
    return result.ok;
}

// Gives an empty name when there is no connection or the event is not found.
std::string CRunScheduleDialog::EventName() const {
    const Cevent* event = m_comm != nullptr ? m_comm->FindEvent(m_eventId) : nullptr;
    return event != nullptr ? event->GetEventName() : std::string();
}

void CRunScheduleDialog::OnPrint() {
    // The printed schedule is read from the server: the edits go first.
    if (!Apply() || m_comm == nullptr || m_comm->FindEvent(m_eventId) == nullptr) {
        return;
    }
    if (CDialogLib* dialogs = CDialogLib::Get()) {
        CParameters parameters;
        // The event's id is the one parameter passed, which is why the event has to be found
        // before printing.
        parameters.SetUInt("UniqueID", m_eventId);
        dialogs->PrintTemplate(parameters, kPrintTemplate, {});
    }
}

void CRunScheduleDialog::OnExport() {
    if (m_model == nullptr) {
        return;
    }
    // The source reads the dialog's own model, so unlike printing, an export does not send the
    // edits first.
    RunScheduleSource source(*m_model);
    CZelListCtrl& list = List();
    source.SetColumnOrder(list.GetColumnOrderArray());
    std::vector<int> widths;
    // Widths are listed by column number; the order the operator dragged the columns into is
    // passed separately above.
    for (int column = 0; column < RunScheduleModel::kColumnCount; ++column) {
        widths.push_back(list.GetColumnWidth(column));
    }
    source.SetColumnWidths(widths);
    const CPackage* package = CPackage::Current();
    RunScheduleExport::Run(
        this, source, package != nullptr ? package->GetProductName() : std::string(), EventName());
}

// Handles the two ids given to the task pane in CreateTasks and leaves the others to the base
// class.
bool CRunScheduleDialog::OnCommand(uint32_t id) {
    switch (id) {
        case kPrint:
            OnPrint();
            return true;
        case kExport:
            OnExport();
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

void CRunScheduleDialog::OnOK() {
    // Kept open when the edits could not be sent, so that they are not lost.
    if (!Apply()) {
        return;
    }
    CZelDialog::OnOK();
}

// Unlike OK, this does not call Apply, so edits not yet sent stay unsent.
void CRunScheduleDialog::OnCancel() {
    CZelDialog::OnCancel();
}
