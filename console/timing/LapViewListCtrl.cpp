/*
 * Shows the passings of one run in a list and turns clicks, keys, menu choices and drags into
 * edits of them. Init supplies the communication object and SetRun attaches two views: the lap
 * view, which feeds the rows, and the results view, which gives best laps and positions. Each lap
 * view event goes to the list model, whose answer Apply translates into the least work: nothing, a
 * repaint, a delayed append or a full rebuild. Selection, drag and menu keep row ids, not indexes
 * or pointers, because rows can move or vanish in between. Menu and most key commands end in Act,
 * which looks the rows up afresh.
 */
#include "console/timing/LapViewListCtrl.h"

#include "console/app/CameraLink.h"
#include "console/timing/PassingCommands.h"
#include "console/timing/PassingDrop.h"
#include "console/timing/TimingManager.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTrack.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/Run.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// Strip pixels of this colour are passed to FromStrip as the mask.
constexpr COLORREF kMask = RGB(255, 0, 255);
constexpr COLORREF kSeparator = RGB(0xD5, 0xD5, 0xD5);
// Where the lap-group line starts, from the list's left edge.
constexpr int kSeparatorLeft = 20;
// Keeps the low 29 bits of a transponder value before it is looked up or printed: 0x20000007
// becomes 7.
constexpr uint32_t kNumberBits = 0x1FFFFFFF;
constexpr int kDragScrollMs = 75;

using Menu = PassingMenuBuilder;

// Cuts a picture strip into cells of 16 by 16. When the resource does not load, the caller gets a
// list without pictures from it instead of an error.
ZImageList LoadStrip(int resource) {
    CZelPng strip;
    if (!strip.LoadResource(resource)) {
        return ZImageList(16, 16);
    }
    return ZImageList::FromStrip(strip.Render(strip.GetWidth(), strip.GetHeight()), 16, 16, kMask);
}

// Looks the colour up at the time of the call, so a changed style table shows at the next paint.
// Without a current table the fallback is used.
COLORREF Style(uint32_t id, COLORREF fallback) {
    CZelStyleTable* styles = CZelStyleTable::Current();
    return styles != nullptr ? styles->GetStyle(id) : fallback;
}

// Draws the line above each row that starts a lap of the leader, except the top row in view.
class LapGroupDelegate : public QStyledItemDelegate {
public:
    // Both references point to the owning list and its model. The list is also the parent, so the
    // delegate is deleted with it.
    LapGroupDelegate(const PassingListModel& model, CZelListCtrl& list)
        : QStyledItemDelegate(&list), m_model(model), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const int row = index.row();
        // The top row has no visible row above it to be separated from, so its line is left out
        // while it stays on top.
        if (row <= m_list.GetTopIndex() || !m_model.StartsLapGroup(static_cast<size_t>(row))) {
            return;
        }
        // The line is drawn cell by cell, so the indent matters just for cells that begin left of
        // it. A cell from 0 to 50 gets a line from 20 to 50, one from 0 to 14 gets none.
        const int left = std::max(option.rect.left(), kSeparatorLeft);
        if (left > option.rect.right()) {
            return;
        }
        // The painter is shared with the cells painted afterwards, so the pen must not stay
        // changed.
        painter->save();
        painter->setPen(ZQtDC::ToQColor(kSeparator, 0));
        painter->drawLine(left, option.rect.top(), option.rect.right(), option.rect.top());
        painter->restore();
    }

private:
    const PassingListModel& m_model;
    CZelListCtrl& m_list;
};

}  // namespace

