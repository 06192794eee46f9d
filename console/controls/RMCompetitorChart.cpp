/*
 * Shows a run's competitors as tiles and connects the tile model with Qt, the run and its results
 * view. Notices of changed competitors add or remove tiles, while notices of changed rows give
 * tiles new data and start a timer that sorts them later. Most changes then pass through the same
 * steps: sort if needed, place for the viewport's width, scroll and repaint. SetComm has to come
 * before SetRun, and CloseRun ends the observing that SetRun begins. The pointer to the hovered
 * tile must be dropped whenever that tile may go.
 */
#include "console/controls/RMCompetitorChart.h"

#include "console/controls/ChartResources.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelMemoryDC.h"
#include "console/ui/ZelMenu.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/Run.h"
#include "platform/ui/ZMenu.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZSysColors.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <vector>

namespace {

constexpr const char* kProfileSection = "Dozeze";
constexpr const char* kProfileEntry = "SortMethod";

// The menu's commands in the order they are offered.
constexpr struct {
    // The distance of a command from kSortCommand is the sort method itself, so the numbers must
    // stay in step with the model's methods; the order of the entries is free.
    uint32_t command;
    const char* key;
} kSortEntries[] = {
    {30002, "lgMenu_Sort_on_Track_Position"},
    {30003, "lgMenu_Sort_on_Result"},
    {30000, "lgMenu_Sort_on_CarNumber"},
    {30001, "lgMenu_Sort_on_ExpectedTime"},
};

}  // namespace

CRMCompetitorChart::CRMCompetitorChart(QWidget* parent) : CRMBaseChart(parent) {
    setObjectName("CompetitorChart");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setRange(0, 0);
    // Without tracking, Qt reports moves only while a button is held, and neither the hover cursor
    // nor the tooltip would work.
    viewport()->setMouseTracking(true);
    // paintEvent fills the background itself, so Qt need not do it first.
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(m_idleCursor);
}

CRMCompetitorChart::~CRMCompetitorChart() {
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kProfileSection, kProfileEntry, m_model.GetSortMethod());
    }
    // Run and view can outlive the chart, so the chart must leave both or they would notify a
    // destroyed object.
    if (m_run != nullptr) {
        CCompetitorsObserver::Detach(m_run);
    }
    DetachView(m_view);
}

void CRMCompetitorChart::SetCursors(int idle, int dragging, int tile, int pressing,
                                    int markerBitmap, int passingBitmap) {
    m_idleCursor = LoadChartCursor(idle, Qt::ArrowCursor);
    m_dragCursor = LoadChartCursor(dragging, Qt::ClosedHandCursor);
    m_tileCursor = LoadChartCursor(tile, Qt::PointingHandCursor);
    m_pressCursor = LoadChartCursor(pressing, Qt::PointingHandCursor);
    m_model.SetImages(LoadChartImages(markerBitmap), LoadChartImages(passingBitmap));
    viewport()->setCursor(m_idleCursor);
}

void CRMCompetitorChart::SetComm(CRMComm* comm) {
    m_comm = comm;
    // Reads back what the destructor stored. This happens before a run is shown, so its first
    // sorting already uses the saved method.
    if (ZProfile* profile = ZProfile::Current()) {
        m_model.SetSortMethod(
            profile->GetProfileInt(kProfileSection, kProfileEntry, m_model.GetSortMethod()));
    }
}

