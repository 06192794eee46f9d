/*
 * Lists the competitors of one owner and turns mouse, keyboard and menu input into new, edit and
 * delete actions. The model keeps the row ids and the columns; cell texts and colours are worked
 * out on request from the record the comm finds for an id. InitColumns has to supply the comm
 * before Fill can list anything, and Fill sets the owner that later additions and removals are
 * compared with. The menu, the keys and the double click go through OnCommand to the action, which
 * checks for itself whether it is enabled.
 */
#include "console/decoders/CompetitorListCtrl.h"

#include "console/decoders/DMCompetitorDialog.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "core/comm/RMComm.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <map>

namespace {

// Owner ids: events are negative, runs carry this bit.
constexpr uint32_t kEventOwner = 0x80000000;
constexpr uint32_t kRunOwner = 0x40000000;
// The competitors' additional fields.
constexpr uint32_t kCompetitorFields = 3;
// Room beside a caption for the header's margins and sort mark, and beside a cell's text.
constexpr int kHeaderPadding = 24;
constexpr int kCellPadding = 12;

// Null entries are skipped, so the result can be shorter than the vector.
std::vector<uint32_t> Ids(CObjectVector<CBaseCompetitor>& competitors) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < competitors.GetCount(); ++i) {
        if (const CBaseCompetitor* competitor = competitors.GetAt(i)) {
            ids.push_back(competitor->GetId());
        }
    }
    return ids;
}

}  // namespace

CCompetitorListCtrl::CCompetitorListCtrl(QWidget* parent)
    : CZelListCtrl(parent), m_model([this](uint32_t id) -> const CBaseCompetitor* {
          // Reads m_comm and m_ownerId at the time of the lookup, not of construction, so the
          // model follows a later InitColumns or Fill without being told.
          return m_comm != nullptr && m_ownerId != 0 ? m_comm->FindCompetitor(m_ownerId, id)
                                                     : nullptr;
      }) {}

void CCompetitorListCtrl::InitColumns(CRMComm* comm) {
    m_comm = comm;
    m_model.SetFields({});
    AddFieldColumns();
}

void CCompetitorListCtrl::AddFieldColumns() {
    // The operator's widths of the fixed columns outlive the change of fields.
    std::map<int, int> widths;
    for (int id = 0; id < CompetitorListModel::kFixedColumns; ++id) {
        // A column that is not there yet leaves no entry in widths and gets a fitted width below.
        if (const int index = FindColumnIndex(id); index >= 0) {
            widths[id] = GetColumnWidth(index);
        }
    }
    std::vector<const CBaseField*> fields;
    const size_t count = m_comm != nullptr ? m_comm->GetFieldCount(kCompetitorFields) : 0;
    for (size_t i = 0; i < count; ++i) {
        // A null field is kept here, so that an index in this vector stays the field's index in
        // the comm. The model makes no column for it.
        fields.push_back(m_comm->GetField(kCompetitorFields, i));
    }
    m_model.SetFields(fields);
    DeleteAllColumns();
    // The widths are those of a smaller font than ours: a column is at least as wide as its
    // caption, and the id column as an id.
    const QFontMetrics header(horizontalHeader()->font());
    const QFontMetrics cells(font());
    const auto fitted = [&](int id, const CompetitorListModel::Column& column) {
        // A caption 70 pixels wide needs 70 + 24 = 94, which wins over a column width of 80.
        int width = std::max(
            column.width,
            header.horizontalAdvance(QString::fromStdString(column.caption)) + kHeaderPadding);
        if (id == 0) {
            // The sample has the shape of the id text from CellText, 0x and eight hex digits, so
            // no real id has to be measured.
            width = std::max(width,
                             cells.horizontalAdvance(QStringLiteral("0xDDDDDDDD")) + kCellPadding);
        }
        return width;
    };
    const std::vector<CompetitorListModel::Column>& columns = m_model.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const CompetitorListModel::Column& column = columns[i];
        // The id is the column's place in the model, which keeps the fixed columns at 0 to 5 and
        // lets their widths be found again at the next rebuild.
        const int id = static_cast<int>(i);
        const auto kept = widths.find(id);
        // column.field indexes the same vector that was given to SetFields, and it cannot lead to
        // a null entry because the model skipped those.
        const std::string name = column.field < 0
                                     ? column.caption
                                     : fields[static_cast<size_t>(column.field)]->GetFieldName();
        AddColumn(id, column.caption, name, "", column.rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT,
                  kept != widths.end() ? kept->second : fitted(id, column), true);
        ShowColumn(id);
    }
}