// Wires the parts that last as long as the widget: the scroll timer, the delegate, the signals and
// the two lookups the model calls back. The lookups read the members at each call, so they need no
// renewal when the run changes.
CLapViewListCtrl::CLapViewListCtrl(QWidget* parent)
    : CZelListCtrl(parent), m_dragScroll(new QTimer(this)) {
    m_dragScroll->setInterval(kDragScrollMs);
    connect(m_dragScroll, &QTimer::timeout, this, [this] {
        // The timer also ends itself, in case a drag finishes without a mouse event that stops it.
        if (!IsDragging()) {
            m_dragScroll->stop();
            return;
        }
        QScrollBar* bar = verticalScrollBar();
        // One scroll bar step per tick, about 13 a second at 75 ms. The scroll bar keeps the value
        // within its range, so the ends need no check here.
        bar->setValue(bar->value() + m_dragScrollStep);
    });
    // The view does not take ownership of a delegate; the parent given in the constructor does.
    setItemDelegate(new LapGroupDelegate(m_model, *this));
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetDragEnabled(true);
    SetDropEnabled(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, QColor(51, 153, 255));
    colours.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    setPalette(colours);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Changes the list makes itself run under m_applying. Without this test, resetting the
        // item count could overwrite the remembered ids before Apply has put the selection back.
        if (!m_applying) {
            RememberSelection();
        }
    });
    connect(this, &QAbstractItemView::clicked, this, [this] { OnClicked(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Open(GetSelectedPassings()); });
    m_model.SetTranslationLookup([this](uint32_t number) { return TranslationOf(number); });
    // Gives the model a competitor's best lap and position from the results view. It answers false
    // when the view, the best lap column, the row or its cell is missing; a missing position alone
    // still counts as an answer, with position 0.
    m_model.SetStandingLookup([this](uint32_t competitorId, PassingListModel::Standing& standing) {
        if (m_results == nullptr || m_bestColumn < 0) {
            return false;
        }
        const CVxViewRow* row = m_results->FindRow(static_cast<int32_t>(competitorId));
        if (row == nullptr) {
            return false;
        }
        const CVxViewCell* best = row->GetCell(m_bestColumn);
        if (best == nullptr) {
            return false;
        }
        standing.bestLap = best->GetInt64();
        const CVxViewCell* position =
            m_positionColumn >= 0 ? row->GetCell(m_positionColumn) : nullptr;
        standing.position = position != nullptr ? position->GetInteger() : 0;
        return true;
    });
}

// Detaches from both views, which could otherwise call back into a destroyed list.
CLapViewListCtrl::~CLapViewListCtrl() {
    ClearRun();
}

// Must run before SetRun, which does no more than clear the list while there is no communication
// object.
void CLapViewListCtrl::Init(CMain* module, CRMComm* comm, CTimingManager* manager) {
    m_module = module;
    m_comm = comm;
    m_manager = manager;
    m_images = LoadStrip(kRowImages);
    m_menuImages = LoadStrip(kMenuImages);
    SetImageList(&m_images);
    m_emptyListText = CLanguages::CurrentText("lgLabel_ThereAreNoItemsToView");
    // A repeated call finds the columns in place and does not add them twice.
    if (!Columns().HasColumns()) {
        for (const PassingListModel::ColumnDef& column : PassingListModel::Columns()) {
            // The row number column shows its key as it is; the other captions are translated.
            const std::string caption = column.id == PassingListModel::kRowNumber
                                            ? std::string(column.captionKey)
                                            : CLanguages::CurrentText(column.captionKey);
            AddColumn(column.id, caption, column.captionKey, "",
                      column.rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT, column.width, true);
        }
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ZQtDC::ToQColor(Style(0x201, RGB(255, 255, 255)), 1));
    setPalette(colours);
}

// Runs.

void CLapViewListCtrl::SetRun(CRun* run) {
    // The old run goes first in every case, so a null run simply empties the list and old views
    // are detached before new ones are attached.
    ClearRun();
    if (run == nullptr || m_comm == nullptr) {
        return;
    }
    m_run = run;
    CParameters parameters;
    parameters.SetUInt("UniqueID", run->GetId());
    parameters.SetInt("SortType", 1);
    m_results = m_comm->GetView(kResultsView, false, parameters, 0);
    // Without a results view the list still works; the standing lookup then answers false.
    if (m_results != nullptr) {
        AttachView(m_results);
    }
    // The list starts in the lap view's own order; the lap view itself is never sorted here.
    SetSortColumn(PassingListModel::kPassingTime, true);
    m_lapView = m_comm->GetLapView(run->GetId(), 0);
    // m_lapView and the model must both be set before the view is attached: the refresh it may
    // send at once is ignored unless it comes from m_lapView, and it is handed straight to the
    // model.
    m_model.SetRun(run, m_lapView);
    m_model.SetTrackLength(run->GetTrack() != nullptr ? run->GetTrack()->GetLength() : 0.0);
    // A loaded view answers at once with OnRowsRefreshed.
    AttachLapView(m_lapView);
    if (const CBaseTrack* track = run->GetTrack();
        track != nullptr && track->GetPhotocellTimeout() != 0) {
        ShowColumn(PassingListModel::kPhotocellTime);
    }
}

