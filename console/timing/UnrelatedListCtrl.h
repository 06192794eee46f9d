#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>

class CMain;
class CRMComm;
class CRun;
class CTimingManager;

// The result pane's list of the open run's unrelated transponders: the transponders the run saw
// that belong to none of its competitors, with their time, passing count and timeline, sorted by
// transponder. A double click offers the transponder to the unrelated-transponder dialog. User
// interface thread.
class CUnrelatedListCtrl : public CRMListCtrl {
public:
    static constexpr const char* kView = "lgView_UnrelatedTx";
    static constexpr const char* kColumnSet = "unrelated_list";
    static constexpr const char* kTransponderKey = "lgHeader_Car_Transponders";

    explicit CUnrelatedListCtrl(QWidget* parent = nullptr);

    // Once: the data source and the timing manager (neither owned; the manager may be null).
    void Init(CMain* module, CRMComm* comm, CTimingManager* manager);
    // Opens the run's unrelated transponders with the default columns and the saved column set.
    void OpenRun(CRun* run);
    // Saves the column set and lets the view go.
    void CloseRun();
    CRun* GetRun() const { return m_run; }
    // The transponder of the first selected row, 0 without one.
    uint32_t GetSelectedTransponder() const;

    void OnViewColumnsChanged(CVxView* view) override;
    bool OnCommand(uint32_t id) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CTimingManager* m_manager = nullptr;
    CRun* m_run = nullptr;
};
