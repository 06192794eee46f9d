#pragma once

#include "console/controls/SequencerModel.h"
#include "core/comm/VxViewObserver.h"
#include "core/model/RunsObserver.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZWnd.h"

#include <QWidget>

class CBaseTrack;
class CRMComm;
class CRun;
class QScrollBar;

// For the run being timed, which timelines of the track each competitor has passed: a line per
// competitor in running order with a coloured square per timeline, the pit lane's timelines set
// apart. It reads the run's "lgView_Sequencer" and "lgView_Results" views and follows changes of
// the run (its ignored timelines). User interface thread.
class CRMSequencerWnd : public QWidget, public ZWnd, public CVxViewObserver, public CRunsObserver {
public:
    explicit CRMSequencerWnd(QWidget* parent = nullptr);
    ~CRMSequencerWnd() override;

    void SetData(CRMComm* comm) { m_comm = comm; }
    // Appends the picture resource's 16 × 16 pictures (magenta transparent) to the markers.
    void AddImages(int resourceId);
    // Shows the run: opens both views and follows the run's changes. A run whose track is not
    // known shows its competitors without timelines.
    void SetRun(CRun* run);
    void Close();

    CRun* GetRun() const { return m_run; }
    CVxView* GetSequencerView() const { return m_sequencer; }
    CVxView* GetResultsView() const { return m_results; }
    const SequencerModel& GetModel() const { return m_model; }
    int GetScrollOffset() const;

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateScrollBar();
    // The widest text of the view's column in the line font.
    int MeasureWidest(const CVxView& view, int32_t column) const;
    int ClientWidth() const;

    CRMComm* m_comm = nullptr;
    CRun* m_run = nullptr;
    CBaseTrack* m_track = nullptr;
    CVxView* m_sequencer = nullptr;
    CVxView* m_results = nullptr;
    SequencerModel m_model;
    ZImageList m_images{16, 16};
    QScrollBar* m_scrollBar;  // a child of the window
    size_t m_rowCount = 0;
};
