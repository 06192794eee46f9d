#pragma once

#include "console/controls/RMListCtrl.h"
#include "console/controls/ReportKinds.h"
#include "core/foundation/Parameters.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <string>

class CRun;

// One of a run's reports (leaders, pit stops, flags, the results of a lap, section results,
// driver results, stint times, run information): the report's server view with its default
// columns, sort, print template and saved column choice. Cells are coloured like the run result
// list's and, in the flags report, by the kind of flag. User interface thread.
class CRMReportListCtrl : public CRMListCtrl {
public:
    static constexpr int kImages = 18042;
    static constexpr int kDeletedImage = 5;

    explicit CRMReportListCtrl(QWidget* parent = nullptr);
    // Saves the column choice of the report still open.
    ~CRMReportListCtrl() override;

    // The base's data source, with the result lists' background and the menu pictures as the
    // list's image list.
    void SetDataSource(CMain* main, CRMComm* comm);
    // Closes the report open, then opens the kind's report of the run; the lap is for the
    // results of a lap only. An unknown run leaves the list without a report.
    void OpenReport(uint32_t runId, int32_t kind, const std::string& classFilter, int32_t lap);
    void CloseView();

    CRun* GetRun() const { return m_run; }
    int32_t GetKind() const { return m_kind; }
    const CParameters& GetParameters() const { return m_parameters; }
    const std::string& GetColumnSetName() const { return m_columnSetName; }
    const std::string& GetPrintTemplate() const { return m_printTemplate; }
    // The run-time class name of the window that hosts the list.
    std::string GetHostClassName() const;
    void ShowContextMenu(ZPoint point);

    void OnViewColumnsChanged(CVxView* view) override;
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool OnCommand(uint32_t id) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CRun* m_run = nullptr;
    int32_t m_kind = 0;
    CParameters m_parameters;
    ReportParameters m_parameterMaker;
    std::string m_columnSetName;
    std::string m_printTemplate;
    ZImageList m_images{16, 16};
};
