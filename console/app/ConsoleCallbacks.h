#pragma once

#include "console/app/ConsoleCommandLine.h"
#include "console/app/IConsoleLaunchpad.h"

#include <cstdint>
#include <string>
#include <vector>

class CConsolePreset;
struct ConnectionFailure;
class CKernelInfo;
class IConsoleShell;

// What the console does with each of the kernel's notifications, by start mode: in direct mode
// the connection decides the program's life (ready shows the main frame, a failure or a loss
// ends the program), in launchpad mode the launchpad follows the connection and the program
// stays. Notifications about processes of another product change nothing. User interface thread.
class ConsoleCallbacks {
public:
    static constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network order

    struct Setup {
        ConsoleCommandLine::Mode mode = ConsoleCommandLine::Mode::kLaunchpad;
        std::string host;
        uint8_t ownProduct = 0;
        ComputerId ownComputer = 0;
        // The computer's own IPv4 address (network order).
        uint32_t ownAddress = 0;
        // No server program beside the console: every server counts as remote.
        bool serverProgramMissing = false;
        // The port of the server's kernel link, and the product's short name.
        uint16_t port = 0;
        std::string productName;
    };

    ConsoleCallbacks(IConsoleShell& shell, Setup setup);

    void SetPresets(const std::vector<const CConsolePreset*>& presets, int current);
    void SetLaunchpad(IConsoleLaunchpad* launchpad) { m_launchpad = launchpad; }
    bool IsConnected() const { return m_connected; }
    int GetCurrentPreset() const { return m_current; }

    void OnModuleMessages(uint16_t module);
    void OnConnected(const IConsoleLaunchpad::Server& server);
    void OnConnectionFailed(const ConnectionFailure& failure);
    void OnConnectionClosed(const IConsoleLaunchpad::Server& server);
    void OnAllModulesStopped();
    void OnConnectionReady();
    void OnVersionConflict(uint32_t address, uint32_t peerVersion, uint8_t product);
    void OnServerFound(const CKernelInfo& info);
    void OnLanguageChanged();

private:
    bool IsDirect() const { return m_setup.mode == ConsoleCommandLine::Mode::kDirect; }
    // The own product's server: other processes of the product (consoles that share the
    // server) come and go without deciding the connection.
    bool IsOwnServer(const IConsoleLaunchpad::Server& server) const;
    const CConsolePreset* Current() const;

    IConsoleShell& m_shell;
    const Setup m_setup;
    std::vector<const CConsolePreset*> m_presets;
    int m_current = -1;
    IConsoleLaunchpad* m_launchpad = nullptr;
    bool m_connected = false;
    // The server process of the connection, while connected.
    ComputerId m_serverComputer = 0;
    uint32_t m_serverProcess = 0;
    // The current console function's modules were started.
    bool m_activated = false;
};