CBaseCompetitorContainer* CCompetitorListCtrl::Container(uint32_t ownerId) const {
    if (m_comm == nullptr) {
        return nullptr;
    }
    // The event bit is tested first, so an id with both bits is an event's. An id with neither,
    // such as 0, has no container.
    if ((ownerId & kEventOwner) != 0) {
        const Cevent* event = m_comm->FindEvent(ownerId);
        return event != nullptr ? event->GetCompetitors() : nullptr;
    }
    if ((ownerId & kRunOwner) != 0) {
        const CRun* run = m_comm->FindRun(ownerId);
        return run != nullptr ? run->GetCompetitors() : nullptr;
    }
    return nullptr;
}

bool CCompetitorListCtrl::OwnerIsRun() const {
    // The run is looked up at each call, so once the store has dropped it, adding and deleting are
    // disabled even though its id is still the listed one.
    return (m_ownerId & kEventOwner) == 0 && (m_ownerId & kRunOwner) != 0 && m_comm != nullptr &&
           m_comm->FindRun(m_ownerId) != nullptr;
}

void CCompetitorListCtrl::Fill(uint32_t ownerId) {
    // Set even if the owner has no competitors, so that later additions to it are accepted. The
    // model's lookup uses the new owner from here on.
    m_ownerId = ownerId;
    std::vector<uint32_t> ids;
    if (m_comm != nullptr && ((ownerId & kEventOwner) != 0 || (ownerId & kRunOwner) != 0)) {
        // GetNextCompetitor is given no position, so the comm keeps the place of the walk. The
        // loop only copies ids and leaves other calls to the comm for afterwards.
        for (CBaseCompetitor* c = m_comm->GetFirstCompetitor(ownerId); c != nullptr;
             c = m_comm->GetNextCompetitor(ownerId)) {
            ids.push_back(c->GetId());
        }
    }
    m_model.Fill(std::move(ids));
    AddFieldColumns();
    SetItemCount(m_model.RowCount());
    // The item count is set first because the range comes from it; an empty list gives 0 to -1.
    RedrawItems(0, GetItemCount() - 1);
}

void CCompetitorListCtrl::AddCompetitors(uint32_t ownerId) {
    CBaseCompetitorContainer* container = Container(ownerId);
    if (ownerId != m_ownerId || container == nullptr) {
        return;
    }
    // A changed competitor that is already listed keeps its row, as the model's Add skips known
    // ids.
    m_model.Add(Ids(container->GetChanged()));
    SetItemCount(m_model.RowCount());
}

void CCompetitorListCtrl::RemoveCompetitors(uint32_t ownerId) {
    CBaseCompetitorContainer* container = Container(ownerId);
    if (ownerId != m_ownerId || container == nullptr) {
        return;
    }
    const std::vector<uint32_t> removed = Ids(container->GetRemoved());
    // Rows shift up: the selection goes with the rows it was on, not with their places.
    const std::vector<uint32_t> selected = m_model.RowIds(GetSelectedRows());
    // Cleared by the old row numbers, so this must come before the model drops rows. With ids 10,
    // 20, 30 and 30 selected, removing 20 clears row 2 here and selects row 1 below.
    for (const int row : GetSelectedRows()) {
        SetRowSelected(row, false);
    }
    m_model.Remove(removed);
    SetItemCount(m_model.RowCount());
    for (int row = 0; row < m_model.RowCount(); ++row) {
        const uint32_t id = static_cast<uint32_t>(m_model.RowId(row));
        // A selected competitor that was itself removed has no row any more, so its id in selected
        // matches nothing.
        if (std::find(selected.begin(), selected.end(), id) != selected.end()) {
            SetRowSelected(row, true);
        }
    }
    RedrawItems(0, GetItemCount() - 1);
}

bool CCompetitorListCtrl::FillItem(ZListItem& item) const {
    // The model expects its own column number, so the subitem is first translated through the
    // header's item data.
    item.text = m_model.CellText(item.item, GetHeaderItemData(item.subItem));
    return true;
}

int CCompetitorListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const CompetitorListModel::Colors colors =
        m_model.CellColors(draw.item, GetHeaderItemData(draw.subItem));
    draw.clrText = colors.text;
    draw.clrTextBk = colors.background;
    return 0;
}

