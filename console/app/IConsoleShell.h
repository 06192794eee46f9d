#pragma once

#include <cstdint>
#include <string>

// What the console's answers to the kernel act on: the kernel requests, the main frame, the
// operator's message boxes and the modal dialogs. The application implements it; tests record
// the calls. User interface thread.
class IConsoleShell {
public:
    virtual ~IConsoleShell() = default;

    // Forced: the modules are stopped without being asked whether they may close.
    virtual void RequestShutdown(bool forced) = 0;
    virtual void StartStopModule(uint16_t module, bool start) = 0;
    // Stops every module of this process.
    virtual void StopOwnModules() = 0;
    // Lets the module's container process the messages queued for it, here and now.
    virtual void ProcessModuleMessages(uint16_t module) = 0;
    virtual void CancelModalDialogs() = 0;

    // Shows the main frame for the console function and starts its modules.
    virtual void ActivateMainFrame(int preset) = 0;
    virtual void HideMainFrame() = 0;
    virtual void RebuildMenus() = 0;
    virtual void ShowVersionConflict(uint32_t address, uint32_t peerVersion) = 0;
    // Ends the program: every module has stopped.
    virtual void EndProgram() = 0;
    // The "unable to make a connection" message box about the host, with the reason when known.
    virtual void ShowConnectionFailure(const std::string& host, const std::string& reason) = 0;
    virtual void SetRemote(bool remote) = 0;
    // Every server process marks itself with the appliance-connection feature, and a console
    // connected to one takes it over.
    virtual void TakeServerFeatures() = 0;
    // The exit status the program ends with.
    virtual void SetExitStatus(int status) = 0;
};