void CRMCompetitorChart::SetRun(uint32_t runId) {
    CRun* run = m_comm != nullptr ? m_comm->FindRun(runId) : nullptr;
    // An unknown run, or no comm object, leaves the chart as it was.
    if (run == nullptr) {
        return;
    }
    m_run = run;
    // An earlier run is not detached here; without CloseRun in between, its notices would still
    // reach the chart.
    CCompetitorsObserver::Attach(run);
    CParameters parameters;
    parameters.SetInt("UniqueID", static_cast<int32_t>(runId));
    m_view = m_comm->GetView("lgView_Results", false, parameters, 0);
    m_model.SetView(m_view);
    AttachView(m_view);
    if (CCompetitorContainer* competitors = run->GetCompetitors()) {
        CObjectMap<uint32_t, CBaseCompetitor>& all = competitors->GetCompetitors();
        for (CBaseCompetitor* competitor = all.GetFirst(); competitor != nullptr;
             competitor = all.GetNext()) {
            m_model.AddCompetitor(competitor, false);
        }
    }
    // Placing depends on the sorted order, and scrolling on the placed tiles, so these steps keep
    // this sequence. Sorting waits until the loop has added the last tile.
    m_model.SortTiles();
    PlaceTiles();
    ScrollTo(0);
    viewport()->update();
    SetTimer(kProgressTimer, kProgressMs);
}

void CRMCompetitorChart::CloseRun() {
    if (m_run != nullptr) {
        CCompetitorsObserver::Detach(m_run);
    }
    DetachView(m_view);
    m_view = nullptr;
    m_model.SetView(nullptr);
    m_model.Clear();
    // The pointer refers to a tile that Clear has just dropped.
    m_hovered = nullptr;
    verticalScrollBar()->setRange(0, 0);
    viewport()->update();
    m_run = nullptr;
    KillTimer(kProgressTimer);
    // A sorting still pending from the closed run is cancelled too.
    KillTimer(kResortTimer);
}

void CRMCompetitorChart::PlaceTiles() {
    m_model.PlaceTiles(viewport()->width());
}

void CRMCompetitorChart::ScrollTo(int offset) {
    m_model.ScrollTo(offset, viewport()->height());
    UpdateScrollBar();
}

void CRMCompetitorChart::UpdateScrollBar() {
    const ChartScrollBar bar = m_model.GetScrollBar(viewport()->height());
    // Setting range and value makes Qt call scrollContentsBy, which would turn the bar's position
    // back into an offset. The flag holds that off while the bar follows the model.
    m_settingBar = true;
    QScrollBar& scrollBar = *verticalScrollBar();
    // Qt's maximum is the value at which the last page begins, hence the range less one page. An
    // empty range hides the bar under the as-needed policy.
    scrollBar.setRange(0, bar.shown ? ChartScrollBar::kRange - bar.page : 0);
    scrollBar.setPageStep(bar.page);
    scrollBar.setSingleStep(1);
    scrollBar.setValue(bar.position);
    m_settingBar = false;
}

void CRMCompetitorChart::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* /*subject*/,
                                              int64_t /*requestNumber*/) {
    if (m_run == nullptr || m_run->GetCompetitors() == nullptr) {
        return;
    }
    CCompetitorContainer& competitors = *m_run->GetCompetitors();
    if (kind == kChangeAdded || kind == kChangeModified) {
        CObjectVector<CBaseCompetitor>& changed = competitors.GetChanged();
        // A whole list can arrive at once: the new tiles are sorted in once, not one by one.
        bool added = false;
        for (size_t i = 0; i < changed.GetCount(); ++i) {
            CBaseCompetitor* competitor = changed.GetAt(i);
            // Whether the tile exists must be asked before AddCompetitor, as afterwards a new tile
            // looks like an old one. The second lookup confirms that a tile was really made.
            const bool had = competitor != nullptr && m_model.FindTile(competitor->GetId());
            m_model.AddCompetitor(competitor, false);
            added = added || (competitor != nullptr && !had &&
                              m_model.FindTile(competitor->GetId()) != nullptr);
        }
        // A mere modification does not sort here; the order then changes through the timer that
        // row changes start.
        if (added) {
            m_model.SortTiles();
        }
    } else if (kind == kChangeRemoved) {
        CObjectVector<CBaseCompetitor>& removed = competitors.GetRemoved();
        for (size_t i = 0; i < removed.GetCount(); ++i) {
            CBaseCompetitor* competitor = removed.GetAt(i);
            // The hovered pointer is dropped before its tile is removed, since the tooltip code
            // reads through it.
            if (m_hovered != nullptr && m_hovered->GetCompetitor() == competitor) {
                m_hovered = nullptr;
            }
            m_model.RemoveCompetitor(competitor);
        }
    } else {
        return;
    }
    PlaceTiles();
    // The offset stays the same but is passed through ScrollTo again, because the changed tiles
    // can alter the content height and with it the scroll bar.
    ScrollTo(m_model.GetOffset());
    viewport()->update();
}

