#pragma once

#include <QWidget>

class CMain;
class CRMComm;
class CRMRunResultListCtrl;
class CRun;

// The result view of the timing window: the open run's results. User interface thread.
class CResultFormView : public QWidget {
public:
    explicit CResultFormView(QWidget* parent = nullptr);
    ~CResultFormView() override;

    void Init(CMain* module, CRMComm* comm);
    void SetRun(CRun* run);
    void ClearView();

    CRMRunResultListCtrl& GetResultList() { return *m_list; }

private:
    CRMRunResultListCtrl* m_list;  // a child window
};