// Returns the list to the state without a run; calling it again does no harm. Dropping the pending
// append first makes a ShowAppended that is still queued return without touching the list.
void CLapViewListCtrl::ClearRun() {
    m_appendPending = false;
    m_applying = true;
    SetItemCount(0);
    m_applying = false;
    m_selectedIds.clear();
    m_draggedId = PassingListModel::kNoRow;
    if (m_lapView != nullptr) {
        CRMLapView* view = m_lapView;
        // The member is emptied before detaching, so a callback sent during the detach no longer
        // matches the current view and is ignored.
        m_lapView = nullptr;
        DetachLapView(view, true);
    }
    ReleaseResults();
    m_model.ClearCompetitorFilter();
    m_model.SetRun(nullptr, nullptr);
    m_run = nullptr;
}

// Forgets the view before detaching it, as ClearRun does with the lap view. The column indexes
// belong to that view and must go with it, or they would be applied to the next one.
void CLapViewListCtrl::ReleaseResults() {
    if (m_results != nullptr) {
        CVxView* view = m_results;
        m_results = nullptr;
        DetachView(view);
    }
    m_bestColumn = -1;
    m_positionColumn = -1;
}

void CLapViewListCtrl::SetCompetitorFilter(const std::vector<uint32_t>& competitorIds) {
    Apply(m_model.SetCompetitorFilter(competitorIds), false);
}

void CLapViewListCtrl::ClearCompetitorFilter() {
    Apply(m_model.ClearCompetitorFilter(), false);
}

// Rows and selection.

const CRMLapViewRow* CLapViewListCtrl::GetRowAt(int index) const {
    // A negative index has to be caught before the cast, which would turn -1 into a huge row
    // number.
    return index < 0 ? nullptr : m_model.GetRowAt(static_cast<size_t>(index));
}

int CLapViewListCtrl::GetRowCount() const {
    return static_cast<int>(m_model.GetRowCount());
}

const CRMLapViewRow* CLapViewListCtrl::FindRow(uint32_t rowId) const {
    return m_lapView != nullptr ? m_lapView->FindRow(rowId) : nullptr;
}

// Translates the selected rows into ids, the form in which a selection survives moved rows. Rows
// for which the model has no id are skipped.
std::vector<uint32_t> CLapViewListCtrl::GetSelectedPassings() const {
    std::vector<uint32_t> ids;
    for (int row : GetSelectedRows()) {
        const uint32_t id = m_model.GetRowIdAt(static_cast<size_t>(row));
        if (id != PassingListModel::kNoRow) {
            ids.push_back(id);
        }
    }
    return ids;
}

void CLapViewListCtrl::RememberSelection() {
    m_selectedIds = GetSelectedPassings();
}

// Also true when the rows all fit, since the scroll bar then has no range. A short list therefore
// starts to follow new rows as soon as it outgrows the window.
bool CLapViewListCtrl::IsEndInView() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

// Brings the widget in line with what the model reports. Appends are gathered and shown once
// control returns to the event loop, so three batches in one turn cost one update. A repaint keeps
// rows and selection; the remaining changes rebuild the count and restore the selection by id. The
// caller sets followEnd to scroll to the end even if the user was elsewhere.
void CLapViewListCtrl::Apply(PassingListModel::Change change, bool followEnd) {
    using Change = PassingListModel::Change;
    if (change == Change::kAppended) {
        if (!m_appendPending) {
            m_appendPending = true;
            // With a filter the list never scrolls by itself.
            m_followAppended = IsEndInView() && !m_model.HasFilter();
            QTimer::singleShot(0, this, [this] { ShowAppended(); });
        }
        return;
    }
    if (change == Change::kNothing) {
        return;
    }
    // Whatever came at the end before this change is counted with it.
    const bool pending = m_appendPending;
    const bool followPending = pending && m_followAppended;
    // The queued ShowAppended finds the flag down and does nothing, so the same rows are not shown
    // twice.
    m_appendPending = false;
    if (change == Change::kRepaint) {
        // A repaint alone does not touch the item count, so rows still waiting have to be added
        // here.
        if (pending) {
            ShowAppendedNow(followPending);
        }
        viewport()->update();
        return;
    }
    // Has to be read before the new item count changes the scroll range.
    const bool atEnd = followPending || IsEndInView();
    m_applying = true;
    SetItemCount(GetRowCount());
    RedrawItems(0, GetRowCount() - 1);
    // The rows under the selection moved: it is put back on the rows it was on.
    std::vector<std::pair<int, int>> runs;
    // Neighbouring indexes are joined into ranges: 3, 4, 5 and 9 become (3, 5) and (9, 9). A long
    // unbroken selection is thus passed on as one range.
    for (int index : m_model.IndexesOf(m_selectedIds)) {
        if (!runs.empty() && runs.back().second + 1 == index) {
            runs.back().second = index;
        } else {
            runs.emplace_back(index, index);
        }
    }
    SelectRowRuns(runs);
    m_applying = false;
    // Reads the ids back from the rows now selected, so ids that no longer have a row in the list
    // are forgotten. The signal handler skipped this while m_applying was set.
    RememberSelection();
    if ((followEnd || atEnd) && !m_model.HasFilter() && GetRowCount() > 0) {
        scrollToBottom();
    }
    viewport()->update();
}

