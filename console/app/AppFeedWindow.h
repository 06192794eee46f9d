#pragma once

#include "feeds/host/IAppFeedWindow.h"

#include <memory>

class CMainFrame;
class ConsoleFunctionWindow;

// The local app-feed module's window in the main frame: the app feed's page over the module's
// result-manager and feed clients while the result manager is connected, in a frame library
// window as the other console functions have it. User interface thread.
class CAppFeedWindow : public IAppFeedWindow {
public:
    static constexpr const char* kWindowText = "AppFeedFrame";
    static constexpr const char* kPageFactory = "CreateAppFeedPage";

    explicit CAppFeedWindow(CMainFrame& mainFrame);
    ~CAppFeedWindow() override;

    void Create(CBaseModule& module, CRMComm& rmComm) override;
    void OnConnected(CRMComm& rmComm, CDatafeedComm& feedComm) override;
    void OnDisconnected() override;
    void OnDataReady() override;
    void OnActiveRunChanged(CRun* run) override;
    void OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                            uint32_t state) override;
    void OnLogItem(const CLogItem& item) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;
    bool CanClose() override;

    ConsoleFunctionWindow& GetFunctionWindow() { return *m_window; }

private:
    std::unique_ptr<ConsoleFunctionWindow> m_window;
    CBaseModule* m_module = nullptr;
};
