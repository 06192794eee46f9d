/*
 * Draws a run's competitors against the track's timelines from two views. SetRun opens the
 * sequencer and results views and follows the runs; the view callbacks feed column positions and
 * text widths into m_model and the row count into the scroll bar, and paintEvent hands the model
 * and both views to SequencerPainter. Close undoes SetRun and is also the way out when a view is
 * destroyed or the run goes. SetData must come before SetRun, as no view is opened without m_comm.
 */
#include "console/controls/RMSequencerWnd.h"

#include "console/controls/SequencerPainter.h"
#include "console/ui/ZelMemoryDC.h"
#include "console/ui/ZelPng.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Run.h"
#include "platform/ui/ZQtDC.h"

#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Below the last line the content runs on by the header's height and a margin.
constexpr int kContentMargin = 85;

}  // namespace

CRMSequencerWnd::CRMSequencerWnd(QWidget* parent)
    : QWidget(parent), ZWnd(this), m_scrollBar(new QScrollBar(Qt::Vertical, this)) {
    setObjectName("Decoder Sequence Window");
    // With this attribute Qt does not clear the background, so paintEvent has to cover the whole
    // dirty area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setRange(0, 0);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
}

// The observer bases leave the views and the runs subject.
CRMSequencerWnd::~CRMSequencerWnd() = default;

// Pictures go in after those already loaded, so the order of calls fixes each marker's index. A
// resource that fails to load adds nothing.
void CRMSequencerWnd::AddImages(int resourceId) {
    CZelPng png;
    if (!png.LoadResource(resourceId)) {
        return;
    }
    const ZImageList strip = ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), 16,
                                                   16, RGB(255, 0, 255));
    for (int i = 0; i < strip.GetImageCount(); ++i) {
        m_images.Add(*strip.GetImage(i));
    }
}

void CRMSequencerWnd::SetRun(CRun* run) {
    if (m_sequencer != nullptr) {
        Close();
    }
    m_run = run;
    m_track = run != nullptr ? run->GetTrack() : nullptr;
    if (run == nullptr || m_comm == nullptr) {
        update();
        return;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", run->GetId());
    m_sequencer = m_comm->GetView("lgView_Sequencer", true, parameters, 0);
    AttachView(m_sequencer);
    // Added only after the sequencer view was requested, so just the results view gets it: 0 for a
    // race, 1 for another run.
    parameters.SetInt("SortType", run->GetType() == CBaseRun::kTypeRace ? 0 : 1);
    m_results = m_comm->GetView("lgView_Results", false, parameters, 0);
    AttachView(m_results);
    CRunsObserver::Attach(m_comm->GetDataStore());
    update();
}

void CRMSequencerWnd::Close() {
    if (m_comm != nullptr) {
        CRunsObserver::Detach(m_comm->GetDataStore());
    }
    DetachView(m_sequencer);
    DetachView(m_results);
    m_model.Clear();
    m_sequencer = nullptr;
    m_results = nullptr;
    m_run = nullptr;
    m_track = nullptr;
    m_rowCount = 0;
    UpdateScrollBar();
    update();
}

void CRMSequencerWnd::OnViewColumnsChanged(CVxView* view) {
    if (view == m_sequencer && m_run != nullptr) {
        m_model.ReadSequencerColumns(*view, m_track);
        view->SetSortColumn("lgHeader_Pos", true);
        m_model.RebuildShownTimelines(m_track, *m_run);
    } else if (view == m_results) {
        m_model.ReadResultsColumns(*view);
    }
}

void CRMSequencerWnd::OnViewRowsChanged(int32_t /*kind*/, CVxView* view) {
    if (view == m_sequencer) {
        m_model.SetNameWidth(MeasureWidest(*view, m_model.GetColumns().name));
        // Changes that keep the row count, such as a new order, need no new scroll range.
        if (view->GetVisibleRowCount() != m_rowCount) {
            m_rowCount = view->GetVisibleRowCount();
            UpdateScrollBar();
        }
    } else if (view == m_results) {
        m_model.SetGapWidth(MeasureWidest(*view, m_model.GetColumns().gap));
    }
    update();
}

void CRMSequencerWnd::OnViewDestroyed(CVxView* view) {
    // The pointer is cleared before Close runs, which would otherwise detach from the view being
    // destroyed.
    if (view == m_sequencer) {
        m_sequencer = nullptr;
    } else if (view == m_results) {
        m_results = nullptr;
    } else {
        return;
    }
    Close();
}

void CRMSequencerWnd::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) {
    if (m_run == nullptr) {
        return;
    }
    // The shown run's record goes with a reload of all runs or its own removal.
    if (kind == kChangeReloaded || (kind == kChangeRemoved && run == m_run)) {
        Close();
        return;
    }
    if (kind != kChangeModified || run == nullptr || run->GetId() != m_run->GetId()) {
        return;
    }
    m_model.RebuildShownTimelines(m_track, *m_run);
    update();
}

int CRMSequencerWnd::GetScrollOffset() const {
    return m_scrollBar->value();
}

int CRMSequencerWnd::ClientWidth() const {
    return m_scrollBar->isVisible() ? width() - m_scrollBar->width() : width();
}

int CRMSequencerWnd::MeasureWidest(const CVxView& view, int32_t column) const {
    // The one-pixel image only gives the device context a surface, so that text can be measured
    // outside paintEvent.
    QImage surface(1, 1, QImage::Format_ARGB32_Premultiplied);
    ZQtDC dc(&surface);
    return SequencerPainter::MeasureWidest(dc, view, column);
}

void CRMSequencerWnd::UpdateScrollBar() {
    const bool ready = m_comm != nullptr && m_sequencer != nullptr && m_results != nullptr;
    const int content =
        ready ? SequencerPainter::kRowHeight * static_cast<int>(m_rowCount) + kContentMargin : 0;
    // The page is at least 1, so empty content never counts as taller than the window. Content of
    // 585 in a window 400 high gives the range 0 to 185; content that fits gives 0 to 0 and hides
    // the bar.
    const int page = std::max(height(), 1);
    m_scrollBar->setPageStep(page);
    m_scrollBar->setRange(0, std::max(content - page, 0));
    m_scrollBar->setVisible(content > page);
}

void CRMSequencerWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the bar, so it is placed along the right edge by hand. Each resize also
    // scrolls back to the top.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_scrollBar->setGeometry(width() - extent, 0, extent, height());
    UpdateScrollBar();
    m_scrollBar->setValue(0);
}

void CRMSequencerWnd::wheelEvent(QWheelEvent* event) {
    // A usual wheel step of 120 moves the content by 15 pixels, upwards for a positive delta.
    // QScrollBar keeps the value within its range.
    m_scrollBar->setValue(m_scrollBar->value() - event->angleDelta().y() / 8);
    event->accept();
}

void CRMSequencerWnd::paintEvent(QPaintEvent* event) {
    ZQtDC target(this);
    const QRect dirty = event->rect();
    // QRect::right() is left + width - 1, so one is added for exclusive edges: an area starting at
    // 10 and 5 wide has right() 14 and passes 15.
    CZelMemoryDC memory(target, {dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1});
    const SequencerPainter painter(m_model, m_images);
    painter.Paint(memory.DC(), m_run, m_sequencer, m_results, ClientWidth(), GetScrollOffset());
}
