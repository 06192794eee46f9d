/*
 * Shows the calculated rows of one merge through a private view and turns the operator's menu, key
 * and drag actions into edits of that merge. SetDataSource comes first, since SetMerge looks the
 * merge up through the comm and OnMergesChanged needs the store attached there. A change of the
 * merge's record closes and reopens the list, which is how rows appear once the merge is
 * calculated. Menu choices and handled keys meet in OnCommand, while a drag passes from
 * CanStartDrag through TakesDrag and OnDragEnd to ApplyNewPosition. Deletes and moves go out
 * through MergeRows by row id; the list does not change its own rows.
 */
#include "console/timing/MergeResultListCtrl.h"

#include "console/app/DialogLib.h"
#include "console/controls/ResultListKeys.h"
#include "console/controls/ResultListSupport.h"
#include "console/timing/MergeRows.h"
#include "console/ui/ListExport.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZelPng.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <any>

namespace {

constexpr const char* kRunNameColumns = "lgHeader_RunName";
// The per-run columns of this second form stay hidden unless the operator shows them.
const std::string kRunNameVxColumns = std::string(kRunNameColumns) + "Vx";

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

std::string DisplayName(const CBaseCompetitor& competitor) {
    return competitor.GetDriverDisplayName(0xFF);
}

}  // namespace

CMergeResultListCtrl::CMergeResultListCtrl(QWidget* parent) : CRMListCtrl(parent) {
    SetDragEnabled(true);
    SetDropEnabled(true);
}

// CloseMerge reads the merge's type, so a merge still shown must outlive this list or be closed
// before it goes.
CMergeResultListCtrl::~CMergeResultListCtrl() {
    CloseMerge();
}

void CMergeResultListCtrl::SetDataSource(CMain* main, CRMComm* comm) {
    CRMListCtrl::SetDataSource(main, comm);
    if (CBaseDataCommInterface* store = comm != nullptr ? comm->GetDataStore() : nullptr) {
        // This subscription brings the calls to OnMergesChanged. Without a comm or a store the
        // list is never told of a changed merge.
        CMergesObserver::Attach(store);
    }
    CZelPng png;
    if (png.LoadResource(kImages)) {
        m_images = ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 16, 16,
                                         RGB(255, 0, 255));
    }
}

// The old merge is closed first so that its columns are saved under its own type before the new
// one takes its place.
void CMergeResultListCtrl::SetMerge(uint32_t mergeId, const std::string& classFilter) {
    if (m_merge != nullptr) {
        CloseMerge();
    }
    m_classFilter = classFilter;
    CBaseMerge* merge = GetComm() != nullptr ? GetComm()->FindMerge(mergeId) : nullptr;
    if (merge == nullptr) {
        return;
    }
    m_emptyListText = Text("lgLabel_Results_Available_When_Calculated");
    // Set before the calculated test: an uncalculated merge has no view, but OnMergesChanged must
    // still recognise it to open the view later.
    m_merge = merge;
    if (!MergeRows::IsCalculated(merge->GetFlags())) {
        viewport()->update();
        return;
    }
    m_emptyListText = Text("lgLabel_No_Results_to_Display");
    // Started afresh so that no class filter of an earlier merge remains. Merge 12 with class "GT"
    // gives UniqueID 12 and ClassFilter "GT"; an empty class leaves the second entry out.
    // OnPrintResults passes on the same parameters.
    m_parameters = CParameters();
    m_parameters.SetUInt("UniqueID", mergeId);
    if (!classFilter.empty()) {
        m_parameters.SetString("ClassFilter", classFilter);
    }
    // Private, so that the search's filter is this list's alone.
    OpenView(kView, true, m_parameters, 0);
    SetSortColumn("lgHeader_Pos", true);
    const std::string columnSet = MergeRows::ColumnSetName(merge->GetType());
    // An empty name means there is no column set to load or save for this merge type.
    if (!columnSet.empty()) {
        LoadColumnSet(columnSet);
    }
}

