/*
 * Connects a run's lap view to a LapchartModel and shows the model in a scrolling viewport. Row
 * notifications change the model first; LayOut then places the tiles, sets the scroll bars and
 * asks for a repaint, and paintEvent just draws what the model holds. The model's offset is the
 * real scroll position, and the bars follow it unless the operator moves one. The hovered tile and
 * the drop target are kept as row ids and looked up through Tile when needed. A drop writes a new
 * time to the row in the lap view and leaves the tile to the notification that follows.
 */
#include "console/controls/RMLapchart.h"

#include "console/controls/ChartResources.h"
#include "console/controls/RMLapchartCallback.h"
#include "console/ui/ZelMemoryDC.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/Run.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZQtDC.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

CRMLapchart::CRMLapchart(QWidget* parent) : CRMBaseChart(parent) {
    setObjectName("Lapchart");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(NormalCursor());
}

CRMLapchart::~CRMLapchart() {
    // After OnLapViewGone the pointer is null, so a view that has already gone is not detached
    // again.
    if (m_lapView != nullptr) {
        DetachLapView(m_lapView, true);
    }
}

void CRMLapchart::SetStyle(int imageBitmapId, int spriteBitmapId, CRMLapchartCallback* callback) {
    m_model.GetStyle().Load(imageBitmapId);
    if (spriteBitmapId != -1) {
        m_model.GetStyle().LoadSprites(spriteBitmapId);
    }
    m_callback = callback;
}

void CRMLapchart::SetCursors(int normalRows, int normalColumns, int panRows, int panColumns,
                             int hand, int pressed) {
    m_normalRows = LoadChartCursor(normalRows, Qt::ArrowCursor);
    m_normalColumns = LoadChartCursor(normalColumns, Qt::ArrowCursor);
    m_panRows = LoadChartCursor(panRows, Qt::SizeVerCursor);
    m_panColumns = LoadChartCursor(panColumns, Qt::SizeHorCursor);
    m_hand = LoadChartCursor(hand, Qt::PointingHandCursor);
    m_pressed = LoadChartCursor(pressed, Qt::ClosedHandCursor);
    viewport()->setCursor(NormalCursor());
}

const QCursor& CRMLapchart::NormalCursor() const {
    return m_model.IsRowsLayout() ? m_normalRows : m_normalColumns;
}

const QCursor& CRMLapchart::PanCursor() const {
    return m_model.IsRowsLayout() ? m_panRows : m_panColumns;
}

// UpdateScrollBars and scrollContentsBy both choose the bar here, so they cannot disagree about
// which one scrolls the current layout.
QScrollBar& CRMLapchart::ScrollBar() const {
    return m_model.IsRowsLayout() ? *verticalScrollBar() : *horizontalScrollBar();
}

// An unknown run id, or a chart that has no CRMComm yet, leaves the run on show untouched.
void CRMLapchart::SetRun(uint32_t runId) {
    CRun* run = m_comm != nullptr ? m_comm->FindRun(runId) : nullptr;
    if (run == nullptr) {
        return;
    }
    m_run = run;
    m_model.UpdateMode(run);
    m_model.SetClientSize(viewport()->width(), viewport()->height());
    viewport()->setCursor(NormalCursor());
    // Stored before attaching, since the row handlers drop notifications of a view other than
    // m_lapView, including those that arrive while attaching.
    m_lapView = m_comm->GetLapView(runId, 0);
    AttachLapView(m_lapView);
}

void CRMLapchart::CloseRun() {
    if (m_lapView != nullptr) {
        CRMLapView* view = m_lapView;
        // Cleared before detaching, so that a notification raised by DetachLapView fails the
        // handlers' view check and cannot touch a chart that is half closed.
        m_lapView = nullptr;
        DetachLapView(view, true);
    }
    ClearChart();
    m_run = nullptr;
}

void CRMLapchart::Refresh() {
    if (m_run == nullptr) {
        return;
    }
    // Read before UpdateMode can change it: a chart that was not in race mode is rebuilt even when
    // the mode stays the same, a race only when UpdateMode reports a change.
    const bool notRace = (m_model.GetMode() & LapchartModel::kNotRace) != 0;
    if (m_model.UpdateMode(m_run) || notRace) {
        Rebuild();
    }
}

