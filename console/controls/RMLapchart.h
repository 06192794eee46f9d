#pragma once

#include "console/controls/LapchartModel.h"
#include "console/controls/RMBaseChart.h"
#include "core/comm/RMLapViewObserver.h"

#include <QCursor>

#include <cstdint>
#include <vector>

class CRMComm;
class CRMLapView;
class CRMLapchartCallback;
class CRun;
class QMimeData;

// The operator's lap chart of a run: every row of the run's lap view as a small tile, in one
// column per lap of a race or one running column in practice and qualifying, following the
// newest laps. The operator pans and scrolls, clicks tiles (the owner hears through its
// callback), and drags manual passings and flag records onto another tile to move them just
// before or after it; the move goes to the server, and the tile moves when the changed row comes
// back. User interface thread.
class CRMLapchart : public CRMBaseChart, public CRMLapViewObserver {
public:
    // The drag data: the dragged row's id, 4 bytes in little-endian order.
    static constexpr const char* kDragFormat = "application/x-zel-drag-drop-flag";

    explicit CRMLapchart(QWidget* parent);
    ~CRMLapchart() override;

    void SetComm(CRMComm* comm) override { m_comm = comm; }
    // The pictures, the tile sprites (-1 for none) and the owner's callback.
    void SetStyle(int imageBitmapId, int spriteBitmapId, CRMLapchartCallback* callback);
    // Normal and pan cursors of the rows and columns layouts, hand over a tile, pressed tile.
    void SetCursors(int normalRows, int normalColumns, int panRows, int panColumns, int hand,
                    int pressed);
    void SetRun(uint32_t runId) override;
    void CloseRun() override;
    void Refresh() override;

    const LapchartModel& GetModel() const { return m_model; }
    CRMLapView* GetLapView() const { return m_lapView; }

    // The drag data of a row, and the row id in drag data: only data of our format holding
    // exactly 4 bytes gives one.
    static QMimeData* MakeDragData(uint32_t rowId);
    static bool ReadDragData(const QMimeData* data, uint32_t& rowId);

    // Lap-view notifications.
    void OnRowsRefreshed(CRMLapView* view) override;
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Rebuild();
    void ClearChart();
    void LayOut(bool full, bool changed);
    void ScrollTo(int offset);
    void UpdateScrollBars();
    void StartDrag(CRMLapchartEntry& tile);
    // Drops the dragged row onto the current target; true when a row was moved.
    bool Drop(const QMimeData* data);
    void SetTarget(CRMLapchartEntry* target, int mark);
    CRMLapchartEntry* Tile(uint32_t rowId) const;
    QScrollBar& ScrollBar() const;
    const QCursor& NormalCursor() const;
    const QCursor& PanCursor() const;

    static constexpr uint32_t kNoRow = 0xFFFFFFFF;

    CRMComm* m_comm = nullptr;
    CRun* m_run = nullptr;
    CRMLapView* m_lapView = nullptr;
    CRMLapchartCallback* m_callback = nullptr;
    LapchartModel m_model;
    // Tiles by row id, so that a removed row leaves nothing dangling.
    uint32_t m_hovered = kNoRow;
    uint32_t m_dragged = kNoRow;
    uint32_t m_target = kNoRow;
    bool m_panning = false;
    QPoint m_panPoint;
    // Set while the chart moves its own scroll bars.
    bool m_settingBars = false;
    QCursor m_normalRows{Qt::ArrowCursor};
    QCursor m_normalColumns{Qt::ArrowCursor};
    QCursor m_panRows{Qt::SizeVerCursor};
    QCursor m_panColumns{Qt::SizeHorCursor};
    QCursor m_hand{Qt::PointingHandCursor};
    QCursor m_pressed{Qt::ClosedHandCursor};
};