// The order matters: the per-run columns are hidden before the set is saved, and the view is
// detached only after that. With no merge it just detaches the view and resets the column indexes.
void CMergeResultListCtrl::CloseMerge() {
    if (m_merge != nullptr) {
        // The per-run columns follow the merge's runs; they come back with every view.
        HideColumnsContaining(kRunNameColumns);
        const std::string columnSet = MergeRows::ColumnSetName(m_merge->GetType());
        if (!columnSet.empty()) {
            SaveColumnSet(columnSet);
        }
    }
    DetachView();
    m_merge = nullptr;
    // The indexes belong to the view just detached; -1 marks them as unknown until the next view
    // reports its columns.
    m_nameColumn = -1;
    m_pointsColumn = -1;
}

bool CMergeResultListCtrl::IsLive() const {
    return m_merge != nullptr && MergeRows::IsLive(*m_merge);
}

// Reacts only to kind 2 for the very merge shown. The merge is found again by its id, and its
// calculated flag is tested anew, so an empty list can gain its rows here and a filled one can
// lose them.
void CMergeResultListCtrl::OnMergesChanged(int32_t kind, CBaseMerge* merge,
                                           int64_t /*requestNumber*/) {
    if (kind != 2 || merge == nullptr || merge != m_merge) {
        return;
    }
    // Both values are taken before CloseMerge, which clears m_merge.
    const uint32_t id = merge->GetId();
    const std::string classFilter = m_classFilter;
    CloseMerge();
    SetMerge(id, classFilter);
}

void CMergeResultListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    // Looked up at each column change, as an index from an earlier layout could point to another
    // column.
    m_pointsColumn = view->FindColumnIndex("lgHeader_TotalPoints");
    m_nameColumn = view->FindColumnIndex("lgHeader_Name");
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        const CVxColumn* column = view->GetColumn(i);
        if (column == nullptr) {
            continue;
        }
        const std::string& key = column->GetKey();
        // A key such as "lgHeader_RunName1" passes both tests and is shown; "lgHeader_RunNameVx1"
        // contains the first text too, but fails the second test and keeps its state.
        if (key.find(kRunNameColumns) != std::string::npos &&
            key.find(kRunNameVxColumns) == std::string::npos) {
            ShowViewColumn(key);
        }
    }
}

void CMergeResultListCtrl::OnViewRowsChanged(int32_t kind, CVxView* view) {
    CRMListCtrl::OnViewRowsChanged(kind, view);
    // The whole list is repainted because a row's colours depend on its index and on its
    // neighbours' points, so one changed row can alter the look of others.
    viewport()->update();
}

// Takes the number from the merge row itself, not from the text of the cell. Indexes outside the
// list give no value, which lets GetItemColors ask for the rows before the first and after the
// last.
std::optional<double> CMergeResultListCtrl::PointsAt(int item) const {
    if (m_merge == nullptr || item < 0 || item >= GetItemCount()) {
        return std::nullopt;
    }
    const int rowId = GetRowID(item);
    CBaseMergeRow* row = rowId != -1 ? m_merge->FindRow(static_cast<uint32_t>(rowId)) : nullptr;
    if (row == nullptr) {
        return std::nullopt;
    }
    return row->GetMainCell().GetValueC();
}

// Ties are looked for only in the total points column of a points merge. The neighbours are those
// in the order shown: with 50, 42, 42 the second and third rows each meet an equal value, but a
// sort that parts them hides the tie.
int CMergeResultListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const CVxView* view = GetView();
    const CVxViewRow* row = view != nullptr && draw.item >= 0
                                ? view->GetVisibleRow(static_cast<size_t>(draw.item))
                                : nullptr;
    const bool hasCells = row != nullptr && row->GetCellCount() > 0;
    bool tied = false;
    if (hasCells && m_merge != nullptr && m_merge->GetType() == MergeRows::kTypePoints &&
        m_pointsColumn != -1 && GetHeaderItemData(draw.subItem) == m_pointsColumn) {
        if (const std::optional<double> points = PointsAt(draw.item)) {
            tied = MergeRows::IsTied(*points, PointsAt(draw.item - 1), PointsAt(draw.item + 1));
        }
    }
    MergeRows::CellColors(draw.item, hasCells, tied, draw.clrText, draw.clrTextBk);
    return 0;
}

// Does nothing without a merge, while it is live, or with no row selected. Each selected row is
// first handed to the editor, which is then shown once for them all.
void CMergeResultListCtrl::OnModifyCompetitors() {
    CDialogLib* dialogs = CDialogLib::Get();
    if (m_merge == nullptr || IsLive() || dialogs == nullptr) {
        return;
    }
    const std::vector<uint32_t> rows = GetSelectedRowIds();
    if (rows.empty()) {
        return;
    }
    for (const uint32_t rowId : rows) {
        dialogs->EditCompetitorOfMerge(m_merge->GetId(), rowId, false);
    }
    dialogs->ShowCompetitorDialog();
    setFocus();
}

