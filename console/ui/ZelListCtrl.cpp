/*
 * Drives a table view whose cells are worked out on demand: the model asks the list for a cell,
 * and the list answers from FillItem or, failing that, from text stored in the model. Column
 * definitions live in m_columns, which calls back through the private column host methods to add,
 * remove and size the real columns. Rows are known by number, which a sort changes, so the
 * selection is carried across it by record ID. Sort and drop state is changed first and the view
 * refreshed afterwards, because painting reads that state back.
 */
#include "console/ui/ZelListCtrl.h"

#include "console/ui/ColumnFit.h"
#include "console/ui/ColumnMenu.h"
#include "console/ui/SelectionKeeper.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelColumnDialog.h"
#include "console/ui/ZelDragImage.h"
#include "console/ui/ZelHeaderCtrl.h"
#include "console/ui/ZelListModel.h"
#include "console/ui/ZelMenu.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextFunctions.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZMenu.h"
#include "platform/ui/ZText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelection>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>

// The model and the two helpers receive *this while the list is still being built, and the model
// does no more than keep the reference. The view is joined to the model in the body, once every
// member exists, since Qt may query the model from then on.
CZelListCtrl::CZelListCtrl(QWidget* parent)
    : CUTF8ListCtrl(parent, OwnModel{}),
      m_emptyListText(CLanguages::CurrentText("lgLabel_ThereAreNoItemsToView")),
      m_model(new ZelListModel(*this)),
      m_columns(*this),
      m_dragSource(*this) {
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Turns off Qt's own item dragging, which would compete with m_dragSource for the same mouse
    // moves. SetDragEnabled, with a capital S, is a separate switch and sets m_dragEnabled.
    setDragEnabled(false);
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal carries the logical section, which equals the model's column number even after
    // the operator has moved headings about.
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int index) { OnColumnClick(index); });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& point) {
        if (m_columns.HasColumns()) {
            const QPoint global = horizontalHeader()->mapToGlobal(point);
            ShowColumnMenu({global.x(), global.y()});
        }
    });
}

// m_model is not deleted here: it was constructed with the list as its QObject parent, and the
// parent deletes it.
CZelListCtrl::~CZelListCtrl() = default;

int CZelListCtrl::InsertColumnUtf8(int column, const std::string& heading, int format, int width,
                                   int) {
    // Refused here because the model would clamp a negative position to 0 and insert the column in
    // front.
    if (column < 0)
        return -1;
    // The model may clamp the position to the column count, so the width and the return value must
    // use the number it gives back.
    column = m_model->InsertColumn(column, heading, format);
    if (width >= 0)
        horizontalHeader()->resizeSection(column, width);
    return column;
}

int CZelListCtrl::InsertItemUtf8(int index, const std::string& text, int) {
    // Without a column there is no cell to hold the text: SetStoredText would refuse it and leave
    // a blank row behind.
    if (index < 0 || m_model->columnCount() == 0)
        return -1;
    // A position past the end appends: index 10 in a list of 3 rows becomes 3. Callers must go on
    // with the returned row, not the one they passed.
    index = m_model->InsertRow(index);
    m_model->SetStoredText(index, 0, text);
    return index;
}

bool CZelListCtrl::SetItemTextUtf8(int item, int subItem, const std::string& text) {
    return m_model->SetStoredText(item, subItem, text);
}

// A true result from FillItem wins even when its text is empty; stored text is looked up after a
// false one. The model's data() calls this method for display, so reading the text through data()
// here would recurse without end.
std::string CZelListCtrl::GetItemTextUtf8(int item, int subItem) const {
    ZListItem cell;
    cell.item = item;
    cell.subItem = subItem;
    if (FillItem(cell))
        return cell.text;
    const std::string* stored = m_model->StoredText(item, subItem);
    return stored ? *stored : std::string();
}

void CZelListCtrl::LoadColumnSet(const std::string& name) {
    // The qualified name bypasses virtual dispatch, so a derived override of the two-argument form
    // is not run from here. A list that overrides one form has to consider the other as well.
    CZelListCtrl::LoadColumnSet(name, {});
}

void CZelListCtrl::LoadColumnSet(const std::string& name,
                                 const std::vector<std::string>& listDefaults) {
    if (ZProfile* profile = ZProfile::Current())
        m_columns.LoadColumnSet(*profile, name, listDefaults);
}

