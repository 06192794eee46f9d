#pragma once

#include "core/comm/RMCommObserver.h"
#include "core/kernel/BaseModule.h"

#include <cstdint>
#include <memory>

class CFrameLibraryChildWnd;
class CMainFrame;
class CRMComm;
class ConsoleFunctionWindow;
struct DialogArgs;

// What the announcer, diagnostics, result monitor and track simulator modules share: a
// main-thread module that talks to the server's result manager through its own client and shows
// the function's one page in its window in the main frame while that client is connected. A
// message of the result manager goes to the client; a member may take the messages of one more
// server module; any other message is dropped without a word. Connection reports, log items,
// hot keys and the closing question go on to the window.
//
// The clients are made at the start, once the module is bound: a client asks for the server's
// topology as it is made, and a request of an unbound module is lost. User interface thread.
class CConsoleFunctionModule : public CBaseModule, public CRMCommObserver {
public:
    static constexpr uint16_t kResultManager = 5;

    // The window text names the function's frame; the page comes from the page factory named.
    CConsoleFunctionModule(CMainFrame& mainFrame, const char* windowText, const char* pageFactory);
    // The window goes first (keeping its placement), then the clients.
    ~CConsoleFunctionModule() override;

    // CBaseModule
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnLogItem(const CLogItem& item) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;
    bool CanStop() override;

    // CRMCommObserver
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataReady() override;
    void OnCurrentRun(CRun* run) override;

    // Null before the module started.
    CRMComm* GetRMComm() const { return m_rmComm.get(); }
    CFrameLibraryChildWnd* GetWindow() const;

protected:
    // A message of the result manager, for its client.
    virtual void PassToResultManagerClient(CMessage& message);
    // Whether a message of another module is the member's; what it does not take is dropped.
    virtual bool HandleOtherMessage(CMessage& /*message*/) { return false; }
    // Makes the member's further clients, after the result manager's.
    virtual void StartClients() {}
    // Every change of a kernel link, after the result manager's client heard of it.
    virtual void OnOtherServerConnection(uint16_t /*moduleId*/, uint32_t /*processId*/,
                                         ComputerId /*computerId*/, bool /*connected*/) {}
    // What the page's factory gets besides the module and the result manager's client.
    virtual void FillPageArgs(DialogArgs& /*args*/) {}
    // The window goes, keeping its placement; a member with clients of its own calls it first
    // in its destructor, as the page may hold them.
    void DestroyWindow();

private:
    std::unique_ptr<ConsoleFunctionWindow> m_window;
    std::unique_ptr<CRMComm> m_rmComm;
};