void CRMLapchart::Rebuild() {
    m_model.Clear();
    // Hover and drop target belong to the tiles just cleared. A kept id would match the new tile
    // of the same row, which carries neither state.
    m_hovered = m_target = kNoRow;
    m_model.UpdateMode(m_run);
    if (m_lapView != nullptr) {
        for (const CRMLapViewRow* row : m_lapView->GetSortedRows()) {
            m_model.AddRow(row);
        }
    }
    viewport()->setCursor(NormalCursor());
    LayOut(true, true);
}

void CRMLapchart::ClearChart() {
    m_model.Clear();
    m_hovered = m_target = kNoRow;
    m_panning = false;
    // Setting a range can clamp the bar's value, and Qt then calls scrollContentsBy, which must
    // not take this for the operator scrolling.
    m_settingBars = true;
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    m_settingBars = false;
    viewport()->update();
}

void CRMLapchart::LayOut(bool full, bool changed) {
    if (m_model.Layout(full, changed)) {
        UpdateScrollBars();
        viewport()->update();
    }
}

void CRMLapchart::ScrollTo(int offset) {
    m_model.ScrollTo(offset);
    UpdateScrollBars();
    viewport()->update();
}

// The bar counts in its own units, not in pixels. Its maximum is kRange less the page, so that
// value plus page reaches kRange at the far end: a range of 1000 with a page of 250 would stop at
// 750. An empty range makes Qt hide a bar that is shown only as needed.
void CRMLapchart::UpdateScrollBars() {
    const ChartScrollBar bar = m_model.GetScrollBar();
    QScrollBar& scrollBar = ScrollBar();
    QScrollBar& other = m_model.IsRowsLayout() ? *horizontalScrollBar() : *verticalScrollBar();
    // With the flag down, setValue would come back through scrollContentsBy and replace the
    // model's offset by one computed from the bar position.
    m_settingBars = true;
    other.setRange(0, 0);
    scrollBar.setRange(0, bar.shown ? ChartScrollBar::kRange - bar.page : 0);
    scrollBar.setPageStep(bar.page);
    scrollBar.setSingleStep(1);
    scrollBar.setValue(bar.position);
    m_settingBars = false;
}

CRMLapchartEntry* CRMLapchart::Tile(uint32_t rowId) const {
    return rowId == kNoRow ? nullptr : m_model.FindTile(rowId);
}

void CRMLapchart::OnRowsRefreshed(CRMLapView* view) {
    if (view != m_lapView) {
        return;
    }
    Rebuild();
}

void CRMLapchart::OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        m_model.AddRow(row);
    }
    LayOut(false, false);
}

void CRMLapchart::OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        m_model.UpdateRow(row);
    }
    m_model.RemoveEmptyTrailingColumns();
    LayOut(false, false);
}

void CRMLapchart::OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        // The ids are forgotten before RemoveRow, so that later mouse and drag events do not look
        // for a tile that has gone.
        if (row->GetId() == m_hovered) {
            m_hovered = kNoRow;
        }
        if (row->GetId() == m_target) {
            m_target = kNoRow;
        }
        m_model.RemoveRow(row);
    }
    m_model.RemoveEmptyTrailingColumns();
    // The column that lost a tile closes its gap at once.
    LayOut(false, false);
    // Asked for even when LayOut finds nothing to do, because the removed tile is still on the
    // screen.
    viewport()->update();
}

void CRMLapchart::OnViewCleared(CRMLapView* view) {
    if (view == m_lapView) {
        ClearChart();
    }
}

void CRMLapchart::OnLapViewGone(CRMLapView* view) {
    if (view == m_lapView) {
        // The view is going away by itself, so the pointer is dropped without DetachLapView, and
        // CloseRun and the destructor then skip it too.
        m_lapView = nullptr;
        ClearChart();
    }
}

void CRMLapchart::paintEvent(QPaintEvent* event) {
    ZQtDC target(viewport());
    const QRect dirty = event->rect();
    // QRect's right and bottom are the last pixels inside, while ZRect's lie one past them: left
    // 10 and width 5 give right() 14 and a clip edge of 15.
    const ZRect clip{dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1};
    CZelMemoryDC memory(target, clip);
    m_model.Draw(memory.DC(), clip);
}

void CRMLapchart::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_model.SetClientSize(viewport()->width(), viewport()->height())) {
        LayOut(true, false);
    } else {
        UpdateScrollBars();
    }
    // The offset goes through the model once more with the new size, and the viewport is repainted
    // even if the layout stayed the same.
    ScrollTo(m_model.GetOffset());
}

