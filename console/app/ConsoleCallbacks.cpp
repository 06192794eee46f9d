/*
 * Turns kernel notifications into calls on the shell and, when one is set, on the launchpad.
 * OnConnected remembers the server by computer and process, and OnConnectionClosed compares
 * against that pair before it acts. In direct mode a failed or lost connection leads to a shutdown
 * request; otherwise the launchpad is told. SetPresets must come before OnConnectionReady, because
 * without a current preset the main frame is not activated.
 */
#include "console/app/ConsoleCallbacks.h"

#include "console/app/ConsolePreset.h"
#include "console/app/ConnectionFailureText.h"
#include "console/app/IConsoleShell.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/LinkRegistry.h"

ConsoleCallbacks::ConsoleCallbacks(IConsoleShell& shell, Setup setup)
    : m_shell(shell), m_setup(std::move(setup)) {}

void ConsoleCallbacks::SetPresets(const std::vector<const CConsolePreset*>& presets, int current) {
    // The vector is copied but the presets are not, so they have to outlive their use here.
    m_presets = presets;
    m_current = current;
}

const CConsolePreset* ConsoleCallbacks::Current() const {
    // The index is checked here, not in SetPresets: with three presets 0 to 2 give one, while -1
    // (the start value) or 3 gives null.
    return m_current >= 0 && m_current < static_cast<int>(m_presets.size())
               ? m_presets[static_cast<size_t>(m_current)]
               : nullptr;
}

void ConsoleCallbacks::OnModuleMessages(uint16_t module) {
    m_shell.ProcessModuleMessages(module);
}

bool ConsoleCallbacks::IsOwnServer(const IConsoleLaunchpad::Server& server) const {
    return server.product == m_setup.ownProduct &&
           server.processKind == static_cast<uint32_t>(CLinkRegistry::kServerKind);
}

void ConsoleCallbacks::OnConnected(const IConsoleLaunchpad::Server& server) {
    if (!IsOwnServer(server)) {
        return;
    }
    m_connected = true;
    m_serverComputer = server.computer;
    m_serverProcess = server.process;
    m_shell.TakeServerFeatures();
    // A server on this very computer still counts as remote when the server program is missing
    // here.
    m_shell.SetRemote(server.computer != m_setup.ownComputer || m_setup.serverProgramMissing);
    if (!IsDirect() && m_launchpad) {
        m_launchpad->OnServerConnected(server);
    }
}

void ConsoleCallbacks::OnConnectionFailed(const ConnectionFailure& failure) {
    // Once connected, a failed attempt at some other address must not end or disturb the working
    // connection.
    if (m_connected) {
        return;
    }
    DebugPrint("%s\r\n",
               ConnectionFailureLogLine(IsDirect() ? m_setup.host : std::string(), failure).c_str());
    const std::string reason = ConnectionFailureReason(failure, m_setup.productName);
    if (!IsDirect()) {
        if (m_launchpad) {
            m_launchpad->OnConnectionFailed(failure.address, reason);
        }
        return;
    }
    // A server on this computer that is not there needs no message: the operator started it.
    if (failure.address != m_setup.ownAddress && failure.address != kLoopback) {
        m_shell.ShowConnectionFailure(m_setup.host, reason);
    }
    // Status and shutdown follow even when the message above was left out, so the caller of the
    // program still sees the failure.
    m_shell.SetExitStatus(1);
    m_shell.RequestShutdown(true);
}

void ConsoleCallbacks::OnConnectionClosed(const IConsoleLaunchpad::Server& server) {
    // Only the loss of the server the console is connected to counts: a server left earlier
    // can report its end after the console has connected to the next.
    if (!IsOwnServer(server) || !m_connected || server.computer != m_serverComputer ||
        server.process != m_serverProcess) {
        return;
    }
    // Cleared first, so a repeated report of the same loss stops at the check above and later
    // connection failures are handled again.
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
        // OnLanguageChanged restarts modules only after this is set.
        m_activated = true;
    }
}

// Requests a shutdown in both modes, unlike a failed connection, which the launchpad survives.
void ConsoleCallbacks::OnVersionConflict(uint32_t address, uint32_t peerVersion, uint8_t product) {
    if (product != m_setup.ownProduct) {
        return;
    }
    DebugPrint("%s\r\n", ConnectionFailureLogLine(
                              IsDirect() ? m_setup.host : std::string(),
                              {address, m_setup.port, LinkFailure::kVersionConflict})
                              .c_str());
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
    // Two loops keep the phases apart: for modules A and B the calls are stop A, stop B, rebuild
    // menus, start A, start B, so no start is requested before the menus are rebuilt.
    for (const ModuleDefinition& module : preset->modules) {
        m_shell.StartStopModule(module.moduleId, false);
    }
    m_shell.RebuildMenus();
    for (const ModuleDefinition& module : preset->modules) {
        m_shell.StartStopModule(module.moduleId, true);
    }
}
