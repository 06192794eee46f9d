/*
 * Shows a server table view in a list control by following the view's notifications and reading
 * cells from it on demand. Opening a view sets the pointer, starts the redraw timer and attaches;
 * the column notification then builds the definitions and applies whatever sort key, column set
 * and columns were waiting. Each row update comes as a pair: the changing call records the
 * selection and the rows in view, and the changed call resizes, redraws and selects again.
 * Filtering keeps the selection in the same way. The handlers compare the notifying view with the
 * current one, so the pointer must be right before any notification arrives.
 */
#include "console/controls/RMListCtrl.h"

#include "console/controls/ResultListKeys.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelHeaderColumn.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxColumnGroup.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QPoint>

#include <algorithm>

namespace {

constexpr int kRowNumberWidth = 100;
// Scaled widths are those of a list in an 11-pixel font.
constexpr int kScaleFontHeight = 11;
// Past this many rows changed at once every row in view is drawn again.
constexpr size_t kMostChangedRowsCompared = 256;

}  // namespace

CRMListCtrl::CRMListCtrl(QWidget* parent) : CZelListCtrl(parent) {}

CRMListCtrl::~CRMListCtrl() = default;

void CRMListCtrl::SetDataSource(CMain* main, CRMComm* comm) {
    m_main = main;
    m_comm = comm;
}

// ---- The view ----

void CRMListCtrl::OpenView(const std::string& name, bool isPrivate, const CParameters& parameters,
                           int32_t sharing) {
    if (m_view != nullptr) {
        DetachView();
    }
    // The pointer has to be set before AttachView, because the notifications sent inside the
    // attach are ignored unless they come from m_view.
    m_view = m_comm != nullptr ? m_comm->GetView(name, isPrivate, parameters, sharing) : nullptr;
    if (m_view == nullptr) {
        return;
    }
    SetTimer(kRefreshTimer, kRefreshMs);
    // A view that has its columns already tells them, and its rows, inside the attach.
    AttachView(m_view);
}

void CRMListCtrl::OpenView(const std::string& name, bool isPrivate, int32_t sharing) {
    OpenView(name, isPrivate, CParameters(), sharing);
}

void CRMListCtrl::DetachView() {
    // The pointer is cleared before the observer is detached, so a notification that arrives
    // meanwhile no longer matches and is ignored. The local copy is what the detach call still
    // needs.
    CVxView* view = m_view;
    m_view = nullptr;
    m_rowsInViewKnown = false;
    CVxViewObserver::DetachView(view);
    KillTimer(kRefreshTimer);
    ClearList();
    InvalidateAll();
}

void CRMListCtrl::RedrawVisibleRows() {
    const int top = GetTopIndex();
    // The range includes its last row, so it covers one more than a full page: with top 10 and 20
    // rows per page it is 10 to 30, which takes in a row cut off at the bottom edge.
    RedrawItems(top, top + GetCountPerPage());
}

void CRMListCtrl::OnTimer(uint32_t id) {
    if (id == kRefreshTimer) {
        RedrawVisibleRows();
        return;
    }
    CZelListCtrl::OnTimer(id);
}

// ---- Observer ----

void CRMListCtrl::OnViewColumnsChanged(CVxView* view) {
    if (view != m_view) {
        return;
    }
    // The rows went with the old columns.
    m_rowsInViewKnown = false;
    if (m_rowNumberColumn) {
        AddColumn(kRowNumberColumnId, "#", "#", std::string(), LVCFMT_LEFT, kRowNumberWidth, false);
    }
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        const CVxColumn* column = view->GetColumn(i);
        // A column without a known group is listed under the translated "General" caption.
        const CVxColumnGroup* group = view->GetColumnGroup(column->GetGroup());
        AddColumn(
            column->GetId(), column->GetCaption(), column->GetKey(),
            group != nullptr ? group->GetCaption() : CLanguages::CurrentText("lgLabel_General"),
            column->GetFormat(), column->GetWidth(), (column->GetFlags() & 0x1) != 0);
    }
    // New columns come without rows until the next full view; no item may stand for a row that
    // has gone.
    if (GetItemCount() != static_cast<int>(view->GetVisibleRowCount())) {
        SyncItemCount();
        RedrawVisibleRows();
    }
    // The sort first, then the column set; the single columns only when the set showed none. A
    // sort key these columns lack is dropped.
    if (!m_pendingSortKey.empty()) {
        // When the key matches no column, SetSortColumn stores it as pending again; the clear that
        // follows is what drops it, so it must stay after the call.
        SetSortColumn(m_pendingSortKey, true);
        m_pendingSortKey.clear();
    }
    if (!m_pendingColumnSet.empty()) {
        const std::string name = std::move(m_pendingColumnSet);
        const std::vector<std::string> defaults = std::move(m_pendingSetDefaults);
        m_pendingColumnSet.clear();
        m_pendingSetDefaults.clear();
        CZelListCtrl::LoadColumnSet(name, defaults);
        // A set that showed at least one column wins over single columns asked for earlier, and
        // those are discarded.
        if (GetColumnCount() > 0) {
            m_pendingColumns.clear();
        }
    }
    // The waiting keys are moved out before the loop because ShowColumn appends to
    // m_pendingColumns while the view has no columns, and that would disturb a loop over the
    // member itself.
    const std::vector<std::string> keys = std::move(m_pendingColumns);
    m_pendingColumns.clear();
    for (const std::string& key : keys) {
        ShowColumn(key);
    }
    // Looked up again for each set of columns, since the marker's index belongs to the set it was
    // found in.
    m_markerColumn = view->FindColumnIndex(kMarkerKey);
}

