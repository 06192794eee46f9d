#pragma once

#include <QWidget>

class CRMComm;
class CRMLapchart;
class CRun;

// The lap chart view of the timing window: the open run's lap chart. User interface thread.
class CLapchartFormView : public QWidget {
public:
    explicit CLapchartFormView(QWidget* parent = nullptr);
    ~CLapchartFormView() override;

    void Init(CRMComm* comm);
    void SetRun(CRun* run);
    void ClearView();

    CRMLapchart& GetLapchart() { return *m_chart; }

private:
    CRMLapchart* m_chart;  // a child window
};
