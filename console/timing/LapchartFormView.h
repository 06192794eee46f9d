#pragma once

#include "console/controls/RMLapchartCallback.h"
#include "console/ui/ZelFormView.h"

#include <cstdint>

class CMain;
class CRMComm;
class CRMLapchart;
class CRun;
class CSingleCarQualifyingDialog;
class CTimingManager;

// The lap chart pane of the timing window: the open run's lap chart and, above it for a
// single-car qualifying run, the host of the single-car panel. A left click on a passing in the
// chart shows its photo (its information while no camera is connected); a right click selects it
// in the passing list and opens the passing list's menu. User interface thread.
class CLapchartFormView : public CZelFormView, public CRMLapchartCallback {
public:
    static constexpr unsigned kTemplate = 14540;
    static constexpr int kPanelHostId = 14645;
    static constexpr int kChartId = 12000;
    static constexpr int kChartImages = 14527;
    static constexpr int kChartSprites = 14520;
    static constexpr uint32_t kSingleCarFlag = 0x80;

    explicit CLapchartFormView(QWidget* parent = nullptr);
    ~CLapchartFormView() override;
    CLapchartFormView(const CLapchartFormView&) = delete;
    CLapchartFormView& operator=(const CLapchartFormView&) = delete;

    // Once, by the timing window: makes the chart (none is owned; the manager may be null).
    void Init(CMain* module, CRMComm* comm, CTimingManager* manager);
    // Shows the run in the chart, and the panel for a single-car qualifying run.
    void SetRun(CRun* run);
    // The chart and the panel let the run go; the host keeps its visibility until the next run.
    void ClearRun();

    // The chart; null before Init.
    CRMLapchart* GetLapchart() const { return m_chart; }
    // The window the single-car panel fills, and the panel.
    QWidget& GetPanelHost() const { return *m_panelHost; }
    CSingleCarQualifyingDialog& GetPanel() const { return *m_panel; }
    bool IsPanelShown() const { return m_panelShown; }
    CRun* GetRun() const { return m_run; }

    void OnTileClick(const CRMLapViewRow* row) override;
    void OnTileRightClick(const CRMLapViewRow* row) override;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void LayOut();

    QWidget* m_panelHost;  // child windows
    CSingleCarQualifyingDialog* m_panel;
    CRMLapchart* m_chart = nullptr;
    CTimingManager* m_manager = nullptr;
    CRun* m_run = nullptr;
    bool m_panelShown = false;
};