// The point is in screen coordinates. The result tells whether the highlight moved to another row,
// not whether the drag is accepted: a second move over the same row can return false although the
// list still takes the drag. Acceptance shows in the cursor.
bool CZelListCtrl::OnDragOver(QWidget* source, int x, int y) {
    const bool taken = m_dropEnabled && TakesDrag(source);
    const int row = taken ? rowAt(viewport()->mapFromGlobal(QPoint(x, y)).y()) : -1;
    const ListDropTarget::Change change = m_drop.Over(taken, row);
    ShowDropChange(change);
    ZelDragSource::SetCursor(taken ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    return taken && change.highlightMoved;
}

bool CZelListCtrl::TakesDrag(QWidget*) const {
    return true;
}

bool CZelListCtrl::RefuseDrag() {
    ShowDropChange(m_drop.Over(false, -1));
    ZelDragSource::SetCursor(Qt::ForbiddenCursor);
    return false;
}

void CZelListCtrl::OnDragLeave(QWidget*, int, int) {
    ShowDropChange(m_drop.Forget());
}

void CZelListCtrl::OnDragEnd(QWidget*) {
    ShowDropChange(m_drop.Forget());
}

void CZelListCtrl::SortView() {}

bool CZelListCtrl::CanStartDrag(int) {
    // Drops the label of the previous drag, so that a row which sets none is not drawn with an old
    // one.
    m_dragLabel.clear();
    return true;
}

QImage CZelListCtrl::CreateDragImage() {
    return ZelDragImage::Draw(200, rowHeight(0), RGB(1, 1, 1), m_dragLabel);
}

bool CZelListCtrl::FillItem(ZListItem&) const {
    return false;
}

int CZelListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    draw.clrText = 0x000000;
    draw.clrTextBk = 0xFFFFFF;
    return 0;
}

int CZelListCtrl::GetItemRecordID(int) const {
    return -1;
}

std::string CZelListCtrl::GetRowCaption(int) const {
    return {};
}

// Looks through the model's columns, so text in a hidden column is not found. The cell text is
// lowered here but lowerText is compared as it comes; a capital letter in it would match nothing.
bool CZelListCtrl::RowContainsText(int row, const std::string& lowerText) const {
    for (int column = 0; column < m_model->columnCount(); ++column) {
        std::string text = GetItemTextUtf8(row, column);
        MakeLower(text);
        if (text.find(lowerText) != std::string::npos)
            return true;
    }
    return false;
}

void CZelListCtrl::ShowColumnDialog() {
    CZelColumnDialog dialog(*this, nullptr);
    dialog.DoModal();
}

CZelHeaderColumn* CZelListCtrl::AddColumn(int id, const std::string& caption,
                                          const std::string& internalName, const std::string& group,
                                          int format, int width, bool shownByDefault) {
    return m_columns.AddColumn(id, caption, internalName, group, format, width, shownByDefault);
}

void CZelListCtrl::ShowColumn(int id) {
    m_columns.ShowColumn(id);
}

void CZelListCtrl::HideColumn(int id) {
    m_columns.HideColumn(id);
}

void CZelListCtrl::HideAllColumns() {
    m_columns.HideAllColumns();
}

void CZelListCtrl::DeleteAllColumns() {
    m_columns.DeleteAllColumns();
}

bool CZelListCtrl::IsColumnShown(int id) const {
    return m_columns.IsColumnShown(id);
}

int CZelListCtrl::FindColumnIndex(int id) const {
    return m_columns.FindColumnIndex(id);
}

int CZelListCtrl::GetHeaderItemData(int index) const {
    return m_columns.GetHeaderItemData(index);
}

CZelHeaderColumn* CZelListCtrl::FindColumnByName(const std::string& internalName) const {
    return m_columns.FindColumnByName(internalName);
}

void CZelListCtrl::SaveColumnSet(const std::string& name) {
    if (ZProfile* profile = ZProfile::Current())
        m_columns.SaveColumnSet(*profile, name);
}

void CZelListCtrl::LoadColumnLayout(const std::string& name) {
    if (ZProfile* profile = ZProfile::Current())
        m_columns.LoadColumnLayout(*profile, name);
}

void CZelListCtrl::SaveColumnLayout(const std::string& name) {
    if (ZProfile* profile = ZProfile::Current())
        m_columns.SaveColumnLayout(*profile, name);
}