void CRMCompetitorChart::OnViewColumnsChanged(CVxView* view) {
    view->SetSortColumn("lgHeader_Pos", true);
    m_model.SetView(view);
}

void CRMCompetitorChart::OnViewRowsChanged(int32_t kind, CVxView* view) {
    // The comparison takes in each kind numbered from kAllRows to kRowsModified, so it depends on
    // how those constants are ordered.
    if (kind >= kAllRows && kind <= kRowsModified) {
        for (const CVxViewRow* row : view->GetChangedRows()) {
            // Rows find their tile by id, the same id the tiles are looked up by for competitors.
            // A row without a tile is skipped.
            if (CRMCompetitorTile* tile = m_model.FindTile(static_cast<uint32_t>(row->GetId()))) {
                tile->SetRow(row);
            }
        }
        // A burst of changes is sorted once, after the last of them.
        SetTimer(kResortTimer, kResortMs);
    } else if (kind == kRowsRemoved) {
        for (const CVxViewRow* row : view->GetRemovedRows()) {
            if (CRMCompetitorTile* tile = m_model.FindTile(static_cast<uint32_t>(row->GetId()))) {
                // The tile stays, as its competitor is still in the run; it only lets go of the
                // row that is leaving the view.
                tile->SetRow(nullptr);
            }
        }
    }
}

void CRMCompetitorChart::OnViewDestroyed(CVxView* view) {
    // A notice from a view other than the one shown must not clear the current one.
    if (view != m_view) {
        return;
    }
    m_view = nullptr;
    m_model.SetView(nullptr);
    // The tiles point to rows of the view that is going away, so each must drop its pointer now.
    for (const auto& tile : m_model.GetTiles()) {
        tile->SetRow(nullptr);
    }
}

void CRMCompetitorChart::OnTimer(uint32_t id) {
    if (id == kProgressTimer) {
        // Only the bars are painted again; Qt paints inside paint events only.
        QRegion bars;
        for (const ZRect& bar : m_model.GetProgressRects()) {
            bars += QRect(bar.left, bar.top, bar.Width(), bar.Height());
        }
        viewport()->update(bars);
    } else if (id == kResortTimer) {
        // Stopping the timer makes it fire once for each burst, while the progress timer keeps
        // running until CloseRun.
        KillTimer(kResortTimer);
        m_model.SortTiles();
        PlaceTiles();
        ScrollTo(m_model.GetOffset());
        viewport()->update();
    } else {
        CRMBaseChart::OnTimer(id);
    }
}

void CRMCompetitorChart::paintEvent(QPaintEvent* event) {
    ZQtDC target(viewport());
    const QRect dirty = event->rect();
    // QRect's right and bottom are the last pixels inside, while ZRect's lie one past them: a
    // dirty area from 0 with width 100 has right 99 and gives 100 here.
    const ZRect clip{dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1};
    // Declared after the target, the memory DC is destroyed first, while the target still exists.
    CZelMemoryDC memory(target, clip);
    ZDC& dc = memory.DC();
    dc.FillSolidRect(clip, GetSysColor(COLOR_BTNFACE));
    m_model.Draw(dc, clip);
}

void CRMCompetitorChart::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's width decides the placing, so tiles are placed again before the offset and
    // the bar are renewed for the new height.
    PlaceTiles();
    ScrollTo(m_model.GetOffset());
}

