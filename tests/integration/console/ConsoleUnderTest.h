#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CBaseEvent;
class CChampionshipPage;
class CConsoleApp;
class CFrameLibraryChildWnd;
class CFrameLibraryPage;
class CMain;
class CMainFrame;
class FakeServices;
class DebugCapture;
class EventWizardCanceller;
class PageAdditions;

// The operator console as tramox-console runs it, inside the test process so that the test can
// look into its windows: CConsoleApp started with the program's command line and environment (its
// own data folder, the server's port), offscreen. Only one lives at a time: the console's
// package, languages and profile are the process's. The desktop services (message boxes, file
// dialogs, launched programs) are the test kit's scripted ones. User interface thread.
class ConsoleUnderTest {
public:
    // The time-out of every wait on the console: 30 s, scaled by TRAMOX_TEST_TIME_SCALE.
    static std::chrono::milliseconds Wait();
    // The environment a console on the data folder gets (also for a console process).
    static std::map<std::string, std::string> Environment(const std::filesystem::path& data,
                                                          uint16_t serverPort,
                                                          uint16_t discoveryPort);

    ConsoleUnderTest(const std::filesystem::path& data, uint16_t serverPort,
                     uint16_t discoveryPort);
    // Ends the console in order when it still runs.
    ~ConsoleUnderTest();
    ConsoleUnderTest(const ConsoleUnderTest&) = delete;
    ConsoleUnderTest& operator=(const ConsoleUnderTest&) = delete;

    // Starts it with the command line ("127.0.0.1" for the administration on this computer);
    // false with the reason when start-up ends the program.
    bool Start(const std::string& commandLine, std::string& why);
    // Runs the user interface until the condition holds; false after the time-out, which is
    // scaled by TRAMOX_TEST_TIME_SCALE.
    static bool RunUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Runs the user interface until the administration window holds both the registration and
    // the result page; false with what it holds after the time-out.
    bool WaitForPages(std::string& why);
    // Asks the console to close as the operator does and runs it until every module stopped;
    // false with the reason when it does not. The console is gone afterwards.
    bool End(std::string& why);

    CConsoleApp& App() const { return *m_app; }
    CMainFrame* Frame() const;
    // The administration console's module and its window; null while it does not run.
    CMain* Main() const;
    CFrameLibraryChildWnd* Window() const;
    // The page of the kind the administration window holds, or null.
    CFrameLibraryPage* RegistrationPage() const;
    CFrameLibraryPage* ResultPage() const;
    CChampionshipPage* ChampionshipPage() const;
    // Selects the page in the window's header band.
    void ShowPage(CFrameLibraryPage* page) const;
    size_t PageCount() const;
    // The window's page at the index (its tab order), or null.
    CFrameLibraryPage* Page(size_t index) const;
    // The event the window's header has chosen, or null.
    CBaseEvent* CurrentEvent() const;
    // How many pages of each kind were put into a window since the start.
    int RegistrationPagesMade() const;
    int ResultPagesMade() const;
    FakeServices& Services() const { return *m_services; }
    // How many event wizards the operator cancelled as they came: the Setup tab of a console
    // that takes the server for its own computer's opens one by itself on a system with fewer
    // than two events. That tab finds no archiver here, so it offers no backup and asks nothing
    // when the console closes.
    int EventWizardsCancelled() const;
    // Off for a test that drives the event wizard itself.
    void CancelEventWizards(bool cancel);
    // What the console wrote to its log (the debug output), for failure reports.
    std::string Log() const;

private:
    template <typename Page>
    CFrameLibraryPage* FindPage() const;

    std::unique_ptr<DebugCapture> m_log;
    std::unique_ptr<FakeServices> m_services;
    std::unique_ptr<PageAdditions> m_pages;
    std::unique_ptr<EventWizardCanceller> m_eventWizards;
    std::unique_ptr<CConsoleApp> m_app;
    bool m_ended = false;
};