// Runs while the view still holds the old order. Both calls look rows up by index, so after the
// update they would record the wrong records.
void CRMListCtrl::OnViewRowsChanging(int32_t /*kind*/, CVxView* view) {
    if (view == m_view) {
        SaveSelection();
        RememberRowsInView();
    }
}

void CRMListCtrl::OnViewRowsChanged(int32_t kind, CVxView* view) {
    if (view != m_view) {
        return;
    }
    const int before = GetItemCount();
    SyncItemCount();
    // Going from empty to filled or back changes the whole client area, not just the rows, so
    // everything is painted. A change from 5 rows to 6 does not need this.
    if ((before == 0) != (GetItemCount() == 0)) {
        InvalidateAll();
    }
    // Comparing places works only if the remembered rows start at the same top row. Setting the
    // item count can scroll the list, so the top index is checked after SyncItemCount.
    if (kind == kAllRows || !m_rowsInViewKnown || GetTopIndex() != m_rowsInViewTop) {
        // A full row set frees the rows it no longer holds.
        m_rowsInViewKnown = false;
        RedrawVisibleRows();
    } else {
        RedrawChangedRowsInView();
    }
    RestoreSelection();
}

void CRMListCtrl::RememberRowsInView() {
    m_rowsInView.clear();
    m_rowsInViewTop = GetTopIndex();
    // The end is exclusive, so the extra 1 gives the same places as RedrawVisibleRows, cut to the
    // items there are. The row count is still the one before the update.
    const int end = std::min(m_rowsInViewTop + GetCountPerPage() + 1, GetItemCount());
    for (int row = m_rowsInViewTop; row < end; ++row) {
        m_rowsInView.push_back(m_view->GetVisibleRow(static_cast<size_t>(row)));
    }
    m_rowsInViewKnown = true;
}

void CRMListCtrl::RedrawChangedRowsInView() {
    // Only rows the update touched, or places that now show another row, look different; the
    // timer draws the rest again soon enough for cells that change on their own.
    const std::vector<CVxViewRow*>& changed = m_view->GetChangedRows();
    // Each row in view is searched for in the changed list, so the work grows as rows in view
    // times rows changed. Beyond the limit, drawing the whole view replaces that search.
    if (changed.size() > kMostChangedRowsCompared) {
        RedrawVisibleRows();
        return;
    }
    const int end = std::min(m_rowsInViewTop + GetCountPerPage() + 1, GetItemCount());
    for (int row = m_rowsInViewTop; row < end; ++row) {
        const CVxViewRow* now = m_view->GetVisibleRow(static_cast<size_t>(row));
        const size_t place = static_cast<size_t>(row - m_rowsInViewTop);
        // A place that had no row before counts as null and so differs from any row there now. If
        // three rows were in view and a fourth is added, place 3 is past the end of the remembered
        // list and gets drawn.
        const CVxViewRow* before = place < m_rowsInView.size() ? m_rowsInView[place] : nullptr;
        if (now != before || std::find(changed.begin(), changed.end(), now) != changed.end()) {
            RedrawItems(row, row);
        }
    }
}

// The view is on its way out, so it is only forgotten here and not called again; with m_view null,
// later cell and id lookups find no row.
void CRMListCtrl::OnViewDestroyed(CVxView* view) {
    if (view != m_view) {
        return;
    }
    m_view = nullptr;
    m_rowsInViewKnown = false;
    ClearList();
}

// ---- Selection ----

int CRMListCtrl::GetRowID(int index) const {
    // A negative index must be caught before the cast, which would turn it into a huge row number.
    const CVxViewRow* row = m_view != nullptr && index >= 0
                                ? m_view->GetVisibleRow(static_cast<size_t>(index))
                                : nullptr;
    return row != nullptr ? row->GetId() : -1;
}

