#pragma once

#include <QWidget>

class CBaseEvent;
class CDMComm;
class CLogItem;
class CLoopTriggerMessageDialog;
class CRMComm;
class CSystemMessageDialog;
class CTimelinePassingDialog;
class CTimelineSequencerDialog;
class CZelTabCtrl;

// The setup frame's live windows on tabs: the decoders' passings, the timeline sequencer, the
// decoders' system messages and the track sensors' triggers. The chosen tab's page fills the view
// under the tab row. User interface thread.
class CPluginSetupView : public QWidget {
public:
    enum Page : int { kPassings = 0, kSequencer = 1, kSystemMessages = 2, kTrackSensors = 3 };

    // Neither is owned.
    CPluginSetupView(CDMComm* decoders, CRMComm* store, QWidget* parent = nullptr);
    ~CPluginSetupView() override;

    void SetEvent(CBaseEvent* event);
    // Every log item the main module hands to the pages.
    void AddLogItem(const CLogItem& item);
    void ShowPage(int page);
    CZelTabCtrl& Tabs() const { return *m_tabs; }
    CTimelinePassingDialog& Passings() const { return *m_passings; }
    CTimelineSequencerDialog& Sequencer() const { return *m_sequencer; }
    CSystemMessageDialog& SystemMessages() const { return *m_messages; }
    CLoopTriggerMessageDialog& TrackSensors() const { return *m_sensors; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CZelTabCtrl* m_tabs = nullptr;
    CTimelinePassingDialog* m_passings = nullptr;
    CTimelineSequencerDialog* m_sequencer = nullptr;
    CSystemMessageDialog* m_messages = nullptr;
    CLoopTriggerMessageDialog* m_sensors = nullptr;
};
