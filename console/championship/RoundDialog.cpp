/*
 * Shows one event's name, date and competitors, with a task pane beside the list for adding,
 * editing and deleting competitors. OnInitDialog makes a RoundEditor from the round and
 * championship set beforehand, and FillList rebuilds the list from it after each change. List row
 * numbers serve as the editor's row numbers. Adding and editing, whether from the pane through
 * OnCommand or by a double click through eventFilter, both end in EditCompetitor. The work goes to
 * the championship list only in OnOK, through the editor's Accept.
 */
#include "console/championship/RoundDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/RoundEditor.h"
#include "console/championship/UTF8EditResultDialog.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListCtrl.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <algorithm>
#include <optional>

namespace {

using Kind = ZDialogTemplate::Kind;
constexpr char kListClass[] = "CRoundCompetitorList";
constexpr int kWidth = 461;
constexpr int kHeight = 342;
constexpr int kTaskImageSize = 16;
// The gap between the pane and the list.
constexpr int kPaneGap = 10;

// Makes a whole control entry; the list control is spelled out instead, because it also needs a
// class name.
constexpr auto At = &ZDialogTemplate::ControlAt;

}  // namespace

unsigned CRoundDialog::RegisterTemplate() {
    // The template refers to the list by this class name, so the factory has to be registered
    // before the dialog's controls are created. Single selection is what lets SelectedRow speak of
    // one row.
    CZelDialog::RegisterControlClass(
        kListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new CUTF8ListCtrl(parent);
            list->SetRowSelection(QAbstractItemView::SingleSelection);
            return list;
        });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgLabel_Event_Result", kWidth,
                                   kHeight, kPictureId, kTitleId, kSubtitleId);
    // The controls start at 150 to leave the left side free for the task pane, which OnInitDialog
    // creates in code.
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(-1, Kind::kStatic, "lgLabel_Event_Name:", 150, 46, 70, 8),
            At(kNameId, Kind::kEdit, "", 225, 44, 226, 12),
            At(-1, Kind::kStatic, "lgLabel_Date:", 150, 62, 70, 8),
            At(kDateId, Kind::kEdit, "", 225, 60, 100, 12),
            At(kListCaptionId, Kind::kStatic, "lgLabel_Event_Result", 150, 80, 301, 9),
            {kListId, Kind::kCustom, "", ZDialogTemplate::At(150, 92, 301, 200), 0, kListClass},
            At(kInformationId, Kind::kStatic, "", 150, 296, 301, 9),
        });
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CRoundDialog::CRoundDialog(QWidget* parent) : CZelDialog(RegisterTemplate(), parent) {}

// Defined here, where RoundEditor.h is included, since destroying m_editor needs the complete
// type.
CRoundDialog::~CRoundDialog() = default;

// Has to come before the dialog is shown: the editor is made once, in OnInitDialog, and a later
// call would not reach it. If either pointer is null, no editor is made and the competitor
// commands do nothing.
void CRoundDialog::SetContext(Championship::CRound* round,
                              Championship::CChampionship* championship) {
    m_round = round;
    m_championship = championship;
}

// Just passed on to each competitor dialog that EditCompetitor opens.
void CRoundDialog::SetRecordFacade(CRMComm* comm) {
    m_comm = comm;
}

// Without a list OnOK closes the dialog and stores nothing.
void CRoundDialog::SetChampionshipList(CChampionshipList* list) {
    m_list = list;
}

CUTF8ListCtrl& CRoundDialog::List() const {
    return *dynamic_cast<CUTF8ListCtrl*>(GetDlgItem(kListId));
}

void CRoundDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kPicture,
                                 kTitleId, CLanguages::CurrentText("lgLabel_Event_Results_Info"),
                                 kSubtitleId,
                                 CLanguages::CurrentText("lgLabel_Event_Results_Info_Special"));
    QWidget* caption = GetDlgItem(kListCaptionId);
    ConsoleDialogLook::SetStyleFont(caption, &CZelStyleTable::GetBoldFont);

    // Kept in a member because the pane is given its address below.
    m_taskImages =
        CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskImages, kTaskImageSize, kTaskImageSize));
    const QRect captionRect = caption->geometry();
    const QRect listRect = List().geometry();
    // The pane is placed from the real geometry of the caption and the list, so it lines up with
    // them at whatever size they got. QRect::bottom() is the last row inside, hence the + 1: a
    // list at top 100 with height 50 has bottom() 149 and the pane ends at 150.
    m_tasks = new CZelTasksControl(this);
    m_tasks->Create(
        {kPaneGap, captionRect.top(), captionRect.left() - kPaneGap, listRect.bottom() + 1}, this,
        kTasksId);
    m_tasks->InitAppearance(&m_taskImages, CZelTasksControl::kDefaultFrameColor, kTasksPicture);
    const int group = m_tasks->AddGroup(CLanguages::CurrentText("lgLabel_Competitor_Tasks"));
    // The id given to each task is the one OnCommand switches on.
    m_tasks->AddTask(group, CLanguages::CurrentText("lgLabel_Add_a_Competitor"), kAddCompetitor, 0,
                     false, true);
    m_tasks->AddTask(group, CLanguages::CurrentText("lgLabel_Edit_a_Competitor"), kEditCompetitor,
                     1, false, true);
    m_tasks->AddTask(group, CLanguages::CurrentText("lgLabel_Delete_a_Competitor"),
                     kDeleteCompetitor, 2, false, true);

    // A double click anywhere in the list, below the rows too (which adds a competitor).
    List().viewport()->installEventFilter(this);
    // The list keeps its selection model while its rows are filled again.
    connect(List().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnListItemChanged(); });
    if (m_round == nullptr || m_championship == nullptr) {
        return;
    }
    m_editor = std::make_unique<RoundEditor>(*m_championship, *m_round);
    dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId))->SetWindowTextUtf8(m_editor->Name());
    dynamic_cast<CUTF8Edit*>(GetDlgItem(kDateId))->SetWindowTextUtf8(m_editor->Date());
    if (auto* information = dynamic_cast<CUTF8Static*>(GetDlgItem(kInformationId))) {
        information->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        information->SetWindowTextUtf8(m_editor->GetInformationLine());
    }
    FillList();
}

// Rebuilds columns and rows from the editor. The rows go in with the editor's order and numbers,
// and EditCompetitor and DeleteCompetitor pass a list row straight back as an editor row, so
// sorting the list on its own would make them act on the wrong competitor.
void CRoundDialog::FillList() {
    CUTF8ListCtrl& list = List();
    if (m_editor == nullptr) {
        return;
    }
    // Holds back repainting until the rebuilt list is complete.
    list.setUpdatesEnabled(false);
    QAbstractItemModel& items = *list.model();
    items.removeRows(0, items.rowCount());
    // The columns are inserted again below, so leaving the old ones would double them.
    items.removeColumns(0, items.columnCount());
    int column = 0;
    for (const RoundEditor::Column& shown : m_editor->GetColumns()) {
        list.InsertColumnUtf8(column++,
                              shown.translated ? CLanguages::CurrentText(shown.title) : shown.title,
                              CUTF8ListCtrl::LVCFMT_LEFT, shown.width);
    }
    for (size_t row = 0; row < m_editor->GetRowCount(); ++row) {
        const std::vector<std::string> texts = m_editor->GetRowTexts(row);
        // The first text makes the row and the rest fill its other columns, so each row needs at
        // least one text.
        const int item = list.InsertItemUtf8(static_cast<int>(row), texts.front());
        for (size_t sub = 1; sub < texts.size(); ++sub) {
            list.SetItemTextUtf8(item, static_cast<int>(sub), texts[sub]);
        }
    }
    // A result column is at least as wide as it is set, and wide enough for its heading and
    // points.
    for (int result = RoundEditor::kFixedColumns; result < list.GetColumnCount(); ++result) {
        // Read before the resize, which overwrites it. A column set to 60 whose content needs 85
        // becomes 85; one that needs 40 goes back to 60.
        const int set = list.columnWidth(result);
        list.resizeColumnToContents(result);
        list.setColumnWidth(result, std::max(set, list.columnWidth(result)));
    }
    list.setUpdatesEnabled(true);
    // Removing the rows dropped the selection, so the tasks are matched to it again.
    OnListItemChanged();
}

