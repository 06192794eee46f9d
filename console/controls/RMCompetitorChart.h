#pragma once

#include "console/controls/CompetitorChartModel.h"
#include "console/controls/RMBaseChart.h"
#include "core/comm/VxViewObserver.h"
#include "core/model/CompetitorsObserver.h"

#include <QCursor>

#include <cstdint>

class CRMComm;
class CRun;
class CVxView;

// The competitor chart of the timing windows: every competitor of the run as a tile in rows
// that wrap at the window's width, in the order the operator chose (kept in the profile). The
// operator scrolls by dragging the background, with the wheel or the scroll bar, sees a
// competitor's details when pointing at its tile, and a click on a tile tells the parent window
// (message 35000, the competitor's id). The chart follows the run's competitors and results
// view; the progress bars move four times a second, and a burst of result changes is sorted
// once, shortly after the last change. User interface thread.
class CRMCompetitorChart : public CRMBaseChart, public CCompetitorsObserver, public CVxViewObserver {
public:
    static constexpr uint32_t kClickMessage = 35000;
    static constexpr uint32_t kProgressTimer = 0xCAFEF00D;
    static constexpr uint32_t kResortTimer = 0xCAFECAFE;
    static constexpr unsigned kProgressMs = 250;
    static constexpr unsigned kResortMs = 100;
    static constexpr uint32_t kSortCommand = 30000;

    explicit CRMCompetitorChart(QWidget* parent);
    // Keeps the sort method in the profile.
    ~CRMCompetitorChart() override;

    // Cursors: idle, dragging, over a tile, pressing a tile; the marker and passing pictures.
    void SetCursors(int idle, int dragging, int tile, int pressing, int markerBitmap,
                    int passingBitmap);

    void SetComm(CRMComm* comm) override;
    void SetRun(uint32_t runId) override;
    void CloseRun() override;
    void Refresh() override {}

    void SortTiles() { m_model.SortTiles(); }
    void PlaceTiles();
    void ScrollTo(int offset);

    const CompetitorChartModel& GetModel() const { return m_model; }
    CRun* GetRun() const { return m_run; }
    const CVxView* GetView() const { return m_view; }

    // Competitor and view notifications.
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

protected:
    void OnTimer(uint32_t id) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateScrollBar();
    void ShowTooltip(const QPoint& point);
    void ChooseSortMethod(const QPoint& point);

    CRMComm* m_comm = nullptr;
    CRun* m_run = nullptr;
    CVxView* m_view = nullptr;
    CompetitorChartModel m_model;
    CRMCompetitorTile* m_hovered = nullptr;
    bool m_dragging = false;
    int m_dragY = 0;
    // Set while the chart moves its own scroll bar.
    bool m_settingBar = false;
    QCursor m_idleCursor{Qt::ArrowCursor};
    QCursor m_dragCursor{Qt::ClosedHandCursor};
    QCursor m_tileCursor{Qt::PointingHandCursor};
    QCursor m_pressCursor{Qt::PointingHandCursor};
};