void CLapViewListCtrl::ShowAppended() {
    // The append was already shown by a later change in Apply, or the run was cleared.
    if (!m_appendPending) {
        return;
    }
    m_appendPending = false;
    ShowAppendedNow(m_followAppended);
}

// New rows at the end leave the indexes before them alone, so the selection needs no restoring,
// unlike in a rebuild.
void CLapViewListCtrl::ShowAppendedNow(bool follow) {
    m_applying = true;
    SetItemCount(GetRowCount());
    m_applying = false;
    if (follow && GetRowCount() > 0) {
        scrollToBottom();
    }
}

// Makes this passing the whole selection and scrolls to it. When the list does not show it, the
// result is false and the former selection is gone all the same.
bool CLapViewListCtrl::SelectPassing(uint32_t passingId) {
    SelectAll(false);
    const std::vector<int> indexes = m_model.IndexesOf({passingId});
    if (indexes.empty()) {
        return false;
    }
    SetRowSelected(indexes.front(), true);
    // Without columns there is no cell to scroll to.
    if (model()->columnCount() > 0) {
        scrollTo(model()->index(indexes.front(), 0), QAbstractItemView::EnsureVisible);
    }
    setFocus();
    return true;
}

// Lap view.

void CLapViewListCtrl::OnRowsRefreshed(CRMLapView* view) {
    if (view == m_lapView) {
        // A refresh scrolls to the end whatever the position was, unless a filter is set.
        Apply(m_model.OnRowsRefreshed(), true);
    }
}

void CLapViewListCtrl::OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view == m_lapView) {
        Apply(m_model.OnRowsAdded(rows), false);
    }
}

void CLapViewListCtrl::OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view == m_lapView) {
        Apply(m_model.OnRowsChanged(rows), false);
    }
}

void CLapViewListCtrl::OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    // A removed row can no longer be dropped. Forgetting its id makes TakesDrag refuse for the
    // rest of the drag.
    for (const CRMLapViewRow* row : rows) {
        if (row->GetId() == m_draggedId) {
            m_draggedId = PassingListModel::kNoRow;
        }
    }
    Apply(m_model.OnRowsRemoved(rows), false);
}

void CLapViewListCtrl::OnViewCleared(CRMLapView* view) {
    if (view == m_lapView) {
        m_draggedId = PassingListModel::kNoRow;
        Apply(m_model.OnViewCleared(), false);
    }
}

void CLapViewListCtrl::OnLapViewGone(CRMLapView* view) {
    if (view != m_lapView) {
        return;
    }
    // The view is going away by itself, so it is just forgotten and not detached. ClearRun then
    // finds no lap view to detach.
    m_lapView = nullptr;
    m_draggedId = PassingListModel::kNoRow;
    Apply(m_model.OnLapViewGone(), false);
}

// Results view.

void CLapViewListCtrl::OnViewColumnsChanged(CVxView* view) {
    if (view == m_results) {
        m_bestColumn = view->FindColumnIndex("lgHeader_BestTm");
        m_positionColumn = view->FindColumnIndex("lgHeader_Pos");
    }
}

void CLapViewListCtrl::OnViewRowsChanged(int32_t /*kind*/, CVxView* view) {
    if (view == m_results) {
        // While the best lap column is unknown, each row change tries again, which covers a view
        // whose rows are reported before its columns.
        if (m_bestColumn < 0) {
            OnViewColumnsChanged(view);
        }
        // Standings are read while painting, so a repaint is enough to show new ones.
        viewport()->update();
    }
}

// As with the lap view, a destroyed results view is dropped without a detach. The indexes return
// to -1, the value for an unknown column.
void CLapViewListCtrl::OnViewDestroyed(CVxView* view) {
    if (view == m_results) {
        m_results = nullptr;
        m_bestColumn = -1;
        m_positionColumn = -1;
    }
}

// Cells.