// The three fields are set before the calls because MarkSortColumn returns early until
// m_sortChosen is true, and a derived SortView can read the new order through GetSortColumn.
void CZelListCtrl::SetSortColumn(int id, bool ascending) {
    m_sortColumn = id;
    m_sortAscending = ascending;
    m_sortChosen = true;
    MarkSortColumn();
    SortKeepingSelection();
}

void CZelListCtrl::MarkSortColumn() {
    if (!m_sortChosen)
        return;
    QHeaderView* header = horizontalHeader();
    // A sort column that is not shown now has index -1, which hides the mark while the list stays
    // sorted by it.
    const int index = m_columns.FindColumnIndex(m_sortColumn);
    header->setSortIndicatorShown(index >= 0);
    // The header draws Qt's descending order as the up mark.
    header->setSortIndicator(index, m_sortAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int CZelListCtrl::GetSortColumn(bool* ascending) const {
    if (ascending)
        *ascending = m_sortAscending;
    return m_sortColumn;
}

// The record IDs must be read before SortView, while the selected row numbers still point at their
// records. Afterwards the same lambda reads the new order to find where they went. If records 40
// and 50 stood in rows 0 and 1 and the sort swaps them, selecting 40 before means selecting row 1
// after.
void CZelListCtrl::SortKeepingSelection() {
    const auto recordIdAt = [this](int row) { return GetItemRecordID(row); };
    SelectionKeeper keeper;
    keeper.Remember(GetSelectedRows(), recordIdAt);
    SortView();
    SelectRowRuns(keeper.RowsToSelect(m_model->rowCount(), recordIdAt));
    // A sort changes what the rows hold but not how many there are, so the view has to be told
    // that their cells differ.
    m_model->RefreshAll();
}

// Everything goes through one select call, so the selection model reports a single change. Empty
// runs clear the selection; without columns the indexes are invalid, no range is added and the
// result is the same.
void CZelListCtrl::SelectRowRuns(const std::vector<std::pair<int, int>>& runs) {
    QItemSelection selection;
    const int lastColumn = std::max(m_model->columnCount() - 1, 0);
    for (const auto& [first, last] : runs)
        selection.select(m_model->index(first, 0), m_model->index(last, lastColumn));
    selectionModel()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CZelListCtrl::ShowColumnMenu(ZPoint screenPoint) {
    const ColumnMenu rules(m_columns, m_model->rowCount() > 0);
    CZelMenu menu;
    for (const ZMenuItem& item : rules.GetItems()) {
        const unsigned flags = item.separator ? MF_SEPARATOR
                               : item.checked ? MF_CHECKED
                                              : MF_STRING;
        menu.AppendItem(item.text, flags, item.command);
    }
    const uint32_t command = menu.TrackPopupMenu(this, screenPoint);
    // Apply is handed the column set along with the chosen command. What it returns is the work
    // left for the list itself; any other action needs nothing more here.
    switch (rules.Apply(command, m_columns)) {
        case ColumnMenu::Action::kSizeToFit:
            SizeColumnsToFit();
            break;
        case ColumnMenu::Action::kShowColumnDialog:
            ShowColumnDialog();
            break;
        default:
            break;
    }
}

void CZelListCtrl::SizeColumnsToFit() {
    for (int column = 0; column < m_model->columnCount(); ++column)
        resizeColumnToContents(column);
}

void CZelListCtrl::SelectAll(bool select) {
    if (!select) {
        selectionModel()->clearSelection();
        return;
    }
    if (m_model->rowCount() == 0 || m_model->columnCount() == 0)
        return;
    selectionModel()->select(
        QItemSelection(m_model->index(0, 0),
                       m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CZelListCtrl::FindNext(const std::string& text) {
    const std::vector<int> selected = GetSelectedRows();
    // The search starts from the first selected row, or from -1 with nothing selected.
    // GetSelectedRows returns rows in ascending order, so front() is the topmost one and not the
    // one clicked first.
    const int row =
        m_search.FindNext(text, selected.empty() ? -1 : selected.front(), m_model->rowCount(),
                          [this](int candidate, const std::string& lower) {
                              return RowContainsText(candidate, lower);
                          });
    if (row >= 0) {
        // SetRowSelected adds to the selection, so the old one has to go first. Otherwise the next
        // search would again start from the topmost old row.
        SelectAll(false);
        SetRowSelected(row, true);
        if (m_model->columnCount() > 0)
            scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
        return;
    }
    const CPackage* package = CPackage::Current();
    const std::string product = package ? package->GetProductName() : std::string("Tramox");
    const CLanguages* languages = CLanguages::Current();
    const std::string message =
        languages ? languages->FormatText("lgMsgGeneral_Search_Not_Found", product)
                  : std::string("lgMsgGeneral_Search_Not_Found");
    MessageBoxUtf8(message, CLanguages::CurrentText("lgTitle_Not_Found"), MB_ICONINFORMATION);
}

void CZelListCtrl::GetContextMenuPoint(ZPoint& point) const {
    // A real mouse position is left as it is; just the pair (-1, -1) is replaced. With a selected
    // row the menu opens 15 pixels right of and 8 below the corner of its first cell, otherwise 5
    // pixels inside the view, and the point is returned in screen coordinates.
    if (point.x != -1 || point.y != -1)
        return;
    const std::vector<int> selected = GetSelectedRows();
    QPoint client(5, 5);
    if (!selected.empty() && m_model->columnCount() > 0)
        client = visualRect(m_model->index(selected.front(), 0)).topLeft() + QPoint(15, 8);
    const QPoint global = viewport()->mapToGlobal(client);
    point = {global.x(), global.y()};
}

void CZelListCtrl::SetItemCount(int count) {
    m_model->SetRowCount(count);
    FitColumns();
}

// An empty vector ends the fitting: FitColumns then returns at once and the columns stay as wide
// as they are. While widths are kept, a width the operator drags lasts until the next fit.
void CZelListCtrl::KeepColumnsInWidth(std::vector<int> wanted) {
    m_keptWidths = std::move(wanted);
    FitColumns();
}

void CZelListCtrl::resizeEvent(QResizeEvent* event) {
    // The base class handles the event before the fit, which reads the viewport's width.
    CUTF8ListCtrl::resizeEvent(event);
    FitColumns();
}

std::vector<int> CZelListCtrl::ColumnNeeds() const {
    const QHeaderView& header = *horizontalHeader();
    const QFontMetrics cells(font());
    const QFontMetrics captions(header.font());
    // The room the style leaves around an item's text and a header's.
    const int cellMargins =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int captionMargins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    std::vector<int> needs;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        int need = captions.horizontalAdvance(ZText::ToQ(GetHeaderText(column))) + captionMargins;
        // Text and picture are each asked for separately, so an ordinary virtual list runs
        // FillItem up to twice for every cell at each fit.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const ZBitmap* picture =
                m_images != nullptr ? m_images->GetImage(GetItemImage(row, column)) : nullptr;
            const int pictureRoom =
                picture != nullptr && !picture->IsEmpty() ? picture->width + cellMargins / 2 : 0;
            need =
                std::max(need, cells.horizontalAdvance(ZText::ToQ(GetItemTextUtf8(row, column))) +
                                   cellMargins + pictureRoom);
        }
        needs.push_back(need);
    }
    return needs;
}

void CZelListCtrl::FitColumns() {
    if (m_keptWidths.empty()) {
        return;
    }
    // Works on a copy, so columns hidden for a while do not lose their kept widths. Columns beyond
    // the given ones want 0: {100, 50} for three columns becomes {100, 50, 0}.
    std::vector<int> wanted = m_keptWidths;
    wanted.resize(static_cast<size_t>(m_model->columnCount()), 0);
    const std::vector<int> widths = ColumnFit::Widths(wanted, ColumnNeeds(), viewport()->width());
    for (size_t column = 0; column < widths.size(); ++column) {
        horizontalHeader()->resizeSection(static_cast<int>(column), widths[column]);
    }
}

void CZelListCtrl::RedrawItems(int first, int last) {
    m_model->RefreshRows(first, last);
}

// rowAt gives -1 for an empty list, which is returned as 0; the result is therefore no proof that
// a row exists.
int CZelListCtrl::GetTopIndex() const {
    return std::max(rowAt(0), 0);
}

int CZelListCtrl::GetCountPerPage() const {
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    // Counts whole rows: a 200 pixel view with 24 pixel rows gives 8, leaving out the partly
    // visible ninth. The result is at least 1, so paging by it always advances.
    return std::max(viewport()->height() / rowHeight, 1);
}

int CZelListCtrl::GetItemImage(int row, int column) const {
    ZListItem cell;
    cell.item = row;
    cell.subItem = column;
    return FillItem(cell) ? cell.image : -1;
}

std::vector<int> CZelListCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    // Ranges come in the order they were selected and may meet in one row. Clicking row 5 and then
    // adding row 2 yields 5, 2; callers rely on getting 2, 5 without repeats.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool CZelListCtrl::IsRowSelected(int row) const {
    return selectionModel()->isRowSelected(row, {});
}

void CZelListCtrl::SetRowSelected(int row, bool selected) {
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    selectionModel()->select(m_model->index(row, 0), (selected ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::Deselect) |
                                                         QItemSelectionModel::Rows);
}

void CZelListCtrl::ClearDropHighlight() {
    ShowDropChange(m_drop.ClearHighlight());
}

std::string CZelListCtrl::GetHeaderText(int column) const {
    return m_model->GetCaption(column);
}

int CZelListCtrl::GetHeaderFormat(int column) const {
    // The list's column formats and the header's alignments share their values.
    return m_model->GetFormat(column);
}

int CZelListCtrl::GetItemCount() const {
    return m_model->rowCount();
}

std::string CZelListCtrl::GetItemText(int row, int column) const {
    return GetItemTextUtf8(row, column);
}

IListSource::CellColors CZelListCtrl::GetCellColors(int row, int column) const {
    ZListCustomDraw draw;
    draw.item = row;
    draw.subItem = column;
    GetItemColors(draw);
    return {draw.clrText, draw.clrTextBk};
}

void CZelListCtrl::mousePressEvent(QMouseEvent* event) {
    // Noted for every press, also one below the last row, where it is -1. CanStartDrag is asked
    // about this row later, when the mouse may already be over another.
    m_pressedRow = rowAt(event->position().toPoint().y());
    if (!m_dragSource.MousePress(*event, m_dragEnabled && m_pressedRow >= 0))
        CUTF8ListCtrl::mousePressEvent(event);
}

void CZelListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const bool handled = m_dragSource.MouseMove(*event, [this](QImage& image) {
        // CanStartDrag comes before CreateDragImage because it sets the label the picture is drawn
        // with. Returning false leaves the image untouched and the previous drop state in place.
        if (!CanStartDrag(m_pressedRow))
            return false;
        ShowDropChange(m_drop.Forget());
        image = CreateDragImage();
        return true;
    });
    if (!handled)
        CUTF8ListCtrl::mouseMoveEvent(event);
}

void CZelListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragSource.MouseRelease(*event))
        CUTF8ListCtrl::mouseReleaseEvent(event);
}