std::vector<uint32_t> CRMListCtrl::GetSelectedRowIds() const {
    std::vector<uint32_t> ids;
    for (const int row : GetSelectedRows()) {
        const int id = GetRowID(row);
        // Only -1 means no record. Other negative values are valid: id 0xFFFFFFFE reads as -2 here
        // and the cast back restores it, so a test for below zero would lose records.
        if (id != -1) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    return ids;
}

int CRMListCtrl::GetItemRecordID(int row) const {
    return GetRowID(row);
}

CVxViewRow* CRMListCtrl::GetSelectedRow() const {
    if (m_view == nullptr) {
        return nullptr;
    }
    const std::vector<int> selected = GetSelectedRows();
    return selected.empty() ? nullptr
                            : m_view->GetVisibleRow(static_cast<size_t>(selected.front()));
}

void CRMListCtrl::SaveSelection() {
    m_savedSelection.Remember(GetSelectedRows(), [this](int row) { return GetRowID(row); });
}

void CRMListCtrl::RestoreSelection() {
    // The smaller of the two counts is used, so no index is tried that either the view or the list
    // lacks when they are out of step.
    const int rows = m_view != nullptr ? static_cast<int>(m_view->GetVisibleRowCount()) : 0;
    SelectRowRuns(m_savedSelection.RowsToSelect(std::min(rows, GetItemCount()),
                                                [this](int row) { return GetRowID(row); }));
}

// ---- Columns ----

void CRMListCtrl::ShowColumn(const std::string& key) {
    // A view that is open but has no columns yet is treated like no view: the key waits, and
    // repeated calls keep their order.
    if (m_view == nullptr || m_view->GetColumnCount() == 0) {
        m_pendingColumns.push_back(key);
        return;
    }
    ShowViewColumn(key);
}

void CRMListCtrl::ShowViewColumn(const std::string& key) {
    const CVxColumn* column = m_view != nullptr ? m_view->FindColumnByKey(key) : nullptr;
    if (column != nullptr) {
        CZelListCtrl::ShowColumn(column->GetId());
    }
}

void CRMListCtrl::HideColumn(const std::string& key) {
    const CVxColumn* column = m_view != nullptr ? m_view->FindColumnByKey(key) : nullptr;
    if (column != nullptr) {
        CZelListCtrl::HideColumn(column->GetId());
    }
}

void CRMListCtrl::HideColumnsContaining(const std::string& text) {
    if (m_view == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_view->GetColumnCount(); ++i) {
        const CVxColumn* column = m_view->GetColumn(i);
        if (column->GetKey().find(text) != std::string::npos) {
            CZelListCtrl::HideColumn(column->GetId());
        }
    }
}

bool CRMListCtrl::IsColumnShown(const std::string& key) const {
    const CVxColumn* column = m_view != nullptr ? m_view->FindColumnByKey(key) : nullptr;
    return column != nullptr && CZelListCtrl::IsColumnShown(column->GetId());
}

void CRMListCtrl::LoadColumnSet(const std::string& name) {
    // The qualified call stays in this class's version even when a derived list overrides the
    // two-argument one.
    CRMListCtrl::LoadColumnSet(name, {});
}

void CRMListCtrl::LoadColumnSet(const std::string& name,
                                const std::vector<std::string>& defaultKeys) {
    if (m_view != nullptr && m_view->GetColumnCount() > 0) {
        CZelListCtrl::LoadColumnSet(name, defaultKeys);
        return;
    }
    // Only one set can wait; a later name replaces the earlier one together with its default keys.
    m_pendingColumnSet = name;
    m_pendingSetDefaults = defaultKeys;
}

void CRMListCtrl::ClearList() {
    SetItemCount(0);
    DeleteAllColumns();
}

void CRMListCtrl::RemoveListColumns() {
    // Hiding the first column moves the next one to position 0, so the loop reads position 0 each
    // time until none is shown.
    while (Columns().GetShownCount() > 0) {
        CZelListCtrl::HideColumn(GetHeaderItemData(0));
    }
    RedrawVisibleRows();
}

void CRMListCtrl::GetColumnCaptions(std::vector<std::string>& captions) const {
    captions.clear();
    for (const int column : GetColumnOrderArray()) {
        captions.push_back(GetHeaderText(column));
    }
}

void CRMListCtrl::GetColumnNames(std::vector<std::string>& names) const {
    names.clear();
    for (const int column : GetColumnOrderArray()) {
        // Header positions and definitions are linked by the item data, which holds the column id.
        // A column without a definition gives an empty name, so the result stays aligned with the
        // captions and widths.
        const CZelHeaderColumn* definition = Columns().FindColumn(GetHeaderItemData(column));
        names.push_back(definition != nullptr ? definition->m_internalName : std::string());
    }
}

void CRMListCtrl::GetColumnWidths(std::vector<int>& widths, bool scale) const {
    widths.clear();
    const int fontHeight = QFontInfo(font()).pixelSize();
    for (const int column : GetColumnOrderArray()) {
        const int width = GetColumnWidth(column);
        // Integer division rounds down before 1 is added: 100 pixels in a 22-pixel font give 100 *
        // 11 / 22 + 1 = 51. The height test also prevents a division by zero.
        widths.push_back(scale && fontHeight > 0 ? width * kScaleFontHeight / fontHeight + 1
                                                 : width);
    }
}

// ---- Sorting and filtering ----

void CRMListCtrl::SetSortColumn(const std::string& key, bool ascending) {
    const CVxColumn* column = m_view != nullptr ? m_view->FindColumnByKey(key) : nullptr;
    if (column == nullptr) {
        m_pendingSortKey = key;
        return;
    }
    CZelListCtrl::SetSortColumn(column->GetId(), ascending);
}

void CRMListCtrl::SortView() {
    bool ascending = true;
    const int id = GetSortColumn(&ascending);
    // The row-number column has id -1 and is turned away here, as it has no counterpart in the
    // view to sort on.
    if (m_view == nullptr || id < 0 || static_cast<size_t>(id) >= m_view->GetColumnCount()) {
        return;
    }
    m_view->SetSortColumn(m_view->GetColumn(static_cast<size_t>(id))->GetKey(), ascending);
    viewport()->update();
}

void CRMListCtrl::SetFilter(const std::vector<std::string>& keys,
                            const std::vector<std::string>& values, int32_t mode, bool ignoreCase) {
    if (m_view == nullptr) {
        return;
    }
    // The rows move under the filter; the selected records stay selected.
    SaveSelection();
    m_view->SetFilter(keys, values, mode, ignoreCase);
    ResizeQuietly();
    RestoreSelection();
}

void CRMListCtrl::SetFilter(const std::string& key, const std::string& value, int32_t mode,
                            bool ignoreCase) {
    SetFilter(std::vector<std::string>{key}, std::vector<std::string>{value}, mode, ignoreCase);
}

void CRMListCtrl::ClearFilter() {
    if (m_view == nullptr) {
        ResizeQuietly();
        return;
    }
    SaveSelection();
    m_view->ClearFilter();
    ResizeQuietly();
    RestoreSelection();
}

void CRMListCtrl::SyncItemCount() {
    SetItemCount(m_view != nullptr ? static_cast<int>(m_view->GetVisibleRowCount()) : 0);
}

void CRMListCtrl::ResizeQuietly() {
    // A filter may change the count by thousands; nothing is drawn until it is set.
    setUpdatesEnabled(false);
    SyncItemCount();
    setUpdatesEnabled(true);
    RedrawVisibleRows();
}

void CRMListCtrl::InvalidateAll() {
    viewport()->update();
}

// ---- Cells ----

bool CRMListCtrl::FillItem(ZListItem& item) const {
    const CVxViewRow* row = m_view != nullptr && item.item >= 0
                                ? m_view->GetVisibleRow(static_cast<size_t>(item.item))
                                : nullptr;
    // The marker picture goes on whichever column is first, even the row-number column, so it is
    // set before the text is chosen.
    if (item.subItem == 0 && row != nullptr) {
        if (const CVxViewCell* marker = row->GetCell(m_markerColumn)) {
            item.image = marker->GetInteger();
        }
    }
    const int id = GetHeaderItemData(item.subItem);
    if (id == kRowNumberColumnId) {
        // The number is the place in the list, not the record: item 0 shows 1, and after a sort
        // the same record may carry another number.
        item.text = std::to_string(item.item + 1);
        return true;
    }
    if (row != nullptr) {
        if (const CVxViewCell* cell = row->GetCell(id)) {
            item.text = cell->GetText();
        }
    }
    return true;
}

void CRMListCtrl::RunContextMenu(const std::vector<ZMenuItem>& items, const QPoint& screenPoint) {
    // The point passes through GetContextMenuPoint first, so a keyboard request given as (-1, -1)
    // can be placed. A zero result from the menu runs nothing.
    ZPoint at{screenPoint.x(), screenPoint.y()};
    GetContextMenuPoint(at);
    if (const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, at)) {
        OnCommand(command);
    }
}

bool CRMListCtrl::RunKeyCommand(QKeyEvent* event) {
    const uint32_t command = ResultListKeyCommand(*event);
    // The event is left unaccepted here, so the caller can pass the key on to its normal handling.
    if (command == 0) {
        return false;
    }
    OnCommand(command);
    event->accept();
    return true;
}