bool CLapViewListCtrl::FillItem(ZListItem& item) const {
    // Between a change in the model and the new item count the widget may ask for a row that no
    // longer exists; it gets an empty cell.
    const CRMLapViewRow* row = GetRowAt(item.item);
    if (row == nullptr) {
        item.text.clear();
        item.image = -1;
        return true;
    }
    // The model works with column ids, so the header position is translated first.
    const int column = GetHeaderItemData(item.subItem);
    item.text = m_model.CellText(*row, static_cast<size_t>(item.item), column);
    const int image = m_model.CellImage(*row, column);
    // Picture 0 of the strip stands for none.
    item.image = image == PassingListModel::kImageNone ? -1 : image;
    return true;
}

// The model chooses style ids and the style table turns them into colours, with black on white
// where no table is current. Rows the model does not know get the base class colours.
int CLapViewListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    const CRMLapViewRow* row = GetRowAt(draw.item);
    if (row == nullptr) {
        return CZelListCtrl::GetItemColors(draw);
    }
    const PassingListModel::CellStyle style =
        m_model.CellStyleOf(*row, GetHeaderItemData(draw.subItem));
    draw.clrTextBk = Style(style.background, RGB(255, 255, 255));
    draw.clrText = Style(style.text, RGB(0, 0, 0));
    return 0;
}

int CLapViewListCtrl::GetItemRecordID(int row) const {
    const uint32_t id =
        row < 0 ? PassingListModel::kNoRow : m_model.GetRowIdAt(static_cast<size_t>(row));
    return static_cast<int>(id);
}

void CLapViewListCtrl::SortView() {
    bool ascending = true;
    const int column = GetSortColumn(&ascending);
    // A negative column means that none is chosen; passing time then takes its place.
    m_model.SortBy(column < 0 ? PassingListModel::kPassingTime : column, ascending);
    m_applying = true;
    SetItemCount(GetRowCount());
    m_applying = false;
}

// Empty when the number has no translation; RunCompetitors then prints the transponder code
// instead.
std::string CLapViewListCtrl::TranslationOf(uint32_t number) const {
    if (m_comm == nullptr) {
        return {};
    }
    const CBaseTxTranslation* translation = m_comm->FindTxTranslation(number);
    return translation != nullptr ? translation->GetText() : std::string();
}

// Drag and drop.

bool CLapViewListCtrl::CanStartDrag(int row) {
    // Cleared first, so a refused drag does not leave the id of an earlier one behind.
    m_draggedId = PassingListModel::kNoRow;
    const CRMLapViewRow* dragged = GetRowAt(row);
    if (dragged == nullptr || !PassingDrop::CanDrag(*dragged, m_model.HasFilter())) {
        return false;
    }
    // The id is kept instead of the index, because passings may arrive and shift the rows during
    // the drag.
    m_draggedId = dragged->GetId();
    m_dragLabel = dragged->GetName();
    SetRowSelected(row, false);
    return true;
}

// Accepts drags that began in this very list, and those only while the dragged passing is still
// known.
bool CLapViewListCtrl::TakesDrag(QWidget* source) const {
    return source == this && m_draggedId != PassingListModel::kNoRow;
}

bool CLapViewListCtrl::OnDragOver(QWidget* source, int x, int y) {
    const bool moved = CZelListCtrl::OnDragOver(source, x, y);
    if (moved && GetDropHighlight() >= 0 && model()->columnCount() > 0) {
        scrollTo(model()->index(GetDropHighlight(), 0), QAbstractItemView::EnsureVisible);
    }
    return moved;
}

void CLapViewListCtrl::OnDragEnd(QWidget* source) {
    m_dragScroll->stop();
    // Target and id are copied before the base class ends the drag, and the member is emptied so
    // that the finished drag cannot be taken up again.
    const int target = GetDropRow();
    const uint32_t draggedId = m_draggedId;
    m_draggedId = PassingListModel::kNoRow;
    CZelListCtrl::OnDragEnd(source);
    if (target < 0 || m_run == nullptr || m_comm == nullptr) {
        return;
    }
    const uint32_t targetId = m_model.GetRowIdAt(static_cast<size_t>(target));
    // Decide checks the drop and works out the new time. Nothing is sent to the server side of the
    // connection unless it accepts.
    const PassingDrop::Decision decision =
        PassingDrop::Decide(source == this, m_lapView, draggedId, targetId, m_model.HasFilter());
    if (decision.verdict != PassingDrop::Verdict::kAccepted) {
        return;
    }
    PassingCommands(*m_comm, m_run->GetId()).MoveTime(draggedId, decision.time);
    // The selection ends on the passing that was dropped on, not on the one that was moved.
    SelectPassing(targetId);
}