// Reached when the operator moves a bar. The deltas are in bar units, so the offset is worked out
// anew from the bar's value and the model's extent.
void CRMLapchart::scrollContentsBy(int /*dx*/, int /*dy*/) {
    if (m_settingBars) {
        return;
    }
    m_model.ScrollTo(ChartScrollBar::OffsetFor(ScrollBar().value(), m_model.GetExtent()));
    viewport()->update();
}

void CRMLapchart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (CRMLapchartEntry* tile = m_model.TileAt({point.x(), point.y()})) {
        m_hovered = tile->GetRowId();
        tile->SetBits(CRMLapchartEntry::kHovered | CRMLapchartEntry::kPressed, true);
        viewport()->setCursor(m_pressed);
        // The drag distance is measured from this point in mouseMoveEvent; it shares the field
        // with panning, which a press on a tile does not start.
        m_panPoint = point;
        viewport()->update();
        return;
    }
    m_panning = true;
    m_panPoint = point;
    viewport()->setCursor(PanCursor());
}

void CRMLapchart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_panning) {
        // Old point minus new point makes the content follow the pointer: a move from x 100 to 130
        // gives -30 and lowers the offset by 30. The anchor moves along, so each event adds just
        // its own step.
        const int delta = m_model.IsRowsLayout() ? m_panPoint.y() - point.y()
                                                 : m_panPoint.x() - point.x();
        m_panPoint = point;
        ScrollTo(m_model.GetOffset() + delta);
        return;
    }
    CRMLapchartEntry* pressed = Tile(m_hovered);
    // A press becomes a drag once the pointer has gone far enough, counted as horizontal plus
    // vertical distance: 6 across and 4 down make 10. Beyond that, a tile that cannot be dragged
    // stays pressed and the hover does not move on.
    if (pressed != nullptr && (pressed->GetBits() & CRMLapchartEntry::kPressed) != 0 &&
        (event->buttons() & Qt::LeftButton) != 0 &&
        (point - m_panPoint).manhattanLength() >= QApplication::startDragDistance()) {
        if (CRMLapchartEntry::CanDrag(*pressed->GetRow())) {
            StartDrag(*pressed);
        }
        return;
    }
    CRMLapchartEntry* tile = m_model.TileAt({point.x(), point.y()});
    const uint32_t id = tile != nullptr ? tile->GetRowId() : kNoRow;
    if (id != m_hovered) {
        // Both bits leave the old tile, so a press that slides onto a neighbour within the drag
        // distance can no longer start a drag.
        if (CRMLapchartEntry* previous = Tile(m_hovered)) {
            previous->SetBits(CRMLapchartEntry::kHovered | CRMLapchartEntry::kPressed, false);
        }
        if (tile != nullptr) {
            tile->SetBits(CRMLapchartEntry::kHovered, true);
            tile->SetBits(CRMLapchartEntry::kPressed, false);
        }
        m_hovered = id;
        viewport()->update();
    }
    viewport()->setCursor(tile != nullptr ? m_hand : NormalCursor());
}

void CRMLapchart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    CRMLapchartEntry* tile = m_model.TileAt({point.x(), point.y()});
    if (event->button() == Qt::LeftButton) {
        // A pan that ends over a tile is no click. Otherwise the click goes to the tile under the
        // pointer at release, which need not be the one pressed.
        if (m_panning || tile == nullptr) {
            m_panning = false;
            viewport()->setCursor(NormalCursor());
            return;
        }
        tile->SetBits(CRMLapchartEntry::kHovered, true);
        tile->SetBits(CRMLapchartEntry::kPressed, false);
        m_hovered = tile->GetRowId();
        viewport()->setCursor(m_hand);
        viewport()->update();
        // The owner is called last, so nothing here uses the tile after the owner has acted on the
        // click.
        if (m_callback != nullptr) {
            m_callback->OnTileClick(tile->GetRow());
        }
    } else if (event->button() == Qt::RightButton && tile != nullptr) {
        tile->SetBits(CRMLapchartEntry::kPressed, false);
        viewport()->setCursor(m_normalColumns);
        viewport()->update();
        if (m_callback != nullptr) {
            m_callback->OnTileRightClick(tile->GetRow());
        }
    }
}

void CRMLapchart::wheelEvent(QWheelEvent* event) {
    // The wheel's angle is taken as pixels: a usual notch of 120 units changes the offset by 120.
    ScrollTo(m_model.GetOffset() + event->angleDelta().y());
}

