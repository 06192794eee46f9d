#pragma once

#include <QWidget>

class CBaseEvent;
class CBaseModule;
class CDMComm;
class CJ6DataComm;
class CRFCoverageMapView;
class CRMComm;
class CTrackOverviewView;
class CWFComm;
class CZelTabCtrl;

// The setup frame's track views on two tabs: the track picture and the appliance link's
// coverage map. The chosen tab's page fills the view under the tab row. User interface thread.
class CTrackTabView : public QWidget {
public:
    explicit CTrackTabView(QWidget* parent = nullptr);
    ~CTrackTabView() override;

    // None is owned; any may be null.
    void Init(CBaseModule* main, CWFComm* fileComm, CDMComm* decoders, CRMComm* store,
              CJ6DataComm* data);
    // The event goes to the track picture only.
    void SetEvent(CBaseEvent* event);
    void ShowPage(int page);
    int GetShownPage() const;
    CZelTabCtrl& Tabs() const { return *m_tabs; }
    CTrackOverviewView& Overview() const { return *m_overview; }
    CRFCoverageMapView& CoverageMap() const { return *m_coverage; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CZelTabCtrl* m_tabs = nullptr;
    CTrackOverviewView* m_overview = nullptr;
    CRFCoverageMapView* m_coverage = nullptr;
};