// Menu and commands.

std::vector<PassingMenuBuilder::Competitor> CLapViewListCtrl::RunCompetitors() const {
    std::vector<Menu::Competitor> competitors;
    if (m_comm == nullptr || m_run == nullptr) {
        return competitors;
    }
    const uint32_t runId = m_run->GetId();
    for (CBaseCompetitor* competitor = m_comm->GetFirstCompetitor(runId); competitor != nullptr;
         competitor = m_comm->GetNextCompetitor(runId)) {
        Menu::Competitor entry;
        entry.id = competitor->GetId();
        entry.number = competitor->GetNumber();
        entry.name = competitor->GetFullName();
        entry.hidden = (competitor->GetHidden() & 0x1) != 0;
        if (!competitor->GetTransponders().empty()) {
            // The first transponder alone represents the competitor, shown by its translation or
            // else by its formatted code.
            const uint32_t number = competitor->GetTransponders().front() & kNumberBits;
            entry.transponder = TranslationOf(number);
            if (entry.transponder.empty()) {
                char buffer[32];
                FormatTransponderCode(buffer, sizeof buffer, number);
                entry.transponder = buffer;
            }
        }
        competitors.push_back(std::move(entry));
    }
    return competitors;
}

// An empty host means no camera: the menu is told so, and ShowCameraPhoto does nothing.
std::string CLapViewListCtrl::CameraHost() const {
    std::string host;
    if (m_comm != nullptr && m_comm->GetSetting(kCameraHostSetting, host)) {
        return host;
    }
    return {};
}

void CLapViewListCtrl::ShowContextMenuAtCursor() {
    const QPoint cursor = QCursor::pos();
    ShowContextMenu({cursor.x(), cursor.y()});
}

void CLapViewListCtrl::ShowContextMenu(ZPoint screenPoint) {
    if (m_run == nullptr || m_lapView == nullptr) {
        return;
    }
    GetContextMenuPoint(screenPoint);
    const std::vector<uint32_t> ids = GetSelectedPassings();
    Menu::Context context;
    context.selectedCount = ids.size();
    // Row details are given for a single selected passing only. The pointer is used to build the
    // menu and not after it has opened.
    context.row = ids.size() == 1 ? FindRow(ids.front()) : nullptr;
    context.runFlags = m_run->GetFlags();
    context.cameraHost = !CameraHost().empty();
    context.competitors = RunCompetitors();
    std::vector<ZMenuItem> items = Menu::Build(context);
    if (items.empty()) {
        return;
    }
    for (ZMenuItem& item : items) {
        const int image = Menu::ImageOf(item.command);
        if (const ZBitmap* picture = image >= 0 ? m_menuImages.GetImage(image) : nullptr) {
            item.pictures.push_back(*picture);
        }
    }
    // Noted before the menu opens, to recognise afterwards whether the same run is still shown.
    const uint32_t runId = m_run->GetId();
    const uint32_t command = ZServices::MenuRunner().TrackPopupMenu(this, items, screenPoint);
    // The run may have gone while the menu was open; its rows are looked up again by id.
    if (m_run == nullptr || m_run->GetId() != runId) {
        return;
    }
    Act(Menu::Resolve(items, command), ids);
}

// Entry for commands that arrive by id, such as those from keyPressEvent. Opening is handled apart
// because it is no menu action; ids without an action go to the base class.
bool CLapViewListCtrl::OnCommand(uint32_t id) {
    if (id == Menu::kOpenKey) {
        Open(GetSelectedPassings());
        return true;
    }
    const Menu::Action action = Menu::ActionOf(id);
    if (action == Menu::Action::kNone) {
        return CZelListCtrl::OnCommand(id);
    }
    // No competitor can be picked this way, so the choice carries 0.
    Act({action, 0}, GetSelectedPassings());
    return true;
}

