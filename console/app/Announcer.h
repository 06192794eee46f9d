#pragma once

#include "console/app/ConsoleFunctionModule.h"

// The announcer console's module: the announcer page over the server's result manager.
// It takes the messages of the result manager (module 5) alone.
class CAnnouncer : public CConsoleFunctionModule {
public:
    static constexpr uint16_t kModuleId = 520;
    static constexpr const char* kModuleName = "Announcer Module";
    static constexpr const char* kWindowText = "AnnouncerFrame";
    static constexpr const char* kPageFactory = "CreateAnnouncerPage";

    explicit CAnnouncer(CMainFrame& mainFrame);
};