bool CZelListCtrl::AppendColumn(const CZelHeaderColumn& column) {
    const bool appended = InsertColumnUtf8(m_model->columnCount(), column.m_caption,
                                           column.m_format, column.m_width) >= 0;
    // A list sorted before its sort column was shown marks the column when it comes.
    MarkSortColumn();
    return appended;
}

void CZelListCtrl::DeleteColumn(int index) {
    m_model->RemoveColumn(index);
    // Columns after the removed one move down by one, so the mark's position has to be looked up
    // again.
    MarkSortColumn();
}

std::vector<int> CZelListCtrl::GetColumnOrderArray() const {
    return CZelHeaderCtrl::GetOrderArray(*horizontalHeader());
}

void CZelListCtrl::SetColumnOrderArray(const std::vector<int>& order) {
    CZelHeaderCtrl::SetOrderArray(*horizontalHeader(), order);
}

// The index is the model's column number, not the place on screen; the two differ once headings
// have been moved.
int CZelListCtrl::GetColumnWidth(int index) const {
    return horizontalHeader()->sectionSize(index);
}

void CZelListCtrl::SetColumnWidth(int index, int width) {
    horizontalHeader()->resizeSection(index, width);
}

void CZelListCtrl::SetRedraw(bool redraw) {
    setUpdatesEnabled(redraw);
}

// A different column starts ascending and the same one flips: clicks on columns 7, 7 and 9 sort
// ascending, descending and ascending.
void CZelListCtrl::OnColumnClick(int index) {
    const int id = m_columns.GetHeaderItemData(index);
    SetSortColumn(id, id != m_sortColumn ? true : !m_sortAscending);
}

// m_drop already holds the new highlight when this runs, and the model reads it from there for the
// colours. Both the row that lost the highlight and the one that gained it are refreshed;
// RefreshRows passes over a negative row, so neither needs a check.
void CZelListCtrl::ShowDropChange(const ListDropTarget::Change& change) {
    if (!change.highlightMoved)
        return;
    const int row = m_drop.GetHighlight();
    m_model->RefreshRows(change.previousHighlight, change.previousHighlight);
    m_model->RefreshRows(row, row);
    viewport()->update();
}