// Carries out one choice in three stages. Select all needs no rows, the marks go to all the given
// ids, and the remaining actions work on the first id alone, provided its row is still in the
// view.
void CLapViewListCtrl::Act(PassingMenuBuilder::Choice choice, const std::vector<uint32_t>& rowIds) {
    using Action = Menu::Action;
    using Mark = PassingCommands::Mark;
    if (choice.action == Action::kNone || m_run == nullptr || m_comm == nullptr) {
        return;
    }
    if (choice.action == Action::kSelectAll) {
        SelectAll(true);
        return;
    }
    PassingCommands commands(*m_comm, m_run->GetId());
    // Does nothing without rows; otherwise the selection is dropped once the mark has been sent.
    const auto mark = [&](Mark kind) {
        if (rowIds.empty()) {
            return;
        }
        commands.Apply(kind, rowIds);
        SelectAll(false);
    };
    switch (choice.action) {
        case Action::kDelete:
            mark(Mark::kDelete);
            return;
        case Action::kUndelete:
            mark(Mark::kUndelete);
            return;
        case Action::kInvalidate:
            mark(Mark::kInvalidate);
            return;
        case Action::kValidate:
            mark(Mark::kValidate);
            return;
        case Action::kClearCorrection:
            // Unlike the marks above, this one leaves the selection as it is.
            commands.Apply(Mark::kClearCorrection, rowIds);
            return;
        default:
            break;
    }
    const CRMLapViewRow* first = rowIds.empty() ? nullptr : FindRow(rowIds.front());
    if (first == nullptr) {
        return;
    }
    // Copied because a message box may stay open while the view frees its rows: after the box the
    // id may be used, the row pointer not.
    const uint32_t firstId = first->GetId();
    // A competitor id of -1 stands for none, so it must be tested before the casts to unsigned
    // below.
    const bool hasCompetitor = first->GetCompetitorId() != -1;
    switch (choice.action) {
        case Action::kAssign:
            if (!first->IsFlag() && first->GetKind() != CRMLapViewRow::kKindTransponder &&
                !hasCompetitor && m_manager != nullptr) {
                m_manager->AssignPassing(*first);
                SelectAll(false);
            }
            return;
        case Action::kUnassign: {
            if (!PassingCommands::Fits(Mark::kUnassign, *first)) {
                return;
            }
            const int answer = ZServices::MessageBox().Show(
                this, CLanguages::CurrentText("lgMsgGeneral_Unassign_the_selected_passing"),
                CLanguages::CurrentText("lgTitle_Confirm_Passing_Unassign"),
                MB_YESNO | MB_ICONQUESTION);
            if (answer == IDYES) {
                commands.Apply(Mark::kUnassign, {firstId});
            }
            // The selection is dropped whichever way the question was answered.
            SelectAll(false);
            return;
        }
        case Action::kModify:
            if (first->IsFlag() || m_manager == nullptr) {
                return;
            }
            // A passing entered by hand or by photocell has no competitor to edit until one is
            // assigned, so modifying it means assigning it.
            if ((first->IsManual() || first->IsPhotocell()) && !hasCompetitor) {
                m_manager->AssignPassing(*first);
                return;
            }
            if (hasCompetitor) {
                if (const CBaseCompetitor* competitor = m_comm->FindCompetitor(
                        m_run->GetId(), static_cast<uint32_t>(first->GetCompetitorId()))) {
                    m_manager->EditCompetitor(*competitor, true);
                }
            }
            SelectAll(false);
            return;
        case Action::kShowCompetitorPassings:
            if (!first->IsFlag() && hasCompetitor) {
                // The posted command carries no competitor, so the id is left here first for its
                // receiver to pick up.
                m_remembered = static_cast<uint32_t>(first->GetCompetitorId());
                if (auto* parent = dynamic_cast<ZWnd*>(parentWidget())) {
                    parent->PostMessage(WM_COMMAND, kShowCompetitorPassings);
                }
            }
            return;
        case Action::kMakeUnrelated: {
            if (first->IsFlag() || !hasCompetitor) {
                return;
            }
            const int answer = ZServices::MessageBox().Show(
                this, CLanguages::CurrentText("lgMsgGeneral_Make_Unrelated"),
                CLanguages::CurrentText("lgTitle_Confirm_Make_Unrelated"),
                MB_YESNO | MB_ICONQUESTION);
            if (answer == IDYES) {
                commands.MakeUnrelated(firstId);
            }
            return;
        }
        case Action::kInsertManual:
            // Offered while the run is running, and only then does the run control take a
            // manual passing.
            if ((m_run->GetFlags() & Menu::kRunRunning) != 0 && m_manager != nullptr) {
                // The new passing is placed one step after the selected one, so the two do not
                // share a time.
                m_manager->SendKeyCommand(kManualPassingKey,
                                          first->GetPassingTime() + PassingDrop::kStepUs);
            }
            return;
        case Action::kShowPassingInfo:
            if (m_manager != nullptr) {
                m_manager->ShowPassingInfo(firstId, true);
            }
            return;
        case Action::kShowPassingPhoto:
            if (m_manager != nullptr) {
                m_manager->ShowPassingPhoto(*first);
            }
            return;
        case Action::kShowCameraPhoto:
            ShowCameraPhoto(firstId);
            return;
        case Action::kSwitchTransponder:
            if (hasCompetitor) {
                // The first argument is the competitor of the passing, the second the one picked
                // in the menu.
                commands.SwitchTransponder(static_cast<uint32_t>(first->GetCompetitorId()),
                                           choice.competitorId);
            }
            return;
        default:
            return;
    }
}

