#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/PeerLogLimiter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class ITrayView;

// The logic of the server's tray icon, without any user-interface code: the start-up notice,
// balloons for consoles of other computers that connect and disconnect, the two-item menu, the
// close question (also asked three seconds after the last console of this computer has gone),
// and the notices about suspending the computer and about a changed time zone. The view shows
// what it is told; a headless view turns it into log lines and is never asked a question.
//
// Threads: the server's main thread only. Timers are due times on the process clock's counter;
// the server calls Poll when NextDueUs has come.
class TrayPresenter {
public:
    static constexpr int64_t kCloseQuestionDelayUs = 3'000'000;
    static constexpr int64_t kTimeZoneCheckUs = 60'000'000;
    static constexpr int64_t kNothingDue = INT64_MAX;

    // What the presenter needs of the kernel.
    class Host {
    public:
        virtual ~Host() = default;
        // Connected processes of the own product on this computer and on others.
        virtual int32_t GetLocalConnections() const = 0;
        virtual int32_t GetRemoteConnections() const = 0;
        // An orderly shutdown of the server.
        virtual void RequestShutdown() = 0;
    };

    struct Identity {
        std::string productName;
        std::string versionText;
        std::string hostName;
        int32_t productNumber = 0;
        ComputerId ownComputer = 0;
        // The console program: the program folder (ending in '/') and the file name in it.
        std::string programFolder;
        std::string consoleFileName;
    };

    // currentBiasUs: the computer's time-zone bias now (universal minus local time), read at
    // construction and then once a minute.
    TrayPresenter(ITrayView& view, Host& host, Identity identity,
                  std::function<int64_t()> currentBiasUs);

    // Puts the icon up with its start-up notice; Hide takes it away.
    void Show();
    void Hide();

    // The kernel's notices of links to other processes.
    void OnConnectionOpened(int32_t productNumber, ComputerId computer, const std::string& name);
    void OnConnectionClosed(int32_t productNumber, ComputerId computer);

    // The menu: its texts, whether "Start console" can be chosen (no console of this computer is
    // connected), and the two commands. A double click on the icon starts the console too.
    std::string GetStartConsoleText() const;
    std::string GetExitText() const;
    bool IsStartConsoleEnabled() const;
    void StartConsole();
    void AskCloseServer();
    // The operator's answer to the close question.
    void OnCloseAnswer(bool yes);
    bool IsAsking() const { return m_asking; }

    // The computer asks to suspend: the server refuses and says so. Always false.
    bool OnSuspendRequest();

    // Runs what is due at the counter time nowUs; NextDueUs is the next due time.
    void Poll(int64_t nowUs);
    int64_t NextDueUs() const;

private:
    std::string Caption() const;
    // Whether a balloon about the computer's connections is shown now.
    bool AdmitBalloon(ComputerId computer);

    ITrayView& m_view;
    Host& m_host;
    const Identity m_identity;
    std::function<int64_t()> m_currentBiasUs;
    int64_t m_recordedBiasUs = 0;
    // Names of the computers that connected, by computer id.
    std::map<ComputerId, std::string> m_names;
    // Clients that connect and leave in a loop would otherwise bring a balloon (headless: a log
    // line) each time.
    CPeerLogLimiter m_balloons;
    bool m_asking = false;
    int64_t m_closeQuestionDueUs = kNothingDue;
    int64_t m_timeZoneCheckDueUs = kNothingDue;
};