int CRoundDialog::SelectedRow() const {
    const QItemSelectionModel* selection = List().selectionModel();
    if (selection == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Editing and deleting need a selected row; adding does not, so its task is left alone.
void CRoundDialog::OnListItemChanged() {
    if (m_tasks == nullptr) {
        return;
    }
    const bool selected = SelectedRow() >= 0;
    m_tasks->EnableTask(kEditCompetitor, selected);
    m_tasks->EnableTask(kDeleteCompetitor, selected);
}

// Turns the place of the double click into a selection, which OnListDoubleClick then reads: a row
// is selected and edited, while a click below the rows clears the selection and so adds a
// competitor. Returning true keeps the view from handling the double click as well.
bool CRoundDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && watched == List().viewport()) {
        const auto* click = static_cast<QMouseEvent*>(event);
        const QModelIndex under = List().indexAt(click->position().toPoint());
        if (under.isValid()) {
            List().selectRow(under.row());
        } else {
            List().clearSelection();
        }
        OnListDoubleClick();
        return true;
    }
    return CZelDialog::eventFilter(watched, event);
}

bool CRoundDialog::OnCommand(uint32_t id) {
    switch (id) {
        case kAddCompetitor:
            OnAddCompetitor();
            return true;
        case kEditCompetitor:
            OnEditCompetitor();
            return true;
        case kDeleteCompetitor:
            OnDeleteCompetitor();
            return true;
        default:
            return CZelDialog::OnCommand(id);
    }
}

// A negative row stands for a new competitor and is passed on as null; it must not reach the cast,
// where -1 would become a huge index. The list is refilled whatever the dialog returned.
void CRoundDialog::EditCompetitor(int row) {
    if (m_editor == nullptr) {
        return;
    }
    CUTF8EditResultDialog editor(this);
    editor.SetOption(m_comm);
    editor.SetData(&m_editor->GetCopy(),
                   row < 0 ? nullptr : m_editor->GetCompetitor(static_cast<size_t>(row)));
    editor.DoModal();
    FillList();
}

void CRoundDialog::OnAddCompetitor() {
    EditCompetitor(-1);
}

void CRoundDialog::OnEditCompetitor() {
    const int row = SelectedRow();
    // Without this test the -1 for "nothing selected" would open the dialog for a new competitor.
    if (row >= 0) {
        EditCompetitor(row);
    }
}

void CRoundDialog::OnListDoubleClick() {
    // Here -1 is wanted: it means the click was below the rows.
    EditCompetitor(SelectedRow());
}

void CRoundDialog::OnDeleteCompetitor() {
    // Taken before the question is asked, so the answer applies to the row that was selected then.
    const int row = SelectedRow();
    if (row < 0 || m_editor == nullptr) {
        return;
    }
    const int answer = ZServices::MessageBox().Show(
        this, CLanguages::CurrentText("lgMsgGeneral_Delete_the_selected_competitors"),
        CLanguages::CurrentText("lgTitle_Confirm_Competitor_Delete"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        return;
    }
    m_editor->DeleteCompetitor(static_cast<size_t>(row));
    FillList();
}

// Name and date are read from their fields only now, and have to be in the editor before Accept.
// An empty result from Accept and any outcome other than kSent each bring their own warning; after
// either the dialog closes just as it does after a save that was sent.
void CRoundDialog::OnOK() {
    if (m_editor != nullptr && m_list != nullptr) {
        m_editor->Name() = dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId))->GetWindowTextUtf8();
        m_editor->Date() = dynamic_cast<CUTF8Edit*>(GetDlgItem(kDateId))->GetWindowTextUtf8();
        const std::optional<CChampionshipList::SaveResult> saved = m_editor->Accept(*m_list);
        const char* message = nullptr;
        // Tested first, since an empty optional must not be dereferenced in the next condition.
        if (!saved) {
            message = "lgMsgGeneral_Round_Changed_Elsewhere";
        } else if (*saved != CChampionshipList::SaveResult::kSent) {
            message = "lgMsgGeneral_Championship_Not_Saved";
        }
        if (message != nullptr) {
            ZServices::MessageBox().Show(this, CLanguages::CurrentText(message),
                                         CLanguages::CurrentText("lgLabel_Event_Result"),
                                         MB_OK | MB_ICONWARNING);
        }
    }
    CZelDialog::OnOK();
}
