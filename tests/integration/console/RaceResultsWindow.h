#pragma once

#include "core/comm/RMCommObserver.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class CMain;
class CMainFrame;
class CRMLapchart;
class CRMRunResultListCtrl;
class QMdiSubWindow;
class QWidget;

// The run's results list and lap chart in one child window of the console's main frame, on the
// administration module's own result-manager client, as the run result window will show them.
// When the client loses its server the window lets go of the run, whose records go with the
// client; it stays empty until it is closed. User interface thread.
class RaceResultsWindow : private CRMCommObserver {
public:
    RaceResultsWindow(CMainFrame& frame, CMain& main, uint32_t runId);
    ~RaceResultsWindow();
    RaceResultsWindow(const RaceResultsWindow&) = delete;
    RaceResultsWindow& operator=(const RaceResultsWindow&) = delete;

    // Whether it still shows the run.
    bool IsOpen() const { return m_open; }

    CRMRunResultListCtrl& List() const { return *m_list; }
    CRMLapchart& Chart() const { return *m_chart; }
    QWidget& Window() const;

    // The list column of the view column's key, or -1 when the list does not show it.
    int ListColumn(const std::string& key) const;
    // The cells of the list's rows in the column of the key (empty ones where it has none).
    std::vector<std::string> Cells(const std::string& key) const;

private:
    void OnDisconnected() override;
    void Close();

    QPointer<QMdiSubWindow> m_child;
    bool m_open = false;
    CRMRunResultListCtrl* m_list = nullptr;
    CRMLapchart* m_chart = nullptr;
};
