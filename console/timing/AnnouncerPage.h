#pragma once

#include "console/app/FrameLibraryPage.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnnouncerDialog;
class CBaseMerge;
class CMonitorCatalog;
class CRMComm;
class CRMEventComboBox;
class CRMRunComboBox;
class CRun;
class CUTF8Button;
class CUTF8ComboBox;
class CUTF8Edit;
class CUTF8TabCtrl;
class QCheckBox;
class QGroupBox;
class QLabel;

// The announcer console's page: one announcer window per active monitor, each in a tab, the
// run or merge they all show (the server's current run while auto-switch is on, else the one
// chosen), the template and paging period of the window of the selected tab, its font and
// columns, and full screen for every window together. Keys go to the window of the selected
// tab. User interface thread.
class CAnnouncerPage : public CFrameLibraryPage {
public:
    static constexpr unsigned kTemplate = 11514;
    static constexpr COLORREF kAccentStyle = 0x10000402;
    static constexpr int kLargeImage = 11515;
    static constexpr int kTabImage = 11517;
    static constexpr int kStartSeconds = 10;

    // The page's template: its controls are made in code, the template gives its size.
    static unsigned RegisterTemplate();

    CAnnouncerPage(CBaseModule* module, CRMComm* comm);
    // The windows go before the monitor list they point into.
    ~CAnnouncerPage() override;

    int GetTemplateId() const override { return static_cast<int>(kTemplate); }
    COLORREF GetAccentColor() override { return kAccentStyle; }
    int GetLargeImageId() override { return kLargeImage; }
    int GetTabImageId() override { return kTabImage; }
    std::string GetCaption() override;
    void OnDataReady() override;
    void OnEventSelected(CBaseEvent* event) override;
    void OnActiveRunChanged(CBaseRun* run) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;

    // The server's current run, shown while auto-switch is on.
    void OnCurrentRunChanged(CRun* run);
    void SetAutoSwitch(bool on);
    // The run or merge of the record id, as the run box chooses it.
    void ChooseRecord(uint32_t id);
    // The template and the seconds of the controls to the selected tab's window.
    void ApplyTemplate();
    void ToggleFullScreen();
    void LeaveFullScreen();

    size_t GetWindowCount() const { return m_windows.size(); }
    CAnnouncerDialog* GetWindow(size_t index) const;
    CAnnouncerDialog* GetCurrentWindow() const { return m_current; }
    CRun* GetSelectedRun() const { return m_run; }
    CBaseMerge* GetSelectedMerge() const { return m_merge; }
    bool IsFullScreen() const { return m_fullScreen; }
    CUTF8TabCtrl& GetTabControl() const { return *m_tabs; }
    CUTF8ComboBox& GetTemplateCombo() const { return *m_templates; }
    CUTF8Edit& GetSecondsEdit() const { return *m_seconds; }
    CUTF8Button& GetFullScreenButton() const { return *m_fullScreenButton; }
    QCheckBox& GetAutoSwitchBox() const { return *m_autoSwitch; }
    CRMRunComboBox& GetRunCombo() const { return *m_runs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    // The four groups of the strip share its width: each gives up what it has over its need when
    // the page is narrow, and the note wraps within its group.
    void LayoutStrip();
    void CreateMonitorWindows();
    void LayoutMonitorWindows();
    void ShowSelectedWindow();
    void UpdateTemplateControls();
    void SetRun(CRun* run);
    void SetMerge(CBaseMerge* merge);

    CRMComm* m_comm;
    std::unique_ptr<CMonitorCatalog> m_catalog;
    std::vector<std::unique_ptr<CAnnouncerDialog>> m_windows;
    CAnnouncerDialog* m_current = nullptr;
    CRun* m_run = nullptr;
    uint8_t m_runType = 0;
    CBaseMerge* m_merge = nullptr;
    bool m_fullScreen = false;
    QWidget* m_panel = nullptr;
    int m_panelHeight = 0;
    QGroupBox* m_runGroup = nullptr;
    QGroupBox* m_templateGroup = nullptr;
    QGroupBox* m_styleGroup = nullptr;
    QGroupBox* m_controlGroup = nullptr;
    QLabel* m_secondsLabel = nullptr;
    QLabel* m_note = nullptr;
    QWidget* m_separator = nullptr;
    QCheckBox* m_autoSwitch = nullptr;
    CRMEventComboBox* m_events = nullptr;
    CRMRunComboBox* m_runs = nullptr;
    CUTF8ComboBox* m_templates = nullptr;
    CUTF8Edit* m_seconds = nullptr;
    CUTF8Button* m_fontButton = nullptr;
    CUTF8Button* m_columnsButton = nullptr;
    CUTF8Button* m_fullScreenButton = nullptr;
    CUTF8TabCtrl* m_tabs = nullptr;
};