void CRMCompetitorChart::scrollContentsBy(int /*dx*/, int /*dy*/) {
    if (m_settingBar) {
        return;
    }
    // The model is scrolled directly and not through this class's ScrollTo, which would set the
    // bar again while the operator is moving it.
    m_model.ScrollTo(
        ChartScrollBar::OffsetFor(verticalScrollBar()->value(), m_model.GetContentHeight()),
        viewport()->height());
    viewport()->update();
}

void CRMCompetitorChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = event->position().toPoint();
    // A press on a tile only changes the cursor, as the click counts on release. A press beside
    // the tiles starts dragging the chart.
    if (m_model.TileAt({point.x(), point.y()}) != nullptr) {
        viewport()->setCursor(m_pressCursor);
        return;
    }
    m_dragging = true;
    m_dragY = point.y();
    viewport()->setCursor(m_dragCursor);
}

void CRMCompetitorChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        // The chart follows the pointer: with offset 50, a move from y 200 up to 190 asks for 60.
        // Renewing m_dragY after each move makes the next one count only its own distance.
        ScrollTo(m_model.GetOffset() + m_dragY - point.y());
        m_dragY = point.y();
        viewport()->update();
        return;
    }
    m_hovered = m_model.TileAt({point.x(), point.y()});
    viewport()->setCursor(m_hovered != nullptr ? m_tileCursor : m_idleCursor);
    ShowTooltip(point);
}

void CRMCompetitorChart::ShowTooltip(const QPoint& point) {
    if (m_hovered == nullptr) {
        QToolTip::hideText();
        return;
    }
    // A tooltip already on screen is left alone, so small moves do not restart its five seconds.
    if (QToolTip::isVisible()) {
        return;
    }
    QString text = QString::fromUtf8(m_hovered->GetTooltipText());
    text.replace("\r\n", "\n");
    const QString title =
        QString::fromStdString(CLanguages::CurrentText("lgLabel_Competitor_Info"));
    QToolTip::showText(viewport()->mapToGlobal(point), title + "\n\n" + text, viewport(), {}, 5000);
}

void CRMCompetitorChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        ChooseSortMethod(point);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A drag ends before tiles are looked at, so letting go over a tile after dragging is not
    // taken for a click.
    if (m_dragging) {
        m_dragging = false;
        viewport()->setCursor(m_idleCursor);
        return;
    }
    if (CRMCompetitorTile* tile = m_model.TileAt({point.x(), point.y()})) {
        // The click goes to the parent as a message with the competitor's id; a parent that is no
        // ZWnd gets none.
        if (ZWnd* parent = dynamic_cast<ZWnd*>(parentWidget())) {
            parent->PostMessage(kClickMessage, tile->GetCompetitor()->GetId(), 0);
        }
        viewport()->setCursor(m_tileCursor);
    }
}

void CRMCompetitorChart::ChooseSortMethod(const QPoint& point) {
    CZelMenu menu;
    for (const auto& entry : kSortEntries) {
        const bool current =
            entry.command - kSortCommand == static_cast<uint32_t>(m_model.GetSortMethod());
        menu.AppendItem(CLanguages::CurrentText(entry.key), current ? MF_CHECKED : MF_STRING,
                        entry.command);
    }
    const QPoint screen = viewport()->mapToGlobal(point);
    const uint32_t command = menu.TrackPopupMenu(this, {screen.x(), screen.y()});
    // A result outside the four sort commands, such as from a menu closed without a choice, leaves
    // the method as it is.
    if (command >= kSortCommand && command <= kSortCommand + 3) {
        m_model.SetSortMethod(static_cast<int32_t>(command - kSortCommand));
    }
}

void CRMCompetitorChart::wheelEvent(QWheelEvent* event) {
    // The angle, in eighths of a degree, is used as pixels: a common wheel notch of 120 changes
    // the requested offset by 120.
    ScrollTo(m_model.GetOffset() + event->angleDelta().y());
    viewport()->update();
}