void CLapViewListCtrl::ShowCameraPhoto(uint32_t rowId) {
    const CRMLapViewRow* row = FindRow(rowId);
    const std::string host = CameraHost();
    if (row == nullptr || host.empty()) {
        return;
    }
    ZProfile* profile = ZProfile::Current();
    // The profile supplies the address pattern; without a profile the default template is used.
    const std::string pattern = profile != nullptr ? CameraLink::EnsureCameraServerRegex(*profile)
                                                   : std::string(CameraLink::kDefaultTemplate);
    const RMLapRow& fields = row->GetFields();
    // time5 holds the universal time of the passing.
    ZServices::UrlOpener().Open(CameraLink::BuildCameraEventUrl(
        pattern, host, fields.time5, fields.flags, fields.passingTime - fields.time5));
}

// Chooses the dialog for the first of the given passings; the order of the tests matters. Flags go
// first, then passings of registered competitors, then those lacking a registration. Whatever
// remains is assigned.
void CLapViewListCtrl::Open(const std::vector<uint32_t>& rowIds) {
    const CRMLapViewRow* first = rowIds.empty() ? nullptr : FindRow(rowIds.front());
    if (first == nullptr || m_manager == nullptr || m_run == nullptr || m_comm == nullptr) {
        return;
    }
    if (first->IsFlag()) {
        m_manager->EditFlag(*first);
        setFocus();
        return;
    }
    // Passings entered by hand or by photocell skip the two transponder cases below and go to
    // assignment, even when they have a competitor.
    const bool byHand = first->IsManual() || first->IsPhotocell();
    const CBaseCompetitor* competitor =
        first->GetCompetitorId() == -1
            ? nullptr
            : m_comm->FindCompetitor(m_run->GetId(),
                                     static_cast<uint32_t>(first->GetCompetitorId()));
    if (!byHand && competitor != nullptr && !competitor->GetRegistration().empty()) {
        m_manager->EditCompetitor(*competitor, true);
        return;
    }
    if (!byHand && first->LacksRegistration()) {
        m_manager->ShowUnrelatedTransponder(first->GetTransponderNumber());
        return;
    }
    m_manager->AssignPassing(*first);
}

void CLapViewListCtrl::OnClicked() {
    const std::vector<uint32_t> ids = GetSelectedPassings();
    // With several rows selected there is no single passing to show.
    if (ids.size() == 1 && m_manager != nullptr) {
        m_manager->ShowPassingInfo(ids.front(), false);
    }
}

void CLapViewListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu({event->globalPos().x(), event->globalPos().y()});
}

void CLapViewListCtrl::mouseMoveEvent(QMouseEvent* event) {
    CZelListCtrl::mouseMoveEvent(event);
    if (!IsDragging()) {
        m_dragScroll->stop();
        return;
    }
    const int y = event->position().toPoint().y();
    // At a height of 400, y = -5 gives -1, y = 399 gives 0 and y = 400 gives 1.
    m_dragScrollStep = y < 0 ? -1 : (y >= viewport()->height() ? 1 : 0);
    if (m_dragScrollStep == 0) {
        // A running timer is left alone: starting it again would restart its interval, and steady
        // mouse movement could then keep it from ever firing.
        m_dragScroll->stop();
    } else if (!m_dragScroll->isActive()) {
        m_dragScroll->start();
    }
}

void CLapViewListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // Stopped before the base class handles the release, so the rows do not scroll on while the
    // drop is processed.
    m_dragScroll->stop();
    CZelListCtrl::mouseReleaseEvent(event);
}

void CLapViewListCtrl::keyPressEvent(QKeyEvent* event) {
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
        case Qt::Key_A:
            // A plain A falls through to the base class, as do the keys not listed here.
            if (control) {
                OnCommand(Menu::kSelectAllKey);
                return;
            }
            break;
        case Qt::Key_Delete:
            OnCommand(Menu::kDeleteKey);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnCommand(Menu::kOpenKey);
            return;
        default:
            break;
    }
    CZelListCtrl::keyPressEvent(event);
}