void CMergeResultListCtrl::OnRemoveCompetitors() {
    if (m_merge == nullptr || IsLive() || GetComm() == nullptr) {
        return;
    }
    // The ids are collected before the question, and so before SelectAll(false) below empties the
    // selection.
    const std::vector<uint32_t> rows = GetSelectedRowIds();
    if (rows.empty()) {
        return;
    }
    if (ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Delete_the_selected_competitors"),
                                     Text("lgTitle_Confirm_Competitor_Delete"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    SelectAll(false);
    MergeRows::Delete(*GetComm(), m_merge->GetId(), rows);
}

// The position counts the rows as listed now, so it follows the current sort and filter. The
// dragged row is named in the question, and nothing is sent unless the answer is yes.
void CMergeResultListCtrl::ApplyNewPosition(uint32_t rowId, int newPosition) {
    if (m_merge == nullptr || GetComm() == nullptr) {
        return;
    }
    const CBaseMergeRow* moved = m_merge->FindRow(rowId);
    if (moved == nullptr) {
        return;
    }
    const CLanguages* languages = CLanguages::Current();
    // Without a current language the bare text key is shown as the question.
    const std::string question = languages != nullptr
                                     ? languages->FormatText("lgMsgGeneral_Apply_New_Position",
                                                             DisplayName(*moved), newPosition)
                                     : std::string("lgMsgGeneral_Apply_New_Position");
    if (ZServices::MessageBox().Show(this, question, Text("lgTitle_Apply_Position"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // Positions start at 1 and list indexes at 0, so position 3 reads the row at index 2. The row
    // is looked up after the answer, and a position with no row ends the move.
    const int target = GetRowID(newPosition - 1);
    if (target == -1) {
        return;
    }
    MergeRows::Move(*GetComm(), m_merge->GetId(), rowId, static_cast<uint32_t>(target));
}

void CMergeResultListCtrl::OnPrintResults() {
    CDialogLib* dialogs = CDialogLib::Get();
    if (m_merge == nullptr || dialogs == nullptr) {
        return;
    }
    dialogs->PrintTemplate(m_parameters, MergeRows::PrintTemplate(m_merge->GetType()),
                           std::any(static_cast<CRMListCtrl*>(this)));
}

void CMergeResultListCtrl::OnExportResults() {
    CDialogLib* dialogs = CDialogLib::Get();
    if (m_merge == nullptr || dialogs == nullptr) {
        return;
    }
    dialogs->ShowExportDialog(m_merge->GetId(), std::any(static_cast<CRMListCtrl*>(this)));
}

// Needs an open view, so an uncalculated merge writes nothing. The first name joins event and
// merge, as in "Spring Cup - Overall".
void CMergeResultListCtrl::ExportToFile() {
    if (m_merge == nullptr || GetView() == nullptr) {
        return;
    }
    const CBaseEvent* event = m_merge->GetEvent();
    const std::string eventName = event != nullptr ? event->GetEventName() : std::string();
    const CPackage* package = CPackage::Current();
    ListExport(*this).Export(this, eventName + " - " + m_merge->GetName(),
                             Text("lgMenu_Export_Results"),
                             package != nullptr ? package->GetProductName() : std::string(),
                             m_merge->GetName(), eventName, m_merge->GetName());
}

// Saves as soon as the dialog returns, without waiting for CloseMerge.
void CMergeResultListCtrl::OnChangeColumnSettings() {
    ShowColumnDialog();
    if (m_merge != nullptr) {
        const std::string columnSet = MergeRows::ColumnSetName(m_merge->GetType());
        if (!columnSet.empty()) {
            SaveColumnSet(columnSet);
        }
    }
}

void CMergeResultListCtrl::ShowContextMenu(ZPoint point) {
    if (m_merge == nullptr) {
        return;
    }
    // A point of -1, -1 is the Windows sign for a menu opened from the keyboard; a place in the
    // list is then worked out.
    if (point.x == -1 && point.y == -1) {
        GetContextMenuPoint(point);
    }
    const std::vector<uint32_t> rows = GetSelectedRowIds();
    std::string name;
    // The name is filled only for a single selected row; with none or several it stays empty.
    if (rows.size() == 1) {
        if (const CBaseMergeRow* row = m_merge->FindRow(rows.front())) {
            name = DisplayName(*row);
        }
    }
    const std::vector<ZMenuItem> items =
        MergeRows::ContextMenu(rows.size(), name, IsLive(),
                               (m_merge->GetFlags() & MergeRows::kCalculated) != 0, &m_images);
    // A result of 0 means no command was chosen. Otherwise the choice takes the same path as the
    // keys.
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, point)) {
        OnCommand(command);
    }
}

// Returns true for its own commands even when the handler refuses, for instance on a live merge.
// Other ids go to the base list.
bool CMergeResultListCtrl::OnCommand(uint32_t id) {
    switch (id) {
        case MergeRows::kModify:
        case MergeRows::kKeyEdit:
            OnModifyCompetitors();
            return true;
        case MergeRows::kRemove:
        case MergeRows::kKeyDelete:
            OnRemoveCompetitors();
            return true;
        case MergeRows::kKeySelectAll:
            SelectAll(true);
            return true;
        case MergeRows::kColumns:
            OnChangeColumnSettings();
            return true;
        case MergeRows::kExport:
            OnExportResults();
            return true;
        case MergeRows::kPrint:
            OnPrintResults();
            return true;
        default:
            return CRMListCtrl::OnCommand(id);
    }
}

bool CMergeResultListCtrl::CanStartDrag(int row) {
    // Cleared first, so a drag that is refused or begins on a live merge carries no row.
    m_draggedRowId = 0xFFFFFFFF;
    if (m_merge == nullptr) {
        return false;
    }
    if (IsLive()) {
        // The drag may start so that its label can tell the operator why nothing moves; with no
        // row id set, TakesDrag turns it down everywhere.
        m_dragLabel = Text("lgLabel_NotAllowedForALiveMerge");
        return true;
    }
    const CVxView* view = GetView();
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    if (viewRow == nullptr) {
        return false;
    }
    m_draggedRowId = static_cast<uint32_t>(viewRow->GetId());
    const CVxViewCell* name = viewRow->GetCell(m_nameColumn);
    m_dragLabel = name != nullptr ? name->GetText() : std::string();
    // The dragged row loses its selection; OnDragEnd selects the row it was dropped on instead.
    SetRowSelected(row, false);
    return true;
}

bool CMergeResultListCtrl::TakesDrag(QWidget* source) const {
    // Rows move only within this list, and not while the merge is live.
    return source == this && !IsLive() && m_draggedRowId != 0xFFFFFFFF;
}

void CMergeResultListCtrl::OnDragEnd(QWidget* source) {
    // The drop row and the dragged id are read before the base class ends the drag. The member is
    // cleared at once, so none of the early returns below leaves an old id behind.
    const int target = GetDropRow();
    const uint32_t dragged = m_draggedRowId;
    m_draggedRowId = 0xFFFFFFFF;
    CRMListCtrl::OnDragEnd(source);
    if (source != this || IsLive() || target < 0 || dragged == 0xFFFFFFFF) {
        return;
    }
    const int targetId = GetRowID(target);
    // A row dropped on itself asks nothing and moves nothing.
    if (targetId == -1 || static_cast<uint32_t>(targetId) == dragged) {
        return;
    }
    SetRowSelected(target, true);
    // The index becomes a position counted from 1: a drop on index 4 asks about position 5.
    ApplyNewPosition(dragged, target + 1);
}

void CMergeResultListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(ResultListSupport::MenuPoint(*this, *event));
    event->accept();
}

void CMergeResultListCtrl::keyPressEvent(QKeyEvent* event) {
    const uint32_t command = ResultListKeyCommand(*event);
    // Only these three commands are handled here; a key that maps to anything else goes on to the
    // base list.
    if (command == MergeRows::kKeySelectAll || command == MergeRows::kKeyDelete ||
        command == MergeRows::kKeyEdit) {
        OnCommand(command);
        event->accept();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

void CMergeResultListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Edits the selected rows, whichever place was clicked, and the base list does not get the
    // double click.
    OnModifyCompetitors();
    event->accept();
}
