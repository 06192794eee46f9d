/*
 * Builds a splitter with the results list above the lap chart, puts it in an MDI child window and
 * opens the same run in both. It then observes the client, so that a disconnect and the destructor
 * share one way of letting go of the run. ListColumn and Cells read the list by column key instead
 * of position.
 */
#include "tests/integration/console/RaceResultsWindow.h"

#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/controls/RMLapchart.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/ui/ZelHeaderColumn.h"
#include "core/comm/RMComm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>

namespace {

// The lap chart's pictures and tile sprites.
constexpr int kChartImages = 14527;
constexpr int kChartSprites = 14520;

}  // namespace

RaceResultsWindow::RaceResultsWindow(CMainFrame& frame, CMain& main, uint32_t runId) {
    auto* splitter = new QSplitter(Qt::Vertical);
    m_list = new CRMRunResultListCtrl(splitter);
    m_chart = new CRMLapchart(splitter);
    splitter->addWidget(m_list);
    splitter->addWidget(m_chart);
    m_child = frame.MdiArea().addSubWindow(splitter);
    m_child->setWindowTitle(QStringLiteral("Results"));
    m_child->resize(960, 720);
    m_child->show();

    m_list->SetDataSource(&main, main.GetRMComm());
    m_list->OpenRun(runId, false, std::string());
    m_chart->SetComm(main.GetRMComm());
    m_chart->SetStyle(kChartImages, kChartSprites, nullptr);
    m_chart->SetRun(runId);
    // Set before observing starts, because Close does nothing while this is false.
    m_open = true;
    AttachComm(main.GetRMComm());
}

RaceResultsWindow::~RaceResultsWindow() {
    // Close still calls the list and chart, which go with the subwindow deleted next.
    Close();
    delete m_child.data();
}

void RaceResultsWindow::OnDisconnected() {
    Close();
}

void RaceResultsWindow::Close() {
    if (!m_open) {
        return;
    }
    // Cleared first, so the destructor's Close after a disconnect returns at once.
    m_open = false;
    m_list->CloseView();
    m_chart->CloseRun();
    const std::vector<CRMComm*> comms = GetComms();
    for (CRMComm* comm : comms) {
        DetachComm(comm);
    }
}

QWidget& RaceResultsWindow::Window() const {
    return *m_child;
}

int RaceResultsWindow::ListColumn(const std::string& key) const {
    for (int column = 0; column < m_list->GetColumnCount(); ++column) {
        // The header item's data is the id under which the view column's definition is found.
        const CZelHeaderColumn* definition =
            m_list->Columns().FindColumn(m_list->GetHeaderItemData(column));
        if (definition != nullptr && definition->m_internalName == key) {
            return column;
        }
    }
    return -1;
}

std::vector<std::string> RaceResultsWindow::Cells(const std::string& key) const {
    const int column = ListColumn(key);
    std::vector<std::string> cells;
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        // A missing column still yields one entry per row: three rows give three empty strings, so
        // the size matches the row count.
        cells.push_back(column >= 0 ? m_list->GetItemText(row, column) : std::string());
    }
    return cells;
}