int CCompetitorListCtrl::GetItemRecordID(int row) const {
    // The cast keeps the low 32 bits: a row past the end stays -1, and an id from 0x80000000 up
    // comes out negative.
    return static_cast<int>(m_model.RowId(row));
}

void CCompetitorListCtrl::RunDialog(uint32_t competitorId) {
    CDMCompetitorDialog dialog(this);
    dialog.SetComm(m_comm);
    // The dialog gets ids and no record pointer, so it has to find the competitor itself.
    dialog.SetRecord(m_ownerId, competitorId);
    dialog.DoModal();
}

void CCompetitorListCtrl::EditCompetitor() {
    const std::vector<uint32_t> ids = m_model.RowIds(GetSelectedRows());
    if (!CompetitorListModel::IsEnabled(CompetitorListModel::kEditCompetitor, ids.size(),
                                        OwnerIsRun())) {
        return;
    }
    // IsEnabled refuses an edit without a selection, so ids has a first element here.
    RunDialog(ids.front());
}

void CCompetitorListCtrl::NewCompetitor() {
    // The selection plays no part in adding a competitor, hence the count of 0.
    if (CompetitorListModel::IsEnabled(CompetitorListModel::kNewCompetitor, 0, OwnerIsRun())) {
        RunDialog(CDMCompetitorDialog::kNewCompetitor);
    }
}

void CCompetitorListCtrl::DeleteCompetitors() {
    const std::vector<uint32_t> ids = m_model.RowIds(GetSelectedRows());
    if (!CompetitorListModel::IsEnabled(CompetitorListModel::kDeleteCompetitors, ids.size(),
                                        OwnerIsRun())) {
        return;
    }
    // OwnerIsRun has just found this run in the same comm, which is why the result is used without
    // a null check.
    CRun* run = m_comm->FindRun(m_ownerId);
    for (const uint32_t id : ids) {
        run->DeleteCompetitor(id);
    }
    // One commit covers the whole loop. The rows stay in the list until RemoveCompetitors is
    // called for this owner.
    m_comm->CommitChanges(0, 0);
}

bool CCompetitorListCtrl::OnCommand(uint32_t id) {
    switch (id) {
        case CompetitorListModel::kNewCompetitor:
            NewCompetitor();
            return true;
        case CompetitorListModel::kEditCompetitor:
            EditCompetitor();
            return true;
        case CompetitorListModel::kDeleteCompetitors:
            DeleteCompetitors();
            return true;
        case CompetitorListModel::kNoCommand:
            // Reported as handled, so the command does not go on to the base class.
            return true;
        default:
            return CZelListCtrl::OnCommand(id);
    }
}

void CCompetitorListCtrl::ShowContextMenu(ZPoint point) {
    if (point.x == -1 && point.y == -1) {
        GetContextMenuPoint(point);
    }
    const std::vector<ZMenuItem> items = m_model.ContextMenu(GetSelectedRows(), OwnerIsRun());
    if (items.empty()) {
        return;
    }
    // A result of 0 runs nothing; another one takes the same way as a key press.
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, point)) {
        OnCommand(command);
    }
}

void CCompetitorListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ZPoint point{event->globalPos().x(), event->globalPos().y()};
    // With the menu key the mouse may be anywhere, so (-1, -1) asks ShowContextMenu to find a
    // place itself.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        point = {-1, -1};
    }
    ShowContextMenu(point);
}

void CCompetitorListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CZelListCtrl::mouseDoubleClickEvent(event);
    // rowAt gives -1 on the empty space below the rows. Without this test a double click there
    // would edit a competitor still selected elsewhere.
    if (rowAt(event->position().toPoint().y()) >= 0) {
        OnCommand(CompetitorListModel::kEditCompetitor);
    }
}

void CCompetitorListCtrl::keyPressEvent(QKeyEvent* event) {
    // The keys named here are used up even if their action is disabled; the base class sees only
    // the others.
    switch (event->key()) {
        case Qt::Key_Insert:
            OnCommand(CompetitorListModel::kNewCompetitor);
            return;
        case Qt::Key_Delete:
            OnCommand(CompetitorListModel::kDeleteCompetitors);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnCommand(CompetitorListModel::kEditCompetitor);
            return;
        default:
            CZelListCtrl::keyPressEvent(event);
    }
}
