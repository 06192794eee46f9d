#include "console/app/ConsoleCallbacks.h"

#include "console/app/ConsolePreset.h"
#include "console/app/IConsoleShell.h"

ConsoleCallbacks::ConsoleCallbacks(IConsoleShell& shell, Setup setup)
    : m_shell(shell), m_setup(std::move(setup)) {}

void ConsoleCallbacks::SetPresets(const std::vector<const CConsolePreset*>& presets, int current) {
    m_presets = presets;
    m_current = current;
}

const CConsolePreset* ConsoleCallbacks::Current() const {
    return m_current >= 0 && m_current < static_cast<int>(m_presets.size())
               ? m_presets[static_cast<size_t>(m_current)]
               : nullptr;
}

void ConsoleCallbacks::OnModuleMessages(uint16_t module) {
    m_shell.ProcessModuleMessages(module);
}

void ConsoleCallbacks::OnConnected(const IConsoleLaunchpad::Server& server) {
    if (server.product != m_setup.ownProduct) {
        return;
    }
    m_connected = true;
    m_shell.SetRemote(server.computer != m_setup.ownComputer || m_setup.serverProgramMissing);
    if (!IsDirect() && m_launchpad) {
        m_launchpad->OnServerConnected(server);
    }
}

void ConsoleCallbacks::OnConnectionFailed(uint32_t address) {
    if (m_connected) {
        return;
    }
    if (!IsDirect()) {
        if (m_launchpad) {
            m_launchpad->OnConnectionFailed(address);
        }
        return;
    }
    // A server on this computer that is not there needs no message: the operator started it.
    if (address != m_setup.ownAddress && address != kLoopback) {
        m_shell.ShowConnectionFailure(m_setup.host);
    }
    m_shell.SetExitStatus(1);
    m_shell.RequestShutdown(true);
}

void ConsoleCallbacks::OnConnectionClosed(const IConsoleLaunchpad::Server& server) {
    if (server.product != m_setup.ownProduct) {
        return;
    }
    m_connected = false;
    if (IsDirect()) {
        // The modules stop only once no dialog of theirs runs a loop any more.
        m_shell.CancelModalDialogs();
        m_shell.RequestShutdown(true);
    } else {
        if (m_launchpad) {
            m_launchpad->OnServerDisconnected(server);
        }
        m_shell.HideMainFrame();
    }
    m_shell.StopOwnModules();
}

void ConsoleCallbacks::OnAllModulesStopped() {
    m_shell.EndProgram();
}

void ConsoleCallbacks::OnConnectionReady() {
    if (IsDirect() && Current()) {
        m_shell.ActivateMainFrame(m_current);
        m_activated = true;
    }
}

void ConsoleCallbacks::OnVersionConflict(uint32_t address, uint32_t peerVersion, uint8_t product) {
    if (product != m_setup.ownProduct) {
        return;
    }
    m_shell.ShowVersionConflict(address, peerVersion);
    m_shell.RequestShutdown(false);
}

void ConsoleCallbacks::OnServerFound(const CKernelInfo& info) {
    if (m_launchpad) {
        m_launchpad->OnKernelFound(info);
    }
}

void ConsoleCallbacks::OnLanguageChanged() {
    // Only modules that run are restarted: a launchpad process runs none.
    const CConsolePreset* preset = m_activated ? Current() : nullptr;
    if (!preset) {
        m_shell.RebuildMenus();
        return;
    }
    for (const ModuleDefinition& module : preset->modules) {
        m_shell.StartStopModule(module.moduleId, false);
    }
    m_shell.RebuildMenus();
    for (const ModuleDefinition& module : preset->modules) {
        m_shell.StartStopModule(module.moduleId, true);
    }
}