QMimeData* CRMLapchart::MakeDragData(uint32_t rowId) {
    QByteArray bytes(4, '\0');
    // The lowest byte goes first whatever the machine's byte order: 0x01020304 becomes 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((rowId >> (8 * i)) & 0xFF);
    }
    auto* data = new QMimeData;
    data->setData(kDragFormat, bytes);
    return data;
}

// On false rowId keeps the value the caller gave it.
bool CRMLapchart::ReadDragData(const QMimeData* data, uint32_t& rowId) {
    if (data == nullptr || !data->hasFormat(kDragFormat)) {
        return false;
    }
    const QByteArray bytes = data->data(kDragFormat);
    if (bytes.size() != 4) {
        return false;
    }
    rowId = 0;
    for (int i = 0; i < 4; ++i) {
        // Without the step through uint8_t, a byte of 0xFF could be widened as -1 and set all the
        // higher bits of the id.
        rowId |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    }
    return true;
}

void CRMLapchart::StartDrag(CRMLapchartEntry& tile) {
    // The release that ends a drag does not reach mouseReleaseEvent as a normal click would, so
    // the press is undone here.
    tile.SetBits(CRMLapchartEntry::kPressed, false);
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeDragData(tile.GetRowId()));
    // exec runs an event loop in which row notifications may remove the tile, so the tile is not
    // used after it. Qt deletes the QDrag, and with it the data it owns.
    drag->exec(Qt::MoveAction);
}

// Keeps one tile marked at most: the old target loses its mark unless it is the new one, whose
// mark may just change halves.
void CRMLapchart::SetTarget(CRMLapchartEntry* target, int mark) {
    CRMLapchartEntry* previous = Tile(m_target);
    if (previous != nullptr && previous != target) {
        previous->SetDropMark(CRMLapchartEntry::kNoDrop);
    }
    m_target = target != nullptr ? target->GetRowId() : kNoRow;
    if (target != nullptr) {
        target->SetDropMark(mark);
    }
    viewport()->update();
}

void CRMLapchart::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kDragFormat)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CRMLapchart::dragMoveEvent(QDragMoveEvent* event) {
    uint32_t dragged = kNoRow;
    if (!ReadDragData(event->mimeData(), dragged)) {
        SetTarget(nullptr, CRMLapchartEntry::kNoDrop);
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    CRMLapchartEntry* tile = m_model.TileAt({point.x(), point.y()});
    // Neither empty space nor the dragged tile itself is a target, and with the target cleared a
    // drop there finds nothing to do.
    if (tile == nullptr || tile->GetRowId() == dragged) {
        SetTarget(nullptr, CRMLapchartEntry::kNoDrop);
        event->ignore();
        return;
    }
    SetTarget(tile, m_model.DropMarkAt(*tile, {point.x(), point.y()}));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CRMLapchart::dragLeaveEvent(QDragLeaveEvent* event) {
    SetTarget(nullptr, CRMLapchartEntry::kNoDrop);
    event->accept();
}

void CRMLapchart::dropEvent(QDropEvent* event) {
    if (Drop(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool CRMLapchart::Drop(const QMimeData* data) {
    // Target and mark are read before SetTarget resets them. The pointer remains usable, since
    // SetTarget changes marks and removes no tile.
    CRMLapchartEntry* target = Tile(m_target);
    const int mark = target != nullptr ? target->GetDropMark() : CRMLapchartEntry::kNoDrop;
    SetTarget(nullptr, CRMLapchartEntry::kNoDrop);
    uint32_t rowId = kNoRow;
    if (target == nullptr || mark == CRMLapchartEntry::kNoDrop || m_lapView == nullptr ||
        !ReadDragData(data, rowId)) {
        return false;
    }
    // Only a row of this run that may be moved at all; anything else is refused.
    const CRMLapViewRow* row = m_lapView->FindRow(rowId);
    // CanDrag is asked again because the row may have changed during the drag, and the data may
    // come from another chart using the same format.
    if (row == nullptr || rowId == target->GetRowId() || !CRMLapchartEntry::CanDrag(*row)) {
        ZLog::Write("Lap chart: a dropped row that is not a movable row of this run was refused");
        return false;
    }
    CRMLapViewRow* moved = m_lapView->ModifyRow(*row);
    moved->GetFields().passingTime = LapchartModel::DropTime(*target, mark);
    return m_lapView->CommitChanges(0, 0);
}
