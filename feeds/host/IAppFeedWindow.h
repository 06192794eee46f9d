#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>

class CBaseModule;
class CDatafeedComm;
class CLogItem;
class CRMComm;
class CRun;

// The local app-feed module's window in the console, which the console gives the module: it
// shows the app feed's page while the server's result manager is connected, and passes the
// connection reports, log items, hot keys and the closing question on to it. Without a window
// the module serves its clients all the same.
//
// Threads: the module's thread (the console's user interface thread).
class IAppFeedWindow {
public:
    virtual ~IAppFeedWindow() = default;

    // The module started: the window is made over the module and its result-manager client.
    virtual void Create(CBaseModule& module, CRMComm& rmComm) = 0;
    // The result manager came up: the page is made over the module's clients and shown.
    virtual void OnConnected(CRMComm& rmComm, CDatafeedComm& feedComm) = 0;
    // It went: open modal dialogs are cancelled and the page removed.
    virtual void OnDisconnected() = 0;
    virtual void OnDataReady() = 0;
    virtual void OnActiveRunChanged(CRun* run) = 0;
    virtual void OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                                    uint32_t state) = 0;
    virtual void OnLogItem(const CLogItem& item) = 0;
    virtual void OnHotKey(uint32_t keyCode, int64_t timeUs) = 0;
    // Whether the page lets the module stop; false at the first refusal.
    virtual bool CanClose() = 0;
};
