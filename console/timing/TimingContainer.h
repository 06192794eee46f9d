#pragma once

#include "console/timing/TimingManagerModel.h"
#include "core/comm/VxViewObserver.h"
#include "core/model/CompetitorsObserver.h"
#include "platform/ui/ZWnd.h"

#include <QWidget>

#include <cstdint>

class CFrameLibraryPage;
class CMain;
class CRMComm;
class CRun;
class CTimingDialog;
class CVxView;

// The timing window: the header band over the timing dialog. It opens and closes the run the
// page chose, keeps the run's competitor lists open while it is shown, follows the run's
// information view and repaints the band from it ten times a second and on every change of its
// rows, repainting the band alone. User interface thread.
class CTimingContainer : public QWidget,
                         public ZWnd,
                         public CVxViewObserver,
                         public CCompetitorsObserver {
public:
    static constexpr int kDialogTop = 55;
    static constexpr const char* kRunInfoView = "lgView_RunInfo";

    CTimingContainer(CMain* module, CRMComm* comm, CFrameLibraryPage* page,
                     QWidget* parent = nullptr);
    // Closes the run first.
    ~CTimingContainer() override;
    CTimingContainer(const CTimingContainer&) = delete;
    CTimingContainer& operator=(const CTimingContainer&) = delete;

    // Closes an open run, then opens this one: its competitor lists and those of its event, the
    // dialog (and through it the manager and the views), then its information view.
    void OpenRun(CRun* run);
    void CloseRun();
    // Whether the run changed since it was opened in a way that needs the window built anew.
    bool NeedsReopen(const CRun& run) const;
    void OnKey(uint32_t key, int64_t timeUs);

    CRun* GetRun() const { return m_run; }
    CVxView* GetRunInfoView() const { return m_view; }
    CTimingDialog& GetDialog() { return *m_dialog; }

    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

protected:
    void OnTimer(uint32_t id) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RepaintHeader();
    void DetachCompetitors();

    CRMComm* m_comm;
    CTimingDialog* m_dialog;  // a child window
    CRun* m_run = nullptr;
    CCompetitorsSubject* m_eventCompetitors = nullptr;
    CVxView* m_view = nullptr;
    TimingManagerModel::OpenedRun m_opened;
};
