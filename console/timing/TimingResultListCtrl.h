#pragma once

#include "console/controls/RMRunResultListCtrl.h"
#include "core/model/CompetitorsObserver.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <string>
#include <vector>

class CMain;
class CRMComm;
class CTimingManager;
class CVxViewCell;

// The live results of the timing window's open run, in one of three shapes the result pane opens
// it in: the results, the results by class, and the competitors hidden from the results. On top
// of the run result list it gives the operator's work on competitors during the race: hiding and
// showing results, the status (with the provisional and past-champion places of a single-car
// qualifying run), penalties, lap corrections, making the transponders unrelated and showing a
// competitor's passings, and it colours the cells by the server's state codes and the class
// positions, marks the classes and corrected values, and draws a line above each class leader in
// the results by class of a race. While a run is open it follows the run's competitors, whose
// records give the marks. Commands change records only through modification records and one commit;
// the list changes when the server's answer comes. User interface thread.
class CTimingResultListCtrl : public CRMRunResultListCtrl, public CCompetitorsObserver {
public:
    enum class Shape { kResults, kByClass, kHidden };

    static constexpr int kClassImageBase = 15;
    static constexpr uint32_t kListBackgroundStyle = 0x101;

    explicit CTimingResultListCtrl(QWidget* parent = nullptr);
    ~CTimingResultListCtrl() override;

    // Once: the data source and the timing manager (neither owned; the manager may be null).
    void Init(CMain* module, CRMComm* comm, CTimingManager* manager);
    using CRMRunResultListCtrl::OpenRun;
    // Opens the run's results in the shape: its view, its default columns, its column set.
    void OpenRun(CRun* run, Shape shape);
    // Stops following the competitors of the run last opened; CloseView (the base's) lets the
    // view go but keeps following them, so that switching shapes does not reload them.
    void ReleaseRun();
    Shape GetShape() const { return m_shape; }
    bool IsClassMode() const { return m_shape == Shape::kByClass; }
    // The record ids of the selected rows, in list order.
    std::vector<uint32_t> GetSelectedIds() const;
    // The rows in view above which the class separator is drawn.
    std::vector<int> GetSeparatorRows() const;
    // The menu at the screen point ((-1, -1): by the first selected row), then its command.
    void ShowTimingMenu(ZPoint point);

    // "result_list_race", "result_list_qualify" or "hidden_list".
    std::string GetColumnSetName() const override;
    void OnViewColumnsChanged(CVxView* view) override;
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool OnCommand(uint32_t id) override;
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

protected:
    CParameters MakeRunParameters(uint32_t runId, uint8_t runType, bool byClass,
                                  const std::string& classFilter) const override;
    std::vector<std::string> DefaultColumns(bool race) const override;
    CorrectionMarks::Cell CorrectedCellOf(int32_t viewColumn) const override;

    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The view's cell of the visible row in the view column; null without one.
    const CVxViewCell* Cell(int row, int32_t viewColumn) const;
    // Each selected competitor the run has to the competitor editor, then the editor shown.
    void EditSelected();

    CTimingManager* m_manager = nullptr;
    Shape m_shape = Shape::kResults;
    int32_t m_posInClassColumn = -1;
    int32_t m_classColumn = -1;
    int32_t m_numberColumn = -1;
    int32_t m_nameColumn = -1;
    int32_t m_registrationColumn = -1;
    int32_t m_lapsColumn = -1;
    ZImageList m_menuImages;
    CRun* m_followed = nullptr;
};
