#pragma once

#include <QWidget>

class CBaseDataCommInterface;
class CBaseEvent;
class CDMComm;
class CLogItem;
class CLoopTriggerMessageDialog;
class CSystemMessageDialog;
class CZelTabCtrl;

// The setup frame's live windows on tabs: the decoders' system messages and the track sensors'
// triggers. The chosen tab's page fills the view under the tab row. User interface thread.
class CPluginSetupView : public QWidget {
public:
    enum Page : int { kSystemMessages = 0, kTrackSensors = 1 };

    // Neither is owned.
    CPluginSetupView(CDMComm* decoders, CBaseDataCommInterface* store, QWidget* parent = nullptr);
    ~CPluginSetupView() override;

    void SetEvent(CBaseEvent* event);
    // Every log item the main module hands to the pages.
    void AddLogItem(const CLogItem& item);
    void ShowPage(int page);
    CZelTabCtrl& Tabs() const { return *m_tabs; }
    CSystemMessageDialog& SystemMessages() const { return *m_messages; }
    CLoopTriggerMessageDialog& TrackSensors() const { return *m_sensors; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CZelTabCtrl* m_tabs = nullptr;
    CSystemMessageDialog* m_messages = nullptr;
    CLoopTriggerMessageDialog* m_sensors = nullptr;
};
