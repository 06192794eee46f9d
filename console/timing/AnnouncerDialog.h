#pragma once

#include "console/timing/AnnouncerSettingsFile.h"
#include "console/ui/ZelDialog.h"
#include "platform/ui/ZFontSpec.h"

#include <cstdint>
#include <functional>

class CAnnouncerListCtrl;
class CBaseMerge;
class CBaseModule;
class CMonitorInfo;
class CRMComm;
class CRMResultInfoBox;
class CRun;

// The announcer window of one monitor: the run's (or merge's) information board above and below
// a list of the template's view, on black. In the page it sits in a tab; in full screen it
// covers its monitor, frameless and on top, and Escape, a click or its menu bring every window
// back. Its font and template are kept in the monitor's settings file. User interface thread.
class CAnnouncerDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplate = 11515;
    static constexpr int kTopBoxId = 11503;
    static constexpr int kListId = 11501;
    static constexpr int kBottomBoxId = 11504;
    static constexpr uint32_t kChangeFont = 33000;
    static constexpr uint32_t kChooseColumns = 33001;
    static constexpr uint32_t kExitFullScreen = 30000;
    static constexpr uint32_t kKeyEscape = 27;

    // The window's template: its controls are made in code, the template gives its size.
    static unsigned RegisterTemplate();

    // The module registers the window's keys (may be null); leaveFullScreen is posted when the
    // operator leaves full screen, for the page to bring every window back.
    CAnnouncerDialog(CBaseModule* module, CRMComm* comm, const CMonitorInfo& monitor,
                     std::function<void()> leaveFullScreen, QWidget* parent);
    // Saves the settings, then closes the views.
    ~CAnnouncerDialog() override;

    void SetWindowIndex(int index);
    int GetWindowIndex() const { return m_windowIndex; }
    void LoadSettings();
    void SaveSettings();
    // The template and the paging period; a changed template reopens the record's view.
    void SetTemplate(uint8_t templateNumber, unsigned periodMs);
    void SetRun(CRun* run);
    void SetMerge(CBaseMerge* merge);
    void CloseViews();
    void ReplaceRun(CRun* run);
    void ReplaceMerge(CBaseMerge* merge);
    // With a template the window covers its monitor; without one it stays in the page.
    void EnterFullScreen();
    // Back into the home window (the page's tab control), hidden.
    void LeaveFullScreen(QWidget* home);
    void OnKey(uint32_t key);
    // The font chosen: the list's font, kept in the settings file.
    void ApplyFont(const ZFontSpec& font);
    void ShowFontDialog();
    void ShowColumnMenu();

    uint8_t GetTemplate() const { return m_settings.resultTemplate; }
    const AnnouncerSettingsFile::Settings& GetSettings() const { return m_settings; }
    bool IsFullScreen() const { return m_fullScreen; }
    CRun* GetRun() const { return m_run; }
    CBaseMerge* GetMerge() const { return m_merge; }
    const CMonitorInfo& GetMonitor() const { return m_monitor; }
    CAnnouncerListCtrl& GetList() const { return *m_list; }
    CRMResultInfoBox& GetTopBox() const { return *m_topBox; }
    CRMResultInfoBox& GetBottomBox() const { return *m_bottomBox; }

protected:
    void OnOK() override;
    void OnCancel() override { OnOK(); }
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSettingsFont();
    void ShowExitMenu(ZPoint point);
    void LayOut();

    CBaseModule* m_module;
    CRMComm* m_comm;
    const CMonitorInfo& m_monitor;
    std::function<void()> m_leaveFullScreen;
    CRMResultInfoBox* m_topBox;
    CAnnouncerListCtrl* m_list;
    CRMResultInfoBox* m_bottomBox;
    AnnouncerSettingsFile::Settings m_settings;
    int m_windowIndex = 0;
    CRun* m_run = nullptr;
    uint8_t m_runType = 0;
    CBaseMerge* m_merge = nullptr;
    bool m_fullScreen = false;
};
