#pragma once

#include "console/app/FrameLibraryPage.h"
#include "console/ui/ZelTasksControl.h"
#include "core/model/RunsObserver.h"
#include "core/model/SettingObserver.h"

#include <cstdint>
#include <memory>
#include <string>

class CDMComm;
class CDMTimelineListBox;
class CMain;
class CCMCommInterface;
class CPrintSchedulerSettings;
class CRMComm;
class CRMRunComboBox;
class CRun;
class CTimingContainer;
class CUTF8Button;
class CZelStatic;
class IFramePane;
class IPassingCounterWindow;
class QCheckBox;
class QWidget;

// The timing tab: the run picker, the task pane and the track's timelines on the left, the timing
// window with the chosen run on the right. It follows the run the server reports as current while
// nothing is being timed, hands the operator's hot keys to the timing window, and shows and hides
// the passing counter and the incompatible-transponder list. The page keeps no run of its own: a
// run is open while the timing window shows it. Its rules are TimingPageModel's. User interface
// thread.
class CTimingPage : public CFrameLibraryPage, public CRunsObserver, public CSettingObserver {
public:
    static constexpr const char* kPassingCounter = "CPassingCounterDialog";
    static constexpr const char* kIncompatibleTransponders = "CIncompatibleTransponderDialog";

    // None is owned; the decoder comm may be null, and then the page has no timeline list.
    CTimingPage(CMain* module, CRMComm* comm, CDMComm* decoders);
    ~CTimingPage() override;

    int GetTemplateId() const override;
    COLORREF GetAccentColor() override;
    int GetLargeImageId() override;
    int GetTabImageId() override;
    std::string GetCaption() override;
    void OnAttached() override;
    void OnDataReady() override;
    void OnDisconnected() override;
    void OnEventSelected(CBaseEvent* event) override;
    void OnActiveRunChanged(CBaseRun* run) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;

    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnSettingChanged(int32_t kind, const std::string& key, int64_t requestNumber) override;

    // Makes the run the one the timing window shows, selects it in the run combo and makes its
    // event the frame's.
    void OpenRun(CRun* run);
    void SetEvent(CBaseEvent* event);
    void OnCurrentRunChanged(CRun* run);
    void OnKey(uint32_t key, int64_t timeUs);
    // A new timing window showing the same run, after the view type or the oval mode changed.
    void RebuildTimingWindow();
    void SetOvalTasks(bool on);

    CRun* GetOpenRun() const;
    CBaseEvent* GetEvent() const { return m_event; }
    bool IsOval() const { return m_oval; }
    CTimingContainer* GetContainer() const { return m_container; }
    CZelTasksControl* GetTasks() const { return m_tasks; }
    CRMRunComboBox* GetRunCombo() const { return m_runs; }
    CUTF8Button* GetCurrentRunButton() const { return m_currentRun; }
    QCheckBox* GetScheduleCheck() const { return m_schedule; }
    // Null without a decoder comm.
    CDMTimelineListBox* GetTimelineList() const { return m_timelines; }
    // Null when the monitoring windows are not built.
    IPassingCounterWindow* GetPassingCounter() const { return m_counter; }
    IFramePane* GetIncompatibleTransponders() const { return m_incompatible; }
    // The print scheduler's choices, kept while the tab exists.
    CPrintSchedulerSettings& GetPrintSchedulerSettings() { return *m_printSettings; }
    // The camera server's client the timing window's photo windows use; null: none. Set before
    // the page starts; not owned.
    void SetCameraComm(CCMCommInterface* camera) { m_camera = camera; }
    CCMCommInterface* GetCameraComm() const { return m_camera; }

protected:
    void OnInitDialog() override;
    bool OnCommand(uint32_t id) override;
    void OnTimer(uint32_t id) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page's template: its controls are made in code, so it holds only the page's size.
    static unsigned RegisterTemplate();
    void CreateContainer();
    void CreateMonitors();
    void OnRunChosen(int index);
    void OnScheduleToggled(bool on);
    void OpenCurrentRun();
    void UpdateCurrentRunButton(bool relayout);
    void UpdateTasks();
    void LayOut();
    void ToggleWindow(QWidget* window);
    bool ReadOval() const;

    CMain* m_main;
    CRMComm* m_comm;
    CDMComm* m_decoders;
    CBaseEvent* m_event = nullptr;
    bool m_oval = false;
    CZelStatic* m_label = nullptr;  // child windows
    CZelTasksControl* m_tasks = nullptr;
    CRMRunComboBox* m_runs = nullptr;
    CUTF8Button* m_currentRun = nullptr;
    QCheckBox* m_schedule = nullptr;
    CDMTimelineListBox* m_timelines = nullptr;  // only with a decoder comm
    CTimingContainer* m_container = nullptr;
    CZelTasksControl::ImageList m_images;
    // Owned: their windows are deleted with the page.
    IPassingCounterWindow* m_counter = nullptr;
    IFramePane* m_incompatible = nullptr;
    std::unique_ptr<CPrintSchedulerSettings> m_printSettings;
    CCMCommInterface* m_camera = nullptr;
};
