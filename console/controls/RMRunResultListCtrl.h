#pragma once

#include "console/controls/CorrectionMarks.h"
#include "console/controls/RMListCtrl.h"
#include "core/foundation/Parameters.h"

#include <cstdint>
#include <string>
#include <vector>

class CRun;

// The result list of one run, as the "results" and "results by class" tabs show it: the run's
// results view with default columns by run type, cells coloured by the server's highlight codes,
// corrected values marked, and the operator's competitor commands (edit, remove, status,
// penalties) with printing and exporting the results. Commands change records only through
// modification records and a commit; the list shows the change when the server's update comes.
// User interface thread.
class CRMRunResultListCtrl : public CRMListCtrl {
public:
    explicit CRMRunResultListCtrl(QWidget* parent = nullptr);

    // The base's data source, with the result lists' background.
    void SetDataSource(CMain* main, CRMComm* comm);
    // Opens the run's results; an unknown run leaves the list as it is.
    void OpenRun(uint32_t runId, bool byClass, const std::string& classFilter);
    // Saves the shown columns of the run type's column set and returns to no run.
    void CloseView();
    void PrintResults();
    void ExportResults();

    CRun* GetRun() const { return m_run; }
    const std::string& GetClassFilter() const { return m_classFilter; }
    // The column set of the open run's type: "RaceSetup" or "QualifySetup".
    virtual std::string GetColumnSetName() const;
    // Shows the context menu at the screen point ((-1, -1): by the first selected row) and
    // carries out the command chosen.
    void ShowContextMenu(ZPoint point);

    void OnViewColumnsChanged(CVxView* view) override;
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool OnCommand(uint32_t id) override;

protected:
    // What OpenRun asks the server for and shows until the operator's column set is loaded:
    // "UniqueID", "ClassFilter" and "SortType"; the default columns of a race or another run.
    virtual CParameters MakeRunParameters(uint32_t runId, uint8_t runType, bool byClass,
                                          const std::string& classFilter) const;
    virtual std::vector<std::string> DefaultColumns(bool race) const;
    // Which corrected value a view column shows (kOther: none).
    virtual CorrectionMarks::Cell CorrectedCellOf(int32_t viewColumn) const;

    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CRun* m_run = nullptr;
    std::string m_classFilter;
    int32_t m_lapsColumn = -1;
    int32_t m_totalTimeColumn = -1;
    int32_t m_bestTimeColumn = -1;
    int32_t m_pointsColumn = -1;
};
