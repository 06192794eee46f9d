#pragma once

#include "console/app/ConsoleFunctionModule.h"

// The result monitor console's module: the result monitor page over the server's result manager.
// It takes the messages of the result manager (module 5) alone.
class CResultMonitor : public CConsoleFunctionModule {
public:
    static constexpr uint16_t kModuleId = 262;
    static constexpr const char* kModuleName = "Result Monitor Module";
    static constexpr const char* kWindowText = "ResultMonitorFrame";
    static constexpr const char* kPageFactory = "CreateResultMonitorPage";

    explicit CResultMonitor(CMainFrame& mainFrame);
};
